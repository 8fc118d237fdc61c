#pragma once
#include <stdexcept>
#include <string_view>
#include <vector>

#include "record/board.h"

// Positions and moves written briefly for tests, in the CSA letters: a piece
// is "+52KI" (black gold on 5二) or "-88TO"; a move is "5352KI" (from, to,
// the piece before it moves), "2322FU+" when it promotes, "0055KA" a drop.
namespace sashirok::record::test {

inline Piece piece_named(std::string_view letters) {
  constexpr std::string_view names[] = {"FU", "KY", "KE", "GI", "KI", "KA", "HI",
                                        "OU", "TO", "NY", "NK", "NG", "UM", "RY"};
  for (int kind = 0; kind < kPieceKinds; ++kind)
    if (names[kind] == letters) return static_cast<Piece>(kind);
  throw std::invalid_argument("no such piece");
}

inline Square square_at(std::string_view digits) { return {digits[0] - '0', digits[1] - '0'}; }

// `pieces` on an otherwise empty board, with `in_hand` ("+KA", "-FU") one
// each in the hands.
inline Position position_of(Side to_move, const std::vector<std::string_view>& pieces,
                            const std::vector<std::string_view>& in_hand = {}) {
  Position position;
  for (const std::string_view piece : pieces)
    position.put(square_at(piece.substr(1, 2)), Placed{piece[0] == '+' ? Side::black : Side::white,
                                                       piece_named(piece.substr(3, 2))});
  for (const std::string_view piece : in_hand) {
    const Side side = piece[0] == '+' ? Side::black : Side::white;
    const Piece kind = piece_named(piece.substr(1, 2));
    position.set_in_hand(side, kind, position.in_hand(side, kind) + 1);
  }
  position.set_to_move(to_move);
  return position;
}

inline Move move_of(std::string_view text) {
  Move move;
  if (text.substr(0, 2) != "00") move.from = square_at(text.substr(0, 2));
  move.to = square_at(text.substr(2, 2));
  move.piece = piece_named(text.substr(4, 2));
  move.promotes = text.size() > 6 && text[6] == '+';
  return move;
}

}  // namespace sashirok::record::test
