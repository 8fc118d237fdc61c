#include "platform/program_options.h"

#include <gtest/gtest.h>

namespace sashirok::platform {
namespace {

enum { kOutput, kRecursive, kVerbose, kVersion, kTimeout };

const std::vector<KnownOption> kOptions = {
    {"output", 'o', true, kOutput},    {"recursive", 'r', false, kRecursive},
    {"verbose", 'v', false, kVerbose}, {"version", 0, false, kVersion},
    {"timeout", 0, true, kTimeout},
};

// The options as "id=value/spelled" words, then the operands.
std::vector<std::string> taken(const CommandLine& line) {
  std::vector<std::string> words;
  for (const GivenOption& option : line.options)
    words.push_back(std::to_string(option.id) + "=" + option.value + "/" + option.spelled);
  words.push_back("|");
  words.insert(words.end(), line.operands.begin(), line.operands.end());
  return words;
}

TEST(CommandLine, TakesWhatGetoptLongTakes) {
  const struct {
    std::vector<std::string_view> words;
    bool stop_at_operand;
    std::vector<std::string> taken;
  } cases[] = {
      {{"-rv", "a"}, false, {"1=/-r", "2=/-v", "|", "a"}},
      {{"-oout", "-o", "x y", "a"}, false, {"0=out/-o", "0=x y/-o", "|", "a"}},
      {{"--output=o", "--output", "p"}, false, {"0=o/--output", "0=p/--output", "|"}},
      // Any prefix that is one option's alone.
      {{"--verb", "--vers", "--out=o", "--r", "--t", "5"},
       false,
       {"2=/--verbose", "3=/--version", "0=o/--output", "1=/--recursive", "4=5/--timeout", "|"}},
      // Options among the operands; "--" ends them; "-" is an operand.
      {{"a", "-r", "b", "--", "-v", "-"}, false, {"1=/-r", "|", "a", "b", "-v", "-"}},
      // A value may begin with '-'; an empty one is a value.
      {{"-o", "-r", "--output=", "a"}, false, {"0=-r/-o", "0=/--output", "|", "a"}},
      // A command's word ends the options: the rest is the command's.
      {{"-v", "check", "--help", "-r"}, true, {"2=/-v", "|", "check", "--help", "-r"}},
      {{"--", "write", "-r"}, true, {"|", "write", "-r"}},
  };
  for (const auto& c : cases) {
    std::string error;
    const std::optional<CommandLine> line =
        parse_command_line(c.words, kOptions, c.stop_at_operand, error);
    ASSERT_TRUE(line) << ::testing::PrintToString(c.words) << ": " << error;
    EXPECT_EQ(taken(*line), c.taken) << ::testing::PrintToString(c.words);
  }
}

TEST(CommandLine, SaysWhatIsWrongWithTheTypedWordShownEscaped) {
  const struct {
    std::vector<std::string_view> words;
    std::string error;
  } cases[] = {
      {{"--ver"}, "option '--ver' is ambiguous; possibilities: '--verbose' '--version'"},
      {{"--bogus=1"}, "unrecognized option '--bogus=1'"},
      {{"--\x1B[2J"}, "unrecognized option '--\\033[2J'"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"-rx"}, "invalid option -- 'x'"},
      {{"-o"}, "option requires an argument -- 'o'"},
      {{"--output"}, "option '--output' requires an argument"},
      {{"--timeout"}, "option '--timeout' requires an argument"},
      {{"--recursive=yes"}, "option '--recursive' doesn't allow an argument"},
      {{"--version=2"}, "option '--version' doesn't allow an argument"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(parse_command_line(c.words, kOptions, false, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST(CommandLine, EachLineIsTakenAfresh) {
  std::string error;
  // A line that stopped halfway leaves nothing to the next.
  EXPECT_FALSE(parse_command_line({"-rx", "a"}, kOptions, false, error));
  const std::optional<CommandLine> line = parse_command_line({"-v", "b"}, kOptions, false, error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(taken(*line), (std::vector<std::string>{"2=/-v", "|", "b"}));
}

}  // namespace
}  // namespace sashirok::platform
