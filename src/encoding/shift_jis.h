#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// The Shift-JIS kit: what every unit needs to know of double-byte characters.
//
// The one rule for a lone lead byte: a lead byte with a byte after it forms
// one character with that byte, whatever the byte is; a lead byte that ends
// the text has no partner and is a character of one byte. A unit whose
// system says otherwise (item shaping drops such a byte) says so where it
// calls the kit.
namespace sashirok::shift_jis {

// The first byte of a double-byte character.
constexpr bool is_lead_byte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

inline constexpr std::string_view kFullWidthSpace = "\x81\x40";  // 　

// Bytes of the character that starts at `at`: 1 or 2; 0 at or past the end.
std::size_t width_at(std::string_view text, std::size_t at);

// Where the character that holds byte `at` begins, characters counted from
// the start of `text`; `text.size()` for `at` at or past the end.
std::size_t character_start(std::string_view text, std::size_t at);

// Where the character that ends at or holds byte `at - 1` begins: the one
// before the character at `at`. 0 for `at` 0.
std::size_t previous_start(std::string_view text, std::size_t at);

// Whether the character at `at` is the full-width space.
bool is_full_width_space(std::string_view text, std::size_t at);

// Blanks are the byte 20 and the full-width space 81 40; no other byte or
// character (a tab neither) is one. Each trim removes them in any mix.
std::string_view trim_leading_blanks(std::string_view text);

// How a trailing trim knows a full-width space at the end.
enum class TrailingPair : std::uint8_t {
  by_characters,      // a last character 81 40, characters counted from the start
  by_last_two_bytes,  // a last byte 40 with 81 before it, whatever came first
};
std::string_view trim_trailing_blanks(std::string_view text,
                                      TrailingPair rule = TrailingPair::by_characters);

// Both ends, by characters.
std::string_view trim_blanks(std::string_view text);

}  // namespace sashirok::shift_jis
