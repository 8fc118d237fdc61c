#include "placement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "batch_test_directory.h"

namespace sashirok::batch {
namespace {

namespace fs = std::filesystem;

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
  ASSERT_EQ(::stat(made.c_str(), &info), 0);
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
  EXPECT_EQ(names_in(directory.path() / "out"),
            (std::vector<std::string>{"dir.ki2", "old.ki2", "sub", "sub/a b.ki2"}));
}

}  // namespace
}  // namespace sashirok::batch
