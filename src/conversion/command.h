#pragma once
#include <string>
#include <string_view>

#include "run/run.h"
#include "run/step.h"

// Running a command through the command processor, with the console handed
// to the system while it runs.
namespace sashirok {

// The longest command text: the command tail puts "/C " in front of it and
// the old system's tail holds 127 bytes.
inline constexpr std::size_t kMaxCommandText = 124;

// Runs `command_text` through the command processor named by COMSPEC and
// waits for it; what the command itself does is never looked at. A text
// longer than 124 bytes: 5, nothing run. The processor not loaded: 7 for
// lack of memory, else 5, after the console has been taken back. A memory
// fault around the command throws MemoryFault.
void run_command(Run& run, std::string_view command_text, Step step);

// Runs the delete command "del " + `listing_name`.
void delete_listing(Run& run, const std::string& listing_name);

}  // namespace sashirok
