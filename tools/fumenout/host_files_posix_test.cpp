// run_tool over the POSIX host's files, in real temporary directories: the
// entries a user meets there (case, links, names that only cut down to the
// listing's, forms of characters past ASCII) and the listing put in place.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "helpers/tool_run.h"
#include "host_files.h"

namespace sashirok::fumenout {
namespace {

namespace fs = std::filesystem;
using helpers::ToolRun;
using helpers::ToolStatus;

// Reads in binary, so "\r\n" and Shift-JIS bytes compare exactly. A file that cannot be opened
// gives an empty string, the same as an empty file.
std::string contents_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write(const fs::path& path, std::string_view bytes) {
  // The stream is a temporary, flushed and closed at the end of this statement, so the file is
  // complete before the tool runs. An existing file is cut to nothing first.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string testdata(const std::string& name) {
  return contents_of(fs::path(FUMENOUT_TESTDATA) / name);
}

// The host's files, the record directory found as the path names it.
class NamedPaths : public HostToolFiles {
 public:
  // The record directory is asked for as "DIR/.".
  std::optional<std::string> host_path_of(std::string_view path) override {
    // "/tmp/x/." becomes "/tmp/x"; a path without that ending comes back unchanged.
    return std::string(path.ends_with("/.") ? path.substr(0, path.size() - 2) : path);
  }
};

// A directory of its own for each test, and host paths that are the names.
class ToolRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, not a pointer to a literal, because mkdtemp puts the chosen characters
    // over the X's in place.
    char name[] = "/tmp/fumenout-test-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    directory_ = name;
  }
  void TearDown() override { fs::remove_all(directory_); }

  // Takes the record's name without an extension, as the tool does. With the default "g" the
  // listing is G.TXT.
  ToolRun run(const std::string& name = "g") {
    NamedPaths files;
    return helpers::run_tool((directory_ / name).string(), files);
  }
  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory_))
      names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted by byte to be compared with a fixed
    // list. Capitals come first: "G.TXT" stands before "g.kif". Subdirectories and links are
    // listed too.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string path(const std::string& name) const { return (directory_ / name).string(); }

  fs::path directory_;
};

TEST_F(ToolRunTest, EveryEntryThatCouldBeTheListingGoesBeforeAnythingElse) {
  // Each is named G.TXT, case aside, so the conversion run could open any of
  // them as the listing; the link goes itself, not what it leads to.
  const std::vector<std::string> old_listings = {"g.txt", "G.TXT", "g.Txt"};
  const std::string link = "G.tXt";
  // Longer names that only cut down to G.TXT, and one with no form at all:
  // the user's files, which the run never opens.
  const std::vector<std::string> users = {"g.txtold", "G.TxTbak", "g.txt_notes", "g.txt.old"};
  // `left` holds what should remain besides the user's files and "keep", which are the same in
  // each case. Only the first case converts; in the others the old listings must be gone although
  // no new one takes their place.
  struct Case {
    const char* what;
    std::string record_name;
    std::string record;
    std::vector<std::string> left;
  } const cases[] = {
      {"converted", "g.kif", testdata("even.kif"), {"G.TXT", "g.kif"}},
      {"no record", "other.kif", testdata("even.kif"), {"other.kif"}},
      {"malformed", "g.csa", "PI8\n+\n", {"g.csa"}},
      {"empty KIF", "g.kif", "", {"g.kif"}},
  };
  for (const Case& c : cases) {
    // Starts each case from an empty directory, so a listing made by one case cannot pass for an
    // old one in the next. The entries differ only in case, so the test needs a file system that
    // tells case apart.
    fs::remove_all(directory_);
    fs::create_directories(directory_ / "keep");
    for (const std::string& name : old_listings) write(directory_ / name, "an old listing\r\n");
    write(directory_ / "keep" / "target", "kept");
    // The target is relative to the link's own directory, so it leads to the "kept" file. Removing
    // through the link would lose that file, which the check after the run would show.
    fs::create_symlink("keep/target", directory_ / link);
    for (const std::string& name : users) write(directory_ / name, "the user's");
    write(directory_ / c.record_name, c.record);
    run();
    std::vector<std::string> left = c.left;
    left.insert(left.end(), users.begin(), users.end());
    left.push_back("keep");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(files(), left) << c.what;
    for (const std::string& name : users)
      EXPECT_EQ(contents_of(directory_ / name), "the user's") << name;
    EXPECT_EQ(contents_of(directory_ / "keep" / "target"), "kept") << c.what;
    // True only after the case that converts; for the others the comparison of names has already
    // shown that no G.TXT is left. The opening bytes differ from "an old listing", so they prove
    // that the file was written anew.
    if (fs::exists(directory_ / "G.TXT")) {
      EXPECT_FALSE(fs::is_symlink(directory_ / "G.TXT"));
      EXPECT_TRUE(contents_of(directory_ / "G.TXT").starts_with("\x90\xE6\x8E\xE8\x81\x46"));
    }
  }
}

