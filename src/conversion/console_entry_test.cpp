#include "conversion/console_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/memory_run_test_support.h"
#include "conversion/screen_test_support.h"
#include "run/run_failure.h"

namespace sashirok {
namespace {

using platform::Position;
using test::MemoryRun;
using test::raises_run_failure;
using test::readable;
using test::screen_line_is;

// ファイル名は？(拡張子は不要)
const std::string kPrompt =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x82\xCD\x81\x48("
    "\x8A\x67\x92\xA3\x8E\x71\x82\xCD\x95\x73\x97\x76)";
// 再入力してください
const std::string kRetry =
    "\x8D\xC4\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2";
// 文字領域が足りません(ERR=14)
const std::string kNoStringSpace =
    "\x95\xB6\x8E\x9A\x97\xCC\x88\xE6\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1(ERR=14)";
const std::string kFullWidthSpace = "\x81\x40";
const std::string kHome = "\xFF\x0B";
const std::string kRight = "\xFF\x1C";

// Lines 1 to lines.size() of the screen, each as expected.
void expect_screen(const memory::MemoryConsole& console, const std::vector<std::string>& lines) {
  for (std::size_t line = 0; line < lines.size(); ++line)
    EXPECT_TRUE(screen_line_is(console, static_cast<int>(line) + 1, lines[line]));
}

TEST(ClearTheScreen, BlanksTheTextAreaAndGoesHome) {
  MemoryRun sim;
  memory::MemoryConsole& console = sim.world.console;
  for (int line = 1; line <= 24; ++line) {
    console.locate({line, 1});
    platform::put_bytes(console, "old text");
  }
  clear_the_screen(sim.run);
  for (int line = 1; line <= 25; ++line) EXPECT_TRUE(screen_line_is(console, line, ""));
  EXPECT_EQ(console.cursor(), (Position{1, 1}));
}

TEST(AskForRecordName, OneItemIsTheRecordName) {
  struct Case {
    const char* what;
    std::string typed;
    std::string record_name;
  };
  const Case cases[] = {
      {"blanks around dropped", "  g123  ", "g123"},
      {"blanks inside kept", "g 1 2", "g 1 2"},
      {"full-width spaces around dropped", kFullWidthSpace + "g1" + kFullWidthSpace, "g1"},
      {"a tab before dropped", "\tg1", "g1"},
      {"quoted, comma and blanks kept", "\" g1,g2 \"", " g1,g2 "},
      {"quoted, blanks after the closing mark", "\"g1\"  ", "g1"},
      {"unclosed quotation mark to the end", "\"g1, x", "g1, x"},
      {"RETURN alone", "", ""},
      {"the blank of cursor right at the end dropped", "g1" + kRight, "g1"},
      {"lower case kept", "Sub\\g1", "Sub\\g1"},
  };
  for (const Case& name_case : cases) {
    SCOPED_TRACE(name_case.what);
    MemoryRun sim;
    sim.world.console.type(name_case.typed + "\r");
    EXPECT_EQ(ask_for_record_name(sim.run), name_case.record_name);
  }
}

TEST(AskForRecordName, PromptAtTheCursorThenTheNextLine) {
  MemoryRun sim;
  memory::MemoryConsole& console = sim.world.console;
  console.locate({3, 5});
  console.type("g123\r");
  EXPECT_EQ(ask_for_record_name(sim.run), "g123");
  EXPECT_TRUE(screen_line_is(console, 3, "    " + kPrompt + "g123"));
  EXPECT_EQ(console.cursor(), (Position{4, 1}));
}

TEST(AskForRecordName, NextLineIsBelowTheCursorWhenTheEntryEnded) {
  const std::string name(60, 'g');  // from column 29 it wraps onto line 2
  {
    MemoryRun sim;
    sim.world.console.type(name + "\r");
    EXPECT_EQ(ask_for_record_name(sim.run), name);
    EXPECT_EQ(sim.world.console.cursor(), (Position{3, 1}));
  }
  {
    MemoryRun sim;
    sim.world.console.type(name + kHome + "\r");
    EXPECT_EQ(ask_for_record_name(sim.run), name);
    EXPECT_EQ(sim.world.console.cursor(), (Position{2, 1}));
  }
}

TEST(AskForRecordName, MoreThanOneItemIsRefusedWithoutLimit) {
  MemoryRun sim;
  memory::MemoryConsole& console = sim.world.console;
  console.type("g1,g2\r\"a\"b\rg3\r");
  EXPECT_EQ(ask_for_record_name(sim.run), "g3");
  expect_screen(
      console, {kPrompt + "g1,g2", "", kRetry, kPrompt + "\"a\"b", "", kRetry, kPrompt + "g3", ""});
  EXPECT_EQ(console.cursor(), (Position{8, 1}));
}

TEST(AskForRecordName, ScrollsOnTheLastTextLine) {
  MemoryRun sim;
  memory::MemoryConsole& console = sim.world.console;
  console.locate({24, 1});
  console.type("g1,g2\rg3\r");
  EXPECT_EQ(ask_for_record_name(sim.run), "g3");
  EXPECT_TRUE(screen_line_is(console, 20, kPrompt + "g1,g2"));
  EXPECT_TRUE(screen_line_is(console, 21, ""));
  EXPECT_TRUE(screen_line_is(console, 22, kRetry));
  EXPECT_TRUE(screen_line_is(console, 23, kPrompt + "g3"));
  EXPECT_TRUE(screen_line_is(console, 24, ""));
  EXPECT_TRUE(screen_line_is(console, 25, ""));
  EXPECT_EQ(console.cursor(), (Position{24, 1}));
}

TEST(AskForRecordName, StringStorageExhaustedShowsItsMessageAndAsksAgain) {
  MemoryRun sim(4);  // room for a string of 4 bytes
  memory::MemoryConsole& console = sim.world.console;
  console.type("g12345\r  g123  \r");
  EXPECT_EQ(ask_for_record_name(sim.run), "g123");  // the item counts, not the typed line
  expect_screen(console, {kPrompt + "g12345", "", kNoStringSpace, kRetry, kPrompt + "  g123", ""});
  EXPECT_EQ(console.cursor(), (Position{6, 1}));
}

TEST(AskForRecordName, BreakAsTheFirstKeyLeavesTheCursorAfterThePrompt) {
  MemoryRun sim;
  sim.world.console.type("\x03");
  EXPECT_THROW(ask_for_record_name(sim.run), BreakKey);
  EXPECT_EQ(sim.world.console.cursor(), (Position{1, 29}));
}

struct FromStandardInput : MemoryRun {
  explicit FromStandardInput(std::string input) {
    run.input_is_console = false;
    world.process.set_console(platform::StandardStream::input, false);
    world.process.set_standard_input(std::move(input));
  }
};

TEST(AskForRecordName, FromStandardInput) {
  struct Case {
    const char* what;
    std::string input;
    std::string record_name;
  };
  const Case cases[] = {
      {"CR", "g123\r", "g123"},
      {"LF", "g123\n", "g123"},
      {"CR LF after a refusal", "g1,g2\r\ng3\r\n", "g3"},
      {"LF after a refusal", "g1,g2\ng3\n", "g3"},
  };
  for (const Case& input_case : cases) {
    SCOPED_TRACE(readable(input_case.input));
    FromStandardInput sim(input_case.input);
    EXPECT_EQ(ask_for_record_name(sim.run), input_case.record_name);
  }

  FromStandardInput refused("g1,g2\r\ng3\r\n");
  ask_for_record_name(refused.run);
  expect_screen(refused.world.console, {kPrompt + "g1,g2", "", kRetry, kPrompt + "g3", ""});
}

TEST(AskForRecordName, StandardInputEndingBeforeTheLineEndIsFailure62) {
  for (const std::string input : {"g123", "g1,g2\r\n"}) {
    SCOPED_TRACE(readable(input));
    FromStandardInput sim(input);
    EXPECT_TRUE(raises_run_failure([&] { ask_for_record_name(sim.run); },
                                   ErrorNumber::input_past_end, Step::read_record_name));
  }
}

}  // namespace
}  // namespace sashirok
