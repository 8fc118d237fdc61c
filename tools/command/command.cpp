// The bundled command processor. It is given one argument, "/C " and a
// command text, and carries out that one command, as the rule of
// helpers/command_line.h reads it:
//
//   del NAME        deletes the file NAME
//   PROGRAM ARGS    becomes PROGRAM, with the words of ARGS as its
//                   arguments and with ARGS as it stood in the environment
//                   entry SASHIROK_COMMAND_TAIL, as the old system handed a
//                   program its command tail
//
// Here is the host's part. Names are old-system names (any case, "\" or
// "/"); a program without a directory part is looked for in the current
// directory, then in each directory of the host's PATH. The program's end is
// the command's (its exit status, or the signal that ended it); a deletion
// ends with 0, and a command that could not be carried out with 1 and a
// message of its own on standard error; wrong use with 2. --help and
// --version answer on standard output before anything else.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/shift_jis.h"
#include "helpers/command_line.h"
#include "platform/posix/host_calls.h"
#include "platform/posix/host_names.h"
#include "platform/posix/terminal_text.h"

namespace {

using sashirok::posix::host_path;

using sashirok::helpers::CommandMessage;
constexpr std::string_view kFileNotFound = command_message(CommandMessage::file_not_found);
constexpr std::string_view kBadCommand = command_message(CommandMessage::bad_command);
constexpr std::string_view kAccessDenied = command_message(CommandMessage::access_denied);
constexpr std::string_view kParameterMissing = command_message(CommandMessage::parameter_missing);
constexpr std::string_view kUsage = command_message(CommandMessage::usage);

constexpr std::string_view kHelp =
    "\x8E\x67\x82\xA2\x95\xFB\x81\x46"
    "command /C \x83\x52\x83\x7D\x83\x93\x83\x68\n"  // 使い方：command /C コマンド
    "  del \x96\xBC\x91\x4F    \x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8F\xC1\x82\xB5"
    "\x82\xDC\x82\xB7\n"  // del 名前    ファイルを消します
    "  \x83\x76\x83\x8D\x83\x4F\x83\x89\x83\x80 \x88\xF8\x90\x94  \x83\x76\x83\x8D"
    "\x83\x4F\x83\x89\x83\x80\x82\xF0\x8E\xC0\x8D\x73\x82\xB5\x82\xDC\x82\xB7";
// プログラム 引数  プログラムを実行します
constexpr char kCommandTail[] = "SASHIROK_COMMAND_TAIL";

constexpr int kDone = 0;
constexpr int kNotCarriedOut = 1;
constexpr int kWrongUse = 2;

int fail(std::string_view message, int status = kNotCarriedOut) {
  sashirok::posix::write_all(STDERR_FILENO, sashirok::posix::to_terminal(message) + "\n");
  return status;
}

// A drive, a backslash or a slash: the name says where the file is. A second
// byte of a double-byte character that happens to be 5C is no backslash.
bool has_directory_part(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') return true;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (sashirok::shift_jis::is_lead_byte(byte)) {
      ++i;
    } else if (byte == '\\' || byte == '/') {
      return true;
    }
  }
  return false;
}

bool is_program(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> program_in(const std::string& directory, std::string_view name) {
  const std::string base = directory.empty() ? std::string(".") : directory;
  // Found by its own name first, as an exact match wins over other entries.
  const std::string exact = base + "/" + sashirok::posix::sjis_to_utf8(name);
  if (is_program(exact)) return exact;
  const std::optional<std::string> sjis_directory = sashirok::posix::utf8_to_sjis(base);
  if (!sjis_directory) return std::nullopt;
  const std::optional<std::string> path = host_path(*sjis_directory + "/" + std::string(name));
  if (path && is_program(*path)) return path;
  return std::nullopt;
}

// Where the name says, or else in the current directory and then along PATH.
std::optional<std::string> find_program(std::string_view name) {
  std::optional<std::string> path = host_path(name);
  if (path && is_program(*path)) return path;
  if (has_directory_part(name)) return std::nullopt;
  const char* search = std::getenv("PATH");
  if (search == nullptr) return std::nullopt;
  const std::string_view directories = search;
  std::size_t at = 0;
  for (;;) {
    const std::size_t colon = std::min(directories.find(':', at), directories.size());
    if ((path = program_in(std::string(directories.substr(at, colon - at)), name))) return path;
    if (colon == directories.size()) return std::nullopt;
    at = colon + 1;
  }
}

int delete_file(std::string_view name) {
  if (name.empty()) return fail(kParameterMissing);
  // Only the file that is NAME: a longer name that merely cuts down to it is
  // a user's file of its own.
  const std::optional<std::string> path = host_path(name, sashirok::posix::LookFor::file);
  struct stat info;
  // A link is deleted itself, never what it leads to.
  if (!path || ::lstat(path->c_str(), &info) != 0 || S_ISDIR(info.st_mode))
    return fail(kFileNotFound);
  // A file with no write permission at all is read-only, as the old system
  // marked it.
  if ((info.st_mode & 0222) == 0) return fail(kAccessDenied);
  if (::unlink(path->c_str()) != 0) return fail(errno == ENOENT ? kFileNotFound : kAccessDenied);
  return kDone;
}

int run_program(const sashirok::helpers::CommandLine& line) {
  const std::optional<std::string> path = find_program(line.name);
  if (!path) return fail(kBadCommand);
  std::vector<std::string> arguments{*path};
  arguments.insert(arguments.end(), line.words.begin(), line.words.end());
  // The tail replaces any this processor was given itself.
  if (::setenv(kCommandTail, line.tail.c_str(), 1) != 0) return fail(kBadCommand);
  // The processor hands its process to the program, as a shell does with a
  // command's last program: nothing is left for it to do after the program
  // ends, and the program's end, a signal included, is then the command's.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  sashirok::posix::hand_down_current_directory();
  ::execv(path->c_str(), argv.data());
  return fail(kBadCommand);
}

int say(std::string_view text) {
  const std::string line = sashirok::posix::to_terminal(text) + "\n";
  return std::fputs(line.c_str(), stdout) < 0 ? kNotCarriedOut : kDone;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") return say(kHelp);
  if (argc == 2 && std::string_view(argv[1]) == "--version")
    return say("command " SASHIROK_VERSION);
  if (argc != 2) return fail(kUsage, kWrongUse);
  using sashirok::helpers::CommandLine;
  const CommandLine line = sashirok::helpers::parse_command_line(argv[1]);
  switch (line.kind) {
    case CommandLine::Kind::nothing:
      return kDone;
    case CommandLine::Kind::delete_file:
      return delete_file(line.name);
    case CommandLine::Kind::run_program:
      return run_program(line);
    case CommandLine::Kind::wrong_use:
      break;
  }
  return fail(kUsage, kWrongUse);
}
