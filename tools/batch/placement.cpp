#include "placement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/user_language.h"

namespace sashirok::batch {

namespace fs = std::filesystem;

namespace {

// Fixed and short: a record's own name may already be as long as the host
// allows.
constexpr char kTemporaryName[] = ".sashirok-batch.XXXXXX";

bool read_all(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[8192];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return false;
    }
    if (count == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return true;
}

bool write_all(int fd, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    written += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace

Placement place_ki2(const std::string& source, const std::string& destination, bool replace,
                    mode_t mode, std::string& error) {
  auto fail = [&error](const std::string& what) {
    error = what + ": " + platform::error_text(errno);
    return Placement::failed;
  };
  std::string bytes;
  if (!read_all(source, bytes)) return fail(source);

  const fs::path directory = fs::path(destination).parent_path();
  if (!directory.empty()) {
    std::error_code made;
    fs::create_directories(directory, made);
    if (made) {
      error = directory.string() + ": " + platform::error_text(made.value());
      return Placement::failed;
    }
  }
  std::string temporary =
      (directory.empty() ? std::string() : directory.string() + "/") + kTemporaryName;
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return fail(directory.empty() ? std::string(".") : directory.string());
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  const bool written = ::fchmod(fd, mode) == 0 && write_all(fd, bytes);
  const int write_error = errno;
  if (::close(fd) != 0 || !written) {
    if (written == false) errno = write_error;
    const Placement result = fail(destination);
    ::unlink(temporary.c_str());
    return result;
  }
  if (replace) {
    if (::rename(temporary.c_str(), destination.c_str()) == 0) return Placement::placed;
    const Placement result = fail(destination);
    ::unlink(temporary.c_str());
    return result;
  }
  // A link never replaces a file, so a KI2 record that appeared meanwhile
  // stays; where the file system has no links, a rename after a last look.
  if (::link(temporary.c_str(), destination.c_str()) == 0) {
    ::unlink(temporary.c_str());
    return Placement::placed;
  }
  Placement result = Placement::failed;
  if (errno == EEXIST) {
    result = Placement::exists;
  } else if (struct stat info; ::lstat(destination.c_str(), &info) == 0) {
    result = Placement::exists;
  } else if (::rename(temporary.c_str(), destination.c_str()) == 0) {
    return Placement::placed;
  } else {
    result = fail(destination);
  }
  ::unlink(temporary.c_str());
  return result;
}

}  // namespace sashirok::batch
