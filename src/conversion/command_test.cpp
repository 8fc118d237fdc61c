#include "conversion/command.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "conversion/memory_run_test_support.h"

namespace sashirok {
namespace {

using platform::ExecResult;
using platform::MemoryStatus;
using platform::Position;
using test::MemoryRun;
using test::raises_run_failure;
using Executed = std::vector<std::pair<std::string, std::string>>;
using Log = std::vector<std::string>;

TEST(RunCommand, FindsTheCommandProcessorInTheFirstExactComspecEntry) {
  struct Case {
    const char* what;
    std::vector<std::string> environment;
    const char* processor;
  } const cases[] = {
      {"no environment", {}, "\\COMMAND.COM"},
      {"the only entry", {"COMSPEC=A:\\COMMAND.COM"}, "A:\\COMMAND.COM"},
      {"after others", {"PATH=A:\\", "PROMPT=$p$g", "COMSPEC=B:\\CMD.COM"}, "B:\\CMD.COM"},
      {"the first of two", {"COMSPEC=B:\\ONE.COM", "COMSPEC=B:\\TWO.COM"}, "B:\\ONE.COM"},
      {"lower case is another name",
       {"comspec=B:\\LOW.COM", "Comspec=B:\\MIX.COM"},
       "\\COMMAND.COM"},
      {"a longer name", {"COMSPECX=B:\\X.COM", " COMSPEC=B:\\Y.COM"}, "\\COMMAND.COM"},
      {"an empty value", {"COMSPEC=", "COMSPEC=B:\\LATE.COM"}, ""},
  };
  for (const Case& c : cases) {
    MemoryRun sim;
    sim.world.process.set_environment(c.environment);
    run_command(sim.run, "ver", Step::run_host_command);
    EXPECT_EQ(sim.world.process.executed(), (Executed{{c.processor, "/C ver\r"}})) << c.what;
  }
}

TEST(RunCommand, TakesCommandsUpTo124BytesAndRunsNothingForLonger) {
  const std::string longest = "A:\\SYS\\fumenout " + std::string(124 - 16, 'x');
  {
    MemoryRun sim;
    run_command(sim.run, longest, Step::run_host_command);
    ASSERT_EQ(sim.world.process.executed().size(), 1u);
    EXPECT_EQ(sim.world.process.executed()[0].second, "/C " + longest + "\r");
  }
  {
    MemoryRun sim;
    EXPECT_TRUE(
        raises_run_failure([&] { run_command(sim.run, longest + "x", Step::run_host_command); },
                           ErrorNumber::illegal_argument, Step::run_host_command));
    EXPECT_TRUE(sim.world.process.log().empty());  // not even the memory is given up
    EXPECT_TRUE(sim.world.console.log().empty());
    EXPECT_TRUE(sim.files.log().empty());
  }
}

TEST(RunCommand, HandsTheConsoleToTheSystemForTheCommandAndTakesItBack) {
  MemoryRun sim;
  memory::MemoryProcess& process = sim.world.process;
  sim.run.saved_break_checking = true;  // BREAK ON when the run started
  Log process_log_during;
  Log console_log_during;
  process.set_command_processor([&](std::string_view, std::string_view) {
    process_log_during = process.log();
    console_log_during = sim.world.console.log();
    process.set_break_checking(false);  // the command leaves BREAK OFF
    return ExecResult::done();
  });

  run_command(sim.run, "ver", Step::run_host_command);

  EXPECT_EQ(process_log_during,
            (Log{"give_up_memory", "break on", "remove_handlers", "execute \\COMMAND.COM"}));
  EXPECT_EQ(console_log_during, (Log{"hand_to_system"}));
  EXPECT_EQ(process.log(),
            (Log{"give_up_memory", "break on", "remove_handlers", "execute \\COMMAND.COM",
                 "break off", "install_handlers", "break off", "take_back_memory"}));
  EXPECT_EQ(sim.world.console.log(), (Log{"hand_to_system", "take_back"}));
  // What the command left is what the end of the run puts back.
  EXPECT_FALSE(sim.run.saved_break_checking);
  EXPECT_FALSE(process.break_checking());
}

TEST(RunCommand, ProcessorNotLoadedIsFailure7ForMemoryAnd5OtherwiseAfterTheTakeBack) {
  struct Case {
    dos::Error refusal;
    ErrorNumber error;
  } const cases[] = {
      {dos::Error::not_enough_memory, ErrorNumber::out_of_memory},
      {dos::Error::file_not_found, ErrorNumber::illegal_argument},
      {dos::Error::path_not_found, ErrorNumber::illegal_argument},
      {dos::Error::bad_format, ErrorNumber::illegal_argument},
      {dos::Error::bad_environment, ErrorNumber::illegal_argument},
  };
  for (const Case& c : cases) {
    MemoryRun sim;
    sim.world.process.set_command_processor(
        [&](std::string_view, std::string_view) { return ExecResult::refused(c.refusal); });
    sim.world.console.leave_cursor_at({25, 3});
    EXPECT_TRUE(raises_run_failure([&] { run_command(sim.run, "del X", Step::delete_listing); },
                                   c.error, Step::delete_listing))
        << static_cast<int>(c.refusal);
    EXPECT_EQ(sim.world.console.log(), (Log{"hand_to_system", "take_back"}));
    EXPECT_EQ(sim.world.process.log().back(), "take_back_memory");
    EXPECT_EQ(sim.world.console.cursor(), (Position{24, 1}));
  }
}

TEST(RunCommand, ScrollsWhenTheCommandLeavesTheCursorOnTheFunctionKeyLine) {
  struct Case {
    Position left;
    Position after;
    const char* line_1;
  } const cases[] = {
      {{25, 40}, {24, 1}, "second"},  // scrolled: the first line is gone
      {{24, 80}, {24, 80}, "first"},
      {{1, 1}, {1, 1}, "first"},
  };
  for (const Case& c : cases) {
    MemoryRun sim;
    platform::put_bytes(sim.world.console, "first\r\nsecond");
    sim.world.console.leave_cursor_at(c.left);
    run_command(sim.run, "ver", Step::run_host_command);
    EXPECT_EQ(sim.world.console.cursor(), c.after) << c.left.line << "," << c.left.column;
    EXPECT_EQ(sim.world.console.screen().line_bytes(1), c.line_1);
  }
}

TEST(RunCommand, MemoryFaultsAroundTheCommandAreNoRunFailure) {
  using Call = memory::MemoryProcess::MemoryCall;
  struct Case {
    Call call;
    MemoryStatus status;
    MemoryFault::Kind kind;
    bool ran;
  } const cases[] = {
      {Call::give_up, MemoryStatus::arena_damaged, MemoryFault::Kind::arena_damaged, false},
      {Call::give_up, MemoryStatus::block_invalid, MemoryFault::Kind::block_invalid, false},
      {Call::take_back, MemoryStatus::arena_damaged, MemoryFault::Kind::arena_damaged, true},
      {Call::take_back, MemoryStatus::block_invalid, MemoryFault::Kind::block_invalid, true},
  };
  for (const Case& c : cases) {
    MemoryRun sim;
    sim.world.process.fail_memory(c.call, c.status);
    try {
      run_command(sim.run, "ver", Step::run_host_command);
      ADD_FAILURE() << "no memory fault";
    } catch (const MemoryFault& fault) {
      EXPECT_EQ(fault.kind(), c.kind);
    }
    EXPECT_EQ(sim.world.process.executed().size(), c.ran ? 1u : 0u);
    // A fault after the command comes with the console taken back.
    EXPECT_EQ(sim.world.console.log(), c.ran ? (Log{"hand_to_system", "take_back"}) : Log{});
  }
}

TEST(RunCommand, MemoryThatCannotBeTakenBackIsFailure7) {
  MemoryRun sim;
  sim.world.process.fail_memory(memory::MemoryProcess::MemoryCall::take_back,
                                MemoryStatus::too_little);
  EXPECT_TRUE(raises_run_failure([&] { run_command(sim.run, "ver", Step::run_host_command); },
                                 ErrorNumber::out_of_memory, Step::run_host_command));
}

TEST(DeleteListing, RunsDelFollowedByTheListingNameWithinTheLimit) {
  const std::string fits = "A:\\" + std::string(124 - 4 - 3, 'r');
  MemoryRun sim;
  delete_listing(sim.run, "A:\\REC\\g123.txt");
  delete_listing(sim.run, fits);
  EXPECT_EQ(sim.world.process.executed(), (Executed{{"\\COMMAND.COM", "/C del A:\\REC\\g123.txt\r"},
                                                    {"\\COMMAND.COM", "/C del " + fits + "\r"}}));
  EXPECT_TRUE(raises_run_failure([&] { delete_listing(sim.run, fits + "x"); },
                                 ErrorNumber::illegal_argument, Step::delete_listing));
  EXPECT_EQ(sim.world.process.executed().size(), 2u);
}

}  // namespace
}  // namespace sashirok
