#if __has_include(<linux/close_range.h>)
#include <linux/close_range.h>
#endif
#include <sys/syscall.h>
#include <unistd.h>

#include "descriptors.h"

namespace sashirok::batch {

void close_on_exec_from(int first) {
  // One call since Linux 5.11; called by its number, so that a C library
  // older than the call does not matter. An older kernel (ENOSYS, or EINVAL
  // for the flag) or a filter that refuses it (EPERM) leaves the list.
#if defined(SYS_close_range) && defined(CLOSE_RANGE_CLOEXEC)
  if (::syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, CLOSE_RANGE_CLOEXEC) == 0)
    return;
#endif
  if (!close_on_exec_by_listing(first, "/proc/self/fd")) close_on_exec_by_trying(first);
}

}  // namespace sashirok::batch
