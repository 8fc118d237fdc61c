/*
 * Checks the listing writer against a model of the program that reads its output. Records are
 * built by playing short moves from a chosen position, turned into Shift-JIS listing bytes, run
 * through the model filter and compared in UTF-8. The first test pins down the model's own item
 * reader, on which the others rest.
 */
#include "listing_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "filter_model.h"
#include "platform/posix/terminal_text.h"
#include "shogi/test_positions.h"
#include "text_kit.h"

namespace sashirok::fumenout {
namespace {

using test::filter_listing;
using test::move_of;

std::vector<std::string> in_utf8(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back(posix::sjis_to_utf8(line));
  return out;
}

// The moves are played in order from the start, so each must fit the position left by the one
// before. In the move text "7776FU" goes from 77 to 76, "00" as origin is a drop and a final "+"
// promotes.
Record record_of(std::string black, std::string white, Position start,
                 const std::vector<std::string_view>& moves) {
  GameBuilder game(start);
  for (const std::string_view move : moves) game.play(move_of(move), 1);
  return std::move(game).finish(std::move(black), std::move(white));
}

TEST(FilterModel, ReadsItemsAsTheConversionRunDoes) {
  struct Case {
    std::string_view listing;
    std::vector<std::string> items;
  };
  // Blanks around a bare item are dropped and those inside quotation marks kept. Only the one-byte
  // comma splits, not the full-width 81 43. A lone LF joins what stands around it, and 1A ends the
  // input.
  for (const Case& c : std::vector<Case>{
           {"\x81\x40\x81\x40"
            "ab\r\n",
            {"ab"}},
           {"ab  \r\n", {"ab"}},
           {"ab,cd\r\n", {"ab", "cd"}},
           {"ab\x81\x43"
            "cd\r\n",
            {"ab\x81\x43"
             "cd"}},
           {"\"ab \"\r\n", {"ab "}},
           {"\"ab\"cd\r\n", {"ab", "cd"}},
           {"\t\"ab\"cd\r\n", {"ab"}},
           {"\r\n", {""}},
           {"ab\ncd,ef", {"abcd", "ef"}},
           {"ab\r\n\x1A"
            "cd\r\n",
            {"ab"}},
       }) {
    EXPECT_EQ(test::read_items(c.listing), c.items) << c.listing;
  }
  // Blanks after the last line end with no item behind them make the reader throw.
  EXPECT_THROW(test::read_items("ab\r\n  "), std::runtime_error);
}

// The fourth move lands on 22, where the third one ended, so it is written with 同 instead of the
// square. The filter drops the move number and the blank after the marker.
TEST(Listing, HoldsHeadersAndOneLinePerMove) {
  const Record record = record_of("山田太郎", "佐藤花子", Position::standard(),
                                  {"7776FU", "3334FU", "8822KA+", "3122GI"});
  const Listing listing = make_listing(record);
  EXPECT_EQ(posix::sjis_to_utf8(listing.bytes),
            "先手：山田太郎\r\n"
            "後手：佐藤花子\r\n"
            "第   1手    ▲ ７六歩\r\n"
            "第   2手    ▽ ３四歩\r\n"
            "第   3手    ▲ ２二角成\r\n"
            "第   4手    ▽ 同　銀\r\n");
  EXPECT_TRUE(listing.warnings.empty());
  EXPECT_EQ(in_utf8(filter_listing(listing.bytes)),
            (std::vector<std::string>{"先手：山田太郎", "後手：佐藤花子", "▲７六歩", "▽３四歩",
                                      "▲２二角成", "▽同　銀"}));
}

// The promoting ５二銀右上成 is six two-byte characters, exactly the 12 bytes that fit.
TEST(Listing, EveryMoveComesThroughTheFilterWhole) {
  // Moves of each length, relative words, 同 and drops, as the filter yields them.
  const Position start = test::position_of(
      Side::black, {"+59OU", "-51OU", "+63GI", "+43GI", "+41GI", "-52FU", "+28HI", "+88HI"},
      {"+KI", "-KA"});
  const Record record = record_of(
      "", "", start, {"4352GI+", "5152OU", "2858HI", "0055KA", "0053KI", "5253OU", "8878HI"});
  EXPECT_EQ(in_utf8(filter_listing(make_listing(record).bytes)),
            (std::vector<std::string>{"先手：", "後手：", "▲５二銀右上成", "▽同　玉", "▲５八飛右",
                                      "▽５五角", "▲５三金", "▽同　玉", "▲７八飛左"}));
}

// White moves first here, so move 1 carries ▽, while the black player's name still stands on the
// 先手 line.
TEST(Listing, HandicapGamesStartWithTheStrongerPlayer) {
  Position start = Position::standard();
  start.put({2, 2}, std::nullopt);
  start.set_to_move(Side::white);
  const Record record = record_of("下手の名", "上手の名", start, {"3334FU", "7776FU"});
  EXPECT_EQ(in_utf8(filter_listing(make_listing(record).bytes)),
            (std::vector<std::string>{"先手：下手の名", "後手：上手の名", "▽３四歩", "▲７六歩"}));
}

// ５二銀右上不成 is seven two-byte characters, 14 bytes against a limit of 12. Without 不成 it is 10 bytes
// and fits, and the change must be told in a warning.
TEST(Listing, AMoveTooLongForTheFilterLosesItsNoPromotionWord) {
  const Position start = test::position_of(Side::black, {"+63GI", "+43GI", "+41GI"});
  const Listing listing = make_listing(record_of("", "", start, {"4352GI"}));
  EXPECT_EQ(in_utf8(filter_listing(listing.bytes)),
            (std::vector<std::string>{"先手：", "後手：", "▲５二銀右上"}));
  ASSERT_EQ(listing.warnings.size(), 1u);
  EXPECT_EQ(
      listing.warnings[0],
      "1手目の ５二銀右上不成 は12バイトを超えるので、「不成」を省いて ５二銀右上 と書きました");
}

TEST(Listing, NamesComeThroughTheItemReaderWhole) {
  const std::string tag = "\x90\xE6\x8E\xE8\x81\x46";  // 先手：
  struct Case {
    std::string_view name;     // as the record gives it
    std::string_view through;  // what the filter writes after 先手：
  };
  // The tag takes 6 bytes, so after "abcdef" a marker would fill bytes 13 and 14, and a blank is
  // put in to move it on. With "abcde" the second byte of ＝ is byte 13 and ｣ is byte 14, which
  // together read as ▲ in Shift-JIS.
  for (const Case& c : std::vector<Case>{
           {"山田太郎", "山田太郎"},
           {"  山田　太郎　 ", "山田　太郎"},
           {"Yamada, Taro", "Yamada, Taro"},
           {"\"Taro\"", "\"Taro\""},
           {"Taro \"the, Great\"", "Taro \"the， Great\""},
           {"名人,九段,竜王", "名人,九段,竜王"},
           {"tab\tand\x1A"
            "ctrl-z",
            "tab and ctrl-z"},
           {"絵文字😀", "絵文字〓"},
           {"abcdef▲", "abcdef ▲"},  // a marker at bytes 13-14
           {"abcdef▽xyz,1", "abcdef ▽xyz,1"},
           {"abcde＝｣", "abcde ＝｣"},  // 81 81 A3: a trail byte and a half-width ｣
           {"", ""},
       }) {
    // Each header goes through alone and must give exactly one string, so a name split at a comma
    // would fail.
    const std::string line = header_line(tag, c.name) + "\r\n";
    EXPECT_EQ(in_utf8(filter_listing(line)),
              std::vector<std::string>{"先手：" + std::string(c.through)})
        << c.name;
  }
}

}  // namespace
}  // namespace sashirok::fumenout
