/*
 * Tests directory_form and WorldPlace on real directories below a TestDirectory: the 8.3 forms,
 * the choice among candidates, a world's contents before and after cleaning, and the removal of
 * everything at the end. A full disk is imitated by passing replacement host calls to
 * WorldPlace::make, which the variable full_at switches between failing and working. It has to be
 * `nothing` while make runs, because make uses the same calls for the place itself.
 */
#include "private_world.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "test_directory_test_support.h"

namespace sashirok::batch {
namespace {

namespace fs = std::filesystem;

TEST(DirectoryForm, EachComponentInItsOldSystemForm) {
  const test::TestDirectory directory;
  fs::create_directories(directory.path() / "Records/a_long_name/ok");
  fs::create_directories(directory.path() / ".hidden");
  // The form of the temporary directory is asked for rather than written out, so the test holds
  // wherever that directory lies.
  const std::string base = *directory_form(directory.path().string());
  // The eleven characters of "a_long_name" come out as eight, a dot and the remaining three.
  EXPECT_EQ(*directory_form((directory.path() / "Records/a_long_name/ok").string()),
            base + "\\RECORDS\\A_LONG_N.AME\\OK");
  // No 8.3 form, or one that leads to another directory first.
  EXPECT_FALSE(directory_form((directory.path() / ".hidden").string()));
  fs::create_directories(directory.path() / "A_LONG_N.AME");
  EXPECT_FALSE(directory_form((directory.path() / "Records/a_long_name").string()) &&
               directory_form((directory.path() / "a_long_name").string()));
  EXPECT_FALSE(directory_form("relative/path"));
}

// Offers four candidates of which only the last is fit, and expects a reason in `why` for each one
// passed over.
TEST(WorldPlace, PassesOverUnfitDirectoriesAndLeavesNothing) {
  const test::TestDirectory directory;
  const fs::path hidden = directory.path() / ".hidden";
  // Ten components of eight letters add 10 * 9 = 90 bytes to the form. Drive, place, world and
  // file name add 28 for four worlds, so a base form of 12 bytes or more goes past 129.
  const fs::path deep = directory.path() / std::string(8, 'd') / std::string(8, 'd') /
                        std::string(8, 'd') / std::string(8, 'd') / std::string(8, 'd') /
                        std::string(8, 'd') / std::string(8, 'd') / std::string(8, 'd') /
                        std::string(8, 'd') / std::string(8, 'd');
  fs::create_directories(hidden);
  fs::create_directories(deep);
  const fs::path fit = directory.path() / "fit";
  fs::create_directories(fit);
  std::string why;
  std::string path;
  {
    // The inner block ends the place's life before the checks that nothing is left. The path is
    // copied out for them, as the place is gone by then.
    const std::unique_ptr<WorldPlace> place = WorldPlace::make(
        {(directory.path() / "missing").string(), hidden.string(), deep.string(), fit.string()}, 4,
        why);
    ASSERT_TRUE(place) << why;
    // The parent is the resolved path, so this also relies on the test directory's path having no
    // symbolic links.
    EXPECT_EQ(place->parent(), fit.string());
    EXPECT_NE(why.find("missing: No such file or directory"), std::string::npos) << why;
    EXPECT_NE(why.find(".hidden: a directory on its path has no 8.3 name"), std::string::npos);
    EXPECT_NE(why.find("dddddddd: its path is too long for 8.3 names"), std::string::npos);
    path = place->path();
    const std::string name = fs::path(path).filename().string();
    EXPECT_EQ(name.size(), 8u);
    EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos);
    EXPECT_EQ(directory.read("fit/" + name + "/IN"), "BATCHREC\n");

    std::string error;
    // Index 3 is the last of the four worlds, hence "W4".
    const std::optional<std::string> world = place->make_world(3, "/usr/bin/true", error);
    ASSERT_TRUE(world) << error;
    EXPECT_EQ(*world, path + "/W4");
    EXPECT_EQ(directory.read("fit/" + name + "/W4/sashirok.env"), world_settings());
    EXPECT_EQ(fs::read_symlink(*world + "/fumenout"), "/usr/bin/true");
    // Stand for what a run leaves behind, one name in upper case and one partly in lower case;
    // both have to go.
    directory.write("fit/" + name + "/W4/BATCHREC.KI2", "x");
    directory.write("fit/" + name + "/W4/BATCHREC.kif", "x");
    place->clean_world(3);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(*world))
      left.push_back(entry.path().filename().string());
    // Directory entries come in no fixed order.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"fumenout", "sashirok.env"}));
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_empty(fit));
}

