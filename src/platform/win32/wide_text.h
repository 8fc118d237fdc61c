#pragma once
#include <optional>
#include <string>
#include <string_view>

// Shift-JIS and the UTF-16 of the Win32 wide-character API, by code page 932
// whatever the system's code page is.
namespace sashirok::win32 {

// Nothing when a byte has no character.
std::optional<std::wstring> wide_of_sjis(std::string_view sjis);
// Nothing when a character has no Shift-JIS form.
std::optional<std::string> sjis_of_wide(std::wstring_view wide);
// UTF-16 and UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8_of_wide(std::wstring_view wide);
std::optional<std::wstring> wide_of_utf8(std::string_view utf8);
// The same for a name handed to the wide-character API: empty when `utf8` is
// no UTF-8, a name every call refuses.
std::wstring wide_path_of_utf8(std::string_view utf8);

}  // namespace sashirok::win32
