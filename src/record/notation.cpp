#include "record/notation.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "record/text_kit.h"

namespace sashirok::record {

namespace {

constexpr std::array<std::string_view, 9> kFiles = {"１", "２", "３", "４", "５",
                                                    "６", "７", "８", "９"};
constexpr std::array<std::string_view, 9> kRanks = {"一", "二", "三", "四", "五",
                                                    "六", "七", "八", "九"};
constexpr std::array<std::string_view, kPieceKinds> kPieces = {
    "歩", "香", "桂", "銀", "金", "角", "飛", "玉", "と", "成香", "成桂", "成銀", "馬", "竜"};
constexpr std::string_view kSame = "同　";
constexpr std::array<std::string_view, 4> kPlaces = {"", "右", "左", "直"};
constexpr std::array<std::string_view, 4> kMotions = {"", "上", "寄", "引"};
constexpr std::array<std::string_view, 4> kActions = {"", "成", "不成", "打"};

// Each of those texts in Shift-JIS, converted once.
struct ShiftJisTexts {
  std::array<std::string, 81> squares;  // file 1 rank 1, file 1 rank 2, ...
  std::array<std::string, kPieceKinds> pieces;
  std::string same;
  std::array<std::string, 4> places;
  std::array<std::string, 4> motions;
  std::array<std::string, 4> actions;
};

const ShiftJisTexts& shift_jis_texts() {
  static const ShiftJisTexts texts = [] {
    ShiftJisTexts made;
    for (int file = 1; file <= 9; ++file)
      for (int rank = 1; rank <= 9; ++rank)
        made.squares[(file - 1) * 9 + rank - 1] = to_shift_jis(square_text({file, rank}));
    for (std::size_t i = 0; i < kPieces.size(); ++i) made.pieces[i] = to_shift_jis(kPieces[i]);
    made.same = to_shift_jis(kSame);
    for (std::size_t i = 0; i < 4; ++i) {
      made.places[i] = to_shift_jis(kPlaces[i]);
      made.motions[i] = to_shift_jis(kMotions[i]);
      made.actions[i] = to_shift_jis(kActions[i]);
    }
    return made;
  }();
  return texts;
}

// The squares of the pieces that can reach one square: at most every square
// of the board, kept without the heap.
class SquareList {
 public:
  void push_back(Square square) { squares_[size_++] = square; }
  std::size_t size() const { return size_; }
  const Square* begin() const { return squares_.data(); }
  const Square* end() const { return squares_.data() + size_; }

 private:
  std::array<Square, 81> squares_;
  std::size_t size_ = 0;
};

bool slides(Piece piece) {
  return piece == Piece::lance || piece == Piece::bishop || piece == Piece::rook ||
         piece == Piece::horse || piece == Piece::dragon;
}

// The squares holding a piece of `side` and `kind` that reaches `to`, in
// board order. Only a piece that slides can reach it from afar; any other
// stands at most a file aside and two ranks away (a knight's jump is the
// farthest step), so only those squares are looked at.
SquareList reaching(const Position& before, Side side, Piece kind, Square to) {
  const bool far = slides(kind);
  const int first_rank = far ? 1 : std::max(1, to.rank - 2);
  const int last_rank = far ? 9 : std::min(9, to.rank + 2);
  const int first_file = far ? 1 : std::max(1, to.file - 1);
  const int last_file = far ? 9 : std::min(9, to.file + 1);
  SquareList pieces;
  for (int rank = first_rank; rank <= last_rank; ++rank)
    for (int file = first_file; file <= last_file; ++file) {
      const Square square{file, rank};
      if (before.at(square) == Placed{side, kind} && before.reaches(square, to))
        pieces.push_back(square);
    }
  return pieces;
}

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
Place outermost(Side side, Square from, const SquareList& pieces) {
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
  const SquareList pieces = reaching(before, side, move.piece, move.to);
  if (pieces.size() < 2) return;

  const Motion motion = motion_of(side, from, move.to);
  SquareList alike;  // the pieces that move as this one does, it among them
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
    if (reaching(before, side, move.piece, move.to).size() > 0) out.action = Action::drop;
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
  text += kPlaces[static_cast<int>(move.place)];
  text += kMotions[static_cast<int>(move.motion)];
  text += kActions[static_cast<int>(move.action)];
  return text;
}

std::string ki2_shift_jis(const Ki2Move& move) {
  const ShiftJisTexts& texts = shift_jis_texts();
  std::string text =
      move.same_square ? texts.same : texts.squares[(move.to.file - 1) * 9 + move.to.rank - 1];
  text += texts.pieces[static_cast<int>(move.piece)];
  text += texts.places[static_cast<int>(move.place)];
  text += texts.motions[static_cast<int>(move.motion)];
  text += texts.actions[static_cast<int>(move.action)];
  return text;
}

std::string square_text(Square square) {
  std::string text(kFiles[square.file - 1]);
  text += kRanks[square.rank - 1];
  return text;
}

std::string piece_text(Piece piece) { return std::string(kPieces[static_cast<int>(piece)]); }

}  // namespace sashirok::record
