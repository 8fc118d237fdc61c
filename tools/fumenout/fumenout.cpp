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
#include "tool_host.h"

namespace {

void say(std::FILE* stream, std::string_view text) {
  sashirok::fumenout::write_text(stream, sashirok::helpers::tool_line(text, false));
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sashirok;
  fumenout::take_host_arguments(argc, argv);
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    say(stdout, helpers::kToolUsage);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    say(stdout, "fumenout " SASHIROK_VERSION);
    return 0;
  }
  fumenout::take_over_end_signals();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  helpers::ToolEnd end;
  try {
    fumenout::HostToolFiles files;
    end = helpers::run_tool_program(arguments, fumenout::command_tail(), files);
  } catch (...) {
    end = {1, helpers::tool_line("一覧を書けませんでした（内部の誤り）")};
  }
  fumenout::write_text(stderr, end.errors);
  return end.status;
}