// The listing is never written through a link: one under the listing's own
// name is replaced by the listing, and one under the temporary file's name
// is passed over for another name.
TEST_F(ToolRunTest, TheListingIsNeverWrittenThroughALink) {
  fs::create_directory(directory_ / "keep");
  write(directory_ / "keep" / "target", "kept");
  fs::create_symlink("keep/target", directory_ / "G.TXT");
  const std::string listing = (directory_ / "G.TXT").string();
  // Must spell the name exactly as replace_file builds it for attempt 0, process id included. With
  // any other spelling the link would not be in the way, and the test would pass without trying
  // the second name.
  const std::string first_temporary = listing + "." + std::to_string(::getpid()) + "-0.tmp";
  // A dangling link: keep/made does not exist, so opening through the link would create it. Its
  // absence afterwards shows that the link was not followed.
  fs::create_symlink("keep/made", first_temporary);
  EXPECT_EQ(HostToolFiles().replace_file(listing, "listing"), 0);
  EXPECT_FALSE(fs::is_symlink(directory_ / "G.TXT"));
  EXPECT_EQ(contents_of(directory_ / "G.TXT"), "listing");
  EXPECT_EQ(contents_of(directory_ / "keep" / "target"), "kept");
  EXPECT_FALSE(fs::exists(directory_ / "keep" / "made"));
  // The link still stands, since replace_file renames or removes only the temporary name it
  // created itself, here the one ending in "-1.tmp".
  EXPECT_TRUE(fs::is_symlink(first_temporary));
}

TEST_F(ToolRunTest, FindsTheRecordByExtensionInOrderAndTheExactNameFirst) {
  // Run with "g", these show .kif going before .kifu and .kifu before .csa, whatever order the
  // files were made in.
  struct Case {
    std::vector<std::string> records;
    std::string read;
  } const cases[] = {
      {{"g.csa", "g.kifu", "g.kif"}, "g.kif"},
      {{"g.csa", "g.kifu"}, "g.kifu"},
      {{"G.CSA"}, "G.CSA"},
      {{"G.KIF", "g.kif"}, "g.kif"},   // named exactly
      {{"G.KIF", "g.Kif"}, "G.KIF"},   // else the first in byte order
      {{"g.kifx", "g.csa"}, "g.csa"},  // G.KIF too, but no record's extension
  };
  for (const Case& c : cases) {
    fs::remove_all(directory_);
    fs::create_directory(directory_);
    // Each record is malformed at a line of its own number, so the message
    // tells which one was read.
    for (std::size_t i = 0; i < c.records.size(); ++i)
      write(directory_ / c.records[i], std::string(i, '\n') + "PI\n+\nX\n");
    const ToolRun outcome = run();
    // An assertion that stops the test, because the next line indexes the first message.
    ASSERT_EQ(outcome.messages.size(), 1u);
    // The colon after the path matters: without it, a message about g.kifu would also match the
    // expected g.kif.
    EXPECT_TRUE(outcome.messages[0].starts_with("棋譜の誤り: " + path(c.read) + ":"))
        << outcome.messages[0];
  }
}

