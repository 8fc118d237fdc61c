#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sashirok::platform {
namespace {

const std::string kA = "\x82\xA0";  // あ
const std::string kI = "\x82\xA2";  // い
const std::string kU = "\x82\xA4";  // う

void put(TextScreen& screen, std::string_view bytes) {
  for (const char byte : bytes) screen.put_byte(static_cast<unsigned char>(byte));
}

std::vector<std::string> text_area(const TextScreen& screen) {
  std::vector<std::string> lines;
  for (int line = 1; line <= screen.text_lines(); ++line) lines.push_back(screen.line_bytes(line));
  return lines;
}

// Output on a screen of 6 columns and 3 text lines over the function-key
// line: `first`, then the cursor at `at` (when given), then `then`.
struct OutputCase {
  const char* what;
  std::string first;
  Position at;  // line 0: no move
  std::string then;
  std::vector<std::string> text;
  Position cursor;
};

const OutputCase kOutputCases[] = {
    {"single bytes", "abc", {0, 0}, "", {"abc", "", ""}, {1, 4}},
    {"double-byte characters", kA + kI, {0, 0}, "", {kA + kI, "", ""}, {1, 5}},
    {"CR to column 1", "abc\r", {0, 0}, "X", {"Xbc", "", ""}, {1, 2}},
    {"LF keeps the column", "ab\n", {0, 0}, "c", {"ab", "  c", ""}, {2, 4}},
    {"CR LF", "ab\r\n", {0, 0}, "c", {"ab", "c", ""}, {2, 2}},
    {"BEL takes no cell", "a\x07", {0, 0}, "b", {"ab", "", ""}, {1, 3}},
    {"control bytes take one cell each", "\x01\x08\x09\x1B\x1A", {0, 0}, "",
     {"\x01\x08\x09\x1B\x1A", "", ""}, {1, 6}},
    {"a lead byte pairs with any byte", "\x82\x0D", {0, 0}, "x", {"\x82\x0Dx", "", ""}, {1, 4}},
    // The right edge.
    {"the last column wraps at once", "abcdef", {0, 0}, "", {"abcdef", "", ""}, {2, 1}},
    {"wrap to the next line", "abcdefg", {0, 0}, "", {"abcdef", "g", ""}, {2, 2}},
    {"double-byte into the last two columns", "abcd" + kA, {0, 0}, "", {"abcd" + kA, "", ""},
     {2, 1}},
    {"double-byte at the last column starts the next line", "abcde" + kA, {0, 0}, "",
     {"abcde", kA, ""}, {2, 3}},
    {"the skipped last column is blanked", "abcdef", {1, 6}, kA, {"abcde", kA, ""}, {2, 3}},
    // Scrolling.
    {"LF on the last text line scrolls", "1\r\n2\r\n3\r\n", {0, 0}, "4", {"2", "3", "4"}, {3, 2}},
    {"wrap on the last text line scrolls", "", {3, 1}, "abcdefg", {"", "abcdef", "g"}, {3, 2}},
    {"double-byte at the last column of the last text line scrolls", "", {3, 5}, "x" + kA,
     {"", "    x", kA}, {3, 3}},
    {"output from the function-key line scrolls first", "\n\nabc", {4, 3}, "x", {"", "abc", "x"},
     {3, 2}},
    // Overwriting half of a double-byte character.
    {"over the trail half", kA, {1, 2}, "x", {" x", "", ""}, {1, 3}},
    {"over the lead half", kA, {1, 1}, "x", {"x", "", ""}, {1, 2}},
    {"double-byte across two characters", kA + kI, {1, 2}, kU, {" " + kU, "", ""}, {1, 4}},
    {"double-byte over a lead and a single", kA + "b", {1, 1}, kU, {kU + "b", "", ""}, {1, 3}},
};

TEST(TextScreen, PutsBytes) {
  for (const OutputCase& c : kOutputCases) {
    SCOPED_TRACE(c.what);
    TextScreen screen(6, 4);
    put(screen, c.first);
    if (c.at.line != 0) screen.locate(c.at);
    put(screen, c.then);
    EXPECT_EQ(text_area(screen), c.text);
    EXPECT_EQ(screen.cursor(), c.cursor);
    EXPECT_EQ(screen.line_bytes(4), "");
    // Every double-byte character is whole: a lead cell, then its trail.
    for (int line = 1; line <= 4; ++line) {
      for (int column = 1; column <= 6; ++column) {
        const CellKind kind = screen.cell({line, column}).kind;
        const CellKind before = column > 1 ? screen.cell({line, column - 1}).kind : CellKind::single;
        EXPECT_EQ(kind == CellKind::trail, before == CellKind::lead) << line << "," << column;
      }
    }
  }
}

TEST(TextScreen, TellsTheBellAndKeepsTheScreen) {
  TextScreen screen(6, 4);
  EXPECT_TRUE(screen.put_byte(0x07));
  EXPECT_FALSE(screen.put_byte(0x82));
  EXPECT_FALSE(screen.put_byte(0x07));  // the trail of a double-byte character
  EXPECT_EQ(screen.line_bytes(1), "\x82\x07");
}

TEST(TextScreen, ClearsTheTextAreaAndRedrawsTheKeyLine) {
  TextScreen screen(80, 25);
  put(screen, "abc" + kA);
  screen.locate({24, 70});
  put(screen, "xyz");
  screen.set_key_labels(true);
  const std::string labels = screen.line_bytes(25);
  screen.clear_text_area();
  for (int line = 1; line <= 24; ++line) EXPECT_EQ(screen.line_bytes(line), "") << line;
  EXPECT_EQ(screen.cell({1, 1}), Cell{});
  EXPECT_EQ(screen.line_bytes(25), labels);
  EXPECT_EQ(screen.cursor(), (Position{1, 1}));
}

TEST(TextScreen, ScrollsTheTextAreaOnly) {
  TextScreen screen(80, 25);
  screen.set_key_labels(true);
  const std::string labels = screen.line_bytes(25);
  put(screen, "top\r\n");
  screen.locate({24, 1});
  put(screen, "bottom");
  screen.scroll_text_area();
  EXPECT_EQ(screen.line_bytes(1), "");
  EXPECT_EQ(screen.line_bytes(23), "bottom");
  EXPECT_EQ(screen.line_bytes(24), "");
  EXPECT_EQ(screen.line_bytes(25), labels);
  EXPECT_EQ(screen.cursor(), (Position{24, 7}));
}

TEST(TextScreen, DrawsKeyLabels) {
  TextScreen screen(80, 25);
  screen.set_key_labels(true);
  EXPECT_TRUE(screen.key_labels());
  EXPECT_EQ(screen.line_bytes(25),
            "     F1     F2     F3     F4     F5         F6     F7     F8     F9     F10");
  EXPECT_EQ(screen.cell({25, 3}).attribute, Attribute::normal);
  EXPECT_EQ(screen.cell({25, 4}).attribute, Attribute::reverse);
  EXPECT_EQ(screen.cell({25, 9}).attribute, Attribute::reverse);
  EXPECT_EQ(screen.cell({25, 10}).attribute, Attribute::normal);
  EXPECT_EQ(screen.cell({25, 76}).attribute, Attribute::reverse);

  screen.set_key_labels(false);
  EXPECT_EQ(screen.line_bytes(25), "");
  EXPECT_EQ(screen.cell({25, 4}), Cell{});

  TextScreen narrow(20, 5);
  narrow.set_key_labels(true);
  EXPECT_EQ(narrow.line_bytes(5), "     F1     F2");  // only whole boxes
}

TEST(TextScreen, LocatesOnTheScreenOnly) {
  TextScreen screen(80, 25);
  screen.locate({0, 0});
  EXPECT_EQ(screen.cursor(), (Position{1, 1}));
  screen.locate({26, 81});
  EXPECT_EQ(screen.cursor(), (Position{25, 80}));
  screen.locate({12, 40});
  EXPECT_EQ(screen.cursor(), (Position{12, 40}));
}

TEST(TextScreen, KeepsWhatFitsOnAResize) {
  TextScreen screen(10, 6);  // text lines 1-5
  for (const char* line : {"1", "2", "3", "4"}) put(screen, std::string(line) + "\r\n");
  put(screen, "abcdefg" + kA);  // あ in columns 8-9
  screen.set_key_labels(true);

  screen.resize(8, 4);  // text lines 1-3: the cursor's line 5 becomes line 3
  EXPECT_EQ(text_area(screen), (std::vector<std::string>{"3", "4", "abcdefg"}));
  EXPECT_EQ(screen.cell({3, 8}), Cell{});
  EXPECT_EQ(screen.cursor(), (Position{3, 8}));
  EXPECT_EQ(screen.line_bytes(4), "");  // no whole label box fits 8 columns

  screen.resize(12, 8);
  EXPECT_EQ(text_area(screen), (std::vector<std::string>{"3", "4", "abcdefg", "", "", "", ""}));
  EXPECT_EQ(screen.line_bytes(8), "     F1");
  EXPECT_EQ(screen.cursor(), (Position{3, 8}));

  screen.resize(0, 0);
  EXPECT_EQ(screen.columns(), TextScreen::kMinColumns);
  EXPECT_EQ(screen.lines(), TextScreen::kMinLines);
  EXPECT_EQ(screen.cursor(), (Position{1, 2}));
}

TEST(TextScreen, ReportsDamageInCurrentCoordinates) {
  TextScreen screen(10, 4);
  Damage first = screen.take_damage();
  EXPECT_TRUE(first.resized);
  EXPECT_EQ(first.spans.size(), 4u);
  EXPECT_TRUE(screen.take_damage().empty());

  screen.locate({3, 2});
  put(screen, kA + "b");
  screen.scroll_text_area();
  screen.set_cursor_form(CursorForm::lower_half);
  Damage damage = screen.take_damage();
  EXPECT_FALSE(damage.resized);
  EXPECT_EQ(damage.scrolls, 1);
  EXPECT_EQ(damage.spans, (std::vector<Span>{{2, 2, 4}}));
  EXPECT_TRUE(damage.cursor_moved);
  EXPECT_TRUE(damage.cursor_look);

  // Overwriting the trail half reports the whole of what changed.
  screen.locate({2, 3});
  put(screen, "x");
  damage = screen.take_damage();
  EXPECT_EQ(damage.spans, (std::vector<Span>{{2, 2, 3}}));
  EXPECT_FALSE(damage.cursor_look);

  screen.clear_text_area();
  damage = screen.take_damage();
  EXPECT_EQ(damage.scrolls, 0);
  EXPECT_EQ(damage.spans,
            (std::vector<Span>{{1, 1, 10}, {2, 1, 10}, {3, 1, 10}, {4, 1, 10}}));

  // A text area of one line is no scroll region: its scroll is a redraw.
  TextScreen tiny(4, 2);
  put(tiny, "ab");
  tiny.take_damage();
  tiny.scroll_text_area();
  damage = tiny.take_damage();
  EXPECT_EQ(damage.scrolls, 0);
  EXPECT_EQ(damage.spans, (std::vector<Span>{{1, 1, 4}}));
}

// A terminal that follows Damage as a writer would, with the text area as
// its scroll region. It must show what the screen holds after every drain.
class MirrorTerminal {
 public:
  void apply(const TextScreen& screen, const Damage& damage) {
    if (damage.resized) {
      columns_ = screen.columns();
      lines_ = screen.lines();
      cells_.assign(static_cast<std::size_t>(columns_ * lines_), Cell{'?'});
    }
    const int text = lines_ - 1;
    ASSERT_LE(damage.scrolls, text);
    for (int i = 0; i < damage.scrolls; ++i) {
      std::move(cells_.begin() + columns_, cells_.begin() + text * columns_, cells_.begin());
      std::fill(cells_.begin() + (text - 1) * columns_, cells_.begin() + text * columns_, Cell{});
    }
    int previous_line = 0;
    for (const Span& span : damage.spans) {
      ASSERT_GT(span.line, previous_line);
      previous_line = span.line;
      ASSERT_NE(screen.cell({span.line, span.first_column}).kind, CellKind::trail);
      ASSERT_NE(screen.cell({span.line, span.last_column}).kind, CellKind::lead);
      for (int column = span.first_column; column <= span.last_column; ++column) {
        cells_[static_cast<std::size_t>((span.line - 1) * columns_ + column - 1)] =
            screen.cell({span.line, column});
      }
    }
  }
  bool shows(const TextScreen& screen) const {
    for (int line = 1; line <= lines_; ++line) {
      for (int column = 1; column <= columns_; ++column) {
        if (cells_[static_cast<std::size_t>((line - 1) * columns_ + column - 1)] !=
            screen.cell({line, column})) {
          return false;
        }
      }
    }
    return true;
  }

