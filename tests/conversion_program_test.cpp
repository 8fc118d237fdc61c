// Whole runs of the built sashirok: its settings file, a host tool of the
// test's own, the bundled command processor, standard input and output
// redirected.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "program_world_test_support.h"

namespace sashirok::test {
namespace {

// 先手：山田, 後手：佐藤, then the move items of ▲７六歩 and ▽３四歩.
const std::string kListing =
    "\x90\xE6\x8E\xE8\x81\x46\x8E\x52\x93\x63\r\n"
    "\x8C\xE3\x8E\xE8\x81\x46\x8D\xB2\x93\xA1\r\n"
    "0001 (00:01)\x81\xA3 \x82\x56\x98\x5A\x95\xE0\r\n"
    "0002 (00:02)\x81\xA4 \x82\x52\x8E\x6C\x95\xE0\r\n";
const std::string kKi2 =
    "\x90\xE6\x8E\xE8\x81\x46\x8E\x52\x93\x63\r\n"
    "\x8C\xE3\x8E\xE8\x81\x46\x8D\xB2\x93\xA1\r\n"
    "\x81\xA3\x82\x56\x98\x5A\x95\xE0\r\n"
    "\x81\xA4\x82\x52\x8E\x6C\x95\xE0\r\n";

// The host tool: records its arguments (and, where the host shows them, the
// descriptors it inherited) beside itself, and writes the fixed listing at
// its arguments joined by blanks, plus .txt, as a tool that reads its whole
// command tail would.
constexpr char kHostTool[] =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$here/args\"\n"
    "if [ -d /proc/self/fd ]; then ls /proc/self/fd > \"$here/fds\"; fi\n"
    "cat \"$here/listing\" > \"$*.txt\"\n";

const std::vector<std::string> kWorldFiles = {"ki2", "rec",          "sashirok.env",
                                              "sys", "sys/fumenout", "sys/listing"};

class ConversionProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.write_file("sashirok.env", kWorldSettings);
    world_.write_file("sys/fumenout", kHostTool, true);
    world_.write_file("sys/listing", kListing);
    fs::create_directory(world_.root() / "rec");
    fs::create_directory(world_.root() / "ki2");
  }

  Outcome sashirok(const std::string& typed,
                   std::vector<std::string> environment = {"COMSPEC=" SASHIROK_COMMAND_PROGRAM}) {
    environment.push_back("PATH=/usr/bin:/bin");
    environment.push_back("LANG=C.UTF-8");
    return world_.run(SASHIROK_PROGRAM, {}, typed, environment);
  }

  // The world's files besides those it was made with.
  std::vector<std::string> made() const {
    std::vector<std::string> all = world_.entries(), added;
    for (const std::string& entry : all)
      if (std::find(kWorldFiles.begin(), kWorldFiles.end(), entry) == kWorldFiles.end())
        added.push_back(entry);
    return added;
  }

  ProgramWorld world_;
};

TEST_F(ConversionProgram, WritesTheKi2RecordAndDeletesTheListing) {
  const Outcome outcome = sashirok("g123\n");
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.standard_output, "");
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(world_.read_file("ki2/G123.KI2"), kKi2);
  EXPECT_EQ(world_.read_file("sys/args"), "rec/g123\n");
  EXPECT_EQ(made(), (std::vector<std::string>{"ki2/G123.KI2", "sys/args", "sys/fds"}));
  // The host tool inherits the standard streams and nothing else (3 is the
  // listing of descriptors itself).
  if (world_.exists("sys/fds")) {
    EXPECT_EQ(world_.read_file("sys/fds"), "0\n1\n2\n3\n");
  }
}

TEST_F(ConversionProgram, BlanksInsideTheNameReachTheHostToolAsTheyAre) {
  const Outcome outcome = sashirok("  g 12  \n");
  EXPECT_EQ(outcome.standard_output, "");
  // The command processor splits the command at blanks; del takes the rest
  // of its text as one name, so the listing is gone too.
  EXPECT_EQ(world_.read_file("sys/args"), "rec/g\n12\n");
  EXPECT_EQ(world_.read_file("ki2/G 12.KI2"), kKi2);
  EXPECT_EQ(made(), (std::vector<std::string>{"ki2/G 12.KI2", "sys/args", "sys/fds"}));
}

TEST_F(ConversionProgram, ATypedNameIsNeverShellSyntax) {
  struct Case {
    const char* typed;
    const char* args;               // what the host tool received
    const char* report;             // on standard output
    std::vector<std::string> made;  // besides sys/args and sys/fds
  } const cases[] = {
      {"g>x\n", "rec/g>x\n", "(ERR=64)\r\n", {"rec/g>x.txt"}},
      {"g|touch y\n", "rec/g|touch\ny\n", "(ERR=64)\r\n", {"rec/g|touch y.txt"}},
      {"g;touch y\n", "rec/g;touch\ny\n", "(ERR=64)\r\n", {"rec/g;touch y.txt"}},
      {"$(id)\n", "rec/$(id)\n", "", {"ki2/$(ID).KI2"}},
      {"`id`&\n", "rec/`id`&\n", "", {"ki2/`ID`&.KI2"}},
  };
  for (const Case& c : cases) {
    for (const std::string& entry : made()) fs::remove_all(world_.root() / entry);
    const Outcome outcome = sashirok(c.typed);
    EXPECT_EQ(outcome.exit_status, 0) << c.typed;
    EXPECT_EQ(world_.read_file("sys/args"), c.args) << c.typed;
    if (*c.report == '\0') {
      EXPECT_EQ(outcome.standard_output, "") << c.typed;
    } else {
      EXPECT_NE(outcome.standard_output.find(c.report), std::string::npos) << c.typed;
    }
    std::vector<std::string> expected = c.made;
    expected.insert(expected.end(), {"sys/args", "sys/fds"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(made(), expected) << c.typed;
  }
}

TEST_F(ConversionProgram, AMissingHostToolEndsTheRunWithNoListing) {
  fs::remove(world_.root() / "sys/fumenout");
  world_.write_file("ki2/G123.KI2", "an old record\r\n");
  const Outcome outcome = sashirok("g123\n");
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.standard_error, "コマンドまたはファイル名が違います\n");
  EXPECT_TRUE(outcome.standard_output.starts_with("\r\n"));
  EXPECT_NE(outcome.standard_output.find("(ERR=53)\r\n"), std::string::npos);
  EXPECT_EQ(world_.read_file("ki2/G123.KI2"), "an old record\r\n");
}

TEST_F(ConversionProgram, WithoutComspecTheBundledCommandProcessorRuns) {
  const Outcome outcome = sashirok("g123\n", {});
  EXPECT_EQ(outcome.standard_output, "");
  EXPECT_EQ(world_.read_file("ki2/G123.KI2"), kKi2);
  EXPECT_FALSE(world_.exists("rec/g123.txt"));
}

TEST_F(ConversionProgram, ACommandProcessorThatIsNotThereIsFailure5) {
  const Outcome outcome = sashirok("g123\n", {"COMSPEC=" + (world_.root() / "none").string()});
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_NE(outcome.standard_output.find("(ERR=5)\r\n"), std::string::npos);
  EXPECT_EQ(made(), std::vector<std::string>{});
}

}  // namespace
}  // namespace sashirok::test
