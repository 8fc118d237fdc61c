/*
 * Checks the UTF-8 decoder on single characters, on bytes that start none, and on whole texts. The
 * first two tests take sequences at the borders of the valid ranges. The last one measures
 * is_well_formed against a plain walk by length_at, because its shortcuts must never change the
 * verdict.
 */
#include "encoding/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace sashirok::utf8 {
namespace {

TEST(Utf8Test, WellFormedCharacters) {
  struct Case {
    std::string bytes;
    char32_t code;
  };
  for (const Case& c : {Case{"A", U'A'}, Case{"\xC2\xA0", 0xA0}, Case{"\xE6\xBC\xA2", U'漢'},
                        Case{"\xEF\xBF\xBD", 0xFFFD}, Case{"\xF0\x9F\x98\x80", 0x1F600},
                        Case{"\xF4\x8F\xBF\xBF", 0x10FFFF}}) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(only_character(c.bytes), c.code);
    // length_at looks at the first character only, so the added x must not count; only_character
    // would refuse the same bytes.
    EXPECT_EQ(length_at(c.bytes + "x"), c.bytes.size());
    EXPECT_EQ(sequence_length(static_cast<unsigned char>(c.bytes[0])), c.bytes.size());
  }
}

TEST(Utf8Test, IllFormedBytesStartNoCharacter) {
  // E0 80 AF and F0 8F BF BF are overlong, ED A0 80 would be the surrogate D800, and F4 90 80 80
  // would be 110000, one past the last code point.
  for (const std::string bytes : {"", "\x80", "\xBF", "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF",
                                  "\xED\xA0\x80", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80",
                                  "\xF5\x80\x80\x80", "\xE6\xBC", "\xE6\x41\xA2", "\xFF"}) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    EXPECT_EQ(length_at(bytes), 0u);
    EXPECT_FALSE(only_character(bytes));
  }
  EXPECT_FALSE(only_character("ab"));  // one character, not two
}

TEST(Utf8Test, WholeTexts) {
  EXPECT_TRUE(is_well_formed(""));
  EXPECT_TRUE(is_well_formed("\xE5\x85\x88\xE6\x89\x8B: a"));
  EXPECT_FALSE(is_well_formed("ok\xE5\x85"));
  EXPECT_FALSE(is_well_formed("\x90\xE6\x89\x8B"));
}

// The whole-text check takes ASCII eight bytes at a time and common
// three-byte characters without their ranges: wherever a sequence stands
// among ASCII, and whatever follows it, it must judge as a walk by
// first_character does.
TEST(Utf8Test, WholeTextsAgreeWithACharacterWalkWhereverTheBytesStand) {
  const auto walked = [](std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t length = length_at(bytes.substr(at));
      // A length of 0 must end the walk, or it would stay at the same byte forever.
      if (length == 0) return false;
      at += length;
    }
    return true;
  };
  const std::string_view sequences[] = {
      "\xE5\x85\x88", "\xEF\xBC\x91",     "\xE0\xA0\x80",     "\xE0\x80\x80", "\xED\x9F\xBF",
      "\xED\xA0\x80", "\xE5\x85",         "\xE5\x85\x41",     "\xE5\xC0\x88", "\xC3\xA9",
      "\xC0\xAF",     "\xF0\x9F\x98\x80", "\xF4\x90\x80\x80", "\x80",         "\xFF"};
  // Lengths 0 to 17 put the sequence at each offset within an eight-byte step at least twice. The
  // tails of 0, 1 and 10 bytes decide whether eight bytes are still left where it starts.
  for (const std::string_view sequence : sequences)
    for (std::size_t before = 0; before <= 17; ++before)
      for (const std::string_view after : {"", "a", "abcdefghij"}) {
        const std::string bytes =
            std::string(before, 'x') + std::string(sequence) + std::string(after);
        EXPECT_EQ(is_well_formed(bytes), walked(bytes)) << before << " " << bytes;
      }
}

}  // namespace
}  // namespace sashirok::utf8
