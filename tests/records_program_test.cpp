// Whole conversions through the three real programs: sashirok, the bundled
// command processor and the bundled host tool, over every record of the host
// tool's test data and over records of each kind that once went wrong.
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

// The expected files hold UTF-8 with LF; the KI2 record is Shift-JIS with
// CR LF. Only what these records hold needs converting back.
std::string utf8_of(const std::string& sjis) {
  std::string text;
  const fs::path in = fs::temp_directory_path() / ("records-sjis-" + std::to_string(::getpid()));
  std::ofstream(in, std::ios::binary) << sjis;
  FILE* pipe = ::popen(("iconv -f CP932 -t UTF-8 " + in.string()).c_str(), "r");
  char buffer[4096];
  for (std::size_t got; pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    text.append(buffer, got);
  if (pipe) ::pclose(pipe);
  fs::remove(in);
  std::string lf;
  for (const char c : text)
    if (c != '\r') lf += c;
  return lf;
}

class RecordsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.write_file("sashirok.env", kWorldSettings);
    fs::create_directories(world_.root() / "sys");
    fs::copy_file(FUMENOUT_PROGRAM, world_.root() / "sys" / "fumenout");
    fs::create_directory(world_.root() / "rec");
    fs::create_directory(world_.root() / "ki2");
  }

  Outcome sashirok(const std::string& typed) {
    return world_.run(SASHIROK_PROGRAM, {}, typed,
                      {"COMSPEC=" SASHIROK_COMMAND_PROGRAM, "PATH=/usr/bin:/bin", "LANG=C.UTF-8"});
  }
  void put_record(const std::string& name, const std::string& bytes) {
    world_.write_file("rec/" + name, bytes);
  }
  std::vector<std::string> records_left() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(world_.root() / "rec"))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  ProgramWorld world_;
};

TEST_F(RecordsProgram, EveryRecordOfTheTestDataConvertsToItsExpectedKi2Record) {
  int records = 0;
  for (const auto& entry : fs::directory_iterator(FUMENOUT_TESTDATA)) {
    const fs::path record = entry.path();
    if (record.extension() == ".expected") continue;
    ++records;
    ProgramWorld world;
    world.write_file("sashirok.env", kWorldSettings);
    world.write_file("rec/g" + record.extension().string(), contents_of(record));
    fs::create_directories(world.root() / "sys");
    fs::create_directory(world.root() / "ki2");
    fs::copy_file(FUMENOUT_PROGRAM, world.root() / "sys" / "fumenout");
    const Outcome outcome =
        world.run(SASHIROK_PROGRAM, {}, "g\n",
                  {"COMSPEC=" SASHIROK_COMMAND_PROGRAM, "PATH=/usr/bin:/bin", "LANG=C.UTF-8"});
    EXPECT_EQ(outcome.exit_status, 0) << record;
    EXPECT_EQ(outcome.standard_output, "") << record;
    fs::path expected = record;
    expected.replace_extension(".expected");
    const std::optional<std::string> ki2 = world.read_file("ki2/G.KI2");
    ASSERT_TRUE(ki2) << record << ": " << outcome.standard_error;
    EXPECT_EQ(utf8_of(*ki2), contents_of(expected)) << record;
    EXPECT_FALSE(world.exists("rec/G.TXT")) << record;
  }
  EXPECT_GE(records, 4);
}

