#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_services_test_support.h"
#include "platform/posix/host_names.h"
#include "platform/posix/name_cache.h"
#include "platform/posix/posix_test_support.h"

namespace sashirok::posix {
namespace {

namespace fs = std::filesystem;
using platform::Access;
using platform::FileResult;
using platform::Handle;

// 棋譜 and 表 in Shift-JIS; the second byte of 表 is a backslash.
constexpr const char* kKifuSjis = "\x8A\xFB\x95\x88";
constexpr const char* kHyouSjis = "\x95\x5C";

// The test's own host directory, also the working directory, and its
// resolved name.
class PosixFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string directory;
    ASSERT_TRUE(files_.current_directory('C', directory).done())
        << root_ << " has no DOS form; set TMPDIR to a plain directory";
    dos_root_ = "C:\\" + directory;
    fs::create_directory(root_ / "probe");
    folds_case_ = fs::exists(root_ / "PROBE");
    fs::remove(root_ / "probe");
  }

  // Makes host file `relative` holding its own name, or `contents`.
  void make_file(const std::string& relative, std::string_view contents = {}) {
    world_.make_file(relative, contents.empty() ? relative : contents);
  }
  std::string slurp(const std::string& relative) const { return world_.contents(relative); }
  // The resolved name of `tail` under the test directory; names on a drive
  // of their own are taken as they are.
  std::string name(const std::string& tail) const {
    return tail.size() > 1 && tail[1] == ':' ? tail : dos_root_ + "\\" + tail;
  }
  std::optional<std::string> open_and_read(const std::string& tail) {
    Handle handle = -1;
    if (!files_.open(name(tail), Access::read, handle).done()) return std::nullopt;
    std::string text = platform::read_to_end(files_, handle);
    EXPECT_TRUE(files_.close(handle).done());
    return text;
  }

  TestDirectory world_;
  const fs::path& root_ = world_.root();
  std::string dos_root_;
  bool folds_case_ = false;  // a host file system that cannot hold "a" and "A" side by side
  PosixFileServices files_;
};

TEST_F(PosixFilesTest, FindsHostEntriesByTheirDosForm) {
  struct Case {
    std::vector<std::string> entries;
    std::string resolved;  // under the case's own directory
    std::string found;     // the entry expected, or empty for none
  };
  const std::vector<Case> cases = {
      {{"g123.TXT"}, "G123.TXT", "g123.TXT"},
      // Two entries of one DOS form: the exact name, else the first in byte order.
      {{"g123.txt", "G123.TXT", "G123.txt"}, "G123.TXT", "G123.TXT"},
      {{"ABCDEFGH-XY", "ABCDEFGH.-XY"}, "ABCDEFGH.-XY", "ABCDEFGH.-XY"},
      {{"g123.txt", "g123.Txt", "G123.txt"}, "G123.TXT", "G123.txt"},
      {{"rec/g.txt", "Rec/g.txt"}, "REC\\G.TXT", "Rec/g.txt"},
      // Long names of directories on the way by their 8.3 form.
      {{"game.record/g.txt"}, "GAME.REC\\G.TXT", "game.record/g.txt"},
      {{"longrecordname/g.txt"}, "LONGRECO.RDN\\G.TXT", "longrecordname/g.txt"},
      // A file only by a name that is its form: a longer name that cuts down
      // to it is a file of its own, and does not hide the file.
      {{"game.record"}, "GAME.REC", ""},
      {{"G.txtold", "g.txt"}, "G.TXT", "g.txt"},
      // Japanese names, one with a backslash as its second byte.
      {{"棋譜/g123.txt"}, std::string(kKifuSjis) + "\\G123.TXT", "棋譜/g123.txt"},
      {{"表/g123.txt"}, std::string(kHyouSjis) + "\\G123.TXT", "表/g123.txt"},
      // Names with no DOS form are never matched, nor do they hide others.
      {{"\xE6\xA3.txt", "棋譜.txt"}, std::string(kKifuSjis) + ".TXT", "棋譜.txt"},
      {{"g123.txt.bak", ".g123.txt", "g123+.txt"}, "G123.TXT", ""},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    if (folds_case_ && c.entries.size() > 1) continue;
    const std::string dir = "case" + std::to_string(i);
    for (const std::string& entry : c.entries) make_file(dir + "/" + entry);
    const std::string resolved = name("CASE" + std::to_string(i) + "\\" + c.resolved);
    SCOPED_TRACE(resolved);
    const std::optional<std::string> read = open_and_read(resolved);
    const std::optional<std::string> path = host_path(resolved, LookFor::file);
    if (c.found.empty()) {
      EXPECT_FALSE(read);
      EXPECT_EQ(files_.extended_error(), dos::Error::file_not_found);
    } else {
      EXPECT_EQ(read, dir + "/" + c.found);
      // A case-folding host finds the exact name by itself, spelled as asked.
      if (!folds_case_) {
        EXPECT_EQ(path, (root_ / dir / c.found).string());
      }
    }
  }
}

