// sashirok-env: makes a ready world for sashirok, writes a settings file
// that sashirok reads as meant, and checks one by reading it as sashirok
// does.
//
//   sashirok-env init DIR
//   sashirok-env write [--force] [--file=FILE] SYSDIR RECDIR KI2DIR
//   sashirok-env check [FILE]
//
// Results (a check's report, what init made) go to standard output, problems
// to standard error. Exit status: 0 done (check: no warning), 1 warnings or
// nothing made or written, 2 wrong use or a standard output that lost what
// was written to it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "env_host.h"
#include "host_file.h"
#include "platform/program_options.h"
#include "platform/program_text.h"
#include "platform/shown_text.h"
#include "platform/user_language.h"
#include "settings_check.h"
#include "settings_writer.h"
#include "world_init.h"

namespace {

using namespace sashirok;
using namespace sashirok::settings_tool;
using platform::fill;
using platform::text;
using platform::write_standard_error;
using platform::write_standard_output;

constexpr char kProgram[] = "sashirok-env";
constexpr int kDone = 0;
constexpr int kWarned = 1;
constexpr int kWrongUse = 2;

enum Id { kHelp, kVersion, kForce, kFile };

const platform::KnownOption kHelpOption = {"help", 'h', false, kHelp};

// What `init` makes, said in the help: on Windows bin\ holds the host tool
// itself, since a link there needs rights a user seldom has.
std::string init_summary() {
#ifdef _WIN32
  return text(
      "  init DIR    make a ready world in DIR, new or empty: its settings file,\n"
      "              records\\ with the example records, ki2\\ for the KI2 records,\n"
      "              and bin\\ with the host tool fumenout.exe (a hard link to this\n"
      "              one's, or a copy)\n");
#else
  return text(
      "  init DIR    make a ready world in DIR, new or empty: its settings file,\n"
      "              records/ with the example records, ki2/ for the KI2 records,\n"
      "              and bin, a link to the directory of the host tool fumenout,\n"
      "              whatever the install prefix\n");
#endif
}

std::string usage() {
  return text(
      "Usage: sashirok-env init DIR\n"
      "  or:  sashirok-env write [--force] [--file=FILE] SYSDIR RECDIR KI2DIR\n"
      "  or:  sashirok-env check [FILE]\n"
      "  or:  sashirok-env --help | --version\n");
}

std::string help() {
  return usage() +
         text("Make a world for sashirok, and write and check its settings file sashirok.env.\n") +
         "\n" + init_summary() +
         text(
             "  write SYSDIR RECDIR KI2DIR\n"
             "              write sashirok.env in the working directory (Shift-JIS, CR LF,\n"
             "              each directory in bytes 14-43 of its line), then check it\n"
             "  check [FILE]\n"
             "              read FILE (sashirok.env by default) as sashirok reads it, show\n"
             "              what each line sets and warn about what would not work\n") +
         "\n" +
         text(
             "  -h, --help     show this help, or with a command its own, and exit\n"
             "      --version  show the version and exit\n"
             "A long option may be shortened to a prefix that is its alone; \"--\" ends\n"
             "the options.\n") +
         "\n" +
         text(
             "Results (a check's report, what init made) go to standard output, problems\n"
             "to standard error.\n"
             "Exit status: 0 done (check: without a warning), 1 warnings or nothing made\n"
             "or written, 2 wrong use or standard output not written.\n"
             "The manual: man sashirok-env\n");
}

std::string init_help() {
#ifdef _WIN32
  return std::string(
             text("Usage: sashirok-env init DIR\n"
                  "Make a ready world for sashirok in DIR, which must be new or empty:\n"
                  "  DIR\\sashirok.env  the settings file: the system directory bin\\, the\n"
                  "                    records in records\\, the KI2 records in ki2\\\n"
                  "  DIR\\bin\\          the host tool fumenout.exe: a hard link to the one\n"
                  "                    beside sashirok-env.exe where the volume allows, else a\n"
                  "                    copy (make the world anew after an upgrade)\n"
                  "  DIR\\records\\      the example records game1.kif and game2.csa\n"
                  "  DIR\\ki2\\          where the KI2 records go\n"
                  "Every component of the path of DIR needs an 8.3 form (its short name, or a\n"
                  "name that is one), as for any directory that sashirok runs in. Nothing that\n"
                  "exists is replaced. The world is then checked as 'sashirok-env check'\n"
                  "checks it.\n")) +
         "\n" + text("  -h, --help  show this help and exit\n");
#endif
  return std::string(
             text("Usage: sashirok-env init DIR\n"
                  "Make a ready world for sashirok in DIR, which must be new or empty:\n"
                  "  DIR/sashirok.env  the settings file: the system directory bin/, the\n"
                  "                    records in records/, the KI2 records in ki2/\n"
                  "  DIR/bin           a link to the directory of the host tool fumenout, so\n"
                  "                    that the settings reach it whatever the install prefix\n"
                  "  DIR/records/      the example records game1.kif and game2.csa\n"
                  "  DIR/ki2/          where the KI2 records go\n"
                  "Every component of the path of DIR needs an 8.3 form (none may start with a\n"
                  "dot), as for any directory that sashirok runs in. Nothing is made through a\n"
                  "symbolic link, and nothing that exists is replaced. The world is then\n"
                  "checked as 'sashirok-env check' checks it.\n")) +
         "\n" + text("  -h, --help  show this help and exit\n");
}

std::string write_help() {
  return std::string(
             text("Usage: sashirok-env write [--force] [--file=FILE] SYSDIR RECDIR KI2DIR\n"
                  "Write sashirok.env in the working directory: SYSDIR is where fumenout is,\n"
                  "RECDIR where the game records are, KI2DIR where the KI2 records go. Each is\n"
                  "taken in the character set of the locale and written in Shift-JIS from\n"
                  "byte 14 of its key's line, a final / added where it has none; it must fit\n"
                  "the 30 bytes. The file is then checked as 'sashirok-env check' checks it.\n")) +
         "\n" +
         text(
             "  -f, --force      replace an existing file (a regular file only: never\n"
             "                   through a link, never a directory, a FIFO or a device)\n"
             "      --file=FILE  write FILE instead\n"
             "  -h, --help       show this help and exit\n");
}

std::string check_help() {
  return std::string(
             text("Usage: sashirok-env check [FILE]\n"
                  "Read FILE (sashirok.env in the working directory by default) as sashirok\n"
                  "reads it, in its own directory, where sashirok would run with it; show what\n"
                  "each line sets and where each directory is, and warn about what would not\n"
                  "work: LF line ends, UTF-8, a key not at byte 1, a directory cut at byte 43,\n"
                  "a remark inside bytes 14-43, a directory that is missing, has no final\n"
                  "separator or cannot be reached (with the reason), a system directory\n"
                  "without fumenout. The report goes to standard output; a file that cannot\n"
                  "be read is told of on standard error.\n")) +
         "\n" + text("  -h, --help  show this help and exit\n") + "\n" +
         text("Exit status: 0 no warning, 1 warnings or a file that cannot be read.\n");
}

// A typed word for a message, shown escaped.
std::string shown_typed(std::string_view word) {
  return platform::shown_utf8(platform::from_user_codeset(word));
}

// `command`: "" for the program as a whole, else the command whose help
// tells more.
int wrong_use(const std::string& why, std::string_view command = "") {
  std::string message;
  if (!why.empty())
    message = std::string(kProgram) + ": " + why + "\n";
  else
    message = usage();
  const std::string help_command =
      std::string(kProgram) + (command.empty() ? "" : " ") + std::string(command) + " --help";
  write_standard_error(message + fill(text("Try '%s' for more information.\n"), {help_command}));
  return kWrongUse;
}

int check(const std::string& path) {
  const SettingsReport report = check_settings(path);
  write_standard_output(format_report(report));
  if (const std::string failure = format_failure(report); !failure.empty())
    write_standard_error(std::string(kProgram) + ": " + failure);
  return report.warning_count() == 0 ? kDone : kWarned;
}

// The options of a command, or a wrong use; the help when asked for.
struct Parsed {
  std::optional<platform::CommandLine> line;
  std::optional<int> ended;  // the exit status when nothing is left to do
};

Parsed parse(std::string_view command, const std::vector<std::string_view>& words,
             std::vector<platform::KnownOption> known, const std::string& command_help) {
  known.push_back(kHelpOption);
  std::string error;
  Parsed parsed;
  parsed.line = platform::parse_command_line(words, known, false, error);
  if (!parsed.line) {
    parsed.ended = wrong_use(error, command);
    return parsed;
  }
  for (const platform::GivenOption& given : parsed.line->options) {
    if (given.id == kHelp) {
      write_standard_output(command_help);
      parsed.ended = kDone;
    }
  }
  return parsed;
}

int check_command(const std::vector<std::string_view>& words) {
  const Parsed parsed = parse("check", words, {}, check_help());
  if (parsed.ended) return *parsed.ended;
  const std::vector<std::string>& files = parsed.line->operands;
  if (files.size() > 1) return wrong_use(text("check wants at most one file"), "check");
  return check(files.empty() ? std::string("sashirok.env") : files.front());
}

int write_command(const std::vector<std::string_view>& words) {
  const Parsed parsed = parse(
      "write", words, {{"force", 'f', false, kForce}, {"file", 0, true, kFile}}, write_help());
  if (parsed.ended) return *parsed.ended;
  bool force = false;
  std::string path = "sashirok.env";
  for (const platform::GivenOption& given : parsed.line->options) {
    if (given.id == kForce) force = true;
    if (given.id == kFile) path = given.value;
  }
  std::vector<std::string> values;
  for (const std::string& argument : parsed.line->operands) {
    const std::optional<std::string> sjis = host::typed_sjis(argument);
    if (!sjis)
      return wrong_use(fill(text("%s: a character has no Shift-JIS form"), {shown_typed(argument)}),
                       "write");
    const std::optional<std::string> value = settings_value(*sjis);
    if (!value) {
      return wrong_use(fill(text("%s: does not fit the 30 bytes of a settings value in Shift-JIS "
                                 "(with its final /), or has blanks at its ends or control "
                                 "characters"),
                            {shown_typed(argument)}),
                       "write");
    }
    values.push_back(*value);
  }
  if (values.size() != 3) return wrong_use(text("write wants three directories"), "write");
  if (path.empty()) return wrong_use(text("--file wants a file name"), "write");
  const std::string failure =
      write_settings_file(path, settings_file_bytes(values[0], values[1], values[2]), force);
  if (!failure.empty()) {
    write_standard_error(std::string(kProgram) + ": " + platform::shown_utf8(path) + " " + failure +
                         "\n");
    return kWarned;
  }
  return check(path);
}

// The directory for a shell, quoted where it needs to be.
std::string for_the_shell(const std::string& path) {
#ifdef _WIN32
  // cmd.exe: in quotation marks where a blank or a character it acts on
  // stands (a name holds no quotation mark).
  if (!path.empty() && path.find_first_of(" &()[]{}^=;!'+,`~%") == std::string::npos)
    return platform::shown_utf8(path);
  return platform::shown_utf8("\"" + path + "\"");
#endif
  bool plain = !path.empty();
  for (const char c : path)
    plain = plain && (static_cast<unsigned char>(c) >= 0x80 || (c >= 'a' && c <= 'z') ||
                      (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string_view("/._-+,:@%~").find(c) != std::string_view::npos);
  if (plain) return platform::shown_utf8(path);
  std::string quoted = "'";
  for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return platform::shown_utf8(quoted + "'");
}

int init_command(const std::vector<std::string_view>& words) {
  const Parsed parsed = parse("init", words, {}, init_help());
  if (parsed.ended) return *parsed.ended;
  const std::vector<std::string>& operands = parsed.line->operands;
  if (operands.size() != 1) return wrong_use(text("init wants one directory"), "init");
  const std::string& directory = operands.front();
  const std::string shown = platform::shown_utf8(directory);

  const std::optional<std::string> own_directory = host::own_directory();
  const std::optional<std::string> helpers =
      own_directory ? host_tool_directory(*own_directory) : std::nullopt;
  if (!helpers) {
    const std::string own = own_directory.value_or("?");
#ifdef _WIN32
    const std::string why =
        fill(text("cannot find the host tool fumenout.exe beside this program, in %s"),
             {platform::shown_utf8(own)});
#else
    const std::string why =
        fill(text("cannot find the host tool fumenout in %1$s or %1$s/../libexec/sashirok"),
             {platform::shown_utf8(own)});
#endif
    write_standard_error(std::string(kProgram) + ": " + why + "\n");
    return kWarned;
  }
  if (const std::string why = why_no_world_there(directory); !why.empty()) {
    write_standard_error(std::string(kProgram) + ": " + shown + " " + why + "\n");
    return kWarned;
  }
  if (const std::string why = make_world(directory, *helpers); !why.empty()) {
    write_standard_error(std::string(kProgram) + ": " + shown + " " + why + "\n");
    return kWarned;
  }
  const SettingsReport report = check_settings(directory + "/sashirok.env");
  if (report.warning_count() != 0) {
    write_standard_output(format_report(report));
    write_standard_error(std::string(kProgram) + ": " + format_failure(report) +
                         std::string(kProgram) + ": " + shown + ": " +
                         text("the world is made, but sashirok would not work there as it "
                              "is: see the warnings") +
                         "\n");
    return kWarned;
  }
#ifdef _WIN32
  write_standard_output(
      fill(text("Made a world for sashirok in %1$s:\n"
                "  sashirok.env  the settings file: the system directory bin\\, the records\n"
                "                in records\\, the KI2 records in ki2\\\n"
                "  bin\\          fumenout.exe from %2$s\n"
                "  records\\      the example records game1.kif and game2.csa\n"
                "  ki2\\          where the KI2 records go\n"
                "Convert the first record:\n"
                "  cd /d %3$s\n"
                "  sashirok\n"
                "and type game1 at its prompt. The KI2 record is then ki2\\GAME1.KI2, in\n"
                "Shift-JIS.\n"),
           {shown, platform::shown_utf8(*helpers), for_the_shell(directory)}));
  return kDone;
#endif
  write_standard_output(
      fill(text("Made a world for sashirok in %1$s:\n"
                "  sashirok.env  the settings file: the system directory bin/, the records\n"
                "                in records/, the KI2 records in ki2/\n"
                "  bin           a link to %2$s, where fumenout is\n"
                "  records/      the example records game1.kif and game2.csa\n"
                "  ki2/          where the KI2 records go\n"
                "Convert the first record:\n"
                "  cd %3$s && printf 'game1\\n' | sashirok\n"
                "or run sashirok there and type game1 at its prompt. The KI2 record is then\n"
                "ki2/GAME1.KI2, in Shift-JIS: iconv -f CP932 -t UTF-8 ki2/GAME1.KI2\n"),
           {shown, platform::shown_utf8(*helpers), for_the_shell(directory)}));
  return kDone;
}

int run(const std::vector<std::string_view>& arguments) {
  std::string error;
  const std::optional<platform::CommandLine> line = platform::parse_command_line(
      arguments, {kHelpOption, {"version", 0, false, kVersion}}, true, error);
  if (!line) return wrong_use(error);
  for (const platform::GivenOption& given : line->options) {
    if (given.id == kHelp) {
      write_standard_output(help());
      return kDone;
    }
    if (given.id == kVersion) {
      write_standard_output(platform::version_text(kProgram, SASHIROK_VERSION));
      return kDone;
    }
  }
  if (line->operands.empty()) return wrong_use("");
  const std::string& command = line->operands.front();
  const std::vector<std::string_view> rest(line->operands.begin() + 1, line->operands.end());
  if (command == "init") return init_command(rest);
  if (command == "write") return write_command(rest);
  if (command == "check") return check_command(rest);
  return wrong_use(fill(text("unknown command %s"), {"'" + shown_typed(command) + "'"}));
}

}  // namespace

int main(int argc, char** argv) {
  platform::use_user_language();
  const std::vector<std::string> given = host::arguments(argc, argv);
  const std::vector<std::string_view> arguments(given.begin(), given.end());
  return platform::close_standard_output(kProgram, run(arguments));
}
