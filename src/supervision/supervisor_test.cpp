#include "supervision/supervisor.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host_text.h"
#include "platform/memory/memory_platform.h"
#include "platform/terminated.h"
#include "run/run_failure.h"

namespace sashirok {
namespace {

using namespace std::string_literals;
using memory::Fault;
using memory::Op;
using platform::MemoryStatus;
using platform::Position;
using platform::StandardStream;

std::string sjis(const std::string& utf8) { return platform::utf8_to_sjis(utf8).value(); }

// The failure report as the user gets it, written out from its parts.
std::string report(const std::string& message_utf8, Step step) {
  return "\r\n" + sjis(message_utf8) + "\r\nmodule=SASHIROK at address " + code_location(step) +
         "\r\n";
}
const std::string kNotReady = "ディスクが準備されていません(ERR=71)";
const std::string kNotFound = "ファイルが見つかりません(ERR=53)";
const std::string kUndefined =
    "未定義のエラーが発生しました(ERR=?"
    "?)";
const std::string kPauseText = "何かキーを押してください";
const std::string kPrompt = "ファイル名は？(拡張子は不要)";
constexpr char kKi2Path[] = "C:\\KI2\\G.KI2";

using Body = std::function<void(Run&)>;

// A machine in memory to run the supervisor on: both standard streams the
// console, break checking found on, a key pressed after the first wait.
struct World {
  explicit World(const std::string& key_after_wait = "k") {
    sim.process.set_break_checking_found(true);
    sim.files.make_directory("C:\\KI2");
    sim.console.type_after_wait(key_after_wait);
  }

  ProcessEnd supervise(const Body& body) {
    return sashirok::supervise(sim.platform(), [&](Run& run) {
      body_ran = true;
      body(run);
    });
  }
  void redirect(StandardStream stream) { sim.process.set_console(stream, false); }

  // The first `count` lines of the screen, as UTF-8.
  std::vector<std::string> screen(int count) const {
    std::vector<std::string> lines;
    for (int line = 1; line <= count; ++line)
      lines.push_back(platform::sjis_to_utf8(sim.console.screen().line_bytes(line)));
    return lines;
  }
  bool paused() const { return sim.console.bursts_to_come() == 0; }

  // What every end leaves: the console, the break setting and the handlers as
  // they were found, every handle released.
  void expect_system_as_found() {
    const auto& console_log = sim.console.log();
    ASSERT_FALSE(console_log.empty());
    EXPECT_EQ(console_log.front(), "take_over");
    EXPECT_EQ(console_log.back(), "hand_back");
    EXPECT_TRUE(sim.process.break_checking());
    ASSERT_FALSE(sim.process.log().empty());
    EXPECT_EQ(sim.process.log().back(), "remove_handlers");
    EXPECT_EQ(sim.files.open_handles(), 0);
  }

