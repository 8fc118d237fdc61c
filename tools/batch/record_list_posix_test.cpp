/*
 * Checks the record list against real files, links and FIFOs in a test directory. The fixture
 * builds a small tree and makes it the working directory, so the tests can use short relative
 * paths and compare the results as text. Most of them go through gather_records(), which drains a
 * RecordSource; the rest call record_extension(), count() and read_path_list() directly. The
 * expected reasons include the system's own error messages.
 */
#include "record_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_directory_test_support.h"

namespace sashirok::batch {
namespace {

namespace fs = std::filesystem;

// An empty optional marks the names that are no records: another extension, a last extension that
// does not count, a name without a stem and one without a dot.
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
  // The files are empty, because gathering looks at names and kinds of entries and never at
  // contents. The change of directory has to come before a RecordSource is made, which notes the
  // working directory in its constructor.
  GatherRecords() {
    for (const char* name : {"d/b.kif", "d/a.CSA", "d/notes.txt", "d/sub/c.kifu", "d/sub/x/e.kif",
                             "f.kif", "dup/g.kif", "dup/g.csa"})
      directory_.write(name, "");
    fs::current_path(directory_.path());
  }
  // Runs before directory_ is destroyed, so the process no longer stands in that directory by
  // then.
  ~GatherRecords() override { fs::current_path("/"); }

