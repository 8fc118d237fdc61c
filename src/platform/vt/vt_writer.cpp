// The sequences sent to the terminal, all of them (N: the screen's lines):
//
//   ESC [ line ; column H   cursor placement; every run of cells is drawn
//                           from an absolute position
//   ESC [ 1 ; N-1 r         scroll region over the text area, so that the
//                           function-key line never scrolls (the terminal
//                           then homes its cursor)
//   LF on line N-1          scrolls the text area up by one line
//   ESC [ K                 erases the rest of a line: a blank end of a line
//   ESC [ 0 m, ESC [ 0 ; 7 m  normal and reverse cells
//   ESC [ 2 SP q            steady block cursor (overwrite mode)
//   ESC [ 4 SP q            steady underline cursor (insert mode)
//   ESC [ 0 SP q            the terminal's own cursor form (a command runs,
//                           the run ends)
//   ESC [ ? 25 h / l        cursor shown / hidden
//   BEL                     the bell
//   ESC [ 6 n               cursor-position query, answered with
//                           ESC [ line ; column R (cursor_report.h)
//   ESC [ r                 scroll region over the whole screen (the end)
//   ESC 7 ESC [ r ESC 8 ESC [ 0 m ESC [ 0 SP q ESC [ ? 25 h CR LF
//                           written by terminal_mode.cpp when the process
//                           ends without a hand-back (signal, crash, exit)
//                           and when it is stopped (SIGTSTP)
//
// Text: the bytes 20-7E as themselves; half-width katakana and double-byte
// characters as UTF-8 (or as their Shift-JIS bytes on a terminal that takes
// no UTF-8); other single bytes as the marks of single_byte_mark. Terminals
// disagree on the width of East Asian ambiguous characters (▲ ▽ ○, Greek,
// box drawing) and some on the half-width katakana: after such a character
// the cursor is placed again, and a double-byte one has its second cell
// blanked first, so the terminal's cursor and cells never drift from the
// model's whichever width it chose.
#include "platform/vt/vt_writer.h"

#include <string_view>
#include <utility>

#include "encoding/utf8.h"
#include "platform/host_text.h"

