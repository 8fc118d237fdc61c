/*
 * The tests drive Win32FileServices against a real directory, world_, which is also the process's
 * current directory, so bare names resolve into it. A test lays out files there, passes a name
 * through resolved() to get the old system's full form, and then opens, creates, reads or writes
 * by that form. What reached the volume is checked either through world_ or by reading back
 * through the services. The error table is the exception: it calls fail() directly and needs no
 * failing device.
 */
#include "platform/win32/win32_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_names.h"
#include "platform/file_services_test_support.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_test_support.h"

namespace sashirok::win32 {
namespace {

namespace fs = std::filesystem;
using platform::Access;
using platform::FileResult;
using platform::Handle;
using Call = Win32FileServices::Call;

// 棋譜 in Shift-JIS and UTF-8.
constexpr const char* kKifuSjis = "\x8A\xFB\x95\x88";
constexpr const char* kKifuUtf8 = "\xE6\xA3\x8B\xE8\xAD\x9C";

// Members are destroyed in reverse order, so files_ closes any handle a failed test left open
// before world_ goes.
class Win32FilesTest : public ::testing::Test {
 protected:
  // The resolved name of `name` as the old system resolves it here.
  std::string resolved(const std::string& name) {
    std::string out;
    // A name that fails to resolve is recorded as a failure but does not stop the test; the caller
    // goes on with whatever is in out.
    EXPECT_EQ(platform::resolve_name(name, files_, out), platform::NameStatus::ok) << name;
    return out;
  }
  // Gives nothing when the open is refused, so a comparison with a text fails cleanly instead of
  // reading from a handle of -1. The handle is closed before returning, which lets a test open the
  // same file several times in a row.
  std::optional<std::string> open_and_read(const std::string& name) {
    Handle handle = -1;
    if (!files_.open(resolved(name), Access::read, handle).done()) return std::nullopt;
    std::string text = platform::read_to_end(files_, handle);
    EXPECT_TRUE(files_.close(handle).done());
    return text;
  }

