// The user's language on Windows: no catalogue yet, so the English source.
// A built-in catalogue, chosen by the user's UI language, would take its
// place here without a change to any caller.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/user_language.h"

namespace sashirok::platform {

namespace {

std::optional<int> write_error;

}  // namespace

void use_user_language() {}

const char* text(const char* english) { return english; }

const char* text_for_count(const char* singular, const char* plural, unsigned long count) {
  return count == 1 ? singular : plural;
}

std::string error_text(int error) { return std::strerror(error); }

std::string signal_text(int signal) { return "signal " + std::to_string(signal); }

// The English source is ASCII; names pass as they are.
std::string in_user_codeset(std::string_view utf8) { return std::string(utf8); }

std::string from_user_codeset(std::string_view typed) { return std::string(typed); }

void write_standard_output(std::string_view utf8) {
  if (std::fwrite(utf8.data(), 1, utf8.size(), stdout) != utf8.size() && !write_error)
    write_error = errno;
}

int close_standard_output(std::string_view program, int status) {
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

void write_standard_error(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

}  // namespace sashirok::platform
