#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "run/run.h"
#include "run/step.h"

// The item reader: cuts the bytes of an input channel into items (the raw
// scan) and decides which of those bytes form the item (item shaping).
namespace sashirok {

// Where item shaping found the item within the raw bytes, and what follows it.
struct ShapedItem {
  std::size_t start = 0;  // offset of the item's first byte
  std::size_t length = 0;
  // The character after the item (a comma, or what follows a closing
  // quotation mark): its offset and its 1 or 2 bytes; no bytes at the end.
  std::size_t follower_start = 0;
  std::size_t follower_length = 0;

  bool followed_by_end() const { return follower_length == 0; }
};

// Item shaping, by Shift-JIS characters. Skips leading spaces, tabs, LFs and
// full-width spaces; then either the bytes between a quotation mark and the
// next one, or the bytes up to the first comma without trailing spaces and
// full-width spaces. A lead byte that is the last byte belongs to nothing.
ShapedItem shape_item(std::string_view raw);

// The next item of input channel `channel`, read into `buffer`, whose room
// is kept from one item to the next; the item is a part of it. The raw scan
// skips 0x20 bytes, then collects one item's bytes (quoted or up to a comma
// or CR; NUL and LF dropped as the listing's rules say) and consumes the
// delimiter after them; item shaping then gives the item. Only 0x20 bytes
// left before the end: 62; 32,767 raw bytes or more: 5; an item the string
// storage cannot hold: 14.
std::string_view read_item(Run& run, int channel, Step step, std::string& buffer);

}  // namespace sashirok
