#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "record/notation.h"
#include "record/notation_examples_test_support.h"
#include "record/positions_test_support.h"
#include "record/text_kit.h"

// An audit of the KI2 notation against a reference written apart from it: a
// reader that finds every move of the side to move that a text describes, by
// the Japan Shogi Association's meaning of each word. The reader has its own
// rules of movement, so a fault shared with the board cannot hide.
namespace sashirok::record {
namespace {

using test::move_of;
using test::position_of;
using test::square_at;

constexpr Side B = Side::black;
constexpr Side W = Side::white;

// ---- The rules of movement, written afresh.

// One way of moving, as black sees it (rank -1 is forward); white's are
// turned round.
struct Vector {
  int file;
  int rank;
  bool slides = false;
};

std::vector<Vector> vectors_of(Piece piece) {
  const std::vector<Vector> gold = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {0, 1}};
  const std::vector<Vector> diagonal = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  const std::vector<Vector> straight = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  auto sliding = [](std::vector<Vector> steps) {
    for (Vector& step : steps) step.slides = true;
    return steps;
  };
  auto joined = [](std::vector<Vector> steps, const std::vector<Vector>& more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
  };
  switch (piece) {
    case Piece::pawn:
      return {{0, -1}};
    case Piece::lance:
      return {{0, -1, true}};
    case Piece::knight:
      return {{-1, -2}, {1, -2}};
    case Piece::silver:
      return {{-1, -1}, {0, -1}, {1, -1}, {-1, 1}, {1, 1}};
    case Piece::gold:
    case Piece::tokin:
    case Piece::promoted_lance:
    case Piece::promoted_knight:
    case Piece::promoted_silver:
      return gold;
    case Piece::king:
      return joined(diagonal, straight);
    case Piece::bishop:
      return sliding(diagonal);
    case Piece::rook:
      return sliding(straight);
    case Piece::horse:
      return joined(sliding(diagonal), straight);
    case Piece::dragon:
      return joined(sliding(straight), diagonal);
  }
  return {};
}

bool promotable(Piece piece) {
  return piece == Piece::pawn || piece == Piece::lance || piece == Piece::knight ||
         piece == Piece::silver || piece == Piece::bishop || piece == Piece::rook;
}

Piece promoted_form(Piece piece) {
  switch (piece) {
    case Piece::pawn:
      return Piece::tokin;
    case Piece::lance:
      return Piece::promoted_lance;
    case Piece::knight:
      return Piece::promoted_knight;
    case Piece::silver:
      return Piece::promoted_silver;
    case Piece::bishop:
      return Piece::horse;
    case Piece::rook:
      return Piece::dragon;
    default:
      return piece;
  }
}

bool is_major(Piece piece) {
  return piece == Piece::bishop || piece == Piece::rook || piece == Piece::horse ||
         piece == Piece::dragon;
}

bool in_camp(Side side, Square square) { return side == B ? square.rank <= 3 : square.rank >= 7; }

// Whether `piece` standing on `square` could never move again.
bool dead_end(Side side, Piece piece, Square square) {
  const int far = side == B ? square.rank : 10 - square.rank;
  return ((piece == Piece::pawn || piece == Piece::lance) && far == 1) ||
         (piece == Piece::knight && far <= 2);
}

// Ranks gained towards the far side; negative going back.
int ahead(Side side, Square from, Square to) {
  return side == B ? from.rank - to.rank : to.rank - from.rank;
}

// How far towards the mover's right a square lies: black's right is file 1.
int rightness(Side side, Square square) { return side == B ? -square.file : square.file; }

bool same_move(const Move& a, const Move& b) {
  return a.from == b.from && a.to == b.to && a.piece == b.piece && a.promotes == b.promotes;
}

// Every move of the side to move by the pieces' ways of moving: no capture of
// one's own pieces or of a king, no piece left without a move, no second
// pawn on a file. Leaving one's own king in check is not looked at.
std::vector<Move> moves_of(const Position& position) {
  const Side side = position.to_move();
  const int turn = side == B ? 1 : -1;
  std::vector<Move> moves;
  for (int rank = 1; rank <= 9; ++rank)
    for (int file = 1; file <= 9; ++file) {
      const Square from{file, rank};
      const std::optional<Placed> mover = position.at(from);
      if (!mover || mover->side != side) continue;
      for (const Vector vector : vectors_of(mover->piece)) {
        for (Square to{from.file + vector.file * turn, from.rank + vector.rank * turn};
             on_board(to); to = {to.file + vector.file * turn, to.rank + vector.rank * turn}) {
          const std::optional<Placed> target = position.at(to);
          if (target && target->side == side) break;
          if (!target || target->piece != Piece::king) {
            if (promotable(mover->piece) && (in_camp(side, from) || in_camp(side, to)))
              moves.push_back({from, to, mover->piece, true});
            if (!dead_end(side, mover->piece, to)) moves.push_back({from, to, mover->piece, false});
          }
          if (target || !vector.slides) break;
        }
      }
    }
  for (int kind = 0; kind < kHandKinds; ++kind) {
    const Piece piece = static_cast<Piece>(kind);
    if (position.in_hand(side, piece) == 0) continue;
    for (int file = 1; file <= 9; ++file) {
      bool pawn_on_file = false;
      for (int rank = 1; rank <= 9; ++rank)
        pawn_on_file = pawn_on_file || position.at({file, rank}) == Placed{side, Piece::pawn};
      if (piece == Piece::pawn && pawn_on_file) continue;
      for (int rank = 1; rank <= 9; ++rank)
        if (!position.at({file, rank}) && !dead_end(side, piece, {file, rank}))
          moves.push_back({std::nullopt, {file, rank}, piece, false});
    }
  }
  return moves;
}

// ---- The reader of KI2 move texts.

constexpr std::array<std::string_view, 9> kFileDigits = {"１", "２", "３", "４", "５",
                                                         "６", "７", "８", "９"};
constexpr std::array<std::string_view, 9> kRankNumerals = {"一", "二", "三", "四", "五",
                                                           "六", "七", "八", "九"};
constexpr std::string_view kSameSquare = "同　";

struct PieceName {
  std::string_view name;
  Piece piece;
};
// The names of notation; the two-character ones first, so that 成銀 is not
// read as a 成 and a 銀.
constexpr std::array<PieceName, kPieceKinds> kPieceNames = {{
    {"成香", Piece::promoted_lance},
    {"成桂", Piece::promoted_knight},
    {"成銀", Piece::promoted_silver},
    {"歩", Piece::pawn},
    {"香", Piece::lance},
    {"桂", Piece::knight},
    {"銀", Piece::silver},
    {"金", Piece::gold},
    {"角", Piece::bishop},
    {"飛", Piece::rook},
    {"玉", Piece::king},
    {"と", Piece::tokin},
    {"馬", Piece::horse},
    {"竜", Piece::dragon},
}};

// A move text taken apart into its words; a word that is not there is empty.
struct Reading {
  std::string_view destination;  // "５二" or "同　"
  std::string_view piece;
  std::string_view place;   // 右 左 直
  std::string_view motion;  // 上 引 寄
  std::string_view action;  // 成 不成 打

