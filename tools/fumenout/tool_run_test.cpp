/*
 * Runs the whole tool on real files in a temporary directory and looks at the status, the messages
 * and the files left behind. The fixture always converts a record called "g", with host paths
 * equal to the names given. Listings are judged through the filter model, compared with expected
 * lines kept beside the test records. The failing cases also check that no old or half-written
 * listing survives.
 */
#include "tool_run.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "filter_model.h"
#include "platform/posix/terminal_text.h"

namespace sashirok::fumenout {
namespace {

namespace fs = std::filesystem;

// Read as binary so that CR LF reaches the tests unchanged.
std::string contents_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write(const fs::path& path, std::string_view bytes) {
  // The stream is a temporary that closes at the end of the statement, so the bytes are in place
  // before the tool runs.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A directory of its own for each test, and host paths that are the names.
class ToolRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/fumenout-test-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    directory_ = name;
  }
  void TearDown() override { fs::remove_all(directory_); }

  void put_record(const std::string& testdata_name, const std::string& as) {
    fs::copy_file(fs::path(FUMENOUT_TESTDATA) / testdata_name, directory_ / as);
  }
  // The path has no extension, as run_tool adds each one itself. Names pass unchanged, so the
  // listing is "g.txt" in lower case.
  ToolRun run_g() {
    return run_tool((directory_ / "g").string(),
                    [](std::string_view name) { return std::string(name); });
  }
  // What the conversion run would make of the listing.
  std::vector<std::string> filtered() {
    std::vector<std::string> lines;
    for (const std::string& line : test::filter_listing(contents_of(directory_ / "g.txt")))
      lines.push_back(posix::sjis_to_utf8(line));
    return lines;
  }
  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory_))
      names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path directory_;
};

TEST_F(ToolRunTest, WholeRecordsComeThroughTheFilterAsKi2) {
  for (const auto& [record, extension] : std::vector<std::pair<std::string, std::string>>{
           {"even.kif", ".kif"},        // Shift-JIS, CR LF
           {"even.csa", ".csa"},        // the same game in CSA
           {"handicap.kifu", ".kifu"},  // UTF-8, two pieces off
           {"diagram.kif", ".kif"},     // UTF-8 with a byte-order mark, a board diagram
       }) {
    // Emptied for each case, since a "g.kif" left from the one before would be found ahead of
    // "g.csa".
    fs::remove_all(directory_);
    fs::create_directory(directory_);
    put_record(record, "g" + extension);
    const ToolRun run = run_g();
    EXPECT_EQ(run.status, Status::converted) << record;
    // The name is cut at its first dot, so even.kif and even.csa are both held to even.expected
    // and must give the same lines.
    const std::string expected = record.substr(0, record.find('.')) + ".expected";
    EXPECT_EQ(filtered(), lines_of(contents_of(fs::path(FUMENOUT_TESTDATA) / expected))) << record;
    EXPECT_EQ(files(), (std::vector<std::string>{"g" + extension, "g.txt"})) << record;
  }
}

TEST_F(ToolRunTest, TheListingIsShiftJisWithCrLfAndNothingElse) {
  put_record("even.kif", "g.kif");
  run_g();
  const std::string listing = contents_of(directory_ / "g.txt");
  ASSERT_TRUE(listing.ends_with("\r\n"));
  std::size_t lines = 0;
  // Looks at the byte before each LF, then steps past that LF so the search finds the next one.
  for (std::size_t at = 0; (at = listing.find('\n', at)) != std::string::npos; ++at) {
    EXPECT_EQ(listing[at - 1], '\r');
    ++lines;
  }
  // Two name lines and 41 more. As many items as lines means that no line splits in the reader.
  EXPECT_EQ(lines, 2u + 41u);
  EXPECT_EQ(test::read_items(listing).size(), lines);
}

// With .kifu and .csa present the name comes from the .kifu record. Adding a .kif changes the name
// on the next run, which also shows that the earlier listing is replaced.
TEST_F(ToolRunTest, KifIsTakenBeforeKifuAndCsa) {
  put_record("handicap.kifu", "g.kifu");
  put_record("even.csa", "g.csa");
  run_g();
  EXPECT_EQ(filtered().front(), "先手：下手の人");
  put_record("diagram.kif", "g.kif");
  run_g();
  EXPECT_EQ(filtered().front(), "先手：甲");
}

TEST_F(ToolRunTest, AMissingRecordLeavesNoListing) {
  write(directory_ / "g.txt", "an old listing\r\n");
  const ToolRun run = run_g();
  EXPECT_EQ(run.status, Status::failed);
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_EQ(run.messages[0],
            "棋譜が見つかりません: " + (directory_ / "g").string() + " (.kif .kifu .csa)");
  // The old listing must go even though no record was found to replace it.
  EXPECT_TRUE(files().empty());
}

TEST_F(ToolRunTest, AMalformedRecordIsToldByLineAndLeavesNoListing) {
  write(directory_ / "g.kif", "先手：甲\r\n   1 ７六歩(77)\r\n   2 ７五歩(76)\r\n");
  write(directory_ / "g.txt", "an old listing\r\n");
  const ToolRun run = run_g();
  EXPECT_EQ(run.status, Status::failed);
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_EQ(run.messages[0], "棋譜の誤り: " + (directory_ / "g.kif").string() +
                                 ":3行目: 2手目: ７六の駒は後手の駒ではありません");
  EXPECT_EQ(files(), std::vector<std::string>{"g.kif"});
}

TEST_F(ToolRunTest, AKifuRecordMustBeUtf8) {
  write(directory_ / "g.kifu", "先手：甲\n後手：\x90\xE6\n");
  const ToolRun run = run_g();
  EXPECT_EQ(run.status, Status::failed);
  EXPECT_EQ(run.messages.at(0), "棋譜の誤り: " + (directory_ / "g.kifu").string() +
                                    ":2行目: UTF-8 の文字として読めないバイトがあります");
}

TEST_F(ToolRunTest, WarnsOfAMoveItShortened) {
  put_record("diagram.kif", "g.kif");
  const ToolRun run = run_g();
  // A shortened move is only a warning: the run still counts as converted.
  EXPECT_EQ(run.status, Status::converted);
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_TRUE(run.messages[0].starts_with("警告: " + (directory_ / "g.kif").string() +
                                          ": 1手目の ５二銀右上不成"));
}

TEST_F(ToolRunTest, AListingThatCannotBeWrittenLeavesNothingBehind) {
  put_record("even.kif", "g.kif");
  // A directory in the listing's place makes the final replacement fail. It is no regular file, so
  // the clean-up leaves it, and the list of files below would show a temporary file left over.
  fs::create_directory(directory_ / "g.txt");
  const ToolRun run = run_g();
  EXPECT_EQ(run.status, Status::failed);
  EXPECT_TRUE(
      run.messages.at(0).starts_with("一覧を書けません: " + (directory_ / "g.txt").string()));
  EXPECT_EQ(files(), (std::vector<std::string>{"g.kif", "g.txt"}));
}

}  // namespace
}  // namespace sashirok::fumenout
