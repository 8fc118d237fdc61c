#include <vector>

#include "platform/win32/win32_files.h"
#include "platform/win32/win32_test_support.h"
#include "run/channels_host_test_support.h"

// Channels over the Windows host's files: the run failures a user meets for
// real.
namespace sashirok::test {
namespace {

struct Win32Host {
  using Directory = win32::TestDirectory;
  using Files = win32::Win32FileServices;
  static std::vector<OpenRefusal> own_refusals() {
    return {
        {"q:\\ki2\\g123.ki2", Direction::output, ErrorNumber::path_not_found},
        // A reserved device name opens no device.
        {"ki2\\nul.ki2", Direction::output, ErrorNumber::device_unavailable},
        {"rec\\con.txt", Direction::input, ErrorNumber::device_unavailable},
    };
  }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, HostChannelTest, Win32Host);

}  // namespace
}  // namespace sashirok::test
