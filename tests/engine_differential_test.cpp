// The conversion in one process against the separate programs: every record
// of the test data and the example, and records of each kind that once went
// wrong or that a hostile user might give, through both: the KI2 record, the
// system's report and what the helpers said must be the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/host_text.h"
#include "engine_differential_test_support.h"
#include "program_world_test_support.h"

namespace sashirok::test {
namespace {

using namespace std::string_literals;

struct Case {
  std::string what;
  engine::RecordFormat format;
  std::string record;
};

std::string contents_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<Case> cases() {
  using engine::RecordFormat;
  std::vector<Case> all;
  for (const char* directory : {SASHIROK_RECORD_TESTDATA, SASHIROK_EXAMPLE_RECORDS})
    for (const auto& entry : fs::directory_iterator(directory))
      if (const auto format = engine::format_of_extension(entry.path().extension().string()))
        all.push_back({entry.path().filename().string(), *format, contents_of(entry.path())});
  // Names and moves that once went wrong, and records a user may give.
  for (const std::string name :
       {"  山田　太郎　 ", "Yamada, Taro", "\"Taro\"", "Taro \"the, Great\"", "名人,九段,竜王",
        "tab\tand", "絵文字😀", "abcdef▲", "abcdef▽xyz,1", "abcde＝｣", "esc\033[2Jname"})
    all.push_back({"name " + name, RecordFormat::kifu, "先手：" + name + "\n後手：乙\n1 ７六歩(77)\n"});
  std::string walk;
  const char* const steps[] = {"５八玉(59)", "５二玉(51)", "５九玉(58)", "５一玉(52)"};
  for (int move = 1; move <= 2000; ++move)
    walk += std::to_string(move) + " " + steps[(move - 1) % 4] + "\n";
  const std::vector<Case> more = {
      {"relative words, 同 and drops", RecordFormat::csa,
       "P+59OU63GI43GI41GI28HI88HI00KI\nP-51OU52FU00KA\n+\n+4352NG\n-5152OU\n+2858HI\n"
       "-0055KA\n+0053KI\n-5253OU\n+8878HI\n"},
      {"padded CSA moves and comments after commas", RecordFormat::csa,
       "PI\n+\n+7776FU  ,T0       ,'T0      ,'7776   ,'   1\n-3334FU ,T1\n"},
      {"a position no game reaches", RecordFormat::csa,
       "P+17FU16FU\nP+59OU\nP-51OU\n+\n+1615FU\n"},
      {"three bishops and a move past 12 bytes", RecordFormat::csa,
       "P+11KA31KA13KA59OU\nP-51OU\n+\n+1122KA\n"},
      {"a handicap", RecordFormat::kif, "手合割：香落ち\n下手：甲\n上手：乙\n1 ５二玉(51)\n"},
      {"variations and comments", RecordFormat::kif,
       "*注釈\n1 ７六歩(77)+\n2 ３四歩(33)\n変化：2手\n2 ８四歩(83)\n"},
      {"UTF-16", RecordFormat::kif,
       std::string("\xFF\xFE"
                   "1\0 \0\x17\xFF\x6D\x51\x69\x6B(\0"
                   "7\0"
                   "7\0)\0",
                   20)},
      {"a long game", RecordFormat::kif, walk},
      {"an impossible move", RecordFormat::csa, "PI\n+\n+7775FU\n"},
      {"a short PI line", RecordFormat::csa, "PI8\n+\n"},
      {"control bytes and a NUL in a line", RecordFormat::csa,
       "PI\n+\n+7776FU\033]0;OWNED\007\0rest\n"s},
      {"nothing", RecordFormat::kif, ""},
      {"a byte-order mark alone", RecordFormat::kif, "\xEF\xBB\xBF"},
      {"EUC-JP", RecordFormat::kif, "\xC0\xE8\xBC\xEA\xA1\xA7\xBB\xB3\xC5\xC4\n1 \xA3\xB7\xCF\xBB\n"},
      {"not UTF-8 in a .kifu", RecordFormat::kifu, "\x90\xE6\x8E\xE8\x81\x46\n"},
      {"a Ctrl-Z in the middle", RecordFormat::csa, "PI\n+\n+7776FU\n\x1A-3334FU\n"},
      // A name the listing cannot hold as one item: the system's own length
      // failure, with the KI2 record as the failure leaves it.
      {"a name past 32,767 bytes", RecordFormat::kifu,
       "先手：" + std::string(40000, 'a') + "\n1 ７六歩(77)\n"},
  };
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

TEST(EngineDifferential, TheConversionInOneProcessIsTheSeparatePrograms) {
  const std::vector<Case> all = cases();
  ASSERT_GE(all.size(), 30u);
  int converted = 0;
  for (const Case& c : all) {
    SCOPED_TRACE(c.what);
    const engine::Conversion conversion = engine::convert(c.record, c.format);
    const ProgramResult programs = through_programs(c.record, c.format);
    EXPECT_EQ(conversion.ki2, programs.ki2);
    EXPECT_EQ(conversion.report, programs.report);
    EXPECT_EQ(platform::sjis_to_utf8(conversion.tool_text), programs.said);
    EXPECT_EQ(conversion.converted, programs.report.empty() && programs.ki2.has_value());
    if (conversion.converted) ++converted;
    std::fprintf(stderr, "DBG %s conv=%d fails=%zu said=%zu ki2=%zu\n", c.what.c_str(), conversion.converted, conversion.failures.size(), programs.said.size(), programs.ki2 ? programs.ki2->size() : 0);
  }
  // Both kinds of end are among the cases.
  EXPECT_GT(converted, 10);
  EXPECT_LT(converted, static_cast<int>(all.size()) - 5);
}

}  // namespace
}  // namespace sashirok::test
