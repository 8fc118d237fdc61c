#pragma once
#include <optional>
#include <string>

#include "record/board.h"

// KI2 move notation by the Japan Shogi Association's rules: destination,
// piece, relative position, movement, then 成, 不成 or 打 (５二銀右上成).
// Texts are UTF-8.
namespace sashirok::record {

// Where the moving piece stands, told only when another piece of the same
// kind could also move to the square.
enum class Place { none, right, left, straight };       // 右 左 直
enum class Motion { none, up, sideways, down };         // 上 寄 引
enum class Action { none, promote, no_promote, drop };  // 成 不成 打

struct Ki2Move {
  bool same_square = false;  // 同: the destination of the move before
  Square to;
  Piece piece;
  Place place = Place::none;
  Motion motion = Motion::none;
  Action action = Action::none;
  friend bool operator==(const Ki2Move&, const Ki2Move&) = default;
};

// How `move`, which `before` allows, is written. `previous_to` is the
// destination of the move played just before it, if there was one.
//
// Another piece counts as a rival when it could move to the same square by
// its way of moving, even if the move would leave its king in check. The
// movement word comes first and stands alone when it tells the pieces apart;
// else the position word, when it does; else both. Gold-like pieces, silvers,
// knights and kings stand right or left of the destination (直 when straight
// below it; a king straight above it is 直引 when others move back too).
// Rooks, bishops, dragons and horses stand right or left of all the others;
// where more than two could go and that does not tell, right or left of those
// that move alike, with the movement (竜右引), and the one between two that
// move alike, on the destination's file, is 直 moving up and 直引 moving back.
// Two of them never take 直. 右 and 左 are as the moving side sees the board.
Ki2Move ki2_move(const Position& before, const Move& move, std::optional<Square> previous_to);

// The notation's text: "５二銀右上成", "同　成銀", "５五角打".
std::string ki2_text(const Ki2Move& move);
// The same text in Shift-JIS, as to_shift_jis gives it, from texts
// converted once: a listing has one per move.
std::string ki2_shift_jis(const Ki2Move& move);

// "７六" for file 7, rank 6.
std::string square_text(Square square);
// The piece's name in notation: 歩 香 桂 銀 金 角 飛 玉 と 成香 成桂 成銀 馬 竜.
std::string piece_text(Piece piece);

}  // namespace sashirok::record
