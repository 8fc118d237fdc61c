#include "record/kif_reader.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "record/notation.h"
#include "record/text_kit.h"

namespace sashirok::record {

namespace {

constexpr std::string_view kColon = "：";
constexpr std::string_view kFullWidthSpace = "　";

// The piece names of the move lines, promoted names first so that 成銀 is not
// read as a promotion word; the diagram's one-character forms (杏 圭 全) too.
constexpr std::array<std::pair<std::string_view, Piece>, 19> kPieceNames = {{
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
    {"王", Piece::king},
    {"と", Piece::tokin},
    {"杏", Piece::promoted_lance},
    {"圭", Piece::promoted_knight},
    {"全", Piece::promoted_silver},
    {"馬", Piece::horse},
    {"竜", Piece::dragon},
    {"龍", Piece::dragon},
}};

constexpr std::array<std::string_view, 9> kKanjiDigits = {"一", "二", "三", "四", "五",
                                                          "六", "七", "八", "九"};

// The words that end the main line where a move would stand.
constexpr std::array<std::string_view, 17> kEndings = {
    "投了",     "中断",     "千日手",   "詰み",     "不詰",      "持将棋",
    "切れ負け", "時間切れ", "反則勝ち", "反則負け", "入玉勝ち",  "宣言勝ち",
    "不戦勝",   "不戦敗",   "封じ手",   "引き分け", "打ち歩詰め"};

// The standard handicaps: the squares of the stronger player's (上手, white)
// pieces taken off.
struct Handicap {
  std::string_view name;
  std::vector<Square> taken;
};
const std::array<Handicap, 16> kHandicaps = {{
    {"平手", {}},
    {"香落ち", {{1, 1}}},
    {"右香落ち", {{9, 1}}},
    {"角落ち", {{2, 2}}},
    {"飛車落ち", {{8, 2}}},
    {"飛香落ち", {{8, 2}, {1, 1}}},
    {"二枚落ち", {{8, 2}, {2, 2}}},
    {"三枚落ち", {{8, 2}, {2, 2}, {1, 1}}},
    {"四枚落ち", {{8, 2}, {2, 2}, {1, 1}, {9, 1}}},
    {"五枚落ち", {{8, 2}, {2, 2}, {1, 1}, {9, 1}, {8, 1}}},
    {"左五枚落ち", {{8, 2}, {2, 2}, {1, 1}, {9, 1}, {2, 1}}},
    {"六枚落ち", {{8, 2}, {2, 2}, {1, 1}, {9, 1}, {8, 1}, {2, 1}}},
    {"左七枚落ち", {{8, 2}, {2, 2}, {1, 1}, {9, 1}, {8, 1}, {2, 1}, {3, 1}}},
    {"右七枚落ち", {{8, 2}, {2, 2}, {1, 1}, {9, 1}, {8, 1}, {2, 1}, {7, 1}}},
    {"八枚落ち", {{8, 2}, {2, 2}, {1, 1}, {9, 1}, {8, 1}, {2, 1}, {3, 1}, {7, 1}}},
    {"十枚落ち", {{8, 2}, {2, 2}, {1, 1}, {9, 1}, {8, 1}, {2, 1}, {3, 1}, {7, 1}, {4, 1}, {6, 1}}},
}};

// Most words are tried where another stands, and all are short: compared a
// byte at a time, most are told apart by their first byte or two.
bool starts(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t at = 0; at < word.size(); ++at)
    if (text[at] != word[at]) return false;
  return true;
}

bool take(std::string_view& text, std::string_view word) {
  if (!starts(text, word)) return false;
  text.remove_prefix(word.size());
  return true;
}

std::optional<Piece> take_piece(std::string_view& text) {
  for (const auto& [name, piece] : kPieceNames)
    if (take(text, name)) return piece;
  return std::nullopt;
}

// A digit 1-9 written in full width, in kanji or in ASCII. The three forms
// share no first byte, so the order they are tried in does not matter.
std::optional<int> take_digit(std::string_view& text) {
  if (text.empty()) return std::nullopt;
  if (text[0] >= '1' && text[0] <= '9') {
    const int digit = text[0] - '0';
    text.remove_prefix(1);
    return digit;
  }
  // Full-width １-９ are EF BC 91-99: one look instead of nine comparisons,
  // as most moves of a KIF record begin with two of them.
  if (text.size() >= 3 && text[0] == '\xEF' && text[1] == '\xBC' && text[2] >= '\x91' &&
      text[2] <= '\x99') {
    const int digit = static_cast<unsigned char>(text[2]) - 0x90;
    text.remove_prefix(3);
    return digit;
  }
  for (int digit = 1; digit <= 9; ++digit)
    if (take(text, kKanjiDigits[digit - 1])) return digit;
  return std::nullopt;
}

// A count in a hand: 二 to 十八; none for one.
std::optional<int> take_count(std::string_view& text) {
  int count = 0;
  if (take(text, "十")) count = 10;
  for (int digit = 1; digit <= 9; ++digit)
    if (take(text, kKanjiDigits[digit - 1])) return count + digit;
  return count > 0 ? std::optional<int>(count) : std::nullopt;
}

std::string_view skip_blanks(std::string_view text) {
  while (take(text, " ") || take(text, "\t") || take(text, kFullWidthSpace)) {
  }
  return text;
}

class KifReader {
 public:
  // Takes one line; false once the main line has ended.
  bool read_line(std::string_view line, int number);
  Record finish() &&;

