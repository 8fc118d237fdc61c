/*
 * Puts KI2 records into place in a scratch directory and checks the outcome returned, the bytes,
 * the permission bits and the names left behind. One test starts from a source file, the other
 * hands the bytes to two functions of the same signature. Steps within a test build on each other:
 * the closing listing expects exactly the entries that earlier steps made, so a step that adds a
 * file must also be added there.
 */
#include "placement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "test_directory_test_support.h"

namespace sashirok::batch {
namespace {

namespace fs = std::filesystem;

// Paths are relative to `directory` and include subdirectories. They are sorted because directory
// iteration has no fixed order, and the callers compare whole vectors.
std::vector<std::string> names_in(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(directory))
    names.push_back(fs::relative(entry.path(), directory).string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PlaceKi2, WholeUnderItsNameAndModeNeverOverAnotherUnlessAsked) {
  const test::TestDirectory directory;
  directory.write("world/BATCHREC.KI2", "ki2 bytes");
  const std::string source = (directory.path() / "world/BATCHREC.KI2").string();
  std::string error;

  // The directories on the way are made.
  const std::string made = (directory.path() / "out/sub/a b.ki2").string();
  EXPECT_EQ(place_ki2(source, made, false, 0640, error), Placement::placed) << error;
  EXPECT_EQ(directory.read("out/sub/a b.ki2"), "ki2 bytes");
  struct stat info;
  // ASSERT rather than EXPECT, since `info` is uninitialised when stat fails.
  ASSERT_EQ(::stat(made.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  directory.write("out/old.ki2", "old");
  const std::string old = (directory.path() / "out/old.ki2").string();
  EXPECT_EQ(place_ki2(source, old, false, 0644, error), Placement::exists);
  EXPECT_EQ(directory.read("out/old.ki2"), "old");
  EXPECT_EQ(place_ki2(source, old, true, 0644, error), Placement::placed) << error;
  EXPECT_EQ(directory.read("out/old.ki2"), "ki2 bytes");

  EXPECT_EQ(place_ki2((directory.path() / "none").string(), old, true, 0644, error),
            Placement::failed);
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  // A destination that is a directory: nothing is put anywhere.
  fs::create_directories(directory.path() / "out/dir.ki2");
  EXPECT_EQ(place_ki2(source, (directory.path() / "out/dir.ki2").string(), true, 0644, error),
            Placement::failed);
  // A whole listing, so a temporary file left by any step above would show as an extra name, as
  // would anything put inside dir.ki2.
  EXPECT_EQ(names_in(directory.path() / "out"),
            (std::vector<std::string>{"dir.ki2", "old.ki2", "sub", "sub/a b.ki2"}));
}

// Both ways a KI2 record is put into place: a file without a name linked
// there (where the host has them), and a named temporary file.
TEST(PlaceKi2, BytesGoWholeIntoPlaceEitherWayAndNeverOverAnother) {
  using Place = Placement (*)(const std::string&, const std::string&, bool, mode_t, std::string&);
  const struct {
    const char* way;
    Place place;
  } ways[] = {{"as the host can", place_ki2_bytes},
              {"through a named file", place_ki2_through_a_named_file}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    // Fresh for each way, or the files of the first would turn the second's placed into exists.
    const test::TestDirectory directory;
    const auto at = [&](const char* relative) { return (directory.path() / relative).string(); };
    std::string error;
    EXPECT_EQ(way.place("ki2 bytes", at("out/sub/a b.ki2"), false, 0604, error), Placement::placed)
        << error;
    EXPECT_EQ(directory.read("out/sub/a b.ki2"), "ki2 bytes");
    struct stat info;
    ASSERT_EQ(::stat(at("out/sub/a b.ki2").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0604u);
    // A temporary name still linked to the file would make this 2.
    EXPECT_EQ(info.st_nlink, 1u);

    directory.write("out/old.ki2", "old");
    EXPECT_EQ(way.place("new", at("out/old.ki2"), false, 0644, error), Placement::exists);
    EXPECT_EQ(directory.read("out/old.ki2"), "old");
    EXPECT_EQ(way.place("new", at("out/old.ki2"), true, 0644, error), Placement::placed) << error;
    EXPECT_EQ(directory.read("out/old.ki2"), "new");
    // A link to nothing is a file there too, and stays one.
    fs::create_symlink("nowhere", at("out/link.ki2"));
    // Asking whether the link's target exists would find nothing, so the entry itself has to
    // count.
    EXPECT_EQ(way.place("new", at("out/link.ki2"), false, 0644, error), Placement::exists);
    EXPECT_TRUE(fs::is_symlink(at("out/link.ki2")));
    EXPECT_FALSE(fs::exists(at("out/nowhere")));
    // Where it cannot go, it says why and leaves nothing.
    fs::create_directories(at("out/dir.ki2"));
    EXPECT_EQ(way.place("new", at("out/dir.ki2"), true, 0644, error), Placement::failed);
    // Position 0 means that the message begins with the destination.
    EXPECT_EQ(error.find(at("out/dir.ki2") + ": "), 0u) << error;
    directory.write("file", "");
    // Fails because the parent of x.ki2 is a regular file, not a directory.
    EXPECT_EQ(way.place("new", at("file/x.ki2"), false, 0644, error), Placement::failed);
    EXPECT_EQ(names_in(directory.path()),
              (std::vector<std::string>{"file", "out", "out/dir.ki2", "out/link.ki2", "out/old.ki2",
                                        "out/sub", "out/sub/a b.ki2"}));
  }
}

}  // namespace
}  // namespace sashirok::batch