enum class Call { open_read, open_write, create };

TEST_F(PosixFilesTest, RefusesWithTheOldSystemsCodes) {
  make_file("g123.txt", "old");
  make_file("ro.txt", "kept");
  world_.make_read_only("ro.txt");
  fs::create_directory(root_ / "sub");
  struct Case {
    Call call;
    std::string tail;
    dos::Error code;
    dos::Error extended;
  };
  const Case cases[] = {
      {Call::open_read, "NODIR\\G123.TXT", dos::Error::path_not_found, dos::Error::path_not_found},
      {Call::open_write, "NODIR\\G123.TXT", dos::Error::path_not_found, dos::Error::path_not_found},
      {Call::create, "NODIR\\G123.TXT", dos::Error::path_not_found, dos::Error::path_not_found},
      {Call::open_read, "G123.TXT\\X.TXT", dos::Error::path_not_found, dos::Error::path_not_found},
      {Call::open_read, "D:\\G123.TXT", dos::Error::path_not_found, dos::Error::path_not_found},
      {Call::create, "D:\\G123.TXT", dos::Error::path_not_found, dos::Error::path_not_found},
      {Call::open_read, "NOFILE.TXT", dos::Error::file_not_found, dos::Error::file_not_found},
      {Call::open_write, "NOFILE.TXT", dos::Error::file_not_found, dos::Error::file_not_found},
      {Call::open_read, "SUB", dos::Error::access_denied, dos::Error::access_denied},
      {Call::open_write, "SUB", dos::Error::access_denied, dos::Error::access_denied},
      {Call::create, "SUB", dos::Error::access_denied, dos::Error::access_denied},
      {Call::open_write, "RO.TXT", dos::Error::access_denied, dos::Error::access_denied},
      {Call::create, "RO.TXT", dos::Error::access_denied, dos::Error::access_denied},
      // A name that no host name leads back to (an unassigned double-byte code).
      {Call::create, "\x85\x40.KI2", dos::Error::access_denied, dos::Error::cannot_make},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(name(c.tail) + " call " + std::to_string(static_cast<int>(c.call)));
    Handle handle = -1;
    const Access access = c.call == Call::open_read ? Access::read : Access::write;
    const FileResult result = c.call == Call::create ? files_.create(name(c.tail), handle)
                                                     : files_.open(name(c.tail), access, handle);
    EXPECT_EQ(result.kind, FileResult::Kind::refused);
    EXPECT_EQ(result.error(), c.code);
    EXPECT_EQ(files_.extended_error(), c.extended);
    EXPECT_EQ(handle, -1);
  }
  EXPECT_EQ(slurp("ro.txt"), "kept");
  EXPECT_EQ(open_and_read("RO.TXT"), "kept");
}

TEST_F(PosixFilesTest, CreatesUnderTheUpperCaseNameOrEmptiesTheFileFound) {
  make_file("g123.ki2", "old contents");
  for (const char* tail : {"NEW.KI2", "G123.KI2", "\x8A\xFB\x95\x88.KI2"}) {
    Handle handle = -1;
    ASSERT_TRUE(files_.create(name(tail), handle).done()) << tail;
    std::size_t taken = 0;
    EXPECT_TRUE(files_.write(handle, "abc", 3, taken).done());
    EXPECT_EQ(taken, 3u);
    EXPECT_TRUE(files_.close(handle).done());
  }
  std::vector<std::string> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(root_))
    entries.push_back(entry.path().filename().string());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"NEW.KI2", "g123.ki2", "棋譜.KI2"}));
  EXPECT_EQ(slurp("g123.ki2"), "abc");
  EXPECT_EQ((fs::status(root_ / "NEW.KI2").permissions() & fs::perms::owner_write),
            fs::perms::owner_write);
}

