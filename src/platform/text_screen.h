#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

// The text screen as both platforms keep it: cells, cursor, the text area and
// the function-key line. Pure: a terminal writer mirrors it from its damage.
namespace sashirok::platform {

enum class Attribute : std::uint8_t { normal, reverse };

// What one cell holds: a single-byte character, or one half of a double-byte
// character (the lead cell holds the lead byte, the trail cell the other).
enum class CellKind : std::uint8_t { single, lead, trail };

struct Cell {
  unsigned char byte = ' ';
  CellKind kind = CellKind::single;
  Attribute attribute = Attribute::normal;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Cells [first_column, last_column] of one line, never half a character.
struct Span {
  int line = 1;
  int first_column = 1;
  int last_column = 1;
  friend bool operator==(const Span&, const Span&) = default;
};

// What changed since the last take_damage(), in the screen's current
// coordinates, for a writer that mirrors the screen on a terminal by absolute
// positions. Apply it in this order:
//  1. `resized`: the size changed (or the screen is new); set the terminal up
//     anew (scroll region over the text area). Every line is then in `spans`.
//  2. Scroll the text area up by one line, `scrolls` times, with the normal
//     attribute, so that each new bottom line is blank as in the model.
//  3. Draw every span from the screen's current cells: a single cell as its
//     byte (or its single_byte_mark), a lead and trail cell as one double-byte
//     character, reverse cells in reverse.
//  4. Place the cursor at cursor() (the model wraps at once after the last
//     column, a terminal does not); when `cursor_look` is set, also set the
//     form and visibility from cursor_form() and cursor_shown().
// `cursor_moved`: the cursor is elsewhere than at the last drain.
struct Damage {
  bool resized = false;
  int scrolls = 0;          // at most the number of text lines
  std::vector<Span> spans;  // at most one per line, by line
  bool cursor_moved = false;
  bool cursor_look = false;
  bool empty() const {
    return !resized && scrolls == 0 && spans.empty() && !cursor_moved && !cursor_look;
  }
};

// The wrap rule of output at the right edge of a line `columns` wide: a
// character `width` cells wide (1, or 2 for a double-byte one) output at
// `next` lands there, except that a double-byte character at the last column
// starts the next line and leaves that column blank. `next` then moves past
// it; past the last column it is the start of the next line, as output goes
// there at once. Lines count on downwards: scrolling is not the rule's.
Position land_character(Position& next, int width, int columns);

// One character of a laid-out byte run.
struct PlacedCharacter {
  std::size_t offset = 0;  // its first byte in the run
  std::size_t width = 1;   // bytes and cells: 1 or 2
  Position at;             // where it lands
  bool pushed = false;     // at the start of a line, the last column before it left blank
};

struct RunLayout {
  std::vector<PlacedCharacter> characters;
  Position end;  // where output goes after the last character
};

// Where each character of Shift-JIS `bytes` lands when they are output from
// `start` on a screen `columns` wide, by land_character. Characters are
// counted by the Shift-JIS kit's rule (a lead byte that ends the run is a
// character of one byte).
RunLayout lay_out(std::string_view bytes, Position start, int columns);

class TextScreen {
 public:
  static constexpr int kDefaultColumns = 80;
  static constexpr int kDefaultLines = 25;
  // The smallest screen: one text line over the function-key line, room for
  // one double-byte character.
  static constexpr int kMinColumns = 2;
  static constexpr int kMinLines = 2;

  // A blank screen (sizes below the minimum are raised to it), the cursor at
  // 1,1, a shown block cursor, no key labels.
  explicit TextScreen(int columns = kDefaultColumns, int lines = kDefaultLines);

  int columns() const { return columns_; }
  int lines() const { return lines_; }
  int text_lines() const { return lines_ - 1; }
  Position cursor() const { return cursor_; }
  // Off the screen goes to the nearest place on it.
  void locate(Position position);

  // Direct output of one byte, as Console::put_byte. Returns true for a BEL
  // (not the half of a double-byte character), which the console sounds; the
  // screen does not change for it.
  bool put_byte(unsigned char byte);
  void clear_text_area();
  void scroll_text_area();
  void set_key_labels(bool shown);
  bool key_labels() const { return key_labels_; }
  void set_cursor_form(CursorForm form);
  CursorForm cursor_form() const { return cursor_form_; }
  void show_cursor(bool shown);
  bool cursor_shown() const { return cursor_shown_; }

  // A new size (raised to the minimum). What fits is kept: the top left of the
  // text area, except that when the cursor's line would fall below the new
  // text area, lines leave at the top so that it becomes the last text line.
  // A double-byte character cut by the new right edge becomes a blank.
  void resize(int columns, int lines);

  // Throws std::out_of_range off the screen.
  const Cell& cell(Position position) const;
  // The bytes of one line, left to right, trailing blanks dropped.
  std::string line_bytes(int line) const;
  // What changed since the last call, and a fresh start. The damage held
  // between calls is bounded by the screen's size, whenever it is drained.
  Damage take_damage();

 private:
  Cell& at(int line, int column) { return cells_[index(line, column)]; }
  const Cell& at(int line, int column) const { return cells_[index(line, column)]; }
  std::size_t index(int line, int column) const {
    return static_cast<std::size_t>(line - 1) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column - 1);
  }
  // Output never lands on the function-key line: from there it goes to the
  // start of the last text line, scrolling first.
  void leave_key_line();
  void put_single(unsigned char byte);
  void put_double(unsigned char lead, unsigned char trail);
  // Makes the cells [first, last] of the cursor's line free for a new
  // character: a double-byte character reaching into them from outside
  // becomes a blank in its other half.
  void free_cells(int line, int first, int last);
  void advance(int cells);
  void line_feed();
  void draw_key_line();
  void mark(int line, int first, int last);
  void mark_all();

  int columns_;
  int lines_;
  std::vector<Cell> cells_;
  Position cursor_;
  std::optional<unsigned char> pending_lead_;
  bool key_labels_ = false;
  CursorForm cursor_form_ = CursorForm::block;
  bool cursor_shown_ = true;

  // Damage: per line, the dirty columns ({0, 0} when clean), index 0 unused;
  // and the cursor as the last drain left it.
  std::vector<std::pair<int, int>> dirty_;
  bool resized_ = false;
  int scrolls_ = 0;
  Position drained_cursor_;
  CursorForm drained_form_ = CursorForm::block;
  bool drained_shown_ = true;
};

// How a terminal draws a single-byte cell whose byte is no printable
// character: 00-1F as the control pictures U+2400-U+241F, 7F as U+2421, and
// 80, A0 and FD-FF as U+2426, each one column wide (UTF-8). Empty for the
// printable bytes 20-7E and A1-DF, which are drawn as their own character.
std::string_view single_byte_mark(unsigned char byte);

}  // namespace sashirok::platform
