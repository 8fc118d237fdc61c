#pragma once
#include <optional>
#include <string>
#include <string_view>

// Shift-JIS (code page 932) and UTF-8, converted by the host: the one
// conversion each host provides (iconv on POSIX, the code-page services on
// Windows), for the pieces both hosts share.
namespace sashirok::platform {

// A byte with no character (a lone lead byte, an unassigned code) becomes
// U+FFFD.
std::string sjis_to_utf8(std::string_view sjis);
// Nothing when a character has no Shift-JIS form or the text is not valid
// UTF-8.
std::optional<std::string> utf8_to_sjis(std::string_view utf8);

}  // namespace sashirok::platform
