#pragma once
#include <sys/stat.h>

#include <ctime>

// When a file's contents and its status last changed, read from its status
// by each host's own names for those fields (one file per host).
namespace sashirok::posix {

struct FileTimes {
  timespec modified;
  timespec changed;
};

FileTimes file_times(const struct stat& status);

}  // namespace sashirok::posix