  memory::MemoryPlatform sim;
  bool body_ran = false;
};

void open_ki2(Run& run) {
  run.channels.open_channel(kKi2Path, 2, Direction::output, Step::open_ki2_record);
}
// Writes `count` lines of 20 bytes to the KI2 record on channel 2.
void write_lines(Run& run, int count) {
  for (int i = 0; i < count; ++i)
    run.channels.write_line(2, std::string(18, static_cast<char>('a' + i % 26)),
                            Step::write_move_line);
}
void write_ki2_lines(Run& run, int count) {
  open_ki2(run);
  write_lines(run, count);
}
std::string ki2_lines(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i)
    bytes += std::string(18, static_cast<char>('a' + i % 26)) + "\r\n";
  return bytes;
}

TEST(Supervise, TheNormalEndWritesNothingAndAwaitsNoKey) {
  World world;
  const ProcessEnd end = world.supervise([](auto& run) {
    EXPECT_TRUE(run.input_is_console && run.output_is_console);
    EXPECT_TRUE(run.saved_break_checking);
  });
  EXPECT_EQ(end.end_signal, 0);
  EXPECT_TRUE(end.failures.empty());
  EXPECT_TRUE(world.body_ran);
  EXPECT_EQ(world.screen(2), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(world.sim.console.cursor(), (Position{1, 1}));
  EXPECT_FALSE(world.paused());
  EXPECT_EQ(world.sim.process.log(),
            (std::vector<std::string>{"install_handlers", "claim_memory", "break off", "break on",
                                      "remove_handlers"}));
  EXPECT_EQ(world.sim.console.log(), (std::vector<std::string>{"take_over", "hand_back"}));
  world.expect_system_as_found();
}

TEST(Supervise, ARunFailureWritesItsReportToRedirectedOutput) {
  struct Case {
    int error;
    Step step;
    std::string message;
  };
  const Case cases[] = {
      {53, Step::open_listing, kNotFound},
      {71, Step::write_move_line, kNotReady},
      {14, Step::read_settings_line, "文字領域が足りません(ERR=14)"},
      {62, Step::read_record_name, "ファイルの終わりに達しました(ERR=62)"},
      {52, Step::open_ki2_record, kUndefined},
      {255, Step::delete_listing, kUndefined},
  };
  for (const Case& c : cases) {
    World world;
    world.redirect(StandardStream::output);
    const ProcessEnd end = world.supervise(
        [&](auto&) { raise_run_failure(static_cast<ErrorNumber>(c.error), c.step); });
    EXPECT_EQ(world.sim.process.standard_output(), report(c.message, c.step)) << c.error;
    ASSERT_EQ(end.failures.size(), 1u) << c.error;
    EXPECT_EQ(static_cast<int>(end.failures[0].error), c.error);
    EXPECT_EQ(end.failures[0].step, c.step);
    EXPECT_FALSE(world.paused()) << c.error;
    world.expect_system_as_found();
  }
}

TEST(Supervise, CodeLocationsShareTheFirstGroupAndTellTheStepsApart) {
  const auto is_group = [](const std::string& group) {
    return group.size() == 4 && group.find_first_not_of("0123456789ABCDEF") == std::string::npos;
  };
  std::set<std::string> first_groups;
  std::set<std::string> locations;
  for (const Step step : kSteps) {
    const std::string location = code_location(step);
    ASSERT_EQ(location.size(), 9u) << location;
    EXPECT_EQ(location[4], ':') << location;
    EXPECT_TRUE(is_group(location.substr(0, 4)) && is_group(location.substr(5))) << location;
    first_groups.insert(location.substr(0, 4));
    locations.insert(location);
  }
  EXPECT_EQ(first_groups.size(), 1u);
  EXPECT_EQ(locations.size(), std::size(kSteps));
  // Addresses users have seen stay where they are.
  EXPECT_EQ(code_location(Step::open_listing), "1A37:0306");
  EXPECT_EQ(code_location(Step::open_ki2_record), "1A37:0341");
}

// The pause comes for a run failure and the break only, and only when both
// standard streams are the console.
TEST(Supervise, ThePauseComesOnlyAfterAFailureOrTheBreakOnTheConsole) {
  struct Way {
    const char* name;
    Body body;
    bool pauses;
  };
  const Way ways[] = {
      {"normal end", [](auto&) {}, false},
      {"run failure",
       [](auto&) { raise_run_failure(ErrorNumber::file_not_found, Step::open_listing); }, true},
      {"break", [](auto&) { throw BreakKey(); }, true},
      {"memory fault", [](auto&) { throw MemoryFault(MemoryFault::Kind::arena_damaged); }, false},
      {"end signal", [](auto&) { throw platform::Terminated(15); }, false},
  };
  for (const Way& way : ways) {
    for (const bool input_console : {true, false}) {
      for (const bool output_console : {true, false}) {
        World world;
        if (!input_console) world.redirect(StandardStream::input);
        if (!output_console) world.redirect(StandardStream::output);
        world.supervise(way.body);
        const bool pause = way.pauses && input_console && output_console;
        std::string shown = platform::sjis_to_utf8(world.sim.process.standard_output());
        for (const std::string& line : world.screen(world.sim.console.lines())) shown += line;
        EXPECT_EQ(world.paused(), pause) << way.name << input_console << output_console;
        EXPECT_EQ(shown.find(kPauseText) != std::string::npos, pause)
            << way.name << input_console << output_console;
        world.expect_system_as_found();
      }
    }
  }
}

TEST(Supervise, AFailureOnTheConsoleThenThePauseAfterAnEmptyLine) {
  World world;
  world.sim.console.type("zz");  // typed before the pause: thrown away
  world.supervise([](auto& run) {
    platform::put_bytes(run.console, sjis("ファイル名は？"));
    raise_run_failure(ErrorNumber::file_not_found, Step::open_listing);
  });
  EXPECT_EQ(world.screen(6), (std::vector<std::string>{
                                 "ファイル名は？", kNotFound,
                                 "module=SASHIROK at address " + code_location(Step::open_listing),
                                 "", kPauseText, ""}));
  EXPECT_EQ(world.sim.console.cursor(), (Position{6, 1}));
  // Only the key pressed after the delay ends the pause.
  EXPECT_TRUE(world.paused());
  EXPECT_EQ(world.sim.console.keys_waiting(), 0u);
  EXPECT_EQ(world.sim.console.log(),
            (std::vector<std::string>{"take_over", "flush_keys", "hand_back"}));
  world.expect_system_as_found();
}

TEST(Supervise, TheBreakStandsRightAfterTheTypedTextAndThePauseOnTheNextLine) {
  World world("\x03");  // CTRL+C ends the pause like any key
  world.supervise([&](auto& run) {
    platform::put_bytes(run.console, sjis(kPrompt) + "g12");
    world.sim.console.type("ab");  // typed after the CTRL+C
    throw BreakKey();
  });
  EXPECT_EQ(world.screen(3), (std::vector<std::string>{kPrompt + "g12*Break*", kPauseText, ""}));
  EXPECT_EQ(world.sim.console.cursor(), (Position{3, 1}));
  EXPECT_TRUE(world.paused());
  EXPECT_EQ(world.sim.console.log(),
            (std::vector<std::string>{"take_over", "flush_keys", "flush_keys", "hand_back"}));
  world.expect_system_as_found();
}

TEST(Supervise, TheBreakThrowsTypedKeysAwayAndWritesOnlyItsSevenBytes) {
  World world;
  world.redirect(StandardStream::output);
  world.supervise([&](auto&) {
    world.sim.console.type("ab");
    throw BreakKey();
  });
  EXPECT_EQ(world.sim.process.standard_output(), "*Break*");
  EXPECT_EQ(world.sim.console.keys_waiting(), 0u);
  EXPECT_FALSE(world.paused());
  world.expect_system_as_found();
}

TEST(Supervise, VersionRefusalsChangeNothing) {
  struct Case {
    std::uint8_t major, minor;
    bool runs;
    std::string output;
  };
  const std::string refusal = "\r\n" + sjis("MS-DOS 2.10 以降が必要です") + "\r\n";
  const Case cases[] = {
      {1, 0, false, ""},      {1, 255, false, ""},    {2, 0, false, refusal},
      {2, 1, false, refusal}, {2, 9, false, refusal}, {2, 10, true, ""},
      {2, 11, true, ""},      {3, 30, true, ""},      {7, 0, true, ""},
  };
  for (const Case& c : cases) {
    World world;
    world.redirect(StandardStream::output);
    world.sim.process.set_version({c.major, c.minor});
    world.supervise([](auto&) {});
    const std::string version = std::to_string(c.major) + "." + std::to_string(c.minor);
    EXPECT_EQ(world.body_ran, c.runs) << version;
    EXPECT_EQ(world.sim.process.standard_output(), c.output) << version;
    if (!c.runs) {
      EXPECT_TRUE(world.sim.process.log().empty()) << version;
      EXPECT_TRUE(world.sim.console.log().empty()) << version;
    }
  }
  // On the console the refusal stands on its own line; nothing was cleared.
  World world;
  world.sim.console.locate({5, 3});
  world.sim.process.set_version({2, 0});
  world.supervise([](auto&) {});
  EXPECT_EQ(world.screen(6)[5], "MS-DOS 2.10 以降が必要です");
  EXPECT_EQ(world.sim.console.cursor(), (Position{7, 1}));
  EXPECT_FALSE(world.paused());
}

TEST(Supervise, MemoryAtStartUpRefusedOrFaultyEndsWithoutThePause) {
  struct Case {
    MemoryStatus status;
    std::string text;
  };
  const Case cases[] = {
      {MemoryStatus::too_little, "メモリが足りません"},
      {MemoryStatus::arena_damaged, "メモリにエラーが発生しました"},
      {MemoryStatus::block_invalid, "ヒープ領域が不正です"},
  };
  for (const Case& c : cases) {
    World world;
    world.sim.process.fail_memory(memory::MemoryProcess::MemoryCall::claim, c.status);
    world.supervise([](auto&) {});
    EXPECT_FALSE(world.body_ran) << c.text;
    EXPECT_EQ(world.screen(3), (std::vector<std::string>{"", c.text, ""})) << c.text;
    EXPECT_EQ(world.sim.console.cursor(), (Position{3, 1})) << c.text;
    EXPECT_FALSE(world.paused()) << c.text;
    // The break setting was not yet touched.
    EXPECT_EQ(world.sim.process.log(),
              (std::vector<std::string>{"install_handlers", "claim_memory", "remove_handlers"}))
        << c.text;
    world.expect_system_as_found();
  }
}

TEST(Supervise, AMemoryFaultDuringTheRunClosesTheChannelsWithoutThePause) {
  World world;
  world.redirect(StandardStream::output);
  world.supervise([](auto& run) {
    write_ki2_lines(run, 3);
    throw MemoryFault(MemoryFault::Kind::block_invalid);
  });
  EXPECT_EQ(world.sim.process.standard_output(), "\r\n" + sjis("ヒープ領域が不正です") + "\r\n");
  EXPECT_EQ(world.sim.files.contents(kKi2Path), ki2_lines(3));
  world.expect_system_as_found();
}

// A drive not ready at a write of the KI2 record and again when the
// termination closes it: two reports, the pause once after both.
TEST(Supervise, ASecondFailureWhileClosingWritesASecondReport) {
  for (const bool console : {true, false}) {
    World world;
    world.sim.console.type_after_wait("l");
    if (!console) world.redirect(StandardStream::output);
    world.sim.files.put_file(kKi2Path, "old record");
    // The first write cuts the file; the second hands over the first block.
    const Fault not_ready = Fault::critical(dos::Critical::not_ready);
    world.sim.files.fail(Op::write, 2, not_ready, true);
    const ProcessEnd end = world.supervise([&](auto& run) {
      open_ki2(run);
      world.sim.files.fail(Op::close, 1, not_ready, true);
      write_lines(run, 40);
    });
    ASSERT_EQ(end.failures.size(), 2u);
    EXPECT_EQ(end.failures[0].step, Step::write_move_line);
    EXPECT_EQ(end.failures[1].step, Step::close_open_channels);
    const std::string first = report(kNotReady, Step::write_move_line);
    const std::string second = report(kNotReady, Step::close_open_channels);
    if (console) {
      EXPECT_EQ(
          world.screen(9),
          (std::vector<std::string>{
              "", kNotReady, "module=SASHIROK at address " + code_location(Step::write_move_line),
              "", kNotReady,
              "module=SASHIROK at address " + code_location(Step::close_open_channels), "",
              kPauseText, ""}));
      EXPECT_EQ(world.sim.console.bursts_to_come(), 1u);  // one key awaited
    } else {
      EXPECT_EQ(world.sim.process.standard_output(), first + second);
    }
    // Cut by the first write; the failed block and the rest are missing.
    EXPECT_EQ(world.sim.files.contents(kKi2Path), "");
    world.expect_system_as_found();
  }
}

TEST(Supervise, AfterAFailureWhileClosingTheClosingStartsAgainForTheRest) {
  World world;
  world.redirect(StandardStream::output);
  // Closing channel 1 cuts its file, then fails handing over its lines.
  world.sim.files.fail(Op::write, 2, Fault::critical(dos::Critical::write_fault));
  world.supervise([](auto& run) {
    run.channels.open_channel("C:\\KI2\\A.KI2", 1, Direction::output, Step::open_ki2_record);
    run.channels.write_line(1, "first", Step::write_move_line);
    write_ki2_lines(run, 2);
    raise_run_failure(ErrorNumber::file_not_found, Step::open_listing);
  });
  EXPECT_EQ(world.sim.process.standard_output(),
            report(kNotFound, Step::open_listing) +
                report("デバイスが異常です(ERR=25)", Step::close_open_channels));
  EXPECT_EQ(world.sim.files.contents("C:\\KI2\\A.KI2"), "");
  EXPECT_EQ(world.sim.files.contents(kKi2Path), ki2_lines(2));
  world.expect_system_as_found();
}

TEST(Supervise, AnEndSignalClosesInOrderWithoutThePauseAndIsPassedOn) {
  World world;
  const ProcessEnd end = world.supervise([](auto& run) {
    write_ki2_lines(run, 30);
    throw platform::Terminated(15);
  });
  EXPECT_EQ(end.end_signal, 15);
  EXPECT_EQ(world.sim.files.contents(kKi2Path), ki2_lines(30));
  EXPECT_EQ(world.screen(1)[0], "");
  EXPECT_FALSE(world.paused());
  world.expect_system_as_found();
}

TEST(Supervise, AnEndSignalDuringThePauseEndsIt) {
  World world("");
  world.sim.console.signal_after_wait(1);
  const ProcessEnd end = world.supervise(
      [](auto&) { raise_run_failure(ErrorNumber::file_not_found, Step::open_listing); });
  EXPECT_EQ(end.end_signal, 1);
  EXPECT_EQ(world.screen(6)[4], kPauseText);
  EXPECT_EQ(world.sim.console.cursor(), (Position{5, 25}));  // no line break after it
  EXPECT_EQ(world.sim.console.bursts_to_come(), 0u);
  world.expect_system_as_found();
}

TEST(Supervise, AnExceptionNoneOfTheRunsStillGivesTheSystemBack) {
  World world;
  EXPECT_THROW(world.supervise([](auto&) { throw std::runtime_error("not the run's"); }),
               std::runtime_error);
  world.expect_system_as_found();
}

}  // namespace
}  // namespace sashirok
