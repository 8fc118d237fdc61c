#include "options.h"

#include <charconv>

#include "ledger.h"
#include "platform/program_options.h"
#include "platform/program_text.h"
#include "platform/shown_text.h"
#include "platform/user_language.h"

namespace sashirok::batch {

namespace {

using platform::fill;
using platform::text;

enum Id {
  kOutput,
  kRecursive,
  kForce,
  kJobs,
  kTimeout,
  kFilesFrom,
  kNull,
  kStdout,
  kFormat,
  kSeparatePrograms,
  kQuiet,
  kVerbose,
  kHelp,
  kVersion
};

const std::vector<platform::KnownOption> kOptions = {
    {"output", 'o', true, kOutput}, {"recursive", 'r', false, kRecursive},
    {"force", 'f', false, kForce},  {"jobs", 'j', true, kJobs},
    {"timeout", 0, true, kTimeout}, {"files-from", 0, true, kFilesFrom},
    {"null", '0', false, kNull},    {"stdout", 0, false, kStdout},
    {"format", 0, true, kFormat},   {"separate-programs", 0, false, kSeparatePrograms},
    {"quiet", 'q', false, kQuiet},  {"verbose", 'v', false, kVerbose},
    {"help", 'h', false, kHelp},    {"version", 0, false, kVersion},
};

constexpr std::string_view kFormats[] = {"csa", "kif", "kifu"};

bool parse_number(std::string_view text, unsigned& number) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return false;
  number = value;
  return true;
}

std::string quoted_word(std::string_view typed) {
  return "'" + platform::shown_utf8(platform::from_user_codeset(typed)) + "'";
}

}  // namespace

std::optional<Options> parse_options(const std::vector<std::string_view>& arguments,
                                     std::string& error) {
  const std::optional<platform::CommandLine> line =
      platform::parse_command_line(arguments, kOptions, false, error);
  if (!line) return std::nullopt;
  Options options;
  for (const platform::GivenOption& given : line->options) {
    switch (given.id) {
      case kOutput:
        if (given.value.empty()) {
          error = fill(text("option %s needs a directory"), {quoted_word(given.spelled)});
          return std::nullopt;
        }
        options.output_directory = given.value;
        break;
      case kRecursive:
        options.recursive = true;
        break;
      case kForce:
        options.force = true;
        break;
      case kJobs:
        if (!parse_number(given.value, options.jobs) || options.jobs < 1 ||
            options.jobs > kMaxJobs) {
          error = fill(
              text("option %s needs a number from 1 to %s, not %s"),
              {quoted_word(given.spelled), std::to_string(kMaxJobs), quoted_word(given.value)});
          return std::nullopt;
        }
        break;
      case kTimeout:
        if (!parse_number(given.value, options.timeout_s)) {
          error = fill(text("option %s needs a number of seconds (0 for no limit), not %s"),
                       {quoted_word(given.spelled), quoted_word(given.value)});
          return std::nullopt;
        }
        break;
      case kFilesFrom:
        if (given.value.empty()) {
          error = fill(text("option %s needs a file (- for standard input)"),
                       {quoted_word(given.spelled)});
          return std::nullopt;
        }
        options.files_from = given.value;
        break;
      case kNull:
        options.null_separated = true;
        break;
      case kStdout:
        options.to_stdout = true;
        break;
      case kFormat: {
        bool known = false;
        for (const std::string_view format : kFormats) known = known || given.value == format;
        if (!known) {
          error = fill(text("option %1$s needs csa, kif or kifu, not %2$s"),
                       {quoted_word(given.spelled), quoted_word(given.value)});
          return std::nullopt;
        }
        options.format = given.value;
        break;
      }
      case kSeparatePrograms:
        options.separate_programs = true;
        break;
      case kQuiet:
        options.quiet = true;
        break;
      case kVerbose:
        options.verbose = true;
        break;
      case kHelp:
        options.help = true;
        break;
      case kVersion:
        options.version = true;
        break;
    }
  }
  options.paths = line->operands;
  if (options.help || options.version) return options;
  if (options.quiet && options.verbose) {
    error = text("options -q and -v exclude each other");
    return std::nullopt;
  }
  const auto excluded = [&error](std::string_view first, std::string_view second) {
    error = fill(text("options %1$s and %2$s exclude each other"), {first, second});
    return std::nullopt;
  };
  const auto only_with = [&error](std::string_view option, std::string_view needed) {
    error = fill(text("option %1$s goes only with %2$s"), {option, needed});
    return std::nullopt;
  };
  if (options.to_stdout) {
    if (options.output_directory) return excluded("--stdout", "-o");
    if (options.recursive) return excluded("--stdout", "-r");
    if (options.force) return excluded("--stdout", "-f");
    if (options.files_from) return excluded("--stdout", "--files-from");
    if (options.separate_programs) return excluded("--stdout", "--separate-programs");
    if (options.paths.size() != 1) {
      error = text("--stdout takes exactly one record (- for standard input)");
      return std::nullopt;
    }
    return options;
  }
  if (options.format) return only_with("--format", "--stdout");
  if (options.null_separated && !options.files_from) return only_with("-0", "--files-from");
  if (options.paths.empty() && !options.files_from) {
    error = text("no record or directory given");
    return std::nullopt;
  }
  return options;
}

