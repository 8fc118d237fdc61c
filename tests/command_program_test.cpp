// The bundled command processor, run as the conversion run runs it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/name_cache.h"
#include "program_world_test_support.h"

namespace sashirok::test {
namespace {

constexpr char kFileNotFound[] = "ファイルが見つかりません\n";
constexpr char kBadCommand[] = "コマンドまたはファイル名が違います\n";
constexpr char kAccessDenied[] = "アクセスが拒否されました\n";
constexpr char kParameterMissing[] = "必要なパラメータがありません\n";
constexpr char kUsage[] = "使い方：command /C コマンド\n";

// A program that writes its arguments, one per line, to `args` in the
// working directory and ends with the exit status it is told by SJ_STATUS.
constexpr char kRecorder[] =
    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args\nexit ${SJ_STATUS:-0}\n";

class CommandProgram : public ::testing::Test {
 protected:
  Outcome command(const std::vector<std::string>& arguments, std::string status = "0") {
    return world_.run(SASHIROK_COMMAND_PROGRAM, arguments, "",
                      {"PATH=" + (world_.root() / "bin").string() + ":/usr/bin:/bin",
                       "LANG=C.UTF-8", "SJ_STATUS=" + status});
  }

  ProgramWorld world_;
};

TEST_F(CommandProgram, DelDeletesTheOneFileItNames) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::string> files;  // made before, in the world
    std::vector<std::string> left;   // what the world holds after
    int status;
    const char* message;
  } const cases[] = {
      {"any case",
       "/C del REC\\G123.TXT",
       {"rec/g123.txt", "rec/g124.txt"},
       {"rec", "rec/g124.txt"},
       0,
       ""},
      {"lower-case /c and DEL", "/c DEL rec/g123.txt", {"rec/g123.txt"}, {"rec"}, 0, ""},
      {"blanks inside the name",
       "/C del  rec/g 12.txt  ",
       {"rec/g 12.txt", "rec/g"},
       {"rec", "rec/g"},
       0,
       ""},
      {"missing",
       "/C del rec/none.txt",
       {"rec/g123.txt"},
       {"rec", "rec/g123.txt"},
       1,
       kFileNotFound},
      {"no wildcards",
       "/C del rec/*.txt",
       {"rec/g123.txt"},
       {"rec", "rec/g123.txt"},
       1,
       kFileNotFound},
      {"a directory", "/C del rec", {"rec/g123.txt"}, {"rec", "rec/g123.txt"}, 1, kFileNotFound},
      // Only the file named as its 8.3 form, case aside: a longer name that
      // merely cuts down to it is a user's file of its own.
      {"only longer names",
       "/C del rec/g.txt",
       {"rec/g.txtold", "rec/G.TXT~", "rec/Game1.TxTbak"},
       {"rec", "rec/G.TXT~", "rec/Game1.TxTbak", "rec/g.txtold"},
       1,
       kFileNotFound},
      {"the file beside longer names",
       "/C del rec/g.txt",
       {"rec/g.txtold", "rec/G.Txt"},
       {"rec", "rec/g.txtold"},
       0,
       ""},
      {"no name", "/C del   ", {}, {}, 1, kParameterMissing},
  };
  for (const Case& c : cases) {
    ProgramWorld world;
    for (const std::string& file : c.files) world.write_file(file, "x");
    const Outcome outcome = world.run(SASHIROK_COMMAND_PROGRAM, {c.text}, "", {"LANG=C.UTF-8"});
    EXPECT_EQ(outcome.exit_status, c.status) << c.what;
    EXPECT_EQ(outcome.standard_error, c.message) << c.what;
    EXPECT_EQ(outcome.standard_output, "") << c.what;
    EXPECT_EQ(world.entries(), c.left) << c.what;
  }
}

TEST_F(CommandProgram, DelDeletesALinkItselfNeverWhatItLeadsTo) {
  world_.write_file("keep/target", "kept");
  fs::create_directory(world_.root() / "rec");
  fs::create_symlink("../keep/target", world_.root() / "rec/g.txt");
  const Outcome outcome = command({"/C del rec\\g.txt"});
  EXPECT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  EXPECT_FALSE(fs::is_symlink(world_.root() / "rec/g.txt"));
  EXPECT_EQ(world_.read_file("keep/target"), "kept");
}

TEST_F(CommandProgram, DelLeavesAReadOnlyFile) {
  world_.write_file("g.txt", "x");
  fs::permissions(world_.root() / "g.txt", fs::perms::owner_read);
  const Outcome outcome = command({"/C del G.TXT"});
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(outcome.standard_error, kAccessDenied);
  EXPECT_TRUE(world_.exists("g.txt"));
}

TEST_F(CommandProgram, RunsAProgramWithTheWordsOfTheTextAsItsArguments) {
  world_.write_file("sys/tool", kRecorder, true);
  world_.write_file("bin/ontool", kRecorder, true);
  world_.write_file("here", kRecorder, true);
  world_.write_file("sys/longtoolname", kRecorder, true);
  struct Case {
    const char* what;
    const char* text;
    const char* args;
  } const cases[] = {
      {"a directory part, any case", "/C SYS\\TOOL rec\\g123", "rec\\g123\n"},
      {"runs of blanks split", "/C sys/tool   a  b c ", "a\nb\nc\n"},
      {"no shell", "/C sys/tool a>b |c;d `e` $(f) \"g h\" 'i' *",
       "a>b\n|c;d\n`e`\n$(f)\n\"g\nh\"\n'i'\n*\n"},
      {"the current directory", "/C HERE x", "x\n"},
      {"along PATH", "/C ontool y", "y\n"},
      // A program is any entry of its 8.3 form, as a directory is.
      {"a longer name by its 8.3 form", "/C sys/longtoolname z", "z\n"},
      {"no arguments", "/C sys/tool", ""},
  };
  for (const Case& c : cases) {
    fs::remove(world_.root() / "args");
    const Outcome outcome = command({c.text});
    EXPECT_EQ(outcome.exit_status, 0) << c.what << ": " << outcome.standard_error;
    EXPECT_EQ(world_.read_file("args"), c.args) << c.what;
  }
  EXPECT_FALSE(world_.exists("b"));
}

