#pragma once
#include <optional>
#include <string>
#include <string_view>

// Where Shift-JIS bytes meet a terminal. Files and redirected output keep
// their Shift-JIS bytes; only text shown on or typed at a terminal is
// converted, by the locale's character set (UTF-8 on today's terminals).
namespace sashirok::posix {

// Shift-JIS (CP932) to UTF-8. A byte with no character (a lone lead byte, an
// unassigned code) becomes U+FFFD.
std::string sjis_to_utf8(std::string_view sjis);
// UTF-8 to Shift-JIS; nothing when a character has no Shift-JIS form or the
// text is not valid UTF-8.
std::optional<std::string> utf8_to_sjis(std::string_view utf8);

// 0 when the two conversions above are ready, else the errno that kept the
// host's converter from loading (EMFILE or ENFILE: no descriptor to spare, and
// the next conversion tries again). Without it sjis_to_utf8 passes the bytes
// and utf8_to_sjis gives nothing, as for a text with no form.
int text_converter_error();

// Shift-JIS in the terminal's character set, and back. With a terminal
// character set that is neither UTF-8 nor Shift-JIS, the bytes pass as they
// are.
std::string to_terminal(std::string_view sjis);
std::optional<std::string> from_terminal(std::string_view text);
// Whether the terminal's character set is UTF-8, so that to_terminal and
// from_terminal convert: for code that converts a character at a time.
bool terminal_is_utf8();

}  // namespace sashirok::posix
