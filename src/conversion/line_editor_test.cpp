#include "conversion/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/memory_run_test_support.h"
#include "conversion/screen_test_support.h"
#include "platform/memory/memory_platform.h"
#include "run/run_failure.h"

namespace sashirok {
namespace {

using namespace std::string_literals;
using platform::CursorForm;
using platform::Position;
using test::raises_run_failure;
using test::readable;
using test::screen_line_is;

// Keys as the run's key programming sends them.
const std::string kReturn = "\r";
const std::string kBs = "\x08";
const std::string kDel = "\xFF\x7F";
const std::string kIns = "\xFF\x12";
const std::string kCtrlR = "\x12";
const std::string kLeft = "\xFF\x1D";
const std::string kCtrlRightBracket = "\x1D";
const std::string kRight = "\xFF\x1C";
const std::string kCtrlBackslash = "\x1C";
const std::string kHome = "\xFF\x0B";
const std::string kCtrlK = "\x0B";
const std::string kCtrlN = "\x0E";
const std::string kCtrlB = "\x02";
const std::string kCtrlF = "\x06";
const std::string kCtrlE = "\x05";
const std::string kCtrlU = "\x15";
const std::string kEsc = "\x1B";
const std::string kTab = "\x09";
const std::string kCtrlT = "\x14";
const std::string kCtrlC = "\x03";
const std::string kCtrlJ = "\x0A";
const std::string kF1 = "\x80\x20";
const std::string kShiftF2 = "\x80\x2B";
const std::string kShiftF3 = "\x80\x2C";
const std::string kShiftF10 = "\x80\x33";
const std::string kUp = "\xFF\x1E";
const std::string kDown = "\xFF\x1F";
const std::string kRollUp = "\xFF\x18";
const std::string kRollDown = "\xFF\x19";
const std::string kHelp = "\xFF\x01";

// Double-byte characters.
const std::string kA = "\x82\xA0";  // あ
const std::string kI = "\x82\xA2";  // い
const std::string kU = "\x82\xA4";  // う
const std::string kFullWidthSpace = "\x81\x40";
const std::string kKatakanaA = "\xB1";  // ｱ, half-width: one byte

struct Editing {
  explicit Editing(int columns = 80, int lines = 25)
      : world{{}, memory::MemoryConsole(columns, lines)} {}

  memory::MemoryPlatform world;
  memory::MemoryConsole& console = world.console;
  Run run{world.platform(), dos::Version{3, 30}};
  LineEditor editor{run};

