#include "options.h"

#include <charconv>

namespace sashirok::batch {

namespace {

bool parse_jobs(std::string_view text, unsigned& jobs) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxJobs)
    return false;
  jobs = value;
  return true;
}

bool parse_seconds(std::string_view text, unsigned& seconds) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  seconds = value;
  return true;
}

}  // namespace

std::optional<Options> parse_options(const std::vector<std::string_view>& arguments,
                                     std::string& error) {
  Options options;
  bool options_end = false;
  // The value of an option that takes one: the rest of its word, or the next
  // argument.
  auto value_of = [&](std::size_t& index, std::string_view rest, std::string_view option,
                      std::string_view& value) {
    if (!rest.empty()) {
      value = rest;
      return true;
    }
    if (index + 1 >= arguments.size()) {
      error = "option " + std::string(option) + " needs a value";
      return false;
    }
    value = arguments[++index];
    return true;
  };
  auto take = [&](char option, std::size_t& index, std::string_view rest, std::string_view shown,
                  bool& used_rest) {
    std::string_view value;
    used_rest = false;
    switch (option) {
      case 'r':
        options.recursive = true;
        return true;
      case 'f':
        options.force = true;
        return true;
      case 'q':
        options.quiet = true;
        return true;
      case 'v':
        options.verbose = true;
        return true;
      case 'h':
        options.help = true;
        return true;
      case 'o':
        if (!value_of(index, rest, shown, value)) return false;
        if (value.empty()) {
          error = "option " + std::string(shown) + " needs a directory";
          return false;
        }
        used_rest = true;
        options.output_directory = std::string(value);
        return true;
      case 'j':
        if (!value_of(index, rest, shown, value)) return false;
        used_rest = true;
        if (!parse_jobs(value, options.jobs)) {
          error = "option " + std::string(shown) + " needs a number from 1 to " +
                  std::to_string(kMaxJobs) + ", not '" + std::string(value) + "'";
          return false;
        }
        return true;
      default:
        error = "unknown option '" + std::string(shown) + "'";
        return false;
    }
  };

  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string_view argument = arguments[index];
    if (options_end || argument.size() < 2 || argument[0] != '-') {
      options.paths.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      options_end = true;
      continue;
    }
    bool used_rest = false;
    if (argument.substr(0, 2) == "--") {
      const std::size_t equals = argument.find('=');
      const std::string_view name = argument.substr(0, equals);
      const bool has_value = equals != std::string_view::npos;
      const std::string_view value = has_value ? argument.substr(equals + 1) : std::string_view();
      static constexpr struct {
        std::string_view name;
        char option;
        bool takes_value;
      } kLong[] = {{"--output", 'o', true}, {"--recursive", 'r', false}, {"--force", 'f', false},
                   {"--jobs", 'j', true},   {"--quiet", 'q', false},     {"--verbose", 'v', false},
                   {"--help", 'h', false},  {"--version", 'V', false},   {"--timeout", 'T', true}};
      bool known = false;
      for (const auto& entry : kLong) {
        if (entry.name != name) continue;
        known = true;
        if (has_value && !entry.takes_value) {
          error = "option " + std::string(name) + " takes no value";
          return std::nullopt;
        }
        if (entry.option == 'h') {
          options.help = true;
        } else if (entry.option == 'V') {
          options.version = true;
        } else if (has_value && value.empty()) {
          error = "option " + std::string(name) + " needs a value";
          return std::nullopt;
        } else if (entry.option == 'T') {
          // Long only: a value of its own, not one of take's short options.
          std::string_view seconds;
          if (!value_of(index, value, name, seconds)) return std::nullopt;
          if (!parse_seconds(seconds, options.timeout_s)) {
            error = "option " + std::string(name) +
                    " needs a number of seconds (0 for no limit), not '" + std::string(seconds) +
                    "'";
            return std::nullopt;
          }
        } else if (!take(entry.option, index, value, name, used_rest)) {
          return std::nullopt;
        }
      }
      if (!known) {
        error = "unknown option '" + std::string(name) + "'";
        return std::nullopt;
      }
      continue;
    }
    // Short options, several in one word; one that takes a value takes the
    // rest of the word, if any.
    for (std::size_t at = 1; at < argument.size(); ++at) {
      const std::string shown = std::string("-") + argument[at];
      if (!take(argument[at], index, argument.substr(at + 1), shown, used_rest))
        return std::nullopt;
      if (used_rest) break;
    }
  }
  if (options.help || options.version) return options;
  if (options.quiet && options.verbose) {
    error = "options -q and -v exclude each other";
    return std::nullopt;
  }
  if (options.paths.empty()) {
    error = "no record or directory given";
    return std::nullopt;
  }
  return options;
}

