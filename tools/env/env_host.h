#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

// What sashirok-env asks of the host it runs on, one file per host
// (env_host_posix.cpp, env_host_win32.cpp). Host paths are UTF-8 on both.
namespace sashirok::settings_tool::host {

// The program's arguments after its name: as given on POSIX; on Windows
// from the wide command line, in UTF-8.
std::vector<std::string> arguments(int argc, char** argv);

// The directory of the running program; nothing when the host does not tell.
std::optional<std::string> own_directory();

// A directory typed as an argument, in Shift-JIS: UTF-8 first, whatever the
// locale says, then the locale's own character set; nothing when a
// character has no Shift-JIS form.
std::optional<std::string> typed_sjis(std::string_view argument);

// A host path for std::filesystem and back, byte for byte in UTF-8.
std::filesystem::path fs_path(const std::string& path);
std::string path_text(const std::filesystem::path& path);

// The old-system services that read a settings file as sashirok does: the
// host's files, with a console that shows nothing and the host's processes.
class CheckPlatform {
 public:
  CheckPlatform();
  ~CheckPlatform();
  CheckPlatform(const CheckPlatform&) = delete;
  CheckPlatform& operator=(const CheckPlatform&) = delete;
  platform::Platform platform();
  platform::FileServices& files();
  dos::Version version();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// The host path of an old-system name, found as sashirok finds it; for a
// last component that is not there, its directory's path and the component.
std::optional<std::string> host_path(std::string_view name);

// Whether the host path `path` of "DIRECTORY/fumenout" is a program that the
// command processor starts by that name (POSIX: executable; Windows:
// fumenout.exe there).
bool is_program(const std::string& path);

// Both host paths lead to one file (or one of them cannot be looked at).
bool same_entry(const std::string& one, const std::string& other);

}  // namespace sashirok::settings_tool::host
