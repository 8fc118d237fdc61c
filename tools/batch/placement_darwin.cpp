#include <cerrno>

#include "placement.h"

namespace sashirok::batch {

// No unnamed files on this host: every KI2 record goes through a named one.
int place_unnamed(const std::string&, const char*, const char*, mode_t) { return ENOSYS; }

}  // namespace sashirok::batch
