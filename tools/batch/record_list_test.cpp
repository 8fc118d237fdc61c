#include "record_list.h"

#include <gtest/gtest.h>

#include "batch_test_directory.h"

namespace sashirok::batch {
namespace {

namespace fs = std::filesystem;

TEST(RecordExtension, KifKifuCsaInAnyCase) {
  const struct {
    const char* name;
    std::optional<std::string> extension;
  } cases[] = {
      {"a.kif", ".kif"}, {"A.KIFU", ".kifu"}, {"a.b.Csa", ".csa"}, {"20240501_藤井.kif", ".kif"},
      {"a.ki2", {}},     {"a.kif.txt", {}},   {".kif", {}},        {"kif", {}}};
  for (const auto& c : cases) EXPECT_EQ(record_extension(c.name), c.extension) << c.name;
}

class GatherRecords : public ::testing::Test {
 protected:
  GatherRecords() {
    for (const char* name : {"d/b.kif", "d/a.CSA", "d/notes.txt", "d/sub/c.kifu", "d/sub/x/e.kif",
                             "f.kif", "dup/g.kif", "dup/g.csa"})
      directory_.write(name, "");
    fs::current_path(directory_.path());
  }
  ~GatherRecords() override { fs::current_path("/"); }

  static std::vector<std::string> outputs(const RecordList& list) {
    std::vector<std::string> all;
    for (const Record& record : list.records) all.push_back(record.path + " " + record.output);
    return all;
  }

  test::TestDirectory directory_;
};

TEST_F(GatherRecords, BesideTheRecordInNameOrderSubdirectoriesWithR) {
  RecordList list = gather_records({"d", "f.kif"}, false, std::nullopt);
  EXPECT_EQ(outputs(list),
            (std::vector<std::string>{"d/a.CSA d/a.ki2", "d/b.kif d/b.ki2", "f.kif f.ki2"}));
  EXPECT_EQ(list.records[0].extension, ".csa");
  list = gather_records({"d/"}, true, std::nullopt);
  EXPECT_EQ(outputs(list),
            (std::vector<std::string>{"d/a.CSA d/a.ki2", "d/b.kif d/b.ki2",
                                      "d/sub/c.kifu d/sub/c.ki2", "d/sub/x/e.kif d/sub/x/e.ki2"}));
}

TEST_F(GatherRecords, UnderTheOutputDirectoryKeepingPathsBelowADirectoryArgument) {
  const RecordList list = gather_records({"d", "d/sub/x/e.kif"}, true, std::string("out"));
  // A file argument goes straight into the output directory, so the record
  // named again gets a KI2 record of its own there.
  EXPECT_EQ(outputs(list),
            (std::vector<std::string>{"d/a.CSA out/a.ki2", "d/b.kif out/b.ki2",
                                      "d/sub/c.kifu out/sub/c.ki2", "d/sub/x/e.kif out/sub/x/e.ki2",
                                      "d/sub/x/e.kif out/e.ki2"}));
  EXPECT_TRUE(list.refusals.empty());
}

TEST_F(GatherRecords, RefusedPathsAndOneKi2RecordForTwoRecords) {
  const RecordList list =
      gather_records({"dup", "f.kif", "./f.kif", "none", "d/notes.txt"}, false, std::nullopt);
  EXPECT_EQ(outputs(list), (std::vector<std::string>{"dup/g.csa dup/g.ki2", "f.kif f.ki2"}));
  ASSERT_EQ(list.refusals.size(), 3u);
  EXPECT_EQ(list.refusals[0].path, "dup/g.kif");
  EXPECT_EQ(list.refusals[0].reason, "its KI2 record dup/g.ki2 is that of a record before it");
  EXPECT_EQ(list.refusals[1].path, "none");
  EXPECT_EQ(list.refusals[2].reason, "not a record (.kif .kifu .csa)");
}

}  // namespace
}  // namespace sashirok::batch
