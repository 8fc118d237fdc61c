// The end of a program's standard output, the same on every host: what a
// host's write_standard_output lost, or what the last flush and the close
// report, is told as "PROGRAM: write error: REASON".
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/user_language.h"

namespace sashirok::platform {

namespace {

std::optional<int> write_error;  // errno of the first write to standard output lost

}  // namespace

void note_lost_output(int error) {
  if (!write_error) write_error = error;
}

int close_standard_output(std::string_view program, int status) {
  // As a shell's `>&-` leaves it: a program that wrote nothing to a closed
  // standard output has lost nothing.
  bool lost = std::ferror(stdout) != 0;
  int error = write_error.value_or(0);
  if (std::fflush(stdout) != 0) {
    lost = true;
    if (error == 0) error = errno;
  }
  if (std::fclose(stdout) != 0 && errno != EBADF) {
    lost = true;
    if (error == 0) error = errno;
  }
  if (!lost) return status;
  std::string message = std::string(program) + ": " + text("write error");
  if (error != 0) message += ": " + error_text(error);
  write_standard_error(message + "\n");
  return kWriteFailure;
}

}  // namespace sashirok::platform