// Players' names come through the listing and the run's item reader whole,
// whatever they hold; and every kind of move text comes through its filter.
TEST_F(RecordsProgram, NamesAndMovesComeThroughWhole) {
  struct Case {
    std::string name;     // as the record gives it
    std::string through;  // the KI2 record's first line
  } const cases[] = {
      {"山田太郎", "先手：山田太郎"},
      {"  山田　太郎　 ", "先手：山田　太郎"},
      {"Yamada, Taro", "先手：Yamada, Taro"},
      {"\"Taro\"", "先手：\"Taro\""},
      {"Taro \"the, Great\"", "先手：Taro \"the， Great\""},
      {"名人,九段,竜王", "先手：名人,九段,竜王"},
      {"tab\tand", "先手：tab and"},
      {"絵文字😀", "先手：絵文字〓"},
      {"abcdef▲", "先手：abcdef ▲"},  // a marker at bytes 13-14
      {"abcdef▽xyz,1", "先手：abcdef ▽xyz,1"},
      {"abcde＝｣", "先手：abcde ＝｣"},  // 81 81 A3: a trail byte and a half-width ｣
  };
  for (const Case& c : cases) {
    put_record("g.kifu", "先手：" + c.name + "\n後手：乙\n1 ７六歩(77)\n");
    const Outcome outcome = sashirok("g\n");
    const std::optional<std::string> ki2 = world_.read_file("ki2/G.KI2");
    ASSERT_TRUE(ki2) << c.name << outcome.standard_error;
    EXPECT_EQ(utf8_of(*ki2), c.through + "\n後手：乙\n▲７六歩\n") << c.name;
  }
  // Moves of each length, relative words, 同 and drops.
  fs::remove(world_.root() / "rec" / "g.kifu");
  put_record("g.csa",
             "P+59OU63GI43GI41GI28HI88HI00KI\nP-51OU52FU00KA\n+\n+4352NG\n-5152OU\n+2858HI\n"
             "-0055KA\n+0053KI\n-5253OU\n+8878HI\n");
  const Outcome outcome = sashirok("g\n");
  const std::optional<std::string> ki2 = world_.read_file("ki2/G.KI2");
  ASSERT_TRUE(ki2) << outcome.standard_error;
  EXPECT_EQ(utf8_of(*ki2),
            "先手：\n後手：\n▲５二銀右上成\n▽同　玉\n▲５八飛右\n▽５五角\n▲５三金\n▽同　玉\n"
            "▲７八飛左\n");
}

