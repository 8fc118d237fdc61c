// sashirok-env init: a ready world anywhere, reaching the host tool whatever
// the install prefix, made so that nothing is made through a link or over
// what exists.
#include "world_init.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include "program_world_test_support.h"

namespace sashirok::settings_tool {
namespace {

namespace fs = std::filesystem;

// The expected messages below are the English ones, so the locale is fixed for the runs of the
// tool.
const std::vector<std::string> kEnvironment = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"};

// Read in binary, so that line ends and Shift-JIS bytes compare exactly. A file that cannot be
// opened gives an empty string.
std::string source_record(const char* name) {
  std::ifstream in(fs::path(SASHIROK_SOURCE_DIR) / "examples/records" / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string real(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

// Every entry below `root`, relative, sorted; links are not followed.
std::vector<std::string> entries(const fs::path& root) {
  std::vector<std::string> all;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    all.push_back(entry.path().lexically_relative(root).string());
  // Directory iteration has no fixed order, so the comparisons need the sort.
  std::sort(all.begin(), all.end());
  return all;
}

// Keeps the records built into the tool equal, byte for byte, to the files in the source tree; a
// change to either alone fails here.
TEST(ExampleRecords, AreTheExampleWorldsOwn) {
  ASSERT_EQ(example_records().size(), 2u);
  for (const ExampleRecord& record : example_records())
    EXPECT_EQ(record.bytes, source_record(std::string(record.name).c_str())) << record.name;
}

TEST(WorldInit, MakesAWorldInWhichTheFirstRecordConverts) {
  test::ProgramWorld world;
  // A directory of any name, its parents made.
  const test::Outcome made =
      world.run(SASHIROK_ENV_PROGRAM, {"init", "my games/shogi"}, "", kEnvironment);
  EXPECT_EQ(made.exit_status, 0) << made.standard_error;
  EXPECT_EQ(made.standard_error, "");
  // rfind from position 0 finds the text only at the very start, so this tests a prefix.
  EXPECT_EQ(made.standard_output.rfind("Made a world for sashirok in my games/shogi:\n", 0), 0u)
      << made.standard_output;
  // The directory has a blank in its name, so the suggested command must quote it to work when
  // pasted into a shell.
  EXPECT_NE(made.standard_output.find("  cd 'my games/shogi' && printf 'game1\\n' | sashirok\n"),
            std::string::npos)
      << made.standard_output;
  const fs::path dir = world.root() / "my games/shogi";
  EXPECT_TRUE(fs::is_symlink(dir / "bin"));
  EXPECT_EQ(fs::read_symlink(dir / "bin").string(), real(SASHIROK_BIN_DIR));
  // The whole tree is compared, so a leftover file fails the test as well as a missing one. What
  // lies behind bin does not appear, since links are not followed.
  EXPECT_EQ(entries(world.root()),
            (std::vector<std::string>{
                "my games", "my games/shogi", "my games/shogi/bin", "my games/shogi/ki2",
                "my games/shogi/records", "my games/shogi/records/game1.kif",
                "my games/shogi/records/game2.csa", "my games/shogi/sashirok.env"}));
  // The literals are split because a hex escape takes in every hex digit after it: \x46 followed
  // directly by "bin" would be read as \x46b.
  EXPECT_EQ(world.read_file("my games/shogi/sashirok.env"), std::string("QZSYSTEMDIR\x81\x46"
                                                                        "bin/\r\n"
                                                                        "QZ\x82\x51\x8A\xFB\x95\x88"
                                                                        "DIR\x81\x46records/\r\n"
                                                                        "KI2\x8A\xFB\x95\x88"
                                                                        "DIR \x81\x46ki2/\r\n"));
  // What it says to do converts the record.
  const fs::path shogi = dir;
  // env -i leaves only PATH set, so the conversion has to work from what the world itself holds
  // and not from the tester's environment.
  const std::string command = "cd '" + shogi.string() + "' && printf 'game1\\n' | env -i " +
                              "PATH=/usr/bin:/bin " + SASHIROK_PROGRAM + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(fs::exists(shogi / "ki2/GAME1.KI2"));
}

// Each failing case must leave the tree exactly as it was, including parents that would have been
// made, such as .hidden.
TEST(WorldInit, MakesNothingWhereSomethingIsOrWhereSashirokCannotRun) {
  test::ProgramWorld world;
  world.write_file("full/notes.txt", "mine");
  world.write_file("file", "mine");
  fs::create_directories(world.root() / "empty");
  // `said` is the expected beginning of standard error, so a case may give only part of a long
  // message. The order of the cases counts: "empty" succeeds the first time and is then refused,
  // because the first run has filled it.
  const struct {
    std::string directory;
    int status;
    std::string said;
  } cases[] = {
      {"full", 1,
       "sashirok-env: full exists and is not empty: a world is made only in a new or empty "
       "directory\n"},
      {"file", 1, "sashirok-env: file exists and is not a directory\n"},
      {".hidden/shogi", 1,
       "sashirok-env: .hidden/shogi is no place for sashirok: the component \".hidden\" of \"" +
           (world.root() / ".hidden/shogi").string() +
           "\" has no 8.3 form; make the world where every directory on the way has one, such "
           "as ~/shogi\n"},
      {"a+b", 1, "sashirok-env: a+b is no place for sashirok: the component \"a+b\""},
      {"empty", 0, ""},
      {"empty", 1, "sashirok-env: empty exists and is not empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    const std::vector<std::string> before = entries(world.root());
    const test::Outcome outcome =
        world.run(SASHIROK_ENV_PROGRAM, {"init", c.directory}, "", kEnvironment);
    EXPECT_EQ(outcome.exit_status, c.status);
    // Cut to the length of `said`; an empty `said` therefore puts no demand on standard error.
    EXPECT_EQ(outcome.standard_error.substr(0, c.said.size()), c.said);
    if (c.status != 0) {
      EXPECT_EQ(outcome.standard_output, "");
      EXPECT_EQ(entries(world.root()), before);
    }
  }
  EXPECT_EQ(world.read_file("full/notes.txt"), "mine");
  // A missing argument is a usage error with status 2, apart from the status 1 of a world that
  // cannot be made.
  const test::Outcome wrong = world.run(SASHIROK_ENV_PROGRAM, {"init"}, "", kEnvironment);
  EXPECT_EQ(wrong.exit_status, 2);
  EXPECT_EQ(wrong.standard_error,
            "sashirok-env: init wants one directory\n"
            "Try 'sashirok-env init --help' for more information.\n");
}

TEST(WorldInit, FindsTheHostToolAsTheBuildTreeAndTheInstalledTreeKeepThem) {
  test::ProgramWorld world;
  // usr/bin must exist although nothing is put in it, because the helper directory is reached
  // through usr/bin/.. on the way.
  fs::create_directories(world.root() / "usr/bin");
  fs::create_directories(world.root() / "usr/libexec/sashirok");
  // The script is never run; the search only asks for a regular file that may be executed.
  world.write_file("usr/libexec/sashirok/fumenout", "#!/bin/sh\n", true);
  EXPECT_EQ(host_tool_directory((world.root() / "usr/bin").string()),
            (world.root() / "usr/libexec/sashirok").string());
  EXPECT_EQ(host_tool_directory(SASHIROK_BIN_DIR), real(SASHIROK_BIN_DIR));
  // From usr itself neither place holds the tool: not usr, and not libexec/sashirok beside usr.
  EXPECT_EQ(host_tool_directory((world.root() / "usr").string()), std::nullopt);
}

}  // namespace
}  // namespace sashirok::settings_tool
