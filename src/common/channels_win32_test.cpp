#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/channel_test_support.h"
#include "common/channels.h"
#include "common/run_failure.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_test_support.h"

// Channels over the Windows host's files: the run failures a user meets for
// real.
namespace sashirok {
namespace {

using test::failure_of;

class Win32ChannelTest : public ::testing::Test {
 protected:
  std::string read_all(int number) { return test::read_all(channels_, number); }

  win32::TestDirectory world_;
  win32::Win32FileServices files_;
  Channels channels_{files_, dos::Version{3, 30}};
};

TEST_F(Win32ChannelTest, OpenRefusalsBecomeTheirRunFailures) {
  world_.make_file("rec/g123.txt", "listing");
  world_.make_file("ki2/g123.ki2", "old record");
  world_.make_read_only("ki2/g123.ki2");
  const struct {
    const char* name;
    Direction direction;
    ErrorNumber error;
  } cases[] = {
      {"norec\\g123.txt", Direction::input, ErrorNumber::path_not_found},
      {"noki2\\g123.ki2", Direction::output, ErrorNumber::path_not_found},
      {"rec\\g999.txt", Direction::input, ErrorNumber::file_not_found},
      {"rec", Direction::input, ErrorNumber::path_access_error},
      {"rec", Direction::output, ErrorNumber::path_access_error},
      {"ki2\\g123.ki2", Direction::output, ErrorNumber::path_access_error},
      {"q:\\ki2\\g123.ki2", Direction::output, ErrorNumber::path_not_found},
      // A reserved device name opens no device.
      {"ki2\\nul.ki2", Direction::output, ErrorNumber::device_unavailable},
      {"rec\\con.txt", Direction::input, ErrorNumber::device_unavailable},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        failure_of([&] { channels_.open_channel(c.name, 2, c.direction, Step::open_ki2_record); }),
        c.error)
        << c.name;
  }
  EXPECT_EQ(channels_.open_count(), 0);
  EXPECT_EQ(world_.contents("ki2/g123.ki2"), "old record");
}

TEST_F(Win32ChannelTest, ReadsTheListingWhateverItsCaseAndWritesTheRecordUnderUpperCase) {
  world_.make_file("Rec/G123.txt", "\x90\xE6\x8E\xE8\x81\x46x\r\n");  // 先手：x
  world_.make_file("ki2/old.ki2", std::string(2000, 'o'));
  channels_.open_channel("rec\\g123.txt", 1, Direction::input, Step::open_listing);
  EXPECT_EQ(read_all(1), "\x90\xE6\x8E\xE8\x81\x46x\r\n");

  channels_.open_channel("ki2/g123.ki2", 2, Direction::output, Step::open_ki2_record);
  channels_.open_channel("ki2/old.ki2", 3, Direction::output, Step::open_ki2_record);
  channels_.write_line(2, "line", Step::write_move_line);
  channels_.write_line(3, "new", Step::write_move_line);
  channels_.close_channels({3, 2, 1}, Step::close_ki2_record);

  EXPECT_EQ(world_.contents("ki2/G123.KI2"), "line\r\n");
  EXPECT_EQ(world_.contents("ki2/old.ki2"), "new\r\n");
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(world_.root() / "ki2"))
    entries.push_back(entry.path().filename().string());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"G123.KI2", "old.ki2"}));
}

}  // namespace
}  // namespace sashirok
