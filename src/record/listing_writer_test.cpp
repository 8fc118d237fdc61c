#include "record/listing_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/host_text.h"
#include "record/positions_test_support.h"
#include "record/text_kit.h"

namespace sashirok::record {
namespace {

using test::move_of;

// The move lines of a listing, from the marker on, in UTF-8: what the
// conversion run's filter keeps of them.
std::vector<std::string> move_texts(const Listing& listing) {
  std::vector<std::string> texts;
  for (const std::string_view line : split_lines(listing.bytes))
    if (line.size() > 12) texts.push_back(platform::sjis_to_utf8(line.substr(12)));
  return texts;
}

Record record_of(std::string black, std::string white, Position start,
                 const std::vector<std::string_view>& moves) {
  GameBuilder game(start);
  for (const std::string_view move : moves) game.play(move_of(move), 1);
  return std::move(game).finish(std::move(black), std::move(white));
}

TEST(Listing, HoldsHeadersAndOneLinePerMove) {
  const Record record = record_of("山田太郎", "佐藤花子", Position::standard(),
                                  {"7776FU", "3334FU", "8822KA+", "3122GI"});
  const Listing listing = make_listing(record);
  EXPECT_EQ(platform::sjis_to_utf8(listing.bytes),
            "先手：山田太郎\r\n"
            "後手：佐藤花子\r\n"
            "第   1手    ▲ ７六歩\r\n"
            "第   2手    ▽ ３四歩\r\n"
            "第   3手    ▲ ２二角成\r\n"
            "第   4手    ▽ 同　銀\r\n");
  EXPECT_TRUE(listing.warnings.empty());
}

TEST(Listing, EveryMoveStandsAfterItsMarker) {
  // Moves of each length, relative words, 同 and drops.
  const Position start = test::position_of(
      Side::black, {"+59OU", "-51OU", "+63GI", "+43GI", "+41GI", "-52FU", "+28HI", "+88HI"},
      {"+KI", "-KA"});
  const Record record = record_of(
      "", "", start, {"4352GI+", "5152OU", "2858HI", "0055KA", "0053KI", "5253OU", "8878HI"});
  EXPECT_EQ(move_texts(make_listing(record)),
            (std::vector<std::string>{"▲ ５二銀右上成", "▽ 同　玉", "▲ ５八飛右", "▽ ５五角",
                                      "▲ ５三金", "▽ 同　玉", "▲ ７八飛左"}));
}

TEST(Listing, HandicapGamesStartWithTheStrongerPlayer) {
  Position start = Position::standard();
  start.put({2, 2}, std::nullopt);
  start.set_to_move(Side::white);
  const Record record = record_of("下手の名", "上手の名", start, {"3334FU", "7776FU"});
  EXPECT_EQ(platform::sjis_to_utf8(make_listing(record).bytes),
            "先手：下手の名\r\n後手：上手の名\r\n第   1手    ▽ ３四歩\r\n第   2手    ▲ ７六歩\r\n");
}

TEST(Listing, AMoveTooLongForTheFilterLosesItsNoPromotionWord) {
  const Position start = test::position_of(Side::black, {"+63GI", "+43GI", "+41GI"});
  const Listing listing = make_listing(record_of("", "", start, {"4352GI"}));
  EXPECT_EQ(move_texts(listing), std::vector<std::string>{"▲ ５二銀右上"});
  ASSERT_EQ(listing.warnings.size(), 1u);
  EXPECT_EQ(
      listing.warnings[0],
      "1手目の ５二銀右上不成 は12バイトを超えるので、「不成」を省いて ５二銀右上 と書きました");
}

// What each header line must be for the item reader to give back the tag and
// the name whole is checked through the real programs (tests/); here, the
// line as written.
TEST(Listing, NamesAreMendedToComeThroughWhole) {
  const std::string tag = "\x90\xE6\x8E\xE8\x81\x46";  // 先手：
  struct Case {
    std::string_view name;  // as the record gives it
    std::string_view line;  // the header line
  };
  for (const Case& c : std::vector<Case>{
           {"山田太郎", "先手：山田太郎"},
           {"  山田　太郎　 ", "先手：山田　太郎"},
           {"Yamada, Taro", "\"先手：Yamada, Taro\""},
           {"\"Taro\"", "先手：\"Taro\""},
           {"Taro \"the, Great\"", "先手：Taro \"the， Great\""},
           {"tab\tand\x1A"
            "ctrl-z",
            "先手：tab and ctrl-z"},
           {"絵文字😀", "先手：絵文字〓"},
           {"abcdef▲", "先手：abcdef ▲"},    // a marker at bytes 13-14
           {"abcde＝｣", "先手：abcde ＝｣"},  // 81 81 A3: a trail byte and a half-width ｣
           {"", "先手："},
       }) {
    EXPECT_EQ(platform::sjis_to_utf8(header_line(tag, c.name)), c.line) << c.name;
  }
}

}  // namespace
}  // namespace sashirok::record
