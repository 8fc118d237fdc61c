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

// The processor's own messages, each a line on standard error when a command
// cannot be carried out.
enum class CommandMessage {
  file_not_found,     // del: no such file
  bad_command,        // no such program, or it cannot be started
  access_denied,      // del: the file is read-only, or the host refused
  parameter_missing,  // del without a name
  usage,              // wrong use
};

// Its text, in Shift-JIS.
constexpr std::string_view command_message(CommandMessage message) {
  switch (message) {
    case CommandMessage::file_not_found:  // ファイルが見つかりません
      return "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC"
             "\x82\xB9\x82\xF1";
    case CommandMessage::bad_command:  // コマンドまたはファイル名が違います
      return "\x83\x52\x83\x7D\x83\x93\x83\x68\x82\xDC\x82\xBD\x82\xCD\x83\x74\x83\x40\x83\x43"
             "\x83\x8B\x96\xBC\x82\xAA\x88\xE1\x82\xA2\x82\xDC\x82\xB7";
    case CommandMessage::access_denied:  // アクセスが拒否されました
      return "\x83\x41\x83\x4E\x83\x5A\x83\x58\x82\xAA\x8B\x91\x94\xDB\x82\xB3\x82\xEA\x82\xDC"
             "\x82\xB5\x82\xBD";
    case CommandMessage::parameter_missing:  // 必要なパラメータがありません
      return "\x95\x4B\x97\x76\x82\xC8\x83\x70\x83\x89\x83\x81\x81\x5B\x83\x5E\x82\xAA\x82\xA0"
             "\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
    case CommandMessage::usage:  // 使い方：command /C コマンド
      return "\x8E\x67\x82\xA2\x95\xFB\x81\x46"
             "command /C \x83\x52\x83\x7D\x83\x93\x83\x68";
  }
  return {};
}

}  // namespace sashirok::helpers
