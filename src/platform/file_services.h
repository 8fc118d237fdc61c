#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_codes.h"

namespace sashirok::platform {

using Handle = int;

enum class Access : std::uint8_t { read, write };

// What one file service call came to. Never an exception: the system above
// the seam turns refusals and drive errors into run failures. The one
// exception is platform::Terminated (terminated.h), from a call that waits
// for the outside (a pipe, a device) when an end signal interrupts it.
struct FileResult {
  enum class Kind : std::uint8_t { done, refused, critical };
  Kind kind = Kind::done;
  std::uint8_t code = 0;  // refused: a dos::Error; critical: a dos::Critical

  static FileResult ok() { return {}; }
  static FileResult refusal(dos::Error e) { return {Kind::refused, static_cast<std::uint8_t>(e)}; }
  static FileResult drive_error(dos::Critical c) {
    return {Kind::critical, static_cast<std::uint8_t>(c)};
  }
  bool done() const { return kind == Kind::done; }
  dos::Error error() const { return static_cast<dos::Error>(code); }
  dos::Critical critical() const { return static_cast<dos::Critical>(code); }
};

// What names are resolved against: the current drive and each drive's
// current directory.
class NameContext {
 public:
  virtual ~NameContext() = default;

  // 'A' to 'Z'.
  virtual char current_drive() = 0;
  // The drive's current directory, without drive and leading backslash, in
  // its resolved form (empty at the root). Refused when it cannot be read.
  virtual FileResult current_directory(char drive, std::string& directory) = 0;
};

// The old system's file services by handle. Names are resolved names
// ("C:\DIR\FILE.EXT": drive, backslashes, upper case, 8.3 components).
class FileServices : public NameContext {
 public:
  // Opens an existing file in compatibility sharing mode.
  virtual FileResult open(std::string_view name, Access access, Handle& handle) = 0;
  // Creates a file with normal attributes (emptying one that exists), open
  // for writing.
  virtual FileResult create(std::string_view name, Handle& handle) = 0;
  // Reads up to `size` bytes; `count` 0 means the end of the file.
  virtual FileResult read(Handle handle, char* buffer, std::size_t size, std::size_t& count) = 0;
  // Writes at the file's position; `taken` below `size` means the disk is full.
  // A write of zero bytes sets the file's end at its position (cuts it there).
  virtual FileResult write(Handle handle, const char* bytes, std::size_t size,
                           std::size_t& taken) = 0;
  virtual FileResult close(Handle handle) = 0;
  // The extended error of the last refused or failed call.
  virtual dos::Error extended_error() = 0;
};

}  // namespace sashirok::platform
