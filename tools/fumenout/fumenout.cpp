// fumenout: the host tool that the conversion run starts with a record path
// (without extension). It reads the game record there (.kif, .kifu or .csa)
// and writes its text listing beside it (.txt), in Shift-JIS.
//
// Exit status: 0 with the listing written, 1 when there is no listing (the
// record is missing, unreadable or malformed, or the listing could not be
// written), 2 without a record path. Messages go to standard error, in
// Japanese, in the terminal's character set.

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/posix/host_names.h"
#include "platform/posix/terminal_text.h"
#include "text_kit.h"
#include "tool_run.h"

namespace {

constexpr std::string_view kUsage =
    "使い方: fumenout 棋譜のパス(拡張子なし)\n"
    "  パス.kif、パス.kifu、パス.csa の順に棋譜を探して読み、一覧をパス.txt に書きます。";

void say(std::string_view text) {
  const std::string line = "fumenout: " + std::string(text) + "\n";
  std::fputs(sashirok::posix::to_terminal(sashirok::fumenout::to_shift_jis(line)).c_str(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sashirok;
  if (argc < 2) {
    say(kUsage);
    return 2;
  }
  // The command processor splits its command text at blanks, so a record
  // path with blanks in it arrives as several words: join them again.
  std::string record_path = argv[1];
  for (int i = 2; i < argc; ++i) record_path.append(" ").append(argv[i]);
  const fumenout::ToolRun run =
      fumenout::run_tool(record_path, [](std::string_view name) { return posix::host_path(name); });
  for (const std::string& message : run.messages) say(message);
  return run.status == fumenout::Status::converted ? 0 : 1;
}
