#include "record/notation.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace sashirok::record {

namespace {

constexpr std::array<std::string_view, 9> kFiles = {"１", "２", "３", "４", "５",
                                                    "６", "７", "８", "９"};
constexpr std::array<std::string_view, 9> kRanks = {"一", "二", "三", "四", "五",
                                                    "六", "七", "八", "九"};
constexpr std::array<std::string_view, kPieceKinds> kPieces = {
    "歩", "香", "桂", "銀", "金", "角", "飛", "玉", "と", "成香", "成桂", "成銀", "馬", "竜"};
constexpr std::string_view kSame = "同　";

bool is_major(Piece piece) {
  return piece == Piece::bishop || piece == Piece::rook || piece == Piece::horse ||
         piece == Piece::dragon;
}

Motion motion_of(Side side, Square from, Square to) {
  const int ahead = side == Side::black ? from.rank - to.rank : to.rank - from.rank;
  return ahead > 0 ? Motion::up : ahead < 0 ? Motion::down : Motion::sideways;
}

// How far towards the moving side's left a square lies: black's left is the
// high files, white's the low ones.
int leftness(Side side, Square square) { return side == Side::black ? square.file : -square.file; }

// Where a gold-like piece, silver, knight or king on `from` stands as to the
// destination `to`: right or left of its file, or straight behind it.
Place place_of(Side side, Square from, Square to) {
  const int lean = leftness(side, from) - leftness(side, to);
  if (lean != 0) return lean > 0 ? Place::left : Place::right;
  return motion_of(side, from, to) == Motion::up ? Place::straight : Place::none;
}

// Whether the piece on `from` stands right or left of all the others in
// `pieces` (`from` among them).
Place outermost(Side side, Square from, const std::vector<Square>& pieces) {
  bool leftmost = true;
  bool rightmost = true;
  for (const Square other : pieces) {
    if (other == from) continue;
    leftmost = leftmost && leftness(side, from) > leftness(side, other);
    rightmost = rightmost && leftness(side, from) < leftness(side, other);
  }
  return leftmost ? Place::left : rightmost ? Place::right : Place::none;
}

void tell_apart(const Position& before, const Move& move, Ki2Move& out) {
  const Side side = before.to_move();
  const Square from = *move.from;
  std::vector<Square> pieces;
  for (int rank = 1; rank <= 9; ++rank)
    for (int file = 1; file <= 9; ++file) {
      const Square square{file, rank};
      if (before.at(square) == Placed{side, move.piece} && before.reaches(square, move.to))
        pieces.push_back(square);
    }
  if (pieces.size() < 2) return;

  const Motion motion = motion_of(side, from, move.to);
  std::vector<Square> alike;  // the pieces that move as this one does, it among them
  for (const Square square : pieces)
    if (motion_of(side, square, move.to) == motion) alike.push_back(square);
  if (alike.size() == 1) {
    out.motion = motion;
    return;
  }

  if (!is_major(move.piece)) {
    out.place = place_of(side, from, move.to);
    const bool shared = std::any_of(pieces.begin(), pieces.end(), [&](Square other) {
      return other != from && place_of(side, other, move.to) == out.place;
    });
    if (out.place == Place::none || shared) out.motion = motion;
    // Straight back, with others moving back beside it (kings only).
    if (out.place == Place::none) out.place = Place::straight;
    return;
  }
  // Right or left of all the others; else of those that move alike, with the
  // movement; else, between two that move alike, on the destination's file.
  out.place = outermost(side, from, pieces);
  if (out.place != Place::none) return;
  out.motion = motion;
  out.place = outermost(side, from, alike);
  if (out.place != Place::none) return;
  out.place = Place::straight;
  if (motion == Motion::up) out.motion = Motion::none;
}

}  // namespace

Ki2Move ki2_move(const Position& before, const Move& move, std::optional<Square> previous_to) {
  Ki2Move out;
  out.same_square = previous_to == move.to;
  out.to = move.to;
  out.piece = move.piece;
  const Side side = before.to_move();

  if (!move.from) {
    for (int rank = 1; rank <= 9 && out.action == Action::none; ++rank)
      for (int file = 1; file <= 9; ++file) {
        const Square square{file, rank};
        if (before.at(square) == Placed{side, move.piece} && before.reaches(square, move.to)) {
          out.action = Action::drop;
          break;
        }
      }
    return out;
  }

  tell_apart(before, move, out);
  if (can_promote(move.piece) && (in_zone(side, *move.from) || in_zone(side, move.to)))
    out.action = move.promotes ? Action::promote : Action::no_promote;
  return out;
}

std::string ki2_text(const Ki2Move& move) {
  std::string text = move.same_square ? std::string(kSame) : square_text(move.to);
  text += piece_text(move.piece);
  constexpr std::array<std::string_view, 4> places = {"", "右", "左", "直"};
  constexpr std::array<std::string_view, 4> motions = {"", "上", "寄", "引"};
  constexpr std::array<std::string_view, 4> actions = {"", "成", "不成", "打"};
  text += places[static_cast<int>(move.place)];
  text += motions[static_cast<int>(move.motion)];
  text += actions[static_cast<int>(move.action)];
  return text;
}

std::string square_text(Square square) {
  return std::string(kFiles[square.file - 1]) + std::string(kRanks[square.rank - 1]);
}

std::string piece_text(Piece piece) { return std::string(kPieces[static_cast<int>(piece)]); }

}  // namespace sashirok::record