  TestDirectory world_;
  Win32FileServices files_;
};

TEST_F(Win32FilesTest, CurrentDirectoryIsInItsDosForm) {
  std::string directory;
  ASSERT_TRUE(files_.current_directory(files_.current_drive(), directory).done());
  // The directory comes back without drive or leading backslash, so both are put in front before
  // it is resolved again. The braces build a string of exactly three characters, such as "C:\".
  const std::optional<std::wstring> back =
      host_path(std::string{files_.current_drive(), ':', '\\'} + directory);
  ASSERT_TRUE(back);
  // The two paths may be spelled differently, one with short names and one with long, so the test
  // asks whether they are the same directory rather than comparing text.
  EXPECT_TRUE(fs::equivalent(fs::path(*back), world_.root()));
  // A drive letter with no drive behind it.
  EXPECT_FALSE(files_.current_directory('Q', directory).done());
}

TEST_F(Win32FilesTest, FindsEntriesWhateverTheirCaseAndByTheirShortNames) {
  world_.make_file("game1.kif", "one");
  world_.make_file("Records/Game2.Csa", "two");
  // The file is made under its UTF-8 name and later opened by its Shift-JIS bytes, so the lookup
  // has to go through UTF-16 to match.
  world_.make_file(std::string(kKifuUtf8) + ".kif", "kifu");
  world_.make_file("longer name of a record.kif", "long");
  EXPECT_EQ(open_and_read("GAME1.KIF"), "one");
  EXPECT_EQ(open_and_read("game1.kif"), "one");
  EXPECT_EQ(open_and_read("records\\game2.csa"), "two");
  EXPECT_EQ(open_and_read("RECORDS/GAME2.CSA"), "two");
  EXPECT_EQ(open_and_read(std::string(kKifuSjis) + ".KIF"), "kifu");
  // The volume's own short name of the long one.
  wchar_t short_path[MAX_PATH];
  const fs::path long_path = world_.root() / "longer name of a record.kif";
  ASSERT_NE(GetShortPathNameW(long_path.c_str(), short_path, MAX_PATH), 0u);
  const std::string short_name = *sjis_of_wide(fs::path(short_path).filename().wstring());
  // Where a volume has short names turned off, GetShortPathNameW succeeds and returns the long
  // name. The test then stops here, since the last check would prove nothing about short names.
  ASSERT_NE(short_name, "longer name of a record.kif") << "the volume gives no short names";
  EXPECT_EQ(open_and_read(short_name), "long");
}

TEST_F(Win32FilesTest, RefusesWithTheOldSystemsCodes) {
  world_.make_file("ro.txt", "kept");
  world_.make_read_only("ro.txt");
  world_.make_file("sub/inner.txt", "x");
  struct Case {
    const char* what;
    const char* name;
    bool create;
    Access access;
    FileResult::Kind kind;
    std::uint8_t code;
    dos::Error extended;
  };
  using K = FileResult::Kind;
  using E = dos::Error;
  // Turns either enum into a byte, so that one column of the table can hold both dos::Error and
  // dos::Critical values; the kind column tells which is meant.
  constexpr auto c = [](auto v) { return static_cast<std::uint8_t>(v); };
  // In the rows that create, the access column is not used. The device row expects an extended
  // error of 0x14: a critical error appears there as 0x13 plus its own code, and unknown_unit is
  // 1.
  const Case cases[] = {
      {"not found", "NOSUCH.TXT", false, Access::read, K::refused, c(E::file_not_found),
       E::file_not_found},
      {"path not found", "NODIR\\A.TXT", false, Access::read, K::refused, c(E::path_not_found),
       E::path_not_found},
      {"create on a missing path", "NODIR\\A.TXT", true, Access::write, K::refused,
       c(E::path_not_found), E::path_not_found},
      {"a file named as a directory", "RO.TXT\\A.TXT", false, Access::read, K::refused,
       c(E::path_not_found), E::path_not_found},
      {"read-only, for writing", "RO.TXT", false, Access::write, K::refused, c(E::access_denied),
       E::access_denied},
      {"read-only, created anew", "RO.TXT", true, Access::write, K::refused, c(E::access_denied),
       E::access_denied},
      {"a directory named as a file", "SUB", false, Access::read, K::refused, c(E::access_denied),
       E::access_denied},
      {"a directory created over", "SUB", true, Access::write, K::refused, c(E::access_denied),
       E::access_denied},
      {"a reserved device name", "NUL.TXT", true, Access::write, K::critical,
       c(dos::Critical::unknown_unit), static_cast<E>(0x14)},
      {"a drive that does not exist", "Q:\\A.TXT", false, Access::read, K::refused,
       c(E::path_not_found), E::path_not_found},
  };
  for (const Case& t : cases) {
    // Starting from -1 lets the last check of the loop show that a refused call leaves the
    // caller's handle untouched.
    Handle handle = -1;
    const FileResult result = t.create ? files_.create(resolved(t.name), handle)
                                       : files_.open(resolved(t.name), t.access, handle);
    EXPECT_EQ(result.kind, t.kind) << t.what;
    EXPECT_EQ(result.code, t.code) << t.what;
    // The extended error belongs to the latest failure, so it is read before the next round can
    // replace it.
    EXPECT_EQ(files_.extended_error(), t.extended) << t.what;
    EXPECT_EQ(handle, -1) << t.what;
  }
  // Creating over a read-only file has to be refused before anything is cut: the old text must
  // survive, and the file must still open for reading.
  EXPECT_EQ(world_.contents("ro.txt"), "kept");
  EXPECT_EQ(open_and_read("RO.TXT"), "kept");
}

// Every reserved device name, on every way to it, is the same drive error
// (68), and no device is opened: a serial port would be waited on for ever.
// CLOCK$ is a file, as on Windows today.
TEST_F(Win32FilesTest, DeviceNamesAreNeverOpened) {
  world_.make_file("sub/inner.txt", "x");
  const std::uint8_t unknown_unit = static_cast<std::uint8_t>(dos::Critical::unknown_unit);
  // The list covers a device name with an extension, in either case, with the digit 0, in a
  // subdirectory and as a directory on the way. "SUB\COM2\X.TXT" must fail as a device, not as a
  // missing path.
  for (const char* name :
       {"CON", "PRN", "AUX.KIF", "NUL.TXT", "COM0", "COM1.CSA", "com9", "LPT0.TXT", "lpt1",
        "CONIN$", "conout$.txt", "AUX\\GAME1.KIF", "SUB\\NUL", "SUB\\COM2\\X.TXT"}) {
    for (const bool create : {false, true}) {
      Handle handle = -1;
      const FileResult result = create ? files_.create(resolved(name), handle)
                                       : files_.open(resolved(name), Access::read, handle);
      EXPECT_EQ(result.kind, FileResult::Kind::critical) << name << create;
      EXPECT_EQ(result.code, unknown_unit) << name << create;
      EXPECT_EQ(handle, -1) << name << create;
    }
  }
  // Writing "tick" and reading it back shows that a file on the volume took the bytes.
  Handle handle = -1;
  ASSERT_TRUE(files_.create(resolved("CLOCK$"), handle).done());
  std::size_t taken = 0;
  ASSERT_TRUE(files_.write(handle, "tick", 4, taken).done());
  ASSERT_TRUE(files_.close(handle).done());
  EXPECT_EQ(open_and_read("clock$"), "tick");
}

TEST_F(Win32FilesTest, MapsWin32ErrorsInOneTable) {
  struct Case {
    DWORD error;
    Call call;
    FileResult::Kind kind;
    std::uint8_t code;
  };
  using K = FileResult::Kind;
  constexpr auto c = [](auto v) { return static_cast<std::uint8_t>(v); };
  // The same Win32 error can give different results by call. A full disk during a write is done
  // with code 0, since the old system reports it through the count of bytes taken, while during a
  // create it is a refusal.
  const Case cases[] = {
      {ERROR_SHARING_VIOLATION, Call::open_read, K::refused, c(dos::Error::access_denied)},
      {ERROR_TOO_MANY_OPEN_FILES, Call::create, K::refused, c(dos::Error::too_many_open_files)},
      {ERROR_DISK_FULL, Call::write, K::done, 0},
      {ERROR_DISK_FULL, Call::create, K::refused, c(dos::Error::access_denied)},
      {ERROR_WRITE_PROTECT, Call::write, K::critical, c(dos::Critical::write_protect)},
      {ERROR_NOT_READY, Call::open_read, K::critical, c(dos::Critical::not_ready)},
      {ERROR_CRC, Call::read, K::critical, c(dos::Critical::crc_error)},
      {ERROR_SEEK, Call::read, K::critical, c(dos::Critical::seek_error)},
      {ERROR_SECTOR_NOT_FOUND, Call::read, K::critical, c(dos::Critical::sector_not_found)},
      {ERROR_WRITE_FAULT, Call::write, K::critical, c(dos::Critical::write_fault)},
      {ERROR_READ_FAULT, Call::read, K::critical, c(dos::Critical::read_fault)},
      {ERROR_GEN_FAILURE, Call::close, K::critical, c(dos::Critical::general_failure)},
      {ERROR_NOT_DOS_DISK, Call::open_read, K::critical, c(dos::Critical::unknown_media)},
      {ERROR_NETWORK_ACCESS_DENIED, Call::open_read, K::refused, c(dos::Error::access_denied)},
  };
  for (const Case& t : cases) {
    const FileResult result = files_.fail(t.error, t.call);
    EXPECT_EQ(result.kind, t.kind) << t.error;
    EXPECT_EQ(result.code, t.code) << t.error;
  }
  // Only the side effect matters here: fail() also records the extended error. crc_error is 4, so
  // 0x13 + 4 = 0x17 is expected.
  files_.fail(ERROR_CRC, Call::read);
  EXPECT_EQ(static_cast<int>(files_.extended_error()), 0x13 + 0x04);
}

TEST_F(Win32FilesTest, CreatesUnderTheUpperCaseNameAndCutsAtAZeroByteWrite) {
  world_.make_file("g123.ki2", "abcdef");
  Handle handle = -1;
  std::size_t taken = 0;
  ASSERT_TRUE(files_.create(resolved("new.ki2"), handle).done());
  EXPECT_TRUE(files_.write(handle, "abc", 3, taken).done());
  EXPECT_EQ(taken, 3u);
  EXPECT_TRUE(files_.close(handle).done());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(world_.root()))
    names.push_back(entry.path().filename().string());
  // A directory is listed in no promised order. Sorting by bytes puts "NEW.KI2" before "g123.ki2",
  // because capitals come before small letters.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"NEW.KI2", "g123.ki2"}));

  // Opening for writing keeps the contents and starts at offset 0, so "XY" over "abcdef" gives
  // "XYcdef". The write of zero bytes then cuts the file at the current position, 2, which leaves
  // "XY".
  ASSERT_TRUE(files_.open(resolved("G123.KI2"), Access::write, handle).done());
  EXPECT_TRUE(files_.write(handle, "XY", 2, taken).done());
  // The handle is still open here, so the bytes must already be visible to another reader before
  // the close.
  EXPECT_EQ(world_.contents("g123.ki2"), "XYcdef");
  EXPECT_TRUE(files_.write(handle, "", 0, taken).done());
  EXPECT_TRUE(files_.close(handle).done());
  EXPECT_EQ(world_.contents("g123.ki2"), "XY");
  // A handle given back is unknown from then on.
  char byte;
  std::size_t count;
  EXPECT_EQ(files_.read(handle, &byte, 1, count).error(), dos::Error::invalid_handle);
  EXPECT_EQ(files_.close(handle).error(), dos::Error::invalid_handle);
}

}  // namespace
}  // namespace sashirok::win32