  std::string text() const {
    return std::string(destination).append(piece).append(place).append(motion).append(action);
  }
};

// Takes the first of `words` that `text` starts with off it; empty if none.
template <typename Words>
std::string_view take(std::string_view& text, const Words& words) {
  for (const std::string_view word : words)
    if (text.starts_with(word)) {
      text.remove_prefix(word.size());
      return word;
    }
  return {};
}
std::string_view take(std::string_view& text, std::initializer_list<std::string_view> words) {
  return take<std::initializer_list<std::string_view>>(text, words);
}

Piece piece_named(std::string_view name) {
  return std::find_if(kPieceNames.begin(), kPieceNames.end(),
                      [&](const PieceName& each) { return each.name == name; })
      ->piece;
}

std::optional<Reading> read(std::string_view text) {
  Reading reading;
  const std::string_view start = text;
  if (take(text, {kSameSquare}).empty() &&
      (take(text, kFileDigits).empty() || take(text, kRankNumerals).empty()))
    return std::nullopt;
  reading.destination = start.substr(0, start.size() - text.size());
  for (const PieceName& name : kPieceNames)
    if (text.starts_with(name.name)) {
      reading.piece = name.name;
      text.remove_prefix(name.name.size());
      break;
    }
  if (reading.piece.empty()) return std::nullopt;
  reading.place = take(text, {"右", "左", "直"});
  reading.motion = take(text, {"上", "引", "寄"});
  reading.action = take(text, {"成", "不成", "打"});
  if (!text.empty()) return std::nullopt;
  return reading;
}

std::string_view motion_word(Side side, Square from, Square to) {
  const int gained = ahead(side, from, to);
  return gained > 0 ? "上" : gained < 0 ? "引" : "寄";
}

// Whether the piece on `from` stands where `place` says, among `sources`
// (every square from which a piece of its kind can move to `to`); `motion`
// is the movement word that goes with it, if any.
bool stands_at(std::string_view place, std::string_view motion, Side side, Piece piece, Square from,
               Square to, const std::vector<Square>& sources) {
  if (place.empty()) return true;
  const int lean = rightness(side, from) - rightness(side, to);
  // On the destination's file: moving up, unless a movement word says which
  // way (直引, straight back where several move back).
  if (place == "直") return lean == 0 && (!motion.empty() || ahead(side, from, to) > 0);
  // Gold-like pieces, silvers, knights and kings: right or left of the destination.
  if (!is_major(piece)) return place == "右" ? lean > 0 : lean < 0;
  // Rooks, bishops, dragons and horses: right or left of every other one, or,
  // with a movement word, of every other one that moves so (竜右引).
  return std::all_of(sources.begin(), sources.end(), [&](Square other) {
    if (other == from || (!motion.empty() && motion_word(side, other, to) != motion)) return true;
    const int apart = rightness(side, from) - rightness(side, other);
    return place == "右" ? apart > 0 : apart < 0;
  });
}

// Every move of the side to move that `reading` describes. Without
// `mind_action`, 成 and 不成 are passed over: they tell promoting from not
// promoting, never one piece from another.
std::vector<Move> described(const Position& position, const std::vector<Move>& moves,
                            std::optional<Square> previous_to, const Reading& reading,
                            bool mind_action = true) {
  Square to;
  if (reading.destination == kSameSquare) {
    if (!previous_to) return {};
    to = *previous_to;
  } else {
    const std::string_view file = reading.destination.substr(0, 3);
    const std::string_view rank = reading.destination.substr(3);
    to = {static_cast<int>(std::find(kFileDigits.begin(), kFileDigits.end(), file) -
                           kFileDigits.begin()) +
              1,
          static_cast<int>(std::find(kRankNumerals.begin(), kRankNumerals.end(), rank) -
                           kRankNumerals.begin()) +
              1};
  }
  const Piece piece = piece_named(reading.piece);
  const Side side = position.to_move();

  std::vector<Move> board;
  std::vector<Move> drops;
  for (const Move& move : moves)
    if (move.to == to && move.piece == piece) (move.from ? board : drops).push_back(move);
  const bool relative = !reading.place.empty() || !reading.motion.empty();
  // 打 only where a piece on the board could also go; else a drop goes unmarked.
  if (reading.action == "打") return relative ? std::vector<Move>{} : drops;
  if (board.empty()) return relative || !reading.action.empty() ? std::vector<Move>{} : drops;

  std::vector<Square> sources;
  for (const Move& move : board)
    if (std::find(sources.begin(), sources.end(), *move.from) == sources.end())
      sources.push_back(*move.from);
  std::vector<Move> found;
  for (const Move& move : board) {
    const Square from = *move.from;
    const bool may_promote = promotable(piece) && (in_camp(side, from) || in_camp(side, to));
    const bool action_fits = !mind_action               ? true
                             : reading.action == "成"   ? move.promotes
                             : reading.action == "不成" ? !move.promotes && may_promote
                                                        : !may_promote;
    if ((reading.motion.empty() || reading.motion == motion_word(side, from, to)) &&
        stands_at(reading.place, reading.motion, side, piece, from, to, sources) && action_fits)
      found.push_back(move);
  }
  return found;
}

bool describes_only(const Position& position, const std::vector<Move>& moves,
                    std::optional<Square> previous_to, const Reading& reading, const Move& move) {
  const std::vector<Move> found = described(position, moves, previous_to, reading);
  return found.size() == 1 && same_move(found[0], move);
}

// Whether `reading` tells the piece that makes `move` from every other piece
// of its kind that could move to the square, or a drop from them.
bool tells_piece(const Position& position, const std::vector<Move>& moves,
                 std::optional<Square> previous_to, const Reading& reading, const Move& move) {
  const std::vector<Move> found = described(position, moves, previous_to, reading, false);
  return !found.empty() && std::all_of(found.begin(), found.end(),
                                       [&](const Move& each) { return each.from == move.from; });
}

// ---- Telling what went wrong.

std::string csa_of(Piece piece) {
  constexpr std::array<std::string_view, kPieceKinds> letters = {
      "FU", "KY", "KE", "GI", "KI", "KA", "HI", "OU", "TO", "NY", "NK", "NG", "UM", "RY"};
  return std::string(letters[static_cast<int>(piece)]);
}

std::string describe(const Position& position) {
  std::ostringstream out;
  out << (position.to_move() == B ? "black" : "white") << " to move:";
  for (int rank = 1; rank <= 9; ++rank)
    for (int file = 1; file <= 9; ++file)
      if (const std::optional<Placed> placed = position.at({file, rank}))
        out << ' ' << (placed->side == B ? '+' : '-') << file << rank << csa_of(placed->piece);
  for (const Side side : {B, W})
    for (int kind = 0; kind < kHandKinds; ++kind)
      for (int n = 0; n < position.in_hand(side, static_cast<Piece>(kind)); ++n)
        out << " hand " << (side == B ? '+' : '-') << csa_of(static_cast<Piece>(kind));
  return out.str();
}

std::string describe(const Move& move) {
  std::ostringstream out;
  if (move.from)
    out << move.from->file << move.from->rank;
  else
    out << "00";
  out << move.to.file << move.to.rank << csa_of(move.piece) << (move.promotes ? "+" : "");
  return out.str();
}

// ---- Checking the notation's text for one move.

// What the notation wrote, for the coverage of the random positions.
struct Seen {
  std::set<std::string> words;
  void note(const Reading& reading) {
    if (!reading.place.empty() || !reading.motion.empty()) {
      words.insert(std::string(reading.place).append(reading.motion));
      if (is_major(piece_named(reading.piece)))
        words.insert(std::string(reading.piece).append(reading.place).append(reading.motion));
    }
    if (!reading.action.empty()) words.insert(std::string(reading.action));
    if (reading.destination == kSameSquare) words.insert(std::string(reading.destination));
  }
};

// The notation's text for `move` must be read back as that move and no other, and
// carry no word that the rules do not call for. `moves` are all the moves of
// `position`.
void audit(const Position& position, const std::vector<Move>& moves, const Move& move,
           std::optional<Square> previous_to, Seen* seen = nullptr) {
  const std::string text = ki2_text(ki2_move(position, move, previous_to));
  // Streamed only when a check fails.
  const auto context = [&] {
    return describe(position) + ", move " + describe(move) + ", text " + text;
  };
  const std::optional<Reading> reading = read(text);
  ASSERT_TRUE(reading) << "not a KI2 move text: " << context();
  if (seen) seen->note(*reading);

  EXPECT_TRUE(describes_only(position, moves, previous_to, *reading, move)) << context();
  EXPECT_EQ(reading->destination == kSameSquare, previous_to == move.to) << context();

  if (!reading->place.empty() || !reading->motion.empty()) {
    Reading bare = *reading;
    bare.place = bare.motion = {};
    EXPECT_FALSE(tells_piece(position, moves, previous_to, bare, move))
        << "no rival calls for a word: " << context();
  }
  if (!reading->place.empty()) {
    Reading by_motion = *reading;
    by_motion.place = {};
    by_motion.motion = motion_word(position.to_move(), *move.from, move.to);
    EXPECT_FALSE(tells_piece(position, moves, previous_to, by_motion, move))
        << "the movement alone tells, as " << by_motion.text() << ": " << context();
  }
  if (!reading->place.empty() && !reading->motion.empty()) {
    Reading by_place = *reading;
    by_place.motion = {};
    EXPECT_FALSE(tells_piece(position, moves, previous_to, by_place, move))
        << "the position alone tells, as " << by_place.text() << ": " << context();
  }
  if (reading->action == "打") {
    Reading unmarked = *reading;
    unmarked.action = {};
    EXPECT_FALSE(tells_piece(position, moves, previous_to, unmarked, move))
        << "打 without a rival: " << context();
  }

  // The listing holds 12 bytes of move text; only a silver with two words and
  // 不成 is longer (or a bishop, where more than two could go), and the
  // listing writer shortens it.
  const std::size_t bytes = to_shift_jis(text).size();
  const bool long_text = (reading->piece == "銀" || reading->piece == "角") &&
                         !reading->place.empty() && !reading->motion.empty() &&
                         reading->action == "不成";
  EXPECT_EQ(bytes, 2 * (text.size() / 3)) << "a character with no double-byte form: " << context();
  EXPECT_LE(bytes, long_text ? 14u : 12u) << context();
}

// ---- Random positions.

class Shuffler {
 public:
  explicit Shuffler(unsigned seed) : engine_(seed) {}
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
  bool chance(int percent) { return between(1, 100) <= percent; }
  std::mt19937& engine() { return engine_; }

