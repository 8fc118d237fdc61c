#include "conversion/conversion_run.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/memory_run_test_support.h"
#include "platform/dos_names.h"

namespace sashirok {
namespace {

using platform::ExecResult;
using test::MemoryRun;
using test::raises_run_failure;
using Strings = std::vector<std::string>;

const std::string kColon = "\x81\x46";         // ：
const std::string kKifu = "\x8A\xFB\x95\x88";  // 棋譜
const std::string kSystemKey = "QZSYSTEMDIR" + kColon;
const std::string kRecordKey = "QZ\x82\x51" + kKifu + "DIR" + kColon;  // ２ is 82 51
const std::string kKi2Key = "KI2" + kKifu + "DIR " + kColon;

const std::string kSente = "\x90\xE6\x8E\xE8\x81\x46";              // 先手：
const std::string kGote = "\x8C\xE3\x8E\xE8\x81\x46";               // 後手：
const std::string kYamada = "\x8E\x52\x93\x63";                     // 山田
const std::string kSato = "\x8D\xB2\x93\xA1";                       // 佐藤
const std::string kBlack76Fu = "\x81\xA3\x82\x56\x98\x5A\x95\xE0";  // ▲７六歩
const std::string kWhite34Fu = "\x81\xA4\x82\x52\x8E\x6C\x95\xE0";  // ▽３四歩
const std::string kListing = kSente + kYamada + "\r\n" + kGote + kSato + "\r\n" + "0001 (00:01)" +
                             kBlack76Fu.substr(0, 2) + " " + kBlack76Fu.substr(2) + "\r\n" +
                             "0002 (00:02)" + kWhite34Fu.substr(0, 2) + " " + kWhite34Fu.substr(2) +
                             "\r\n";
const std::string kKi2 =
    kSente + kYamada + "\r\n" + kGote + kSato + "\r\n" + kBlack76Fu + "\r\n" + kWhite34Fu + "\r\n";

struct Directories {
  std::string system = "A:\\SYS\\";
  std::string record = "A:\\REC\\";
  std::string ki2 = "B:\\KI2\\";
};

std::string settings_line(const std::string& key, const std::string& value) {
  return key + value + "\r\n";
}

// The machine of one run: the settings file, the three directories, and a
// command processor that records each command it is given and carries it out
// on the same drives, as the host tool and del would: "fumenout PATH" writes
// the listing at PATH.txt when its directory exists, "del NAME" removes NAME.
class RunWorld {
 public:
  explicit RunWorld(Directories directories = {}) : directories_(std::move(directories)) {
    files.put_file("C:\\SASHIROK.ENV", settings_line(kSystemKey, directories_.system) +
                                           settings_line(kRecordKey, directories_.record) +
                                           settings_line(kKi2Key, directories_.ki2));
    for (const char* directory : {"A:\\SYS", "A:\\REC", "B:\\KI2"}) files.make_directory(directory);
    sim.world.process.set_command_processor(
        [this](std::string_view, std::string_view tail) { return carry_out(tail); });
  }

  // Types `line` and a RETURN, then runs the whole conversion.
  void run(std::string_view line) {
    sim.world.console.type(line);
    sim.world.console.type("\r");
    conversion_run(sim.run);
  }

  MemoryRun sim;
  memory::MemoryFileServices& files = sim.files;
  // The command texts given after "/C ", without the CR.
  Strings commands;
  // Channels and file handles open while any command ran.
  int open_during_commands = 0;
  // The file services' log as it stood when del ran.
  Strings log_at_delete;
  bool host_tool_present = true;
  std::string listing = kListing;
  std::optional<ExecResult> delete_result;

 private:
  std::optional<std::string> resolved(std::string_view name) {
    std::string path;
    if (platform::resolve_name(name, files, path) != platform::NameStatus::ok) return std::nullopt;
    return path;
  }

  ExecResult carry_out(std::string_view tail) {
    EXPECT_TRUE(tail.starts_with("/C ") && tail.ends_with("\r")) << tail;
    const std::string text(tail.substr(3, tail.size() - 4));
    commands.push_back(text);
    open_during_commands += sim.run.channels.open_count() + files.open_handles();
    const std::string tool = directories_.system + "fumenout ";
    if (text.starts_with("del ")) {
      log_at_delete = files.log();
      if (delete_result) return *delete_result;
      if (const auto path = resolved(text.substr(4))) files.remove(*path);
    } else if (host_tool_present && text.starts_with(tool)) {
      const auto path = resolved(text.substr(tool.size()) + ".txt");
      if (path && files.exists(path->substr(0, path->rfind('\\')))) files.put_file(*path, listing);
    }
    return ExecResult::done();
  }

