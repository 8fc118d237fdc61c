#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A command line as getopt_long takes it, for the programs around the
// system: long options by any unique prefix (--verb), values as --name=VALUE,
// --name VALUE, -xVALUE or -x VALUE, short options clustered (-rf), "--"
// ending the options, and options among the operands. Its messages are the
// programs' own (the C library's would show a typed word raw): in the user's
// language, what was typed shown escaped.
namespace sashirok::platform {

struct KnownOption {
  const char* name;  // the long name, without "--"
  char short_name;   // 0 for a long option only
  bool takes_value;
  int id;  // what a given option is reported as
};

struct GivenOption {
  int id = 0;
  std::string value;    // the option's value, when it takes one
  std::string spelled;  // as the user named it: "-j" or "--jobs"
};

struct CommandLine {
  std::vector<GivenOption> options;  // in the order given
  std::vector<std::string> operands;
};

// `words` (the arguments without the program's name) by `known`. With
// `stop_at_operand` the options end at the first operand, which is a
// command's word: the rest is the command's. Nothing, and in `error` why
// (UTF-8), when the line is wrong.
std::optional<CommandLine> parse_command_line(const std::vector<std::string_view>& words,
                                              const std::vector<KnownOption>& known,
                                              bool stop_at_operand, std::string& error);

}  // namespace sashirok::platform
