// The file services' contract, one suite over both platforms: what the
// system relies on must hold alike for the in-memory drives and the host.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/file_services.h"
#include "platform/memory/memory_files.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_test_support.h"

namespace sashirok::platform {
namespace {

// A world of either platform: files are named by their place under the
// current directory ("REC\G123.TXT"), as resolved names below it.
class MemoryWorld {
 public:
  MemoryWorld() { files_.set_current_directory('C', "WORK"); }
  FileServices& files() { return files_; }
  std::string name(std::string_view tail) const { return "C:\\WORK\\" + std::string(tail); }
  void make_file(std::string_view tail, std::string contents, bool read_only = false) {
    files_.put_file(name(tail), std::move(contents), read_only);
  }
  void make_directory(std::string_view tail) { files_.make_directory(name(tail)); }
  std::optional<std::string> contents(std::string_view tail) const {
    return files_.contents(name(tail));
  }

 private:
  memory::MemoryFileServices files_;
};

class PosixWorld {
 public:
  PosixWorld() {
    std::string directory;
    if (!files_.current_directory('C', directory).done()) throw std::runtime_error("no DOS form");
    root_ = "C:\\" + directory;
  }
  FileServices& files() { return files_; }
  std::string name(std::string_view tail) const { return root_ + "\\" + std::string(tail); }
  void make_file(std::string_view tail, std::string_view contents, bool read_only = false) {
    directory_.make_file(host(tail), contents);
    if (read_only) directory_.make_read_only(host(tail));
  }
  void make_directory(std::string_view tail) {
    std::filesystem::create_directories(directory_.root() / host(tail));
  }
  std::optional<std::string> contents(std::string_view tail) const {
    if (!std::filesystem::is_regular_file(directory_.root() / host(tail))) return std::nullopt;
    return directory_.contents(host(tail));
  }

 private:
  static std::string host(std::string_view tail) {
    std::string path(tail);
    for (char& c : path)
      if (c == '\\') c = '/';
    return path;
  }

  posix::TestDirectory directory_;
  posix::PosixFileServices files_;
  std::string root_;
};

template <typename World>
class FileServicesContract : public ::testing::Test {
 protected:
  FileServices& files() { return world_.files(); }
  std::string name(std::string_view tail) const { return world_.name(tail); }

  Handle open(std::string_view tail, Access access) {
    Handle handle = -1;
    EXPECT_TRUE(files().open(name(tail), access, handle).done()) << tail;
    return handle;
  }
  void write(Handle handle, std::string_view bytes) {
    std::size_t taken = 0;
    EXPECT_TRUE(files().write(handle, bytes.data(), bytes.size(), taken).done());
    EXPECT_EQ(taken, bytes.size());
  }
  void expect_refused(const FileResult& result, dos::Error code, std::string_view what) {
    EXPECT_EQ(result.kind, FileResult::Kind::refused) << what;
    EXPECT_EQ(result.error(), code) << what;
    EXPECT_EQ(files().extended_error(), code) << what;
  }

  World world_;
};

using Worlds = ::testing::Types<MemoryWorld, PosixWorld>;
class WorldNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, MemoryWorld> ? "Memory" : "Posix";
  }
};
TYPED_TEST_SUITE(FileServicesContract, Worlds, WorldNames);

TYPED_TEST(FileServicesContract, ReadsAFileToItsEndAndCloses) {
  this->world_.make_file("G123.TXT", "listing bytes");
  const Handle handle = this->open("G123.TXT", Access::read);
  std::string text;
  char buffer[4];
  std::size_t count = 0;
  do {
    ASSERT_TRUE(this->files().read(handle, buffer, sizeof buffer, count).done());
    text.append(buffer, count);
  } while (count > 0);
  EXPECT_EQ(text, "listing bytes");
  EXPECT_TRUE(this->files().close(handle).done());
  this->expect_refused(this->files().close(handle), dos::Error::invalid_handle, "closed twice");
}

TYPED_TEST(FileServicesContract, RefusesOpensWithTheOldSystemsCodes) {
  this->world_.make_directory("REC");
  this->world_.make_file("RO.TXT", "kept", true);
  const struct {
    const char* tail;
    Access access;
    dos::Error code;
  } cases[] = {
      {"NOSUCH.TXT", Access::read, dos::Error::file_not_found},
      {"NOSUCH.TXT", Access::write, dos::Error::file_not_found},
      {"NODIR\\G.TXT", Access::read, dos::Error::path_not_found},
      {"REC", Access::read, dos::Error::access_denied},
      {"RO.TXT", Access::write, dos::Error::access_denied},
  };
  for (const auto& c : cases) {
    Handle handle = -1;
    this->expect_refused(this->files().open(this->name(c.tail), c.access, handle), c.code, c.tail);
  }
  Handle handle = -1;
  this->expect_refused(this->files().create(this->name("NODIR\\G.KI2"), handle),
                       dos::Error::path_not_found, "create in a missing directory");
  this->expect_refused(this->files().create(this->name("RO.TXT"), handle),
                       dos::Error::access_denied, "create over a read-only file");
  EXPECT_EQ(this->world_.contents("RO.TXT"), "kept");
}

TYPED_TEST(FileServicesContract, CreateMakesANewFileOrEmptiesTheOneThere) {
  this->world_.make_file("OLD.KI2", "old bytes");
  for (const char* tail : {"NEW.KI2", "OLD.KI2"}) {
    Handle handle = -1;
    ASSERT_TRUE(this->files().create(this->name(tail), handle).done()) << tail;
    EXPECT_EQ(this->world_.contents(tail), "") << tail;
    this->write(handle, "abc");
    EXPECT_TRUE(this->files().close(handle).done());
    EXPECT_EQ(this->world_.contents(tail), "abc") << tail;
  }
}

TYPED_TEST(FileServicesContract, OpenForWriteKeepsTheBytesUntilAZeroByteWriteCutsThem) {
  this->world_.make_file("G.KI2", "0123456789");
  const Handle handle = this->open("G.KI2", Access::write);
  this->write(handle, "ab");
  EXPECT_EQ(this->world_.contents("G.KI2"), "ab23456789");
  this->write(handle, "");
  EXPECT_EQ(this->world_.contents("G.KI2"), "ab");
  EXPECT_TRUE(this->files().close(handle).done());
}

TYPED_TEST(FileServicesContract, OnlyTheCurrentDriveHasACurrentDirectory) {
  std::string directory;
  ASSERT_TRUE(this->files().current_directory(this->files().current_drive(), directory).done());
  EXPECT_EQ("C:\\" + directory + "\\X", this->name("X"));
  this->expect_refused(this->files().current_directory('Q', directory), dos::Error::invalid_drive,
                       "drive Q:");
}

}  // namespace
}  // namespace sashirok::platform
