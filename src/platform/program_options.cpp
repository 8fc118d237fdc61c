/*
 * Parses a program's words with getopt_long, from tables built out of the known options. Each
 * option found is mapped back to its KnownOption and recorded, and the words left over become
 * operands. The first word that does not fit ends the parse with no result and a translated
 * message in error. getopt keeps its position in globals, so only one parse may run at a time.
 */
#include "platform/program_options.h"

#include <getopt.h>

#include "platform/program_text.h"
#include "platform/shown_text.h"
#include "platform/user_language.h"

namespace sashirok::platform {

namespace {

// Long options are told apart from short ones by values past every byte.
constexpr int kLongOnly = 1000;

// Messages are put together in UTF-8, so the typed bytes are converted before they are quoted.
std::string quoted(std::string_view typed) {
  return "'" + platform::shown_utf8(platform::from_user_codeset(typed)) + "'";
}

// Why a long option was not taken: no option starts so, or several do.
std::string unknown_long(std::string_view word, const std::vector<KnownOption>& known) {
  // The word must begin with "--". Of "--ver=3" only "ver" is compared.
  std::string_view name = word.substr(2);
  name = name.substr(0, name.find('='));
  std::string candidates;
  int matches = 0;
  for (const KnownOption& one : known) {
    // A typed name matches every option it begins: "ver" would match both "verbose" and "version",
    // and the message then lists the two.
    if (std::string_view(one.name).substr(0, name.size()) != name) continue;
    ++matches;
    candidates += std::string(candidates.empty() ? "" : " ") + "'--" + one.name + "'";
  }
  // An empty name, as in "--=x", begins every option, so it is reported as unrecognized rather
  // than ambiguous.
  if (matches > 1 && !name.empty())
    return platform::fill(platform::text("option %s is ambiguous; possibilities: %s"),
                          {quoted(word), candidates});
  return platform::fill(platform::text("unrecognized option %s"), {quoted(word)});
}

// Undoes the numbering parse_command_line gives: 1002 is the option at index 2, while a smaller
// value is a short letter. The pointer returned goes into known and lasts only as long as that
// vector's elements.
const KnownOption* known_option(int value, const std::vector<KnownOption>& known) {
  if (value >= kLongOnly && static_cast<std::size_t>(value - kLongOnly) < known.size())
    return &known[static_cast<std::size_t>(value - kLongOnly)];
  // A short_name of 0 means there is no letter, so a value of 0 must not match it.
  for (const KnownOption& one : known)
    if (one.short_name != 0 && one.short_name == value) return &one;
  return nullptr;
}

}  // namespace

std::optional<CommandLine> parse_command_line(const std::vector<std::string_view>& words,
                                              const std::vector<KnownOption>& known,
                                              bool stop_at_operand, std::string& error) {
  // getopt takes the first word for the program's name and skips it, so one is put there.
  std::vector<std::string> storage{"program"};
  for (const std::string_view word : words) storage.emplace_back(word);
  // Pointers are taken only once storage is full, since adding to it could move the strings.
  std::vector<char*> argv;
  for (std::string& word : storage) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  // '+' ends the options at the first operand; ':' reports a missing value
  // apart from an unknown option.
  std::string shorts = stop_at_operand ? "+:" : ":";
  std::vector<option> longs;
  for (std::size_t i = 0; i < known.size(); ++i) {
    const KnownOption& one = known[i];
    // An option with a letter returns that letter in its long form too, so both spellings lead to
    // the same entry.
    const int value = one.short_name != 0 ? one.short_name : kLongOnly + static_cast<int>(i);
    longs.push_back({one.name, one.takes_value ? required_argument : no_argument, nullptr, value});
    if (one.short_name != 0) {
      shorts += one.short_name;
      if (one.takes_value) shorts += ':';
    }
  }
  longs.push_back({nullptr, 0, nullptr, 0});

  CommandLine line;
  // 0 starts getopt afresh, whatever an earlier line left.
  optind = 0;
  // Keeps getopt from printing messages of its own; the ones built below go to the caller.
  opterr = 0;
  for (;;) {
    int long_index = -1;
    const int found = ::getopt_long(argc, argv.data(), shorts.c_str(), longs.data(), &long_index);
    if (found == -1) break;
    // The word the option stood in, for a long option: getopt has gone past it.
    const std::string_view word = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    if (found == '?') {
      const KnownOption* one = optopt != 0 ? known_option(optopt, known) : nullptr;
      // An optopt of 0 means a long name that is unknown or ambiguous. A known option here was
      // given a value it does not take, and anything else is an unknown letter.
      if (optopt == 0) {
        error = unknown_long(word, known);
      } else if (one != nullptr) {
        error = platform::fill(platform::text("option %s doesn't allow an argument"),
                               {quoted(std::string("--") + one->name)});
      } else {
        error = platform::fill(platform::text("invalid option -- %s"),
                               {quoted(std::string(1, static_cast<char>(optopt)))});
      }
      return std::nullopt;
    }
    if (found == ':') {
      const KnownOption* one = known_option(optopt, known);
      // MinGW's getopt_long, as BSD's, answers ':' for a value given to a
      // long option that takes none, too.
      if (word.substr(0, 2) == "--" && one != nullptr && !one->takes_value) {
        error = platform::fill(platform::text("option %s doesn't allow an argument"),
                               {quoted(std::string("--") + one->name)});
      } else if (word.substr(0, 2) == "--" && one != nullptr) {
        error = platform::fill(platform::text("option %s requires an argument"),
                               {quoted(std::string("--") + one->name)});
      } else {
        error = platform::fill(platform::text("option requires an argument -- %s"),
                               {quoted(std::string(1, static_cast<char>(optopt)))});
      }
      return std::nullopt;
    }
    const KnownOption* one = known_option(found, known);
    if (one == nullptr) continue;
    GivenOption given;
    given.id = one->id;
    if (optarg != nullptr) given.value = optarg;
    // long_index stays -1 for a short option. A long one is recorded under its full name, even
    // when it was typed shortened.
    given.spelled =
        long_index >= 0 ? std::string("--") + one->name : std::string("-") + one->short_name;
    line.options.push_back(std::move(given));
  }
  // Without the '+', getopt may reorder argv so that operands typed between options also end up
  // from optind on.
  for (int at = optind; at < argc; ++at) line.operands.emplace_back(argv[at]);
  return line;
}

}  // namespace sashirok::platform