  // Starts an entry at the cursor and acts on `keys`; true when they ended it.
  bool edit(std::string_view keys) {
    editor.start_entry();
    return more(keys);
  }
  bool more(std::string_view keys) {
    console.type(keys);
    while (console.keys_waiting() > 0)
      if (editor.take_key()) return true;
    return false;
  }
};

// ---- the key table -----------------------------------------------------------

struct KeyCase {
  const char* what;
  std::string keys;
  std::string entry;
  std::size_t cursor;
  bool insert;
  int bells = 0;
  bool ended = false;
};

void check_key_cases(const std::vector<KeyCase>& cases) {
  for (const KeyCase& key_case : cases) {
    SCOPED_TRACE(key_case.what);
    Editing editing;
    EXPECT_EQ(editing.edit(key_case.keys), key_case.ended);
    EXPECT_EQ(editing.editor.entry(), key_case.entry)
        << readable(editing.editor.entry()) << " / expected " << readable(key_case.entry);
    EXPECT_EQ(editing.editor.cursor_offset(), key_case.cursor);
    EXPECT_EQ(editing.editor.insert_mode(), key_case.insert);
    EXPECT_EQ(editing.console.bells(), key_case.bells);
  }
}

// Each key of the table: what it does in overwrite mode, then, from "abc"
// with the cursor on b in insert mode, what it does and whether insert mode
// survives it.
TEST(LineEditorKeys, TheKeyTable) {
  const std::string on_b = "abc" + kLeft + kLeft + kIns;
  check_key_cases({
      // ---- in overwrite mode
      {"RETURN ends the entry where the cursor stands", "abc" + kLeft + kReturn, "abc", 2, false, 0,
       true},
      {"BS deletes before the cursor", "abc" + kLeft + kBs, "ac", 1, false},
      {"BS at the start deletes under the cursor", "abc" + kHome + kBs, "bc", 0, false},
      {"BS in an empty entry", kBs, "", 0, false},
      {"DEL deletes under the cursor", "abc" + kHome + kDel, "bc", 0, false},
      {"DEL at the end deletes nothing", "abc" + kDel, "abc", 3, false},
      {"cursor left", "abc" + kLeft + kLeft, "abc", 1, false},
      {"cursor left at the start", "abc" + kHome + kLeft, "abc", 0, false},
      {"CTRL+] is cursor left", "abc" + kCtrlRightBracket, "abc", 2, false},
      {"cursor right", "abc" + kHome + kRight, "abc", 1, false},
      {"cursor right at the end enters a blank", "abc" + kRight, "abc ", 4, false},
      {"CTRL+\\ is cursor right", "abc" + kCtrlBackslash, "abc ", 4, false},
      {"HOME/CLR", "abc" + kHome, "abc", 0, false},
      {"CTRL+K is HOME/CLR", "abc" + kCtrlK, "abc", 0, false},
      {"CTRL+N to the end", "abc" + kHome + kCtrlN, "abc", 3, false},
      {"CTRL+E erases to the end", "abcd" + kLeft + kLeft + kCtrlE, "ab", 2, false},
      {"CTRL+U erases the whole entry", "abc" + kLeft + kCtrlU, "", 0, false},
      {"ESC erases the whole entry", "abc" + kLeft + kEsc, "", 0, false},
      {"TAB to the next multiple of 8", "abc" + kTab, "abc     ", 8, false},
      {"CTRL+T changes no entry", "abc" + kCtrlT, "abc", 3, false},
      {"CTRL+J does nothing else", "abc" + kCtrlJ, "abc", 3, false},
      {"F1 ignored", "ab" + kF1, "ab", 2, false},
      {"SHIFT+F2 ignored", "ab" + kShiftF2, "ab", 2, false},
      {"SHIFT+F3 bell", "ab" + kShiftF3, "ab", 2, false, 1},
      {"SHIFT+F10 bell", "ab" + kShiftF10, "ab", 2, false, 1},
      {"cursor up and down bell", "ab" + kUp + kDown, "ab", 2, false, 2},
      {"CTRL+^ and CTRL+_ bell", "ab\x1E\x1F", "ab", 2, false, 2},
      {"ROLL UP, ROLL DOWN, HELP bell", "ab" + kRollUp + kRollDown + kHelp, "ab", 2, false, 3},
      {"CTRL+G and CTRL+L bell", "ab\x07\x0C", "ab", 2, false, 2},
      {"control bytes entered like printable ones", "\x01\x04\x0F\x10\x11\x13\x16\x17\x18\x19\x1A",
       "\x01\x04\x0F\x10\x11\x13\x16\x17\x18\x19\x1A", 11, false},
      {"printable edges", " \x7F\xA0\xDF", " \x7F\xA0\xDF", 4, false},
      {"NUL, FD, FE and unknown key codes ignored", "a"s + '\0' + "\xFD\xFE\xFF\x41\x80\x40", "a",
       1, false},

      // ---- from insert mode
      {"printable inserts and keeps it", on_b + "x", "axbc", 2, true},
      {"RETURN switches it off", on_b + kReturn, "abc", 1, false, 0, true},
      {"BS keeps it", on_b + kBs, "bc", 0, true},
      {"DEL keeps it", on_b + kDel, "ac", 1, true},
      {"INS switches it", on_b + kIns, "abc", 1, false},
      {"CTRL+R switches it", on_b + kCtrlR, "abc", 1, false},
      {"TAB inserts blanks and keeps it", on_b + kTab, "a       bc", 8, true},
      {"CTRL+T keeps it", on_b + kCtrlT, "abc", 1, true},
      {"cursor left switches it off", on_b + kLeft, "abc", 0, false},
      {"CTRL+] switches it off", on_b + kCtrlRightBracket, "abc", 0, false},
      {"cursor right switches it off", on_b + kRight, "abc", 2, false},
      {"CTRL+\\ switches it off", on_b + kCtrlBackslash, "abc", 2, false},
      {"HOME/CLR switches it off", on_b + kHome, "abc", 0, false},
      {"CTRL+K switches it off", on_b + kCtrlK, "abc", 0, false},
      {"CTRL+N switches it off", on_b + kCtrlN, "abc", 3, false},
      {"CTRL+B switches it off", on_b + kCtrlB, "abc", 0, false},
      {"CTRL+F switches it off", on_b + kCtrlF, "abc", 3, false},
      {"CTRL+E switches it off", on_b + kCtrlE, "a", 1, false},
      {"CTRL+U switches it off", on_b + kCtrlU, "", 0, false},
      {"ESC switches it off", on_b + kEsc, "", 0, false},
      {"CTRL+J switches it off", on_b + kCtrlJ, "abc", 1, false},
      {"F1 keeps it", on_b + kF1, "abc", 1, true},
      {"a bell key keeps it", on_b + kUp, "abc", 1, true, 1},
      {"an entered control byte keeps it", on_b + "\x01",
       "a\x01"
       "bc",
       2, true},
  });
}

TEST(LineEditorKeys, DoubleByteCharacters) {
  check_key_cases({
      {"entered whole", kA + kI, kA + kI, 4, false},
      {"half-width katakana is one byte", kKatakanaA + "b", kKatakanaA + "b", 2, false},
      {"overwriting the first byte blanks the second", kA + kI + kHome + "x", "x " + kI, 1, false},
      {"one replacing a byte and a first byte blanks the second", "a" + kA + kHome + kU, kU + " ",
       2, false},
      {"one replacing one", kA + kI + kHome + kU, kU + kI, 2, false},
      {"one over the last byte lengthens by one", "ab" + kLeft + kU, "a" + kU, 3, false},
      {"inserted before the character under the cursor", "ab" + kLeft + kIns + kA, "a" + kA + "b",
       3, true},
      {"cursor left over a whole character", kA + kI + kLeft, kA + kI, 2, false},
      {"cursor right over a whole character", kA + kI + kHome + kRight, kA + kI, 2, false},
      {"BS deletes a whole character", kA + kI + kBs, kA, 2, false},
      {"DEL deletes a whole character", kA + kI + kHome + kDel, kI, 0, false},
      {"a trail byte that looks like a lead",
       "\x81\x81"
       "a" +
           kLeft + kLeft,
       "\x81\x81"
       "a",
       0, false},
  });
}

TEST(LineEditorKeys, WordMoves) {
  check_key_cases({
      {"CTRL+B to the word before", "ab cd" + kCtrlB, "ab cd", 3, false},
      {"CTRL+B twice", "ab cd" + kCtrlB + kCtrlB, "ab cd", 0, false},
      {"CTRL+B over several separators", "ab .,cd" + kCtrlB + kCtrlB, "ab .,cd", 0, false},
      {"CTRL+B inside a word to its start", "abcd" + kLeft + kCtrlB, "abcd", 0, false},
      {"CTRL+B with only separators before", "  ab" + kHome + kRight + kRight + kCtrlB, "  ab", 0,
       false},
      {"CTRL+B at the start", "ab" + kHome + kCtrlB, "ab", 0, false},
      {"CTRL+F to the next word", "ab  cd" + kHome + kCtrlF, "ab  cd", 4, false},
      {"CTRL+F from inside a word", "ab cd" + kHome + kRight + kCtrlF, "ab cd", 3, false},
      {"CTRL+F to the end", "ab  " + kHome + kCtrlF, "ab  ", 4, false},
      {"CTRL+F from separators", " .ab" + kHome + kCtrlF, " .ab", 2, false},
      {"digits are word characters", "a1 b2" + kCtrlB + kCtrlB, "a1 b2", 0, false},
      {"punctuation separates", "ab.cd" + kCtrlB, "ab.cd", 3, false},
      {"half-width katakana separates", "ab" + kKatakanaA + "cd" + kCtrlB, "ab" + kKatakanaA + "cd",
       3, false},
      {"control bytes separate",
       "ab\x01"
       "cd" +
           kCtrlB,
       "ab\x01"
       "cd",
       3, false},
      {"double-byte characters join a word", "ab" + kA + " cd" + kCtrlB + kCtrlB, "ab" + kA + " cd",
       0, false},
      {"so does the full-width space", "a" + kFullWidthSpace + "b" + kCtrlB,
       "a" + kFullWidthSpace + "b", 0, false},
      {"CTRL+F over a double-byte word", kA + kI + " x" + kHome + kCtrlF, kA + kI + " x", 5, false},
  });
}

TEST(LineEditorKeys, Tab) {
  check_key_cases({
      {"8 blanks at a multiple of 8", kTab + kTab, std::string(16, ' '), 16, false},
      {"1 blank before a multiple of 8", "abcdefg" + kTab, "abcdefg ", 8, false},
      {"counted in bytes", kA + kTab, kA + "      ", 8, false},
      {"overwrites", "abcdefghij" + kHome + kTab, "        ij", 8, false},
      {"overwriting half a double-byte character blanks the rest",
       "abcdefg" + kA + "z" + kHome + kTab, std::string(9, ' ') + "z", 8, false},
      {"inserts in insert mode", "abc" + kHome + kIns + kTab, "        abc", 8, true},
  });
}

TEST(LineEditorKeys, The255ByteLimit) {
  const std::string full(255, 'a');
  check_key_cases({
      {"a byte past 255 refused", full + "bc", full, 255, false, 2},
      {"a double-byte character past 255 refused", std::string(254, 'a') + kA,
       std::string(254, 'a'), 254, false, 1},
      {"overwriting inside a full entry", full + kHome + "b", "b" + full.substr(1), 1, false},
      {"a double-byte character over the last byte refused", full + kLeft + kA, full, 254, false,
       1},
      {"inserting into a full entry refused", full + kHome + kIns + "b", full, 0, true, 1},
      {"TAB fills to 255, a bell for each blank refused", std::string(253, 'a') + kTab,
       std::string(253, 'a') + "  ", 255, false, 1},
      {"cursor right at the end of a full entry", full + kRight, full, 255, false, 1},
  });
}

// ---- the screen ----------------------------------------------------------------

TEST(LineEditorScreen, CursorFormWhileAKeyIsAwaited) {
  Editing editing;
  editing.console.show_cursor(false);
  editing.edit(kIns);
  EXPECT_TRUE(editing.console.screen().cursor_shown());
  EXPECT_EQ(editing.console.screen().cursor_form(), CursorForm::block);
  editing.more("x");  // awaited in insert mode
  EXPECT_EQ(editing.console.screen().cursor_form(), CursorForm::lower_half);
  editing.more(kIns + "y");
  EXPECT_EQ(editing.console.screen().cursor_form(), CursorForm::block);

  editing.console.type(kIns + kReturn);
  EXPECT_EQ(editing.editor.take_line(), "");
  EXPECT_EQ(editing.console.screen().cursor_form(), CursorForm::lower_half);
  EXPECT_FALSE(editing.console.screen().cursor_shown());  // no key awaited any more
}

TEST(LineEditorScreen, CtrlTSwitchesTheKeyLabels) {
  Editing editing;
  editing.edit(kCtrlT);
  EXPECT_TRUE(editing.console.key_labels());
  EXPECT_NE(editing.console.screen().line_bytes(25), "");
  editing.more(kCtrlT);
  EXPECT_FALSE(editing.console.key_labels());
  EXPECT_EQ(editing.console.screen().line_bytes(25), "");
}

TEST(LineEditorScreen, ShownFromWhereItStartsAndWrapped) {
  Editing editing;
  platform::put_bytes(editing.console, "prompt");
  editing.edit(std::string(80, 'a'));
  EXPECT_TRUE(screen_line_is(editing.console, 1, "prompt" + std::string(74, 'a')));
  EXPECT_TRUE(screen_line_is(editing.console, 2, std::string(6, 'a')));
  EXPECT_EQ(editing.console.cursor(), (Position{2, 7}));
  editing.more(kHome);
  EXPECT_EQ(editing.console.cursor(), (Position{1, 7}));
  editing.more(kCtrlN + kLeft);
  EXPECT_EQ(editing.console.cursor(), (Position{2, 6}));
}

TEST(LineEditorScreen, DoubleByteCharacterAtTheLastColumn) {
  Editing editing;
  editing.console.locate({1, 29});
  editing.edit(std::string(51, 'a') + kA);  // the a's fill columns 29 to 79
  EXPECT_EQ(editing.console.screen().cell({1, 80}).byte, ' ');
  EXPECT_TRUE(screen_line_is(editing.console, 2, kA));
  EXPECT_EQ(editing.console.cursor(), (Position{2, 3}));
  editing.more(kLeft);  // the cursor stands on the character, not on the blank
  EXPECT_EQ(editing.console.cursor(), (Position{2, 1}));

  editing.more(kHome + kDel);  // now it fits: columns 79 and 80
  EXPECT_TRUE(screen_line_is(editing.console, 1, std::string(28, ' ') + std::string(50, 'a') + kA));
  EXPECT_TRUE(screen_line_is(editing.console, 2, ""));
  editing.more(kIns + "b");  // pushed again
  EXPECT_TRUE(
      screen_line_is(editing.console, 1, std::string(28, ' ') + "b" + std::string(50, 'a')));
  EXPECT_TRUE(screen_line_is(editing.console, 2, kA));
}

TEST(LineEditorScreen, OverwriteRedrawsWholeCharacters) {
  Editing editing;
  editing.console.locate({1, 29});
  editing.edit(kA + kI + kHome + kI);  // い has the same first byte as あ
  EXPECT_TRUE(screen_line_is(editing.console, 1, std::string(28, ' ') + kI + kI));

  editing.console.locate({1, 29});
  editing.edit(std::string(51, 'a') + "z" + kLeft + kA);  // z stood in the last column
  EXPECT_TRUE(screen_line_is(editing.console, 1, std::string(28, ' ') + std::string(51, 'a')));
  EXPECT_TRUE(screen_line_is(editing.console, 2, kA));
}

TEST(LineEditorScreen, DeletionRedrawsTheRestAndBlanksWhatItLeft) {
  Editing editing;
  editing.console.locate({3, 75});
  editing.edit("abcdef" + kA + "gh");  // wraps after "abcdef"
  EXPECT_TRUE(screen_line_is(editing.console, 3, std::string(74, ' ') + "abcdef"));
  EXPECT_TRUE(screen_line_is(editing.console, 4, kA + "gh"));

  editing.more(kHome + kDel + kDel);
  EXPECT_TRUE(screen_line_is(editing.console, 3, std::string(74, ' ') + "cdef" + kA));
  EXPECT_TRUE(screen_line_is(editing.console, 4, "gh"));
  editing.more(kCtrlE);
  EXPECT_TRUE(screen_line_is(editing.console, 3, ""));
  EXPECT_TRUE(screen_line_is(editing.console, 4, ""));
  EXPECT_EQ(editing.console.cursor(), (Position{3, 75}));
}

TEST(LineEditorScreen, ScrollsWhenTheEntryGrowsPastTheLastLine) {
  Editing editing;
  editing.console.locate({23, 1});
  platform::put_bytes(editing.console, "above");
  editing.console.locate({24, 1});
  platform::put_bytes(editing.console, "prompt");
  editing.edit(std::string(74, 'a'));  // up to the last column: the cursor goes below
  EXPECT_TRUE(screen_line_is(editing.console, 22, "above"));
  EXPECT_TRUE(screen_line_is(editing.console, 23, "prompt" + std::string(74, 'a')));
  EXPECT_TRUE(screen_line_is(editing.console, 24, ""));
  EXPECT_EQ(editing.console.cursor(), (Position{24, 1}));

  editing.more(kHome + "x");  // the entry's start moved up with the text
  EXPECT_TRUE(screen_line_is(editing.console, 23, "promptx" + std::string(73, 'a')));
  editing.more(kCtrlN + "bb");
  EXPECT_TRUE(screen_line_is(editing.console, 24, "bb"));
  editing.more(kCtrlU);
  EXPECT_TRUE(screen_line_is(editing.console, 23, "prompt"));
  EXPECT_TRUE(screen_line_is(editing.console, 24, ""));
  EXPECT_EQ(editing.console.cursor(), (Position{23, 7}));
  EXPECT_TRUE(screen_line_is(editing.console, 25, ""));  // the function-key line stays
}

TEST(LineEditorScreen, EntryLongerThanATinyTextArea) {
  Editing editing(10, 3);  // two text lines of 10 columns
  editing.edit(std::string(255, 'a'));
  EXPECT_TRUE(screen_line_is(editing.console, 1, std::string(10, 'a')));
  EXPECT_TRUE(screen_line_is(editing.console, 2, std::string(5, 'a')));
  editing.more(kHome + "b" + kCtrlN + kBs + kBs + kBs + kBs + kBs + kBs);
  EXPECT_TRUE(screen_line_is(editing.console, 1, std::string(9, 'a')));
  EXPECT_TRUE(screen_line_is(editing.console, 2, ""));
  EXPECT_EQ(editing.editor.entry(), "b" + std::string(248, 'a'));
}

TEST(LineEditorScreen, ControlBytesTakeOneCell) {
  Editing editing;
  editing.edit(
      "a\x01\x1A"
      "b");
  EXPECT_TRUE(screen_line_is(editing.console, 1,
                             "a\x01\x1A"
                             "b"));
  EXPECT_EQ(editing.console.cursor(), (Position{1, 5}));
}

// A terminal resized while a key is awaited: the screen keeps what fits, laid
// out for the old size; the next key shows the entry anew for the new one.
TEST(LineEditorScreen, ShownAnewAfterTheScreenChangedSize) {
  {
    SCOPED_TRACE("narrower and shorter: the entry went up with its lines");
    Editing editing;
    editing.console.locate({19, 1});
    platform::put_bytes(editing.console, "above");
    editing.console.locate({20, 1});
    platform::put_bytes(editing.console, "prompt");
    editing.edit(std::string(80, 'a'));       // to line 21, column 6
    editing.console.screen().resize(60, 10);  // lines 20 and 21 become 8 and 9
    editing.more(kCtrlN);
    EXPECT_TRUE(screen_line_is(editing.console, 7, "above"));
    EXPECT_TRUE(screen_line_is(editing.console, 8, "prompt" + std::string(54, 'a')));
    EXPECT_TRUE(screen_line_is(editing.console, 9, std::string(26, 'a')));
    EXPECT_EQ(editing.console.cursor(), (Position{9, 27}));
    editing.more("b" + kHome);
    EXPECT_TRUE(screen_line_is(editing.console, 9, std::string(26, 'a') + "b"));
    EXPECT_EQ(editing.console.cursor(), (Position{8, 7}));
  }
  {
    SCOPED_TRACE("wider: what the old layout left on the next line goes");
    Editing editing;
    editing.console.locate({1, 29});
    editing.edit(std::string(50, 'a') + kA + kI + "b");  // い starts line 2
    editing.console.screen().resize(100, 25);
    editing.more(kCtrlN);
    EXPECT_TRUE(screen_line_is(editing.console, 1,
                               std::string(28, ' ') + std::string(50, 'a') + kA + kI + "b"));
    EXPECT_TRUE(screen_line_is(editing.console, 2, ""));
    EXPECT_EQ(editing.console.cursor(), (Position{1, 84}));
  }
  {
    SCOPED_TRACE("narrower than the prompt: the entry starts the next line");
    Editing editing;
    platform::put_bytes(editing.console, std::string(28, 'p'));
    editing.edit("abc");
    editing.console.screen().resize(20, 25);
    editing.more("d");
    EXPECT_TRUE(screen_line_is(editing.console, 1, std::string(20, 'p')));
    EXPECT_TRUE(screen_line_is(editing.console, 2, "abcd"));
    EXPECT_EQ(editing.console.cursor(), (Position{2, 5}));
    EXPECT_EQ(editing.editor.entry(), "abcd");
  }
}

// ---- the break ---------------------------------------------------------------

TEST(LineEditorBreak, CtrlCMovesTheCursorToTheEndAndThrows) {
  Editing editing;
  platform::put_bytes(editing.console, "prompt");
  editing.console.type("abc" + kHome + kIns + kCtrlC + "left over");
  EXPECT_THROW(editing.editor.take_line(), BreakKey);
  EXPECT_FALSE(editing.editor.insert_mode());
  EXPECT_EQ(editing.console.cursor(), (Position{1, 10}));
  EXPECT_TRUE(screen_line_is(editing.console, 1, "promptabc"));
  EXPECT_EQ(editing.console.keys_waiting(), 9u);  // the supervisor flushes them
}

// ---- standard input that is not the console ------------------------------------

struct FromStandardInput : Editing {
  explicit FromStandardInput(std::string input) {
    run.input_is_console = false;
    world.process.set_console(platform::StandardStream::input, false);
    world.process.set_standard_input(std::move(input));
  }
};

TEST(LineEditorInput, LineEnds) {
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR", "g123\r", {"g123"}},
      {"LF", "g123\n", {"g123"}},
      {"the LF of CR LF is no empty line", "g1\r\ng2\r\n", {"g1", "g2"}},
      {"only one LF after the CR", "g1\r\n\ng2\n", {"g1", "", "g2"}},
      {"LF then LF is an empty line", "g1\n\ng2\r", {"g1", "", "g2"}},
      {"CR then CR is an empty line", "g1\r\rg2\r", {"g1", "", "g2"}},
      {"control bytes act as keys",
       "abc\x08"
       "d\xFF\x1D\xFF\x1D"
       "x\r",
       {"axd"}},
      {"an LF after a key prefix is its code", "a\xFF\nb\r", {"ab"}},
  };
  for (const Case& input_case : cases) {
    SCOPED_TRACE(input_case.what);
    FromStandardInput editing(input_case.input);
    for (const std::string& line : input_case.lines) EXPECT_EQ(editing.editor.take_line(), line);
  }
}

TEST(LineEditorInput, EndBeforeTheLineEndIsFailure62) {
  for (const std::string& input : {"g123"s, ""s, "g\xFF"s, "g\x82"s, "g1\r\n"s}) {
    SCOPED_TRACE(readable(input));
    FromStandardInput editing(input);
    EXPECT_TRUE(raises_run_failure(
        [&] {
          for (int line = 0; line < 2; ++line) editing.editor.take_line();
        },
        ErrorNumber::input_past_end, Step::read_record_name));
  }
}

TEST(LineEditorInput, CtrlCIsTheBreakAndTheEntryShows) {
  FromStandardInput editing(
      "ab\x03"
      "cd\r");
  EXPECT_THROW(editing.editor.take_line(), BreakKey);
  EXPECT_TRUE(screen_line_is(editing.console, 1, "ab"));
  EXPECT_EQ(editing.console.cursor(), (Position{1, 3}));
}

}  // namespace
}  // namespace sashirok
