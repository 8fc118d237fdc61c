#include "platform/text_screen.h"

#include <algorithm>
#include <stdexcept>

#include "encoding/shift_jis.h"

namespace sashirok::platform {
namespace {

constexpr unsigned char kBell = 0x07;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kCarriageReturn = 0x0D;

constexpr Cell kBlank{};

// The function-key line with labels: ten boxes in reverse, six cells each,
// one blank between boxes and four more between F5 and F6, as the old
// console groups its keys. A box that does not fit the width is left out.
constexpr std::string_view kKeyLabels[] = {"  F1  ", "  F2  ", "  F3  ", "  F4  ", "  F5  ",
                                           "  F6  ", "  F7  ", "  F8  ", "  F9  ", "  F10 "};
constexpr int kFirstLabelColumn = 4;
constexpr int kLabelStep = 7;
constexpr int kGroupGap = 4;

}  // namespace

Position land_character(Position& next, int width, int columns) {
  if (width == 2 && next.column == columns) next = {next.line + 1, 1};
  const Position landed = next;
  next.column += width;
  if (next.column > columns) next = {next.line + 1, 1};
  return landed;
}

RunLayout lay_out(std::string_view bytes, Position start, int columns) {
  RunLayout layout;
  layout.end = start;
  for (std::size_t at = 0, width; (width = shift_jis::width_at(bytes, at)) != 0; at += width) {
    const int line = layout.end.line;
    const Position landed = land_character(layout.end, static_cast<int>(width), columns);
    layout.characters.push_back({at, width, landed, landed.line != line});
  }
  return layout;
}

TextScreen::TextScreen(int columns, int lines)
    : columns_(std::max(columns, kMinColumns)),
      lines_(std::max(lines, kMinLines)),
      cells_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(lines_)),
      dirty_(static_cast<std::size_t>(lines_) + 1) {
  // The terminal's contents are unknown until the first drain redraws it.
  resized_ = true;
  mark_all();
}

void TextScreen::locate(Position position) {
  cursor_.line = std::clamp(position.line, 1, lines_);
  cursor_.column = std::clamp(position.column, 1, columns_);
}

bool TextScreen::put_byte(unsigned char byte) {
  if (pending_lead_) {
    const unsigned char lead = *pending_lead_;
    pending_lead_.reset();
    put_double(lead, byte);
    return false;
  }
  if (shift_jis::is_lead_byte(byte)) {
    pending_lead_ = byte;
    return false;
  }
  if (byte == kBell) return true;
  leave_key_line();
  if (byte == kCarriageReturn) {
    cursor_.column = 1;
  } else if (byte == kLineFeed) {
    line_feed();
  } else {
    put_single(byte);
  }
  return false;
}

void TextScreen::put_single(unsigned char byte) {
  const int line = cursor_.line;
  const int column = cursor_.column;
  free_cells(line, column, column);
  at(line, column) = Cell{byte, CellKind::single, Attribute::normal};
  mark(line, column, column);
  advance(1);
}

void TextScreen::leave_key_line() {
  if (cursor_.line != lines_) return;
  scroll_text_area();
  cursor_ = {text_lines(), 1};
}

void TextScreen::put_double(unsigned char lead, unsigned char trail) {
  leave_key_line();
  Position next = cursor_;
  if (land_character(next, 2, columns_).line != cursor_.line) {
    free_cells(cursor_.line, cursor_.column, cursor_.column);
    at(cursor_.line, cursor_.column) = kBlank;
    mark(cursor_.line, cursor_.column, cursor_.column);
    advance(1);
  }
  const int line = cursor_.line;
  const int column = cursor_.column;
  free_cells(line, column, column + 1);
  at(line, column) = Cell{lead, CellKind::lead, Attribute::normal};
  at(line, column + 1) = Cell{trail, CellKind::trail, Attribute::normal};
  mark(line, column, column + 1);
  advance(2);
}

