/*
 * Tells CSA from KIF by decoding the bytes once and scanning the trimmed lines that are not blank.
 * The CSA test is put to the first such line alone, the KIF test to each until one passes. A
 * format comes out only when exactly one of the two tests has held.
 */
#include "record_format.h"

#include <string>
#include <vector>

#include "record/record.h"
#include "record/text_kit.h"

namespace sashirok::batch {

namespace {

constexpr std::string_view kCsaStarts[] = {"V2", "N+", "N-", "PI", "P+", "P-", "'", "$"};
constexpr std::string_view kKifStarts[] = {"手合割", "先手：",   "後手：",   "下手：",
                                           "上手：", "開始日時", "手数----", "#KIF"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_csa_line(std::string_view line) {
  for (const std::string_view start : kCsaStarts)
    if (line.starts_with(start)) return true;
  if (line.size() >= 2 && line[0] == 'P' && line[1] >= '1' && line[1] <= '9') return true;
  return line.size() >= 2 && (line[0] == '+' || line[0] == '-') && is_digit(line[1]);
}

// "1 ７六歩(77)", "12\t同　歩(23)", "121 投了".
bool is_kif_move_line(std::string_view line) {
  // In "12\t同" the digits end at 2 and the blanks at 3, where a byte past ASCII stands. "1 7g7f"
  // stops at an ASCII 7 and fails.
  std::size_t at = 0;
  while (at < line.size() && is_digit(line[at])) ++at;
  if (at == 0) return false;
  const std::size_t digits_end = at;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  // The cast is needed where char is signed: such a byte would be negative there and never reach
  // 0x80.
  return at > digits_end && at < line.size() && static_cast<unsigned char>(line[at]) >= 0x80;
}

bool is_kif_line(std::string_view line) {
  for (const std::string_view start : kKifStarts)
    if (line.starts_with(start)) return true;
  return is_kif_move_line(line);
}

}  // namespace

std::optional<engine::RecordFormat> recognised_format(std::string_view bytes) {
  std::string text;
  try {
    text = record::record_text(bytes, false);
  } catch (const record::MalformedRecord&) {
    return std::nullopt;
  }
  bool csa = false;
  bool kif = false;
  bool first = true;
  for (const std::string_view whole_line : record::split_lines(text)) {
    const std::string_view line = record::trim(whole_line);
    if (line.empty()) continue;
    if (first) csa = is_csa_line(line);
    first = false;
    kif = kif || is_kif_line(line);
  }
  // Equal flags mean both or neither: "V2.2" followed by "手合割：平手" sets both.
  if (csa == kif) return std::nullopt;
  return csa ? engine::RecordFormat::csa : engine::RecordFormat::kif;
}

}  // namespace sashirok::batch