 private:
  void read_header(std::string_view key, std::string_view value);
  void read_hand(Side side, std::string_view value);
  void read_board_row(std::string_view line);
  void read_move(int move_number, std::string_view body);
  void start_game();
  [[noreturn]] void fail(const std::string& what) const { throw MalformedRecord(line_, what); }

  int line_ = 0;
  std::string black_name_;
  std::string white_name_;
  std::optional<std::string> handicap_;
  std::optional<Side> turn_;
  Position diagram_;
  std::array<bool, 9> diagram_ranks_{};
  int diagram_rows_ = 0;
  int diagram_line_ = 0;
  int handicap_line_ = 0;
  std::optional<GameBuilder> game_;
  int last_number_ = 0;
  bool seen_game_ = false;       // a line of a game record: players, board, moves
  bool handicap_names_ = false;  // 下手 and 上手 instead of 先手 and 後手
  bool variations_ = false;
  bool comments_ = false;
};

bool KifReader::read_line(std::string_view line, int number) {
  line_ = number;
  line = trim_end(line);
  if (line.starts_with("変化：")) {
    variations_ = true;
    return false;
  }
  if (line.starts_with("*") && trim(line.substr(1)).size() > 0) comments_ = true;
  if (line.empty() || line[0] == '#' || line[0] == '*' || line[0] == '&') return true;

  // A move line: its number, blanks, then the move.
  std::string_view rest = line;
  while (take(rest, " ")) {
  }
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  if (digits > 0 && digits <= 9 &&
      (digits == rest.size() || skip_blanks(rest.substr(digits)).size() < rest.size() - digits)) {
    int move_number = 0;  // at most nine digits: no overflow
    for (std::size_t at = 0; at < digits; ++at) move_number = move_number * 10 + (rest[at] - '0');
    const std::string_view body = skip_blanks(rest.substr(digits));
    seen_game_ = true;
    if (line.ends_with('+')) variations_ = true;  // a move where a variation branches off
    for (const std::string_view ending : kEndings)
      if (starts(body, ending)) return false;
    read_move(move_number, body);
    return true;
  }
  if (game_) return true;

  if (line[0] == '|') {
    read_board_row(line);
    seen_game_ = true;
  } else if (const std::size_t colon = line.find(kColon); colon != std::string_view::npos) {
    read_header(trim(line.substr(0, colon)), trim(line.substr(colon + kColon.size())));
  } else if (line == "先手番" || line == "下手番") {
    turn_ = Side::black;
    seen_game_ = true;
  } else if (line == "後手番" || line == "上手番") {
    turn_ = Side::white;
    seen_game_ = true;
  } else if (line.starts_with("手数----")) {
    seen_game_ = true;
  }
  return true;
}

void KifReader::read_header(std::string_view key, std::string_view value) {
  if (key == "先手" || key == "後手") {
    (key == "先手" ? black_name_ : white_name_) = std::string(value);
  } else if (key == "下手" || key == "上手") {
    (key == "下手" ? black_name_ : white_name_) = std::string(value);
    handicap_names_ = true;
  } else if (key == "手合割") {
    handicap_ = std::string(value);
    handicap_line_ = line_;
  } else if (key == "先手の持駒" || key == "下手の持駒") {
    read_hand(Side::black, value);
  } else if (key == "後手の持駒" || key == "上手の持駒") {
    read_hand(Side::white, value);
  } else {
    return;  // 開始日時, 棋戦 and the like tell nothing of the game
  }
  seen_game_ = true;
}

void KifReader::read_hand(Side side, std::string_view value) {
  for (int kind = 0; kind < kHandKinds; ++kind)
    diagram_.set_in_hand(side, static_cast<Piece>(kind), 0);
  if (value == "なし") return;
  for (std::string_view rest = skip_blanks(value); !rest.empty(); rest = skip_blanks(rest)) {
    const std::optional<Piece> piece = take_piece(rest);
    if (!piece || *piece == Piece::king || is_promoted(*piece))
      fail(side_text(side) + "の持駒「" + std::string(value) + "」が読めません");
    const int count = take_count(rest).value_or(1);
    diagram_.set_in_hand(side, *piece, diagram_.in_hand(side, *piece) + count);
  }
}

void KifReader::read_board_row(std::string_view line) {
  std::string_view rest = line.substr(1);
  std::array<std::optional<Placed>, 9> row{};
  for (int field = 0; field < 9; ++field) {
    std::optional<Side> side;
    if (take(rest, " ") || take(rest, "^"))
      side = Side::black;
    else if (take(rest, "v"))
      side = Side::white;
    if (side && take(rest, "・")) continue;
    const std::optional<Piece> piece = side ? take_piece(rest) : std::nullopt;
    if (!piece) fail("盤面図の" + std::to_string(field + 1) + "マス目が読めません");
    row[field] = Placed{*side, *piece};
  }
  std::optional<int> rank;
  if (take(rest, "|")) rank = take_digit(rest);
  if (!rank) rank = diagram_rows_ + 1;
  if (*rank > 9 || diagram_ranks_[*rank - 1]) fail("盤面図の段が重なっています");
  if (diagram_rows_ == 0) diagram_line_ = line_;
  diagram_ranks_[*rank - 1] = true;
  ++diagram_rows_;
  for (int field = 0; field < 9; ++field) diagram_.put({9 - field, *rank}, row[field]);
}

void KifReader::start_game() {
  Position start;
  const bool handicapped = handicap_ && *handicap_ != "平手";
  if (diagram_rows_ > 0) {
    if (diagram_rows_ != 9) throw MalformedRecord(diagram_line_, "盤面図の段が九つありません");
    start = diagram_;
  } else if (handicap_) {
    const Handicap* found = nullptr;
    for (const Handicap& handicap : kHandicaps)
      if (handicap.name == *handicap_) found = &handicap;
    if (!found)
      throw MalformedRecord(handicap_line_, "手合割「" + *handicap_ + "」の盤面がわかりません");
    start = Position::standard();
    for (const Square square : found->taken) start.put(square, std::nullopt);
  } else {
    start = Position::standard();
  }
  start.set_to_move(turn_.value_or(handicapped ? Side::white : Side::black));
  game_.emplace(start);
}

void KifReader::read_move(int move_number, std::string_view body) {
  if (!game_)
    start_game();
  else if (move_number != last_number_ + 1)
    fail("手数が" + std::to_string(last_number_ + 1) + "ではなく" + std::to_string(move_number) +
         "です");
  last_number_ = move_number;

  // The move as written, for a message.
  const auto written = [body] { return std::string(body.substr(0, body.find(' '))); };
  std::string_view rest = body;
  Move move;
  if (take(rest, "同")) {
    if (!game_->last_destination()) fail("最初の手が「同」です");
    move.to = *game_->last_destination();
    rest = skip_blanks(rest);
  } else {
    const std::optional<int> file = take_digit(rest);
    const std::optional<int> rank = file ? take_digit(rest) : std::nullopt;
    if (!rank) fail("指し手「" + written() + "」の行き先が読めません");
    move.to = {*file, *rank};
  }
  const std::optional<Piece> piece = take_piece(rest);
  if (!piece) fail("指し手「" + written() + "」の駒が読めません");
  move.piece = *piece;
  const bool drop = take(rest, "打");
  if (!drop) {
    move.promotes = take(rest, "成");
    if (!move.promotes) take(rest, "不成");
  }
  if (take(rest, "(")) {
    const std::optional<int> file =
        rest.size() >= 3 && rest[2] == ')' ? take_digit(rest) : std::nullopt;
    const std::optional<int> rank = file ? take_digit(rest) : std::nullopt;
    if (!rank || !take(rest, ")") || drop) fail("指し手「" + written() + "」の移動元が読めません");
    move.from = Square{*file, *rank};
  }
  // What may follow: blanks, then the time spent; a + that marks a variation.
  if (!rest.empty() && !rest.starts_with(' ') && !rest.starts_with('\t') &&
      !rest.starts_with('+') && !rest.starts_with('(') && !rest.starts_with(kFullWidthSpace))
    fail("指し手「" + written() + "」が読めません");
  game_->play(move, line_);
}

Record KifReader::finish() && {
  // Random bytes, an empty file or text of another kind holds none of it.
  if (!seen_game_) throw MalformedRecord(0, "KIF の棋譜として読める行がありません");
  if (!game_) start_game();
  Record record = std::move(*game_).finish(std::move(black_name_), std::move(white_name_));
  if (handicap_ && *handicap_ != "平手" && diagram_rows_ == 0)
    record.handicap = *handicap_;
  else if (!handicap_ && handicap_names_ && diagram_rows_ == 0)
    record.handicap.emplace();
  record.variations = variations_;
  record.comments = comments_;
  return record;
}

}  // namespace

Record read_kif(std::string_view text) {
  KifReader reader;
  int number = 0;
  for (const std::string_view line : split_lines(text))
    if (!reader.read_line(line, ++number)) break;
  return std::move(reader).finish();
}

}  // namespace sashirok::record