TEST_F(ToolRunTest, EntriesOfOneFormAreTakenByTheSameRuleWhetherPlainAsciiOrNot) {
  // U+203E has the Shift-JIS form of "~", so "‾g.kif" and "~G.KIF" share the
  // form ~G.KIF, and "‾g.kif" is even spelled exactly as the name "~g".
  struct Case {
    std::string name;  // Shift-JIS
    std::vector<std::string> old_listings;
    std::vector<std::string> records;
    std::string read;
  } const cases[] = {
      {"~g", {"‾g.txt", "~G.tXt"}, {"~G.KIF", "‾g.kif"}, "‾g.kif"},  // exact, though later
      {"~g", {"‾G.TXT"}, {"~G.KIF", "‾G.KIF"}, "~G.KIF"},            // neither: first in byte order
      {"~g", {}, {"‾g.kif", "~g.kif"}, "~g.kif"},                    // both exact
      {"~g", {}, {"~g.csa", "‾G.Kif"}, "‾G.Kif"},                    // .kif before .csa
      {"\x8A\xFB\x95\x88", {"棋譜.TXT", "棋譜.txt"}, {"棋譜.KIF", "棋譜.kif"}, "棋譜.kif"},
  };
  for (const Case& c : cases) {
    fs::remove_all(directory_);
    fs::create_directory(directory_);
    for (const std::string& name : c.old_listings) write(directory_ / name, "an old listing\r\n");
    for (std::size_t i = 0; i < c.records.size(); ++i)
      write(directory_ / c.records[i], std::string(i, '\n') + "PI\n+\nX\n");
    const ToolRun outcome = run(c.name);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_TRUE(outcome.messages[0].starts_with("棋譜の誤り: " + path(c.read) + ":"))
        << outcome.messages[0];
    // Only the records remain: every old listing is removed, including those spelled with "‾", and
    // a malformed record yields no new one.
    std::vector<std::string> left = c.records;
    std::sort(left.begin(), left.end());
    EXPECT_EQ(files(), left) << c.read;
  }
}

TEST_F(ToolRunTest, ANameThatDoesNotFitEightDotThreeIsRefusedByName) {
  // The name has 13 bytes, and cut to 8 it becomes "20240501", which is the other record here.
  // Both are valid games, so reading the wrong one would succeed without a word; hence the
  // refusal.
  write(directory_ / "20240501_taro.kif", testdata("even.kif"));
  write(directory_ / "20240501.kif", testdata("even.kif"));
  const ToolRun outcome = run("20240501_taro");
  EXPECT_EQ(outcome.status, ToolStatus::failed);
  ASSERT_EQ(outcome.messages.size(), 1u);
  EXPECT_EQ(outcome.messages[0],
            "棋譜の名前「20240501_taro」は 8.3 形式に収まりません（名前は 8 バイトまで、点なし）: "
            "古いシステムの規則では「20240501」で探すことになり、別の棋譜と取り違えかねないので読み"
            "ません。名前を短くするか、sashirok-batch で変換してください");
  EXPECT_EQ(files(), (std::vector<std::string>{"20240501.kif", "20240501_taro.kif"}));
  // Short enough, but each has a dot in the name part, even if nothing follows it. Finding the
  // text at position 0 means that the message begins with it.
  for (const std::string name : {"game.1", "game."})
    EXPECT_EQ(run(name).messages.at(0).find("棋譜の名前「" + name + "」は 8.3 形式に収まりません"),
              0u)
        << name;
}

TEST_F(ToolRunTest, AKifWithNoKifInItIsRefused) {
  std::string binary;
  // Repeatable noise: 251 is prime and does not divide 7919, so each run of 251 bytes holds every
  // value from 0 to 250 once, starting 13, 151. Zero bytes, line ends and bytes past ASCII are all
  // among them.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919 + 13) % 251);
  for (const std::string& bytes :
       {std::string(), binary, std::string("\r\n\r\n"), std::string("開始日時：2024/05/01\r\n")}) {
    write(directory_ / "g.kif", bytes);
    const ToolRun outcome = run();
    EXPECT_EQ(outcome.status, ToolStatus::failed);
    // The message names the file but no line, as no single line is at fault. A header alone, the
    // last input, is refused like an empty file.
    EXPECT_EQ(outcome.messages, std::vector<std::string>{"棋譜の誤り: " + path("g.kif") +
                                                         ": KIF の棋譜として読める行がありません"});
    EXPECT_EQ(files(), std::vector<std::string>{"g.kif"});
  }
}