// The command tail as it stood, for a program that reads it whole; one the
// program was given from outside never comes through.
TEST_F(CommandProgram, HandsTheProgramItsCommandTailAsItStood) {
  world_.write_file("sys/tail", "#!/bin/sh\nprintf '[%s]' \"$SASHIROK_COMMAND_TAIL\" > tail\n",
                    true);
  struct Case {
    const char* text;
    const char* tail;
  } const cases[] = {
      {"/C sys/tail rec/a  b", "[ rec/a  b]"},
      {"/C  sys/tail  rec/ a ", "[  rec/ a ]"},
      {"/C sys/tail", "[]"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = world_.run(SASHIROK_COMMAND_PROGRAM, {c.text}, "",
                                       {"LANG=C.UTF-8", "SASHIROK_COMMAND_TAIL= from outside"});
    EXPECT_EQ(outcome.exit_status, 0) << c.text << outcome.standard_error;
    EXPECT_EQ(world_.read_file("tail"), c.tail) << c.text;
  }
}

TEST_F(CommandProgram, AnswersHelpAndVersionOnStandardOutput) {
  const Outcome help = command({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_TRUE(help.standard_output.starts_with("使い方：command /C コマンド\n"))
      << help.standard_output;
  const Outcome version = command({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_TRUE(version.standard_output.starts_with("command ")) << version.standard_output;
  EXPECT_EQ(version.standard_error, "");
}

// The processor becomes the program: a program ended by a signal ends the
// command by that signal, as its parent would see the program itself end.
TEST_F(CommandProgram, TheProgramsEndIsTheCommands) {
  world_.write_file("sys/tool", kRecorder, true);
  world_.write_file("sys/killed", "#!/bin/sh\nkill -TERM $$\n", true);
  EXPECT_EQ(command({"/C sys/tool"}, "7").exit_status, 7);
  EXPECT_EQ(command({"/C sys/killed"}).exit_status, -15);
}

// What a run hands down of its working directory is taken while every
// directory on the way is as it was, and not once one has changed. Here the
// working directory's form leads to WORLD beside it, so a program that took
// the entry deletes the working directory's file, and one that follows the
// form refuses. The world lies under /var/tmp: the other tests' worlds come
// and go in /tmp all the time, and a directory on the way that has just
// changed is never handed down.
TEST_F(CommandProgram, TakesTheRunsWorkingDirectoryOnlyWhileTheWayIsUnchanged) {
  if (!fs::is_directory("/var/tmp")) GTEST_SKIP() << "no /var/tmp";
  ProgramWorld world("world", "/var/tmp");
  const fs::path cwd = world.root();
  if (fs::exists(cwd.parent_path() / "WORLD")) GTEST_SKIP() << "a file system that folds case";
  fs::create_directory(cwd.parent_path() / "WORLD");
  world.run(SASHIROK_COMMAND_PROGRAM, {"/C"}, "",
            {"LANG=C.UTF-8"});  // its standard files now exist
  const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(60)); };
  const auto handed_down = [&] {
    auto ancestors = posix::stamps_on_the_way(cwd.string());
    EXPECT_TRUE(ancestors);
    posix::NameCache cache;
    if (ancestors) cache.keep_current_directory(cwd.string(), "", std::move(*ancestors));
    return "SASHIROK_WORKING_DIRECTORY=" + cache.handed_down();
  };
  const auto del = [&](const std::string& entry) {
    return world.run(SASHIROK_COMMAND_PROGRAM, {"/C del x.txt"}, "", {"LANG=C.UTF-8", entry});
  };

  // Something else may still change a directory on the way meanwhile, which
  // rightly makes the entry stale: it is made again until it holds for one
  // command.
  bool taken = false;
  std::string entry;
  for (int attempt = 0; attempt < 20 && !taken; ++attempt) {
    settle();
    entry = handed_down();
    world.write_file("x.txt", "");
    taken = del(entry).exit_status == 0 && !world.exists("x.txt");
  }
  EXPECT_TRUE(taken) << entry;

  world.write_file("x.txt", "");
  std::ofstream(cwd.parent_path() / "other");
  settle();
  EXPECT_EQ(del(entry).standard_error, kFileNotFound);
  EXPECT_TRUE(world.exists("x.txt"));
}

TEST_F(CommandProgram, WhatCannotBeRunGetsItsOwnMessage) {
  world_.write_file("sys/plain", "not a program");
  world_.write_file("sys/tool", kRecorder, true);
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  } const cases[] = {
      {{"/C nothing x"}, 1, kBadCommand},
      {{"/C sys/nothing"}, 1, kBadCommand},
      {{"/C sys/plain"}, 1, kBadCommand},
      {{"/C sys"}, 1, kBadCommand},
      {{"/C tool"}, 1, kBadCommand},  // not in the current directory, nor along PATH
      {{"/C"}, 0, ""},
      {{}, 2, kUsage},
      {{"/X sys/tool"}, 2, kUsage},
      {{"/C", "sys/tool"}, 2, kUsage},
  };
  for (const Case& c : cases) {
    const Outcome outcome = command(c.arguments);
    const std::string what = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(outcome.exit_status, c.status) << what;
    EXPECT_EQ(outcome.standard_error, c.message) << what;
  }
  EXPECT_FALSE(world_.exists("args"));
}

}  // namespace
}  // namespace sashirok::test
