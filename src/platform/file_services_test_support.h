#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/file_services.h"

// For the hosts' file services tests: what an open handle still reads, taken
// a few bytes at a time so that reads end inside the 512-byte blocks and
// across them.
namespace sashirok::platform {

inline std::string read_to_end(FileServices& files, Handle handle) {
  std::string text;
  char buffer[7];
  std::size_t count = 0;
  do {
    EXPECT_TRUE(files.read(handle, buffer, sizeof buffer, count).done());
    text.append(buffer, count);
  } while (count > 0);
  return text;
}

}  // namespace sashirok::platform
