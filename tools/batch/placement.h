#pragma once
#include <sys/types.h>

#include <string>

// Putting a KI2 record into place so that it appears whole or not at all.
namespace sashirok::batch {

enum class Placement { placed, exists, failed };

// Copies `source` to `destination` through a temporary file in the
// destination's directory (made when missing), with the mode `mode`, then
// renames it into place. Without `replace` an existing destination is left
// as it is (exists). `error` says why it failed.
Placement place_ki2(const std::string& source, const std::string& destination, bool replace,
                    mode_t mode, std::string& error);

}  // namespace sashirok::batch
