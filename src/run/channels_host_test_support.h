/*
 * Opens, reads, writes and closes channels over a host's real files, then looks at the directory
 * itself for the outcome. One case runs a table of refused opens; the other follows letter case
 * and contents through one read and two writes. The cases are only registered here and run for
 * each host type that instantiates the suite.
 */
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run/channel_test_support.h"
#include "run/channels.h"
#include "run/run_failure.h"

// The channel cases every host's real files must pass, as one typed suite. A
// host instantiates it with a world that names its test directory
// (`Directory`: make_file, make_read_only, contents, root), its file services
// (`Files`) and the refusals of its own (`own_refusals()`: another drive,
// device names).
namespace sashirok::test {

struct OpenRefusal {
  const char* name;
  Direction direction;
  ErrorNumber error;
};

template <class Host>
class HostChannelTest : public ::testing::Test {
 protected:
  // Qualified with test::, since the bare name would find this member again.
  std::string read_all(int number) { return test::read_all(channels_, number); }

  // The order matters: channels_ keeps a reference to files_, so files_ must be built before it
  // and destroyed after it.
  typename Host::Directory world_;
  typename Host::Files files_;
  Channels channels_{files_, dos::Version{3, 30}};
};

TYPED_TEST_SUITE_P(HostChannelTest);

TYPED_TEST_P(HostChannelTest, OpenRefusalsBecomeTheirRunFailures) {
  this->world_.make_file("rec/g123.txt", "listing");
  this->world_.make_file("ki2/g123.ki2", "old record");
  this->world_.make_read_only("ki2/g123.ki2");
  std::vector<OpenRefusal> cases = {
      {"norec\\g123.txt", Direction::input, ErrorNumber::path_not_found},
      {"noki2\\g123.ki2", Direction::output, ErrorNumber::path_not_found},
      {"rec\\g999.txt", Direction::input, ErrorNumber::file_not_found},
      {"rec", Direction::input, ErrorNumber::path_access_error},
      {"rec", Direction::output, ErrorNumber::path_access_error},
      {"ki2\\g123.ki2", Direction::output, ErrorNumber::path_access_error},
  };
  for (const OpenRefusal& own : TypeParam::own_refusals()) cases.push_back(own);
  // All rows use channel 2, so an open that wrongly succeeded would also make a later row fail as
  // already open.
  for (const OpenRefusal& c : cases) {
    EXPECT_EQ(failure_of([&] {
                this->channels_.open_channel(c.name, 2, c.direction, Step::open_ki2_record);
              }),
              c.error)
        << c.name;
  }
  EXPECT_EQ(this->channels_.open_count(), 0);
  EXPECT_EQ(this->world_.contents("ki2/g123.ki2"), "old record");
}

TYPED_TEST_P(HostChannelTest, ReadsTheListingWhateverItsCaseAndWritesTheRecordUnderUpperCase) {
  Channels& channels = this->channels_;
  this->world_.make_file("Rec/G123.txt", "\x90\xE6\x8E\xE8\x81\x46x\r\n");  // 先手：x
  // Much longer than the new text, so bytes left over from an uncut file would show.
  this->world_.make_file("ki2/old.ki2", std::string(2000, 'o'));
  channels.open_channel("rec\\g123.txt", 1, Direction::input, Step::open_listing);
  EXPECT_EQ(this->read_all(1), "\x90\xE6\x8E\xE8\x81\x46x\r\n");

  channels.open_channel("ki2/g123.ki2", 2, Direction::output, Step::open_ki2_record);
  channels.open_channel("ki2/old.ki2", 3, Direction::output, Step::open_ki2_record);
  channels.write_line(2, "line", Step::write_move_line);
  channels.write_line(3, "new", Step::write_move_line);
  channels.close_channels({3, 2, 1}, Step::close_ki2_record);

  EXPECT_EQ(this->world_.contents("ki2/G123.KI2"), "line\r\n");
  EXPECT_EQ(this->world_.contents("ki2/old.ki2"), "new\r\n");
  std::vector<std::string> entries;
  // The listing shows the names as stored: the new file in upper case, the existing one still in
  // lower case and not doubled. Looking up contents by name could not show this on a host that
  // ignores case.
  for (const auto& entry : std::filesystem::directory_iterator(this->world_.root() / "ki2"))
    entries.push_back(entry.path().filename().string());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"G123.KI2", "old.ki2"}));
}

// Each TYPED_TEST_P of the suite has to be listed here.
REGISTER_TYPED_TEST_SUITE_P(HostChannelTest, OpenRefusalsBecomeTheirRunFailures,
                            ReadsTheListingWhateverItsCaseAndWritesTheRecordUnderUpperCase);

}  // namespace sashirok::test
