#pragma once
#include <string>
#include <vector>

#include "record/record.h"

// The text listing that the conversion run reads, item by item, into a KI2
// record. Shift-JIS, lines ended by CR LF:
//
//   先手：<black's name>
//   後手：<white's name>
//   第   1手    ▲ ７六歩
//
// A move line holds a 12-byte move number from byte 1 (which the item reader
// keeps), the marker ▲ (black) or ▽ (white) at bytes 13-14, a blank, and the
// move's KI2 text from byte 16 to the line's end, at most 12 bytes of
// double-byte characters, so that the filter's move line is exactly the
// marker and the move text. Nothing else is written.
namespace sashirok::record {

struct Listing {
  std::string bytes;
  std::vector<std::string> warnings;  // UTF-8, one per mended move
};

// The listing of `record`. A move whose text exceeds 12 bytes (a silver with
// two words and 不成, ５二銀右上不成) is written without 不成 and warned of:
// the move stays told apart from every other, and a move without 成 is one
// that does not promote.
Listing make_listing(const Record& record);

// A header line (without its line end) for `tag` ("先手：" in Shift-JIS) and
// a player's name in UTF-8, mended so that the item reader gives back the tag
// and the name whole, and no other item:
// - control characters become spaces, and blanks around the name go;
// - characters with no Shift-JIS form become 〓;
// - a name with a comma is written in quotation marks; one that also holds a
//   quotation mark has its commas turned into full-width commas (，) instead;
// - a move marker (▲ or ▽) that would stand at bytes 13-14 gets a space put
//   in front of it.
std::string header_line(std::string_view tag, std::string_view name);

}  // namespace sashirok::record
