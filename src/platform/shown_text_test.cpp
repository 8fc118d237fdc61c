#include "platform/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace sashirok::platform {
namespace {

struct Case {
  std::string text;
  std::string shown;
};

TEST(ShownTextTest, Utf8) {
  const Case cases[] = {
      {"game1.kif", "game1.kif"},
      {"x\033]0;OWNED\007\033[2J.kif", "x\\033]0;OWNED\\007\\033[2J.kif"},
      {"a\nb\rc\td\x7F", "a\\012b\\015c\\011d\\177"},
      {std::string("\xE6\x89\x8B\0\xE5\x90\x88", 7), "\xE6\x89\x8B\\000\xE5\x90\x88"},
      {"C:\\REC\\G1", "C:\\REC\\G1"},
      {"\x80\xFF", "\\x80\\xFF"},
      {"\xE6\x89", "\\xE6\\x89"},              // a character cut at the end
      {"\xC2\x9B" "31m", "\\xC2\\x9B31m"},     // C1 CSI
      {"\xC2\xA0\xE2\x80\x94", "\xC2\xA0\xE2\x80\x94"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(shown_utf8(c.text), c.shown);
  }
}

TEST(ShownTextTest, ShiftJis) {
  const Case cases[] = {
      {"\x90\xE6\x8E\xE8\x81\x46", "\x90\xE6\x8E\xE8\x81\x46"},  // 先手：
      {"\x83\x5C\\", "\x83\x5C\\"},  // ソ: its trail byte 5C is no backslash
      {"g\033[2J", "g\\033[2J"},
      {"\x90", "\\x90"},              // a lead byte at the end
      {"\x90\x0A", "\\x90\\012"},     // a lead byte before a control
      {"\x80\xA0\xFD\xFE\xFF", "\\x80\\xA0\\xFD\\xFE\\xFF"},
      {"\xB1\xDF", "\xB1\xDF"},       // half-width katakana
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(shown_sjis(c.text), c.shown);
  }
}

}  // namespace
}  // namespace sashirok::platform
