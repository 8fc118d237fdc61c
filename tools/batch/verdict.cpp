/*
 * Turns what one conversion left behind, its status, its report and the helpers' lines, into a
 * Verdict. judge_conversion cuts both texts into lines: report lines become reasons in UTF-8, and
 * the helpers' lines go through with_record_path so that they name the record as the user does. A
 * record counts as converted only when no reason was collected and a KI2 record was written.
 */
#include "verdict.h"

#include <utility>

#include "platform/host_text.h"
#include "platform/program_text.h"
#include "platform/user_language.h"

namespace sashirok::batch {

namespace {

constexpr std::string_view kLocationLine = "module=";
// How the report's message of error 7 (メモリが足りません) ends.
constexpr std::string_view kOutOfMemory = "(ERR=7)";
// .kifu has to stand before .kif: matched as .kif, "BATCHREC.kifu" would leave a "u" behind, which
// is a name byte, and the name would no longer count as whole.
constexpr std::string_view kRecordExtensions[] = {".kifu", ".kif", ".csa"};

// Breaks at CR and at LF alike and drops empty pieces, so CRLF gives no extra line. The views
// point into `text`, which must outlive them.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    if (!line.empty()) lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool is_name_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string with_record_path(std::string_view text, const std::string& world,
                             const std::string& shown_path) {
  const std::string_view stem = kRecordStem;
  const std::string absolute = world + "/";
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t found = text.find(stem, at);
    if (found == std::string_view::npos) break;
    std::size_t start = found;
    // With `world` "." this test already looks for "./"; the next one serves an absolute world
    // whose helpers used the relative form.
    if (start >= absolute.size() &&
        text.substr(start - absolute.size(), absolute.size()) == absolute)
      start -= absolute.size();
    else if (start >= 2 && text.substr(start - 2, 2) == "./")
      start -= 2;
    std::size_t end = found + stem.size();
    for (const std::string_view extension : kRecordExtensions) {
      if (equal_ignoring_case(text.substr(end, extension.size()), extension)) {
        end += extension.size();
        break;
      }
    }
    // "XBATCHREC" or "BATCHREC2" is some other name: a name byte on either side leaves it as it
    // stands.
    const bool whole = (start == 0 || !is_name_byte(text[start - 1])) &&
                       (end == text.size() || !is_name_byte(text[end]));
    if (!whole) {
      out.append(text.substr(at, found + stem.size() - at));
      at = found + stem.size();
      continue;
    }
    out.append(text.substr(at, start - at));
    out += shown_path;
    at = end;
  }
  out.append(text.substr(at));
  return out;
}

Verdict judge_conversion(int wait_status, bool ki2_written, std::string_view report,
                         std::string_view tool_utf8, const std::string& world,
                         const std::string& shown_path) {
  Verdict verdict;
  for (const std::string_view line : lines_of(report)) {
    if (line.substr(0, kLocationLine.size()) == kLocationLine) continue;
    verdict.reasons.push_back(platform::sjis_to_utf8(line));
    if (line.size() >= kOutOfMemory.size() &&
        line.substr(line.size() - kOutOfMemory.size()) == kOutOfMemory)
      verdict.short_of_memory = true;
  }
  for (const std::string_view line : lines_of(tool_utf8))
    verdict.tool_lines.push_back(with_record_path(line, world, shown_path));

  // An abnormal end adds its reason even after report lines, while the missing KI2 record is named
  // only when nothing else explains the failure.
  if (std::optional<std::string> ended = abnormal_end(wait_status)) {
    verdict.reasons.push_back(std::move(*ended));
  } else if (verdict.reasons.empty() && !ki2_written) {
    verdict.reasons.push_back(platform::text("sashirok wrote no KI2 record"));
  }
  verdict.converted = verdict.reasons.empty() && ki2_written;
  return verdict;
}

}  // namespace sashirok::batch
