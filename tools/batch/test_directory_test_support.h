/*
 * Gives a test a fresh directory that lives as long as the object, with helpers that write and
 * read files by paths relative to it.
 */
#pragma once
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace sashirok::batch::test {

// A directory under /tmp for one test, removed with everything in it.
class TestDirectory {
 public:
  TestDirectory() {
    std::string pattern = "/tmp/sbuXXXXXX";
    // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error(std::strerror(errno));
    // Symbolic links are resolved, so that paths compare equal where /tmp is itself a link.
    path_ = std::filesystem::canonical(pattern);
  }
  ~TestDirectory() { std::filesystem::remove_all(path_); }
  // A copy would remove the same directory a second time, under the other's feet.
  TestDirectory(const TestDirectory&) = delete;
  TestDirectory& operator=(const TestDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

  void write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories((path_ / relative).parent_path());
    std::ofstream(path_ / relative, std::ios::binary) << bytes;
  }
  // A file that cannot be opened reads as an empty string.
  std::string read(const std::string& relative) const {
    std::ifstream in(path_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};

}  // namespace sashirok::batch::test