std::string help_text(unsigned processors, const std::string& host_note) {
  return std::string(text("Usage: sashirok-batch [OPTION]... PATH...\n")) +
         text("  or:  sashirok-batch --stdout [OPTION]... RECORD\n") +
         text(
             "Convert shogi game records (CSA .csa, KIF .kif, KIFU .kifu) into KI2 records.\n"
             "Each record is converted by sashirok's own code, with that of the bundled\n"
             "command and fumenout, in a worker process of the batch, so the KI2 record\n"
             "holds exactly the bytes sashirok writes for it (Shift-JIS, CR LF).\n") +
         "\n" +
         text(
             "Each PATH is a record, or a directory whose records are converted. Names may\n"
             "be long and hold blanks, dots and Japanese, in any case. The KI2 record is\n"
             "written beside its record under the same stem (game.kif gives game.ki2).\n"
             "An existing KI2 record is never replaced without -f, and a KI2 record\n"
             "appears whole or not at all. With --stdout the one RECORD's KI2 record goes\n"
             "to standard output instead; RECORD - is standard input, as for iconv.\n") +
         "\n" + text("Options:\n") +
         text(
             "  -o, --output=DIR   write the KI2 records into DIR (made when missing); a\n"
             "                     record found under a directory PATH keeps its path\n"
             "                     relative to that PATH, one named as a file goes\n"
             "                     straight into DIR\n"
             "  -r, --recursive    take the records of subdirectories too\n"
             "  -f, --force        replace existing KI2 records (else they are skipped)\n") +
         fill(text("  -j, --jobs=N       run N conversions at a time (1 to %1$s; default: one\n"
                   "                     per processor, here %2$s)\n"),
              {std::to_string(kMaxJobs), std::to_string(processors)}) +
         fill(text("      --timeout=SECONDS\n"
                   "                     stop a record's conversion after SECONDS seconds and\n"
                   "                     count the record as failed (default: %s; 0: no limit)\n"),
              {std::to_string(kDefaultTimeout_s)}) +
         text(
             "      --files-from=FILE\n"
             "                     take the paths from FILE too, one a line (- for\n"
             "                     standard input)\n"
             "  -0, --null         with --files-from, the paths end in NUL, as\n"
             "                     find -print0 writes them\n"
             "      --stdout       write the KI2 record of the one RECORD to standard\n"
             "                     output (messages stay on standard error)\n"
             "      --format=FORMAT\n"
             "                     with --stdout, read RECORD as csa, kif or kifu\n"
             "                     (default: by its extension; on standard input, by\n"
             "                     its lines, as far as they tell)\n"
             "      --separate-programs\n"
             "                     convert each record by a run of the real sashirok,\n"
             "                     command and fumenout in a private temporary world\n") +
         text(
             "  -q, --quiet        show only the records that failed\n"
             "  -v, --verbose      show a line for every record\n"
             "  -h, --help         show this help and exit\n"
             "      --version      show the version and exit\n") +
         text(
             "A long option may be shortened to a prefix that is its alone (--verb);\n"
             "\"--\" ends the options.\n") +
         "\n" +
         text(
             "On standard error: while it is a terminal, a progress line (records done of\n"
             "all, rate, time left; with TERM dumb or unset, a plain line now and then);\n"
             "each record that fails, its cause first (fumenout's message: file, line,\n"
             "what is wrong), then sashirok's report and error number; a summary at the\n"
             "end (converted, failed, skipped). Messages are in the language and the\n"
             "character set of the locale.\n") +
         "\n" +
         text(
             "Exit status:\n"
             "  0  every record converted or skipped, or no record found at all\n"
             "  1  one record or more failed (the others are converted all the same), or\n"
             "     a directory holds records only in subdirectories and -r was not given\n"
             "  2  the command line is wrong, the list of --files-from cannot be read,\n"
             "     the format of the record on standard input cannot be told, or\n"
             "     standard output could not be written\n"
             "On SIGINT, SIGTERM, SIGHUP or SIGQUIT the batch stops its conversions,\n"
             "removes its temporary files and ends by that signal; the KI2 records\n"
             "already in place stay.\n") +
         "\n" +
         text(
             "Environment:\n"
             "  TMPDIR  with --separate-programs, where the temporary worlds are made.\n"
             "          Every component of its path needs an 8.3 form and the path must\n"
             "          stay short; when it does not qualify, /tmp and then /var/tmp are\n"
             "          used.\n") +
         "\n" +
         text(
             "With --separate-programs, sashirok-batch finds sashirok in its own\n"
             "directory or ../bin, and command and fumenout in its own directory or\n"
             "../libexec/sashirok.\n"
             "The manual: man sashirok-batch\n") +
         (host_note.empty() ? std::string() : "\n" + host_note);
}

std::optional<int> answered_alone(const std::optional<Options>& options, const std::string& error,
                                  unsigned processors, std::string_view version,
                                  const std::string& host_note) {
  constexpr char kProgram[] = "sashirok-batch";
  if (!options) {
    // `error` shows what was typed escaped already.
    platform::write_standard_error(std::string(kProgram) + ": " + error + "\n" +
                                   platform::fill(text("Try '%s' for more information.\n"),
                                                  {std::string(kProgram) + " --help"}));
    return kUsageError;
  }
  if (!options->help && !options->version) return std::nullopt;
  platform::write_standard_output(options->help ? help_text(processors, host_note)
                                                : platform::version_text(kProgram, version));
  return platform::close_standard_output(kProgram, kAllConverted);
}

}  // namespace sashirok::batch
