/*
 * Tests recorded shogi moves against the rules and carries them out on the board. check() returns
 * the first fault it meets and leans on reaches() for how a piece moves and what blocks it. play()
 * then changes squares, hands and the side to move without testing anything, so it needs a move
 * that check() has passed for the same position. check_start() judges a whole position instead of
 * a move, with the totals that count() takes over board and hands.
 */
#include "record/board.h"

#include <cstdlib>

namespace sashirok::record {

namespace {

// Both no and blocked end as false in reaches(); check() tells them apart by asking again on a
// cleared board.
enum class Reach { no, yes, blocked };

int sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

Position Position::standard() {
  Position position;
  // The row reads the same from either end, so one array serves both sides.
  constexpr std::array<Piece, 9> back = {Piece::lance,  Piece::knight, Piece::silver,
                                         Piece::gold,   Piece::king,   Piece::gold,
                                         Piece::silver, Piece::knight, Piece::lance};
  for (int file = 1; file <= 9; ++file) {
    position.put({file, 1}, Placed{Side::white, back[file - 1]});
    position.put({file, 3}, Placed{Side::white, Piece::pawn});
    position.put({file, 7}, Placed{Side::black, Piece::pawn});
    position.put({file, 9}, Placed{Side::black, back[file - 1]});
  }
  // The two sides are half a turn apart: file f, rank r becomes 10-f, 10-r, so the rook on 8,2
  // faces one on 2,8.
  position.put({8, 2}, Placed{Side::white, Piece::rook});
  position.put({2, 2}, Placed{Side::white, Piece::bishop});
  position.put({8, 8}, Placed{Side::black, Piece::bishop});
  position.put({2, 8}, Placed{Side::black, Piece::rook});
  return position;
}

int Position::in_hand(Side side, Piece piece) const {
  // The piece's number is the index, unchecked: a hand has places 0 to 6, so a king (7) or a
  // promoted piece would read outside it.
  return hands_[static_cast<int>(side)][static_cast<int>(piece)];
}

void Position::set_in_hand(Side side, Piece piece, int count) {
  hands_[static_cast<int>(side)][static_cast<int>(piece)] = count;
}

int Position::count(Piece piece) const {
  const Piece kind = unpromoted(piece);
  int total = 0;
  for (const std::optional<Placed>& placed : squares_)
    if (placed && unpromoted(placed->piece) == kind) ++total;
  // Kings have no place in a hand, so asking for them would index past the array.
  if (kind != Piece::king) total += in_hand(Side::black, kind) + in_hand(Side::white, kind);
  return total;
}

bool Position::reaches(Square from, Square to) const {
  const std::optional<Placed> mover = at(from);
  if (!mover || from == to) return false;
  const int across = std::abs(to.file - from.file);
  // Ranks gained towards the far side: negative when the piece goes back.
  const int ahead = mover->side == Side::black ? from.rank - to.rank : to.rank - from.rank;

  // Looks at the squares strictly between the two: from 2,8 to 2,4 these are 2,7, 2,6 and 2,5. The
  // walk ends only by meeting `to`, so the squares must share a rank, file or diagonal; the cases
  // below test that first.
  auto slide = [&]() {
    const int step_file = sign(to.file - from.file);
    const int step_rank = sign(to.rank - from.rank);
    for (Square square{from.file + step_file, from.rank + step_rank}; square != to;
         square = {square.file + step_file, square.rank + step_rank})
      if (at(square)) return Reach::blocked;
    return Reach::yes;
  };
  auto step = [](bool allowed) { return allowed ? Reach::yes : Reach::no; };
  const bool king_step = across <= 1 && std::abs(ahead) <= 1;
  // A gold lacks only the king's two diagonal steps backwards.
  const bool gold_step = king_step && !(across == 1 && ahead == -1);
  const bool diagonal = across == std::abs(ahead);
  const bool straight = across == 0 || ahead == 0;

  Reach reach = Reach::no;
  switch (mover->piece) {
    case Piece::pawn:
      reach = step(across == 0 && ahead == 1);
      break;
    case Piece::lance:
      reach = across == 0 && ahead >= 1 ? slide() : Reach::no;
      break;
    case Piece::knight:
      // No path is looked at, because a knight jumps.
      reach = step(across == 1 && ahead == 2);
      break;
    case Piece::silver:
      // Leaves three steps forward and two diagonally back; sideways and straight back are
      // refused.
      reach = step(king_step && ahead != 0 && !(across == 0 && ahead == -1));
      break;
    case Piece::gold:
    case Piece::tokin:
    case Piece::promoted_lance:
    case Piece::promoted_knight:
    case Piece::promoted_silver:
      reach = step(gold_step);
      break;
    case Piece::king:
      reach = step(king_step);
      break;
    case Piece::bishop:
      reach = diagonal ? slide() : Reach::no;
      break;
    case Piece::rook:
      reach = straight ? slide() : Reach::no;
      break;
    case Piece::horse:
      // The king's step is tried first: it adds the four straight neighbours, and a neighbour has
      // nothing in between to block it.
      reach = king_step ? Reach::yes : diagonal ? slide() : Reach::no;
      break;
    case Piece::dragon:
      reach = king_step ? Reach::yes : straight ? slide() : Reach::no;
      break;
  }
  return reach == Reach::yes;
}

MoveFault Position::check(const Move& move) const {
  const Side side = to_move_;
  const std::optional<Placed> target = at(move.to);
  if (!move.from) {
    // The order matters: kings and promoted pieces must be turned away before in_hand() uses the
    // piece as an index.
    if (move.piece == Piece::king || is_promoted(move.piece) || in_hand(side, move.piece) == 0)
      return MoveFault::not_in_hand;
    if (target) return MoveFault::drop_on_piece;
    if (move.promotes) return MoveFault::cannot_promote;
    if (is_stuck(side, move.piece, move.to)) return MoveFault::stuck_drop;
    // The whole piece is compared, side included, so a tokin or an opponent's pawn on the file
    // does not count.
    if (move.piece == Piece::pawn)
      for (int rank = 1; rank <= 9; ++rank)
        if (at({move.to.file, rank}) == Placed{side, Piece::pawn}) return MoveFault::second_pawn;
    return MoveFault::none;
  }

  const Square from = *move.from;
  const std::optional<Placed> mover = at(from);
  if (!mover) return MoveFault::no_piece;
  if (mover->side != side) return MoveFault::not_own_piece;
  if (mover->piece != move.piece) return MoveFault::wrong_piece;
  if (!reaches(from, move.to)) {
    // Tell a blocked path from a way the piece never moves: ask again with the
    // squares in between cleared.
    Position open;
    // With a bishop going from 8,8 to 1,1 past a pawn on 5,5, the first call fails and this one
    // succeeds, which gives path_blocked.
    open.put(from, mover);
    return open.reaches(from, move.to) ? MoveFault::path_blocked : MoveFault::cannot_move_so;
  }
  // reaches() ignores what stands on the target, so captures are judged here.
  if (target && target->side == side) return MoveFault::captures_own;
  if (target && target->piece == Piece::king) return MoveFault::captures_king;
  if (move.promotes) {
    // One end in the zone is enough: a black silver may promote while going from 4,3 out to 5,4.
    if (!can_promote(move.piece) || !(in_zone(side, from) || in_zone(side, move.to)))
      return MoveFault::cannot_promote;
  } else if (is_stuck(side, move.piece, move.to)) {
    return MoveFault::must_promote;
  }
  return MoveFault::none;
}

void Position::play(const Move& move) {
  const Side side = to_move_;
  if (!move.from) {
    set_in_hand(side, move.piece, in_hand(side, move.piece) - 1);
  } else {
    // The captured piece must be read before the mover is put on its square. A king could not go
    // into the hand; check() has refused such a capture.
    if (const std::optional<Placed> taken = at(move.to)) {
      const Piece kind = unpromoted(taken->piece);
      set_in_hand(side, kind, in_hand(side, kind) + 1);
    }
    put(*move.from, std::nullopt);
  }
  put(move.to, Placed{side, move.promotes ? promoted(move.piece) : move.piece});
  to_move_ = opponent(side);
}

PositionFault Position::check_start() const {
  using Kind = PositionFault::Kind;
  for (int kind = 0; kind <= static_cast<int>(Piece::king); ++kind) {
    const Piece piece = static_cast<Piece>(kind);
    // Promoted pieces are included through count(), so stopping at the king covers all fourteen
    // kinds.
    if (count(piece) > set_count(piece)) return {Kind::too_many, piece, {}};
  }
  for (const Side side : {Side::black, Side::white}) {
    int kings = 0;
    for (int file = 1; file <= 9; ++file) {
      int pawns = 0;
      for (int rank = 1; rank <= 9; ++rank) {
        const Square square{file, rank};
        const std::optional<Placed> placed = at(square);
        if (!placed || placed->side != side) continue;
        // The set total cannot catch this: two black kings and no white one still make two. The
        // square reported is that of the second king found.
        if (placed->piece == Piece::king && ++kings > 1)
          return {Kind::two_kings, Piece::king, square};
        if (is_stuck(side, placed->piece, square))
          return {Kind::stuck_piece, placed->piece, square};
        if (placed->piece == Piece::pawn && ++pawns > 1)
          return {Kind::second_pawn, Piece::pawn, square};
      }
    }
  }
  return {};
}

}  // namespace sashirok::record
