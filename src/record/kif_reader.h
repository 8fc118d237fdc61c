#pragma once
#include <string_view>

#include "record/record.h"

// Reads a record in the KIF format: the header lines 先手, 後手 (下手 and 上手
// in a handicap game) and 手合割 with the standard handicaps, a board diagram
// (with 先手の持駒, 後手の持駒 and 先手番 or 後手番) for another starting
// position, and the main line of moves ("   1 ７六歩(77)   ( 0:00/00:00:00)",
// "同　歩(23)", "５五角打", "２二角成(88)") up to an ending word (投了 and
// the others). Other header lines, comments (*), bookmarks (&) and the
// variations (from the first 変化：) are passed over.
namespace sashirok::record {

// `text` is the record's text in UTF-8 (record_text).
Record read_kif(std::string_view text);

}  // namespace sashirok::record
