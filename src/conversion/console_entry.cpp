#include "conversion/console_entry.h"

#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "conversion/item_reader.h"
#include "conversion/line_editor.h"
#include "run/messages.h"
#include "run/run_failure.h"

namespace sashirok {

namespace {

// ファイル名は？(拡張子は不要)
constexpr std::string_view kPrompt =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x82\xCD\x81\x48("
    "\x8A\x67\x92\xA3\x8E\x71\x82\xCD\x95\x73\x97\x76)";
// 再入力してください
constexpr std::string_view kRetry =
    "\x8D\xC4\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2";
static_assert(kPrompt.size() == 28 && kRetry.size() == 18);

// The start of the next line; from the last text line the text area scrolls.
void next_line(platform::Console& console) { platform::put_bytes(console, "\r\n"); }

// The record name when the typed line holds exactly one item, else nothing.
// The item is taken before the character after it is looked at.
std::optional<std::string> take_apart(Run& run, const std::string& line) {
  const ShapedItem shaped = shape_item(line);
  run.storage.claim(shaped.length, Step::shape_record_name);
  std::string item = line.substr(shaped.start, shaped.length);
  if (!shaped.followed_by_end()) return std::nullopt;
  return item;
}

}  // namespace

void clear_the_screen(Run& run) { run.console.clear_text_area(); }

std::string ask_for_record_name(Run& run) {
  platform::Console& console = run.console;
  LineEditor editor(run);
  for (;;) {
    platform::put_bytes(console, kPrompt);
    const std::string line = editor.take_line();
    next_line(console);
    // A run failure here does not end the run: its message is shown and the
    // line is refused. A host out of memory stands for the string storage.
    try {
      if (auto record_name = take_apart(run, line)) return *std::move(record_name);
    } catch (const RunFailure& failure) {
      next_line(console);
      platform::put_bytes(console, message_of(failure.error()));
    } catch (const std::bad_alloc&) {
      next_line(console);
      platform::put_bytes(console, message_of(ErrorNumber::out_of_string_space));
    }
    next_line(console);
    platform::put_bytes(console, kRetry);
    next_line(console);
  }
}

}  // namespace sashirok
