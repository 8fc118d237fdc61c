#include "platform/vt/vt_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_text.h"

namespace sashirok::vt {
namespace {

using platform::CursorForm;
using platform::Position;
using platform::TextScreen;

void put(TextScreen& screen, std::string_view bytes) {
  for (char byte : bytes) screen.put_byte(static_cast<unsigned char>(byte));
}

// Just enough of a VT terminal to see where the writer's bytes land: cursor
// placement, scroll region, line feed, erase to the line's end, and UTF-8
// text whose East Asian ambiguous characters take one or two columns, as a
// terminal's setting decides. Attributes and cursor looks are ignored.
class MiniTerminal {
 public:
  MiniTerminal(int columns, int lines, bool ambiguous_wide)
      : columns_(columns), lines_(lines), ambiguous_wide_(ambiguous_wide), bottom_(lines),
        cells_(static_cast<std::size_t>(columns * lines), " ") {}

  void write(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1B) {
        i = escape(bytes, i + 1);
      } else if (byte == '\n') {
        line_feed();
        ++i;
      } else if (byte == '\r') {
        column_ = 1;
        pending_wrap_ = false;
        ++i;
      } else if (byte < 0x20 || byte == 0x7F) {
        ++stray_controls_;  // BEL included: the tests here ring none
        ++i;
      } else {
        const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        text(bytes.substr(i, length));
        i += length;
      }
    }
  }

  int width(std::string_view glyph) const {
    char32_t c = static_cast<unsigned char>(glyph[0]);
    if (glyph.size() > 1) {
      c &= 0x7F >> glyph.size();
      for (std::size_t i = 1; i < glyph.size(); ++i) c = c << 6 | (glyph[i] & 0x3F);
    }
    if (c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F) || (c >= 0x2400 && c <= 0x243F)) return 1;
    const bool wide = (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xFF01 && c <= 0xFF60);
    return wide || ambiguous_wide_ ? 2 : 1;
  }
  const std::string& cell(int line, int column) const { return cells_[index(line, column)]; }
  Position cursor() const { return {line_, column_}; }
  // Faults of the writer: the terminal wrapped a line on its own, or got a
  // control byte as text.
  int self_wraps() const { return self_wraps_; }
  int stray_controls() const { return stray_controls_; }

 private:
  std::size_t index(int line, int column) const {
    return static_cast<std::size_t>((line - 1) * columns_ + column - 1);
  }
  std::string& at(int line, int column) { return cells_[index(line, column)]; }

  std::size_t escape(std::string_view bytes, std::size_t i) {
    if (i < bytes.size() && (bytes[i] == '7' || bytes[i] == '8')) {
      if (bytes[i] == '7') saved_ = cursor();
      else std::tie(line_, column_) = std::pair(saved_.line, saved_.column);
      return i + 1;
    }
    ++i;  // '['
    std::string parameters;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x40) parameters += bytes[i++];
    const char final_byte = bytes[i++];
    int numbers[2] = {0, 0};
    std::sscanf(parameters.c_str(), "%d;%d", &numbers[0], &numbers[1]);
    if (final_byte == 'H') {
      line_ = std::max(numbers[0], 1);
      column_ = std::max(numbers[1], 1);
      pending_wrap_ = false;
    } else if (final_byte == 'r') {
      top_ = std::max(numbers[0], 1);
      bottom_ = numbers[1] > 0 ? numbers[1] : lines_;
      line_ = column_ = 1;
      pending_wrap_ = false;
    } else if (final_byte == 'K') {
      for (int column = column_; column <= columns_; ++column) at(line_, column) = " ";
    }
    return i;
  }

  void line_feed() {
    pending_wrap_ = false;
    if (line_ != bottom_) {
      line_ = std::min(line_ + 1, lines_);
      return;
    }
    for (int line = top_; line < bottom_; ++line)
      for (int column = 1; column <= columns_; ++column) at(line, column) = at(line + 1, column);
    for (int column = 1; column <= columns_; ++column) at(bottom_, column) = " ";
  }

  void text(std::string_view glyph) {
    const int w = width(glyph);
    if (pending_wrap_ || (w == 2 && column_ == columns_)) {
      ++self_wraps_;
      column_ = 1;
      line_feed();
    }
    // Half a wide character overwritten: its other half goes blank.
    if (at(line_, column_).empty()) at(line_, column_ - 1) = " ";
    const int last = column_ + w - 1;
    if (last < columns_ && at(line_, last + 1).empty()) at(line_, last + 1) = " ";
    at(line_, column_) = std::string(glyph);
    if (w == 2) at(line_, column_ + 1).clear();
    column_ += w;
    if (column_ > columns_) {
      column_ = columns_;
      pending_wrap_ = true;
    }
  }

  int columns_, lines_;
  bool ambiguous_wide_;
  int top_ = 1, bottom_;
  int line_ = 1, column_ = 1;
  bool pending_wrap_ = false;
  Position saved_;
  std::vector<std::string> cells_;  // "" for the right half of a wide character
  int self_wraps_ = 0;
  int stray_controls_ = 0;
};

