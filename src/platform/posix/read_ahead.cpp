#include "platform/posix/read_ahead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sashirok::posix {

int read_gathering(int fd, char* buffer, std::size_t size, std::size_t& count, RawRead raw_read) {
  count = 0;
  while (count < size) {
    const ssize_t got = raw_read(fd, buffer + count, size - count);
    if (got > 0) {
      count += static_cast<std::size_t>(got);
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      if (count > 0) break;
      return errno;
    }
  }
  return 0;
}

int ReadAhead::read(int fd, char* buffer, std::size_t size, std::size_t& count, RawRead raw_read) {
  count = 0;
  while (count < size) {
    if (start_ < end_) {
      const std::size_t n = std::min(size - count, end_ - start_);
      std::memcpy(buffer + count, block_.get() + start_, n);
      start_ += n;
      count += n;
      continue;
    }
    if (!failed_ && size - count < block_size_) {
      std::size_t got = 0;
      if (read_gathering(fd, block_.get(), block_size_, got, raw_read) == 0) {
        start_ = 0;
        end_ = got;
        if (got == 0) break;
        continue;
      }
      // Nothing was read and the position stands where it stood.
      failed_ = true;
    }
    std::size_t got = 0;
    const int error = read_gathering(fd, buffer + count, size - count, got, raw_read);
    if (error != 0) {
      if (count > 0) break;
      return error;
    }
    count += got;
    break;
  }
  return 0;
}

}  // namespace sashirok::posix
