// sashirok-env: writes a settings file that sashirok reads as meant, and
// checks one by reading it as sashirok does.
//
//   sashirok-env write [--force] [--file FILE] SYSDIR RECDIR KI2DIR
//   sashirok-env check [FILE]
//
// Exit status: 0 done (check: no warning), 1 warnings or a file that cannot
// be written, 2 wrong use.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host_file.h"
#include "platform/posix/terminal_text.h"
#include "platform/shown_text.h"
#include "settings_check.h"
#include "settings_writer.h"

namespace {

using namespace sashirok;
using namespace sashirok::settings_tool;

constexpr int kDone = 0;
constexpr int kWarned = 1;
constexpr int kWrongUse = 2;

constexpr std::string_view kUsage =
    "usage: sashirok-env write [--force] [--file FILE] SYSDIR RECDIR KI2DIR\n"
    "       sashirok-env check [FILE]\n";

constexpr std::string_view kHelp =
    "Writes and checks sashirok's settings file sashirok.env.\n"
    "\n"
    "  write SYSDIR RECDIR KI2DIR\n"
    "      writes sashirok.env in the working directory: SYSDIR is where fumenout\n"
    "      is, RECDIR where the game records are, KI2DIR where the KI2 records\n"
    "      go; Shift-JIS, CR LF, each directory in bytes 14-43 of its line,\n"
    "      a final / added where it has none. Then checks it.\n"
    "      --force       replace an existing file\n"
    "      --file FILE   write FILE instead\n"
    "  check [FILE]\n"
    "      reads FILE (sashirok.env by default) as sashirok reads it, shows what\n"
    "      each line sets, and warns about what would not work: LF line ends,\n"
    "      UTF-8, a directory longer than 30 bytes, a remark inside bytes 14-43,\n"
    "      a directory that does not exist or has no 8.3 form.\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 done without warnings, 1 warnings (or nothing written),\n"
    "2 wrong use.\n";

// A typed word for a message, in the locale's codeset, with control bytes
// and bytes that are no character escaped.
std::string shown_typed(std::string_view word) {
  std::optional<std::string> sjis = posix::utf8_to_sjis(word);
  if (!sjis) sjis = posix::from_terminal(word);
  return sjis ? posix::to_terminal(platform::shown_sjis(*sjis)) : platform::shown_utf8(word);
}

int wrong_use(std::string_view why) {
  if (!why.empty()) std::fprintf(stderr, "sashirok-env: %.*s\n", int(why.size()), why.data());
  std::fputs(std::string(kUsage).c_str(), stderr);
  return kWrongUse;
}

int check(const std::string& path) {
  const SettingsReport report = check_settings(path);
  std::fputs(format_report(report).c_str(), stdout);
  return report.warning_count() == 0 ? kDone : kWarned;
}

int write(const std::vector<std::string_view>& arguments) {
  bool force = false;
  std::string path = "sashirok.env";
  std::vector<std::string> values;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--force" || argument == "-f") {
      force = true;
    } else if (argument == "--file") {
      if (++i == arguments.size()) return wrong_use("--file wants a file name");
      path = std::string(arguments[i]);
    } else if (argument.starts_with("--file=")) {
      path = std::string(argument.substr(7));
    } else if (argument.starts_with("-") && argument.size() > 1) {
      return wrong_use("unknown option " + shown_typed(argument));
    } else {
      // UTF-8 first, whatever the locale says (the C locale passes bytes on
      // unchanged), then the locale's own character set.
      std::optional<std::string> sjis = posix::utf8_to_sjis(argument);
      if (!sjis) sjis = posix::from_terminal(argument);
      if (!sjis) return wrong_use(shown_typed(argument) + ": a character has no Shift-JIS form");
      const std::optional<std::string> value = settings_value(*sjis);
      if (!value) {
        return wrong_use(shown_typed(argument) +
                         ": does not fit the 30 bytes of a settings value in Shift-JIS "
                         "(with its final /), or has blanks at its ends or control characters");
      }
      values.push_back(*value);
    }
  }
  if (values.size() != 3) return wrong_use("write wants three directories");
  const std::string failure =
      write_settings_file(path, settings_file_bytes(values[0], values[1], values[2]), force);
  if (!failure.empty()) {
    std::fprintf(stderr, "sashirok-env: %s %s\n", platform::shown_utf8(path).c_str(),
                 failure.c_str());
    return kWarned;
  }
  return check(path);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (arguments.empty()) return wrong_use("");
  const std::string_view verb = arguments.front();
  if (verb == "--help" || verb == "-h") {
    std::fputs((std::string(kUsage) + "\n" + std::string(kHelp)).c_str(), stdout);
    return kDone;
  }
  if (verb == "--version") {
    std::puts("sashirok-env " SASHIROK_VERSION);
    return kDone;
  }
  const std::vector<std::string_view> rest(arguments.begin() + 1, arguments.end());
  if (verb == "write") return write(rest);
  if (verb == "check") {
    if (rest.size() > 1) return wrong_use("check wants at most one file");
    return check(rest.empty() ? std::string("sashirok.env") : std::string(rest.front()));
  }
  return wrong_use("unknown command " + shown_typed(verb));
}
