// Ways out of a run of the built sashirok with its standard streams
// redirected: the failure report byte for byte, the break, an end signal
// passed on to the parent, and exit status 0 after every end of the run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <string>
#include <vector>

#include "program_world_test_support.h"

namespace sashirok::test {
namespace {

const std::string kOldRecord = "an old record\r\n";
// ファイルが見つかりません(ERR=53)
const std::string kNotFound =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9"
    "\x82\xF1(ERR=53)";

bool is_code_location(const std::string& text) {
  if (text.size() != 9 || text[4] != ':') return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i != 4 && std::string("0123456789ABCDEF").find(text[i]) == std::string::npos) return false;
  return true;
}

// ディスクに書き込むスペースがありません(ERR=61)
const std::string kDiskFull =
    "\x83\x66\x83\x42\x83\x58\x83\x4E\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDE\x83\x58"
    "\x83\x79\x81\x5B\x83\x58\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1(ERR=61)";
// 先手：山田, 後手：佐藤
const std::string kHeaders =
    "\x90\xE6\x8E\xE8\x81\x46\x8E\x52\x93\x63\r\n\x8C\xE3\x8E\xE8\x81\x46\x8D\xB2\x93\xA1\r\n";
// A move item of ▲７六歩 and its KI2 line.
const std::string kMoveItem = "0001 (00:01)\x81\xA3 \x82\x56\x98\x5A\x95\xE0\r\n";
const std::string kMoveLine = "\x81\xA3\x82\x56\x98\x5A\x95\xE0\r\n";

// A host tool that writes sys/listing as the listing, free of the run's file
// size limit.
constexpr char kListingTool[] =
    "#!/bin/sh\nulimit -S -f unlimited\ncat \"$(dirname \"$0\")/listing\" > \"$*.txt\"\n";

class SupervisionProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.write_file("sashirok.env", kWorldSettings);
    world_.write_file("ki2/G123.KI2", kOldRecord);
    fs::create_directory(world_.root() / "rec");
  }
  Outcome sashirok(const std::string& typed, const std::string& comspec,
                   ProgramWorld::Output output = ProgramWorld::Output::file) {
    return world_.run(SASHIROK_PROGRAM, {}, typed,
                      {"COMSPEC=" + comspec, "PATH=/usr/bin:/bin", "LANG=C.UTF-8"}, output);
  }
  ProgramWorld world_;
};

TEST_F(SupervisionProgram, AMissingListingLeavesTheReportInTheRedirectedOutput) {
  // A host tool that writes no listing.
  world_.write_file("sys/fumenout", "#!/bin/sh\nexit 0\n", true);
  const Outcome outcome = sashirok("g123\n", SASHIROK_COMMAND_PROGRAM);
  EXPECT_EQ(outcome.exit_status, 0);
  const std::string head = "\r\n" + kNotFound + "\r\nmodule=SASHIROK at address ";
  const std::string& out = outcome.standard_output;
  ASSERT_EQ(out.size(), head.size() + 9 + 2) << out;
  EXPECT_EQ(out.substr(0, head.size()), head);
  EXPECT_TRUE(is_code_location(out.substr(head.size(), 9))) << out;
  EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
  EXPECT_EQ(world_.read_file("ki2/G123.KI2"), kOldRecord);
}

TEST_F(SupervisionProgram, CtrlCInTheEntryIsTheBreak) {
  const Outcome outcome = sashirok("g1\x03g2\n", SASHIROK_COMMAND_PROGRAM);
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.standard_output, "*Break*");
  EXPECT_EQ(world_.read_file("ki2/G123.KI2"), kOldRecord);
}

// An end signal that arrives while a command runs: the run waits for the
// command, ends in order without a report, and then ends by the signal.
TEST_F(SupervisionProgram, AnEndSignalEndsTheRunInOrderAndIsPassedOn) {
  world_.write_file("sys/processor", "#!/bin/sh\nkill -TERM $PPID\n", true);
  const Outcome outcome = sashirok("g123\n", (world_.root() / "sys/processor").string());
  EXPECT_EQ(outcome.exit_status, -SIGTERM);
  EXPECT_EQ(outcome.standard_output, "");
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(world_.read_file("ki2/G123.KI2"), kOldRecord);
}

