#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "run/run.h"

// The line editor of the record-name entry: an entry of at most 255 bytes,
// edited with the keys of the key table and shown on the console from the
// place where it starts.
namespace sashirok {

class LineEditor {
 public:
  static constexpr std::size_t kMaxEntryLength = 255;

  // Keys come from the keyboard, or from standard input when the console
  // flags say it is not the console.
  explicit LineEditor(Run& run);

  // One line typed from the cursor on, starting with an empty entry in
  // overwrite mode. Ends with RETURN (from standard input also with LF); the
  // cursor then stays where it stood. CTRL+C moves the cursor to the end of
  // the entry and throws BreakKey; standard input that ends first is 62.
  std::string take_line();

  // The pieces of take_line(): an empty entry at the cursor, then one key
  // acted on; true when that key ended the entry.
  void start_entry();
  bool take_key();

  const std::string& entry() const { return entry_; }
  // Where the cursor stands, as a byte offset into the entry.
  std::size_t cursor_offset() const { return cursor_; }
  bool insert_mode() const { return insert_; }

 private:
  unsigned char next_byte();
  void enter(std::string_view character);
  void delete_character(std::size_t offset);
  void move_word_back();
  void move_word_forward();
  std::size_t width_at(std::size_t offset) const;
  std::size_t previous_start(std::size_t offset) const;
  bool is_word_character(std::size_t offset) const;

  // Draws what changed since the last call, blanks the cells the entry no
  // longer takes, scrolls when it grew past the text area, and puts the
  // console's cursor on the entry's cursor.
  void show();
  // After the screen changed size: where the entry starts now, and the place
  // up to which the cells of its old layout may lie.
  platform::Position follow_resize(platform::Position old_end);
  void put_at(platform::Position place, std::string_view bytes);

  Run& run_;
  std::string entry_;
  std::size_t cursor_ = 0;
  bool insert_ = false;
  // Where the entry begins; above the text area once a long entry has
  // scrolled its beginning away.
  platform::Position start_;
  std::string shown_;  // the entry as the screen shows it
  // The screen's size when the entry was last shown, and where the cursor
  // was left then.
  int shown_columns_ = 0;
  int shown_lines_ = 0;
  platform::Position placed_;
  // Standard input only: the last entry ended with a CR, so an LF right at
  // the start of this one is the rest of that CR LF.
  bool skip_lf_ = false;
};

}  // namespace sashirok
