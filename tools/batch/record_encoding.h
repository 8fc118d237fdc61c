#pragma once
#include <optional>
#include <string>
#include <string_view>

// A record in a character set that the host tool does not read. fumenout
// reads UTF-8, UTF-16 with a byte order mark, and anything else as
// Shift-JIS, so a record in EUC-JP or ISO-2022-JP reads as nonsense: a move
// it cannot read, or names turned into half-width katakana.
namespace sashirok::batch {

// "EUC-JP" or "ISO-2022-JP" when `bytes` are plainly in that set: not UTF-8,
// and every byte past ASCII part of a character of EUC-JP with kana or kanji
// among them (Shift-JIS text with them has lead bytes that EUC-JP never
// uses), or 7-bit text with ISO-2022-JP's shift into JIS X 0208. Nothing for
// any other text.
std::optional<std::string> foreign_encoding(std::string_view bytes);

}  // namespace sashirok::batch
