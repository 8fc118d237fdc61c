/*
 * Drives Channels over files held in memory and checks which error number is raised and what state
 * the channel is left in. The cases on opening either inject a fault at a chosen call or arrange
 * the files so that the refusal arises by itself. Later cases follow bytes through the 512-byte
 * buffer in both directions, then failures while writing and closing. failure_of turns a raised
 * failure into a value to compare, and the tables of injected faults use fresh files and channels
 * for each row.
 */
#include "run/channels.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/memory/memory_files.h"
#include "run/channel_test_support.h"
#include "run/run_failure.h"

namespace sashirok {
namespace {

using test::failure_of;

using memory::Fault;
using memory::Op;

// The two versions lie on either side of the major version 3 test in Channels::extended, so one
// fault can give two error numbers.
constexpr dos::Version kDos330{3, 30};
constexpr dos::Version kDos211{2, 11};

// Declared in this order because channels_ keeps a reference to files_.
class ChannelTest : public ::testing::Test {
 protected:
  ChannelTest() {
    files_.make_directory("C:\\REC");
    files_.make_directory("C:\\KI2");
    files_.put_file("C:\\REC\\G.TXT", "line\r\n");
  }
  std::string read_all(int number) { return test::read_all(channels_, number); }

  memory::MemoryFileServices files_;
  Channels channels_{files_, kDos330};
};

// Several rows break two rules at once, and the expected error tells which check comes first.
// "scrn:" on channel 0 fails as a device and "a*b" on 0 as a bad name, both before the number is
// looked at.
TEST_F(ChannelTest, OpenChecksComeInTheirOrder) {
  // Gives "a:g.txt" a drive that exists but whose current directory cannot be had, so resolving
  // the relative name fails.
  files_.add_drive('A');
  files_.make_current_directory_unreadable('A');
  // Stays open through the table: it makes number 1 taken, and it makes G.TXT taken for any other
  // number. The row with 256 names this same file, so it also shows that the number is checked
  // before the file.
  channels_.open_channel("\\rec\\g.txt", 1, Direction::input, Step::open_listing);
  struct Case {
    const char* name;
    int number;
    ErrorNumber error;
  };
  const Case cases[] = {
      {"", 1, ErrorNumber::bad_file_number},
      {"", 0, ErrorNumber::bad_file_number},
      {"scrn:", 0, ErrorNumber::device_unavailable},
      {"Lpt1:x", 2, ErrorNumber::device_unavailable},
      {"a*b", 0, ErrorNumber::bad_file_name},
      {"a:g.txt", 0, ErrorNumber::device_unavailable},
      {"\\rec\\g.txt", 0, ErrorNumber::bad_file_number},
      {"\\rec\\g.txt", 256, ErrorNumber::bad_file_number},
      {"\\ki2\\other.txt", 1, ErrorNumber::file_already_open},
      {"c:\\REC\\.\\G.txt", 2, ErrorNumber::file_already_open},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failure_of([&] {
                channels_.open_channel(c.name, c.number, Direction::output, Step::open_ki2_record);
              }),
              c.error)
        << c.name << " on " << c.number;
  }
  // Only the channel opened before the table is left; no refused open took a slot.
  EXPECT_EQ(channels_.open_count(), 1);
}

// Four characters are below the five that is_device_name needs, so the name goes on to be resolved
// as a file.
TEST_F(ChannelTest, ANameLikeADeviceWithoutItsColonIsAFile) {
  files_.put_file("C:\\KYBD", "k");
  channels_.open_channel("kybd", 1, Direction::input, Step::open_listing);
  EXPECT_EQ(read_all(1), "k");
}

// The `nth` call of `op` meets `fault`; `what` labels the row when an expectation fails.
struct RefusalCase {
  const char* what;
  Op op;
  int nth;
  Fault fault;
  dos::Version version;
  ErrorNumber error;
};

// Too many open files reads as "file not found" here, unlike in the table for writing. A sharing
// violation is "permission denied" under 3.30 but "path access error" under 2.11, where no
// extended error is asked for.
TEST_F(ChannelTest, RefusalsOfAnOpenForReadingBecomeTheirErrors) {
  const RefusalCase cases[] = {
      {"path not found", Op::open, 1, Fault::path_not_found(), kDos330,
       ErrorNumber::path_not_found},
      {"sharing", Op::open, 1, Fault::sharing_violation(), kDos330, ErrorNumber::permission_denied},
      {"lock", Op::open, 1, Fault::lock_violation(), kDos330, ErrorNumber::permission_denied},
      {"sharing before 3.0", Op::open, 1, Fault::sharing_violation(), kDos211,
       ErrorNumber::path_access_error},
      {"access denied", Op::open, 1, Fault::access_denied(), kDos330,
       ErrorNumber::path_access_error},
      {"file not found", Op::open, 1, Fault::file_not_found(), kDos330,
       ErrorNumber::file_not_found},
      {"too many files", Op::open, 1, Fault::too_many_open_files(), kDos330,
       ErrorNumber::file_not_found},
  };
  for (const RefusalCase& c : cases) {
    // Fresh files for each row keep a fault that was not met from reaching the next one.
    memory::MemoryFileServices files;
    files.put_file("C:\\G.TXT", "x");
    files.fail(c.op, c.nth, c.fault);
    Channels channels(files, c.version);
    EXPECT_EQ(failure_of([&] {
                channels.open_channel("\\g.txt", 1, Direction::input, Step::open_listing);
              }),
              c.error)
        << c.what;
    EXPECT_FALSE(channels.is_open(1)) << c.what;
  }
}

TEST_F(ChannelTest, RealRefusalsOfAnOpenForReading) {
  files_.make_directory("C:\\REC\\SUB.TXT");
  const std::pair<const char*, ErrorNumber> cases[] = {
      {"\\nodir\\g.txt", ErrorNumber::path_not_found},
      {"\\rec\\none.txt", ErrorNumber::file_not_found},
      {"\\rec\\sub.txt", ErrorNumber::path_access_error},
  };
  for (const auto& [name, error] : cases) {
    // Copied because a lambda cannot capture a structured binding before C++20.
    const char* const file = name;
    EXPECT_EQ(
        failure_of([&] { channels_.open_channel(file, 1, Direction::input, Step::open_listing); }),
        error)
        << name;
  }
}

// Open number 1 is the try at an existing file and open number 2 the one after create. The call
// decides the error: "path not found" keeps its meaning at the first open but becomes "too many
// files" at the second. Access denied at create gives "too many files" with the extended error
// cannot_make or under 2.11, and "path access error" otherwise.
TEST_F(ChannelTest, RefusalsOfAnOpenForWritingBecomeTheirErrors) {
  // A missing file makes the calls open (refused: no file), create, close, open.
  const RefusalCase cases[] = {
      {"first open: path not found", Op::open, 1, Fault::path_not_found(), kDos330,
       ErrorNumber::path_not_found},
      {"first open: sharing", Op::open, 1, Fault::sharing_violation(), kDos330,
       ErrorNumber::permission_denied},
      {"first open: lock", Op::open, 1, Fault::lock_violation(), kDos330,
       ErrorNumber::permission_denied},
      {"first open: access denied", Op::open, 1, Fault::access_denied(), kDos330,
       ErrorNumber::path_access_error},
      {"first open: too many files", Op::open, 1, Fault::too_many_open_files(), kDos330,
       ErrorNumber::too_many_files},
      {"create: directory full", Op::create, 1,
       Fault::refusal(dos::Error::access_denied, dos::Error::cannot_make), kDos330,
       ErrorNumber::too_many_files},
      {"create: access denied before 3.0", Op::create, 1, Fault::access_denied(), kDos211,
       ErrorNumber::too_many_files},
      {"create: access denied", Op::create, 1, Fault::access_denied(), kDos330,
       ErrorNumber::path_access_error},
      {"create: sharing", Op::create, 1, Fault::sharing_violation(), kDos330,
       ErrorNumber::path_access_error},
      {"create: file not found", Op::create, 1, Fault::file_not_found(), kDos330,
       ErrorNumber::file_not_found},
      {"create: too many files", Op::create, 1, Fault::too_many_open_files(), kDos330,
       ErrorNumber::too_many_files},
      {"second open: file not found", Op::open, 2, Fault::file_not_found(), kDos330,
       ErrorNumber::file_not_found},
      {"second open: sharing", Op::open, 2, Fault::sharing_violation(), kDos330,
       ErrorNumber::permission_denied},
      {"second open: access denied", Op::open, 2, Fault::access_denied(), kDos330,
       ErrorNumber::path_access_error},
      {"second open: path not found", Op::open, 2, Fault::path_not_found(), kDos330,
       ErrorNumber::too_many_files},
  };
  for (const RefusalCase& c : cases) {
    memory::MemoryFileServices files;
    files.make_directory("C:\\KI2");
    files.fail(c.op, c.nth, c.fault);
    Channels channels(files, c.version);
    EXPECT_EQ(failure_of([&] {
                channels.open_channel("\\ki2\\g.ki2", 2, Direction::output, Step::open_ki2_record);
              }),
              c.error)
        << c.what;
    EXPECT_FALSE(channels.is_open(2)) << c.what;
  }
}

TEST_F(ChannelTest, RealRefusalsOfAnOpenForWriting) {
  files_.put_file("C:\\KI2\\RO.KI2", "old", /*read_only=*/true);
  // RO.KI2 takes the one entry allowed, so creating new.ki2 finds the directory full.
  files_.set_directory_capacity("C:\\KI2", 1);
  const std::pair<const char*, ErrorNumber> cases[] = {
      {"\\nodir\\g.ki2", ErrorNumber::path_not_found},
      {"\\ki2\\ro.ki2", ErrorNumber::path_access_error},
      {"\\ki2", ErrorNumber::path_access_error},
      {"\\ki2\\new.ki2", ErrorNumber::too_many_files},
  };
  for (const auto& [name, error] : cases) {
    const char* const file = name;
    EXPECT_EQ(failure_of([&] {
                channels_.open_channel(file, 2, Direction::output, Step::open_ki2_record);
              }),
              error)
        << name;
  }
  // The refused open of the read-only file must not have cut it.
  EXPECT_EQ(files_.contents("C:\\KI2\\RO.KI2"), "old");
}

TEST_F(ChannelTest, DriveErrorsBecomeTheirErrorsAndLeaveAReadChannelOpen) {
  struct Case {
    Fault fault;
    dos::Version version;
    ErrorNumber error;
  };
  const Case cases[] = {
      {Fault::critical_sharing_violation(), kDos330, ErrorNumber::permission_denied},
      {Fault::critical(dos::Critical::write_protect), kDos330, ErrorNumber::permission_denied},
      {Fault::critical(dos::Critical::unknown_unit), kDos330, ErrorNumber::device_unavailable},
      {Fault::critical(dos::Critical::not_ready), kDos330, ErrorNumber::disk_not_ready},
      {Fault::critical(dos::Critical::unknown_media), kDos330, ErrorNumber::disk_media_error},
      {Fault::critical(dos::Critical::write_fault), kDos330, ErrorNumber::device_fault},
      {Fault::critical(dos::Critical::read_fault), kDos330, ErrorNumber::device_io_error},
      {Fault::critical(dos::Critical::sector_not_found), kDos330, ErrorNumber::device_io_error},
      {Fault::critical(dos::Critical::crc_error), kDos330, ErrorNumber::device_io_error},
      {Fault::critical(dos::Critical::general_failure), kDos330, ErrorNumber::device_io_error},
  };
  for (const Case& c : cases) {
    memory::MemoryFileServices files;
    files.put_file("C:\\G.TXT", "x");
    Channels channels(files, c.version);
    channels.open_channel("\\g.txt", 1, Direction::input, Step::open_listing);
    // Set after the open, which reads nothing, so the fault meets the first block's read.
    files.fail(Op::read, 1, c.fault);
    EXPECT_EQ(failure_of([&] { channels.at_end(1, Step::read_listing_item); }), c.error);
    EXPECT_TRUE(channels.is_open(1));
    // The failed read left the buffer's bounds alone, so this peek reads again and gets the byte.
    EXPECT_EQ(channels.peek_byte(1, Step::read_listing_item), 'x');
  }
}

// A critical error goes through error_for_critical whichever call met it, not through the mapping
// for opens.
TEST_F(ChannelTest, ADriveErrorWhileOpeningIsMappedLikeAnyOther) {
  files_.fail(Op::open, 1, Fault::critical(dos::Critical::not_ready));
  EXPECT_EQ(failure_of([&] {
              channels_.open_channel("\\rec\\g.txt", 1, Direction::input, Step::open_listing);
            }),
            ErrorNumber::disk_not_ready);
}

TEST_F(ChannelTest, TheEndTestLooksAheadAndCtrlZStaysTheEnd) {
  // The literal is split because "\x1Acd" would take c and d as further hex digits.
  files_.put_file("C:\\Z.TXT",
                  "ab\x1A"
                  "cd");
  files_.put_file("C:\\EMPTY.TXT", "");
  channels_.open_channel("\\z.txt", 1, Direction::input, Step::open_listing);
  channels_.open_channel("\\empty.txt", 3, Direction::input, Step::open_listing);
  EXPECT_EQ(channels_.peek_byte(1, Step::read_listing_item), 'a');
  // The second peek gives the same byte, since only skip_byte moves on.
  EXPECT_EQ(channels_.peek_byte(1, Step::read_listing_item), 'a');
  EXPECT_EQ(read_all(1), "ab");
  EXPECT_TRUE(channels_.at_end(1, Step::read_listing_item));
  EXPECT_TRUE(channels_.at_end(3, Step::read_listing_item));
  // Nothing after the Ctrl-Z is ever read, and the file is read no further.
  const int reads = files_.calls(Op::read);
  // The channel is marked as ended, so the peek returns before it could refill.
  EXPECT_TRUE(channels_.at_end(1, Step::read_listing_item));
  EXPECT_EQ(files_.calls(Op::read), reads);
}

// Each read gives at most 1 to 7 bytes although 512 are asked for, so refill must take short
// blocks and stop only at a count of 0. The digits repeat every ten bytes, so a byte lost or
// doubled in the middle would shift the rest.
TEST_F(ChannelTest, ReadsAreTakenWhateverTheirSplit) {
  std::string bytes;
  for (int i = 0; i < 1500; ++i) bytes += static_cast<char>('0' + i % 10);
  files_.put_file("C:\\BIG.TXT", bytes);
  files_.set_read_split(
      [](std::size_t call, std::size_t asked) { return std::min(asked, call % 7 + 1); });
  channels_.open_channel("\\big.txt", 1, Direction::input, Step::open_listing);
  EXPECT_EQ(read_all(1), bytes);
}

TEST_F(ChannelTest, ReadRefusalsLeaveTheChannelOpen) {
  channels_.open_channel("\\rec\\g.txt", 1, Direction::input, Step::open_listing);
  // The first two reads fail and the third succeeds; read_all then finds the whole line, so no
  // failure cost a byte.
  files_.fail(Op::read, 1, Fault::sharing_violation());
  files_.fail(Op::read, 2, Fault::access_denied());
  EXPECT_EQ(failure_of([&] { channels_.at_end(1, Step::read_listing_item); }),
            ErrorNumber::permission_denied);
  EXPECT_EQ(failure_of([&] { channels_.at_end(1, Step::read_listing_item); }),
            ErrorNumber::path_access_error);
  EXPECT_EQ(read_all(1), "line\r\n");
}

TEST_F(ChannelTest, LinesGatherIntoBlocksAndTheFirstBlockCutsTheFile) {
  const std::string old_contents(2000, 'o');
  files_.put_file("C:\\KI2\\G.KI2", old_contents);
  channels_.open_channel("\\ki2\\g.ki2", 2, Direction::output, Step::open_ki2_record);
  const std::string line(100, 'x');
  // Four lines of 102 bytes with their CR LF make 408, short of a block, so not even the cut has
  // been made.
  for (int i = 0; i < 4; ++i) channels_.write_line(2, line, Step::write_move_line);
  EXPECT_EQ(files_.contents("C:\\KI2\\G.KI2"), old_contents) << "nothing handed over yet";
  channels_.write_line(2, line, Step::write_move_line);  // 510 bytes gathered
  // The buffer holds 510 bytes, so "ab" fills it to 512 and the block goes out; its CR LF waits in
  // the emptied buffer until closing.
  channels_.write_line(2, "ab", Step::write_move_line);  // 516: one block of 512
  const std::string expected_block = [&] {
    std::string all;
    for (int i = 0; i < 5; ++i) all += line + "\r\n";
    return all + "ab\r\n";
  }();
  // Just 512 bytes of the old 2000 are left in length, which shows that the cut came before the
  // block.
  EXPECT_EQ(files_.contents("C:\\KI2\\G.KI2"), expected_block.substr(0, 512));
  channels_.close_channels({2}, Step::close_ki2_record);
  EXPECT_EQ(files_.contents("C:\\KI2\\G.KI2"), expected_block);
  EXPECT_EQ(files_.open_handles(), 0);
}

TEST_F(ChannelTest, ClosingWithNothingWrittenStillCutsAnExistingFile) {
  files_.put_file("C:\\KI2\\G.KI2", "old record");
  channels_.open_channel("\\ki2\\g.ki2", 2, Direction::output, Step::open_ki2_record);
  // Nothing was gathered, but handed_any is still false, so closing makes the write of no bytes
  // that cuts the file.
  channels_.close_channels({2}, Step::close_ki2_record);
  EXPECT_EQ(files_.contents("C:\\KI2\\G.KI2"), "");
}

// 1302 bytes with CR LF go out as 512 and 512 from write_line and the last 278 at closing.
TEST_F(ChannelTest, ALineLongerThanABlockIsWrittenWhole) {
  const std::string line(1300, 'l');
  channels_.open_channel("\\ki2\\g.ki2", 2, Direction::output, Step::open_ki2_record);
  channels_.write_line(2, line, Step::write_header_line);
  channels_.close_channels({2}, Step::close_ki2_record);
  EXPECT_EQ(files_.contents("C:\\KI2\\G.KI2"), line + "\r\n");
}

TEST_F(ChannelTest, AShortWriteClosesTheFileAndReleasesTheChannel) {
  // The first block takes 512 of the 600 bytes, which leaves 88 for the second. That write is
  // short, so the failure comes from write_line itself, before any closing.
  files_.set_free_space('C', 600);
  channels_.open_channel("\\ki2\\g.ki2", 2, Direction::output, Step::open_ki2_record);
  const std::string line(510, 'x');  // with CR LF, one block
  channels_.write_line(2, line, Step::write_move_line);
  EXPECT_EQ(failure_of([&] { channels_.write_line(2, line, Step::write_move_line); }),
            ErrorNumber::disk_full);
  EXPECT_FALSE(channels_.is_open(2));
  EXPECT_EQ(files_.open_handles(), 0);
  EXPECT_EQ(files_.contents("C:\\KI2\\G.KI2")->size(), 600u) << "keeps what the disk took";
}

TEST_F(ChannelTest, AShortWriteAtClosingIsAFailureToo) {
  // Eight bytes are gathered and three fit, so the short write is met only when the channel
  // closes.
  files_.set_free_space('C', 3);
  channels_.open_channel("\\ki2\\g.ki2", 2, Direction::output, Step::open_ki2_record);
  channels_.write_line(2, "abcdef", Step::write_move_line);
  EXPECT_EQ(failure_of([&] { channels_.close_channels({2}, Step::close_ki2_record); }),
            ErrorNumber::disk_full);
  EXPECT_FALSE(channels_.is_open(2));
  EXPECT_EQ(files_.open_handles(), 0);
  EXPECT_EQ(files_.contents("C:\\KI2\\G.KI2"), "abc");
}

TEST_F(ChannelTest, ARefusedWriteDropsItsBlockAndLeavesTheChannelOpen) {
  channels_.open_channel("\\ki2\\g.ki2", 2, Direction::output, Step::open_ki2_record);
  const std::string first(510, '1');  // with CR LF, one block
  const std::string second(510, '2');
  // The cut is the first write call, the first block the second.
  files_.fail(Op::write, 2, Fault::lock_violation());
  EXPECT_EQ(failure_of([&] { channels_.write_line(2, first, Step::write_move_line); }),
            ErrorNumber::permission_denied);
  EXPECT_TRUE(channels_.is_open(2));
  // The refused block was dropped and the buffer is empty, so this line fills a block of its own.
  // The cut had succeeded and is not repeated.
  channels_.write_line(2, second, Step::write_move_line);
  channels_.close_channels({2}, Step::close_ki2_record);
  EXPECT_EQ(files_.contents("C:\\KI2\\G.KI2"), second + "\r\n");
}

// In the write rows hand_block closes the file and releases the channel before raising. In the
// close rows the bytes are written and close_one releases the channel before it raises the
// refusal.
TEST_F(ChannelTest, AFailureWhileClosingReleasesTheChannel) {
  struct Case {
    Op op;
    Fault fault;
    ErrorNumber error;
  };
  const Case cases[] = {
      {Op::write, Fault::access_denied(), ErrorNumber::path_access_error},
      {Op::write, Fault::critical(dos::Critical::not_ready), ErrorNumber::disk_not_ready},
      {Op::close, Fault::critical(dos::Critical::write_fault), ErrorNumber::device_fault},
      {Op::close, Fault::sharing_violation(), ErrorNumber::permission_denied},
  };
  for (const Case& c : cases) {
    memory::MemoryFileServices files;
    Channels channels(files, kDos330);
    channels.open_channel("\\g.ki2", 2, Direction::output, Step::open_ki2_record);
    // Five bytes with CR LF stay in the buffer, so no write is made until closing.
    channels.write_line(2, "abc", Step::write_move_line);
    // Set only after the open, because creating the missing file closes a handle too and would
    // meet a close fault early.
    files.fail(c.op, 1, c.fault, /*and_after=*/true);
    EXPECT_EQ(failure_of([&] { channels.close_channels({2}, Step::close_ki2_record); }), c.error);
    EXPECT_FALSE(channels.is_open(2));
    EXPECT_EQ(files.open_handles(), 0);
  }
}

// Channel 1 is closed first and fails, which ends the loop with channel 2 still open and its line
// still in the buffer. The second call writes that line and closes the file.
TEST_F(ChannelTest, CloseAllGoesOnAfterAFailure) {
  channels_.open_channel("\\rec\\g.txt", 1, Direction::input, Step::open_listing);
  channels_.open_channel("\\ki2\\g.ki2", 2, Direction::output, Step::open_ki2_record);
  channels_.write_line(2, "kept", Step::write_move_line);
  // The count starts here: creating G.KI2 has already closed a handle once, and the failure is
  // still expected at the next close.
  files_.fail(Op::close, 1, Fault::critical(dos::Critical::not_ready));
  EXPECT_EQ(failure_of([&] { channels_.close_all(Step::close_open_channels); }),
            ErrorNumber::disk_not_ready);
  // The failed channel is released as well, so only channel 2 remains.
  EXPECT_EQ(channels_.open_count(), 1);
  channels_.close_all(Step::close_open_channels);
  EXPECT_EQ(channels_.open_count(), 0);
  EXPECT_EQ(files_.open_handles(), 0);
  EXPECT_EQ(files_.contents("C:\\KI2\\G.KI2"), "kept\r\n");
  // Numbers that are not open are passed over without a word.
  channels_.close_channels({1, 2, 0, 300}, Step::close_listing);
}

}  // namespace
}  // namespace sashirok
