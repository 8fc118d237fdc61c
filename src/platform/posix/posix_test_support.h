#pragma once
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

// For tests: a fresh host directory that is the working directory while the
// object lives. Its name is eight plain bytes, so that it has a DOS form of
// its own.
namespace sashirok::posix {

class TestDirectory {
 public:
  TestDirectory() : old_cwd_(std::filesystem::current_path()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/sjXXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error(pattern + ": " + std::strerror(errno));
    root_ = std::filesystem::canonical(pattern);
    std::filesystem::current_path(root_);
  }
  ~TestDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(old_cwd_, ignored);
    std::filesystem::remove_all(root_, ignored);
  }
  TestDirectory(const TestDirectory&) = delete;
  TestDirectory& operator=(const TestDirectory&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // Makes host file `relative`, directories on the way included.
  void make_file(const std::string& relative, std::string_view contents) const {
    const std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
  }
  std::string contents(const std::string& relative) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void make_read_only(const std::string& relative) const {
    using std::filesystem::perms;
    std::filesystem::permissions(root_ / relative,
                                 perms::owner_read | perms::group_read | perms::others_read);
  }

 private:
  std::filesystem::path old_cwd_;
  std::filesystem::path root_;
};

// The process out of descriptors while the object lives, as under a low
// limit of open files: the soft limit is lowered to the lowest free one.
class NoFreeDescriptor {
 public:
  NoFreeDescriptor() {
    ::getrlimit(RLIMIT_NOFILE, &old_);
    const int lowest_free = ::dup(0);
    ::close(lowest_free);
    rlimit lowered = old_;
    lowered.rlim_cur = static_cast<rlim_t>(lowest_free);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~NoFreeDescriptor() { ::setrlimit(RLIMIT_NOFILE, &old_); }
  NoFreeDescriptor(const NoFreeDescriptor&) = delete;
  NoFreeDescriptor& operator=(const NoFreeDescriptor&) = delete;

 private:
  rlimit old_{};
};

}  // namespace sashirok::posix
