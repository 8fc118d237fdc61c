#pragma once
#include <optional>

namespace sashirok {

// The one exception to the system's silence about its arguments: a command
// line of exactly --help or exactly --version is answered on standard output
// as GNU programs answer it, before anything of the run is set up (no
// screen, no settings file, no signal handler). The exit status then, or
// nothing for every other command line, whose arguments the run ignores as
// it always did.
std::optional<int> answer_help_or_version(int argc, const char* const* argv);

}  // namespace sashirok
