/*
 * Runs sashirok as a child process with its own session, directory and standard files, and passes
 * its outcome on to be judged. run_environment builds the entries that can serve as
 * start_sashirok's `environment`; after the child has been waited for, judge_run takes its status
 * and output. judge_run only brings the helpers' text to UTF-8: the decision itself is
 * judge_conversion's.
 */
#include "sashirok_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "encoding/utf8.h"
#include "platform/host_text.h"
#include "platform/posix/terminal_text.h"
#include "platform/program_text.h"
#include "platform/user_language.h"
#include "private_world.h"

namespace sashirok::batch {

namespace {

constexpr std::string_view kComspec = "COMSPEC=";

}  // namespace

pid_t start_sashirok(const std::string& program, const std::vector<std::string>& environment,
                     const RunFiles& files, const sigset_t& child_mask, int& error,
                     ForkCall fork_call) {
  // Everything the child needs is made before fork: after it, only calls
  // that are safe there.
  std::vector<std::string> arguments_storage{"sashirok"};
  std::vector<char*> arguments{arguments_storage[0].data(), nullptr};
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  // execve finds the end of the list by this null. The pointers before it borrow the strings of
  // `environment`, which stay alive through the call.
  envp.push_back(nullptr);
  const pid_t child = fork_call();
  if (child < 0) {
    error = errno;
    return -1;
  }
  if (child == 0) {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    // Ignored signals would otherwise stay ignored in sashirok, since execve resets only the
    // caught ones.
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &default_action, nullptr);
    ::setsid();
    // Opening comes before chdir, which would change what a relative name refers to.
    const int in = ::open(files.standard_input.c_str(), O_RDONLY);
    const int out = ::open(files.standard_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(files.standard_error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || ::chdir(files.world.c_str()) != 0 ||
        ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
        ::dup2(err, STDERR_FILENO) < 0)
      ::_exit(127);
    // Only the standard three go on to sashirok and its helpers.
    for (const int fd : {in, out, err})
      if (fd > STDERR_FILENO) ::close(fd);
    ::sigprocmask(SIG_SETMASK, &child_mask, nullptr);
    ::execve(program.c_str(), arguments.data(), envp.data());
    ::_exit(127);
  }
  // The caller has to wait for this pid; trouble in the child after fork never reaches `error`,
  // only the wait status, as 127.
  return child;
}

std::vector<std::string> run_environment(char** environment, const std::string& command) {
  std::vector<std::string> entries;
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry)
    if (std::string_view(*entry).substr(0, kComspec.size()) != kComspec)
      entries.emplace_back(*entry);
  // Appended after the old entries were filtered out, so that no earlier COMSPEC can be found
  // first.
  entries.push_back(std::string(kComspec) + command);
  return entries;
}

// The encodings are tried in order: well-formed UTF-8 (plain ASCII included) is kept, then the
// locale's codeset is tried, and bytes that do not convert from it are taken as Shift-JIS.
Verdict judge_run(int wait_status, bool ki2_written, std::string_view report,
                  std::string_view tool_text, const std::string& world,
                  const std::string& shown_path) {
  // The host tool writes in the locale's codeset (as the batch does); an older
  // one may have written its Shift-JIS as it is.
  const std::string tool_utf8 =
      utf8::is_well_formed(tool_text)
          ? std::string(tool_text)
          : platform::sjis_to_utf8(
                posix::from_terminal(tool_text).value_or(std::string(tool_text)));
  return judge_conversion(wait_status, ki2_written, report, tool_utf8, world, shown_path);
}

}  // namespace sashirok::batch
