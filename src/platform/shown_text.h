#pragma once
#include <string>
#include <string_view>

// Text from outside (a host file name, a line of a record, a typed name) as
// a message shows it: never a raw control byte, so that nothing read can
// steer the user's terminal. C0 controls and DEL become a backslash and three
// octal digits (ESC is "\033", a newline "\012"), as GNU quoting shows them;
// every byte that is no character of the text's codeset becomes "\x" and two
// upper-case hexadecimal digits ("\x80"). All else, a backslash too, stays
// as it is, so a message still names an old-system path as "C:\REC\G1".
namespace sashirok::platform {

// `text` as UTF-8. The C1 controls U+0080-U+009F, which some terminals obey
// as they do ESC sequences, are shown as their two bytes escaped.
std::string shown_utf8(std::string_view text);

// `text` as Shift-JIS: a lead byte without a trail byte after it, and the
// bytes 80, A0 and FD-FF, are no character.
std::string shown_sjis(std::string_view text);

}  // namespace sashirok::platform
