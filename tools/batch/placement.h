#pragma once
#include <sys/types.h>

#include <string>

// Putting a KI2 record into place so that it appears whole or not at all.
namespace sashirok::batch {

enum class Placement { placed, exists, failed };

// Copies `source` to `destination` through a temporary file in the
// destination's directory (made when missing), with the mode `mode`, then
// links or renames it into place. Without `replace` an existing destination
// is left as it is (exists). `error` says why it failed.
Placement place_ki2(const std::string& source, const std::string& destination, bool replace,
                    mode_t mode, std::string& error);

// The same with the KI2 record's bytes in hand.
Placement place_ki2_bytes(const std::string& bytes, const std::string& destination, bool replace,
                          mode_t mode, std::string& error);

// The same through a temporary file .sashirok-batch.XXXXXX beside the
// destination, linked (or with `replace` renamed) into place: the way on a
// host or a file system without unnamed files, which place_ki2_bytes takes
// there; for tests on any host.
Placement place_ki2_through_a_named_file(const std::string& bytes, const std::string& destination,
                                         bool replace, mode_t mode, std::string& error);

// The named temporary file's way, as the host does it: written whole with
// mode `mode` in `directory` ("" for the working directory), then linked
// into place, or with `replace` renamed over `destination`. One definition
// per host (placement_posix.cpp, placement_win32.cpp).
Placement place_named(const std::string& bytes, const std::string& directory,
                      const std::string& destination, bool replace, mode_t mode,
                      std::string& error);

// Writes `bytes` with mode `mode` into a new file without a name in
// `directory` and links it to `destination`, which it never replaces: 0,
// EEXIST when `destination` is there, else the errno of what kept it (no
// such files on this host or file system: ENOSYS, EOPNOTSUPP, ...), with
// nothing left. One definition per host system (placement_linux.cpp,
// placement_darwin.cpp; on Windows placement_win32.cpp says ENOSYS).
int place_unnamed(const std::string& bytes, const char* directory, const char* destination,
                  mode_t mode);

}  // namespace sashirok::batch