// UTF-16 with its byte-order mark, in either byte order.
std::string utf16(std::u16string_view text, bool big_endian) {
  // The mark is U+FEFF in the same byte order as the text after it.
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    // Works on code units, so a character beyond 16 bits goes out as two swapped units: 𠮷 is D842
    // DFB7, or 42 D8 B7 DF in little-endian order.
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return bytes;
}

TEST_F(ToolRunTest, ReadsUtf16WithItsByteOrderMark) {
  for (const bool big_endian : {false, true}) {
    write(directory_ / "g.kif",
          utf16(u"先手：甲𠮷\r\n後手：乙\r\n   1 ７六歩(77)\r\n", big_endian));
    const ToolRun outcome = run();
    // The message is looked up only if the check fails, so a conversion without messages does not
    // throw here.
    EXPECT_EQ(outcome.status, ToolStatus::converted) << outcome.messages.at(0);
    const std::string listing = contents_of(directory_ / "G.TXT");
    // 𠮷 has no Shift-JIS form.
    EXPECT_TRUE(listing.starts_with("\x90\xE6\x8E\xE8\x81\x46\x8D\x62\x81\xAC\r\n")) << big_endian;
  }
  // Dropping the first two bytes removes the mark and leaves the little-endian text whole, so the
  // missing mark is the only thing wrong.
  write(directory_ / "g.kif", utf16(u"先手：甲\r\n1 ７六歩(77)\r\n", false).substr(2));
  EXPECT_EQ(run().messages.at(0),
            "棋譜の誤り: " + path("g.kif") +
                ": UTF-16 の棋譜にはバイト順マークが要ります（バイト順マーク付きの UTF-16、UTF-8 "
                "か Shift-JIS で保存してください）");
  // One byte more makes the count odd: a mark of 2, four characters of 2 and a single byte, 11 in
  // all, so the last unit is half there.
  write(directory_ / "g.kif", utf16(u"先手：甲", false) + std::string(1, '\0'));
  EXPECT_EQ(run().messages.at(0),
            "棋譜の誤り: " + path("g.kif") + ":1行目: UTF-16 の文字が途中で切れています");
}

TEST_F(ToolRunTest, SaysOnceOfEachKindWhatTheKi2RecordCannotHoldAndStillWritesTheListing) {
  // The even-game position spelled out row by row. It must count as the same start as "PI", so the
  // case using it expects no warning.
  const std::string rows =
      "P1-KY-KE-GI-KI-OU-KI-GI-KE-KY\nP2 * -HI *  *  *  *  * -KA * \n"
      "P3-FU-FU-FU-FU-FU-FU-FU-FU-FU\nP4 *  *  *  *  *  *  *  *  * \n"
      "P5 *  *  *  *  *  *  *  *  * \nP6 *  *  *  *  *  *  *  *  * \n"
      "P7+FU+FU+FU+FU+FU+FU+FU+FU+FU\nP8 * +KA *  *  *  *  * +HI * \n"
      "P9+KY+KE+GI+KI+OU+KI+GI+KE+KY\n";
  const std::string handicap =
      "手合割「二枚落ち」は KI2 棋譜に書けません（KI2 棋譜は平手の対局として読まれます）";
  const std::string unnamed =
      "駒落ちは KI2 棋譜に書けません（KI2 棋譜は平手の対局として読まれます）";
  const std::string position =
      "平手以外の開始局面（盤面図や CSA の局面）は KI2 棋譜に書けません（KI2 "
      "棋譜は平手の初形から読まれます）";
  const std::string variations = "変化は KI2 棋譜に書けません（本譜だけを書きます）";
  const std::string comments = "コメントは KI2 棋譜に書けません（省きます）";
  // Seven full-width characters take 14 bytes, over the 12 allowed; without 「不成」 five remain,
  // which take 10.
  const std::string shortened =
      "1手目の ５二銀右上不成 は12バイトを超えるので、「不成」を省いて ５二銀右上 と書きました";
  struct Case {
    const char* what;
    std::string name;
    std::string record;
    std::vector<std::string> warnings;
  } const cases[] = {
      {"even game, no comments", "g.csa", "PI\n+\n+7776FU\n", {}},
      {"the usual position as rows", "g.csa", rows + "+\n+7776FU\n'\n'CSA encoding=UTF-8\n", {}},
      {"a handicap by name", "g.kifu", testdata("handicap.kifu"), {handicap}},
      {"下手 and 上手 alone", "g.kif", "下手：甲\n上手：乙\n   1 ７六歩(77)\n", {unnamed}},
      {"pieces off the PI line", "g.csa", "PI82HI\n-\n-5142OU\n", {unnamed}},
      {"a board diagram", "g.kif", testdata("diagram.kif"), {position, shortened}},
      {"a CSA position", "g.csa", "P-51OU\nP+59OU\n+\n+5958OU\n", {position}},
      {"variations and comments, each said once",
       "g.kif",
       "*対局前の注釈\n   1 ７六歩(77)+\n*一手目の注釈\n   2 ３四歩(33)\n*また\n変化：2手\n"
       "   2 ８四歩(83)\n",
       {variations, comments}},
      {"comments in CSA", "g.csa", "'対局の注釈\nPI\n+\n+7776FU\n'*指し手の注釈\n", {comments}},
  };
  for (const Case& c : cases) {
    fs::remove_all(directory_);
    fs::create_directory(directory_);
    write(directory_ / c.name, c.record);
    const ToolRun outcome = run();
    EXPECT_EQ(outcome.status, ToolStatus::converted) << c.what;
    std::vector<std::string> expected;
    // Built from the case's own file name, since the records differ in extension and each warning
    // names the file it is about.
    for (const std::string& warning : c.warnings)
      expected.push_back("警告: " + path(c.name) + ": " + warning);
    // Compares the whole list, so a repeated, extra or reordered warning fails. The record with
    // three comments and a variation must give just two messages, the variation first.
    EXPECT_EQ(outcome.messages, expected) << c.what;
    EXPECT_TRUE(fs::exists(directory_ / "G.TXT")) << c.what;
  }
}

