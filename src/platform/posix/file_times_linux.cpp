#include "platform/posix/file_times.h"

namespace sashirok::posix {

FileTimes file_times(const struct stat& status) { return {status.st_mtim, status.st_ctim}; }

}  // namespace sashirok::posix
