/*
 * Checks that KIF text is read into the right players, starting position and moves, and that text
 * which is no game is refused with a line and a reason. The tests hand read_kif a literal string
 * and look at the Record it returns. Moves are compared through moves_of, which replays them from
 * the record's start and writes them in KI2, so differences of spelling in the input drop out and
 * the expected lists show one form. Starting positions are checked by counting pieces and probing
 * squares.
 */
#include "record/kif_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "record/notation.h"
#include "record/reader_test_support.h"

namespace sashirok::record {
namespace {

std::vector<std::string> moves_of(const Record& record) {
  std::vector<std::string> texts;
  Position position = record.start;
  std::optional<Square> previous;
  for (const Move& move : record.moves) {
    texts.push_back(ki2_text(ki2_move(position, move, previous)));
    position.play(move);
    previous = move.to;
  }
  return texts;
}

// Counts the board alone, without pieces in hand; an even game gives 20 a side.
int pieces_of(const Position& position, Side side) {
  int count = 0;
  for (int rank = 1; rank <= 9; ++rank)
    for (int file = 1; file <= 9; ++file)
      if (const std::optional<Placed> placed = position.at({file, rank});
          placed && placed->side == side)
        ++count;
  return count;
}

TEST(KifReader, ReadsTheMainLineOfAWholeRecord) {
  const Record record = read_kif(
      "# ---- 棋譜ファイル ----\r\n"
      "開始日時：2020/01/01 10:00:00\r\n"
      "棋戦：例会\r\n"
      "手合割：平手　　\r\n"
      "先手：山田太郎\r\n"
      "後手：佐藤：花子\r\n"
      "手数----指手---------消費時間--\r\n"
      "   1 ７六歩(77)   ( 0:00/00:00:00)\r\n"
      "*注釈\r\n"
      "&しおり\r\n"
      "   2 ３四歩(33)   ( 0:01/00:00:01)\r\n"
      "   3 ２二角成(88) ( 0:00/00:00:01)+\r\n"
      "   4 同　銀(31)   ( 0:00/00:00:01)\r\n"
      "   5 ４五角打     ( 0:00/00:00:01)\r\n"
      "   6 投了\r\n"
      "まで5手で先手の勝ち\r\n"
      "\r\n"
      "変化：3手\r\n"
      "   3 ６六歩(67)   ( 0:00/00:00:01)\r\n");
  EXPECT_EQ(record.black_name, "山田太郎");
  // The name keeps its own ：, since the header's tag ends at the first one.
  EXPECT_EQ(record.white_name, "佐藤：花子");
  // The numbered 投了 line adds no move. ４五角 loses the 打 of the input: black's bishop was taken on
  // ２二, so none on the board could go to ４五 and the drop needs no mark.
  EXPECT_EQ(moves_of(record),
            (std::vector<std::string>{"７六歩", "３四歩", "２二角成", "同　銀", "４五角"}));
  EXPECT_EQ(record.start.to_move(), Side::black);
}

// The variation goes back to number 2, so reading on would either add its moves to the main line
// or trip over the repeated number.
TEST(KifReader, StopsAtTheFirstVariation) {
  const Record record = read_kif(
      "   1 ７六歩(77)\n"
      "   2 ３四歩(33)\n"
      "変化：2手\n"
      "   2 ８四歩(83)\n"
      "   3 ２六歩(27)\n");
  EXPECT_EQ(moves_of(record), (std::vector<std::string>{"７六歩", "３四歩"}));
}

// The lines form one playable game, so a changed move can break those after it. Move 9 may promote
// though ５四 lies outside black's zone, because it starts from ６三, inside it.
TEST(KifReader, ReadsEveryWayOfWritingAMove) {
  const Record record = read_kif(
      "1 ７六歩(77)\n"
      "2\t３四歩(33)\n"
      "3 ２二角成(88)\n"
      "4 同銀(31)\n"  // 同 without the full-width space
      "5 ４五角\n"    // a drop without 打
      "6 ５二玉(51)\n"
      "7 ６三角不成(45)\n"
      "8 ４二王(52)\n"  // 王 for a king
      "9 ５四角成(63)\n"
      "10 ３一銀(22)\n"
      "11 ６五馬(54)\t( 0:00/00:00:00)\n");
  EXPECT_EQ(moves_of(record),
            (std::vector<std::string>{"７六歩", "３四歩", "２二角成", "同　銀", "４五角", "５二玉",
                                      "６三角不成", "４二玉", "５四角成", "３一銀", "６五馬"}));
}

TEST(KifReader, ReadsTheStandardHandicaps) {
  struct Case {
    std::string_view name;
    // 20 less the pieces taken off: 六枚落ち leaves 14.
    int white_pieces;  // of the 20 of an even game
    // Squares that must be empty, not the full list. 五枚落ち and 左五枚落ち both leave 15, so ８一 against
    // ２一 is what tells them apart.
    std::vector<Square> emptied;
  };
  for (const Case& c : std::vector<Case>{
           {"香落ち", 19, {{1, 1}}},
           {"右香落ち", 19, {{9, 1}}},
           {"角落ち", 19, {{2, 2}}},
           {"飛車落ち", 19, {{8, 2}}},
           {"飛香落ち", 18, {{8, 2}, {1, 1}}},
           {"二枚落ち", 18, {{8, 2}, {2, 2}}},
           {"三枚落ち", 17, {{1, 1}}},
           {"四枚落ち", 16, {{1, 1}, {9, 1}}},
           {"五枚落ち", 15, {{8, 1}}},
           {"左五枚落ち", 15, {{2, 1}}},
           {"六枚落ち", 14, {{8, 1}, {2, 1}}},
           {"左七枚落ち", 13, {{3, 1}}},
           {"右七枚落ち", 13, {{7, 1}}},
           {"八枚落ち", 12, {{3, 1}, {7, 1}}},
           {"十枚落ち", 10, {{4, 1}, {6, 1}}},
       }) {
    // Move 1 moves white's king, so it can be played only if the handicap has given white the
    // first turn.
    const Record record =
        read_kif("手合割：" + std::string(c.name) + "\n下手：弱\n上手：強\n   1 ５二玉(51)\n");
    EXPECT_EQ(pieces_of(record.start, Side::white), c.white_pieces) << c.name;
    EXPECT_EQ(pieces_of(record.start, Side::black), 20) << c.name;
    for (const Square square : c.emptied) EXPECT_FALSE(record.start.at(square)) << c.name;
    EXPECT_EQ(record.start.to_move(), Side::white) << c.name;
    EXPECT_EQ(record.black_name, "弱");
    EXPECT_EQ(record.white_name, "強");
  }
  // A header with no moves and no players still makes a record.
  EXPECT_EQ(read_kif("手合割：平手\n").start.to_move(), Side::black);
}

TEST(KifReader, ReadsABoardDiagram) {
  const Record record = read_kif(
      "手合割：その他\n"
      "後手の持駒：飛　金三　歩十八\n"
      "  ９ ８ ７ ６ ５ ４ ３ ２ １\n"
      "+---------------------------+\n"
      "| ・ ・ ・ ・v玉 ・ ・ ・ ・|一\n"
      "| ・ ・ ・ ・ ・ ・ ・ ・ ・|二\n"
      "| ・ ・ ・ ・ 金 ・ ・ ・ ・|三\n"
      "| ・ ・ ・ ・ ・ ・ ・ ・ ・|四\n"
      "| ・ ・ ・ ・ ・ ・ ・ ・ ・|五\n"
      "| ・ ・ ・ ・ ・ ・ ・ ・ ・|六\n"
      "| ・ ・ ・ ・ ・ ・ ・ ・ ・|七\n"
      "| ・ ・ ・ ・ ・ ・ ・ ・ 龍|八\n"
      "| ・ ・ ・ ・ 玉 ・ ・ 全 ・|九\n"
      "+---------------------------+\n"
      "先手の持駒：角　銀二\n"
      "後手番\n"
      "   1 ６二玉(51)\n");
  // Cells run from file 9 on the left to file 1: 全 is the eighth cell of row 九, so file 2, rank 9.
  // A v before a piece makes it white's.
  EXPECT_EQ(record.start.at({5, 1}), (Placed{Side::white, Piece::king}));
  EXPECT_EQ(record.start.at({1, 8}), (Placed{Side::black, Piece::dragon}));
  EXPECT_EQ(record.start.at({2, 9}), (Placed{Side::black, Piece::promoted_silver}));
  // A piece with no numeral counts as one, as 角 does; 歩十八 is 18.
  EXPECT_EQ(record.start.in_hand(Side::black, Piece::silver), 2);
  EXPECT_EQ(record.start.in_hand(Side::black, Piece::bishop), 1);
  EXPECT_EQ(record.start.in_hand(Side::white, Piece::pawn), 18);
  EXPECT_EQ(record.start.in_hand(Side::white, Piece::gold), 3);
  // The king on ５一 is white's, so this move depends on 後手番 having given white the turn.
  EXPECT_EQ(moves_of(record), (std::vector<std::string>{"６二玉"}));
}

TEST(KifReader, RefusesWhatIsNotAGame) {
  struct Case {
    std::string_view text;
    int line;
    std::string_view what;
  };
  // The drop of a pawn fails because white, not black, made the capture on ７五. A sound row
  // standing alone is reported as too few rows, while a short second row is reported on its own
  // line, at its third cell.
  for (const Case& c : std::vector<Case>{
           {"   1 ７七歩(77)\n", 1, "1手目: 歩は７七から７七へは動けません"},
           {"   1 ７六歩(77)\n   2 ３四歩(34)\n", 2, "2手目: ３四に駒がありません"},
           {"   1 ７六歩(77)\n   2 ７四歩(73)\n   3 ７五歩(76)\n   4 同　歩(74)\n   5 ７四歩打\n",
            5, "5手目: 先手の持駒に歩がありません"},
           {"   1 ７六歩(77)\n   3 ３四歩(33)\n", 2, "手数が2ではなく3です"},
           {"   1 同　歩(77)\n", 1, "最初の手が「同」です"},
           {"   1 ７十歩(77)\n", 1, "指し手「７十歩(77)」の行き先が読めません"},
           {"   1 ７六象(77)\n", 1, "指し手「７六象(77)」の駒が読めません"},
           {"   1 ７六歩(7)\n", 1, "指し手「７六歩(7)」の移動元が読めません"},
           {"   1 ７六歩打(77)\n", 1, "指し手「７六歩打(77)」の移動元が読めません"},
           {"   1 ７六歩(77)!\n", 1, "指し手「７六歩(77)!」が読めません"},
           {"手合割：九枚落ち\n   1 ７六歩(77)\n", 1, "手合割「九枚落ち」の盤面がわかりません"},
           {"先手の持駒：象\n", 1, "先手の持駒「象」が読めません"},
           {"| ・ ・ ・ ・v玉 ・ ・ ・ ・|一\n", 1, "盤面図の段が九つありません"},
           {"| ・ ・ ・ ・v玉 ・ ・ ・ ・|一\n| ・ ・|一\n", 2, "盤面図の3マス目が読めません"},
       }) {
    EXPECT_TRUE(test::refuses(read_kif, c.text, c.line, c.what)) << c.text;
  }
}

}  // namespace
}  // namespace sashirok::record