TEST_F(ToolRunTest, AStartingPositionNoGameReachesIsWarnedOfAndRead) {
  // In turn: a pawn on the last rank, two pawns of one side on file 1, a single king, and a third
  // rook in hand beside the two of the full set. An empty `warning` marks the position that is
  // read without this complaint.
  struct Case {
    std::string record;
    std::string warning;
  } const cases[] = {
      {"P+11FU\nP+59OU\nP-51OU\n+\n+5958OU\n", "開始局面の１一の歩はその先動けません"},
      {"P+17FU16FU\nP+59OU\nP-51OU\n+\n+1615FU\n", "開始局面の１筋に先手の歩が二枚あります"},
      {"P+59OU\n+\n+5958OU\n", ""},  // one king only: a problem's usual form
      {"PI\nP+00HI\n+\n+7776FU\n", "開始局面の飛が多すぎます"},
  };
  for (const Case& c : cases) {
    write(directory_ / "g.csa", c.record);
    const ToolRun outcome = run();
    EXPECT_EQ(outcome.status, ToolStatus::converted) << c.record;
    // One message comes even with the single king, so the warning tested here is the second one,
    // at index 1.
    ASSERT_EQ(outcome.messages.size(), c.warning.empty() ? 1u : 2u) << c.record;
    if (!c.warning.empty()) {
      EXPECT_EQ(outcome.messages[1], "警告: " + path("g.csa") + ": " + c.warning +
                                         "（対局では現れない局面ですが、そのまま読みます）");
    }
  }
}

TEST_F(ToolRunTest, AListingThatCannotBeWrittenLeavesNothingBehind) {
  write(directory_ / "g.kif", testdata("even.kif"));
  fs::create_directory(directory_ / "G.TXT");
  // With an entry inside, G.TXT can be removed neither as a file nor as an empty directory, so
  // clearing the old listing has to fail.
  fs::create_directory(directory_ / "G.TXT" / "x");
  const ToolRun outcome = run();
  EXPECT_EQ(outcome.status, ToolStatus::failed);
  EXPECT_TRUE(outcome.messages.at(0).starts_with("古い一覧を消せません: " + path("G.TXT")));
  // The exact list also rules out a leftover temporary file, whose name would begin with "G.TXT.".
  EXPECT_EQ(files(), (std::vector<std::string>{"G.TXT", "g.kif"}));
}

}  // namespace
}  // namespace sashirok::fumenout