 private:
  int columns_ = 0;
  int lines_ = 0;
  std::vector<Cell> cells_;
};

TEST(TextScreen, DamageKeepsAMirrorInStep) {
  const std::string bytes[] = {"a", "b", "\r", "\n", "\n\n\n", kA, kI, "\x01", "xyzxyzxyz"};
  std::mt19937 rng(12345);
  for (int round = 0; round < 200; ++round) {
    TextScreen screen(7, 5);
    MirrorTerminal terminal;
    terminal.apply(screen, screen.take_damage());
    for (int step = 0; step < 60; ++step) {
      switch (rng() % 12) {
        case 0: screen.locate({static_cast<int>(rng() % 5) + 1,
                               static_cast<int>(rng() % 7) + 1}); break;
        case 1: screen.scroll_text_area(); break;
        case 2:
          if (rng() % 4 == 0) screen.clear_text_area();
          break;
        case 3: screen.set_key_labels(rng() % 2 == 0); break;
        case 4:
          if (rng() % 4 == 0)
            screen.resize(static_cast<int>(rng() % 8) + 4, static_cast<int>(rng() % 5) + 2);
          break;
        default: put(screen, bytes[rng() % std::size(bytes)]); break;
      }
      if (rng() % 3 == 0) {
        terminal.apply(screen, screen.take_damage());
        ASSERT_TRUE(terminal.shows(screen)) << "round " << round << ", step " << step;
      }
    }
  }
}

TEST(TextScreen, MarksBytesWithNoCharacter) {
  struct {
    unsigned char byte;
    std::string_view mark;
  } const cases[] = {
      {0x00, "\xE2\x90\x80"}, {0x01, "\xE2\x90\x81"}, {0x1B, "\xE2\x90\x9B"},
      {0x1F, "\xE2\x90\x9F"}, {0x7F, "\xE2\x90\xA1"}, {0x80, "\xE2\x90\xA6"},
      {0xA0, "\xE2\x90\xA6"}, {0xFD, "\xE2\x90\xA6"}, {0xFF, "\xE2\x90\xA6"},
      {0x20, ""},             {0x7E, ""},             {0xA1, ""},
      {0xDF, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(single_byte_mark(c.byte), c.mark) << int{c.byte};
}

}  // namespace
}  // namespace sashirok::platform

namespace sashirok::platform {
namespace {

TEST(LayOutTest, PlacesEachCharacterByTheWrapRule) {
  // 6 columns: あ at column 5 fits, い at column 6 is pushed to the next line.
  const RunLayout layout = lay_out("abcd" + kA + "e" + kI + "f", {1, 1}, 6);
  const std::vector<Position> at = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 1}, {2, 2}, {2, 4}};
  ASSERT_EQ(layout.characters.size(), at.size());
  for (std::size_t i = 0; i < at.size(); ++i) {
    EXPECT_EQ(layout.characters[i].at, at[i]) << i;
    EXPECT_EQ(layout.characters[i].pushed, false) << i;
  }
  EXPECT_EQ(layout.end, (Position{2, 5}));