void TextScreen::free_cells(int line, int first, int last) {
  if (at(line, first).kind == CellKind::trail) {
    at(line, first - 1) = kBlank;
    mark(line, first - 1, first - 1);
  }
  if (at(line, last).kind == CellKind::lead) {
    at(line, last + 1) = kBlank;
    mark(line, last + 1, last + 1);
  }
}

void TextScreen::advance(int cells) {
  cursor_.column += cells;
  if (cursor_.column > columns_) {
    cursor_.column = 1;
    line_feed();
  }
}

void TextScreen::line_feed() {
  if (cursor_.line < text_lines()) {
    ++cursor_.line;
  } else {
    scroll_text_area();
  }
}

void TextScreen::clear_text_area() {
  std::fill(cells_.begin(), cells_.begin() + static_cast<std::ptrdiff_t>(index(lines_, 1)), kBlank);
  for (int line = 1; line <= text_lines(); ++line) mark(line, 1, columns_);
  scrolls_ = 0;  // every text line is redrawn anyway
  draw_key_line();
  cursor_ = {1, 1};
}

void TextScreen::scroll_text_area() {
  const auto first = cells_.begin();
  const auto row = static_cast<std::ptrdiff_t>(columns_);
  const auto text_end = first + static_cast<std::ptrdiff_t>(index(lines_, 1));
  std::move(first + row, text_end, first);
  std::fill(text_end - row, text_end, kBlank);

  // Damage moves with the lines; the new bottom line is blank on the
  // terminal too once it has scrolled.
  const int text = text_lines();
  if (text == 1) {
    // A scroll region of one line cannot be scrolled: redraw the line.
    mark(1, 1, columns_);
    return;
  }
  std::move(dirty_.begin() + 2, dirty_.begin() + text + 1, dirty_.begin() + 1);
  dirty_[static_cast<std::size_t>(text)] = {0, 0};
  scrolls_ = std::min(scrolls_ + 1, text);
}

void TextScreen::set_key_labels(bool shown) {
  key_labels_ = shown;
  draw_key_line();
}

void TextScreen::draw_key_line() {
  for (int column = 1; column <= columns_; ++column) at(lines_, column) = kBlank;
  if (key_labels_) {
    int key = 0;
    for (const std::string_view label : kKeyLabels) {
      const int start = kFirstLabelColumn + key * kLabelStep + (key >= 5 ? kGroupGap : 0);
      ++key;
      if (start + static_cast<int>(label.size()) - 1 > columns_) break;
      for (std::size_t i = 0; i < label.size(); ++i) {
        at(lines_, start + static_cast<int>(i)) =
            Cell{static_cast<unsigned char>(label[i]), CellKind::single, Attribute::reverse};
      }
    }
  }
  mark(lines_, 1, columns_);
}

void TextScreen::set_cursor_form(CursorForm form) { cursor_form_ = form; }

void TextScreen::show_cursor(bool shown) { cursor_shown_ = shown; }

void TextScreen::resize(int columns, int lines) {
  columns = std::max(columns, kMinColumns);
  lines = std::max(lines, kMinLines);
  const int text = lines - 1;
  const bool on_key_line = cursor_.line == lines_;
  const int offset = !on_key_line && cursor_.line > text ? cursor_.line - text : 0;

  std::vector<Cell> cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(lines));
  const int kept_lines = std::min(text, text_lines() - offset);
  const int kept_columns = std::min(columns, columns_);
  for (int line = 1; line <= kept_lines; ++line) {
    const auto from = cells_.begin() + static_cast<std::ptrdiff_t>(index(line + offset, 1));
    const auto to = cells.begin() + static_cast<std::ptrdiff_t>(line - 1) * columns;
    std::copy(from, from + kept_columns, to);
    Cell& last = *(to + columns - 1);
    if (last.kind == CellKind::lead) last = kBlank;
  }
  cells_ = std::move(cells);
  columns_ = columns;
  lines_ = lines;
  dirty_.assign(static_cast<std::size_t>(lines_) + 1, {0, 0});
  draw_key_line();

  cursor_.line = on_key_line ? lines_ : cursor_.line - offset;
  cursor_.column = std::min(cursor_.column, columns_);
  resized_ = true;
  scrolls_ = 0;
  mark_all();
}

