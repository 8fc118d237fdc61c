#include "failure_report.h"

#include <string_view>

#include "platform/program_text.h"
#include "platform/shown_text.h"
#include "platform/user_language.h"

namespace sashirok::batch {

namespace {

// How the host tool's lines begin, and its warnings after that: its refusal
// of a record is a line of its own that is no warning.
constexpr std::string_view kTool = "fumenout: ";
constexpr std::string_view kToolWarning = "警告: ";
constexpr char kProgram[] = "sashirok-batch: ";
constexpr char kSystem[] = "sashirok";

bool is_refusal(std::string_view line) {
  return line.starts_with(kTool) && !line.substr(kTool.size()).starts_with(kToolWarning);
}

std::string line(std::string_view text) { return platform::shown_utf8(text) + "\n"; }

}  // namespace

bool tool_refused(const std::vector<std::string>& tool_lines) {
  for (const std::string& text : tool_lines)
    if (is_refusal(text)) return true;
  return false;
}

std::string failure_report(const std::string& record_path, const std::vector<std::string>& reasons,
                           const std::vector<std::string>& tool_lines,
                           const std::optional<std::string>& foreign_encoding) {
  std::string report;
  bool led = false;
  if (foreign_encoding) {
    report += line(kProgram + record_path + ": " +
                   platform::fill(platform::text("the record seems to be in %1$s, which is neither "
                                                 "Shift-JIS nor UTF-8: convert it first, with "
                                                 "'iconv -f %1$s -t UTF-8' or 'nkf -s'"),
                                  {*foreign_encoding}));
    led = true;
  }
  // What the host tool found wrong, as it said it (it names the record and
  // the line), without its own name: the batch's, in front, says where the
  // line comes from.
  for (const std::string& tool_line : tool_lines) {
    if (!is_refusal(tool_line)) continue;
    std::string cause = tool_line.substr(kTool.size());
    if (cause.find(record_path) == std::string::npos) cause = record_path + ": " + cause;
    report += led ? line("  " + cause) : line(kProgram + cause);
    led = true;
  }
  for (const std::string& reason : reasons) {
    if (!led) {
      report += line(kProgram + record_path + ": " + reason);
    } else if (reason.starts_with(kSystem)) {
      report += line("  " + reason);
    } else {
      report += line(std::string("  ") + kSystem + ": " + reason);
    }
  }
  for (const std::string& tool_line : tool_lines)
    if (!is_refusal(tool_line)) report += line("  " + tool_line);
  return report;
}

}  // namespace sashirok::batch