// A report that standard output cannot take (a pipe nobody reads) ends the
// run as if it had been written: the channels are closed, so the KI2 record
// keeps the lines written before the failure (here the listing ends in
// blanks: 62).
TEST_F(SupervisionProgram, AClosedOutputPipeEndsTheRunInOrder) {
  world_.write_file("sys/fumenout", kListingTool, true);
  world_.write_file("sys/listing", kHeaders + "   ");
  const Outcome outcome =
      sashirok("g123\n", SASHIROK_COMMAND_PROGRAM, ProgramWorld::Output::closed_pipe);
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(world_.read_file("ki2/G123.KI2"), kHeaders);
}

// Under a file-size limit the write past it fails (EFBIG) as on a full disk:
// the report of 61, whole blocks only in the KI2 record, exit status 0.
TEST_F(SupervisionProgram, TheFileSizeLimitIsAFullDisk) {
  world_.write_file("sys/fumenout", kListingTool, true);
  std::string listing = kHeaders, ki2 = kHeaders;
  for (int move = 0; move < 300; ++move) {
    listing += kMoveItem;
    ki2 += kMoveLine;
  }
  world_.write_file("sys/listing", listing);
  // 1 block of the shell's ulimit is 512 or 1,024 bytes.
  const Outcome outcome =
      world_.run("/bin/sh", {"-c", "ulimit -S -f 2 && exec \"$0\"", SASHIROK_PROGRAM}, "g123\n",
                 {"COMSPEC=" SASHIROK_COMMAND_PROGRAM, "PATH=/usr/bin:/bin", "LANG=C.UTF-8"});
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.standard_output.substr(0, kDiskFull.size() + 2), "\r\n" + kDiskFull);
  const std::optional<std::string> written = world_.read_file("ki2/G123.KI2");
  ASSERT_TRUE(written);
  EXPECT_TRUE(written->size() == 1024 || written->size() == 2048) << written->size();
  EXPECT_EQ(*written, ki2.substr(0, written->size()));
}

// sashirok run by a shell that sends it SIGTERM after 0.3 s (and SIGKILL
// after 5 s, so that a run that swallows the signal is not left behind); the
// shell's exit status is 143 when the first signal ended sashirok.
Outcome terminated_after_a_while(const ProgramWorld& world) {
  constexpr char kScript[] =
      "\"$0\" < stdin.txt & s=$!; sleep 0.3; kill -TERM $s; "
      "(sleep 5; kill -KILL $s) 2>/dev/null & k=$!; wait $s; r=$?; kill $k; exit $r";
  return world.run("/bin/sh", {"-c", kScript, SASHIROK_PROGRAM}, "",
                   {"COMSPEC=" SASHIROK_COMMAND_PROGRAM, "PATH=/usr/bin:/bin", "LANG=C.UTF-8"});
}

// A settings file that is a FIFO nobody writes: the open waits, and an end
// signal ends the run there instead of the open being made again.
TEST_F(SupervisionProgram, AnEndSignalEndsAnOpenThatWaits) {
  fs::remove(world_.root() / "sashirok.env");
  ASSERT_EQ(::mkfifo((world_.root() / "sashirok.env").c_str(), 0600), 0);
  world_.write_file("stdin.txt", "g123\n");
  const Outcome outcome = terminated_after_a_while(world_);
  EXPECT_EQ(outcome.exit_status, 128 + SIGTERM);
  EXPECT_EQ(outcome.standard_output, "");
}

// A listing that never ends (a FIFO fed "x" CR LF for ever): the filter looks for the
// end signal as it goes and ends in order.
TEST_F(SupervisionProgram, AnEndSignalEndsTheFilterOfAnEndlessListing) {
  world_.write_file("sys/fumenout",
                    "#!/bin/sh\nmkfifo \"$*.txt\" && (yes \"$(printf 'x\\r')\" > \"$*.txt\" &)\n",
                    true);
  world_.write_file("stdin.txt", "g123\n");
  const Outcome outcome = terminated_after_a_while(world_);
  EXPECT_EQ(outcome.exit_status, 128 + SIGTERM);
  EXPECT_EQ(outcome.standard_output, "");
  EXPECT_EQ(world_.read_file("ki2/G123.KI2"), "");
}

}  // namespace
}  // namespace sashirok::test
