/*
 * Turns a stream of moves into a checked game record, and board faults into Japanese messages. The
 * builder holds a running position beside the record: each move is checked against that position,
 * then played on it and appended to the list. An odd starting position only adds a warning, while
 * a refused move throws with its line and move number. Finishing hands the record over, so it
 * comes last.
 */
#include "record/record.h"

#include "record/notation.h"

namespace sashirok::record {

namespace {

// Three bytes are one full-width digit in UTF-8, so a square written ７六 gives ７筋.
std::string file_text(Square square) { return square_text(square).substr(0, 3) + "筋"; }

// `position` must be the one before the move, since its side to move is named as the player at
// fault.
std::string fault_text(MoveFault fault, const Position& position, const Move& move) {
  const std::string side = side_text(position.to_move());
  const std::string piece = piece_text(move.piece);
  const std::string to = square_text(move.to);
  // A drop has no origin, so `from` stays empty.
  const std::string from = move.from ? square_text(*move.from) : std::string();
  switch (fault) {
    case MoveFault::none:
      break;
    case MoveFault::no_piece:
      return from + "に駒がありません";
    case MoveFault::not_own_piece:
      return from + "の駒は" + side + "の駒ではありません";
    case MoveFault::wrong_piece:
      // Both dereferences rely on this fault being given only for a move from an occupied square.
      return from + "の駒は" + piece_text(position.at(*move.from)->piece) + "で、" + piece +
             "ではありません";
    case MoveFault::cannot_move_so:
      return piece + "は" + from + "から" + to + "へは動けません";
    case MoveFault::path_blocked:
      return from + "から" + to + "までの間に駒があります";
    case MoveFault::captures_own:
      return to + "には" + side + "の駒があります";
    case MoveFault::captures_king:
      return to + "の玉は取れません";
    case MoveFault::cannot_promote:
      return move.from ? piece + "は" + from + "から" + to + "への手では成れません"
                       : "打つ駒は成れません";
    case MoveFault::must_promote:
      return piece + "は" + to + "で成らないと、その先動けません";
    case MoveFault::drop_on_piece:
      return to + "には駒があるので打てません";
    case MoveFault::not_in_hand:
      return side + "の持駒に" + piece + "がありません";
    case MoveFault::second_pawn:
      return "二歩です（" + file_text(move.to) + "に" + side + "の歩があります）";
    case MoveFault::stuck_drop:
      return piece + "を" + to + "に打つと、その先動けません";
  }
  return {};
}

std::string start_fault_text(const PositionFault& fault, const Position& position) {
  using Kind = PositionFault::Kind;
  // The board is looked up only for a square on it; otherwise `side` below stays empty.
  const std::optional<Placed> placed =
      on_board(fault.square) ? position.at(fault.square) : std::optional<Placed>();
  const std::string side = placed ? side_text(placed->side) : std::string();
  switch (fault.kind) {
    case Kind::none:
      break;
    case Kind::too_many:
      return "開始局面の" + piece_text(fault.piece) + "が多すぎます";
    case Kind::two_kings:
      return "開始局面に" + side + "の玉が二枚あります";
    case Kind::stuck_piece:
      return "開始局面の" + square_text(fault.square) + "の" + piece_text(fault.piece) +
             "はその先動けません";
    case Kind::second_pawn:
      return "開始局面の" + file_text(fault.square) + "に" + side + "の歩が二枚あります";
  }
  return {};
}

}  // namespace

std::string side_text(Side side) { return side == Side::black ? "先手" : "後手"; }

GameBuilder::GameBuilder(const Position& start) : position_(start) {
  const PositionFault fault = start.check_start();
  if (fault.kind != PositionFault::Kind::none)
    record_.warnings.push_back(start_fault_text(fault, start) +
                               "（対局では現れない局面ですが、そのまま読みます）");
  // Stays as given while `position_` moves on with each play.
  record_.start = start;
}

void GameBuilder::play(const Move& move, int line) {
  const MoveFault fault = position_.check(move);
  // Thrown before anything changes, so position and list still agree. With no moves played yet,
  // the message begins 1手目.
  if (fault != MoveFault::none)
    throw MalformedRecord(
        line, std::to_string(moves_played() + 1) + "手目: " + fault_text(fault, position_, move));
  position_.play(move);
  record_.moves.push_back(move);
}

// Empty until a first move has been played.
std::optional<Square> GameBuilder::last_destination() const {
  if (record_.moves.empty()) return std::nullopt;
  return record_.moves.back().to;
}

Record GameBuilder::finish(std::string black_name, std::string white_name) && {
  record_.black_name = std::move(black_name);
  record_.white_name = std::move(white_name);
  // A member is not moved out implicitly; without std::move the whole record would be copied.
  return std::move(record_);
}

}  // namespace sashirok::record
