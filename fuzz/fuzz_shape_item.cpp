// Item shaping over arbitrary raw bytes: the item and its follower lie
// within the bytes in that order, an unquoted item has no blank in front,
// no space behind and no comma inside, and shaping it again gives itself.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion/item_reader.h"
#include "encoding/shift_jis.h"
#include "fuzz/fuzz_support.h"

namespace sashirok::fuzz {
namespace {

// The bytes of the character at `at`, as item shaping counts them: a lead
// byte with a partner is two, a last lead byte without one is none.
std::size_t width_at(std::string_view bytes, std::size_t at) {
  if (at >= bytes.size()) return 0;
  if (!shift_jis::is_lead_byte(static_cast<unsigned char>(bytes[at]))) return 1;
  return at + 1 < bytes.size() ? 2 : 0;
}

bool is_char(std::string_view bytes, std::size_t at, std::string_view character) {
  return width_at(bytes, at) == character.size() && bytes.substr(at, character.size()) == character;
}

bool is_leading_blank(std::string_view bytes, std::size_t at) {
  return is_char(bytes, at, " ") || is_char(bytes, at, "\t") || is_char(bytes, at, "\n") ||
         is_char(bytes, at, "\x81\x40");
}

bool is_space(std::string_view bytes, std::size_t at) {
  return is_char(bytes, at, " ") || is_char(bytes, at, "\x81\x40");
}

}  // namespace
}  // namespace sashirok::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sashirok;
  using fuzz::require;
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  const ShapedItem shaped = shape_item(raw);

  require(shaped.start <= raw.size() && shaped.length <= raw.size() - shaped.start,
          "the item lies within the raw bytes");
  require(shaped.follower_start >= shaped.start + shaped.length,
          "the follower comes after the item");
  require(shaped.follower_length <= 2 && shaped.follower_start <= raw.size() &&
              shaped.follower_length <= raw.size() - shaped.follower_start,
          "the follower lies within the raw bytes");
  require(shaped.follower_length == fuzz::width_at(raw, shaped.follower_start),
          "the follower is one whole character, or none at the end");

  // Where the item begins: past the leading blanks, and past a quotation mark.
  std::size_t first = 0;
  while (fuzz::is_leading_blank(raw, first)) first += fuzz::width_at(raw, first);
  const std::string_view item = raw.substr(shaped.start, shaped.length);

  if (fuzz::is_char(raw, first, "\"")) {
    require(shaped.start == first + 1, "a quoted item begins after its quotation mark");
    for (std::size_t at = 0; at < item.size(); at += fuzz::width_at(item, at))
      require(!fuzz::is_char(item, at, "\""), "a quoted item holds no quotation mark");
    const std::size_t after = shaped.start + shaped.length;
    if (fuzz::is_char(raw, after, "\"")) {
      require(shaped.follower_start > after && !fuzz::is_leading_blank(raw, shaped.follower_start),
              "what follows a closing quotation mark is its first character that is no blank");
    } else {
      require(shaped.followed_by_end(),
              "an item without its closing quotation mark runs to the end");
    }
    return 0;
  }

  require(shaped.start == first, "an unquoted item begins past the blanks that are skipped");
  std::size_t last = shaped.length;
  for (std::size_t at = 0, width; (width = fuzz::width_at(item, at)) != 0; at += width) {
    require(!fuzz::is_char(item, at, ","), "an unquoted item holds no comma");
    last = at;
  }
  require(shaped.length == 0 || !fuzz::is_space(item, last),
          "an unquoted item never ends in a space");
  require(shaped.followed_by_end() || fuzz::is_char(raw, shaped.follower_start, ","),
          "an unquoted item ends at a comma or at the end");

  const ShapedItem again = shape_item(item);
  require(again.start == 0 && again.length == item.size() && again.followed_by_end(),
          "an unquoted item shaped again is itself");
  return 0;
}
