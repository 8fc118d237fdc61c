#include "platform/host_text.h"
#include "platform/posix/terminal_text.h"

namespace sashirok::platform {

std::string sjis_to_utf8(std::string_view sjis) { return posix::sjis_to_utf8(sjis); }

std::optional<std::string> utf8_to_sjis(std::string_view utf8) { return posix::utf8_to_sjis(utf8); }

}  // namespace sashirok::platform