 private:
  std::mt19937 engine_;
};

// Some pieces of one set scattered over a random part of the board, after, in
// most positions, the pieces of one kind crowded round one square, of one side
// and mostly of one promoted state, so that several of them can reach the
// same squares. Both kings; some pieces in the hands; either side to move.
Position random_position(Shuffler& shuffler) {
  Position position;
  auto empty_square = [&](Square low, Square high) -> std::optional<Square> {
    for (int tries = 0; tries < 30; ++tries) {
      const Square square{shuffler.between(std::max(low.file, 1), std::min(high.file, 9)),
                          shuffler.between(std::max(low.rank, 1), std::min(high.rank, 9))};
      if (!position.at(square)) return square;
    }
    return std::nullopt;
  };
  auto place = [&](Side side, Piece kind, bool promote, Square square) {
    Piece piece = promote || dead_end(side, kind, square) ? promoted_form(kind) : kind;
    if (piece == Piece::pawn)
      for (int rank = 1; rank <= 9; ++rank)
        if (position.at({square.file, rank}) == Placed{side, Piece::pawn}) piece = Piece::tokin;
    position.put(square, Placed{side, piece});
  };

  for (const Side side : {B, W})
    if (const std::optional<Square> square = empty_square({1, 1}, {9, 9}))
      position.put(*square, Placed{side, Piece::king});

  std::vector<Piece> box;
  constexpr std::array<int, kHandKinds> set = {18, 4, 4, 4, 4, 2, 2};
  for (int kind = 0; kind < kHandKinds; ++kind)
    box.insert(box.end(), set[kind], static_cast<Piece>(kind));
  std::shuffle(box.begin(), box.end(), shuffler.engine());

  if (shuffler.chance(70)) {
    // Silvers twice as often: three of them reaching one square is rare.
    const int drawn = shuffler.between(0, kHandKinds);
    const Piece crowd = drawn == kHandKinds ? Piece::silver : static_cast<Piece>(drawn);
    const Side side = shuffler.chance(50) ? B : W;
    // Unpromoted pawns are never rivals; their crowds are of tokins.
    const bool promote = crowd == Piece::pawn || shuffler.chance(30);
    const Square centre{shuffler.between(1, 9), shuffler.between(1, 9)};
    std::erase_if(box, [&](Piece kind) {
      if (kind != crowd) return false;
      if (const std::optional<Square> square =
              empty_square({centre.file - 1, centre.rank - 1}, {centre.file + 1, centre.rank + 1}))
        place(side, crowd, shuffler.chance(80) ? promote : !promote, *square);
      return true;
    });
  }

  const int widest = shuffler.chance(50) ? 5 : 9;
  const int width = shuffler.between(3, widest);
  const int height = shuffler.between(3, widest);
  const Square low{shuffler.between(1, 10 - width), shuffler.between(1, 10 - height)};
  const Square high{low.file + width - 1, low.rank + height - 1};
  const int on_board = shuffler.between(30, 80);
  const int in_hand = shuffler.between(0, 25);
  for (const Piece kind : box) {
    const Side side = shuffler.chance(50) ? B : W;
    const int roll = shuffler.between(1, 100);
    if (roll <= on_board) {
      if (const std::optional<Square> square = empty_square(low, high))
        place(side, kind, shuffler.chance(kind == Piece::pawn ? 50 : 30), *square);
    } else if (roll <= on_board + in_hand) {
      position.set_in_hand(side, kind, position.in_hand(side, kind) + 1);
    }
  }
  position.set_to_move(shuffler.chance(50) ? B : W);
  return position;
}

// The board allows exactly the moves that the reader's rules give: the
// rivals the notation counts come from the board.
void expect_same_moves(const Position& position, const std::vector<Move>& moves) {
  const Side side = position.to_move();
  std::vector<std::pair<std::optional<Square>, Piece>> movers;
  for (int rank = 1; rank <= 9; ++rank)
    for (int file = 1; file <= 9; ++file)
      if (const std::optional<Placed> placed = position.at({file, rank});
          placed && placed->side == side)
        movers.emplace_back(Square{file, rank}, placed->piece);
  for (int kind = 0; kind < kHandKinds; ++kind)
    if (position.in_hand(side, static_cast<Piece>(kind)) > 0)
      movers.emplace_back(std::nullopt, static_cast<Piece>(kind));
  auto key = [](const Move& move) {
    const int from = move.from ? (move.from->rank - 1) * 9 + move.from->file - 1 : 81;
    return (((from * kPieceKinds + static_cast<int>(move.piece)) * 81 + (move.to.rank - 1) * 9 +
             move.to.file - 1)
            << 1) |
           static_cast<int>(move.promotes);
  };
  std::set<int> listed;
  for (const Move& move : moves) listed.insert(key(move));
  for (const auto& [from, piece] : movers)
    for (int rank = 1; rank <= 9; ++rank)
      for (int file = 1; file <= 9; ++file)
        for (const bool promotes : {false, true}) {
          const Move move{from, {file, rank}, piece, promotes};
          ASSERT_EQ(position.check(move) == MoveFault::none, listed.count(key(move)) == 1)
              << describe(position) << ", move " << describe(move);
        }
}

TEST(NotationAudit, EveryMoveOfRandomPositionsReadsBackAsItselfAlone) {
  Shuffler shuffler(20240611);
  Seen seen;
  constexpr int kPositions = 6000;
  for (int n = 0; n < kPositions; ++n) {
    const Position position = random_position(shuffler);
    ASSERT_EQ(position.check_start().kind, PositionFault::Kind::none) << describe(position);
    const std::vector<Move> moves = moves_of(position);
    if (n % 4 == 0) expect_same_moves(position, moves);
    for (const Move& move : moves) {
      // The move before went to this square, to another one, or there was none.
      const int roll = shuffler.between(0, 3);
      const std::optional<Square> previous_to =
          roll == 0   ? std::nullopt
          : roll == 1 ? std::optional<Square>(move.to)
                      : Square{shuffler.between(1, 9), shuffler.between(1, 9)};
      audit(position, moves, move, previous_to, &seen);
      if (::testing::Test::HasFailure()) return;
    }
  }
  // The positions must have called for every word, or the check above says little.
  for (const std::string_view word :
       {"上",   "引",   "寄",   "右",   "左",   "直",   "左上", "右上", "左寄",
        "右寄", "左引", "右引", "竜右", "竜左", "竜上", "竜引", "竜寄", "馬右",
        "馬左", "角右", "飛左", "成",   "不成", "打",   "同　"})
    EXPECT_TRUE(seen.words.count(std::string(word))) << word;
}

// Positions no game reaches, which the board takes all the same: three to
// eight pieces of one kind and side (kings, dragons and horses too) within two
// squares of one square, so that three or more of them can move to one
// square, and a few other pieces anywhere.
Position crowded_position(Shuffler& shuffler) {
  Position position;
  const Side side = shuffler.chance(50) ? B : W;
  const Piece crowd = static_cast<Piece>(shuffler.between(0, kPieceKinds - 1));
  const Square centre{shuffler.between(1, 9), shuffler.between(1, 9)};
  auto put = [&](Square square, Placed placed) {
    if (on_board(square) && !position.at(square) && !dead_end(placed.side, placed.piece, square))
      position.put(square, placed);
  };
  for (int n = shuffler.between(3, 8); n > 0; --n)
    put({centre.file + shuffler.between(-2, 2), centre.rank + shuffler.between(-2, 2)},
        {side, crowd});
  for (int n = shuffler.between(0, 10); n > 0; --n)
    put({shuffler.between(1, 9), shuffler.between(1, 9)},
        {shuffler.chance(50) ? B : W, static_cast<Piece>(shuffler.between(0, kPieceKinds - 1))});
  if (shuffler.chance(30))
    position.set_in_hand(side, static_cast<Piece>(shuffler.between(0, kHandKinds - 1)), 1);
  position.set_to_move(shuffler.chance(80) ? side : opponent(side));
  return position;
}

TEST(NotationAudit, EveryMoveOfCrowdedPositionsReadsBackAsItselfAlone) {
  Shuffler shuffler(20240612);
  Seen seen;
  constexpr int kPositions = 4000;
  for (int n = 0; n < kPositions; ++n) {
    const Position position = crowded_position(shuffler);
    const std::vector<Move> moves = moves_of(position);
    if (n % 4 == 0) expect_same_moves(position, moves);
    for (const Move& move : moves) {
      const std::optional<Square> previous_to =
          shuffler.chance(25) ? std::optional<Square>(move.to) : std::nullopt;
      audit(position, moves, move, previous_to, &seen);
      if (::testing::Test::HasFailure()) return;
    }
  }
  // Each rule for three or more: right or left of those that move alike,
  // and 直 for the one between them.
  for (const std::string_view word :
       {"竜右上", "竜左引", "竜右寄", "竜直", "竜直引", "馬左上", "馬右引", "馬左寄", "馬直",
        "馬直引", "角右上", "角左引", "直引"})
    EXPECT_TRUE(seen.words.count(std::string(word))) << word;
}

// ---- The association's own kinds of example, in positions written here.

struct Example {
  Side side;
  std::vector<std::string_view> pieces;
  std::string_view move;
  std::string_view expected;
  std::vector<std::string_view> in_hand = {};
  std::string_view previous_to = {};
};

void expect_examples(std::initializer_list<Example> examples) {
  for (const Example& e : examples) {
    const Position position = position_of(e.side, e.pieces, e.in_hand);
    const Move move = move_of(e.move);
    const std::optional<Square> previous_to =
        e.previous_to.empty() ? std::nullopt : std::optional<Square>(square_at(e.previous_to));
    ASSERT_EQ(position.check(move), MoveFault::none) << e.move;
    EXPECT_EQ(ki2_text(ki2_move(position, move, previous_to)), e.expected) << e.move;
    // The reference reads the expected text as this move alone, and the
    // notation's text passes the same audit as in the random positions.
    const std::optional<Reading> reading = read(e.expected);
    ASSERT_TRUE(reading) << e.expected;
    const std::vector<Move> moves = moves_of(position);
    EXPECT_TRUE(describes_only(position, moves, previous_to, *reading, move)) << e.expected;
    audit(position, moves, move, previous_to);
  }
}

void expect_examples(const std::vector<test::NotationExample>& examples) {
  for (const test::NotationExample& e : examples)
    expect_examples({{e.side, e.pieces, e.move, e.expected, e.in_hand}});
}

TEST(NotationAudit, GoldsAndGoldLikePieces) {
  const std::vector<std::string_view> four = {"+22KI", "+31KI", "+23KI", "+33KI"};
  const std::vector<std::string_view> six = {"+33TO", "+23TO", "+13TO", "+32TO", "+12TO", "+21TO"};
  expect_examples({
      // Side by side below the square: 右 and 左.
      {B, {"+32KI", "+12KI"}, "3221KI", "２一金左"},
      {B, {"+32KI", "+12KI"}, "1221KI", "２一金右"},
      // Three abreast: 左, 直 for the one straight behind, 右.
      {B, {"+33KI", "+23KI", "+13KI"}, "3322KI", "２二金左"},
      {B, {"+33KI", "+23KI", "+13KI"}, "2322KI", "２二金直"},
      {B, {"+33KI", "+23KI", "+13KI"}, "1322KI", "２二金右"},
      // Four round 3二: the movement tells three of them; the two that move
      // up need 直 and 右上 (右 alone would also fit the one on 2二).
      {B, four, "2232KI", "３二金寄"},
      {B, four, "3132KI", "３二金引"},
      {B, four, "3332KI", "３二金直"},
      {B, four, "2332KI", "３二金右上"},
      // The one straight behind is 上 when it is the only one moving up.
      {B, {"+23KI", "+12KI"}, "2322KI", "２二金上"},
      {B, {"+23KI", "+12KI"}, "1222KI", "２二金寄"},
      // Six tokins round 2二: every place and movement.
      {B, six, "3322TO", "２二と左上"},
      {B, six, "2322TO", "２二と直"},
      {B, six, "1322TO", "２二と右上"},
      {B, six, "3222TO", "２二と左寄"},
      {B, six, "1222TO", "２二と右寄"},
      {B, six, "2122TO", "２二と引"},
      // Promoted pieces are rivals only of their own kind.
      {B, {"+33NG", "+13NK", "+23NY"}, "3322NG", "２二成銀"},
      {B, {"+33NK", "+13NK"}, "1322NK", "２二成桂右"},
  });
}

TEST(NotationAudit, Silvers) {
  expect_examples({
      {B, {"+68GI", "+48GI", "+66GI"}, "6857GI", "５七銀左上"},
      {B, {"+68GI", "+48GI", "+66GI"}, "4857GI", "５七銀右"},
      {B, {"+68GI", "+48GI", "+66GI"}, "6657GI", "５七銀引"},
      {B, {"+46GI", "+66GI", "+48GI"}, "4657GI", "５七銀右引"},
      {B, {"+46GI", "+66GI", "+48GI"}, "6657GI", "５七銀左"},
      {B, {"+58GI", "+48GI"}, "5857GI", "５七銀直"},
      {B, {"+58GI", "+46GI"}, "5857GI", "５七銀上"},
  });
}

TEST(NotationAudit, Knights) {
  expect_examples({
      {B, {"+39KE", "+19KE"}, "3927KE", "２七桂左"},
      {B, {"+39KE", "+19KE"}, "1927KE", "２七桂右"},
      {W, {"-21KE", "-41KE"}, "2133KE", "３三桂左"},
      {W, {"-21KE", "-41KE"}, "4133KE", "３三桂右"},
      // Rank 2 leaves no choice, and 成 is still written.
      {B, {"+34KE", "+14KE"}, "3422KE+", "２二桂左成"},
  });
}

TEST(NotationAudit, DragonsAndHorsesStandRightOrLeftOfEachOther) {
  expect_examples(test::kDragonAndHorsePairs);
  expect_examples({
      // Both on one file: the movement tells.
      {B, {"+51RY", "+59RY"}, "5155RY", "５五竜引"},
      {B, {"+51RY", "+59RY"}, "5955RY", "５五竜上"},
      // One already on the destination's rank moves sideways.
      {B, {"+25RY", "+59RY"}, "2555RY", "５五竜寄"},
      {B, {"+25RY", "+59RY"}, "5955RY", "５五竜上"},
      {B, {"+92RY", "+71RY"}, "9282RY", "８二竜寄"},
      {B, {"+92RY", "+71RY"}, "7182RY", "８二竜引"},
      // A rival pinned to its king still counts; one whose way is blocked does not.
      {B, {"+24RY", "+14RY", "+19OU", "-11HI"}, "2423RY", "２三竜左"},
      {B, {"+59RY", "+25RY", "+35FU"}, "5955RY", "５五竜"},
      // Horses.
      {B, {"+65UM", "+45UM"}, "4555UM", "５五馬右"},
      {B, {"+11UM", "+99UM"}, "1155UM", "５五馬引"},
      // Bishops and rooks, with 成 and 不成 last.
      {B, {"+88KA", "+22KA"}, "8844KA", "４四角上"},
      {B, {"+83KA", "+34KA"}, "8356KA", "５六角左不成"},
      {B, {"+83KA", "+34KA"}, "3456KA", "５六角右"},
      {B, {"+29HI", "+89HI"}, "2959HI", "５九飛右"},
      // White sees the board turned round.
      {W, {"-19UM", "-29UM"}, "1928UM", "２八馬左"},
  });
}

TEST(NotationAudit, SecondPlayerSeesTheBoardTurnedRound) {
  expect_examples({
      {W, {"-47KI", "-67KI"}, "4758KI", "５八金左"},
      {W, {"-47KI", "-67KI"}, "6758KI", "５八金右"},
      {W, {"-47KI", "-57KI", "-67KI"}, "5758KI", "５八金直"},
      {W, {"-44GI", "-64GI", "-66GI"}, "4455GI", "５五銀左"},
      {W, {"-44GI", "-64GI", "-66GI"}, "6455GI", "５五銀右上"},
      {W, {"-44GI", "-64GI", "-66GI"}, "6655GI", "５五銀引"},
      {W, {"-51OU"}, "5152OU", "５二玉"},
  });
}

TEST(NotationAudit, DropsPromotionsAndTheSameSquare) {
  expect_examples({
      // 打 only when a piece on the board could go there too.
      {B, {"+53KI"}, "0052KI", "５二金打", {"+KI"}},
      {B, {"+41KI"}, "0052KI", "５二金", {"+KI"}},
      {B, {"+19KY"}, "0015KY", "１五香打", {"+KY"}},
      {B, {"+19KY", "+17FU"}, "0015KY", "１五香", {"+KY"}},
      {W, {"-11KA"}, "0055KA", "５五角打", {"-KA"}},
      {W, {"-21KE"}, "0033KE", "３三桂打", {"-KE"}},
      // 成 or 不成 exactly when the move could promote; a forced promotion is 成.
      {B, {"+12FU"}, "1211FU+", "１一歩成"},
      {B, {"+13KY"}, "1311KY+", "１一香成"},
      {B, {"+13KY"}, "1312KY", "１二香不成"},
      {B, {"+34KE"}, "3422KE+", "２二桂成"},
      {B, {"+32GI"}, "3243GI", "４三銀不成"},
      {B, {"+23GI"}, "2334GI", "３四銀不成"},
      {B, {"+34GI"}, "3445GI", "４五銀"},
      {W, {"-47GI"}, "4738GI+", "３八銀成"},
      {B, {"+32KI"}, "3222KI", "２二金"},
      // 同 with a full-width space, whatever follows.
      {B, {"+33NG", "-22KA"}, "3322NG", "同　成銀", {}, "22"},
      {B, {"+33NG", "+13NG", "-22KA"}, "1322NG", "同　成銀右", {}, "22"},
      {B, {"+24FU", "-23FU"}, "2423FU+", "同　歩成", {}, "23"},
      {W, {"-44GI", "-64GI", "+55FU"}, "6455GI", "同　銀右", {}, "55"},
  });
}

}  // namespace
}  // namespace sashirok::record
