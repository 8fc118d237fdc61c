#pragma once
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "record/board.h"

// A game record as the readers give it: the players, the starting position
// and the main line of moves, each move checked against the board, and what
// else the record held that a listing has no place for.
namespace sashirok::record {

struct Record {
  std::string black_name;  // 先手, or 下手 in a handicap game; UTF-8 as written
  std::string white_name;  // 後手, or 上手
  Position start;
  std::vector<Move> moves;
  // A handicap game: the handicap's name (香落ち), empty when the record
  // names none (only 下手 and 上手, or pieces taken off a CSA PI line).
  std::optional<std::string> handicap;
  bool variations = false;
  bool comments = false;
  // Japanese (UTF-8): a starting position no game reaches, read as it is.
  std::vector<std::string> warnings;
};

// A record that is not a game the readers can read: the line (from 1; 0 when
// no one line is at fault) and what is wrong, in Japanese (UTF-8).
class MalformedRecord : public std::exception {
 public:
  MalformedRecord(int line, std::string what) : line_(line), what_(std::move(what)) {}
  int line() const { return line_; }
  const char* what() const noexcept override { return what_.c_str(); }
  // The whole text: a quoted record line may hold a NUL, where what() ends.
  const std::string& message() const { return what_; }

 private:
  int line_;
  std::string what_;
};

// Builds a record's game move by move, refusing what the board does not allow.
class GameBuilder {
 public:
  // Any position can start a record (composed problems put pieces where no
  // game could); one that no game reaches is warned of, not refused.
  explicit GameBuilder(const Position& start);

  // Checks `move` (the record's line `line`) and plays it.
  void play(const Move& move, int line);

  const Position& position() const { return position_; }
  std::optional<Square> last_destination() const;
  int moves_played() const { return static_cast<int>(record_.moves.size()); }

  Record finish(std::string black_name, std::string white_name) &&;

 private:
  Record record_;
  Position position_;
};

// "先手" or "後手".
std::string side_text(Side side);

}  // namespace sashirok::record