// The model's screen as a terminal of the given kind shows it.
void expect_mirrored(const TextScreen& screen, const MiniTerminal& terminal, const char* where) {
  SCOPED_TRACE(where);
  for (int line = 1; line <= screen.lines(); ++line) {
    for (int column = 1; column <= screen.columns(); ++column) {
      const platform::Cell& cell = screen.cell({line, column});
      std::string expected;
      if (cell.kind == platform::CellKind::lead) {
        const char pair[2] = {static_cast<char>(cell.byte),
                              static_cast<char>(screen.cell({line, column + 1}).byte)};
        expected = platform::sjis_to_utf8(std::string_view(pair, 2));
        // A pair that is no character is shown as U+FFFD, never with a
        // control byte that iconv leaves in its place.
        if (expected.find_first_of(std::string_view("\0\r\n\x1b", 4)) != std::string::npos ||
            expected.substr(0, 3) == "\xEF\xBF\xBD")
          expected = "\xEF\xBF\xBD";
        EXPECT_EQ(terminal.cell(line, column + 1), terminal.width(expected) == 2 ? "" : " ")
            << line << ";" << column + 1;
      } else if (cell.kind == platform::CellKind::single) {
        const std::string_view mark = platform::single_byte_mark(cell.byte);
        expected = !mark.empty()
                       ? std::string(mark)
                       : platform::sjis_to_utf8(std::string(1, static_cast<char>(cell.byte)));
      } else {
        continue;
      }
      EXPECT_EQ(terminal.cell(line, column), expected) << line << ";" << column;
    }
  }
  EXPECT_EQ(terminal.cursor(), screen.cursor());
  EXPECT_EQ(terminal.self_wraps(), 0);
  EXPECT_EQ(terminal.stray_controls(), 0);
}

TEST(VtWriter, NeverDriftsWhateverWidthTheTerminalGivesAmbiguousCharacters) {
  for (const bool ambiguous_wide : {false, true}) {
    SCOPED_TRACE(ambiguous_wide ? "ambiguous wide" : "ambiguous narrow");
    TextScreen screen(12, 4);
    MiniTerminal terminal(12, 4, ambiguous_wide);
    VtWriter writer;
    const auto mirror = [&](const char* where) {
      writer.mirror(screen, screen.take_damage());
      terminal.write(writer.take());
      expect_mirrored(screen, terminal, where);
    };
    mirror("new screen");
    // ab▲あ○ｱ, a control byte, cd: the d in the last column.
    put(screen, "ab\x81\xA2\x82\xA0\x81\x9B\xB1\x01" "cd");
    mirror("a full line");
    // ▽ into the last column goes to the next line.
    put(screen, "wxyzwxyzwxy\x81\xA4");
    mirror("a double-byte character at the edge");
    screen.locate({1, 1});
    put(screen, "\x81\xA4");  // ▽ over ab
    mirror("an ambiguous character over two single ones");
    screen.locate({1, 4});  // onto the second half of ▲
    put(screen, "Z\x83\xBF");  // and α over あ's first half
    mirror("halves overwritten");
    put(screen, "\r\n\r\n\x81\x0D");  // scrolls; a pair that is no character
    mirror("scrolled");
    screen.set_key_labels(true);
    screen.clear_text_area();
    mirror("cleared, labels on");
  }
}

TEST(VtWriter, WritesTheSequencesOfEachChange) {
  TextScreen screen(10, 3);
  VtWriter writer;
  struct Step {
    const char* what;
    std::function<void()> change;
    std::string_view bytes;
  };
  const Step steps[] = {
      {"new screen", [] {},
       "\x1b[1;2r\x1b[1;1H\x1b[0m\x1b[K\x1b[2;1H\x1b[K\x1b[3;1H\x1b[K\x1b[1;1H\x1b[2 q\x1b[?25h"},
      {"ASCII", [&] { put(screen, "ab"); }, "ab"},
      {"certain width", [&] { put(screen, "\x82\xA0"); }, "\xE3\x81\x82"},
      {"ambiguous width", [&] { put(screen, "\x81\xA3"); },
       "\x1b[1;6H \x1b[1;5H\xE2\x96\xB2\x1b[1;7H"},
      {"half-width katakana", [&] { put(screen, "\xB1"); }, "\xEF\xBD\xB1\x1b[1;8H"},
      {"a scroll", [&] { screen.locate({2, 1}); put(screen, "\n"); }, "\x1b[2;1H\n"},
      {"cursor form", [&] { screen.set_cursor_form(CursorForm::lower_half); },
       "\x1b[4 q\x1b[?25h"},
      {"labels", [&] { screen.set_key_labels(true); },
       "\x1b[3;1H   \x1b[0;7m  F1  \x1b[0m\x1b[K\x1b[2;1H"},
  };
  for (const Step& step : steps) {
    step.change();
    writer.mirror(screen, screen.take_damage());
    EXPECT_EQ(writer.take(), step.bytes) << step.what;
  }
  writer.ask_cursor_position();
  writer.bell();
  EXPECT_EQ(writer.take(), "\x1b[6n\a");
  writer.lend();
  EXPECT_EQ(writer.take(), "\x1b[0 q\x1b[?25h");
  writer.set_up(screen);
  EXPECT_EQ(writer.take(), "\x1b[1;2r\x1b[2;1H\x1b[4 q\x1b[?25h");
  writer.hand_back(screen.cursor());  // where the writer left it: placed again all the same
  EXPECT_EQ(writer.take(), "\x1b[r\x1b[0m\x1b[0 q\x1b[?25h\x1b[2;1H");
}

TEST(VtWriter, PassesShiftJisToATerminalThatTakesNoUtf8) {
  TextScreen screen(10, 3);
  VtWriter writer(false);
  writer.mirror(screen, screen.take_damage());
  writer.take();
  put(screen, "\x82\xA0\x01");
  writer.mirror(screen, screen.take_damage());
  EXPECT_EQ(writer.take(), "\x1b[1;2H \x1b[1;1H\x82\xA0\x1b[1;3H?");
}

}  // namespace
}  // namespace sashirok::vt
