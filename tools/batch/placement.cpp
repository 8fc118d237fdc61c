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
  std::string bytes;
  if (!read_all(source, bytes)) {
    error = source + ": " + platform::error_text(errno);
    return Placement::failed;
  }
  return place_ki2_bytes(bytes, destination, replace, mode, error);
}

namespace {

// The directories on the way to `destination`, made when missing; its
// directory as a path ("" for the working directory).
bool make_directory_of(const std::string& destination, std::string& directory, std::string& error) {
  const fs::path parent = fs::path(destination).parent_path();
  directory = parent.string();
  if (parent.empty()) return true;
  std::error_code made;
  fs::create_directories(parent, made);
  if (!made) return true;
  error = directory + ": " + platform::error_text(made.value());
  return false;
}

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

}  // namespace

Placement place_ki2_bytes(const std::string& bytes, const std::string& destination, bool replace,
                          mode_t mode, std::string& error) {
  std::string directory;
  if (!make_directory_of(destination, directory, error)) return Placement::failed;
  // An unnamed file, where the host has them, is linked into place in one
  // step: nothing of it is ever left, and many workers writing into one
  // directory wait for each other less. It never replaces a KI2 record, so
  // with -f one that is there is replaced through a named file.
  // Whatever else keeps it from its place is left to the named file, which
  // says why as it always did.
  const int unnamed =
      place_unnamed(bytes, directory.empty() ? "." : directory.c_str(), destination.c_str(), mode);
  if (unnamed == 0) return Placement::placed;
  if (unnamed == EEXIST && !replace) return Placement::exists;
  return place_named(bytes, directory, destination, replace, mode, error);
}

Placement place_ki2_through_a_named_file(const std::string& bytes, const std::string& destination,
                                         bool replace, mode_t mode, std::string& error) {
  std::string directory;
  if (!make_directory_of(destination, directory, error)) return Placement::failed;
  return place_named(bytes, directory, destination, replace, mode, error);
}

}  // namespace sashirok::batch