const Cell& TextScreen::cell(Position position) const {
  if (position.line < 1 || position.line > lines_ || position.column < 1 ||
      position.column > columns_) {
    throw std::out_of_range("TextScreen::cell: position off the screen");
  }
  return at(position.line, position.column);
}

std::string TextScreen::line_bytes(int line) const {
  if (line < 1 || line > lines_) throw std::out_of_range("TextScreen::line_bytes: no such line");
  std::string bytes;
  for (int column = 1; column <= columns_; ++column) bytes += static_cast<char>(at(line, column).byte);
  bytes.erase(bytes.find_last_not_of(' ') + 1);
  return bytes;
}

Damage TextScreen::take_damage() {
  Damage damage;
  damage.resized = resized_;
  damage.scrolls = scrolls_;
  for (int line = 1; line <= lines_; ++line) {
    // Spans hold whole characters: whatever changes one half of a
    // double-byte character also marks its other half.
    const auto [first, last] = dirty_[static_cast<std::size_t>(line)];
    if (first != 0) damage.spans.push_back({line, first, last});
  }
  damage.cursor_moved = resized_ || cursor_ != drained_cursor_;
  damage.cursor_look =
      resized_ || cursor_form_ != drained_form_ || cursor_shown_ != drained_shown_;

  resized_ = false;
  scrolls_ = 0;
  std::fill(dirty_.begin(), dirty_.end(), std::pair{0, 0});
  drained_cursor_ = cursor_;
  drained_form_ = cursor_form_;
  drained_shown_ = cursor_shown_;
  return damage;
}

void TextScreen::mark(int line, int first, int last) {
  auto& [dirty_first, dirty_last] = dirty_[static_cast<std::size_t>(line)];
  if (dirty_first == 0) {
    dirty_first = first;
    dirty_last = last;
  } else {
    dirty_first = std::min(dirty_first, first);
    dirty_last = std::max(dirty_last, last);
  }
}

void TextScreen::mark_all() {
  for (int line = 1; line <= lines_; ++line) mark(line, 1, columns_);
}

std::string_view single_byte_mark(unsigned char byte) {
  // U+2400 + byte for the control bytes: E2 90 80 to E2 90 9F.
  static constexpr char kControlPictures[32][4] = {
      "\xE2\x90\x80", "\xE2\x90\x81", "\xE2\x90\x82", "\xE2\x90\x83", "\xE2\x90\x84",
      "\xE2\x90\x85", "\xE2\x90\x86", "\xE2\x90\x87", "\xE2\x90\x88", "\xE2\x90\x89",
      "\xE2\x90\x8A", "\xE2\x90\x8B", "\xE2\x90\x8C", "\xE2\x90\x8D", "\xE2\x90\x8E",
      "\xE2\x90\x8F", "\xE2\x90\x90", "\xE2\x90\x91", "\xE2\x90\x92", "\xE2\x90\x93",
      "\xE2\x90\x94", "\xE2\x90\x95", "\xE2\x90\x96", "\xE2\x90\x97", "\xE2\x90\x98",
      "\xE2\x90\x99", "\xE2\x90\x9A", "\xE2\x90\x9B", "\xE2\x90\x9C", "\xE2\x90\x9D",
      "\xE2\x90\x9E", "\xE2\x90\x9F"};
  static constexpr std::string_view kDelete = "\xE2\x90\xA1";      // U+2421
  static constexpr std::string_view kUnassigned = "\xE2\x90\xA6";  // U+2426
  if (byte < 0x20) return {kControlPictures[byte], 3};
  if (byte == 0x7F) return kDelete;
  if (byte == 0x80 || byte == 0xA0 || byte >= 0xFD) return kUnassigned;
  return {};
}

}  // namespace sashirok::platform