namespace sashirok::vt {

namespace {

using platform::Attribute;
using platform::Cell;
using platform::CellKind;
using platform::CursorForm;

constexpr std::string_view kEraseLineEnd = "\x1b[K";
constexpr std::string_view kNormal = "\x1b[0m";
constexpr std::string_view kReverse = "\x1b[0;7m";
constexpr std::string_view kBlockCursor = "\x1b[2 q";
constexpr std::string_view kUnderlineCursor = "\x1b[4 q";
constexpr std::string_view kOwnCursor = "\x1b[0 q";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kWholeScreenRegion = "\x1b[r";
constexpr std::string_view kAskCursor = "\x1b[6n";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// How a cell is drawn, and whether every terminal gives it the width of the
// model's cells.
struct Glyph {
  std::string bytes;
  bool width_certain;
};

// East Asian Wide and Fullwidth: two columns on every terminal. The rest of
// what Shift-JIS holds beyond ASCII and katakana is ambiguous.
bool surely_wide(char32_t c) {
  return (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
}

Glyph single_glyph(unsigned char byte, bool utf8) {
  if (byte >= 0x20 && byte <= 0x7E) return {std::string(1, static_cast<char>(byte)), true};
  if (byte >= 0xA1 && byte <= 0xDF) {
    const std::string sjis(1, static_cast<char>(byte));
    return {utf8 ? platform::sjis_to_utf8(sjis) : sjis, false};
  }
  return {utf8 ? std::string(platform::single_byte_mark(byte)) : std::string("?"), true};
}

Glyph double_glyph(unsigned char lead, unsigned char trail, bool utf8) {
  const std::string sjis{static_cast<char>(lead), static_cast<char>(trail)};
  if (!utf8) {
    const bool valid_trail = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
    return {valid_trail ? sjis : std::string("??"), false};
  }
  // A pair that is no character must not put a control byte on the terminal.
  std::string text = platform::sjis_to_utf8(sjis);
  const std::optional<char32_t> c = utf8::only_character(text);
  if (!c || *c < 0x80) return {std::string(kReplacement), false};
  return {std::move(text), surely_wide(*c)};
}

}  // namespace

void VtWriter::mirror(const platform::TextScreen& screen, const platform::Damage& damage) {
  if (damage.resized) set_scroll_region(screen.lines());
  if (damage.scrolls > 0) {
    set_attribute(Attribute::normal);
    place(screen.text_lines(), 1);
    out_.append(static_cast<std::size_t>(damage.scrolls), '\n');  // the cursor stays
  }
  for (const platform::Span& span : damage.spans) draw(screen, span);
  if (damage.resized || damage.scrolls > 0 || !damage.spans.empty() || damage.cursor_moved)
    place(screen.cursor().line, screen.cursor().column);
  if (damage.cursor_look) set_cursor_look(screen.cursor_form(), screen.cursor_shown());
}

void VtWriter::set_up(const platform::TextScreen& screen) {
  attribute_.reset();
  at_.reset();
  set_scroll_region(screen.lines());
  place(screen.cursor().line, screen.cursor().column);
  set_cursor_look(screen.cursor_form(), screen.cursor_shown());
}

void VtWriter::lend() {
  set_attribute(Attribute::normal);
  out_ += kOwnCursor;
  out_ += kShowCursor;
  attribute_.reset();
  at_.reset();
}

void VtWriter::hand_back(platform::Position cursor) {
  out_ += kWholeScreenRegion;
  at_.reset();  // the terminal has homed its cursor
  out_ += kNormal;
  out_ += kOwnCursor;
  out_ += kShowCursor;
  place(cursor.line, cursor.column);
  attribute_.reset();
  at_.reset();
}

void VtWriter::bell() { out_ += '\a'; }

void VtWriter::ask_cursor_position() { out_ += kAskCursor; }

std::string VtWriter::take() { return std::exchange(out_, {}); }

void VtWriter::place(int line, int column) {
  const platform::Position position{line, column};
  if (at_ == position) return;
  out_ += "\x1b[" + std::to_string(line) + ';' + std::to_string(column) + 'H';
  at_ = position;
}

void VtWriter::advance(int columns, int screen_columns) {
  if (!at_) return;
  at_->column += columns;
  if (at_->column > screen_columns) at_.reset();
}

void VtWriter::set_attribute(Attribute attribute) {
  if (attribute_ == attribute) return;
  out_ += attribute == Attribute::reverse ? kReverse : kNormal;
  attribute_ = attribute;
}

void VtWriter::set_cursor_look(CursorForm form, bool shown) {
  out_ += form == CursorForm::block ? kBlockCursor : kUnderlineCursor;
  out_ += shown ? kShowCursor : kHideCursor;
}

void VtWriter::set_scroll_region(int lines) {
  out_ += "\x1b[1;" + std::to_string(lines - 1) + 'r';
  at_.reset();
}

void VtWriter::draw(const platform::TextScreen& screen, const platform::Span& span) {
  const int line = span.line;
  const int columns = screen.columns();
  const auto cell = [&](int column) -> const Cell& { return screen.cell({line, column}); };
  // Where the line holds only normal blanks from a column on.
  int blank_from = columns + 1;
  while (blank_from > 1 && cell(blank_from - 1) == Cell{}) --blank_from;

  place(line, span.first_column);
  for (int column = span.first_column; column <= span.last_column;) {
    if (span.last_column == columns && column >= blank_from) {
      set_attribute(Attribute::normal);
      out_ += kEraseLineEnd;
      return;
    }
    const Cell& here = cell(column);
    set_attribute(here.attribute);
    if (here.kind == CellKind::lead && column < columns) {
      const Glyph glyph = double_glyph(here.byte, cell(column + 1).byte, utf8_);
      if (!glyph.width_certain) {
        place(line, column + 1);
        out_ += ' ';
        advance(1, columns);
        place(line, column);
      }
      out_ += glyph.bytes;
      column += 2;
      if (glyph.width_certain) advance(2, columns);
      else at_.reset();
      if (!glyph.width_certain && column <= columns) place(line, column);
      continue;
    }
    // A lone half of a double-byte character cannot come from the model; a
    // blank keeps the columns in step should one appear.
    const Glyph glyph =
        here.kind == CellKind::single ? single_glyph(here.byte, utf8_) : Glyph{" ", true};
    out_ += glyph.bytes;
    ++column;
    if (glyph.width_certain) advance(1, columns);
    else at_.reset();
    if (!glyph.width_certain && column <= columns) place(line, column);
  }
}

}  // namespace sashirok::vt
