/*
 * Runs read_csa on short texts written in place and checks the resulting Record or the refusal.
 * Games are compared through moves_of, which replays them from the start position, so a wrong
 * start or a wrong move shows up in the same list. Tables of cases cover comments, starting
 * positions and errors, and print the text of a case that fails.
 */
#include "record/csa_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "record/notation.h"
#include "record/reader_test_support.h"

namespace sashirok::record {
namespace {

// Spells out the same start as PI, with three bytes to a field; the tables below expect 40 pieces
// from both.
constexpr std::string_view kStandardRows =
    "P1-KY-KE-GI-KI-OU-KI-GI-KE-KY\n"
    "P2 * -HI *  *  *  *  * -KA * \n"
    "P3-FU-FU-FU-FU-FU-FU-FU-FU-FU\n"
    "P4 *  *  *  *  *  *  *  *  * \n"
    "P5 *  *  *  *  *  *  *  *  * \n"
    "P6 *  *  *  *  *  *  *  *  *\n"  // writers may leave off the last blank
    "P7+FU+FU+FU+FU+FU+FU+FU+FU+FU\n"
    "P8 * +KA *  *  *  *  * +HI * \n"
    "P9+KY+KE+GI+KI+OU+KI+GI+KE+KY\n";

// The moves of a record as text, to compare whole games at a glance.
std::vector<std::string> moves_of(const Record& record) {
  std::vector<std::string> texts;
  Position position = record.start;
  for (const Move& move : record.moves) {
    // The text is made before the move is played, because it describes the move from the position
    // it starts in. Nothing is passed as the third argument, and the recapture on 22 is expected
    // with its square, as ２二銀.
    texts.push_back(ki2_text(ki2_move(position, move, std::nullopt)));
    position.play(move);
  }
  return texts;
}

// Commas in a name, a $ line and a comment must not split those lines, while "+8822UM,T3,-3122GI"
// must give two moves. The move after %TORYO is left out, so five remain.
TEST(CsaReader, ReadsAWholeRecord) {
  const Record record = read_csa(
      "'CSA encoding=UTF-8\r\n"
      "V2.2\r\n"
      "N+山田 太郎\r\n"
      "N-Sato, Hanako\r\n"
      "$EVENT:例会, 第1局\r\n"
      "$START_TIME:2020/01/01 10:00:00\r\n" +
      std::string(kStandardRows) +
      "+\r\n"
      "+7776FU\r\n"
      "T12\r\n"
      "-3334FU,T5\r\n"
      "'一行の注釈, カンマも\r\n"
      "+8822UM,T3,-3122GI\r\n"
      "+0045KA\r\n"
      "%TORYO\r\n"
      "-8384FU\r\n");
  EXPECT_EQ(record.black_name, "山田 太郎");
  EXPECT_EQ(record.white_name, "Sato, Hanako");
  EXPECT_EQ(moves_of(record),
            (std::vector<std::string>{"７六歩", "３四歩", "２二角成", "２二銀", "４五角"}));
  // The record writes UM, the piece after the move; the reader must give back the bishop that
  // moved and the promotion.
  EXPECT_EQ(record.moves[2].piece, Piece::bishop);
  EXPECT_TRUE(record.moves[2].promotes);
}

TEST(CsaReader, TakesBlanksAroundEachStatement) {
  // As older game servers write moves: padded before the time field.
  const Record record = read_csa("PI\n+\n+7776FU  ,T0\n -3334FU , T12 \n+8822UM\t,T3\n");
  EXPECT_EQ(moves_of(record), (std::vector<std::string>{"７六歩", "３四歩", "２二角成"}));
}

TEST(CsaReader, TakesACommentAfterACommaToTheLineEnd) {
  struct Case {
    std::string_view text;
    std::vector<std::string> moves;
    bool comments;
  };
  // In the first two cases the comment itself holds moves. Were it split at its commas, its pieces
  // would be read as statements and the game refused or changed.
  for (const Case& c : std::vector<Case>{
           // As a program writes its reading after each move, padded.
           {"PI\n+\n+7776FU  ,T0       ,'T0      ,'7776   ,'   1  -3334FU\n-3334FU\n",
            {"７六歩", "３四歩"},
            true},
           {"PI\n+\n+7776FU,'-3334FU,+2726FU\n", {"７六歩"}, true},
           {"PI\n+\n+7776FU, 'x\n-3334FU,T1 ,'\n", {"７六歩", "３四歩"}, true},
           // A comment with nothing in it holds nothing to leave out.
           {"PI\n+\n+7776FU,T3,'  \n", {"７六歩"}, false},
           {"PI\n+\n+7776FU,T3\n", {"７六歩"}, false},
       }) {
    const Record record = read_csa(c.text);
    EXPECT_EQ(moves_of(record), c.moves) << c.text;
    EXPECT_EQ(record.comments, c.comments) << c.text;
  }
}

TEST(CsaReader, ReadsEveryFormOfTheStartingPosition) {
  struct Case {
    std::string_view text;
    Side to_move;
    int pieces_on_board;
    std::vector<std::pair<Piece, int>> black_hand;
  };
  const std::string rows_then_turn = std::string(kStandardRows) + "+\n";
  // The counts follow from 40 pieces: taking off 82HI and 22KA leaves 38. In the last case a king
  // and a gold are on the board, so 00AL leaves three golds, and all 18 pawns, for black's hand.
  // black_hand names only the kinds to check.
  for (const Case& c : std::vector<Case>{
           {"PI\n+\n", Side::black, 40, {}},
           {"PI82HI22KA\n-\n", Side::white, 38, {}},
           {"PI11KY\n-\n", Side::white, 39, {}},
           {rows_then_turn, Side::black, 40, {}},
           {"P-51OU\nP+53KI\nP+00HI00FU00FU\n+\n",
            Side::black,
            2,
            {{Piece::rook, 1}, {Piece::pawn, 2}}},
           {"P-51OU\nP+53KI,P+00AL\n+\n",
            Side::black,
            2,
            {{Piece::rook, 2},
             {Piece::bishop, 2},
             {Piece::gold, 3},
             {Piece::pawn, 18},
             {Piece::knight, 4}}},
       }) {
    const Record record = read_csa(c.text);
    EXPECT_EQ(record.start.to_move(), c.to_move) << c.text;
    int on_board = 0;
    for (int rank = 1; rank <= 9; ++rank)
      for (int file = 1; file <= 9; ++file)
        if (record.start.at({file, rank})) ++on_board;
    EXPECT_EQ(on_board, c.pieces_on_board) << c.text;
    for (const auto& [piece, count] : c.black_hand)
      EXPECT_EQ(record.start.in_hand(Side::black, piece), count) << c.text;
  }
  EXPECT_FALSE(read_csa("PI82HI22KA\n-\n").start.at({8, 2}));
  // The pieces left go to the side that wrote 00AL, so white's hand stays empty of pawns.
  EXPECT_EQ(read_csa("P-51OU\nP+00AL\n+\n").start.in_hand(Side::white, Piece::pawn), 0);
}

TEST(CsaReader, ReadsOnlyTheFirstGame) {
  // Reading on past "/" would replace the name A with B and then fail at the second PI, which
  // comes after a move.
  const Record record = read_csa("N+A\nPI\n+\n+7776FU\n/\nN+B\nPI\n+\n+2726FU\n");
  EXPECT_EQ(record.black_name, "A");
  EXPECT_EQ(moves_of(record), (std::vector<std::string>{"７六歩"}));
}

TEST(CsaReader, RefusesWhatIsNotAGame) {
  struct Case {
    std::string_view text;
    // The line expected in the error, counted from 1; 0 stands for faults found only in finish(),
    // when the text has run out.
    int line;
    std::string_view what;
  };
  for (const Case& c : std::vector<Case>{
           {"V2.2\n", 0, "開始局面がありません"},
           {"PI\n", 0, "手番の行がありません"},
           {"+\n", 1, "手番の前に開始局面がありません"},
           {"PI\n+7776FU\n", 2, "指し手の前に手番の行がありません"},
           {"PI\n+\n-3334FU\n", 3, "指し手「-3334FU」は後手の手ですが、先手の番です"},
           {"PI\n+\n+7775FU\n", 3, "1手目: 歩は７七から７五へは動けません"},
           {"PI\n+\n+7776FU\n-3334FU\n+2878HI\n-4132KI\n+7978GI\n", 7,
            "5手目: ７八には先手の駒があります"},
           {"PI\n+\n+7776FX\n", 3, "指し手「+7776FX」が読めません"},
           {"PI\n+\n+7076FU\n", 3, "指し手「+7076FU」が読めません"},
           {"PI\n+\n+77\n", 3, "指し手「+77」が読めません"},
           {"PI\n+\nQ7776FU\n", 3, "読めない文「Q7776FU」があります"},
           {"PI99XX\n+\n", 1, "PI の後の「99XX」が読めません"},
           {"PI8\n+\n", 1, "PI の後の「8」が読めません"},
           {"PI82HI2\n+\n", 1, "PI の後の「2」が読めません"},
           {"PI55FU\n+\n", 1, "平手の５五に歩はないので落とせません"},
           {"P1 *  *  *  *  *  *  *  *  *  X\n+\n", 1, "P1 の行が長すぎます"},
           {"P1 *  * +XX *  *  *  *  *  * \n+\n", 1, "P1 の「+XX」が読めません"},
           {"P+55FU55FU\n+\n", 1, "５五にはもう駒があります"},
           {"P+00OU\n+\n", 1, "玉は持駒にできません"},
           {"P+5\n+\n", 1, "「5」が駒の置き場所として読めません"},
           {"PI\n+\n+\n", 3, "手番の行が二つあります"},
           {"PI\n+\n+7776FU\nPI\n", 4, "開始局面の文「PI」が指し手の後にあります"},
       }) {
    EXPECT_TRUE(test::refuses(read_csa, c.text, c.line, c.what)) << c.text;
  }
}

}  // namespace
}  // namespace sashirok::record
