#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/file_services.h"
#include "platform/posix/host_names.h"
#include "platform/posix/read_ahead.h"

// The old system's file services on the host. Drive C: is the host's root and
// the current drive; host names are UTF-8, resolved names Shift-JIS.
namespace sashirok::posix {

// A resolved name is found on the host as HostNames finds it for a file; a
// new file takes the component itself as its name. Handles are descriptors,
// closed on exec. A file with no write permission bit is read-only, even for
// root. A file is never opened for writing through a symbolic link as its
// last component, nor created through one: access denied.
class PosixFileServices final : public platform::FileServices {
 public:
  platform::FileResult open(std::string_view name, platform::Access access,
                            platform::Handle& handle) override;
  platform::FileResult create(std::string_view name, platform::Handle& handle) override;
  platform::FileResult read(platform::Handle handle, char* buffer, std::size_t size,
                            std::size_t& count) override;
  platform::FileResult write(platform::Handle handle, const char* bytes, std::size_t size,
                             std::size_t& taken) override;
  platform::FileResult close(platform::Handle handle) override;
  dos::Error extended_error() override { return extended_; }

  char current_drive() override { return names_.current_drive(); }
  // As HostNames gives it.
  platform::FileResult current_directory(char drive, std::string& directory) override;

 private:
  enum class Call : std::uint8_t { open_read, open_write, create, read, write, close };

  platform::FileResult fail(int error, Call call);
  platform::FileResult refuse(dos::Error code, dos::Error extended);
  platform::FileResult refuse_location(const HostLocation& location, Call call);
  // A refused open for writing: a link as its last component is access
  // denied, anything else as fail() has it.
  platform::FileResult refuse_write(int error, const std::string& path, Call call);
  std::optional<platform::FileResult> refuse_existing(const std::string& path,
                                                      platform::Access access);
  void read_ahead_if_file(int fd);

  HostNames names_;
  dos::Error extended_ = dos::Error::none;
  // Regular files open for reading, by descriptor.
  std::unordered_map<platform::Handle, ReadAhead> read_ahead_;
};

}  // namespace sashirok::posix
