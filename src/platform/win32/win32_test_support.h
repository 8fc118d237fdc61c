/*
 * Gives a test real files to work on and takes them away again afterwards. The current directory
 * belongs to the whole process, so two of these objects must nest, the inner one ending first.
 */
#pragma once
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

// For tests: a fresh host directory that is the current directory while the
// object lives. Its name is eight plain bytes, so that it has a DOS form of
// its own.
namespace sashirok::win32 {

class TestDirectory {
 public:
  TestDirectory() : old_cwd_(std::filesystem::current_path()) {
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    // CreateDirectoryW both tests and claims the name, so two test processes cannot share one; a
    // taken name moves on to the next number.
    for (unsigned n = GetTickCount() ^ GetCurrentProcessId();; ++n) {
      // "sj", six hex digits and the terminating zero fill the nine; the mask keeps the digits to
      // six.
      char name[9];
      std::snprintf(name, sizeof name, "sj%06X", n & 0xFFFFFF);
      root_ = temporary / name;
      if (CreateDirectoryW(root_.c_str(), nullptr)) break;
      if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("no test directory");
    }
    std::filesystem::current_path(root_);
  }
  ~TestDirectory() {
    std::error_code ignored;
    // Comes first because Windows does not remove a directory that is current.
    std::filesystem::current_path(old_cwd_, ignored);
    // Clears the read-only attribute, which can keep a file from being deleted.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored))
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    std::filesystem::remove_all(root_, ignored);
  }
  TestDirectory(const TestDirectory&) = delete;
  TestDirectory& operator=(const TestDirectory&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // Makes host file `relative` (UTF-8), directories on the way included.
  void make_file(const std::string& relative, std::string_view contents) const {
    const std::filesystem::path path = root_ / std::filesystem::u8path(relative);
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of the statement, so its buffer is written out
    // before the test goes on.
    std::ofstream(path, std::ios::binary) << contents;
  }
  std::string contents(const std::string& relative) const {
    // A missing file gives an empty string, just as an empty one does.
    std::ifstream in(root_ / std::filesystem::u8path(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool exists(const std::string& relative) const {
    return std::filesystem::exists(root_ / std::filesystem::u8path(relative));
  }
  void make_read_only(const std::string& relative) const {
    SetFileAttributesW((root_ / std::filesystem::u8path(relative)).c_str(),
                       FILE_ATTRIBUTE_READONLY);
  }

 private:
  std::filesystem::path old_cwd_;
  std::filesystem::path root_;
};

}  // namespace sashirok::win32
