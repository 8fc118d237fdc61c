#include "platform/posix/file_times.h"

namespace sashirok::posix {

FileTimes file_times(const struct stat& status) {
  return {status.st_mtimespec, status.st_ctimespec};
}

}  // namespace sashirok::posix
