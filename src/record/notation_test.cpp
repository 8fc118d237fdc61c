#include "record/notation.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>
#include <vector>

#include "record/notation_examples_test_support.h"
#include "record/positions_test_support.h"
#include "record/text_kit.h"

namespace sashirok::record {
namespace {

using test::move_of;
using test::position_of;
using test::square_at;

using Case = test::NotationExample;

constexpr Side B = Side::black;
constexpr Side W = Side::white;

void expect_notation(const Case& c) {
  const Position position = position_of(c.side, c.pieces, c.in_hand);
  const Move move = move_of(c.move);
  ASSERT_EQ(position.check(move), MoveFault::none) << c.move;
  EXPECT_EQ(ki2_text(ki2_move(position, move, std::nullopt)), c.expected) << c.move;
}
void expect_notation(std::initializer_list<Case> cases) {
  for (const Case& c : cases) expect_notation(c);
}
void expect_notation(const std::vector<Case>& cases) {
  for (const Case& c : cases) expect_notation(c);
}

TEST(Notation, PlainMovesNameDestinationAndPiece) {
  expect_notation({
      {B, {"+77FU"}, "7776FU", "７六歩"},
      {W, {"-33FU"}, "3334FU", "３四歩"},
      {B, {"+59OU", "-51OU"}, "5958OU", "５八玉"},
      {W, {"-51OU", "+59OU"}, "5152OU", "５二玉"},
      {B, {"+88UM"}, "8844UM", "４四馬"},
      {B, {"+28RY"}, "2824RY", "２四竜"},
      {B, {"+63NY"}, "6362NY", "６二成香"},
      {B, {"+63NK"}, "6362NK", "６二成桂"},
      {B, {"+63NG"}, "6362NG", "６二成銀"},
      {B, {"+63TO"}, "6362TO", "６二と"},
      {W, {"-11KY"}, "1115KY", "１五香"},
      {B, {"+19KY", "+17KY"}, "1715KY", "１五香"},  // the lance behind is blocked: never a rival
  });
}

TEST(Notation, GoldsAndGoldLikePieces) {
  expect_notation({
      // Three abreast below the square: 左 直 右; the movement does not decide.
      {B, {"+63KI", "+53KI", "+43KI"}, "6352KI", "５二金左"},
      {B, {"+63KI", "+53KI", "+43KI"}, "5352KI", "５二金直"},
      {B, {"+63KI", "+53KI", "+43KI"}, "4352KI", "５二金右"},
      // The movement alone decides and stands alone, even straight up.
      {B, {"+62KI", "+43KI"}, "6252KI", "５二金寄"},
      {B, {"+62KI", "+43KI"}, "4352KI", "５二金上"},
      {B, {"+53KI", "+62KI"}, "5352KI", "５二金上"},
      {B, {"+51KI", "+63KI"}, "5152KI", "５二金引"},
      {B, {"+51KI", "+63KI"}, "6352KI", "５二金上"},
      // Both sideways: left and right.
      {B, {"+62KI", "+42KI"}, "6252KI", "５二金左"},
      {B, {"+62KI", "+42KI"}, "4252KI", "５二金右"},
      // Neither word alone decides: position, then movement.
      {B, {"+63KI", "+43KI", "+62KI"}, "6352KI", "５二金左上"},
      {B, {"+63KI", "+43KI", "+62KI"}, "6252KI", "５二金寄"},
      {B, {"+63KI", "+43KI", "+62KI"}, "4352KI", "５二金右"},
      {B, {"+63KI", "+62KI", "+42KI", "+43KI"}, "6252KI", "５二金左寄"},
      {B, {"+63KI", "+62KI", "+42KI", "+43KI"}, "4352KI", "５二金右上"},
      {B, {"+53KI", "+43KI"}, "5352KI", "５二金直"},
      // Pieces of another kind are no rivals: a promoted silver is not a gold.
      {B, {"+63KI", "+43NG"}, "6352KI", "５二金"},
      {B, {"+63NG", "+43NG"}, "6352NG", "５二成銀左"},
      {B, {"+63NK", "+53NK"}, "5352NK", "５二成桂直"},
      {B, {"+63NY", "+51NY"}, "5152NY", "５二成香引"},
      {B, {"+63TO", "+53TO"}, "6352TO", "５二と左"},
      // White sees the board turned round: its left is the low files.
      {W, {"-47KI", "-57KI", "-67KI"}, "4758KI", "５八金左"},
      {W, {"-47KI", "-57KI", "-67KI"}, "5758KI", "５八金直"},
      {W, {"-47KI", "-57KI", "-67KI"}, "6758KI", "５八金右"},
      {W, {"-59KI", "-47KI"}, "5958KI", "５八金引"},
      {W, {"-77TO", "-78TO", "-87TO"}, "7788TO", "８八と左上"},
      {W, {"-77TO", "-78TO", "-87TO"}, "7888TO", "８八と寄"},
      {W, {"-77TO", "-78TO", "-87TO"}, "8788TO", "８八と直"},
  });
}

TEST(Notation, Silvers) {
  // Five silvers around 5五: every movement and position word.
  const std::vector<std::string_view> around = {"+66GI", "+46GI", "+64GI", "+44GI", "+56GI"};
  expect_notation({
      {B, around, "6655GI", "５五銀左上"},
      {B, around, "4655GI", "５五銀右上"},
      {B, around, "6455GI", "５五銀左引"},
      {B, around, "4455GI", "５五銀右引"},
      {B, around, "5655GI", "５五銀直"},
      {B, {"+66GI", "+46GI"}, "6655GI", "５五銀左"},
      {B, {"+66GI", "+64GI"}, "6455GI", "５五銀引"},
      {B, {"+56GI", "+64GI"}, "5655GI", "５五銀上"},
      {B, {"+56GI", "+46GI"}, "5655GI", "５五銀直"},
      {B, {"+66GI", "+64GI", "+44GI"}, "6655GI", "５五銀上"},
      {B, {"+66GI", "+64GI", "+44GI"}, "6455GI", "５五銀左引"},
      {B, {"+66GI", "+64GI", "+44GI"}, "4455GI", "５五銀右"},
      {W, {"-44GI", "-64GI"}, "4455GI", "５五銀左"},
      {W, {"-44GI", "-64GI", "-46GI"}, "4655GI", "５五銀引"},
      {W, {"-44GI", "-64GI", "-46GI", "-66GI"}, "4655GI", "５五銀左引"},
      // Promotion words come last.
      {B, {"+63GI", "+43GI", "+41GI"}, "4352GI+", "５二銀右上成"},
      {B, {"+63GI", "+43GI", "+41GI"}, "4352GI", "５二銀右上不成"},
      {B, {"+63GI", "+43GI"}, "4352GI", "５二銀右不成"},
  });
}

TEST(Notation, Knights) {
  expect_notation({
      {B, {"+67KE", "+47KE"}, "6755KE", "５五桂左"},
      {B, {"+67KE", "+47KE"}, "4755KE", "５五桂右"},
      {B, {"+45KE", "+25KE"}, "4533KE+", "３三桂左成"},
      {B, {"+45KE", "+25KE"}, "2533KE", "３三桂右不成"},
      {B, {"+44KE", "+24KE"}, "4432KE+", "３二桂左成"},  // rank 2 leaves no choice, still 成
      {W, {"-43KE", "-63KE"}, "4355KE", "５五桂左"},
      {W, {"-65KE", "-85KE"}, "8577KE+", "７七桂右成"},
  });
}

TEST(Notation, RooksAndBishopsStandRightOrLeftOfEachOther) {
  expect_notation({
      {B, {"+28HI", "+88HI"}, "2858HI", "５八飛右"},
      {B, {"+28HI", "+88HI"}, "8858HI", "５八飛左"},
      {B, {"+28HI", "+88HI", "+78FU"}, "2858HI", "５八飛"},  // a blocked rook is no rival
      {B, {"+59HI", "+54HI"}, "5955HI", "５五飛上"},
      {B, {"+59HI", "+54HI"}, "5455HI", "５五飛引"},
      {B, {"+58HI", "+25HI"}, "2555HI", "５五飛寄"},
      {B, {"+77KA", "+37KA"}, "7755KA", "５五角左"},
      {B, {"+77KA", "+37KA"}, "3755KA", "５五角右"},
      {B, {"+99KA", "+11KA"}, "9933KA+", "３三角上成"},
      {B, {"+99KA", "+11KA"}, "1133KA+", "３三角引成"},
      {W, {"-33KA", "-73KA"}, "3355KA", "５五角左"},
      {W, {"-82HI", "-22HI"}, "8252HI", "５二飛右"},
  });
}

TEST(Notation, DragonsAndHorsesNeverTakeStraight) {
  expect_notation(test::kDragonAndHorsePairs);
  expect_notation({
      {B, {"+59RY", "+25RY"}, "5955RY", "５五竜上"},
      {B, {"+59RY", "+25RY"}, "2555RY", "５五竜寄"},
      {B, {"+65UM", "+45UM"}, "6555UM", "５五馬左"},
      {B, {"+99UM", "+11UM"}, "1155UM", "５五馬引"},
      {W, {"-54UM", "-33UM"}, "5455UM", "５五馬右"},
  });
}

TEST(Notation, ThreeOrMoreThatCanMoveToOneSquare) {
  // Positions no game reaches, but the board takes them: rooks, bishops,
  // dragons and horses stand right or left of all the others, or else of
  // those that move alike, with the movement; the one between two that move
  // alike is on the destination's file, 直 moving up and 直引 moving back.
  const std::vector<std::string_view> bishops = {"+11KA", "+31KA", "+13KA"};
  const std::vector<std::string_view> four = {"+55RY", "+65RY", "+66RY", "+47RY"};
  const std::vector<std::string_view> ring = {"+17RY", "+27RY", "+37RY", "+16RY",
                                              "+36RY", "+15RY", "+25RY", "+35RY"};
  const std::vector<std::string_view> horses = {"-44UM", "-54UM", "-64UM", "-46UM", "-66UM"};
  const std::vector<std::string_view> kings = {"+51OU", "+41OU", "+61OU", "+53OU"};
  expect_notation({
      {B, bishops, "1122KA", "２二角右引不成"},
      {B, bishops, "1122KA+", "２二角右引成"},
      {B, bishops, "3122KA", "２二角左不成"},  // left of both others
      {B, bishops, "1322KA", "２二角上不成"},
      {B, four, "5556RY", "５六竜右引"},
      {B, four, "6556RY", "５六竜左引"},
      {B, four, "6656RY", "５六竜寄"},
      {B, four, "4756RY", "５六竜上"},
      {B, ring, "1726RY", "２六竜右上"},
      {B, ring, "2726RY", "２六竜直"},
      {B, ring, "3726RY", "２六竜左上"},
      {B, ring, "1626RY", "２六竜右寄"},
      {B, ring, "3626RY", "２六竜左寄"},
      {B, ring, "1526RY", "２六竜右引"},
      {B, ring, "2526RY", "２六竜直引"},
      {B, ring, "3526RY", "２六竜左引"},
      // The one straight above comes from afar; the others are right and left of all.
      {B, {"+21RY", "+15RY", "+35RY"}, "2126RY", "２六竜直引"},
      {B, {"+21RY", "+15RY", "+35RY"}, "1526RY", "２六竜右"},
      {B, {"+77UM", "+56UM", "+37UM"}, "7755UM", "５五馬左"},
      {B, {"+77UM", "+56UM", "+37UM"}, "5655UM", "５五馬直"},
      {B, {"+77UM", "+56UM", "+37UM"}, "3755UM", "５五馬右"},
      {W, horses, "4455UM", "５五馬左上"},
      {W, horses, "5455UM", "５五馬直"},
      {W, horses, "6455UM", "５五馬右上"},
      {W, horses, "4655UM", "５五馬左引"},
      {W, horses, "6655UM", "５五馬右引"},
      // Kings stand as golds do, and straight back is 直引 among several moving back.
      {B, kings, "5152OU", "５二玉直引"},
      {B, kings, "4152OU", "５二玉右"},
      {B, kings, "6152OU", "５二玉左"},
      {B, kings, "5352OU", "５二玉上"},
  });
}

TEST(Notation, RivalsCountWhenPinnedButNotWhenBlocked) {
  expect_notation({
      // The gold on 4三 may not leave file 4 (its king is on 4九, a lance
      // on 4一) but could still move to 5二 by its way of moving.
      {B, {"+63KI", "+43KI", "+49OU", "-41KY"}, "6352KI", "５二金左"},
      {B, {"+99KA", "+11KA", "+22FU"}, "9933KA+", "３三角成"},
  });
}

TEST(Notation, DropsSay打OnlyWhenABoardPieceCouldGoThere) {
  expect_notation({
      {B, {"+53KI"}, "0052KI", "５二金打", {"+KI"}},
      {B, {"+61KI"}, "0052KI", "５二金", {"+KI"}},  // it cannot move diagonally back
      {B, {"+53NG"}, "0052KI", "５二金", {"+KI"}},
      {B, {"+77KA"}, "0055KA", "５五角打", {"+KA"}},
      {B, {}, "0055KA", "５五角", {"+KA"}},
      {W, {"-44GI"}, "0055GI", "５五銀打", {"-GI"}},
      {W, {"-56UM"}, "0055KA", "５五角", {"-KA"}},  // a horse is not a bishop
  });
}

TEST(Notation, PromotionWordsWhenTheMoveCouldPromote) {
  expect_notation({
      {B, {"+24FU"}, "2423FU+", "２三歩成"},
      {B, {"+24FU"}, "2423FU", "２三歩不成"},
      {B, {"+22FU"}, "2221FU+", "２一歩成"},
      {B, {"+43GI"}, "4354GI+", "５四銀成"},  // out of the zone
      {B, {"+43GI"}, "4354GI", "５四銀不成"},
      {B, {"+28HI"}, "2824HI", "２四飛"},
      {B, {"+23HI"}, "2321HI", "２一飛不成"},
      {B, {"+33KE"}, "3321KE+", "２一桂成"},
      {B, {"+63KI"}, "6352KI", "５二金"},
      {B, {"+63NG"}, "6352NG", "５二成銀"},
      {B, {"+22UM"}, "2211UM", "１一馬"},
      {B, {"+59OU"}, "5958OU", "５八玉"},
      {W, {"-76FU"}, "7677FU+", "７七歩成"},
      {W, {"-66FU"}, "6667FU", "６七歩不成"},
      {W, {"-63FU"}, "6364FU", "６四歩"},
      {W, {"-73KA"}, "7337KA+", "３七角成"},
      {W, {"-77GI"}, "7766GI+", "６六銀成"},
  });
}

TEST(Notation, SameSquareAsThePreviousMove) {
  struct SameCase {
    std::vector<std::string_view> pieces;
    std::string_view move;
    std::string_view previous_to;
    std::string_view expected;
  };
  for (const SameCase& c : std::initializer_list<SameCase>{
           {{"+24FU", "-23FU"}, "2423FU", "23", "同　歩不成"},
           {{"+24FU", "-23FU"}, "2423FU+", "23", "同　歩成"},
           {{"+33NG", "-22KA"}, "3322NG", "22", "同　成銀"},
           {{"+53KI", "+43KI", "-52FU"}, "4352KI", "52", "同　金右"},
           {{"+77FU"}, "7776FU", "75", "７六歩"},
       }) {
    const Position position = position_of(Side::black, c.pieces);
    const Move move = move_of(c.move);
    EXPECT_EQ(ki2_text(ki2_move(position, move, square_at(c.previous_to))), c.expected) << c.move;
  }
}

TEST(Notation, PartsForTheListing) {
  const Position position = position_of(Side::black, {"+63GI", "+43GI", "+41GI"});
  const Ki2Move move = ki2_move(position, move_of("4352GI"), std::nullopt);
  EXPECT_EQ(move,
            (Ki2Move{false, {5, 2}, Piece::silver, Place::right, Motion::up, Action::no_promote}));
}

// The listing takes each move's text in Shift-JIS from texts converted
// once: every text the notation can give, whole, is what the converter
// makes of it.
TEST(Notation, ShiftJisTextIsTheConvertedText) {
  for (const bool same : {false, true})
    for (int file = 1; file <= 9; ++file)
      for (int rank = 1; rank <= 9; ++rank)
        for (int piece = 0; piece < kPieceKinds; ++piece)
          for (int place = 0; place < 4; ++place)
            for (int motion = 0; motion < 4; ++motion)
              for (int action = 0; action < 4; ++action) {
                const Ki2Move move{same,
                                   {file, rank},
                                   static_cast<Piece>(piece),
                                   static_cast<Place>(place),
                                   static_cast<Motion>(motion),
                                   static_cast<Action>(action)};
                ASSERT_EQ(ki2_shift_jis(move), to_shift_jis(ki2_text(move))) << ki2_text(move);
              }
}

}  // namespace
}  // namespace sashirok::record
