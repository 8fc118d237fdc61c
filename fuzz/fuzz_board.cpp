// The board and its KI2 notation over positions and games the input makes:
// a starting position (the even game's, or pieces and hands the input puts
// anywhere), then moves, each byte choosing one of the moves the position
// allows. Every move's text, as the listing holds it, names that move and no
// other, and fits the filter's field or is warned of.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/record_fuzz_support.h"

namespace {

using namespace sashirok::record;

constexpr int kMaxMoves = 32;

Position start_of(sashirok::fuzz::Input& input) {
  if (input.take() % 2 == 0) return Position::standard();
  Position position;
  const int pieces = input.take() % 41;
  for (int i = 0; i < pieces; ++i) {
    const int square = input.take() % 81;
    const int code = input.take() % (2 * kPieceKinds);
    position.put({square % 9 + 1, square / 9 + 1},
                 Placed{code < kPieceKinds ? Side::black : Side::white,
                        static_cast<Piece>(code % kPieceKinds)});
  }
  for (const Side side : {Side::black, Side::white})
    for (int kind = 0; kind < kHandKinds; ++kind)
      position.set_in_hand(side, static_cast<Piece>(kind), input.take() % 3);
  position.set_to_move(input.take() % 2 == 0 ? Side::black : Side::white);
  return position;
}

std::vector<Move> legal_moves(const Position& position) {
  std::vector<Move> all;
  const auto add = [&](const Move& move) {
    if (position.check(move) == MoveFault::none) all.push_back(move);
  };
  for (int from = 0; from < 81; ++from) {
    const Square square{from % 9 + 1, from / 9 + 1};
    const std::optional<Placed> placed = position.at(square);
    if (!placed || placed->side != position.to_move()) continue;
    for (int to = 0; to < 81; ++to) {
      // The board's own check tells why a move fails, at a cost; most fail.
      const Square target{to % 9 + 1, to / 9 + 1};
      if (!position.reaches(square, target)) continue;
      for (const bool promotes : {false, true}) add({square, target, placed->piece, promotes});
    }
  }
  for (int kind = 0; kind < kHandKinds; ++kind) {
    if (position.in_hand(position.to_move(), static_cast<Piece>(kind)) == 0) continue;
    for (int to = 0; to < 81; ++to)
      add({std::nullopt, {to % 9 + 1, to / 9 + 1}, static_cast<Piece>(kind), false});
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sashirok::fuzz::Input input(data, size);
  Record record;
  record.start = start_of(input);
  Position position = record.start;
  for (int i = 0; i < kMaxMoves && !input.rest().empty(); ++i) {
    const std::vector<Move> moves = legal_moves(position);
    if (moves.empty()) break;
    const Move& move = moves[input.take() % moves.size()];
    record.moves.push_back(move);
    position.play(move);
  }
  fuzz::check_listing(record);
  return 0;
}
