#include "engine/engine.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host_text.h"
#include "run/messages.h"
#include "run/step.h"

namespace sashirok::engine {
namespace {

using namespace std::string_literals;

// 先手/後手 and three moves, in UTF-8 as a KIF record may be.
const std::string kKif =
    "先手：山田太郎\n後手：佐藤花子\n手数----指手---------消費時間--\n"
    "   1 ７六歩(77)\n   2 ３四歩(33)\n   3 ２二角成(88)\n";
const std::string kKi2 = platform::utf8_to_sjis(
                             "先手：山田太郎\r\n後手：佐藤花子\r\n▲７六歩\r\n▽３四歩\r\n"
                             "▲２二角成\r\n")
                             .value();

TEST(Engine, ConvertsARecordOfEachFormat) {
  struct Case {
    RecordFormat format;
    std::string record;
  };
  const Case cases[] = {
      {RecordFormat::kif, kKif},
      {RecordFormat::kif, platform::utf8_to_sjis(kKif).value()},
      {RecordFormat::kifu, kKif},
      {RecordFormat::csa, "N+山田太郎\nN-佐藤花子\nPI\n+\n+7776FU\n-3334FU\n+8822UM\n"},
  };
  for (const Case& c : cases) {
    const Conversion conversion = convert(c.record, c.format);
    EXPECT_TRUE(conversion.converted) << conversion.report << conversion.tool_text;
    EXPECT_EQ(conversion.ki2, kKi2);
    EXPECT_EQ(conversion.report, "");
    EXPECT_TRUE(conversion.failures.empty());
    EXPECT_EQ(conversion.tool_text, "");
  }
}

// A broken record: the host tool says why and writes no listing, so the run
// ends as the system ends without one, before the KI2 record is opened.
TEST(Engine, ABrokenRecordEndsAsTheSystemEndsWithoutAListing) {
  const Conversion conversion = convert("PI\n+\n+7775FU\n", RecordFormat::csa);
  EXPECT_FALSE(conversion.converted);
  EXPECT_EQ(conversion.ki2, std::nullopt);
  ASSERT_EQ(conversion.failures.size(), 1u);
  EXPECT_EQ(conversion.failures[0].error, ErrorNumber::file_not_found);
  EXPECT_EQ(conversion.failures[0].step, Step::open_listing);
  EXPECT_EQ(conversion.report, "\r\n" + std::string(message_of(ErrorNumber::file_not_found)) +
                                   "\r\nmodule=SASHIROK at address " +
                                   code_location(Step::open_listing) + "\r\n");
  EXPECT_EQ(platform::sjis_to_utf8(conversion.tool_text),
            "fumenout: 棋譜の誤り: ./BATCHREC.csa:3行目: 1手目: 歩は７七から７五へは動けません\n");
}

// What the tool quotes of a record comes out escaped, as from the program.
TEST(Engine, TheToolsMessagesQuoteTheRecordEscaped) {
  const Conversion conversion =
      convert("PI\n+\n+7776FU\033]0;X\007\0r\n"s, RecordFormat::csa);
  EXPECT_FALSE(conversion.converted);
  EXPECT_EQ(platform::sjis_to_utf8(conversion.tool_text),
            "fumenout: 棋譜の誤り: ./BATCHREC.csa:3行目: 指し手「+7776FU\\033]0;X\\007\\000r」が読め"
            "ません\n");
}

TEST(Engine, FormatsOfExtensions) {
  EXPECT_EQ(format_of_extension(".KIF"), RecordFormat::kif);
  EXPECT_EQ(format_of_extension(".Kifu"), RecordFormat::kifu);
  EXPECT_EQ(format_of_extension(".csa"), RecordFormat::csa);
  EXPECT_EQ(format_of_extension(".ki2"), std::nullopt);
  EXPECT_EQ(format_of_extension("kif"), std::nullopt);
}

}  // namespace
}  // namespace sashirok::engine
