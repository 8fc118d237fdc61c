/*
 * Turns the text of a CSA record into a Record, one line at a time. read_csa numbers the lines and
 * hands them to a CsaReader, which cuts each at its commas and picks a handler by the statement's
 * first characters. Setup statements edit position_; the turn line starts game_ from it, and moves
 * then go to that builder, so setup must come before the turn line and moves after it. Text that
 * cannot be read throws MalformedRecord with the number in line_. finish() comes last and once,
 * since it moves the builder and the names out.
 */
#include "record/csa_reader.h"

#include <array>
#include <optional>
#include <string>

#include "record/notation.h"
#include "record/text_kit.h"

namespace sashirok::record {

namespace {

constexpr std::string_view kEncodingLine = "'CSA encoding=";

// piece_of casts an index in this table to Piece, so the codes must stay in the order of the
// enum's values.
constexpr std::array<std::string_view, kPieceKinds> kPieceCodes = {
    "FU", "KY", "KE", "GI", "KI", "KA", "HI", "OU", "TO", "NY", "NK", "NG", "UM", "RY"};

std::optional<Piece> piece_of(std::string_view code) {
  for (int kind = 0; kind < kPieceKinds; ++kind)
    if (kPieceCodes[kind] == code) return static_cast<Piece>(kind);
  return std::nullopt;
}

// "77" as a square; "00", the hand, as nothing.
std::optional<Square> square_of(std::string_view digits, bool& valid) {
  // `valid` tells the hand from an error, as both return nothing: "00" leaves it true, "7x" false.
  // "70" returns a square off the board with `valid` false, so callers must test the flag too.
  valid = digits.size() == 2 && digits[0] >= '0' && digits[0] <= '9' && digits[1] >= '0' &&
          digits[1] <= '9';
  if (!valid || digits == "00") return std::nullopt;
  const Square square{digits[0] - '0', digits[1] - '0'};
  valid = on_board(square);
  return square;
}

std::optional<Side> side_of(char sign) {
  if (sign == '+') return Side::black;
  if (sign == '-') return Side::white;
  return std::nullopt;
}

class CsaReader {
 public:
  // Takes one line; false once the first game has ended.
  bool read_line(std::string_view line, int number);
  Record finish() &&;

 private:
  void read_comment(std::string_view comment);
  void read_statement(std::string_view statement);
  void read_initial(std::string_view statement);
  void read_row(std::string_view statement);
  void read_pieces(std::string_view statement);
  void read_turn(Side side);
  void read_move(std::string_view statement);
  [[noreturn]] void fail(const std::string& what) const { throw MalformedRecord(line_, what); }
  // The builder has already been started from position_, so a later setup statement is refused
  // instead of being lost.
  void before_moves(std::string_view statement) const {
    if (game_) fail("開始局面の文「" + std::string(statement) + "」が指し手の後にあります");
  }

