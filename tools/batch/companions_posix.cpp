/*
 * Finds the executables the batch needs by trying a short list of directories relative to its own,
 * in order. find_companions walks a table that ties each name to its places and to the field that
 * receives the path, and find_companion returns the first match. The first name with no match ends
 * the search with a translated message and no result.
 */
#include "companions.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/program_text.h"
#include "platform/user_language.h"

namespace sashirok::batch {

namespace {

// stat() follows symbolic links, so a link to a program counts. The regular-file test is needed
// because a searchable directory passes the X_OK check too.
bool is_program(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

const std::vector<std::string> kSystemPlaces = {".", "../bin"};
const std::vector<std::string> kHelperPlaces = {".", "../libexec/sashirok"};

}  // namespace

std::optional<std::string> find_companion(const std::string& own_directory, const std::string& name,
                                          const std::vector<std::string>& places) {
  for (const std::string& place : places) {
    const std::string path =
        place == "." ? own_directory + "/" + name : own_directory + "/" + place + "/" + name;
    if (is_program(path)) return path;
  }
  return std::nullopt;
}

std::optional<Companions> find_companions(const std::string& own_directory, std::string& missing) {
  Companions found;
  // The last member refers into `found`, so storing through it fills the result even though the
  // loop variable is const.
  const struct {
    const char* name;
    const std::vector<std::string>& places;
    std::string& path;
  } wanted[] = {{"sashirok", kSystemPlaces, found.sashirok},
                {"command", kHelperPlaces, found.command},
                {"fumenout", kHelperPlaces, found.fumenout}};
  for (const auto& program : wanted) {
    std::optional<std::string> path = find_companion(own_directory, program.name, program.places);
    if (!path) {
      // Keeps the last place other than ".": with /usr/bin as `own_directory`, a missing command
      // is reported for /usr/bin and /usr/bin/../libexec/sashirok.
      std::string other;
      for (const std::string& place : program.places)
        if (place != ".") other = own_directory + "/" + place;
      missing = platform::fill(platform::text("cannot find %1$s in %2$s or %3$s"),
                               {program.name, own_directory, other});
      return std::nullopt;
    }
    program.path = std::move(*path);
  }
  return found;
}

}  // namespace sashirok::batch
