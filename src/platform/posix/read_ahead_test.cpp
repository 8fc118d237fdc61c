#include "platform/posix/read_ahead.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace sashirok::posix {
namespace {

// One file with a bad spot: a read that reaches byte `fault` either fails
// whole or gives the bytes before it and fails the next time. Now and then a
// read is interrupted.
struct FaultyFile {
  std::string bytes;
  std::size_t fault = std::string::npos;
  bool short_before_fault = false;
  std::size_t offset = 0;
  int calls = 0;
} file;

ssize_t faulty_read(int, void* buffer, std::size_t size) {
  if (++file.calls % 7 == 0) {
    errno = EINTR;
    return -1;
  }
  std::size_t n = std::min(size, file.bytes.size() - std::min(file.offset, file.bytes.size()));
  if (file.fault != std::string::npos && file.offset + n > file.fault) {
    if (!file.short_before_fault || file.offset == file.fault) {
      errno = EIO;
      return -1;
    }
    n = file.fault - file.offset;
  }
  std::memcpy(buffer, file.bytes.data() + file.offset, n);
  file.offset += n;
  return static_cast<ssize_t>(n);
}

// What the caller sees from reads of `request` bytes: each read's error,
// count and bytes, up to the end or the second failure.
template <typename Read>
std::vector<std::string> reads_of(std::size_t request, Read read) {
  std::vector<std::string> seen;
  std::vector<char> buffer(request);
  int failures = 0;
  for (int i = 0; i < 1000 && failures < 2; ++i) {
    std::size_t count = 0;
    const int error = read(buffer.data(), request, count);
    seen.push_back(std::to_string(error) + ":" + std::string(buffer.data(), count));
    if (error != 0) ++failures;
    if (error == 0 && count == 0) break;
  }
  return seen;
}

TEST(ReadAheadTest, GivesWhatReadingAsAskedGivesFaultsIncluded) {
  std::string bytes(200000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  const std::size_t none = std::string::npos;
  for (std::size_t size :
       {std::size_t{0}, std::size_t{100}, std::size_t{512}, std::size_t{70000}, bytes.size()}) {
    for (std::size_t fault : {none, std::size_t{0}, std::size_t{1}, std::size_t{511},
                              std::size_t{512}, std::size_t{1000}, std::size_t{65535},
                              std::size_t{65536}, std::size_t{69999}, std::size_t{130000}}) {
      for (bool short_before_fault : {false, true}) {
        for (std::size_t request : {std::size_t{512}, std::size_t{100000}}) {
          const auto start = [&] {
            file = FaultyFile{bytes.substr(0, size), fault, short_before_fault};
          };
          start();
          const auto asked = reads_of(request, [](char* buffer, std::size_t n, std::size_t& count) {
            return read_gathering(3, buffer, n, count, faulty_read);
          });
          start();
          ReadAhead ahead;
          const auto read_ahead =
              reads_of(request, [&](char* buffer, std::size_t n, std::size_t& count) {
                return ahead.read(3, buffer, n, count, faulty_read);
              });
          EXPECT_EQ(read_ahead, asked)
              << "size " << size << ", fault at " << fault
              << (short_before_fault ? ", short before it" : "") << ", reads of " << request;
        }
      }
    }
  }
}

TEST(ReadAheadTest, ReadsTheFileInLargeBlocks) {
  file = FaultyFile{std::string(200000, 'x')};
  ReadAhead ahead;
  const auto seen = reads_of(512, [&](char* buffer, std::size_t n, std::size_t& count) {
    return ahead.read(3, buffer, n, count, faulty_read);
  });
  EXPECT_EQ(seen.size(), 200000 / 512 + 2);  // the last short block, then the end
  EXPECT_LE(file.calls, 8);
}

}  // namespace
}  // namespace sashirok::posix
