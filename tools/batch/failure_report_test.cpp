/*
 * Runs failure_report and tool_refused over one table of cases and compares the whole message, so
 * that the order of causes, the indentation and the prefixes are all pinned. The cases differ in
 * which cause leads: the character set, a refusal by the host tool, or sashirok's own report.
 */
#include "failure_report.h"

#include <gtest/gtest.h>

namespace sashirok::batch {
namespace {

TEST(FailureReport, TheRealCauseComesFirst) {
  const std::string refusal = "fumenout: 棋譜の誤り: g/a.kif:12行目: 5手目: ９九に駒がありません";
  // The marker right after the tool's name makes this a warning, so it is never the leading cause
  // and keeps its "fumenout: " prefix in the output.
  const std::string warning = "fumenout: 警告: g/a.kif: 手合割「香落ち」は KI2 棋譜に書けません";
  // Lacks the program's name at its start: under another cause it gains "  sashirok: ", while as
  // the leading line it gets the record's path instead. A reason such as "sashirok ended with
  // status 3" already starts with the name and is only indented.
  const std::string report = "ファイルが見つかりません(ERR=53)";
  const struct {
    const char* name;
    std::vector<std::string> reasons;
    std::vector<std::string> tool_lines;
    std::optional<std::string> encoding;
    std::string said;
  } cases[] = {
      {"the host tool's refusal, then sashirok's report",
       {report},
       {refusal},
       std::nullopt,
       "sashirok-batch: 棋譜の誤り: g/a.kif:12行目: 5手目: ９九に駒がありません\n"
       "  sashirok: ファイルが見つかりません(ERR=53)\n"},
      {"the record's character set before all",
       {report},
       {refusal},
       "EUC-JP",
       "sashirok-batch: g/a.kif: the record seems to be in EUC-JP, which is neither Shift-JIS "
       "nor UTF-8: convert it first, with 'iconv -f EUC-JP -t UTF-8' or 'nkf -s'\n"
       "  棋譜の誤り: g/a.kif:12行目: 5手目: ９九に駒がありません\n"
       "  sashirok: ファイルが見つかりません(ERR=53)\n"},
      {"sashirok alone: its report leads, the warnings under it",
       {"ディスクに書き込むスペースがありません(ERR=61)"},
       {warning},
       std::nullopt,
       "sashirok-batch: g/a.kif: ディスクに書き込むスペースがありません(ERR=61)\n"
       "  fumenout: 警告: g/a.kif: 手合割「香落ち」は KI2 棋譜に書けません\n"},
      {"a refusal that names no record gets its path",
       {report, "sashirok ended with status 3"},
       {"fumenout: 一覧を書けません: /tmp/SB/W0/BATCHREC.TXT: 入出力エラーです"},
       std::nullopt,
       "sashirok-batch: g/a.kif: 一覧を書けません: /tmp/SB/W0/BATCHREC.TXT: 入出力エラーです\n"
       "  sashirok: ファイルが見つかりません(ERR=53)\n"
       "  sashirok ended with status 3\n"},
      {"what comes from outside is shown escaped",
       {report},
       {"fumenout: 棋譜の誤り: g/a.kif:1行目: 「\x1B[2J」"},
       std::nullopt,
       "sashirok-batch: 棋譜の誤り: g/a.kif:1行目: 「\\033[2J」\n"
       "  sashirok: ファイルが見つかりません(ERR=53)\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure_report("g/a.kif", c.reasons, c.tool_lines, c.encoding), c.said) << c.name;
    // The expected value comes from the first tool line alone, so each case needs at least one,
    // and a case mixing warnings and refusals would have to put a refusal first.
    EXPECT_EQ(tool_refused(c.tool_lines), c.tool_lines[0].find("警告") == std::string::npos)
        << c.name;
  }
}

}  // namespace
}  // namespace sashirok::batch
