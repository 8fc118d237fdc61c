/*
 * GoogleTest cases that build small worlds and check the in-memory file services through their
 * public methods. They follow results, byte counts, file contents, the extended error and the log
 * through round trips, refusals, injected faults, split reads, short writes and truncation. The
 * refusal tests share a fixture whose world is built anew for each test. Out-parameters often
 * start with a value such as -1, 99 or "junk", so that a call which sets them can be told from one
 * that leaves them alone.
 */
#include "platform/memory/memory_files.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace sashirok::memory {
namespace {

using platform::Access;
using platform::FileResult;
using platform::Handle;

// Reads `handle` to its end; each read asks for `ask` bytes.
std::string read_all(MemoryFileServices& files, Handle handle, std::size_t ask = 512) {
  std::string all;
  std::vector<char> buffer(ask);
  for (;;) {
    // read() must overwrite the 99. It sets the count to 0 even when refused, so a failed read is
    // reported and also ends the loop.
    std::size_t count = 99;
    EXPECT_TRUE(files.read(handle, buffer.data(), ask, count).done());
    if (count == 0) return all;
    all.append(buffer.data(), count);
  }
}

// An ASSERT that fails leaves only this helper; the calling test runs on.
void write_text(MemoryFileServices& files, Handle handle, std::string_view text) {
  std::size_t taken = 0;
  ASSERT_TRUE(files.write(handle, text.data(), text.size(), taken).done());
  ASSERT_EQ(taken, text.size());
}

TEST(MemoryFileServices, WorldRoundTrip) {
  MemoryFileServices files;
  // Drive A: is not there at first; naming it in put_file() adds it, along with the directory REC.
  files.put_file("A:\\REC\\G123.TXT", "listing\r\n");
  EXPECT_TRUE(files.exists("A:\\REC"));
  EXPECT_TRUE(files.exists("A:\\"));
  EXPECT_FALSE(files.exists("A:\\REC\\G124.TXT"));
  EXPECT_EQ(files.contents("A:\\REC\\G123.TXT"), "listing\r\n");
  EXPECT_EQ(files.contents("A:\\REC"), std::nullopt);

  Handle in = -1;
  ASSERT_TRUE(files.open("A:\\REC\\G123.TXT", Access::read, in).done());
  EXPECT_EQ(in, 5);
  EXPECT_EQ(read_all(files, in), "listing\r\n");

  Handle out = -1;
  ASSERT_TRUE(files.create("C:\\G123.KI2", out).done());
  EXPECT_EQ(out, 6);
  write_text(files, out, "ki2\r\n");
  EXPECT_EQ(files.open_handles(), 2);
  ASSERT_TRUE(files.close(out).done());
  ASSERT_TRUE(files.close(in).done());
  EXPECT_EQ(files.open_handles(), 0);
  EXPECT_EQ(files.contents("C:\\G123.KI2"), "ki2\r\n");

  files.put_file("A:\\REC\\SUB\\DEEP.TXT", "");
  files.put_file("A:\\REC\\A.KIF", "");
  // DEEP.TXT lies one level down and is left out, though the directory SUB made for it is listed.
  // The order is by bytes, not by when entries were made.
  EXPECT_EQ(files.entry_names("A:\\REC"), (std::vector<std::string>{"A.KIF", "G123.TXT", "SUB"}));
  EXPECT_EQ(files.entry_names("A:\\"), std::vector<std::string>{"REC"});
  EXPECT_TRUE(files.entry_names("A:\\REC\\A.KIF").empty());
  EXPECT_TRUE(files.entry_names("A:\\NONE").empty());

  files.remove("A:\\REC");
  EXPECT_FALSE(files.exists("A:\\REC\\G123.TXT"));
  EXPECT_TRUE(files.exists("A:\\"));

  // The first path runs through G123.KI2, which is a file; the second has no drive root.
  EXPECT_THROW(files.put_file("C:\\G123.KI2\\X", ""), std::invalid_argument);
  EXPECT_THROW(files.put_file("G123.KI2", ""), std::invalid_argument);
}

TEST(MemoryFileServices, CurrentDirectory) {
  MemoryFileServices files;
  std::string directory = "junk";
  EXPECT_EQ(files.current_drive(), 'C');
  ASSERT_TRUE(files.current_directory('C', directory).done());
  EXPECT_EQ(directory, "");
  files.set_current_directory('C', "WORK\\SUB");
  ASSERT_TRUE(files.current_directory('C', directory).done());
  EXPECT_EQ(directory, "WORK\\SUB");
  EXPECT_TRUE(files.exists("C:\\WORK\\SUB"));

  files.make_current_directory_unreadable('C');
  EXPECT_EQ(files.current_directory('C', directory).error(), dos::Error::invalid_drive);
  EXPECT_EQ(files.current_directory('B', directory).error(), dos::Error::invalid_drive);
}

// One world for the refusals: a listing, a read-only file, a directory and a
// directory with room for no more entries.
class MemoryRefusals : public ::testing::Test {
 protected:
  MemoryRefusals() {
    files_.put_file("C:\\REC\\G.TXT", "abc");
    files_.put_file("C:\\RO.TXT", "ro", /*read_only=*/true);
    files_.make_directory("C:\\DIR");
    files_.put_file("C:\\FULL\\OLD.KI2", "old");
    // OLD.KI2 already fills the one place, so a new name is refused while OLD.KI2 can be created
    // again.
    files_.set_directory_capacity("C:\\FULL", 1);
  }
  MemoryFileServices files_;
};

enum class Call { open_read, open_write, create };

struct RefusalCase {
  Call call;
  const char* name;
  dos::Error code;  // none: done
  dos::Error extended;
};

TEST_F(MemoryRefusals, OpensAndCreates) {
  using E = dos::Error;
  // The rows run in order in one world. Code and extended error differ just for the full
  // directory, where create() reports cannot_make as the extended error. The path below G.TXT
  // shows that a file used as a directory counts as a missing path.
  const RefusalCase cases[] = {
      {Call::open_read, "Q:\\X.TXT", E::invalid_drive, E::invalid_drive},
      {Call::open_read, "C:\\NO\\X.TXT", E::path_not_found, E::path_not_found},
      {Call::open_read, "C:\\REC\\G.TXT\\X", E::path_not_found, E::path_not_found},
      {Call::open_read, "C:\\REC\\X.TXT", E::file_not_found, E::file_not_found},
      {Call::open_read, "C:\\DIR", E::access_denied, E::access_denied},
      {Call::open_write, "C:\\RO.TXT", E::access_denied, E::access_denied},
      {Call::open_read, "C:\\RO.TXT", E::none, E::none},
      {Call::create, "Q:\\X.KI2", E::invalid_drive, E::invalid_drive},
      {Call::create, "C:\\NO\\X.KI2", E::path_not_found, E::path_not_found},
      {Call::create, "C:\\RO.TXT", E::access_denied, E::access_denied},
      {Call::create, "C:\\DIR", E::access_denied, E::access_denied},
      {Call::create, "C:\\FULL\\NEW.KI2", E::access_denied, E::cannot_make},
      {Call::create, "C:\\FULL\\OLD.KI2", E::none, E::none},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    Handle handle = -1;
    FileResult r =
        c.call == Call::create
            ? files_.create(c.name, handle)
            : files_.open(c.name, c.call == Call::open_read ? Access::read : Access::write, handle);
    if (c.code == E::none) {
      ASSERT_TRUE(r.done());
      // The handle is given back so that the count at the end proves that refused calls took none.
      EXPECT_TRUE(files_.close(handle).done());
      continue;
    }
    EXPECT_EQ(r.kind, FileResult::Kind::refused);
    EXPECT_EQ(r.error(), c.code);
    EXPECT_EQ(files_.extended_error(), c.extended);
    EXPECT_EQ(handle, -1);
  }
  // The last row created OLD.KI2 anew, which cut its "old" to nothing.
  EXPECT_EQ(files_.contents("C:\\FULL\\OLD.KI2"), "");
  EXPECT_FALSE(files_.exists("C:\\FULL\\NEW.KI2"));
  EXPECT_EQ(files_.open_handles(), 0);
}

TEST_F(MemoryRefusals, ByHandle) {
  Handle in = -1;
  Handle out = -1;
  ASSERT_TRUE(files_.open("C:\\REC\\G.TXT", Access::read, in).done());
  ASSERT_TRUE(files_.create("C:\\NEW.KI2", out).done());
  char buffer[8];
  std::size_t n = 0;
  EXPECT_EQ(files_.read(out, buffer, sizeof buffer, n).error(), dos::Error::access_denied);
  EXPECT_EQ(files_.write(in, "x", 1, n).error(), dos::Error::access_denied);
  // 3 is a standard handle, below the first file handle, and 42 lies past the table; both are
  // refused before a slot is read.
  EXPECT_EQ(files_.read(3, buffer, sizeof buffer, n).error(), dos::Error::invalid_handle);
  EXPECT_EQ(files_.close(42).error(), dos::Error::invalid_handle);
  EXPECT_EQ(files_.contents("C:\\REC\\G.TXT"), "abc");
}

TEST_F(MemoryRefusals, TwentyHandlesAndReuse) {
  std::vector<Handle> handles;
  // Handles 5 to 19 make 15 opens of the same file, all held at once.
  for (int i = MemoryFileServices::kFirstHandle; i < MemoryFileServices::kHandleCount; ++i) {
    Handle h = -1;
    ASSERT_TRUE(files_.open("C:\\REC\\G.TXT", Access::read, h).done());
    EXPECT_EQ(h, i);
    handles.push_back(h);
  }
  Handle h = -1;
  EXPECT_EQ(files_.open("C:\\REC\\G.TXT", Access::read, h).error(),
            dos::Error::too_many_open_files);
  // A free handle is looked for before the name, so nothing is created.
  EXPECT_EQ(files_.create("C:\\X.KI2", h).error(), dos::Error::too_many_open_files);
  EXPECT_FALSE(files_.exists("C:\\X.KI2"));
  ASSERT_TRUE(files_.close(7).done());
  ASSERT_TRUE(files_.create("C:\\X.KI2", h).done());
  EXPECT_EQ(h, 7);
}

TEST(MemoryFaults, NthCallAndAfter) {
  MemoryFileServices files;
  files.put_file("C:\\G.TXT", "abc");
  Handle h = -1;
  ASSERT_TRUE(files.open("C:\\G.TXT", Access::read, h).done());
  char buffer[1];
  std::size_t n = 0;

  // No read has happened yet, so the fault waits for read number 2: the first read takes 'a', the
  // second meets the fault, and the third takes 'b' because a single fault is used up.
  files.fail(Op::read, 2, Fault::sharing_violation());
  EXPECT_TRUE(files.read(h, buffer, 1, n).done());
  EXPECT_EQ(files.read(h, buffer, 1, n).error(), dos::Error::access_denied);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(files.extended_error(), dos::Error::sharing_violation);
  EXPECT_TRUE(files.read(h, buffer, 1, n).done());
  EXPECT_EQ(buffer[0], 'b');  // the faulted read took no byte
  EXPECT_EQ(files.extended_error(), dos::Error::sharing_violation);  // kept over successes
  EXPECT_EQ(files.calls(Op::read), 3);

  // Three reads are counted, so this fault holds from read 4 on and meets 4, 5 and 6.
  files.fail(Op::read, 1, Fault::critical(dos::Critical::not_ready), /*and_after=*/true);
  for (int i = 0; i < 3; ++i) {
    FileResult r = files.read(h, buffer, 1, n);
    EXPECT_EQ(r.kind, FileResult::Kind::critical);
    EXPECT_EQ(r.critical(), dos::Critical::not_ready);
  }
  EXPECT_EQ(files.extended_error(), dos::Error::not_ready);
  files.clear_faults();
  // The failed reads did not move the position, which is still 2, the place of 'c'.
  EXPECT_TRUE(files.read(h, buffer, 1, n).done());
  EXPECT_EQ(buffer[0], 'c');
}

TEST(MemoryFaults, FaultedCallsDoNothingButCloseReleases) {
  MemoryFileServices files;
  Handle h = -1;
  files.fail(Op::create, 1, Fault::critical(dos::Critical::write_protect));
  EXPECT_EQ(files.create("C:\\G.KI2", h).critical(), dos::Critical::write_protect);
  EXPECT_EQ(files.extended_error(), dos::Error::write_protect);
  EXPECT_FALSE(files.exists("C:\\G.KI2"));

  ASSERT_TRUE(files.create("C:\\G.KI2", h).done());
  std::size_t taken = 99;
  files.fail(Op::write, 1, Fault::critical_sharing_violation());
  FileResult r = files.write(h, "abc", 3, taken);
  EXPECT_EQ(r.kind, FileResult::Kind::critical);
  EXPECT_EQ(files.extended_error(), dos::Error::sharing_violation);
  EXPECT_EQ(taken, 0u);
  EXPECT_EQ(files.contents("C:\\G.KI2"), "");

  files.fail(Op::close, 1, Fault::critical(dos::Critical::write_fault));
  EXPECT_EQ(files.close(h).critical(), dos::Critical::write_fault);
  EXPECT_EQ(files.extended_error(), dos::Error::write_fault);
  EXPECT_EQ(files.open_handles(), 0);
  // The faulted close has emptied the slot, so a second close finds no open file.
  EXPECT_EQ(files.close(h).error(), dos::Error::invalid_handle);
}

// Whatever the split, the reads hand over the file's bytes in order, each
// at most what the split allows and at least one byte.
TEST(MemoryFileServices, ReadSplitKeepsTheBytes) {
  const std::string text = "0123456789abcdefghij";
  const std::vector<std::size_t> chunks = {1, 7, 0, 3, 100};
  MemoryFileServices files;
  files.put_file("C:\\G.TXT", text);
  std::vector<std::size_t> counts;
  // Call numbers start at 1, hence the - 1. The list is gone through just once here, as the fifth
  // call takes the rest of the text.
  files.set_read_split(
      [&](std::size_t call, std::size_t) { return chunks[(call - 1) % chunks.size()]; });
  Handle h = -1;
  ASSERT_TRUE(files.open("C:\\G.TXT", Access::read, h).done());
  std::string all;
  char buffer[8];
  for (std::size_t n = 1; n != 0;) {
    ASSERT_TRUE(files.read(h, buffer, sizeof buffer, n).done());
    all.append(buffer, n);
    counts.push_back(n);
  }
  EXPECT_EQ(all, text);
  // The 0 is raised to 1, and the 100 is held to 8 by the buffer and the bytes left: 1 + 7 + 1 + 3
  // + 8 = 20 bytes, then the read at the end.
  EXPECT_EQ(counts, (std::vector<std::size_t>{1, 7, 1, 3, 8, 0}));
}

TEST(MemoryFileServices, ZeroByteWriteCutsTheFile) {
  MemoryFileServices files;
  files.put_file("C:\\G.KI2", "old contents");
  Handle h = -1;
  ASSERT_TRUE(files.open("C:\\G.KI2", Access::write, h).done());
  // Opening for writing does not empty the file, so three bytes are replaced and the position is
  // 3, where the empty write then cuts.
  write_text(files, h, "new");
  EXPECT_EQ(files.contents("C:\\G.KI2"), "new contents");
  write_text(files, h, "");
  EXPECT_EQ(files.contents("C:\\G.KI2"), "new");
}

TEST(MemoryFileServices, FreeSpaceMakesShortWrites) {
  MemoryFileServices files;
  files.put_file("C:\\G.KI2", "12345");
  files.set_free_space('C', 4);
  Handle h = -1;
  ASSERT_TRUE(files.open("C:\\G.KI2", Access::write, h).done());
  std::size_t taken = 0;
  // Over the file's own bytes first: only the growth takes free space.
  ASSERT_TRUE(files.write(h, "abcdefg", 7, taken).done());
  // Five of the seven bytes replace old ones and two are growth, so 2 of the 4 free bytes remain.
  EXPECT_EQ(taken, 7u);
  ASSERT_TRUE(files.write(h, "hijk", 4, taken).done());
  // Only "hi" fits. The call is still done, so a caller learns of the full disk from the count
  // alone.
  EXPECT_EQ(taken, 2u);
  ASSERT_TRUE(files.write(h, "x", 1, taken).done());
  EXPECT_EQ(taken, 0u);
  EXPECT_EQ(files.contents("C:\\G.KI2"), "abcdefghi");
  EXPECT_EQ(files.extended_error(), dos::Error::none);  // a short write is no refusal
}

TEST(MemoryFileServices, LogsEveryCall) {
  MemoryFileServices files;
  files.put_file("C:\\X.TXT", "hello");
  Handle in = -1;
  Handle out = -1;
  char buffer[512];
  std::size_t n = 0;
  files.open("C:\\X.TXT", Access::read, in);
  files.read(in, buffer, 512, n);
  files.read(in, buffer, 512, n);
  files.create("C:\\KI2\\G.KI2", out);
  // World-building calls leave no line. The create before this is refused because C:\KI2 is
  // missing, and the same create works once the directory is there.
  files.make_directory("C:\\KI2");
  files.create("C:\\KI2\\G.KI2", out);
  // The buffer still holds the five bytes of the first read; the second handed over none.
  files.write(out, buffer, 5, n);
  files.fail(Op::write, 1, Fault::lock_violation());
  files.write(out, buffer, 5, n);
  files.close(out);
  files.close(in);
  files.close(in);
  const std::vector<std::string> expected = {
      "open C:\\X.TXT read -> 5",
      "read 5 512 -> 5",
      "read 5 512 -> 0",
      "create C:\\KI2\\G.KI2 -> refused 03h, extended 03h",
      "create C:\\KI2\\G.KI2 -> 6",
      "write 6 5 -> 5",
      "write 6 5 -> refused 05h, extended 21h",
      "close 6",
      "close 5",
      "close 5 -> refused 06h, extended 06h",
  };
  EXPECT_EQ(files.log(), expected);
}

}  // namespace
}  // namespace sashirok::memory
