// Whole conversions through the three real programs in worlds where the
// system's files stand among a user's own: files whose longer names cut down
// to the system's 8.3 names, and symbolic links.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "program_world_test_support.h"

namespace sashirok::test {
namespace {

std::string contents_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string kUsers = "the user's own\n";

// A world of the real programs at `place`: sys/ with fumenout, rec/, ki2/.
struct RealWorld {
  explicit RealWorld(const std::string& place = "world") : world(place) {
    fs::create_directories(world.root() / "sys");
    fs::create_directory(world.root() / "rec");
    fs::create_directory(world.root() / "ki2");
    fs::copy_file(FUMENOUT_PROGRAM, world.root() / "sys" / "fumenout");
  }
  Outcome sashirok(const std::string& typed) const {
    return world.run(SASHIROK_PROGRAM, {}, typed,
                     {"COMSPEC=" SASHIROK_COMMAND_PROGRAM, "PATH=/usr/bin:/bin", "LANG=C.UTF-8"});
  }
  static std::string record() { return contents_of(fs::path(FUMENOUT_TESTDATA) / "even.kif"); }

  ProgramWorld world;
};

// A file the system opens, writes or deletes is only the entry whose own
// name is its 8.3 name, case aside. A user's file whose longer name merely
// cuts down to it is never opened, written or deleted, and the system's file
// is made beside it; directories on the way are still found by their cut-down
// forms.
TEST(HostFilesProgram, AUsersFileWithALongerNameIsNeverTheSystemsFile) {
  struct Case {
    const char* what;
    std::string place;               // the world, below its temporary directory
    std::string settings;            // where the settings file is put
    std::string typed;               // the record name; the record is rec/NAME.kif
    std::vector<std::string> users;  // the user's files, each holding kUsers
    std::vector<std::string> made;   // what the run leaves besides them
    const char* report;              // part of standard output, or empty for none
  } const cases[] = {
      {"the KI2 record beside the user's",
       "world",
       "sashirok.env",
       "game1",
       {"ki2/game1.ki2backup", "ki2/GAME1.KI2~", "ki2/game1.ki2.old"},
       {"ki2/GAME1.KI2"},
       ""},
      {"the listing beside the user's",
       "world",
       "sashirok.env",
       "g",
       {"rec/g.txtold", "rec/G.TxTbak", "rec/g.txt_notes"},
       {"ki2/G.KI2"},
       ""},
      {"the settings file is not one with a longer name",
       "world",
       "sashirok.envx",
       "g",
       {},
       {},
       "(ERR=53)"},
      {"directories on the way by their cut-down forms",
       "Documents/Program Files/world",
       "sashirok.env",
       "game1",
       {"ki2/game1.ki2backup", "rec/game1.txtold"},
       {"ki2/GAME1.KI2"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RealWorld real(c.place);
    const ProgramWorld& world = real.world;
    world.write_file(c.settings, kWorldSettings);
    world.write_file("rec/" + c.typed + ".kif", RealWorld::record());
    for (const std::string& user : c.users) world.write_file(user, kUsers);
    const std::vector<std::string> before = world.entries();

    const Outcome outcome = real.sashirok(c.typed + "\n");
    EXPECT_EQ(outcome.exit_status, 0);
    if (*c.report == '\0') {
      EXPECT_EQ(outcome.standard_output, "") << outcome.standard_error;
    } else {
      EXPECT_NE(outcome.standard_output.find(c.report), std::string::npos)
          << outcome.standard_output;
    }
    for (const std::string& user : c.users) EXPECT_EQ(world.read_file(user), kUsers) << user;
    std::vector<std::string> made;
    for (const std::string& entry : world.entries())
      if (std::find(before.begin(), before.end(), entry) == before.end()) made.push_back(entry);
    EXPECT_EQ(made, c.made);
    for (const std::string& ki2 : c.made) {
      const std::optional<std::string> bytes = world.read_file(ki2);
      ASSERT_TRUE(bytes) << ki2;
      EXPECT_TRUE(bytes->starts_with("\x90\xE6\x8E\xE8\x81\x46")) << ki2;  // 先手：
    }
  }
}

// A KI2 record that is a symbolic link, to a file or to nowhere, is never
// written through: the run ends with パス名が不適切です(ERR=75) and nothing
// appears or changes where the link leads. Files that are only read may be
// links.
TEST(HostFilesProgram, AKi2RecordThatIsALinkIsNeverWrittenThrough) {
  struct Case {
    const char* what;
    const char* link;    // in ki2/
    const char* target;  // relative to ki2/
  } const cases[] = {
      {"a link to a file", "GAME1.KI2", "../elsewhere/target"},
      {"a link in another case", "game1.ki2", "../elsewhere/target"},
      {"a dangling link", "GAME1.KI2", "../elsewhere/made"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RealWorld real;
    const ProgramWorld& world = real.world;
    world.write_file("sashirok.env", kWorldSettings);
    world.write_file("rec/game1.kif", RealWorld::record());
    world.write_file("elsewhere/target", kUsers);
    fs::create_symlink(c.target, world.root() / "ki2" / c.link);

    const Outcome outcome = real.sashirok("game1\n");
    EXPECT_EQ(outcome.exit_status, 0);
    // パス名が不適切です(ERR=75), the message of the access refused.
    EXPECT_NE(outcome.standard_output.find("\x83\x70\x83\x58\x96\xBC\x82\xAA\x95\x73\x93\x4B"
                                           "\x90\xD8\x82\xC5\x82\xB7(ERR=75)"),
              std::string::npos)
        << outcome.standard_output;
    EXPECT_EQ(world.read_file("elsewhere/target"), kUsers);
    EXPECT_FALSE(world.exists("elsewhere/made"));
    EXPECT_TRUE(fs::is_symlink(world.root() / "ki2" / c.link));
  }

  // Read through links: the settings file and the record.
  const RealWorld real;
  const ProgramWorld& world = real.world;
  world.write_file("elsewhere/settings", kWorldSettings);
  world.write_file("elsewhere/record", RealWorld::record());
  fs::create_symlink("elsewhere/settings", world.root() / "sashirok.env");
  fs::create_symlink("../elsewhere/record", world.root() / "rec/game1.kif");
  const Outcome outcome = real.sashirok("game1\n");
  EXPECT_EQ(outcome.standard_output, "") << outcome.standard_error;
  EXPECT_TRUE(world.exists("ki2/GAME1.KI2"));
}

}  // namespace
}  // namespace sashirok::test
