#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "placement.h"

namespace sashirok::batch {

int place_unnamed(const std::string& bytes, const char* directory, const char* destination,
                  mode_t mode) {
  // O_TMPFILE since Linux 3.11, on most local file systems; the link goes
  // through /proc, as linkat takes an unnamed file by its path there without
  // any privilege.
#ifdef O_TMPFILE
  const int fd = ::open(directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
  for (std::size_t written = 0; error == 0 && written < bytes.size();) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) error = count < 0 ? errno : EIO;
    if (count > 0) written += static_cast<std::size_t>(count);
  }
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  const bool linked =
      error == 0 && ::linkat(AT_FDCWD, path, AT_FDCWD, destination, AT_SYMLINK_FOLLOW) == 0;
  if (error == 0 && !linked) error = errno;
  // A write that only the close reports: the KI2 record is not whole.
  if (::close(fd) != 0 && linked) {
    error = errno;
    ::unlink(destination);
  }
  return error;
#else
  (void)bytes;
  (void)directory;
  (void)destination;
  (void)mode;
  return ENOSYS;
#endif
}

}  // namespace sashirok::batch