// A record name with blanks reaches the host tool as it was typed: two
// blanks in a row, a blank at either end inside quotation marks.
TEST_F(RecordsProgram, BlanksInsideARecordNameComeThroughAsTyped) {
  const std::string record = contents_of(fs::path(FUMENOUT_TESTDATA) / "even.csa");
  struct Case {
    std::string typed;
    std::string record;  // as the host holds it
    std::string ki2;
  } const cases[] = {
      {"\"a  b\"\n", "a  b.csa", "A  B.KI2"},
      {"\" lead\"\n", " lead.csa", " LEAD.KI2"},
      {"\"tail \"\n", "tail .csa", "TAIL .KI2"},
  };
  for (const Case& c : cases) {
    put_record(c.record, record);
    put_record("a b.csa", "PI\n+\n+2726FU\n");  // what joined words would find
    const Outcome outcome = sashirok(c.typed);
    EXPECT_EQ(outcome.standard_output, "") << c.typed;
    const std::optional<std::string> ki2 = world_.read_file("ki2/" + c.ki2);
    ASSERT_TRUE(ki2) << c.typed << outcome.standard_error;
    EXPECT_NE(utf8_of(*ki2).find("▲７六歩\n▽８四歩\n"), std::string::npos) << c.typed;
    std::vector<std::string> left = {c.record, "a b.csa"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(records_left(), left) << c.typed;
    fs::remove(world_.root() / "rec" / c.record);
  }
}

// Records of each kind that once failed: each converts, with what it
// cannot carry said on standard error.
TEST_F(RecordsProgram, RecordsOfEachKindConvert) {
  struct Case {
    const char* what;
    std::string name;
    std::string record;
    std::string ki2;   // UTF-8, LF
    std::string said;  // part of what fumenout says
  } const cases[] = {
      {"a CSA move padded before its time", "g.csa", "PI\n+\n+7776FU  ,T0\n-3334FU ,T1\n",
       "先手：\n後手：\n▲７六歩\n▽３四歩\n", ""},
      {"a starting position no game reaches", "g.csa", "P+17FU16FU\nP+59OU\nP-51OU\n+\n+1615FU\n",
       "先手：\n後手：\n▲１五歩\n", "開始局面の１筋に先手の歩が二枚あります"},
      {"a handicap", "g.kif", "手合割：香落ち\n下手：甲\n上手：乙\n1 ５二玉(51)\n",
       "先手：甲\n後手：乙\n▽５二玉\n", "手合割「香落ち」は KI2 棋譜に書けません"},
      {"variations and comments", "g.kif",
       "*注釈\n1 ７六歩(77)+\n2 ３四歩(33)\n変化：2手\n2 ８四歩(83)\n",
       "先手：\n後手：\n▲７六歩\n▽３四歩\n", "変化は KI2 棋譜に書けません"},
      {"UTF-16 with its byte-order mark", "g.kif",
       std::string("\xFF\xFE"
                   "1\0 \0\x17\xFF\x6D\x51\x69\x6B(\0"
                   "7\0"
                   "7\0)\0",
                   20),
       "先手：\n後手：\n▲７六歩\n", ""},
  };
  for (const Case& c : cases) {
    put_record(c.name, c.record);
    const Outcome outcome = sashirok("g\n");
    EXPECT_EQ(outcome.standard_output, "") << c.what;
    const std::optional<std::string> ki2 = world_.read_file("ki2/G.KI2");
    ASSERT_TRUE(ki2) << c.what << outcome.standard_error;
    EXPECT_EQ(utf8_of(*ki2), c.ki2) << c.what;
    EXPECT_NE(outcome.standard_error.find(c.said), std::string::npos)
        << c.what << outcome.standard_error;
    fs::remove(world_.root() / "rec" / c.name);
    fs::remove(world_.root() / "ki2" / "G.KI2");
  }
}

// What fumenout refuses leaves no listing, so the run ends with 53 and never
// converts an old one.
TEST_F(RecordsProgram, ARefusedRecordNeverLetsAnOldListingThrough) {
  struct Case {
    const char* what;
    std::string name;
    std::string record;
    std::string typed;
    std::string said;
  } const cases[] = {
      {"a short PI line", "bad.csa", "PI8\n+\n", "bad\n", "PI の後の「8」が読めません"},
      {"a KIF with no KIF in it", "bad.kif", std::string("\x00\x01\x02\xFF", 4), "bad\n",
       "KIF の棋譜として読める行がありません"},
  };
  for (const Case& c : cases) {
    put_record(c.name, c.record);
    put_record("BAD.TXT", "\x90\xE6\x8E\xE8\x81\x46old\r\n");  // 先手：old
    const Outcome outcome = sashirok(c.typed);
    EXPECT_NE(outcome.standard_output.find("(ERR=53)"), std::string::npos) << c.what;
    EXPECT_NE(outcome.standard_error.find(c.said), std::string::npos) << c.what;
    EXPECT_FALSE(world_.exists("ki2/BAD.KI2")) << c.what;
    EXPECT_EQ(records_left(), std::vector<std::string>{c.name}) << c.what;
    fs::remove(world_.root() / "rec" / c.name);
  }
}

// A long name: fumenout says why, and the run ends as the old system's name
// rules have it (64, when the listing is opened).
TEST_F(RecordsProgram, ALongRecordNameIsToldByName) {
  put_record("20240501_taro.kif", contents_of(fs::path(FUMENOUT_TESTDATA) / "even.kif"));
  const Outcome outcome = sashirok("20240501_taro\n");
  EXPECT_NE(outcome.standard_error.find("棋譜の名前「20240501_taro」は 8.3 形式に収まりません"),
            std::string::npos)
      << outcome.standard_error;
  EXPECT_NE(outcome.standard_output.find("(ERR=64)"), std::string::npos);
}

}  // namespace
}  // namespace sashirok::test
