#include "helpers/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sashirok::helpers {
namespace {

using Kind = CommandLine::Kind;
using Words = std::vector<std::string>;

TEST(CommandLine, TellsWhatTheCommandIs) {
  struct Case {
    std::string argument;
    Kind kind;
    std::string name;
    Words words;
    std::string tail;
  } const cases[] = {
      // Only "/C" in either case starts a command text, a blank after it or not.
      {"", Kind::wrong_use, "", {}, ""},
      {"/", Kind::wrong_use, "", {}, ""},
      {"-C x", Kind::wrong_use, "", {}, ""},
      {"/K x", Kind::wrong_use, "", {}, ""},
      {" /C x", Kind::wrong_use, "", {}, ""},
      {"/C", Kind::nothing, "", {}, ""},
      {"/c   ", Kind::nothing, "", {}, ""},
      {"/Cprog", Kind::run_program, "prog", {}, ""},
      // A program: its arguments are the words, the tail is the text from
      // the blank after its name as it stood.
      {"/C fumenout C:\\REC\\g1", Kind::run_program, "fumenout", {"C:\\REC\\g1"}, " C:\\REC\\g1"},
      {"/c  A:\\SYS\\fumenout  a  b ",
       Kind::run_program,
       "A:\\SYS\\fumenout",
       {"a", "b"},
       "  a  b "},
      {"/C prog", Kind::run_program, "prog", {}, ""},
      {"/C prog ", Kind::run_program, "prog", {}, " "},
      // Blanks are the byte 20 alone: a tab, a full-width space (81 40) and
      // the bytes a shell would act on stay inside their words.
      {"/C a\tb c", Kind::run_program, "a\tb", {"c"}, " c"},
      {"/C prog \x8A\xFB\x81\x40\x95\x88 x>y|z;$HOME",
       Kind::run_program,
       "prog",
       {"\x8A\xFB\x81\x40\x95\x88", "x>y|z;$HOME"},
       " \x8A\xFB\x81\x40\x95\x88 x>y|z;$HOME"},
      // del in any case, as a word of its own: the rest is one name, blanks
      // around it trimmed, blanks inside kept; a full-width space is no
      // blank to trim.
      {"/C del C:\\REC\\g1.txt", Kind::delete_file, "C:\\REC\\g1.txt", {}, ""},
      {"/C   DeL   my  game.txt  ", Kind::delete_file, "my  game.txt", {}, ""},
      {"/C del \x81\x40g.txt\x81\x40", Kind::delete_file, "\x81\x40g.txt\x81\x40", {}, ""},
      {"/C del", Kind::delete_file, "", {}, ""},
      {"/C del   ", Kind::delete_file, "", {}, ""},
      {"/C delete x", Kind::run_program, "delete", {"x"}, " x"},
      {"/C del\tx", Kind::run_program, "del\tx", {}, ""},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse_command_line(c.argument);
    EXPECT_EQ(line.kind, c.kind) << c.argument;
    EXPECT_EQ(line.name, c.name) << c.argument;
    EXPECT_EQ(line.words, c.words) << c.argument;
    EXPECT_EQ(line.tail, c.tail) << c.argument;
  }
}

}  // namespace
}  // namespace sashirok::helpers
