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
constexpr std::string_view kLocationLine = "module=";
// How the report's message of error 7 (メモリが足りません) ends.
constexpr std::string_view kOutOfMemory = "(ERR=7)";
constexpr std::string_view kRecordExtensions[] = {".kifu", ".kif", ".csa"};

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    if (!line.empty()) lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool is_name_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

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
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &default_action, nullptr);
    ::setsid();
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
  return child;
}

std::vector<std::string> run_environment(char** environment, const std::string& command) {
  std::vector<std::string> entries;
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry)
    if (std::string_view(*entry).substr(0, kComspec.size()) != kComspec)
      entries.emplace_back(*entry);
  entries.push_back(std::string(kComspec) + command);
  return entries;
}

std::string with_record_path(std::string_view text, const std::string& world,
                             const std::string& shown_path) {
  const std::string_view stem = kRecordStem;
  const std::string absolute = world + "/";
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t found = text.find(stem, at);
    if (found == std::string_view::npos) break;
    std::size_t start = found;
    if (start >= absolute.size() &&
        text.substr(start - absolute.size(), absolute.size()) == absolute)
      start -= absolute.size();
    else if (start >= 2 && text.substr(start - 2, 2) == "./")
      start -= 2;
    std::size_t end = found + stem.size();
    for (const std::string_view extension : kRecordExtensions) {
      if (equal_ignoring_case(text.substr(end, extension.size()), extension)) {
        end += extension.size();
        break;
      }
    }
    const bool whole = (start == 0 || !is_name_byte(text[start - 1])) &&
                       (end == text.size() || !is_name_byte(text[end]));
    if (!whole) {
      out.append(text.substr(at, found + stem.size() - at));
      at = found + stem.size();
      continue;
    }
    out.append(text.substr(at, start - at));
    out += shown_path;
    at = end;
  }
  out.append(text.substr(at));
  return out;
}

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

Verdict judge_conversion(int wait_status, bool ki2_written, std::string_view report,
                         std::string_view tool_utf8, const std::string& world,
                         const std::string& shown_path) {
  Verdict verdict;
  for (const std::string_view line : lines_of(report)) {
    if (line.substr(0, kLocationLine.size()) == kLocationLine) continue;
    verdict.reasons.push_back(platform::sjis_to_utf8(line));
    if (line.size() >= kOutOfMemory.size() &&
        line.substr(line.size() - kOutOfMemory.size()) == kOutOfMemory)
      verdict.short_of_memory = true;
  }
  for (const std::string_view line : lines_of(tool_utf8))
    verdict.tool_lines.push_back(with_record_path(line, world, shown_path));

  if (WIFSIGNALED(wait_status)) {
    verdict.reasons.push_back(platform::fill(
        platform::text("sashirok ended by signal %1$s (%2$s)"),
        {std::to_string(WTERMSIG(wait_status)), platform::signal_text(WTERMSIG(wait_status))}));
  } else if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 127) {
    verdict.reasons.push_back(platform::text("sashirok could not be started"));
  } else if (!WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != 0) {
    verdict.reasons.push_back(platform::fill(platform::text("sashirok ended with status %s"),
                                             {std::to_string(WEXITSTATUS(wait_status))}));
  } else if (verdict.reasons.empty() && !ki2_written) {
    verdict.reasons.push_back(platform::text("sashirok wrote no KI2 record"));
  }
  verdict.converted = verdict.reasons.empty() && ki2_written;
  return verdict;
}

}  // namespace sashirok::batch
