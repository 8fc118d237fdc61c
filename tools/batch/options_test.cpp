#include "options.h"

#include <gtest/gtest.h>

namespace sashirok::batch {
namespace {

std::optional<Options> parse(std::vector<std::string_view> arguments, std::string& error) {
  return parse_options(arguments, error);
}

TEST(Options, ShortAndLongFormsAndWhereTheirValuesStand) {
  const struct {
    std::vector<std::string_view> arguments;
    std::optional<std::string> output;
    unsigned jobs;
    bool recursive, force, quiet, verbose;
    std::vector<std::string> paths;
    unsigned timeout_s = kDefaultTimeout_s;
  } cases[] = {
      {{"a.kif"}, std::nullopt, 0, false, false, false, false, {"a.kif"}},
      {{"-rf", "-j4", "-oout", "d"}, "out", 4, true, true, false, false, {"d"}},
      {{"-r", "-j", "12", "-o", "o d", "x", "y"}, "o d", 12, true, false, false, false, {"x", "y"}},
      {{"--recursive", "--force", "--jobs=3", "--output=o", "--quiet", "d"},
       "o",
       3,
       true,
       true,
       true,
       false,
       {"d"}},
      {{"--jobs", "2", "--output", "o", "--verbose", "d"},
       "o",
       2,
       false,
       false,
       false,
       true,
       {"d"}},
      // A value may itself begin with '-'; "--" ends the options; "-" is a path.
      {{"-o", "-x", "--", "-r", "-"}, "-x", 0, false, false, false, false, {"-r", "-"}},
      {{"-rj1", "d"}, std::nullopt, 1, true, false, false, false, {"d"}},
      {{"--timeout=5", "d"}, std::nullopt, 0, false, false, false, false, {"d"}, 5},
      {{"--timeout", "0", "d"}, std::nullopt, 0, false, false, false, false, {"d"}, 0},
      // Long options by a prefix of their own; options after the paths.
      {{"--rec", "--forc", "--verb", "--j=2", "--out", "o", "--ti=9", "d"},
       "o",
       2,
       true,
       true,
       false,
       true,
       {"d"},
       9},
      {{"d", "-r", "e", "--quiet"}, std::nullopt, 0, true, false, true, false, {"d", "e"}},
  };
  for (const auto& c : cases) {
    std::string error;
    const std::optional<Options> options = parse(c.arguments, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->output_directory, c.output);
    EXPECT_EQ(options->jobs, c.jobs);
    EXPECT_EQ(options->recursive, c.recursive);
    EXPECT_EQ(options->force, c.force);
    EXPECT_EQ(options->quiet, c.quiet);
    EXPECT_EQ(options->verbose, c.verbose);
    EXPECT_EQ(options->paths, c.paths);
    EXPECT_EQ(options->timeout_s, c.timeout_s);
  }
}

TEST(Options, WrongCommandLines) {
  const struct {
    std::vector<std::string_view> arguments;
    std::string error;
  } cases[] = {
      {{}, "no record or directory given"},
      {{"-x", "d"}, "invalid option -- 'x'"},
      {{"--output"}, "option '--output' requires an argument"},
      {{"--output=", "d"}, "option '--output' needs a directory"},
      {{"-o", "", "d"}, "option '-o' needs a directory"},
      {{"-j", "0", "d"}, "option '-j' needs a number from 1 to 1024, not '0'"},
      {{"-j1025", "d"}, "option '-j' needs a number from 1 to 1024, not '1025'"},
      {{"--jobs=2x", "d"}, "option '--jobs' needs a number from 1 to 1024, not '2x'"},
      {{"--jo=", "d"}, "option '--jobs' needs a number from 1 to 1024, not ''"},
      {{"--force=yes", "d"}, "option '--force' doesn't allow an argument"},
      {{"-q", "-v", "d"}, "options -q and -v exclude each other"},
      {{"--timeout=1.5", "d"},
       "option '--timeout' needs a number of seconds (0 for no limit), not '1.5'"},
      {{"--timeout"}, "option '--timeout' requires an argument"},
      {{"-T5", "d"}, "invalid option -- 'T'"},
      {{"--ver", "d"}, "option '--ver' is ambiguous; possibilities: '--verbose' '--version'"},
      {{"--bogus", "d"}, "unrecognized option '--bogus'"},
      {{"--fo", "d"}, "option '--fo' is ambiguous; possibilities: '--force' '--format'"},
      {{"--s", "d"}, "option '--s' is ambiguous; possibilities: '--stdout' '--separate-programs'"},
      {{"--files-from="}, "option '--files-from' needs a file (- for standard input)"},
      {{"-0", "d"}, "option -0 goes only with --files-from"},
      {{"--format=kif", "d"}, "option --format goes only with --stdout"},
      {{"--stdout", "--format=KIF", "d"}, "option '--format' needs csa, kif or kifu, not 'KIF'"},
      {{"--stdout"}, "--stdout takes exactly one record (- for standard input)"},
      {{"--stdout", "a.kif", "b.kif"}, "--stdout takes exactly one record (- for standard input)"},
      {{"--stdout", "-o", "o", "a.kif"}, "options --stdout and -o exclude each other"},
      {{"--stdout", "-r", "a.kif"}, "options --stdout and -r exclude each other"},
      {{"--stdout", "-f", "a.kif"}, "options --stdout and -f exclude each other"},
      {{"--stdout", "--files-from=l", "a.kif"},
       "options --stdout and --files-from exclude each other"},
      {{"--stdout", "--separate", "a.kif"},
       "options --stdout and --separate-programs exclude each other"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(parse(c.arguments, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST(Options, OneRecordToStandardOutputAListOfPathsAndTheSeparatePrograms) {
  std::string error;
  std::optional<Options> options = parse({"--stdout", "--format", "csa", "-"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->to_stdout);
  EXPECT_EQ(options->format, "csa");
  EXPECT_EQ(options->paths, std::vector<std::string>{"-"});
  options = parse({"--std", "-j2", "g.kif"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->to_stdout);
  EXPECT_EQ(options->format, std::nullopt);
  // A list alone is enough; -0 goes with it.
  options = parse({"-0", "--files-from=-"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->files_from, "-");
  EXPECT_TRUE(options->null_separated);
  EXPECT_TRUE(options->paths.empty());
  options = parse({"--null", "--files=list", "d"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->files_from, "list");
  options = parse({"--separate-programs", "-r", "d"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->separate_programs);
  EXPECT_FALSE(options->to_stdout);
  EXPECT_FALSE(parse({"d"}, error)->separate_programs);
}

TEST(Options, HelpAndVersionNeedNoPaths) {
  std::string error;
  EXPECT_TRUE(parse({"--help"}, error)->help);
  EXPECT_TRUE(parse({"-h"}, error)->help);
  EXPECT_TRUE(parse({"--version"}, error)->version);
  EXPECT_TRUE(parse({"--vers"}, error)->version);
  EXPECT_TRUE(parse({"--he"}, error)->help);
  EXPECT_NE(help_text(15).find("here 15)"), std::string::npos);
}

TEST(Options, TheHelpKeepsWithinEightyColumns) {
  const std::string help = help_text(1024);
  for (std::size_t start = 0, end; start < help.size(); start = end + 1) {
    end = help.find('\n', start);
    EXPECT_LT(end - start, 80u) << help.substr(start, end - start);
  }
}

}  // namespace
}  // namespace sashirok::batch
