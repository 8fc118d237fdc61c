#include "encoding/shift_jis.h"

#include <gtest/gtest.h>

#include <string>

namespace sashirok::shift_jis {
namespace {

// 漢 is 8A BF; 　 is 81 40; a 5C that follows a lead byte is no backslash.
TEST(ShiftJisTest, CharactersAndTheLoneLeadByte) {
  const std::string text = "a\x8A\xBF\x95\x5C\x81";  // a, 漢, 表, a lone lead byte
  EXPECT_EQ(width_at(text, 0), 1u);
  EXPECT_EQ(width_at(text, 1), 2u);
  EXPECT_EQ(width_at(text, 3), 2u);
  EXPECT_EQ(width_at(text, 5), 1u);
  EXPECT_EQ(width_at(text, 6), 0u);

  struct Case {
    std::size_t at, start, previous;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{2, 1, 1}, Case{3, 3, 1}, Case{4, 3, 3},
                        Case{5, 5, 3}, Case{6, 6, 5}}) {
    EXPECT_EQ(character_start(text, c.at), c.start) << c.at;
    EXPECT_EQ(previous_start(text, c.at), c.previous) << c.at;
  }
}

TEST(ShiftJisTest, FullWidthSpaceNeedsBothBytes) {
  EXPECT_TRUE(is_full_width_space("a\x81\x40", 1));
  EXPECT_FALSE(is_full_width_space("a\x81", 1));
  EXPECT_FALSE(is_full_width_space("\x81\x43", 0));  // ，
  EXPECT_FALSE(is_full_width_space("", 0));
}

TEST(ShiftJisTest, Trims) {
  struct Case {
    std::string text, leading, by_characters, by_last_two_bytes, both;
  };
  const Case cases[] = {
      {"", "", "", "", ""},
      {"  \x81\x40 ", "", "", "", ""},
      {" \x81\x40x y\x81\x40 ", "x y\x81\x40 ", " \x81\x40x y", " \x81\x40x y", "x y"},
      {"\tx\t", "\tx\t", "\tx\t", "\tx\t", "\tx\t"},  // a tab is no blank
      {"\x81", "\x81", "\x81", "\x81", "\x81"},       // half a pair counts for nothing
      {"\x40 ", "\x40 ", "\x40", "\x40", "\x40"},
      // 88 81 is one character and 40 another: only the two-byte rule sees
      // a full-width space at the end.
      {"\x88\x81\x40", "\x88\x81\x40", "\x88\x81\x40", "\x88", "\x88\x81\x40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(trim_leading_blanks(c.text), c.leading);
    EXPECT_EQ(trim_trailing_blanks(c.text), c.by_characters);
    EXPECT_EQ(trim_trailing_blanks(c.text, TrailingPair::by_last_two_bytes), c.by_last_two_bytes);
    EXPECT_EQ(trim_blanks(c.text), c.both);
  }
}

}  // namespace
}  // namespace sashirok::shift_jis
