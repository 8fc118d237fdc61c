#pragma once
#include <optional>
#include <string>
#include <vector>

// What a Windows program is started with, in UTF-8: its arguments, from the
// wide command line, so that every character arrives as it was typed, and
// the path of its own executable.
namespace sashirok::win32 {

// The arguments after the program's name.
std::vector<std::string> utf8_arguments();

// The running program's executable; nothing when Windows does not tell.
std::optional<std::string> executable_path();

}  // namespace sashirok::win32
