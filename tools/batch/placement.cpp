#include "placement.h"

#include <filesystem>

#include "batch_files.h"
#include "platform/user_language.h"

namespace sashirok::batch {

namespace fs = std::filesystem;

Placement place_ki2(const std::string& source, const std::string& destination, bool replace,
                    mode_t mode, std::string& error) {
  std::string bytes;
  if (const int number = files::read_whole(source, bytes); number != 0) {
    error = source + ": " + platform::error_text(number);
    return Placement::failed;
  }
  return place_ki2_bytes(bytes, destination, replace, mode, error);
}

namespace {

// The directories on the way to `destination`, made when missing; its
// directory as a path ("" for the working directory).
bool make_directory_of(const std::string& destination, std::string& directory, std::string& error) {
  const fs::path parent = files::fs_path(destination).parent_path();
  directory = files::path_text(parent);
  if (parent.empty()) return true;
  std::error_code made;
  fs::create_directories(parent, made);
  if (!made) return true;
  error = directory + ": " + platform::error_text(made.value());
  return false;
}

}  // namespace

Placement place_ki2_bytes(const std::string& bytes, const std::string& destination, bool replace,
                          mode_t mode, std::string& error) {
  std::string directory;
  if (!make_directory_of(destination, directory, error)) return Placement::failed;
  // An unnamed file, where the host has them, is linked into place in one
  // step: nothing of it is ever left, and many workers writing into one
  // directory wait for each other less. It never replaces a KI2 record, so
  // with -f one that is there is replaced through a named file.
  // Whatever else keeps it from its place is left to the named file, which
  // says why as it always did.
  const int unnamed =
      place_unnamed(bytes, directory.empty() ? "." : directory.c_str(), destination.c_str(), mode);
  if (unnamed == 0) return Placement::placed;
  if (unnamed == EEXIST && !replace) return Placement::exists;
  return place_named(bytes, directory, destination, replace, mode, error);
}

Placement place_ki2_through_a_named_file(const std::string& bytes, const std::string& destination,
                                         bool replace, mode_t mode, std::string& error) {
  std::string directory;
  if (!make_directory_of(destination, directory, error)) return Placement::failed;
  return place_named(bytes, directory, destination, replace, mode, error);
}

}  // namespace sashirok::batch
