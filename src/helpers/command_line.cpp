/*
 * Checks the two-byte prefix, then lets the first word choose between a deletion and a program.
 * Splitting loses the runs of blanks, so the name to delete and the tail are cut from the original
 * text instead. The result owns its strings and can outlive the argument.
 */
#include "helpers/command_line.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace sashirok::helpers {

namespace {

constexpr char kBlank = '\x20';
constexpr std::string_view kDeleteWord = "del";

std::vector<std::string> split_at_blanks(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == kBlank) {
      ++at;
      continue;
    }
    // Without a further blank find gives npos, which min turns into the end of the text.
    const std::size_t end = std::min(text.find(kBlank, at), text.size());
    words.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// Only the byte 20 separates words of a command, as the old processor had
// it; a full-width space is part of a name, so the Shift-JIS kit's trim,
// which takes it off too, is not the one here.
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && text.front() == kBlank) text.remove_prefix(1);
  while (!text.empty() && text.back() == kBlank) text.remove_suffix(1);
  return text;
}

// Folds A to Z in word alone, so command has to be in lower case.
bool is_word(std::string_view word, std::string_view command) {
  if (word.size() != command.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != command[i]) return false;
  }
  return true;
}

}  // namespace

CommandLine parse_command_line(std::string_view argument) {
  CommandLine line;
  if (argument.size() < 2 || argument[0] != '/' || (argument[1] != 'C' && argument[1] != 'c')) {
    line.kind = CommandLine::Kind::wrong_use;
    return line;
  }
  const std::string_view text = argument.substr(2);
  std::vector<std::string> words = split_at_blanks(text);
  if (words.empty()) return line;
  // A first word exists here, so the search succeeds. For "/C  del x" the text is "  del x": 2 + 3
  // = 5, leaving " x".
  const std::size_t word_end = text.find_first_not_of(kBlank) + words.front().size();
  if (is_word(words.front(), kDeleteWord)) {
    line.kind = CommandLine::Kind::delete_file;
    line.name = trim_blanks(text.substr(word_end));
    return line;
  }
  line.kind = CommandLine::Kind::run_program;
  // Moved from only now, after its length went into word_end; the arguments start one past it.
  line.name = std::move(words.front());
  line.words.assign(std::make_move_iterator(words.begin() + 1),
                    std::make_move_iterator(words.end()));
  line.tail = text.substr(word_end);
  return line;
}

}  // namespace sashirok::helpers
