#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "conversion/settings.h"

// A settings file that sashirok reads as meant: each key in bytes 1-13, its
// directory from byte 14, Shift-JIS, CR LF.
namespace sashirok::settings_tool {

// `directory` (Shift-JIS) as the settings file should hold it: with its
// final separator, a `/` added when it has none. Nothing when it does not fit
// the 30 bytes of the value field, or has a blank at either end (the reader
// drops those) or a control byte.
std::optional<std::string> settings_value(std::string_view directory);

// The file's bytes for three values made by settings_value.
std::string settings_file_bytes(std::string_view system_directory,
                                std::string_view record_directory, std::string_view ki2_directory);

}  // namespace sashirok::settings_tool
