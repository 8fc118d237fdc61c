/*
 * Leaves the arguments as they came, takes the command tail from the environment and converts
 * Shift-JIS text for the terminal before printing it.
 */
#include <cstdlib>

#include "platform/posix/terminal_text.h"
#include "tool_host.h"

namespace sashirok::fumenout {

void take_host_arguments(int&, char**&) {}

std::optional<std::string> command_tail() {
  // Where the bundled command processor leaves it.
  const char* tail = std::getenv("SASHIROK_COMMAND_TAIL");
  // An unset variable gives nothing, while an empty one still gives an empty tail.
  if (tail == nullptr) return std::nullopt;
  return std::string(tail);
}

void write_text(std::FILE* stream, std::string_view sjis) {
  std::fputs(posix::to_terminal(sjis).c_str(), stream);
}

}  // namespace sashirok::fumenout