std::string help_text(unsigned processors) {
  return "Usage: sashirok-batch [OPTION]... PATH...\n"
         "Convert shogi game records (CSA .csa, KIF .kif, KIFU .kifu) into KI2 records.\n"
         "Each record is converted by a run of sashirok, with the bundled command and\n"
         "fumenout, in a private temporary world, so the KI2 record holds exactly the\n"
         "bytes sashirok writes for it (Shift-JIS, CR LF).\n"
         "\n"
         "Each PATH is a record, or a directory whose records are converted. Names may\n"
         "be long and hold blanks, dots and Japanese, in any case. The KI2 record is\n"
         "written beside its record under the same stem (game.kif gives game.ki2).\n"
         "An existing KI2 record is never replaced without -f, and a KI2 record\n"
         "appears whole or not at all.\n"
         "\n"
         "Options:\n"
         "  -o, --output=DIR   write the KI2 records into DIR (made when missing); a\n"
         "                     record found under a directory PATH keeps its path\n"
         "                     relative to that PATH, one named as a file goes\n"
         "                     straight into DIR\n"
         "  -r, --recursive    take the records of subdirectories too\n"
         "  -f, --force        replace existing KI2 records (else they are skipped)\n"
         "  -j, --jobs=N       run N conversions at a time (1 to " +
         std::to_string(kMaxJobs) +
         "; default: one per\n"
         "                     processor, here " +
         std::to_string(processors) +
         ")\n"
         "      --timeout=SECONDS\n"
         "                     stop a record's conversion after SECONDS seconds and\n"
         "                     count the record as failed (default: " +
         std::to_string(kDefaultTimeout_s) +
         "; 0: no limit)\n"
         "  -q, --quiet        show only the records that failed\n"
         "  -v, --verbose      show a line for every record\n"
         "  -h, --help         show this help and exit\n"
         "      --version      show the version and exit\n"
         "\n"
         "Progress (records done of all, rate, time left) is shown on standard error\n"
         "when it is a terminal, and a summary (converted, failed, skipped) at the end.\n"
         "A record that fails is named with the reason: sashirok's message and error\n"
         "number, and fumenout's own message (file, line, what is wrong). Messages are\n"
         "in the character set of the locale.\n"
         "\n"
         "Exit status:\n"
         "  0  every record converted or skipped\n"
         "  1  one record or more failed (the others are converted all the same)\n"
         "  2  the command line is wrong\n"
         "On SIGINT, SIGTERM, SIGHUP or SIGQUIT the batch stops its conversions, removes\n"
         "its temporary files and ends by that signal; the KI2 records already in\n"
         "place stay.\n"
         "\n"
         "Environment:\n"
         "  TMPDIR  where the temporary worlds are made. Every component of its path\n"
         "          needs an 8.3 form and the path must stay short; when it does not\n"
         "          qualify, /tmp and then /var/tmp are used.\n"
         "\n"
         "sashirok-batch finds sashirok in its own directory or ../bin, and command\n"
         "and fumenout in its own directory or ../libexec/sashirok.\n";
}

}  // namespace sashirok::batch
