/*
 * Exercises the board rules through the public methods of Position: the even-game layout, how
 * pieces move, the fault given for a move, the effect of playing one, and the test of a starting
 * position. Boards and moves are written as short texts that the test helpers turn into values.
 * "+77FU" is a black pawn on 7,7 and "7776FU" moves it to 7,6; a move from "00" is a drop and a
 * final "+" promotes. Each test builds its own positions, so none depends on another.
 */
#include "record/board.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "record/positions_test_support.h"

namespace sashirok::record {
namespace {

using test::move_of;
using test::position_of;

// The sampled squares fix which way round the board lies; the totals then show that no piece is
// missing or extra.
TEST(Board, StandardPositionHoldsOneSet) {
  const Position position = Position::standard();
  EXPECT_EQ(position.at({5, 9}), (Placed{Side::black, Piece::king}));
  EXPECT_EQ(position.at({2, 8}), (Placed{Side::black, Piece::rook}));
  EXPECT_EQ(position.at({8, 2}), (Placed{Side::white, Piece::rook}));
  EXPECT_EQ(position.at({2, 2}), (Placed{Side::white, Piece::bishop}));
  EXPECT_EQ(position.at({1, 1}), (Placed{Side::white, Piece::lance}));
  // Stops at the king because count() folds promoted pieces into the kinds they started as.
  for (int kind = 0; kind <= static_cast<int>(Piece::king); ++kind)
    EXPECT_EQ(position.count(static_cast<Piece>(kind)), set_count(static_cast<Piece>(kind)));
  EXPECT_EQ(position.check_start().kind, PositionFault::Kind::none);
  EXPECT_EQ(position.to_move(), Side::black);
}

// The number of squares reached and the listed squares are both tested. Together they pin the
// exact set: an extra square breaks the number, a wrong one breaks the list.
TEST(Board, EveryPieceMovesItsOwnWay) {
  struct Case {
    std::string_view piece;  // black, on 5五
    std::vector<std::string_view> reached;
  };
  for (const Case& c : std::vector<Case>{
           {"FU", {"54"}},
           {"KY", {"54", "53", "52", "51"}},
           {"KE", {"63", "43"}},
           {"GI", {"64", "54", "44", "66", "46"}},
           {"KI", {"64", "54", "44", "65", "45", "56"}},
           {"TO", {"64", "54", "44", "65", "45", "56"}},
           {"NG", {"64", "54", "44", "65", "45", "56"}},
           {"OU", {"64", "54", "44", "65", "45", "66", "56", "46"}},
       }) {
    // The piece stands alone, so nothing can block it and only its way of moving is measured.
    const Position position = position_of(Side::black, {std::string("+55").append(c.piece)});
    int reached = 0;
    for (int rank = 1; rank <= 9; ++rank)
      for (int file = 1; file <= 9; ++file)
        if (position.reaches({5, 5}, {file, rank})) ++reached;
    EXPECT_EQ(reached, static_cast<int>(c.reached.size())) << c.piece;
    for (const std::string_view square : c.reached)
      EXPECT_TRUE(position.reaches({5, 5}, test::square_at(square))) << c.piece << " to " << square;
  }
  // The long-range pieces: 16 squares for a rook or bishop on 5五 of an empty
  // board, four more for a dragon or horse.
  for (const auto& [piece, count] : std::vector<std::pair<std::string_view, int>>{
           {"HI", 16}, {"KA", 16}, {"RY", 20}, {"UM", 20}}) {
    // From the centre each of the four lines has four squares, and 4 x 4 gives 16. Another square
    // would give a bishop fewer, so the numbers hold for 5,5 only.
    const Position position = position_of(Side::black, {std::string("+55").append(piece)});
    int reached = 0;
    for (int rank = 1; rank <= 9; ++rank)
      for (int file = 1; file <= 9; ++file)
        if (position.reaches({5, 5}, {file, rank})) ++reached;
    EXPECT_EQ(reached, count) << piece;
  }
  // White moves the other way.
  EXPECT_TRUE(position_of(Side::white, {"-55KE"}).reaches({5, 5}, {4, 7}));
  // For white, going from rank 5 to rank 3 is two ranks back, which a knight cannot do.
  EXPECT_FALSE(position_of(Side::white, {"-55KE"}).reaches({5, 5}, {4, 3}));
  // For a white silver rank 4 lies behind: the diagonal step back is allowed, the straight one on
  // the next line is not.
  EXPECT_TRUE(position_of(Side::white, {"-55GI"}).reaches({5, 5}, {4, 4}));
  EXPECT_FALSE(position_of(Side::white, {"-55GI"}).reaches({5, 5}, {5, 4}));
}

TEST(Board, ChecksEachMoveOfARecord) {
  struct Case {
    // The side to move, which check() takes as the player of the move.
    Side side;
    std::vector<std::string_view> pieces;
    std::string_view move;
    MoveFault fault;
    // Empty by default, so that cases without a drop can leave it out.
    std::vector<std::string_view> in_hand = {};
  };
  constexpr Side B = Side::black;
  constexpr Side W = Side::white;
  // Many cases come in pairs that differ in one detail, to show which rule decides. A pawn going
  // from 2,4 to 2,3 may promote, but from 2,5 to 2,4 both ends lie outside the zone. A knight
  // landing on rank 2 must promote, on rank 3 it need not. White's knight on 4,9 is judged from
  // its own side, 10 - 9 = 1, and so is stuck. A horse cannot be dropped even with a bishop in
  // hand, since promoted pieces are refused before the hand is counted.
  for (const Case& c : std::vector<Case>{
           {B, {"+77FU"}, "7776FU", MoveFault::none},
           {B, {}, "7776FU", MoveFault::no_piece},
           {B, {"-77FU"}, "7776FU", MoveFault::not_own_piece},
           {B, {"+77KY"}, "7776FU", MoveFault::wrong_piece},
           {B, {"+77FU"}, "7775FU", MoveFault::cannot_move_so},
           {B, {"+77FU"}, "7778FU", MoveFault::cannot_move_so},
           {B, {"+55GI"}, "5565GI", MoveFault::cannot_move_so},
           {B, {"+55KI"}, "5566KI", MoveFault::cannot_move_so},
           {B, {"+88KA"}, "8811KA", MoveFault::none},
           {B, {"+88KA", "-55FU"}, "8811KA", MoveFault::path_blocked},
           {B, {"+19KY", "+15FU"}, "1911KY", MoveFault::path_blocked},
           {B, {"+28HI", "+26FU"}, "2826HI", MoveFault::captures_own},
           {B, {"+28HI", "-26FU"}, "2826HI", MoveFault::none},
           {B, {"+52KI", "-51OU"}, "5251KI", MoveFault::captures_king},
           {B, {"+24FU"}, "2423FU+", MoveFault::none},
           {B, {"+25FU"}, "2524FU+", MoveFault::cannot_promote},
           {B, {"+43GI"}, "4354GI+", MoveFault::none},  // leaving the zone
           {B, {"+63KI"}, "6352KI+", MoveFault::cannot_promote},
           {B, {"+63TO"}, "6352TO+", MoveFault::cannot_promote},
           {B, {"+22FU"}, "2221FU", MoveFault::must_promote},
           {B, {"+13KY"}, "1311KY", MoveFault::must_promote},
           {B, {"+34KE"}, "3422KE", MoveFault::must_promote},
           {B, {"+45KE"}, "4533KE", MoveFault::none},
           {B, {"+22GI"}, "2221GI", MoveFault::none},
           {W, {"-37KE"}, "3749KE", MoveFault::must_promote},
           {W, {"-18FU"}, "1819FU+", MoveFault::none},
           {B, {}, "0055KA", MoveFault::none, {"+KA"}},
           {B, {}, "0055KA", MoveFault::not_in_hand, {"-KA"}},
           {B, {"+55FU"}, "0055KA", MoveFault::drop_on_piece, {"+KA"}},
           {B, {}, "0055KA+", MoveFault::cannot_promote, {"+KA"}},
           {B, {}, "0055UM", MoveFault::not_in_hand, {"+KA"}},
           {B, {}, "0051FU", MoveFault::stuck_drop, {"+FU"}},
           {B, {}, "0011KY", MoveFault::stuck_drop, {"+KY"}},
           {B, {}, "0012KE", MoveFault::stuck_drop, {"+KE"}},
           {B, {}, "0013KE", MoveFault::none, {"+KE"}},
           {W, {}, "0059FU", MoveFault::stuck_drop, {"-FU"}},
           {B, {"+57FU"}, "0055FU", MoveFault::second_pawn, {"+FU"}},
           {B, {"+57TO"}, "0055FU", MoveFault::none, {"+FU"}},  // a tokin is no pawn
           {B, {"-53FU"}, "0055FU", MoveFault::none, {"+FU"}},
           // Leaving one's king in check is not a fault here.
           {B, {"+59OU", "+58KI", "-51HI"}, "5848KI", MoveFault::none},
       }) {
    const Position position = position_of(c.side, c.pieces, c.in_hand);
    // Only the first fault comes back, so a case that breaks several rules would also depend on
    // the order of tests in check().
    EXPECT_EQ(position.check(move_of(c.move)), c.fault) << c.move;
  }
}

TEST(Board, PlayTakesCapturesIntoHandAsTheyStarted) {
  // The dragon takes a promoted piece, so this shows two things at once: the captured horse turns
  // back into a bishop, while the dragon that moved stays promoted.
  Position position = position_of(Side::black, {"+28RY", "-24UM", "+11FU"});
  position.play(move_of("2824RY"));
  EXPECT_EQ(position.in_hand(Side::black, Piece::bishop), 1);
  EXPECT_EQ(position.at({2, 4}), (Placed{Side::black, Piece::dragon}));
  EXPECT_FALSE(position.at({2, 8}));
  EXPECT_EQ(position.to_move(), Side::white);

  // A fresh position with white to move, because the drop has to come out of white's hand and not
  // black's.
  position = position_of(Side::white, {}, {"-FU"});
  position.play(move_of("0055FU"));
  // The hand held one pawn, and the drop brings it to 0.
  EXPECT_EQ(position.in_hand(Side::white, Piece::pawn), 0);
  EXPECT_EQ(position.at({5, 5}), (Placed{Side::white, Piece::pawn}));

  // The move names the piece as it stood before, a pawn; the promotion shows only on the target
  // square.
  position = position_of(Side::black, {"+24FU"});
  position.play(move_of("2423FU+"));
  EXPECT_EQ(position.at({2, 3}), (Placed{Side::black, Piece::tokin}));
}

TEST(Board, ChecksTheStartingPosition) {
  using Kind = PositionFault::Kind;
  struct Case {
    std::vector<std::string_view> pieces;
    std::vector<std::string_view> in_hand;
    Kind fault;
  };
  // A missing king is no fault, as the second case shows with two rooks in hand. A rook, a dragon
  // and a rook in hand make three where a set has two, so promotion and hands do not hide a
  // surplus. Two black kings stay within the set's total and are caught by the count for each
  // side. A tokin on rank 1 can still move, and one beside a pawn on the same file is no second
  // pawn.
  for (const Case& c : std::vector<Case>{
           {{"+59OU", "-51OU"}, {}, Kind::none},
           {{"-51OU"}, {"+HI", "+HI"}, Kind::none},
           {{"+59OU", "+58OU"}, {}, Kind::two_kings},
           {{"+55HI", "-11RY"}, {"+HI"}, Kind::too_many},
           {{"+55UM", "+44UM", "+33KA"}, {}, Kind::too_many},
           {{"+51FU"}, {}, Kind::stuck_piece},
           {{"-59KY"}, {}, Kind::stuck_piece},
           {{"+12KE"}, {}, Kind::stuck_piece},
           {{"+51TO"}, {}, Kind::none},
           {{"+57FU", "+53FU"}, {}, Kind::second_pawn},
           {{"+57FU", "-53FU", "+54TO"}, {}, Kind::none},
       }) {
    // The side to move given here has no effect, as check_start() looks at both sides. The message
    // uses the first piece, so a case needs at least one on the board.
    EXPECT_EQ(position_of(Side::black, c.pieces, c.in_hand).check_start().kind, c.fault)
        << c.pieces.front();
  }
}

}  // namespace
}  // namespace sashirok::record
