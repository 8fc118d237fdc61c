#pragma once
#include <string>
#include <string_view>
#include <vector>

// The bundled command processor's rule for its one argument, "/C " and a
// command text: what the command is, before the host carries it out.
//
//   del NAME        deletes the file NAME (the rest of the text, one name:
//                   blanks inside it belong to it; no wildcards)
//   PROGRAM ARGS    becomes PROGRAM, with the words of ARGS as its
//                   arguments and ARGS as it stood (blanks and all, from the
//                   blank after PROGRAM) as its command tail
//
// The text is split at runs of blanks (0x20) and nothing else: there is no
// shell, no redirection, no pipe, no chaining, no quoting and no expansion,
// so a name typed into the command by a user is only ever an argument or the
// name to delete.
namespace sashirok::helpers {

struct CommandLine {
  enum class Kind {
    nothing,      // no command: a text empty or all blanks
    delete_file,  // del, in any case, as the first word
    run_program,  // any other first word
    wrong_use,    // an argument that is not "/C" (or "/c") and a text
  };
  Kind kind = Kind::nothing;
  // delete_file: the rest of the text without the blanks around it, empty
  // when there is none; run_program: the program's name as written.
  std::string name;
  // run_program: the words after the program's name, its arguments.
  std::vector<std::string> words;
  // run_program: the text from the blank after the program's name, as it
  // stood; empty when the name ends the text.
  std::string tail;

  bool operator==(const CommandLine&) const = default;
};

// What `argument`, the processor's one argument, asks for. The text's bytes
// are Shift-JIS, taken as they are: a blank is the byte 20 and nothing else,
// and a full-width space belongs to the word or the name it stands in.
CommandLine parse_command_line(std::string_view argument);

}  // namespace sashirok::helpers