TEST_F(PosixFilesTest, OpenForWriteKeepsTheContentsUntilAZeroByteWriteCutsThem) {
  make_file("g123.ki2", "abcdef");
  Handle handle = -1;
  ASSERT_TRUE(files_.open(name("G123.KI2"), Access::write, handle).done());
  EXPECT_EQ(slurp("g123.ki2"), "abcdef");
  std::size_t taken = 0;
  EXPECT_TRUE(files_.write(handle, "XY", 2, taken).done());
  EXPECT_EQ(taken, 2u);
  EXPECT_EQ(slurp("g123.ki2"), "XYcdef");
  EXPECT_TRUE(files_.write(handle, "", 0, taken).done());
  EXPECT_EQ(taken, 0u);
  EXPECT_EQ(slurp("g123.ki2"), "XY");
  EXPECT_TRUE(files_.close(handle).done());
}

TEST_F(PosixFilesTest, AFullDiskTakesTheWriteOnlyInPart) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
  Handle handle = -1;
  ASSERT_TRUE(files_.open("C:\\DEV\\FULL", Access::write, handle).done());
  std::size_t taken = 99;
  EXPECT_TRUE(files_.write(handle, "abcd", 4, taken).done());
  EXPECT_EQ(taken, 0u);
  // A device has no end to set.
  EXPECT_TRUE(files_.write(handle, "", 0, taken).done());
  EXPECT_TRUE(files_.close(handle).done());
}

TEST_F(PosixFilesTest, ReadsToTheEndAndRefusesUnknownHandles) {
  const std::string text(1000, 'k');
  make_file("g123.txt", text);
  EXPECT_EQ(open_and_read("G123.TXT"), text);

  char byte;
  std::size_t count = 0;
  FileResult result = files_.read(-1, &byte, 1, count);
  EXPECT_EQ(result.error(), dos::Error::invalid_handle);
  EXPECT_EQ(files_.extended_error(), dos::Error::invalid_handle);
  result = files_.close(-1);
  EXPECT_EQ(result.error(), dos::Error::invalid_handle);
}