  Directories directories_;
};

TEST(ConversionRun, TheRoadOfOneRecord) {
  RunWorld world;
  platform::put_bytes(world.sim.world.console, "left by an earlier program");
  world.run("g123");

  EXPECT_EQ(world.commands, (Strings{"A:\\SYS\\fumenout A:\\REC\\g123", "del A:\\REC\\g123.txt"}));
  EXPECT_EQ(world.files.contents("B:\\KI2\\G123.KI2"), kKi2);
  EXPECT_FALSE(world.files.exists("A:\\REC\\G123.TXT"));
  EXPECT_EQ(world.sim.world.process.executed().at(0).first, "\\COMMAND.COM");
  EXPECT_EQ(world.open_during_commands, 0);
  EXPECT_EQ(world.sim.run.channels.open_count(), 0);
  EXPECT_EQ(world.files.open_handles(), 0);
  // The screen was cleared first: the prompt stands at line 1, column 1.
  EXPECT_TRUE(world.sim.world.console.screen().line_bytes(1).starts_with("\x83\x74"));

  // The listing was opened, then the KI2 record; the KI2 record was closed
  // first, the listing last; only then came del.
  const Strings& log = world.log_at_delete;
  ASSERT_GE(log.size(), 3u);
  const auto at = [&](std::string_view prefix) {
    for (std::size_t i = 0; i < log.size(); ++i)
      if (log[i].starts_with(prefix)) return i;
    return log.size();
  };
  const std::size_t listing_open = at("open A:\\REC\\G123.TXT read -> ");
  const std::size_t ki2_create = at("create B:\\KI2\\G123.KI2 -> ");
  ASSERT_LT(listing_open, ki2_create);
  const std::string listing_handle = log[listing_open].substr(log[listing_open].rfind(' ') + 1);
  const std::string ki2_handle = log[ki2_create].substr(log[ki2_create].rfind(' ') + 1);
  EXPECT_EQ(log[log.size() - 2], "close " + ki2_handle);
  EXPECT_EQ(log[log.size() - 1], "close " + listing_handle);
}

TEST(ConversionRun, NamesAreComposedAsTypedAndFoundWhateverTheCase) {
  struct Case {
    const char* typed;
    Strings commands;
    const char* ki2_path;
  } const cases[] = {
      {"GaMe1",
       {"A:\\SYS\\fumenout A:\\REC\\GaMe1", "del A:\\REC\\GaMe1.txt"},
       "B:\\KI2\\GAME1.KI2"},
      {"   g123   ",
       {"A:\\SYS\\fumenout A:\\REC\\g123", "del A:\\REC\\g123.txt"},
       "B:\\KI2\\G123.KI2"},
      {"abcdefgh",
       {"A:\\SYS\\fumenout A:\\REC\\abcdefgh", "del A:\\REC\\abcdefgh.txt"},
       "B:\\KI2\\ABCDEFGH.KI2"},
      {"sub\\g1",
       {"A:\\SYS\\fumenout A:\\REC\\sub\\g1", "del A:\\REC\\sub\\g1.txt"},
       "B:\\KI2\\SUB\\G1.KI2"},
  };
  for (const Case& c : cases) {
    RunWorld world;
    world.files.make_directory("A:\\REC\\SUB");
    world.files.make_directory("B:\\KI2\\SUB");
    world.run(c.typed);
    EXPECT_EQ(world.commands, c.commands) << c.typed;
    EXPECT_EQ(world.files.contents(c.ki2_path), kKi2) << c.typed;
  }
}

TEST(ConversionRun, DirectoriesAreJoinedWithoutASeparator) {
  Directories lower{"a:\\sys\\", "a:\\rec\\", "b:\\ki2\\"};
  RunWorld world(lower);
  world.run("g123");
  EXPECT_EQ(world.commands, (Strings{"a:\\sys\\fumenout a:\\rec\\g123", "del a:\\rec\\g123.txt"}));
  EXPECT_EQ(world.files.contents("B:\\KI2\\G123.KI2"), kKi2);

  // Without their own separators the names run on into the directory.
  RunWorld run_on({"A:\\SYS", "A:\\REC", "B:\\KI2"});
  EXPECT_TRUE(raises_run_failure([&] { run_on.run("g123"); }, ErrorNumber::file_not_found,
                                 Step::open_listing));
  EXPECT_EQ(run_on.commands, (Strings{"A:\\SYSfumenout A:\\RECg123"}));
}

TEST(ConversionRun, AnEmptyListingReplacesAnExistingRecordWithNoBytes) {
  RunWorld world;
  world.listing = "";
  world.files.put_file("B:\\KI2\\G123.KI2", "an old record\r\n");
  world.run("g123");
  EXPECT_EQ(world.files.contents("B:\\KI2\\G123.KI2"), "");
  EXPECT_FALSE(world.files.exists("A:\\REC\\G123.TXT"));
}

TEST(ConversionRun, FailingStepsEndTheRunAndLeaveWhatTheyFound) {
  const std::string old_record = "an old record\r\n";
  const std::string name_of_101 = "n" + std::string(100, 'x');
  struct Case {
    const char* what;
    Directories directories;
    std::string typed;
    std::function<void(RunWorld&)> arrange;
    ErrorNumber error;
    Step step;
    Strings commands;
    std::optional<std::string> ki2;  // B:\KI2\G123.KI2 afterwards
    bool listing_left;               // A:\REC\G123.TXT afterwards
  };
  const Case cases[] = {
      {"no settings file",
       {},
       "g123",
       [](RunWorld& w) { w.files.remove("C:\\SASHIROK.ENV"); },
       ErrorNumber::file_not_found,
       Step::open_settings,
       {},
       old_record,
       false},
      {"no listing written",
       {},
       "g123",
       [](RunWorld& w) { w.host_tool_present = false; },
       ErrorNumber::file_not_found,
       Step::open_listing,
       {"A:\\SYS\\fumenout A:\\REC\\g123"},
       old_record,
       false},
      {"empty record name",
       {},
       "",
       {},
       ErrorNumber::bad_file_name,
       Step::open_listing,
       {"A:\\SYS\\fumenout A:\\REC\\"},
       old_record,
       false},
      {"a 9-byte name",
       {},
       "abcdefghi",
       {},
       ErrorNumber::bad_file_name,
       Step::open_listing,
       {"A:\\SYS\\fumenout A:\\REC\\abcdefghi"},
       old_record,
       false},
      {"a quoted comma",
       {},
       "\"g,1\"",
       {},
       ErrorNumber::bad_file_name,
       Step::open_listing,
       {"A:\\SYS\\fumenout A:\\REC\\g,1"},
       old_record,
       false},
      {"a host command of 125 bytes",
       {},
       name_of_101 + "y",
       {},
       ErrorNumber::illegal_argument,
       Step::run_host_command,
       {},
       old_record,
       false},
      {"a host command of 124 bytes",
       {},
       name_of_101,
       {},
       ErrorNumber::bad_file_name,
       Step::open_listing,
       {"A:\\SYS\\fumenout A:\\REC\\" + name_of_101},
       old_record,
       false},
      {"no record directory",
       {"A:\\SYS\\", "A:\\NONE\\", "B:\\KI2\\"},
       "g123",
       {},
       ErrorNumber::path_not_found,
       Step::open_listing,
       {"A:\\SYS\\fumenout A:\\NONE\\g123"},
       old_record,
       false},
      {"no KI2 directory",
       {"A:\\SYS\\", "A:\\REC\\", "B:\\NONE\\"},
       "g123",
       {},
       ErrorNumber::path_not_found,
       Step::open_ki2_record,
       {"A:\\SYS\\fumenout A:\\REC\\g123"},
       old_record,
       true},
      {"a read-only KI2 record",
       {},
       "g123",
       [&](RunWorld& w) { w.files.put_file("B:\\KI2\\G123.KI2", old_record, true); },
       ErrorNumber::path_access_error,
       Step::open_ki2_record,
       {"A:\\SYS\\fumenout A:\\REC\\g123"},
       old_record,
       true},
      {"del not loaded for lack of memory",
       {},
       "g123",
       [](RunWorld& w) { w.delete_result = ExecResult::refused(dos::Error::not_enough_memory); },
       ErrorNumber::out_of_memory,
       Step::delete_listing,
       {"A:\\SYS\\fumenout A:\\REC\\g123", "del A:\\REC\\g123.txt"},
       kKi2,
       true},
      {"del not found",
       {},
       "g123",
       [](RunWorld& w) { w.delete_result = ExecResult::refused(dos::Error::file_not_found); },
       ErrorNumber::illegal_argument,
       Step::delete_listing,
       {"A:\\SYS\\fumenout A:\\REC\\g123", "del A:\\REC\\g123.txt"},
       kKi2,
       true},
  };
  for (const Case& c : cases) {
    RunWorld world(c.directories);
    world.files.put_file("B:\\KI2\\G123.KI2", old_record);
    if (c.arrange) c.arrange(world);
    world.files.clear_log();
    EXPECT_TRUE(raises_run_failure([&] { world.run(c.typed); }, c.error, c.step)) << c.what;
    EXPECT_EQ(world.commands, c.commands) << c.what;
    EXPECT_EQ(world.files.contents("B:\\KI2\\G123.KI2"), c.ki2) << c.what;
    EXPECT_EQ(world.files.exists("A:\\REC\\G123.TXT"), c.listing_left) << c.what;
    EXPECT_EQ(world.open_during_commands, 0) << c.what;
  }
}

TEST(ConversionRun, NothingIsAskedWhenTheSettingsFileIsMissing) {
  RunWorld world;
  world.files.remove("C:\\SASHIROK.ENV");
  EXPECT_TRUE(raises_run_failure([&] { world.run("g123"); }, ErrorNumber::file_not_found,
                                 Step::open_settings));
  EXPECT_EQ(world.sim.world.console.screen().line_bytes(1), "");
  EXPECT_EQ(world.sim.world.console.keys_waiting(), 5u);
}

}  // namespace
}  // namespace sashirok
