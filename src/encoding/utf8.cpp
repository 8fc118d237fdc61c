#include "encoding/utf8.h"

#include <cstdint>
#include <cstring>

namespace sashirok::utf8 {

std::optional<Character> first_character(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = sequence_length(lead);
  if (length == 0 || bytes.size() < length) return std::nullopt;
  if (length == 1) return Character{lead, 1};
  // The second byte's range also shuts out overlong forms (E0, F0), the
  // surrogates (ED) and what lies past U+10FFFF (F4).
  const auto second = static_cast<unsigned char>(bytes[1]);
  const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  if (second < low || second > high) return std::nullopt;
  char32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!is_continuation(byte)) return std::nullopt;
    code = code << 6 | (byte & 0x3F);
  }
  return Character{code, length};
}

std::optional<char32_t> only_character(std::string_view bytes) {
  const std::optional<Character> character = first_character(bytes);
  if (!character || character->length != bytes.size()) return std::nullopt;
  return character->code;
}

std::size_t length_at(std::string_view bytes) {
  const std::optional<Character> character = first_character(bytes);
  return character ? character->length : 0;
}

bool is_well_formed(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    // ASCII is most of a record: eight bytes at a time while no byte has
    // its high bit set.
    std::uint64_t eight;
    if (bytes.size() - at >= sizeof eight) {
      std::memcpy(&eight, bytes.data() + at, sizeof eight);
      if ((eight & 0x8080808080808080u) == 0) {
        at += sizeof eight;
        continue;
      }
    }
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
      ++at;
      continue;
    }
    // Then kana and kanji: three bytes whose lead needs no look at the
    // second byte's range (E0 and ED do, below).
    if (lead >= 0xE1 && lead != 0xED && lead <= 0xEF && bytes.size() - at >= 3 &&
        (static_cast<unsigned char>(bytes[at + 1]) & 0xC0) == 0x80 &&
        (static_cast<unsigned char>(bytes[at + 2]) & 0xC0) == 0x80) {
      at += 3;
      continue;
    }
    const std::size_t length = length_at(bytes.substr(at));
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace sashirok::utf8