  // One string for each record, its path and its KI2 path with a blank between, so a single
  // comparison covers both and the order.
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
  // The trailing separator checks that joining adds no second one: the paths read d/a.CSA, not
  // d//a.CSA.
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
  // out/sub/x/e.ki2 and out/e.ki2 are different KI2 records, so naming the one file twice makes no
  // clash.
  EXPECT_TRUE(list.refusals.empty());
}

// g.csa comes first in byte order and keeps dup/g.ki2, so g.kif is refused. ./f.kif is the same
// file with the same KI2 record as f.kif and shows up in neither list.
TEST_F(GatherRecords, RefusedPathsAndOneKi2RecordForTwoRecords) {
  const RecordList list =
      gather_records({"dup", "f.kif", "./f.kif", "none", "d/notes.txt"}, false, std::nullopt);
  EXPECT_EQ(outputs(list), (std::vector<std::string>{"dup/g.csa dup/g.ki2", "f.kif f.ki2"}));
  // ASSERT and not EXPECT, since the lines below index into the list.
  ASSERT_EQ(list.refusals.size(), 3u);
  EXPECT_EQ(list.refusals[0].path, "dup/g.kif");
  EXPECT_EQ(list.refusals[0].reason,
            "not converted: its KI2 record dup/g.ki2 would be that of dup/g.csa too; rename one "
            "of them, or convert one on its own with -o DIR");
  EXPECT_EQ(list.refusals[1].path, "none");
  EXPECT_EQ(list.refusals[2].reason, "not a record (.kif .kifu .csa)");
}

// Each case sends two files to one KI2 record, a/x.kif and b/x.kif both to out/x.ki2 for instance.
// The refusal must name the one given first, whether it was found under a directory or named as a
// file.
TEST_F(GatherRecords, ASecondRecordForOneKi2RecordNamesTheFirst) {
  for (const char* name : {"a/x.kif", "b/x.kif", "b/y.CSA", "c/y.kif"}) directory_.write(name, "");
  const struct {
    std::vector<std::string> paths;
    std::optional<std::string> output;
    std::string refused;
    std::string first;
  } cases[] = {
      // Under -o, the same path below two directory arguments, or two files.
      {{"a", "b"}, "out", "b/x.kif", "a/x.kif"},
      {{"a/x.kif", "b/x.kif"}, "out", "b/x.kif", "a/x.kif"},
      {{"b/y.CSA", "c"}, "out", "c/y.kif", "b/y.CSA"},
      // Beside each other, by name.
      {{"dup/g.kif", "dup/g.csa"}, std::nullopt, "dup/g.csa", "dup/g.kif"},
  };
  for (const auto& c : cases) {
    const RecordList list = gather_records(c.paths, false, c.output);
    ASSERT_EQ(list.refusals.size(), 1u) << c.refused;
    EXPECT_EQ(list.refusals[0].path, c.refused);
    // Only the part that names the first record is compared; the test before this one checks a
    // whole message.
    EXPECT_NE(list.refusals[0].reason.find("would be that of " + c.first + " too"),
              std::string::npos)
        << list.refusals[0].reason;
  }
}

// d has records of its own and must not be reported. For deep, `below` is 2: one/a.kif and
// two/b.csa count, notes.txt does not.
TEST_F(GatherRecords, ADirectoryWithNoRecordIsToldOfWithTheRecordsBelowIt) {
  fs::create_directories("empty");
  for (const char* name : {"deep/notes.txt", "deep/one/a.kif", "deep/two/b.csa"})
    directory_.write(name, "");
  RecordList list = gather_records({"empty", "deep", "d"}, false, std::nullopt);
  ASSERT_EQ(list.nothing_found.size(), 2u);
  EXPECT_EQ(list.nothing_found[0].path, "empty");
  EXPECT_EQ(list.nothing_found[0].below, 0u);
  EXPECT_EQ(list.nothing_found[1].path, "deep");
  EXPECT_EQ(list.nothing_found[1].below, 2u);
  // With -r the records below are found; a directory named twice is no
  // directory without records the second time.
  list = gather_records({"deep", "deep", "empty"}, true, std::nullopt);
  // The second walk of deep gives no new record, as both are repeats, yet they still count as
  // entries seen.
  EXPECT_EQ(list.records.size(), 2u);
  ASSERT_EQ(list.nothing_found.size(), 1u);
  EXPECT_EQ(list.nothing_found[0].path, "empty");
}

TEST_F(GatherRecords, EntriesNamedLikeRecordsThatAreNoFilesAreSkippedWithTheReason) {
  fs::create_directory("e");
  // The target is looked up from e, where nothing has that name.
  fs::create_symlink("nowhere", "e/dangling.kif");
  // A link to itself, which the system gives up on with an error other than that of a missing
  // file.
  fs::create_symlink("loop.csa", "e/loop.csa");
  ASSERT_EQ(::mkfifo("e/fifo.kifu", 0600), 0);
  // The link leads to something that exists, so it is reported by what it leads to, a device, and
  // not as a broken link.
  fs::create_symlink("/dev/null", "e/device.kif");
  ASSERT_EQ(::mkfifo("e/fifo.txt", 0600), 0);  // no record by its name: not a word
  fs::create_directory("e/folder.kif");        // a directory, taken with -r
  directory_.write("e/folder.kif/in.kif", "");
  const RecordList list = gather_records({"e"}, true, std::nullopt);
  EXPECT_EQ(outputs(list), std::vector<std::string>{"e/folder.kif/in.kif e/folder.kif/in.ki2"});
  std::vector<std::string> skipped;
  for (const Skipped& entry : list.skipped) skipped.push_back(entry.path + ": " + entry.reason);
  EXPECT_EQ(
      skipped,
      (std::vector<std::string>{
          "e/dangling.kif: a symbolic link that leads to no file (No such file or directory)",
          "e/device.kif: not a regular file (a device)", "e/fifo.kifu: not a regular file (a FIFO)",
          "e/loop.csa: a symbolic link that leads to no file (Too many levels of symbolic "
          "links)"}));
  EXPECT_TRUE(list.refusals.empty());
  // Progress counts them as the records they are taken for.
  EXPECT_EQ(RecordSource::count({"e"}, true), 5u);
}

TEST(ReadPathList, ALineOrANulEndsEachPathAndEmptyOnesAreLeftOut) {
  using namespace std::string_literals;
  const test::TestDirectory directory;
  const struct {
    std::string list;
    bool null_separated;
    std::vector<std::string> paths;
  } cases[] = {
      {"a.kif\ngames dir\n\nb.csa", false, {"before", "a.kif", "games dir", "b.csa"}},
      // A CR or a blank is the name's own, as a newline is with NUL.
      {"a.kif\r\n b.kif \n", false, {"before", "a.kif\r", " b.kif "}},
      {"new\nline.kif\0\0b.csa\0"s, true, {"before", "new\nline.kif", "b.csa"}},
      {"", false, {"before"}},
  };
  for (const auto& c : cases) {
    directory.write("list", c.list);
    // Starts with one path to show that the function appends and leaves what is there alone.
    std::vector<std::string> paths{"before"};
    std::string error;
    EXPECT_TRUE(
        read_path_list((directory.path() / "list").string(), c.null_separated, paths, error))
        << error;
    EXPECT_EQ(paths, c.paths);
  }
  std::vector<std::string> paths;
  std::string error;
  const std::string missing = (directory.path() / "none").string();
  EXPECT_FALSE(read_path_list(missing, false, paths, error));
  EXPECT_EQ(error, missing + ": No such file or directory");
  // A directory exists but cannot be read as a list, so the failure here is a different one from
  // that of a missing file.
  EXPECT_FALSE(read_path_list(directory.path().string(), false, paths, error));
  EXPECT_EQ(error, directory.path().string() + ": Is a directory");
}

}  // namespace
}  // namespace sashirok::batch
