/*
 * Runs convert_job directly, with no pool and no pipes, on files in a test directory, and checks
 * both the Result and what is left on the disk. The fixture converts a sample game once through
 * the engine, and that output is what a placed or returned KI2 record is compared with. The tests
 * cover success with and without replacing, records the conversion refuses, and files that cannot
 * be read as records.
 */
#include "worker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "test_directory_test_support.h"
#include "helpers/tool_run.h"
#include "platform/host_text.h"

namespace sashirok::batch {
namespace {

namespace fs = std::filesystem;
using engine::RecordFormat;
using protocol::Job;
using protocol::Outcome;
using protocol::Result;

std::string contents_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `game_` must stay declared before `ki2_`: members are initialised in that order, and `ki2_` is
// made from `game_`. A sample that did not convert would throw from value() here, before any test
// body runs.
class ConvertJob : public ::testing::Test {
 protected:
  ConvertJob()
      : game_(contents_of(std::string(SASHIROK_SOURCE_DIR) + "/examples/records/game1.kif")),
        ki2_(engine::convert(game_, RecordFormat::kif).ki2.value()) {
    // Differs from the default 0644, so the mode check below shows that the setting reaches the
    // file.
    settings_.mode = 0640;
  }

  // `shown` differs from `path` on purpose, so that a message naming the wrong one is noticed. An
  // empty `output` stays empty instead of becoming the directory's path, since empty asks for the
  // bytes in the result.
  Job job(const std::string& record, const std::string& output = "") const {
    return Job{path(record), "games/" + record, RecordFormat::kif, std::nullopt,
               output.empty() ? std::string() : path(output)};
  }
  std::string path(const std::string& relative) const {
    return (directory_.path() / relative).string();
  }

  test::TestDirectory directory_;
  WorkerSettings settings_;
  std::string game_;
  std::string ki2_;
};

TEST_F(ConvertJob, TheKi2RecordIsPutIntoPlaceOrGivenBack) {
  directory_.write("g.kif", game_);
  Result result = convert_job(job("g.kif", "out/g.ki2"), settings_);
  EXPECT_EQ(result.outcome, Outcome::converted);
  EXPECT_TRUE(result.reasons.empty());
  EXPECT_EQ(directory_.read("out/g.ki2"), ki2_);
  struct stat info;
  ASSERT_EQ(::stat(path("out/g.ki2").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  // The bytes went to the file, so the result does not carry them as well.
  EXPECT_EQ(result.ki2, std::nullopt);

  // One that is there stays without -f, also when it appears meanwhile.
  directory_.write("old.ki2", "old");
  result = convert_job(job("g.kif", "old.ki2"), settings_);
  EXPECT_EQ(result.outcome, Outcome::exists);
  EXPECT_EQ(directory_.read("old.ki2"), "old");
  settings_.force = true;
  result = convert_job(job("g.kif", "old.ki2"), settings_);
  EXPECT_EQ(result.outcome, Outcome::converted);
  EXPECT_EQ(directory_.read("old.ki2"), ki2_);

  // Given back, from a file or from bytes brought along.
  result = convert_job(job("g.kif"), settings_);
  EXPECT_EQ(result.outcome, Outcome::converted);
  EXPECT_EQ(result.ki2, ki2_);
  // With the bytes in `record`, the empty path is not opened at all.
  result = convert_job(Job{"", "(standard input)", RecordFormat::kif, game_, ""}, settings_);
  EXPECT_EQ(result.ki2, ki2_);

  // Where it cannot go: nothing is left there.
  directory_.write("file", "");
  // "file" is a regular file, so no directory of that name can hold g.ki2 and the placing has to
  // fail.
  result = convert_job(job("g.kif", "file/g.ki2"), settings_);
  EXPECT_EQ(result.outcome, Outcome::failed);
  ASSERT_EQ(result.reasons.size(), 1u);
  EXPECT_EQ(result.reasons[0].rfind("cannot write the KI2 record: ", 0), 0u) << result.reasons[0];
  // The whole listing is compared, so a temporary file left behind by any of the conversions above
  // would show up as an extra name.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory_.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"file", "g.kif", "old.ki2", "out"}));
}

TEST_F(ConvertJob, AFailureIsJudgedAsARunOfSashirokIs) {
  std::string broken = game_;
  // The replacement has the same length, so every other byte of the record stays where it was and
  // only this one move is wrong.
  broken.replace(broken.find("(26)"), 4, "(99)");
  directory_.write("broken.kif", broken);
  const std::string utf8 = platform::sjis_to_utf8(game_);
  // 山田 in EUC-JP: the host tool reads it as Shift-JIS and refuses it.
  directory_.write("euc.kif", "\xBB\xB3\xC5\xC4\n1 \xA3\xB7\xCF\xBB\n");
  Result result = convert_job(job("broken.kif", "broken.ki2"), settings_);
  EXPECT_EQ(result.outcome, Outcome::failed);
  EXPECT_EQ(result.reasons, std::vector<std::string>{"ファイルが見つかりません(ERR=53)"});
  ASSERT_EQ(result.tool_lines.size(), 1u);
  // The record named as the user named it, not as the world did.
  EXPECT_EQ(result.tool_lines[0].rfind("fumenout: 棋譜の誤り: games/broken.kif:12行目: ", 0), 0u)
      << result.tool_lines[0];
  // The broken record is still Shift-JIS, so no other character set may be blamed for its failure.
  EXPECT_EQ(result.foreign_encoding, std::nullopt);
  EXPECT_FALSE(fs::exists(path("broken.ki2")));
  result = convert_job(job("euc.kif", "euc.ki2"), settings_);
  EXPECT_EQ(result.outcome, Outcome::failed);
  EXPECT_EQ(result.foreign_encoding, "EUC-JP");
}

TEST_F(ConvertJob, ARecordThatCannotBeReadFailsWithTheReason) {
  // Nobody writes to this FIFO: a plain blocking open for reading would wait forever, so the test
  // also shows that the kind of file is found out without such a wait.
  ASSERT_EQ(::mkfifo(path("fifo.kif").c_str(), 0600), 0);
  fs::create_directory(path("dir.kif"));
  // Past the host tool's limit, without the bytes on the disk.
  directory_.write("big.kif", "");
  // One byte past the limit, the smallest size that must be refused.
  fs::resize_file(path("big.kif"), helpers::kRecordSizeLimit + 1);
  const struct {
    std::string record;
    std::string reason;
  } cases[] = {
      {"fifo.kif", "not a regular file"},
      {"dir.kif", "not a regular file"},
      {"none.kif", "No such file or directory"},
      {"big.kif", "File too large"},
  };
  for (const auto& c : cases) {
    const Result result = convert_job(job(c.record, c.record + ".ki2"), settings_);
    EXPECT_EQ(result.outcome, Outcome::failed) << c.record;
    EXPECT_EQ(result.reasons, std::vector<std::string>{c.reason}) << c.record;
    // A record that was not read must not leave even an empty KI2 file.
    EXPECT_FALSE(fs::exists(path(c.record + ".ki2")));
  }
}

}  // namespace
}  // namespace sashirok::batch
