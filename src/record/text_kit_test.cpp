#include "record/text_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host_text.h"
#include "record/record.h"

namespace sashirok::record {
namespace {

TEST(RecordText, TakesUtf8AsItIsAndAnythingElseAsShiftJis) {
  EXPECT_EQ(record_text("先手：甲", false), "先手：甲");
  EXPECT_EQ(record_text("\xEF\xBB\xBF"
                        "先手：甲",
                        false),
            "先手：甲");
  EXPECT_EQ(record_text("\x90\xE6\x8E\xE8\x81\x46\x95\x5C", false),
            "先手：表");  // 0x5C as a second byte
  EXPECT_EQ(record_text("N+abc", true), "N+abc");
  EXPECT_THROW(record_text("ok\n\x90\xE6", true), MalformedRecord);
  // Forms that are not UTF-8 even though their bytes look like it.
  EXPECT_FALSE(is_utf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(is_utf8("\xED\xA0\x80"));      // a surrogate
  EXPECT_FALSE(is_utf8("\xF4\x90\x80\x80"));  // past U+10FFFF
  EXPECT_FALSE(is_utf8("\xE5\x85"));          // cut short
  EXPECT_TRUE(is_utf8("\xF0\x9F\x98\x80"));
}

TEST(RecordText, CutsLinesAtEveryLineEndAndStopsAtCtrlZ) {
  EXPECT_EQ(split_lines("a\r\nb\nc\rd"), (std::vector<std::string_view>{"a", "b", "c", "d"}));
  EXPECT_EQ(split_lines("a\r\n\r\nb\r\n"), (std::vector<std::string_view>{"a", "", "b"}));
  EXPECT_EQ(split_lines("a\r\n\x1A"
                        "b\r\n"),
            (std::vector<std::string_view>{"a"}));
  EXPECT_TRUE(split_lines("").empty());
}

TEST(RecordText, TrimsBlanksAndMarksWhatShiftJisLacks) {
  EXPECT_EQ(trim(" \t　甲　乙 　"), "甲　乙");
  EXPECT_EQ(trim_end("　甲 "), "　甲");
  EXPECT_EQ(to_shift_jis("甲😀乙"), "\x8D\x62\x81\xAC\x89\xB3");
}

// The notation's characters are written without the host's converter, and
// must come out as it writes them; a text with any other character is the
// converter's throughout.
TEST(RecordText, KnowsTheNotationsCharactersAsTheConverterWritesThem) {
  for (const KnownCharacter& c : notation_characters()) {
    EXPECT_EQ(platform::utf8_to_sjis(c.utf8), c.sjis) << c.utf8;
    EXPECT_EQ(to_shift_jis(c.utf8), c.sjis) << c.utf8;
  }
  EXPECT_EQ(to_shift_jis("G７六歩"), "G\x82\x56\x98\x5A\x95\xE0");
  EXPECT_EQ(to_shift_jis("７六歩甲"), "\x82\x56\x98\x5A\x95\xE0\x8D\x62");
}

}  // namespace
}  // namespace sashirok::record