  int line_ = 0;
  std::string black_name_;
  std::string white_name_;
  Position position_;
  // position_ exists from the start, so this flag is what shows that a PI, P1 to P9, P+ or P-
  // statement was read.
  bool has_position_ = false;
  std::optional<Side> all_pieces_to_;  // 00AL: what is left goes to this hand
  std::optional<GameBuilder> game_;
  bool ended_ = false;
  bool handicap_ = false;  // pieces taken off the PI position
  bool comments_ = false;
};

bool CsaReader::read_line(std::string_view line, int number) {
  line_ = number;
  line = trim_end(line);
  if (line == "/") return false;
  // Once a % statement has ended the game, later lines are neither checked nor counted, comments
  // included.
  if (ended_ || line.empty()) return true;
  if (line[0] == '\'') {
    read_comment(line);
    return true;
  }
  // These lines and the names are handled before the split, so a comma in "N-Sato, Hanako" stays
  // in the name.
  if (line[0] == 'V' || line[0] == '$') return true;
  if (line.starts_with("N+") || line.starts_with("N-")) {
    (line[1] == '+' ? black_name_ : white_name_) = std::string(line.substr(2));
    return true;
  }
  while (!ended_) {
    // A comment after a comma runs to the line's end, commas and all:
    // "+7776FU,T0,'T0 ,'7776 ,'  1" as a program writes its thinking.
    if (const std::string_view rest = trim(line); rest.starts_with('\'')) {
      read_comment(rest);
      break;
    }
    const std::size_t comma = line.find(',');
    // Older servers pad a move with blanks before its time: "+7776FU  ,T0".
    read_statement(trim(line.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    // After a trailing comma the line is empty; read_statement ignores the empty statement and the
    // loop stops.
    line.remove_prefix(comma + 1);
  }
  return true;
}

// `comment` starts with its "'".
void CsaReader::read_comment(std::string_view comment) {
  // The encoding line says how the file is written, not what the game held.
  if (trim(comment.substr(1)).size() > 0 && !comment.starts_with(kEncodingLine)) comments_ = true;
}

void CsaReader::read_statement(std::string_view statement) {
  if (statement.empty()) return;
  if (statement.starts_with("PI")) return read_initial(statement);
  if (statement[0] == 'P' && statement.size() >= 2 && statement[1] >= '1' && statement[1] <= '9')
    return read_row(statement);
  if (statement.starts_with("P+") || statement.starts_with("P-")) return read_pieces(statement);
  // Only a sign standing alone is the turn line; with more behind it, the next test takes it as a
  // move.
  if (statement == "+" || statement == "-") return read_turn(*side_of(statement[0]));
  if (statement[0] == '+' || statement[0] == '-') return read_move(statement);
  if (statement[0] == 'T') return;
  if (statement[0] == '%') {
    ended_ = true;
    return;
  }
  fail("読めない文「" + std::string(statement) + "」があります");
}

void CsaReader::read_initial(std::string_view statement) {
  before_moves(statement);
  // Starting afresh from the standard position drops whatever earlier rows or pieces had set up.
  position_ = Position::standard();
  has_position_ = true;
  handicap_ = false;
  // Groups of four bytes: "PI82HI22KA" takes off 82HI, then 22KA. The size check inside must come
  // before remove_prefix(4).
  for (std::string_view rest = statement.substr(2); !rest.empty(); rest.remove_prefix(4)) {
    if (rest.size() < 4) fail("PI の後の「" + std::string(rest) + "」が読めません");
    bool valid = false;
    const std::optional<Square> square = square_of(rest.substr(0, 2), valid);
    const std::optional<Piece> piece = piece_of(rest.substr(2, 2));
    if (!valid || !square || !piece)
      fail("PI の後の「" + std::string(rest.substr(0, 4)) + "」が読めません");
    // A square named twice is refused here as well, because the first group has already emptied
    // it.
    const std::optional<Placed> placed = position_.at(*square);
    if (!placed || placed->piece != *piece)
      fail("平手の" + square_text(*square) + "に" + piece_text(*piece) + "はないので落とせません");
    position_.put(*square, std::nullopt);
    handicap_ = true;
  }
}

void CsaReader::read_row(std::string_view statement) {
  before_moves(statement);
  const int rank = statement[1] - '0';
  // Nine fields of three bytes; writers may leave off the blank after a last " *".
  std::string row(statement.substr(2));
  if (row.size() > 27 && trim(std::string_view(row).substr(27)).size() > 0)
    fail("P" + std::to_string(rank) + " の行が長すぎます");
  // Pads a row of 26 bytes to 27 and cuts surplus blanks, so every field below has three bytes. A
  // row short by a whole field still fails, as three blanks are no piece.
  row.resize(27, ' ');
  for (int field = 0; field < 9; ++field) {
    const std::string_view text = std::string_view(row).substr(field * 3, 3);
    // Fields run from file 9 down to file 1: field 0 of P7 is square 97.
    const Square square{9 - field, rank};
    if (text == " * ") {
      position_.put(square, std::nullopt);
      continue;
    }
    const std::optional<Side> side = side_of(text[0]);
    const std::optional<Piece> piece = piece_of(text.substr(1));
    if (!side || !piece)
      fail("P" + std::to_string(rank) + " の「" + std::string(text) + "」が読めません");
    position_.put(square, Placed{*side, *piece});
  }
  has_position_ = true;
}

void CsaReader::read_pieces(std::string_view statement) {
  before_moves(statement);
  const Side side = *side_of(statement[1]);
  for (std::string_view rest = statement.substr(2); !rest.empty();
       rest.remove_prefix(std::min<std::size_t>(4, rest.size()))) {
    const std::string group(rest.substr(0, 4));
    bool valid = false;
    const std::optional<Square> square = square_of(rest.substr(0, 2), valid);
    // `valid` is tested first because it proves two digits are present; substr(2, 2) would throw
    // std::out_of_range on a shorter rest.
    if (valid && !square && rest.substr(2, 2) == "AL" && rest.size() >= 4) {
      // Only noted here, because later statements may still place pieces; read_turn does the
      // sharing out.
      all_pieces_to_ = side;
      continue;
    }
    const std::optional<Piece> piece =
        rest.size() >= 4 ? piece_of(rest.substr(2, 2)) : std::nullopt;
    if (!valid || !piece) fail("「" + group + "」が駒の置き場所として読めません");
    if (!square) {
      if (*piece == Piece::king || is_promoted(*piece))
        fail(piece_text(*piece) + "は持駒にできません");
      // Each group adds one piece, so "00FU00FU" puts two pawns in hand.
      position_.set_in_hand(side, *piece, position_.in_hand(side, *piece) + 1);
    } else {
      if (position_.at(*square)) fail(square_text(*square) + "にはもう駒があります");
      position_.put(*square, Placed{side, *piece});
    }
  }
  has_position_ = true;
}

void CsaReader::read_turn(Side side) {
  if (game_) fail("手番の行が二つあります");
  if (!has_position_) fail("手番の前に開始局面がありません");
  if (all_pieces_to_) {
    for (int kind = 0; kind < kHandKinds; ++kind) {
      const Piece piece = static_cast<Piece>(kind);
      // With one gold on the board and a set of four, three go to the hand. The loop covers only
      // the kinds a hand can hold, so a king is not dealt out.
      const int left = set_count(piece) - position_.count(piece);
      if (left > 0)
        position_.set_in_hand(*all_pieces_to_, piece,
                              position_.in_hand(*all_pieces_to_, piece) + left);
    }
  }
  // The side must be set before the builder is made from position_.
  position_.set_to_move(side);
  game_.emplace(position_);
}

void CsaReader::read_move(std::string_view statement) {
  if (!game_) fail("指し手の前に手番の行がありません");
  bool from_valid = false;
  bool to_valid = false;
  // A move is seven bytes: sign, origin, destination, piece. At another length both flags stay
  // false and the check below refuses it. An empty `from` with a true flag is a drop, as in
  // "+0045KA"; an empty `to` is an error.
  const std::optional<Square> from =
      statement.size() == 7 ? square_of(statement.substr(1, 2), from_valid) : std::nullopt;
  const std::optional<Square> to =
      statement.size() == 7 ? square_of(statement.substr(3, 2), to_valid) : std::nullopt;
  const std::optional<Piece> piece =
      statement.size() == 7 ? piece_of(statement.substr(5, 2)) : std::nullopt;
  if (!from_valid || !to_valid || !to || !piece)
    fail("指し手「" + std::string(statement) + "」が読めません");
  const Side side = *side_of(statement[0]);
  if (side != game_->position().to_move())
    fail("指し手「" + std::string(statement) + "」は" + side_text(side) + "の手ですが、" +
         side_text(game_->position().to_move()) + "の番です");

  // The record names the piece as it stands after the move.
  Move move{from, *to, *piece, false};
  if (from) {
    // For "+8822UM" a bishop stands on 88 and promotes to UM, so the move becomes a bishop's with
    // promotes set. A horse already on 88 equals the written piece and moves without promoting.
    // Other mismatches go to play() as written.
    const std::optional<Placed> mover = game_->position().at(*from);
    if (mover && mover->piece != *piece && can_promote(mover->piece) &&
        promoted(mover->piece) == *piece) {
      move.piece = mover->piece;
      move.promotes = true;
    }
  }
  game_->play(move, line_);
}

Record CsaReader::finish() && {
  if (!game_) {
    line_ = 0;
    fail(has_position_ ? "手番の行がありません" : "開始局面がありません");
  }
  Record record = std::move(*game_).finish(std::move(black_name_), std::move(white_name_));
  // PI shows that pieces were taken off but gives no name for the handicap, so the value is left
  // empty.
  if (handicap_) record.handicap.emplace();
  record.comments = comments_;
  return record;
}

}  // namespace

Record read_csa(std::string_view text) {
  CsaReader reader;
  int number = 0;
  for (const std::string_view line : split_lines(text))
    if (!reader.read_line(line, ++number)) break;
  return std::move(reader).finish();
}

}  // namespace sashirok::record
