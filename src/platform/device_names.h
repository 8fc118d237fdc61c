#pragma once
#include <string_view>

// The names that Windows takes for devices in every directory, whatever the
// extension: CON PRN AUX NUL, COM0-COM9 and LPT0-LPT9 (with the superscript
// digits ¹ ² ³ too), CONIN$ and CONOUT$; any case, and with the blanks before
// the extension and the dots and blanks at the end that Windows strips
// ("nul .txt", "aux."). CLOCK$, a device of the old system, is an ordinary
// file name on Windows today, and so it is here. Pure text rules, so that
// every program on Windows refuses the same names before it opens anything.
namespace sashirok::platform {

// `component`, one component of a path, in Shift-JIS (which has no
// superscript digits) or in UTF-8.
bool is_device_name_sjis(std::string_view component);
bool is_device_name_utf8(std::string_view component);

// Whether any component of the Windows path `path` (UTF-8; `\` or `/`
// between components, a drive letter allowed in front) is a device name:
// such a path is never opened, so that no serial port is waited on and no
// console read.
bool names_device_utf8(std::string_view path);

}  // namespace sashirok::platform
