#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host_file.h"
#include "platform/posix/host_calls.h"
#include "platform/program_text.h"
#include "platform/user_language.h"

namespace sashirok::settings_tool {

namespace {

// Opened without waiting: an open of a FIFO would wait for its other end,
// for ever when there is none.
constexpr int kOpenFlags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

int open_retrying(const std::string& path, int flags, mode_t mode = 0) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

using platform::text;
using posix::Descriptor;

std::string because(std::string_view what, int error) {
  return std::string(what) + ": " + platform::error_text(error);
}

std::string not_a_regular_file(mode_t mode) {
  if (S_ISDIR(mode)) return text("is a directory, not a regular file");
  if (S_ISFIFO(mode)) return text("is a FIFO, not a regular file");
  if (S_ISCHR(mode)) return text("is a character device, not a regular file");
  if (S_ISBLK(mode)) return text("is a block device, not a regular file");
  if (S_ISSOCK(mode)) return text("is a socket, not a regular file");
  return text("is not a regular file");
}

// Why the entry at `path` itself is no file to write; empty when it is a
// regular file or cannot be looked at.
std::string refusal_of_entry(const std::string& path) {
  struct stat entry;
  if (::lstat(path.c_str(), &entry) != 0 || S_ISREG(entry.st_mode)) return {};
  if (S_ISLNK(entry.st_mode)) return text("is a symbolic link: nothing is written through a link");
  return not_a_regular_file(entry.st_mode);
}

// The file's own blocking mode back, for a file system that keeps
// O_NONBLOCK for a regular file too.
bool blocking_again(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 &&
         ((flags & O_NONBLOCK) == 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0);
}

}  // namespace

std::string too_large_to_read() {
  return platform::fill(
      text("is too large: a settings file holds at most %1$s MiB (%2$s bytes)"),
      {std::to_string(kMaxSettingsFileSize >> 20), std::to_string(kMaxSettingsFileSize)});
}

FileBytes read_settings_file(const std::string& path) {
  FileBytes file;
  Descriptor in(open_retrying(path, O_RDONLY | kOpenFlags));
  if (in.get() < 0) {
    const int error = errno;
    file.failure = because(text("cannot be opened"), error);
    return file;
  }
  struct stat info;
  if (::fstat(in.get(), &info) != 0 || !blocking_again(in.get())) {
    const int error = errno;
    file.failure = because(text("cannot be opened"), error);
    return file;
  }
  if (!S_ISREG(info.st_mode)) {
    file.failure = not_a_regular_file(info.st_mode);
    file.refused = true;
    return file;
  }
  if (info.st_size > static_cast<off_t>(kMaxSettingsFileSize)) {
    file.failure = too_large_to_read();
    file.refused = true;
    return file;
  }
  // One byte past the most, to tell a file that grew since its size was
  // taken.
  file.bytes.resize(kMaxSettingsFileSize + 1);
  std::size_t count = 0;
  while (count < file.bytes.size()) {
    const ssize_t got = ::read(in.get(), file.bytes.data() + count, file.bytes.size() - count);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      file.bytes.clear();
      file.failure = because(text("cannot be read"), error);
      return file;
    }
    if (got == 0) break;
    count += static_cast<std::size_t>(got);
  }
  file.bytes.resize(count);
  if (count > kMaxSettingsFileSize) {
    file.bytes.clear();
    file.failure = too_large_to_read();
    file.refused = true;
  }
  return file;
}

std::string write_settings_file(const std::string& path, std::string_view bytes, bool replace) {
  // O_CREAT with O_EXCL makes no file through a link, dangling or not, and
  // O_NOFOLLOW opens none.
  constexpr int kFlags = O_WRONLY | O_NOFOLLOW | kOpenFlags;
  int fd = open_retrying(path, kFlags | O_CREAT | O_EXCL, 0666);
  if (fd < 0 && errno == EEXIST) {
    if (std::string refused = refusal_of_entry(path); !refused.empty()) return refused;
    if (!replace) return text("exists; --force replaces it");
    // O_TRUNC cuts only a regular file; one put there since is found below.
    fd = open_retrying(path, kFlags | O_TRUNC);
  }
  if (fd < 0) {
    const int error = errno;
    if (std::string refused = refusal_of_entry(path); !refused.empty()) return refused;
    return because(text("cannot be written"), error);
  }
  Descriptor out(fd);
  struct stat info;
  if (::fstat(out.get(), &info) != 0 || !blocking_again(out.get())) {
    const int error = errno;
    return because(text("cannot be written"), error);
  }
  if (!S_ISREG(info.st_mode)) return not_a_regular_file(info.st_mode);
  const posix::Written written = posix::write_all(out.get(), bytes);
  if (written.error != 0) return because(text("cannot be written"), written.error);
  if (written.count < bytes.size()) return because(text("cannot be written"), ENOSPC);
  if (const int error = out.close(); error != 0) return because(text("cannot be written"), error);
  return {};
}

}  // namespace sashirok::settings_tool
