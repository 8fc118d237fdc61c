#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

// The host side's one UTF-8 decoder: what the terminal types and shows, and
// host names and records, are UTF-8 there. Well-formed means no stray or cut
// sequence, no overlong form, no surrogate and nothing past U+10FFFF.
namespace sashirok::utf8 {

// How many bytes a sequence that starts with `lead` has: 1 for ASCII, 2-4
// for a lead byte C2-F4, 0 for a byte that starts none.
constexpr std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2 || lead > 0xF4) return 0;
  return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// A byte that goes on with a sequence (80-BF).
constexpr bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

struct Character {
  char32_t code;
  std::size_t length;  // bytes
};

// The well-formed character at the start of `bytes`; nothing when none
// starts there.
std::optional<Character> first_character(std::string_view bytes);

// The one character that `bytes` hold, no more and no fewer.
std::optional<char32_t> only_character(std::string_view bytes);

// The bytes of the well-formed character at the start of `bytes`, or 0.
std::size_t length_at(std::string_view bytes);

// Whether all of `bytes` is well-formed UTF-8.
bool is_well_formed(std::string_view bytes);

}  // namespace sashirok::utf8
