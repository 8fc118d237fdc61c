#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/posix/posix_files.h"
#include "platform/posix/posix_test_support.h"
#include "run/channels_host_test_support.h"

// Channels over the host's files: the run failures a user meets for real.
namespace sashirok::test {
namespace {

struct PosixHost {
  using Directory = posix::TestDirectory;
  using Files = posix::PosixFileServices;
  static std::vector<OpenRefusal> own_refusals() {
    return {{"d:\\ki2\\g123.ki2", Direction::output, ErrorNumber::path_not_found}};
  }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Posix, HostChannelTest, PosixHost);

using PosixChannelTest = HostChannelTest<PosixHost>;

// The working directory's form is found by listing its parents (a temporary
// directory's host name is in lower case), so with no descriptor to spare the
// lookup itself is refused as an open without a free handle would be.
TEST_F(PosixChannelTest, NoDescriptorToSpareIsTheRefusalTooManyOpenFiles) {
  world_.make_file("rec/g123.txt", "listing");
  std::filesystem::create_directory(world_.root() / "ki2");
  // An open and a failure first, while descriptors are there: the
  // sanitizers' type checks need some the first time they meet a type.
  channels_.open_channel("rec\\g123.txt", 1, Direction::input, Step::open_listing);
  channels_.close_channels({1}, Step::close_listing);
  EXPECT_EQ(failure_of([&] {
              channels_.open_channel("rec\\g999.txt", 1, Direction::input, Step::open_listing);
            }),
            ErrorNumber::file_not_found);

  const posix::NoFreeDescriptor none;
  EXPECT_EQ(failure_of([&] {
              channels_.open_channel("rec\\g123.txt", 1, Direction::input, Step::open_listing);
            }),
            ErrorNumber::file_not_found);
  EXPECT_EQ(failure_of([&] {
              channels_.open_channel("ki2\\g123.ki2", 2, Direction::output, Step::open_ki2_record);
            }),
            ErrorNumber::too_many_files);
  EXPECT_EQ(channels_.open_count(), 0);
}

TEST_F(PosixChannelTest, AWorkingDirectoryWithoutADosFormFailsRelativeNames) {
  std::filesystem::create_directory(world_.root() / ".hidden");
  std::filesystem::current_path(world_.root() / ".hidden");
  EXPECT_EQ(failure_of([&] {
              channels_.open_channel("sashirok.env", 1, Direction::input, Step::open_settings);
            }),
            ErrorNumber::device_unavailable);
}

// A KI2 record that is a symbolic link, to a file or to nowhere, is refused
// as access to it is (75) and nothing is written where it leads; a settings
// file that is a link is read through it.
TEST_F(PosixChannelTest, AKi2RecordThatIsALinkIsRefusedAndNothingIsWrittenThrough) {
  namespace fs = std::filesystem;
  world_.make_file("elsewhere/target", "kept");
  world_.make_file("elsewhere/settings", "settings");
  fs::create_directory(world_.root() / "ki2");
  fs::create_symlink("elsewhere/settings", world_.root() / "sashirok.env");
  channels_.open_channel("sashirok.env", 1, Direction::input, Step::open_settings);
  EXPECT_EQ(read_all(1), "settings");
  channels_.close_channels({1}, Step::close_settings);
  for (const char* target : {"../elsewhere/target", "../elsewhere/made"}) {
    fs::remove(world_.root() / "ki2/GAME1.KI2");
    fs::create_symlink(target, world_.root() / "ki2/GAME1.KI2");
    EXPECT_EQ(failure_of([&] {
                channels_.open_channel("ki2\\game1.ki2", 2, Direction::output,
                                       Step::open_ki2_record);
              }),
              ErrorNumber::path_access_error)
        << target;
  }
  EXPECT_EQ(channels_.open_count(), 0);
  EXPECT_EQ(world_.contents("elsewhere/target"), "kept");
  EXPECT_FALSE(fs::exists(world_.root() / "elsewhere/made"));
}

TEST_F(PosixChannelTest, AFullDiskIsRunFailure61) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
  channels_.open_channel("/dev/full", 2, Direction::output, Step::open_ki2_record);
  channels_.write_line(2, "line", Step::write_move_line);
  EXPECT_EQ(failure_of([&] { channels_.close_channels({2}, Step::close_ki2_record); }),
            ErrorNumber::disk_full);
  EXPECT_FALSE(channels_.is_open(2));
}

}  // namespace
}  // namespace sashirok::test
