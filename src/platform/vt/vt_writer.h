#pragma once
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/text_screen.h"

// The bytes that mirror the text screen on a VT-compatible terminal. Pure:
// the writer gathers bytes, the console writes them out.
namespace sashirok::vt {

class VtWriter {
 public:
  // `utf8`: the terminal takes UTF-8 (else Shift-JIS bytes pass as they are).
  explicit VtWriter(bool utf8 = true) : utf8_(utf8) {}

  // Brings the terminal up to `screen` from what `damage` says changed.
  void mirror(const platform::TextScreen& screen, const platform::Damage& damage);
  // The run's settings put back over whatever a command left: the scroll
  // region, the cursor's form and visibility, the cursor at screen.cursor().
  void set_up(const platform::TextScreen& screen);
  // The terminal's own settings while a command runs: normal attribute, its
  // own cursor form, the cursor shown (where it stands; the scroll region
  // stays).
  void lend();
  // The end of the run: the scroll region over the whole screen, normal
  // attribute, the terminal's own cursor form, the cursor shown at `cursor`.
  void hand_back(platform::Position cursor);
  void bell();
  // The cursor-position query; see cursor_report.h for the answer.
  void ask_cursor_position();

  // The bytes gathered so far, and a fresh start.
  std::string take();

 private:
  void place(int line, int column);
  void advance(int columns, int screen_columns);
  void set_attribute(platform::Attribute attribute);
  void set_cursor_look(platform::CursorForm form, bool shown);
  void set_scroll_region(int lines);
  void draw(const platform::TextScreen& screen, const platform::Span& span);

  bool utf8_;
  std::string out_;
  // The terminal's attribute and cursor as the bytes sent so far leave them;
  // unknown at first and after a command. The cursor is unknown, too, after
  // a character in the last column (terminals differ in when they wrap) or
  // of uncertain width.
  std::optional<platform::Attribute> attribute_;
  std::optional<platform::Position> at_;
};

}  // namespace sashirok::vt
