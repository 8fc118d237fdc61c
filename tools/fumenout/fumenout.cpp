// fumenout: the host tool that the conversion run starts with a record path
// (without extension). It reads the game record there (.kif, .kifu or .csa)
// and writes its text listing beside it (.txt), in Shift-JIS.
//
// Exit status: 0 with the listing written, 1 when there is no listing (the
// record is missing, unreadable or malformed, the listing could not be
// written, or anything else went wrong), 2 without a record path. Messages go
// to standard error, in Japanese, in the terminal's character set; --help and
// --version answer on standard output.

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "helpers/tool_run.h"
#include "host_files.h"
#include "platform/shown_text.h"
#include "record/text_kit.h"
#include "tool_host.h"

namespace {

constexpr std::string_view kUsage =
    "使い方: fumenout 棋譜のパス(拡張子なし)\n"
    "  パス.kif、パス.kifu、パス.csa の順に棋譜を探して読み、一覧をパス.txt に書きます。\n"
    "  fumenout --help    この説明\n"
    "  fumenout --version 版";

void say(std::FILE* stream, std::string_view text, bool named = true) {
  const std::string line = (named ? "fumenout: " : "") + std::string(text) + "\n";
  sashirok::fumenout::write_text(stream, sashirok::record::to_shift_jis(line));
}

// A run's message quotes names and record lines as they came: shown escaped,
// they cannot steer the terminal, nor cut or split the message.
void tell(std::string_view message) { say(stderr, sashirok::platform::shown_utf8(message)); }

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) words.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// The record path: the command tail as it stood where the host keeps it (a
// name with two blanks in a row, or one at its end, comes through whole),
// else the words joined with one blank. The tail is taken only when its
// words are the arguments, so a tail left in the environment by some other
// program, or a command line quoted word by word, is never mistaken for it.
std::string record_path_of(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (const std::optional<std::string> tail = sashirok::fumenout::command_tail();
      tail && !tail->empty() && (*tail)[0] == ' ' && words_of(*tail) == arguments)
    return tail->substr(1);
  std::string path = arguments.front();
  for (std::size_t i = 1; i < arguments.size(); ++i) path.append(" ").append(arguments[i]);
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sashirok;
  fumenout::take_host_arguments(argc, argv);
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    say(stdout, kUsage, false);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    say(stdout, "fumenout " SASHIROK_VERSION, false);
    return 0;
  }
  fumenout::take_over_end_signals();
  if (argc < 2) {
    say(stderr, kUsage);
    return 2;
  }
  try {
    fumenout::HostToolFiles files;
    const helpers::ToolRun run = helpers::run_tool(record_path_of(argc, argv), files);
    for (const std::string& message : run.messages) tell(message);
    return run.status == helpers::ToolStatus::converted ? 0 : 1;
  } catch (const std::exception& failure) {
    // The old listing went first and a new one only ever appears whole, so
    // the conversion run finds none.
    tell(std::string("一覧を書けませんでした（内部の誤り: ") + failure.what() + "）");
  } catch (...) {
    say(stderr, "一覧を書けませんでした（内部の誤り）");
  }
  return 1;
}
