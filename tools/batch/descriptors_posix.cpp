/*
 * Sets the close-on-exec flag on descriptors from a given number up, either by reading a directory
 * whose entries are descriptor numbers or by trying the numbers in turn. Both ways go through one
 * helper that keeps a descriptor's other flags.
 */
#include "descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string_view>

namespace sashirok::batch {

namespace {

void close_on_exec(int fd) {
  // F_GETFD fails with -1 for a number that is not open, so trying unused numbers does no harm.
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags >= 0 && (flags & FD_CLOEXEC) == 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

}  // namespace

bool close_on_exec_by_listing(int first, const char* listing) {
  DIR* directory = ::opendir(listing);
  if (directory == nullptr) return false;
  // Reading the listing opens a descriptor that can appear in it; closedir() ends that one below.
  const int own = ::dirfd(directory);
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    int fd = -1;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), fd);
    if (error != std::errc() || end != name.data() + name.size()) continue;  // . and ..
    if (fd >= first && fd != own) close_on_exec(fd);
  }
  ::closedir(directory);
  return true;
}

void close_on_exec_by_trying(int first) {
  const long limit = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
  for (int fd = first; fd < limit; ++fd) close_on_exec(fd);
}

}  // namespace sashirok::batch
