#pragma once
#include <sys/types.h>

#include <cstddef>
#include <memory>

// Reading a file the way the old system's read asks for it: in the caller's
// block size, short only at the file's end.
namespace sashirok::posix {

// `raw_read` as ::read(2): bytes read, 0 at the end, -1 with errno set.
using RawRead = ssize_t (*)(int fd, void* buffer, std::size_t size);

// Reads `size` bytes of `fd` into `buffer`, gathering short reads, retrying
// after EINTR. Returns 0 and `count` (below `size` only at the end, or when
// an error follows the bytes read: it comes again with the next read), or the
// errno of a read that gave nothing.
int read_gathering(int fd, char* buffer, std::size_t size, std::size_t& count, RawRead raw_read);

// A regular file read ahead in large blocks and handed out in the sizes asked
// for, so that the caller's 512-byte reads cost no call each. A large read
// that fails is not retried: from then on every read is made as asked, so a
// read fault comes at the same read, with the same bytes before it, as
// without read-ahead.
class ReadAhead {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  // The block is not cleared: only the bytes read into it are ever handed out,
  // and a small file should not pay for clearing the whole block.
  explicit ReadAhead(std::size_t block_size = kBlockSize)
      : block_(new char[block_size]), block_size_(block_size) {}

  // As read_gathering.
  int read(int fd, char* buffer, std::size_t size, std::size_t& count, RawRead raw_read);

 private:
  std::unique_ptr<char[]> block_;
  std::size_t block_size_;
  std::size_t start_ = 0;  // next byte to hand out
  std::size_t end_ = 0;    // bytes in the block
  bool failed_ = false;    // a large read failed: read as asked
};

}  // namespace sashirok::posix
