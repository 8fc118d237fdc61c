// An end signal that comes while the run reads and writes without waiting
// for the outside: whenever it comes, the run ends in order at its next look
// (per settings line, per listing item, per block), writes nothing, closes
// the KI2 record with every line written so far and passes the signal on.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "conversion/conversion_run.h"
#include "platform/memory/memory_platform.h"
#include "supervision/supervisor.h"

namespace sashirok {
namespace {

constexpr char kListingPath[] = "C:\\REC\\G123.TXT";
constexpr char kKi2Path[] = "C:\\KI2\\G123.KI2";

const std::string kSettings =
    "QZSYSTEMDIR\x81\x46"
    "C:\\SYS\\\r\n"  // QZSYSTEMDIR：
    "QZ\x82\x51\x8A\xFB\x95\x88"
    "DIR\x81\x46"
    "C:\\REC\\\r\n"  // QZ２棋譜DIR：
    "KI2\x8A\xFB\x95\x88"
    "DIR \x81\x46"
    "C:\\KI2\\\r\n";  // KI2棋譜DIR ：

constexpr int kMoves = 200;
const std::string kMoveItem = "0001 (00:01)\x81\xA3 \x82\x56\x98\x5A\x95\xE0\r\n";  // ▲７六歩
const std::string kMoveLine = "\x81\xA3\x82\x56\x98\x5A\x95\xE0\r\n";

struct Outcome {
  ProcessEnd end;
  std::string standard_output;
  std::optional<std::string> ki2;
  bool listing_left = false;
  int open_handles = 0;
  int looks = 0;
};

// One whole run with the signal after `looks` looks (-1: none).
Outcome run_with_signal_after(int looks) {
  memory::MemoryPlatform machine;
  memory::MemoryFileServices& files = machine.files;
  files.put_file("C:\\SASHIROK.ENV", kSettings);
  for (const char* directory : {"C:\\SYS", "C:\\REC", "C:\\KI2"}) files.make_directory(directory);
  std::string listing;
  for (int move = 0; move < kMoves; ++move) listing += kMoveItem;
  machine.process.set_console(platform::StandardStream::output, false);
  machine.process.set_command_processor([&](std::string_view, std::string_view tail) {
    if (tail.find("fumenout") != std::string_view::npos) files.put_file(kListingPath, listing);
    if (tail.find("del ") != std::string_view::npos) files.remove(kListingPath);
    return platform::ExecResult::done();
  });
  machine.console.type_after_wait("g123\r");
  if (looks >= 0) machine.process.signal_after_looks(looks, SIGTERM);

  Outcome outcome;
  outcome.end = supervise(machine.platform(), conversion_run);
  outcome.standard_output = machine.process.standard_output();
  outcome.ki2 = files.contents(kKi2Path);
  outcome.listing_left = files.exists(kListingPath);
  outcome.open_handles = files.open_handles();
  outcome.looks = machine.process.looks();
  return outcome;
}

TEST(EndSignal, WheneverItComesTheRunEndsInOrderAtTheNextLook) {
  const Outcome whole = run_with_signal_after(-1);
  ASSERT_EQ(whole.end.end_signal, 0);
  // A look per settings line and per item at least.
  ASSERT_GE(whole.looks, 3 + kMoves);
  for (int looks = 0; looks < whole.looks; ++looks) {
    SCOPED_TRACE("signal after " + std::to_string(looks) + " looks");
    const Outcome outcome = run_with_signal_after(looks);
    EXPECT_EQ(outcome.end.end_signal, SIGTERM);
    EXPECT_EQ(outcome.standard_output, "");
    EXPECT_EQ(outcome.open_handles, 0);
    // The run went no further than the look that found the signal.
    EXPECT_EQ(outcome.looks, looks + 1);
    if (outcome.ki2) {
      // Every line written before the signal, whole.
      EXPECT_EQ(outcome.ki2->size() % kMoveLine.size(), 0u);
      EXPECT_LE(outcome.ki2->size(), kMoves * kMoveLine.size());
      EXPECT_TRUE(outcome.listing_left);
    }
  }
}

}  // namespace
}  // namespace sashirok