  const RunLayout pushed = lay_out("abcde" + kA, {1, 1}, 6);
  ASSERT_EQ(pushed.characters.size(), 6u);
  EXPECT_TRUE(pushed.characters[5].pushed);
  EXPECT_EQ(pushed.characters[5].at, (Position{2, 1}));
  EXPECT_EQ(pushed.characters[5].offset, 5u);
  EXPECT_EQ(pushed.characters[5].width, 2u);

  // Filling the last column exactly: the next place is the next line's start.
  EXPECT_EQ(lay_out("ab", {3, 5}, 6).end, (Position{4, 1}));
  // A lead byte that ends the run is one character of one cell.
  const RunLayout lone = lay_out("a\x82", {1, 1}, 6);
  ASSERT_EQ(lone.characters.size(), 2u);
  EXPECT_EQ(lone.characters[1].width, 1u);
  EXPECT_EQ(lone.end, (Position{1, 3}));
}

// The layout is where the screen itself puts the characters, from any start.
TEST(LayOutTest, AgreesWithTheScreensOwnOutput) {
  std::mt19937 random(7);
  const std::string pieces[] = {"a", "b", kA, kI, kU, " "};
  for (int round = 0; round < 200; ++round) {
    const int columns = 2 + static_cast<int>(random() % 9);
    TextScreen screen(columns, 40);
    std::string bytes;
    for (int n = static_cast<int>(random() % 30); n > 0; --n) bytes += pieces[random() % 6];
    const Position start{1 + static_cast<int>(random() % 3),
                         1 + static_cast<int>(random() % static_cast<unsigned>(columns))};
    screen.locate(start);
    put(screen, bytes);
    const RunLayout layout = lay_out(bytes, start, columns);
    SCOPED_TRACE(testing::PrintToString(bytes) + " from " + std::to_string(start.line) + "," +
                 std::to_string(start.column) + " in " + std::to_string(columns));
    for (const PlacedCharacter& character : layout.characters) {
      const Cell& cell = screen.cell(character.at);
      EXPECT_EQ(cell.byte, static_cast<unsigned char>(bytes[character.offset]));
      EXPECT_EQ(cell.kind, character.width == 2 ? CellKind::lead : CellKind::single);
      if (character.pushed) {
        EXPECT_EQ(screen.cell({character.at.line - 1, columns}), Cell{});
      }
    }
    EXPECT_EQ(screen.cursor(), layout.end);
  }
}

}  // namespace
}  // namespace sashirok::platform