TEST_F(PosixFilesTest, DescriptorsAreClosedOnExec) {
  make_file("g123.txt");
  Handle handles[3] = {-1, -1, -1};
  ASSERT_TRUE(files_.open(name("G123.TXT"), Access::read, handles[0]).done());
  ASSERT_TRUE(files_.open(name("G123.TXT"), Access::write, handles[1]).done());
  ASSERT_TRUE(files_.create(name("G123.KI2"), handles[2]).done());
  for (Handle handle : handles) {
    EXPECT_NE(::fcntl(handle, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_TRUE(files_.close(handle).done());
  }
}

TEST_F(PosixFilesTest, CurrentDirectoryIsTheWorkingDirectoryInDosForm) {
  EXPECT_EQ(files_.current_drive(), 'C');
  EXPECT_EQ(host_path(dos_root_), root_.string());
  EXPECT_EQ(host_path("C:\\"), "/");

  const struct {
    const char* host;
    std::string dos;
  } cases[] = {
      {"kifu_data", "KIFU_DAT.A"},
      {"棋譜", kKifuSjis},
      {"Work", "WORK"},  // shares its form only with "work", which comes later
  };
  if (!folds_case_) fs::create_directory(root_ / "work");
  for (const auto& c : cases) {
    fs::create_directory(root_ / c.host);
    fs::current_path(root_ / c.host);
    std::string directory;
    EXPECT_TRUE(files_.current_directory('C', directory).done()) << c.host;
    EXPECT_EQ("C:\\" + directory, dos_root_ + "\\" + c.dos);
  }

  std::string directory = "unchanged";
  const FileResult result = files_.current_directory('D', directory);
  EXPECT_EQ(result.error(), dos::Error::invalid_drive);
  EXPECT_EQ(directory, "unchanged");
}

TEST_F(PosixFilesTest, WorkingDirectoryWithoutItsOwnDosFormCannotBeRead) {
  fs::create_directory(root_ / "Work");
  make_file("Work/g123.txt");
  const char* const cases[] = {
      ".hidden", "two.dots.x", "a+b", "\xFF\xFE",  // no DOS form at all
      "work",                                      // its form leads to "Work"
  };
  for (const char* host : cases) {
    if (folds_case_ && std::string_view(host) == "work") continue;
    SCOPED_TRACE(host);
    fs::create_directory(root_ / host);
    fs::current_path(root_ / host);
    std::string directory;
    const FileResult result = files_.current_directory('C', directory);
    EXPECT_EQ(result.kind, FileResult::Kind::refused);
    EXPECT_EQ(files_.extended_error(), dos::Error::invalid_drive);
    EXPECT_EQ(host_path("g123.txt"), std::nullopt);
  }
}

// Wherever the lookup or the open needs a descriptor (a directory listing to
// find an entry of another case, the open itself), none to spare is the old
// system's refusal "too many open files", never a missing name or directory.
TEST_F(PosixFilesTest, NoDescriptorToSpareIsTooManyOpenFiles) {
  fs::create_directory(root_ / "lower");
  fs::current_path(root_ / "lower");
  make_file("lower/GAME.TXT");   // found by its own name: only the open needs a descriptor
  make_file("lower/other.txt");  // found by listing the directory
  std::string directory;
  ASSERT_TRUE(files_.current_directory('C', directory).done());
  const std::string here = "C:\\" + directory + "\\";

  const NoFreeDescriptor none;
  const auto expect_too_many = [&](const FileResult& result, const std::string& what) {
    EXPECT_EQ(result.kind, FileResult::Kind::refused) << what;
    EXPECT_EQ(result.error(), dos::Error::too_many_open_files) << what;
    EXPECT_EQ(files_.extended_error(), dos::Error::too_many_open_files) << what;
  };
  Handle handle = -1;
  for (const Access access : {Access::read, Access::write}) {
    expect_too_many(files_.open(here + "GAME.TXT", access, handle), "GAME.TXT");
    if (!folds_case_) expect_too_many(files_.open(here + "OTHER.TXT", access, handle), "OTHER.TXT");
  }
  expect_too_many(files_.create(here + "NEW.KI2", handle), "NEW.KI2");
  // The working directory's form "LOWER" is found only by listing its parent,
  // once it is no longer remembered.
  name_cache().forget();
  if (!folds_case_) expect_too_many(files_.current_directory('C', directory), "current directory");
}

// The system's files are only the entries named as their 8.3 form (case
// aside): beside a user's file whose longer name merely cuts down to it, a
// file is missing, reading it is file not found, and creating it makes a new
// file under the upper-case name while the user's file stays as it was.
// Directories on the way are still found by their cut-down form.
TEST_F(PosixFilesTest, AUsersFileWithALongerNameIsNeverTheSystemsFile) {
  struct Case {
    const char* what;
    std::vector<std::string> beside;  // the user's files, host names
    std::string tail;                 // the system's file, under the case's directory
    std::string created;              // the host name it gets
  } const cases[] = {
      {"a KI2 record",
       {"game1.ki2backup", "GAME1.KI2~", "game1.ki2.old"},
       "GAME1.KI2",
       "GAME1.KI2"},
      {"a listing", {"g.txtold", "Game1.TxTbak"}, "G.TXT", "G.TXT"},
      {"the settings file", {"sashirok.envx"}, "SASHIROK.ENV", "SASHIROK.ENV"},
      {"a record", {"game1.kifu"}, "GAME1.KIF", "GAME1.KIF"},
      {"under Documents", {"Documents/g.txtold"}, "DOCUMENT.S\\G.TXT", "Documents/G.TXT"},
      {"under Program Files",
       {"Program Files/game1.ki2backup"},
       "PROGRAM .FIL\\GAME1.KI2",
       "Program Files/GAME1.KI2"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string dir = "case" + std::to_string(i);
    for (const std::string& entry : c.beside) make_file(dir + "/" + entry, "the user's");
    const std::string file = name("CASE" + std::to_string(i) + "\\" + c.tail);
    Handle handle = -1;
    for (const Access access : {Access::read, Access::write}) {
      EXPECT_EQ(files_.open(file, access, handle).error(), dos::Error::file_not_found);
      EXPECT_EQ(files_.extended_error(), dos::Error::file_not_found);
    }
    ASSERT_TRUE(files_.create(file, handle).done());
    std::size_t taken = 0;
    EXPECT_TRUE(files_.write(handle, "new", 3, taken).done());
    EXPECT_TRUE(files_.close(handle).done());
    EXPECT_EQ(slurp(dir + "/" + c.created), "new");
    for (const std::string& entry : c.beside) EXPECT_EQ(slurp(dir + "/" + entry), "the user's");
    // Now there, the file is the new one, whichever way it is opened.
    EXPECT_EQ(open_and_read(file), "new");
    ASSERT_TRUE(files_.open(file, Access::write, handle).done());
    EXPECT_TRUE(files_.close(handle).done());
  }
}

// A file opened for writing or created is never reached through a symbolic
// link as its last component, whether the link leads to a file or nowhere:
// access denied, and nothing is written or made where the link leads.
// Reading goes through links as before, and directories on the way may be
// links.
TEST_F(PosixFilesTest, WritingNeverGoesThroughALink) {
  make_file("outside/target.txt", "kept");
  fs::create_directory(root_ / "ki2");
  fs::create_directory_symlink(root_ / "outside", root_ / "linked");
  struct Case {
    const char* link;    // in ki2/
    const char* target;  // relative to ki2/
    const char* tail;
  } const cases[] = {
      {"GAME1.KI2", "../outside/target.txt", "KI2\\GAME1.KI2"},
      {"game2.ki2", "../outside/target.txt", "KI2\\GAME2.KI2"},
      {"GAME3.KI2", "../outside/made.txt", "KI2\\GAME3.KI2"},  // dangling
      {"GAME4.KI2", "../outside", "KI2\\GAME4.KI2"},           // a directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    fs::create_symlink(c.target, root_ / "ki2" / c.link);
    const std::string file = name(c.tail);
    Handle handle = -1;
    FileResult result = files_.open(file, Access::write, handle);
    EXPECT_EQ(result.kind, FileResult::Kind::refused);
    EXPECT_EQ(result.error(), dos::Error::access_denied);
    EXPECT_EQ(files_.extended_error(), dos::Error::access_denied);
    result = files_.create(file, handle);
    EXPECT_EQ(result.kind, FileResult::Kind::refused);
    EXPECT_EQ(result.error(), dos::Error::access_denied);
    EXPECT_EQ(files_.extended_error(), dos::Error::access_denied);
    EXPECT_EQ(handle, -1);
    EXPECT_TRUE(fs::is_symlink(root_ / "ki2" / c.link));
  }
  EXPECT_EQ(slurp("outside/target.txt"), "kept");
  EXPECT_FALSE(fs::exists(root_ / "outside/made.txt"));
  EXPECT_EQ(open_and_read("KI2\\GAME1.KI2"), "kept");
  // A directory on the way that is a link: the file below it is written.
  Handle handle = -1;
  ASSERT_TRUE(files_.open(name("LINKED\\TARGET.TXT"), Access::write, handle).done());
  std::size_t taken = 0;
  EXPECT_TRUE(files_.write(handle, "K", 1, taken).done());
  EXPECT_TRUE(files_.close(handle).done());
  ASSERT_TRUE(files_.create(name("LINKED\\NEW.KI2"), handle).done());
  EXPECT_TRUE(files_.close(handle).done());
  EXPECT_EQ(slurp("outside/target.txt"), "Kept");
  EXPECT_TRUE(fs::exists(root_ / "outside/NEW.KI2"));
}

TEST_F(PosixFilesTest, HostPathResolvesAsTheSystemDoes) {
  make_file("G123.txt");
  make_file("sub/kifu.csa");
  const struct {
    const char* name;
    std::optional<std::string> path;
  } cases[] = {
      {"g123.txt", root_ / "G123.txt"},
      {"sub\\..\\g123.txt", root_ / "G123.txt"},
      {"./sub/kifu.csa", root_ / "sub/kifu.csa"},
      {"sub\\new.ki2", root_ / "sub/NEW.KI2"},
      {"sub", root_ / "sub"},
      {"nodir\\new.ki2", std::nullopt},
      {".hidden", std::nullopt},
      {"a:\\g123.txt", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(host_path(c.name), c.path) << c.name;
}

}  // namespace
}  // namespace sashirok::posix
