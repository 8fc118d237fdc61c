// A KI2 record through a named temporary file on POSIX: mkstemp(), then
// link() or rename().
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "placement.h"
#include "platform/user_language.h"

namespace sashirok::batch {

namespace {

// Fixed and short: a record's own name may already be as long as the host
// allows.
constexpr char kTemporaryName[] = ".sashirok-batch.XXXXXX";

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

Placement place_named(const std::string& bytes, const std::string& directory,
                      const std::string& destination, bool replace, mode_t mode,
                      std::string& error) {
  auto fail = [&error](const std::string& what) {
    error = what + ": " + platform::error_text(errno);
    return Placement::failed;
  };
  std::string temporary = (directory.empty() ? std::string() : directory + "/") + kTemporaryName;
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return fail(directory.empty() ? std::string(".") : directory);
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
