#include "platform/posix/posix_process.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <utility>

#include "platform/posix/executable_path.h"
#include "platform/posix/host_calls.h"
#include "platform/posix/host_names.h"
#include "platform/posix/name_cache.h"
#include "platform/posix/terminal_mode.h"
#include "platform/terminated.h"

extern char** environ;

namespace sashirok::posix {

namespace {

constexpr char kTailEnd = '\x0D';
constexpr const char* kComspec = "COMSPEC";
constexpr std::string_view kBundledProcessor = "command";
constexpr std::string_view kInstalledHelpers = "../libexec/sashirok/";

int descriptor_of(platform::StandardStream stream) {
  return stream == platform::StandardStream::input ? STDIN_FILENO : STDOUT_FILENO;
}

std::optional<std::string> program_path(std::string_view program) {
  std::string as_given(program);
  struct stat info;
  if (!as_given.empty() && ::stat(as_given.c_str(), &info) == 0) return as_given;
  return host_path(program);
}

// SIGINT and SIGQUIT ignored for as long as the object lives, as system()
// ignores them while it waits; the set of those the program should get back
// with their default action (those that were not ignored already).
class IgnoredInterrupts {
 public:
  IgnoredInterrupts() {
    sigemptyset(&restored_in_program_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_interrupt_);
    ::sigaction(SIGQUIT, &ignore, &old_quit_);
    if (!was_ignored(old_interrupt_)) sigaddset(&restored_in_program_, SIGINT);
    if (!was_ignored(old_quit_)) sigaddset(&restored_in_program_, SIGQUIT);
  }
  ~IgnoredInterrupts() {
    ::sigaction(SIGINT, &old_interrupt_, nullptr);
    ::sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  IgnoredInterrupts(const IgnoredInterrupts&) = delete;
  IgnoredInterrupts& operator=(const IgnoredInterrupts&) = delete;

  const sigset_t& restored_in_program() const { return restored_in_program_; }

 private:
  static bool was_ignored(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
  }

  struct sigaction old_interrupt_ {};
  struct sigaction old_quit_ {};
  sigset_t restored_in_program_;
};

// Starts `path` with `argument` as its one argument and waits for it; 0 or
// the errno that kept it from starting.
int run_to_end(const std::string& path, std::string argument) {
  const IgnoredInterrupts ignored;
  // The signals the run ignores for itself, the program gets as they were.
  sigset_t defaults = ignored.restored_in_program();
  add_run_ignored_signals(defaults);
  add_run_handled_signals(defaults);
  return spawn_and_wait(path, {path, std::move(argument)}, &defaults).start_error;
}

}  // namespace

PosixProcess::PosixProcess(platform::Console& console)
    : console_(console), output_is_console_(is_controlling_terminal(STDOUT_FILENO)) {}

std::vector<std::string> PosixProcess::environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    entries.emplace_back(*entry);
  return entries;
}

platform::ExecResult PosixProcess::execute(std::string_view program, std::string_view tail) {
  if (!tail.empty() && tail.back() == kTailEnd) tail.remove_suffix(1);
  const std::optional<std::string> path = program_path(program);
  if (!path) return platform::ExecResult::refused(dos::Error::file_not_found);
  hand_down_current_directory();
  const int error = run_to_end(*path, std::string(tail));
  // The command may have changed any directory.
  forget_after_command();
  // The command has been waited for to its end; the run goes no further.
  if (const int signal = end_signal(); signal != 0) throw platform::Terminated(signal);
  if (error == 0) return platform::ExecResult::done();
  return platform::ExecResult::refused(error == ENOMEM || error == EAGAIN
                                           ? dos::Error::not_enough_memory
                                           : dos::Error::file_not_found);
}

void PosixProcess::look_for_end() {
  if (const int signal = end_signal(); signal != 0) throw platform::Terminated(signal);
}

bool PosixProcess::is_console(platform::StandardStream stream) {
  return is_controlling_terminal(descriptor_of(stream));
}

bool PosixProcess::read_standard_input(unsigned char& byte) {
  // Input from a pipe may keep the run waiting: the screen is shown first.
  console_.present();
  for (;;) {
    if (const int signal = end_signal(); signal != 0) throw platform::Terminated(signal);
    const ssize_t count = ::read(STDIN_FILENO, &byte, 1);
    if (count == 1) return true;
    if (count < 0 && errno == EINTR) continue;
    return false;
  }
}

void PosixProcess::write_standard_output(unsigned char byte) {
  if (output_is_console_) {
    console_.put_byte(byte);
    return;
  }
  // Nothing looks at whether the byte arrived. Output that an end signal cut
  // short (a pipe nobody reads) is given up: the run is ending.
  while (!output_given_up_ && ::write(STDOUT_FILENO, &byte, 1) < 0 && errno == EINTR)
    output_given_up_ = end_signal() != 0;
}

bool is_controlling_terminal(int fd) {
  // tcgetsid() answers only for the caller's controlling terminal.
  return ::isatty(fd) == 1 && ::tcgetsid(fd) != -1;
}

std::string bundled_command_processor(std::string_view program) {
  const std::string directory(program.substr(0, program.rfind('/') + 1));
  const std::string beside = directory + std::string(kBundledProcessor);
  const std::string installed =
      directory + std::string(kInstalledHelpers) + std::string(kBundledProcessor);
  if (::access(beside.c_str(), X_OK) != 0 && ::access(installed.c_str(), X_OK) == 0)
    return installed;
  return beside;
}

void set_default_command_processor() {
  if (std::getenv(kComspec) != nullptr) return;
  const std::optional<std::string> program = executable_path();
  if (!program) return;
  ::setenv(kComspec, bundled_command_processor(*program).c_str(), 1);
}

}  // namespace sashirok::posix
