#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_services.h"

// File names as the old file system forms them: drive, current directory,
// "." and "..", upper case and 8.3 components.
namespace sashirok::platform {

enum class NameStatus {
  ok,
  bad_name,
  no_current_directory,
  // The current directory was refused for want of a free handle (a host
  // that needs descriptors to find it): the name's open is refused so too.
  too_many_open_files,
};

inline constexpr std::size_t kMaxResolvedName = 129;

// Turns `name` into its resolved name ("C:\DIR\FILE.EXT"), taking the current
// drive and directory from `context` where the name leaves them out.
NameStatus resolve_name(std::string_view name, NameContext& context, std::string& resolved);

// `text` cut at backslashes and slashes that are characters of their own (not
// the second byte of a double-byte character).
std::vector<std::string_view> split_components(std::string_view text);

// The form one name component takes: letters in upper case, at most 8 bytes
// before the dot and 3 after it. Nothing when the component cannot be a name
// (a leading dot, a forbidden byte, two dots).
std::optional<std::string> dos_component(std::string_view component);

// `name` with its single-byte letters in upper case; double-byte characters
// stay as they are.
std::string upper_case(std::string_view name);

// Whether host name `name` (Shift-JIS) is an old-system name as it stands,
// case aside: its form is the name itself in upper case. Only such an entry
// is one of the system's files: "game1.ki2" and "Game1.Ki2" are GAME1.KI2,
// while "game1.ki2backup", which merely cuts down to GAME1.KI2, is a file of
// its own that the system never opens, writes or deletes.
bool is_dos_name(std::string_view name);

// The walk down the components of a resolved name below a directory, the
// same on every host. `location` is where the walk starts (its `path` a host
// directory); `find(directory, component, last)` gives the location of one
// component's entry in host directory `directory`: found, or missing with the
// path a new file gets there (empty when the name has no host form), or why
// there is none. A directory on the way that is missing is no path; a walk
// that ends before the last component leaves the path empty.
template <typename Location, typename Find>
void walk_components(std::string_view rest, Location& location, Find find) {
  using Status = typename Location::Status;
  const std::vector<std::string_view> parts = split_components(rest);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Not a component any resolved name has; "." and ".." would not stay
    // the entries they name.
    if (parts[i].empty() || parts[i][0] == '.') {
      location = Location{};
      return;
    }
    const bool last = i + 1 == parts.size();
    location = find(location.path, parts[i], last);
    if (location.status == Status::missing && !last) location.status = Status::no_path;
    if (location.status != Status::found && location.status != Status::missing) {
      location.path.clear();
      return;
    }
  }
}

}  // namespace sashirok::platform
