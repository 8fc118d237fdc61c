#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// What the tool's program asks of its host, one file per host.
namespace sashirok::fumenout {

// The program's arguments as Shift-JIS bytes: on Windows taken from the wide
// command line by code page 932, whatever the system's code page.
void take_host_arguments(int& argc, char**& argv);

// The command tail as it stood, blanks and all: the text after the
// program's name, where the host keeps it (the bundled command processor's
// environment entry on POSIX, the command line on Windows).
std::optional<std::string> command_tail();

// Shift-JIS text on `stream`, in the terminal's character set where that is
// a terminal.
void write_text(std::FILE* stream, std::string_view sjis);

}  // namespace sashirok::fumenout
