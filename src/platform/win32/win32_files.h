#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_services.h"

// The old system's file services on Windows: the real drives, each with its
// current directory; host names are UTF-16, resolved names Shift-JIS (code
// page 932, whatever the system's code page).
namespace sashirok::win32 {

struct HostLocation;

// A resolved name is found component by component, whatever its case: an
// entry stands for a component by the volume's own short name where it has
// one, by its long name where that is an 8.3 name as it stands, and else by
// the form the old system gives the long name. Of several entries of one
// form, the first in byte order. A new
// file takes the component as its name. The read-only attribute forbids
// writing. The reserved device names (CON, NUL, LPT1, ...) name no file and
// no device the run can use.
class Win32FileServices final : public platform::FileServices {
 public:
  Win32FileServices() = default;
  // Closes what the run left open.
  ~Win32FileServices() override;
  Win32FileServices(const Win32FileServices&) = delete;
  Win32FileServices& operator=(const Win32FileServices&) = delete;

  platform::FileResult open(std::string_view name, platform::Access access,
                            platform::Handle& handle) override;
  platform::FileResult create(std::string_view name, platform::Handle& handle) override;
  platform::FileResult read(platform::Handle handle, char* buffer, std::size_t size,
                            std::size_t& count) override;
  platform::FileResult write(platform::Handle handle, const char* bytes, std::size_t size,
                             std::size_t& taken) override;
  platform::FileResult close(platform::Handle handle) override;
  dos::Error extended_error() override { return extended_; }

  // The drive of the process's current directory.
  char current_drive() override;
  // The drive's current directory with each component in its DOS form;
  // refused (invalid drive) when the drive does not exist, and when a
  // component has no DOS form or its DOS form would lead elsewhere.
  platform::FileResult current_directory(char drive, std::string& directory) override;

  // The one place where Win32 error codes become the old system's codes.
  enum class Call : std::uint8_t { open_read, open_write, create, read, write, close };
  platform::FileResult fail(unsigned long error, Call call);

 private:
  platform::FileResult refuse(dos::Error code, dos::Error extended);
  platform::FileResult refuse_location(const HostLocation& location, Call call);
  platform::FileResult keep(void* host_handle, platform::Handle& handle);
  void* host_handle(platform::Handle handle) const;

  dos::Error extended_ = dos::Error::none;
  std::vector<void*> handles_;  // by handle number from kFirstHandle; null when free
};

// The host path of `name`, resolved as the old system resolves names and
// found as the file services find them; for a last component that does not
// exist, its directory's path and the component. Nothing when the name is
// bad or a directory on its way does not exist.
std::optional<std::wstring> host_path(std::string_view name);

}  // namespace sashirok::win32
