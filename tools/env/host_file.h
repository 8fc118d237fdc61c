#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The settings file on the host, read and written so that whatever stands
// at its name cannot stall the tool, fill its memory or steer its writing
// elsewhere: a FIFO or a device is never waited for, only a regular file is
// read or written, and a symbolic link is never written through.
namespace sashirok::settings_tool {

// The most of a settings file that is read. sashirok reads a line of any
// length below 32,767 bytes, but only the last line of each key counts, so
// three such lines (96 KiB) are all that a file can need; a mebibyte leaves
// room for remarks ten times over.
inline constexpr std::size_t kMaxSettingsFileSize = std::size_t{1} << 20;

// The bytes of the regular file at host path `path`, at most
// kMaxSettingsFileSize of them, or why not: `failure` is a phrase to follow
// the file's name ("is a directory, not a regular file").
struct FileBytes {
  std::string bytes;
  std::string failure;   // empty when read
  bool refused = false;  // not a regular file, or too large
};
FileBytes read_settings_file(const std::string& path);

// Why a settings file of more than kMaxSettingsFileSize bytes is not read.
std::string too_large_to_read();

// Writes `bytes` as the regular file at host path `path`: a new file, or
// with `replace` an existing one, emptied and written over in place. Never
// through a symbolic link (one at `path` is refused, dangling or not), never
// to anything but a regular file. Empty when written, else why not, as a
// phrase to follow the file's name.
std::string write_settings_file(const std::string& path, std::string_view bytes, bool replace);

}  // namespace sashirok::settings_tool
