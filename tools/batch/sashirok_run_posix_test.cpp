/*
 * Checks how a run's outcome is read and how its environment is made, without starting a process:
 * wait statuses, reports and helper lines are made up by hand and given to the judging functions.
 * The expected reasons are the untranslated English messages and the report's own lines turned
 * from Shift-JIS into UTF-8.
 */
#include "sashirok_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>

namespace sashirok::batch {
namespace {

// Only compared as text; the directory need not exist.
const std::string kWorld = "/tmp/SB12AB34/W1";

TEST(WithRecordPath, TheRecordsNamesInTheWorldBecomeTheUsersPath) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"棋譜の誤り: /tmp/SB12AB34/W1/BATCHREC.kif:12行目: 5手目",
       "棋譜の誤り: 藤井 羽生.kif:12行目: 5手目"},
      {"棋譜が見つかりません: ./BATCHREC (.kif .kifu .csa)",
       "棋譜が見つかりません: 藤井 羽生.kif (.kif .kifu .csa)"},
      {"警告: BATCHREC.KIFU: x", "警告: 藤井 羽生.kif: x"},
      {"a BATCHREC.csa and BATCHREC.kif", "a 藤井 羽生.kif and 藤井 羽生.kif"},
      // The listing is the world's own, and a longer word is another name.
      {"一覧を書けません: /tmp/SB12AB34/W1/BATCHREC.TXT: x",
       "一覧を書けません: /tmp/SB12AB34/W1/BATCHREC.TXT: x"},
      {"XBATCHREC BATCHRECS BATCHREC_1", "XBATCHREC BATCHRECS BATCHREC_1"},
  };
  // The shown path is the same whatever extension the text had, so BATCHREC.csa also becomes the
  // .kif name.
  for (const auto& c : cases) EXPECT_EQ(with_record_path(c.text, kWorld, "藤井 羽生.kif"), c.shown);
}

// Builds a wait status as waitpid() gives it for a normal exit, with the code in the second byte:
// exited(127) is 127 * 256 = 32512, and its low byte 0 means no signal.
int exited(int status) { return status << 8; }

TEST(JudgeRun, ConvertedOnlyWithTheKi2RecordAndNoReport) {
  // ファイルが見つかりません(ERR=53) and its location line, as sashirok writes them.
  const std::string report =
      "\r\n\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9"
      "\x82\xF1(ERR=53)\r\nmodule=SASHIROK at address 1A37:0306\r\n";
  // These bytes are not well-formed UTF-8, so this line takes judge_run through its conversion
  // branch.
  const std::string tool_sjis = "fumenout: \x8A\xFB\x95\x88: BATCHREC.kif:3\n";  // 棋譜

  Verdict verdict = judge_run(exited(0), true, "", "", kWorld, "g.kif");
  EXPECT_TRUE(verdict.converted);
  EXPECT_TRUE(verdict.reasons.empty());

  verdict = judge_run(exited(0), false, report, tool_sjis, kWorld, "g.kif");
  EXPECT_FALSE(verdict.converted);
  // A single reason: the blank lines and the module= line of the report are dropped.
  EXPECT_EQ(verdict.reasons, std::vector<std::string>{"ファイルが見つかりません(ERR=53)"});
  EXPECT_EQ(verdict.tool_lines, std::vector<std::string>{"fumenout: 棋譜: g.kif:3"});

  // A report with a KI2 record left: the record holds what came before the failure.
  verdict = judge_run(exited(0), true, report, "", kWorld, "g.kif");
  EXPECT_FALSE(verdict.converted);

  // Still the verdict on the ERR=53 report, which must not count as a lack of memory.
  EXPECT_FALSE(verdict.short_of_memory);
  // メモリが足りません(ERR=7): no process or memory for the command.
  verdict = judge_run(exited(0), false,
                      "\r\n\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9"
                      "\x82\xF1(ERR=7)\r\nmodule=SASHIROK at address 1A37:0306\r\n",
                      "", kWorld, "g.kif");
  EXPECT_EQ(verdict.reasons, std::vector<std::string>{"メモリが足りません(ERR=7)"});
  EXPECT_TRUE(verdict.short_of_memory);

  // With status 0 and no report, the missing record is the only thing left to name.
  verdict = judge_run(exited(0), false, "", "", kWorld, "g.kif");
  EXPECT_EQ(verdict.reasons, std::vector<std::string>{"sashirok wrote no KI2 record"});
  // A bare signal number is the wait status of a process ended by that signal without a core dump.
  // The KI2 record is given as present to show that it does not outweigh the signal.
  verdict = judge_run(SIGSEGV, true, "", "", kWorld, "g.kif");
  EXPECT_FALSE(verdict.converted);
  // Only the beginning is compared, because the signal's description in parentheses comes from
  // elsewhere.
  EXPECT_EQ(verdict.reasons.at(0).rfind("sashirok ended by signal 11", 0), 0u);
  verdict = judge_run(exited(127), true, "", "", kWorld, "g.kif");
  EXPECT_EQ(verdict.reasons, std::vector<std::string>{"sashirok could not be started"});

  // Warnings on a converted record are kept.
  verdict = judge_run(exited(0), true, "", "fumenout: 警告: BATCHREC.kif: x\n", kWorld, "g.kif");
  EXPECT_TRUE(verdict.converted);
  EXPECT_EQ(verdict.tool_lines, std::vector<std::string>{"fumenout: 警告: g.kif: x"});
}

// The old COMSPEC stands first in the input and the new one last in the result, so this fails if
// the old entry is kept or overwritten in place.
TEST(RunEnvironment, ComspecNamesTheBundledCommandOnce) {
  char comspec[] = "COMSPEC=/elsewhere/COMMAND.COM";
  char path[] = "PATH=/bin";
  char* environment[] = {comspec, path, nullptr};
  EXPECT_EQ(run_environment(environment, "/opt/libexec/sashirok/command"),
            (std::vector<std::string>{"PATH=/bin", "COMSPEC=/opt/libexec/sashirok/command"}));
}

}  // namespace
}  // namespace sashirok::batch
