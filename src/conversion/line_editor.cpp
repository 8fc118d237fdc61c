#include "conversion/line_editor.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>
#include <utility>

#include "encoding/shift_jis.h"
#include "platform/text_screen.h"
#include "run/run_failure.h"

namespace sashirok {

namespace {

using platform::Position;

enum class Action : std::uint8_t {
  enter,  // the character is entered at the cursor
  end_entry,
  delete_before,
  delete_under,
  toggle_insert,
  left,
  right,
  to_start,
  to_end,
  word_back,
  word_forward,
  erase_to_end,
  erase_all,
  tab,
  toggle_key_labels,
  break_key,
  nothing,  // apart from the effect on insert mode
  bell,
};

enum class InsertMode : std::uint8_t { kept, switched_off };

// The special keys send FF and a code, the function keys 80 and a code, the
// other keys one byte.
constexpr unsigned char kOneByte = 0x00;
constexpr unsigned char kSpecialKey = 0xFF;
constexpr unsigned char kFunctionKey = 0x80;

struct KeyRule {
  unsigned char prefix;
  unsigned char first_code;
  unsigned char last_code;
  Action action;
  InsertMode insert_mode;  // switched off before the key acts, or kept
};

constexpr InsertMode kKept = InsertMode::kept;
constexpr InsertMode kOff = InsertMode::switched_off;

// The key table. A code found in no row is ignored: NUL, FD, FE, and special
// or function codes that the run's key programming never sends.
constexpr KeyRule kKeyTable[] = {
    {kOneByte, 0x0D, 0x0D, Action::end_entry, kOff},           // RETURN, CTRL+M
    {kOneByte, 0x08, 0x08, Action::delete_before, kKept},      // BS, CTRL+H
    {kSpecialKey, 0x7F, 0x7F, Action::delete_under, kKept},    // DEL
    {kSpecialKey, 0x12, 0x12, Action::toggle_insert, kKept},   // INS
    {kOneByte, 0x12, 0x12, Action::toggle_insert, kKept},      // CTRL+R
    {kSpecialKey, 0x1D, 0x1D, Action::left, kOff},             // cursor left
    {kOneByte, 0x1D, 0x1D, Action::left, kOff},                // CTRL+]
    {kSpecialKey, 0x1C, 0x1C, Action::right, kOff},            // cursor right
    {kOneByte, 0x1C, 0x1C, Action::right, kOff},               // CTRL+backslash
    {kSpecialKey, 0x0B, 0x0B, Action::to_start, kOff},         // HOME/CLR, SHIFT+HOME/CLR
    {kOneByte, 0x0B, 0x0B, Action::to_start, kOff},            // CTRL+K
    {kOneByte, 0x0E, 0x0E, Action::to_end, kOff},              // CTRL+N
    {kOneByte, 0x02, 0x02, Action::word_back, kOff},           // CTRL+B
    {kOneByte, 0x06, 0x06, Action::word_forward, kOff},        // CTRL+F
    {kOneByte, 0x05, 0x05, Action::erase_to_end, kOff},        // CTRL+E
    {kOneByte, 0x15, 0x15, Action::erase_all, kOff},           // CTRL+U
    {kOneByte, 0x1B, 0x1B, Action::erase_all, kOff},           // ESC
    {kOneByte, 0x09, 0x09, Action::tab, kKept},                // TAB, CTRL+I
    {kOneByte, 0x14, 0x14, Action::toggle_key_labels, kKept},  // CTRL+T
    {kOneByte, 0x03, 0x03, Action::break_key, kOff},           // CTRL+C
    {kOneByte, 0x0A, 0x0A, Action::nothing, kOff},             // CTRL+J
    {kFunctionKey, 0x20, 0x2B, Action::nothing, kKept},        // F1-F10, SHIFT+F1, SHIFT+F2
    {kFunctionKey, 0x2C, 0x33, Action::bell, kKept},           // SHIFT+F3-SHIFT+F10
    {kSpecialKey, 0x1E, 0x1F, Action::bell, kKept},            // cursor up, down
    {kOneByte, 0x1E, 0x1F, Action::bell, kKept},               // CTRL+^, CTRL+_
    {kSpecialKey, 0x18, 0x19, Action::bell, kKept},            // ROLL UP, ROLL DOWN
    {kSpecialKey, 0x01, 0x01, Action::bell, kKept},            // HELP
    {kOneByte, 0x07, 0x07, Action::bell, kKept},               // CTRL+G
    {kOneByte, 0x0C, 0x0C, Action::bell, kKept},               // CTRL+L
    {kOneByte, 0x01, 0x01, Action::enter, kKept},              // CTRL+A
    {kOneByte, 0x04, 0x04, Action::enter, kKept},              // CTRL+D
    {kOneByte, 0x0F, 0x11, Action::enter, kKept},              // CTRL+O, CTRL+P, CTRL+Q
    {kOneByte, 0x13, 0x13, Action::enter, kKept},              // CTRL+S
    {kOneByte, 0x16, 0x1A, Action::enter, kKept},              // CTRL+V to CTRL+Z
    {kOneByte, 0x20, 0x7F, Action::enter, kKept},              // printable
    {kOneByte, 0xA0, 0xDF, Action::enter, kKept},              // printable (katakana)
    {kOneByte, 0x81, 0x9F, Action::enter, kKept},              // double-byte lead
    {kOneByte, 0xE0, 0xFC, Action::enter, kKept},              // double-byte lead
};

constexpr KeyRule kIgnored{kOneByte, 0x00, 0xFF, Action::nothing, kKept};

const KeyRule& rule_of(unsigned char prefix, unsigned char code) {
  const auto* found =
      std::find_if(std::begin(kKeyTable), std::end(kKeyTable), [&](const KeyRule& rule) {
        return rule.prefix == prefix && code >= rule.first_code && code <= rule.last_code;
      });
  return found == std::end(kKeyTable) ? kIgnored : *found;
}

constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kLf = 0x0A;
constexpr char kBlank = ' ';
constexpr std::string_view kBlankText = " ";
constexpr std::size_t kTabStop = 8;

bool is_ascii_alphanumeric(unsigned char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z');
}

bool before(Position a, Position b) {
  return a.line < b.line || (a.line == b.line && a.column < b.column);
}

}  // namespace

LineEditor::LineEditor(Run& run)
    : run_(run),
      start_(run.console.cursor()),
      shown_columns_(run.console.columns()),
      shown_lines_(run.console.lines()),
      placed_(start_) {}

// The host's memory running out while the entry grows is the string space
// used up: failure 14, which ends the run, since the line is not yet being
// taken apart.
std::string LineEditor::take_line() try {
  start_entry();
  while (!take_key()) {
  }
  run_.console.show_cursor(false);
  return entry_;
} catch (const std::bad_alloc&) {
  raise_run_failure(ErrorNumber::out_of_string_space, Step::read_record_name);
}

void LineEditor::start_entry() {
  entry_.clear();
  shown_.clear();
  cursor_ = 0;
  insert_ = false;
  start_ = run_.console.cursor();
  placed_ = start_;
  shown_columns_ = run_.console.columns();
  shown_lines_ = run_.console.lines();
}

unsigned char LineEditor::next_byte() {
  if (run_.input_is_console) return run_.console.read_key();
  unsigned char byte = 0;
  do {
    if (!run_.process.read_standard_input(byte))
      raise_run_failure(ErrorNumber::input_past_end, Step::read_record_name);
  } while (std::exchange(skip_lf_, false) && byte == kLf);
  return byte;
}

bool LineEditor::take_key() {
  platform::Console& console = run_.console;
  console.set_cursor_form(insert_ ? platform::CursorForm::lower_half : platform::CursorForm::block);
  console.show_cursor(true);

  const unsigned char first = next_byte();
  const bool prefixed = first == kSpecialKey || first == kFunctionKey;
  const unsigned char code = prefixed ? next_byte() : first;
  const KeyRule& rule = rule_of(prefixed ? first : kOneByte, code);
  // On this host LF is the line end of text on standard input, like CR.
  const bool line_end_of_input = !run_.input_is_console && !prefixed && code == kLf;
  if (rule.insert_mode == InsertMode::switched_off) insert_ = false;
  if (rule.action == Action::end_entry || line_end_of_input) {
    if (!run_.input_is_console) skip_lf_ = code == kCr;
    return true;
  }

  switch (rule.action) {
    case Action::enter: {
      std::string character(1, static_cast<char>(first));
      if (shift_jis::is_lead_byte(first)) character += static_cast<char>(next_byte());
      enter(character);
      break;
    }
    case Action::delete_before:
      if (cursor_ > 0) {
        cursor_ = previous_start(cursor_);
        delete_character(cursor_);
      } else if (!entry_.empty()) {
        delete_character(0);
      }
      break;
    case Action::delete_under:
      if (cursor_ < entry_.size()) delete_character(cursor_);
      break;
    case Action::toggle_insert:
      insert_ = !insert_;
      break;
    case Action::left:
      if (cursor_ > 0) cursor_ = previous_start(cursor_);
      break;
    case Action::right:
      if (cursor_ < entry_.size()) {
        cursor_ += width_at(cursor_);
      } else {
        enter(kBlankText);
      }
      break;
    case Action::to_start:
      cursor_ = 0;
      break;
    case Action::to_end:
      cursor_ = entry_.size();
      break;
    case Action::word_back:
      move_word_back();
      break;
    case Action::word_forward:
      move_word_forward();
      break;
    case Action::erase_to_end:
      entry_.resize(cursor_);
      break;
    case Action::erase_all:
      entry_.clear();
      cursor_ = 0;
      break;
    case Action::tab:
      for (std::size_t blanks = kTabStop - cursor_ % kTabStop; blanks > 0; --blanks)
        enter(kBlankText);
      break;
    case Action::toggle_key_labels:
      console.set_key_labels(!console.key_labels());
      break;
    case Action::break_key:
      // The text typed so far stays on the screen; "*Break*" goes after it.
      cursor_ = entry_.size();
      show();
      throw BreakKey();
    case Action::bell:
      console.bell();
      break;
    case Action::end_entry:
    case Action::nothing:
      break;
  }
  show();
  return false;
}

void LineEditor::enter(std::string_view character) {
  const std::size_t width = character.size();
  const std::size_t size = entry_.size();
  if (insert_) {
    if (size + width > kMaxEntryLength) {
      run_.console.bell();
      return;
    }
    entry_.insert(cursor_, character);
  } else {
    const std::size_t end = cursor_ + width;  // past the bytes replaced
    if (end > kMaxEntryLength && end > size) {
      run_.console.bell();
      return;
    }
    // A double-byte character whose first byte is the last one replaced
    // keeps its second byte as a blank.
    bool blank_after = false;
    for (std::size_t at = cursor_; at < size && at < end; at += width_at(at))
      blank_after = at == end - 1 && width_at(at) == 2;
    entry_.replace(cursor_, std::min(width, size - cursor_), character);
    if (blank_after) entry_[end] = kBlank;
  }
  cursor_ += width;
}

void LineEditor::delete_character(std::size_t offset) { entry_.erase(offset, width_at(offset)); }

void LineEditor::move_word_back() {
  while (cursor_ > 0 && !is_word_character(previous_start(cursor_)))
    cursor_ = previous_start(cursor_);
  while (cursor_ > 0 && is_word_character(previous_start(cursor_)))
    cursor_ = previous_start(cursor_);
}

void LineEditor::move_word_forward() {
  while (cursor_ < entry_.size() && is_word_character(cursor_)) cursor_ += width_at(cursor_);
  while (cursor_ < entry_.size() && !is_word_character(cursor_)) cursor_ += width_at(cursor_);
}

std::size_t LineEditor::width_at(std::size_t offset) const {
  return shift_jis::width_at(entry_, offset);
}

std::size_t LineEditor::previous_start(std::size_t offset) const {
  return shift_jis::previous_start(entry_, offset);
}

bool LineEditor::is_word_character(std::size_t offset) const {
  return width_at(offset) == 2 || is_ascii_alphanumeric(static_cast<unsigned char>(entry_[offset]));
}

void LineEditor::show() {
  platform::Console& console = run_.console;
  const int columns = console.columns();
  const int text_lines = console.lines() - 1;

  Position old_end = platform::lay_out(shown_, start_, shown_columns_).end;
  if (columns != shown_columns_ || console.lines() != shown_lines_) {
    old_end = follow_resize(old_end);
    shown_.clear();  // what the screen kept is laid out for the old size
  }

  // Both versions agree up to `same`, so they agree on the characters
  // before it: redraw from the character that holds the first change.
  const std::size_t same = static_cast<std::size_t>(
      std::mismatch(entry_.begin(), entry_.end(), shown_.begin(), shown_.end()).first -
      entry_.begin());
  std::size_t from = 0;
  while (from < same && from + width_at(from) <= same) from += width_at(from);

  Position new_end = platform::lay_out(entry_, start_, columns).end;
  // The text area scrolls so that the place after the entry is on it.
  for (int scrolls = new_end.line - text_lines; scrolls > 0; --scrolls) {
    console.scroll_text_area();
    --start_.line;
    --old_end.line;
    --new_end.line;
  }

  const platform::RunLayout layout = platform::lay_out(entry_, start_, columns);
  for (const platform::PlacedCharacter& character : layout.characters) {
    if (character.offset < from) continue;
    if (character.pushed) put_at({character.at.line - 1, columns}, kBlankText);
    put_at(character.at, std::string_view(entry_).substr(character.offset, character.width));
  }
  for (Position cell = new_end; before(cell, old_end); platform::land_character(cell, 1, columns))
    put_at(cell, kBlankText);
  shown_ = entry_;

  const auto under_cursor = std::find_if(
      layout.characters.begin(), layout.characters.end(),
      [&](const platform::PlacedCharacter& character) { return character.offset == cursor_; });
  const Position cursor = under_cursor == layout.characters.end() ? layout.end : under_cursor->at;
  placed_ = {std::max(cursor.line, 1), cursor.column};
  console.locate(placed_);
  shown_columns_ = columns;
  shown_lines_ = console.lines();
}

Position LineEditor::follow_resize(Position old_end) {
  platform::Console& console = run_.console;
  // A screen that changes size keeps its top left and the cursor on its
  // cell, lines leaving at the top when the cursor's line would fall below
  // the text area: how far the cursor went up is how far the entry went.
  const int moved_up = placed_.line - console.cursor().line;
  const bool drawn = !shown_.empty();
  // The line of the old layout's last cell.
  const int last_line = old_end.column == 1 ? old_end.line - 1 : old_end.line;
  start_.line -= moved_up;
  // A start beyond the last column is the start of the next line, as output
  // goes there after the last column.
  if (start_.column > console.columns()) start_ = {start_.line + 1, 1};
  if (!drawn) return start_;
  // Not the last cell of the text area, which a blank would scroll: the old
  // layout reaches it only where the new one covers it.
  const Position last_cell{console.lines() - 1, console.columns()};
  Position end{last_line - moved_up + 1, 1};
  if (!before(end, last_cell)) end = last_cell;
  return before(start_, end) ? end : start_;
}

void LineEditor::put_at(Position place, std::string_view bytes) {
  if (place.line < 1) return;  // scrolled off the top
  run_.console.locate(place);
  platform::put_bytes(run_.console, bytes);
}

}  // namespace sashirok