// Host calls of which the one named fails with ENOSPC, as on a full disk,
// until the space comes back (the place itself is made before).
enum class FullAt { nothing, directory, settings, link };
// A global, because WorldCalls holds plain function pointers, which cannot carry state of their
// own.
FullAt full_at = FullAt::nothing;

int make_directory(const char* path, mode_t mode) {
  // Sets errno and then yields -1, as the real call does when it fails.
  if (full_at == FullAt::directory) return errno = ENOSPC, -1;
  return ::mkdir(path, mode);
}
// Also writes the place's input file in make, not only the settings.
ssize_t write_settings(int fd, const void* bytes, std::size_t count) {
  if (full_at == FullAt::settings) return errno = ENOSPC, -1;
  return ::write(fd, bytes, count);
}
int make_link(const char* target, const char* link) {
  if (full_at == FullAt::link) return errno = ENOSPC, -1;
  return ::symlink(target, link);
}

// Each step of make_world fails in turn. The first attempt must report the error and leave no
// directory; the second, with the same index, must give a complete world.
TEST(WorldPlace, AWorldLeftHalfMadeByAFullDiskIsMadeAgainOnceThereIsRoom) {
  const test::TestDirectory directory;
  const WorldCalls calls{make_directory, write_settings, make_link};
  for (const FullAt step : {FullAt::directory, FullAt::settings, FullAt::link}) {
    SCOPED_TRACE(static_cast<int>(step));
    std::string why;
    const std::unique_ptr<WorldPlace> place =
        WorldPlace::make({directory.path().string()}, 2, why, calls);
    ASSERT_TRUE(place) << why;
    // Set only after make has succeeded, so that the failure falls within make_world.
    full_at = step;
    std::string error;
    EXPECT_FALSE(place->make_world(1, "/usr/bin/true", error));
    // The message is the world's path followed by the system's text for the error, whichever step
    // failed.
    EXPECT_EQ(error, place->world(1) + ": " + std::strerror(ENOSPC));
    EXPECT_FALSE(fs::exists(place->world(1)));
    full_at = FullAt::nothing;
    const std::optional<std::string> world = place->make_world(1, "/usr/bin/true", error);
    ASSERT_TRUE(world) << error;
    EXPECT_EQ(directory.read(fs::relative(*world, directory.path()).string() + "/sashirok.env"),
              world_settings());
    EXPECT_EQ(fs::read_symlink(*world + "/fumenout"), "/usr/bin/true");
  }
}

// With no candidate left the result is null and `why` still gives the reason.
TEST(WorldPlace, NoneFitsNoneMade) {
  const test::TestDirectory directory;
  fs::create_directories(directory.path() / ".a");
  std::string why;
  EXPECT_FALSE(WorldPlace::make({(directory.path() / ".a").string()}, 1, why));
  EXPECT_NE(why.find("no 8.3 name"), std::string::npos);
}

// Compares byte for byte, since the Shift-JIS names, the space before one colon and the line ends
// are all part of the file.
TEST(WorldSettings, EveryDirectoryIsTheWorldItself) {
  // QZSYSTEMDIR：./  QZ２棋譜DIR：./  KI2棋譜DIR ：./, Shift-JIS with CR LF
  EXPECT_EQ(world_settings(),
            "QZSYSTEMDIR\x81\x46./\r\n"
            "QZ\x82\x51\x8A\xFB\x95\x88"
            "DIR\x81\x46./\r\n"
            "KI2\x8A\xFB\x95\x88"
            "DIR \x81\x46./\r\n");
}

}  // namespace
}  // namespace sashirok::batch
