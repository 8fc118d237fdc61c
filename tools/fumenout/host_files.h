#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "helpers/tool_files.h"

// The tool's files on the host it runs on, one file per host
// (host_files_posix.cpp, host_files_win32.cpp).
namespace sashirok::fumenout {

class HostToolFiles : public helpers::ToolFiles {
 public:
  // The host path of an old-system name, found on the host as the system
  // finds it (posix::host_path, win32::host_path).
  std::optional<std::string> host_path_of(std::string_view name) override;
  bool is_directory(const std::string& path) override;
  bool is_regular_file(const std::string& path) override;
  // Entries of any form but those asked for cost no conversion and no copy
  // where the host can tell their form by itself.
  int list_directory(const std::string& path, const std::vector<std::string>& forms,
                     std::vector<helpers::FormedEntry>& entries) override;
  int read_file(const std::string& path, std::size_t limit, std::string& bytes) override;
  // The bytes are written to a new file beside `path`, which then takes its
  // place. The new file's name has no old-system form (two dots), and it is
  // gone again however the tool ends (see take_over_end_signals), short of
  // SIGKILL.
  int replace_file(const std::string& path, std::string_view bytes) override;
  int remove_file(const std::string& path) override;
#ifdef _WIN32
  // Windows joins with its own separator ("D:\\REC\\GAME1.KIF"), and takes
  // its reserved device names for devices (platform/device_names.h); each
  // operation above also refuses a path with one in it.
  std::string join(const std::string& directory, std::string_view name) const override;
  bool is_device_name(std::string_view name) const override;
#endif
};

// From now on, every signal whose default would end the process removes the
// file replace_file is writing before the process ends by that signal. A write
// past the file-size limit fails (EFBIG) instead of ending the process, and so
// does a message to a standard error nobody reads (EPIPE). Signals the tool
// was started with ignored stay ignored.
void take_over_end_signals();

}  // namespace sashirok::fumenout
