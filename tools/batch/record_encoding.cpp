/*
 * Recognises Japanese text in ISO-2022-JP or EUC-JP by its bytes. foreign_encoding asks the tests
 * in a fixed order, from the surest sign to the weakest, and the first that applies decides.
 */
#include "record_encoding.h"

#include "encoding/utf8.h"

namespace sashirok::batch {

namespace {

bool in(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

bool is_iso_2022_jp(std::string_view bytes) {
  for (const char byte : bytes)
    if (static_cast<unsigned char>(byte) >= 0x80) return false;
  // ESC $ B and ESC $ @: into JIS X 0208 (1983 and 1978).
  return bytes.find("\x1B$B") != std::string_view::npos ||
         bytes.find("\x1B$@") != std::string_view::npos;
}

// Walks character by character and fails at the first byte that does not fit. In "N+" B1 B2 B3 LF,
// B1 B2 pass as a pair, but B3 before the line feed does not, so the answer is false.
bool is_euc_jp(std::string_view bytes) {
  bool japanese = false;
  for (std::size_t at = 0; at < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    // Gives 0 past the end, which lies in no range, so a character cut short fails.
    const auto next = [&](std::size_t i) {
      return at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0;
    };
    if (lead < 0x80) {
      at += 1;
    } else if (lead == 0x8E && in(next(1), 0xA1, 0xDF)) {  // half-width katakana
      at += 2;
    } else if (lead == 0x8F && in(next(1), 0xA1, 0xFE) && in(next(2), 0xA1, 0xFE)) {
      at += 3;  // JIS X 0212
    } else if (in(lead, 0xA1, 0xFE) && in(next(1), 0xA1, 0xFE)) {
      // Rows 4 and 5 are hiragana and katakana, 16 on kanji.
      japanese = japanese || lead == 0xA4 || lead == 0xA5 || lead >= 0xB0;
      at += 2;
    } else {
      return false;
    }
  }
  return japanese;
}

}  // namespace

std::optional<std::string> foreign_encoding(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return std::nullopt;
  // Comes before the UTF-8 test, since 7-bit text is well-formed UTF-8 too.
  if (is_iso_2022_jp(bytes)) return std::string("ISO-2022-JP");
  if (utf8::is_well_formed(bytes)) return std::nullopt;
  if (is_euc_jp(bytes)) return std::string("EUC-JP");
  return std::nullopt;
}

}  // namespace sashirok::batch
