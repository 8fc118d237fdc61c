#pragma once
#include <array>
#include <cstdint>
#include <optional>

// The shogi board of a game record: squares, hands, the side to move, and the
// rules a recorded move must keep.
namespace sashirok::record {

// 先手 (black, moves towards rank 1) and 後手 (white). In a handicap game the
// weaker player (下手) is black and the stronger (上手) white.
enum class Side : std::uint8_t { black, white };

constexpr Side opponent(Side side) { return side == Side::black ? Side::white : Side::black; }

enum class Piece : std::uint8_t {
  pawn,
  lance,
  knight,
  silver,
  gold,
  bishop,
  rook,
  king,
  tokin,
  promoted_lance,
  promoted_knight,
  promoted_silver,
  horse,
  dragon,
};
inline constexpr int kPieceKinds = 14;
// A hand holds pawns to rooks: the unpromoted pieces other than the king.
inline constexpr int kHandKinds = 7;

constexpr bool is_promoted(Piece piece) { return piece >= Piece::tokin; }
constexpr bool can_promote(Piece piece) {
  return piece != Piece::gold && piece != Piece::king && !is_promoted(piece);
}
// The promoted form of a piece that can promote.
constexpr Piece promoted(Piece piece) {
  return piece == Piece::bishop ? Piece::horse
         : piece == Piece::rook ? Piece::dragon
                                : static_cast<Piece>(static_cast<int>(piece) + 8);
}
// The piece a promoted piece started as; any other piece itself.
constexpr Piece unpromoted(Piece piece) {
  return piece == Piece::horse    ? Piece::bishop
         : piece == Piece::dragon ? Piece::rook
         : is_promoted(piece)     ? static_cast<Piece>(static_cast<int>(piece) - 8)
                                  : piece;
}

struct Square {
  int file = 0;  // 1-9, from black's right to black's left
  int rank = 0;  // 1-9, from white's side to black's side
  friend constexpr bool operator==(Square, Square) = default;
};

constexpr bool on_board(Square square) {
  return square.file >= 1 && square.file <= 9 && square.rank >= 1 && square.rank <= 9;
}
// The three ranks where `side` may promote: the far side of the board.
constexpr bool in_zone(Side side, Square square) {
  return side == Side::black ? square.rank <= 3 : square.rank >= 7;
}
// Whether `piece` of `side` standing on `square` could never move again.
constexpr bool is_stuck(Side side, Piece piece, Square square) {
  const int far = side == Side::black ? square.rank : 10 - square.rank;
  return ((piece == Piece::pawn || piece == Piece::lance) && far == 1) ||
         (piece == Piece::knight && far <= 2);
}

struct Placed {
  Side side;
  Piece piece;
  friend constexpr bool operator==(Placed, Placed) = default;
};

// One move as a record gives it.
struct Move {
  std::optional<Square> from;  // nothing for a drop
  Square to;
  Piece piece;  // as it stands before the move; for a drop, the piece from the hand
  bool promotes = false;
};

// Why a move cannot be played in a position.
enum class MoveFault {
  none,
  no_piece,        // the source square is empty
  not_own_piece,   // the piece on the source square is the opponent's
  wrong_piece,     // another piece stands on the source square
  cannot_move_so,  // the piece does not move that way
  path_blocked,    // a piece stands between the two squares
  captures_own,
  captures_king,
  cannot_promote,  // a piece that never promotes, a drop, or a move outside the zone
  must_promote,    // the piece would be left with no further move
  drop_on_piece,
  not_in_hand,
  second_pawn,  // a pawn dropped on a file with an unpromoted pawn of one's own
  stuck_drop,   // a drop that leaves the piece with no further move
};

// Why a position cannot start a game.
struct PositionFault {
  enum class Kind {
    none,
    too_many,     // more pieces of a kind than a shogi set holds (`piece`)
    two_kings,    // two kings of one side
    stuck_piece,  // `piece` on `square` with no further move
    second_pawn,  // two unpromoted pawns of one side on the file of `square`
  };
  Kind kind = Kind::none;
  Piece piece = Piece::pawn;
  Square square;
};

// How many of a piece a shogi set holds (promoted pieces counted as they
// started), kings of both sides together.
constexpr int set_count(Piece piece) {
  constexpr std::array<int, kHandKinds + 1> counts = {18, 4, 4, 4, 4, 2, 2, 2};
  return counts[static_cast<int>(unpromoted(piece))];
}

class Position {
 public:
  // An empty board, empty hands, black to move.
  Position() = default;
  // The position of an even game (平手), black to move.
  static Position standard();

  std::optional<Placed> at(Square square) const { return squares_[index(square)]; }
  void put(Square square, std::optional<Placed> placed) { squares_[index(square)] = placed; }
  // `piece` is one a hand can hold (pawn to rook).
  int in_hand(Side side, Piece piece) const;
  void set_in_hand(Side side, Piece piece, int count);
  Side to_move() const { return to_move_; }
  void set_to_move(Side side) { to_move_ = side; }

  // How many pieces of a kind the board and both hands hold, counted as they
  // started (a horse counts as a bishop).
  int count(Piece piece) const;

  // Whether the piece on `from` moves to `to` by its way of moving, with no
  // piece in between. What stands on `to` does not matter.
  bool reaches(Square from, Square to) const;

  // What keeps the side to move from playing `move` here. Leaving one's own
  // king in check is allowed: a record may end on such a move.
  MoveFault check(const Move& move) const;
  // Plays a move that check() allows; the side to move passes to the opponent.
  void play(const Move& move);

  // What keeps this position from being reached in a game.
  PositionFault check_start() const;

  friend bool operator==(const Position&, const Position&) = default;

 private:
  static int index(Square square) { return (square.rank - 1) * 9 + (square.file - 1); }

  std::array<std::optional<Placed>, 81> squares_{};
  std::array<std::array<int, kHandKinds>, 2> hands_{};
  Side to_move_ = Side::black;
};

}  // namespace sashirok::record
