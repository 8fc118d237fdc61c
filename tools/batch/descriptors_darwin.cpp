#include "descriptors.h"

namespace sashirok::batch {

void close_on_exec_from(int first) {
  // The host has no call for a range; /dev/fd lists the open descriptors.
  if (!close_on_exec_by_listing(first, "/dev/fd")) close_on_exec_by_trying(first);
}

}  // namespace sashirok::batch
