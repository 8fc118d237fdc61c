#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "listing/listing_format.h"
#include "platform/host_text.h"
#include "record/listing_writer.h"
#include "record/notation.h"
#include "record/record.h"
#include "record/text_kit.h"

// What the record library's fuzz targets share: a second reading of a listing,
// written apart from the writer, that finds each move again from its KI2
// text alone, and the checks every record that is read must pass.
namespace sashirok::record::fuzz {

using sashirok::fuzz::require;

inline bool same_move(const Move& a, const Move& b) {
  return a.from == b.from && a.to == b.to && a.piece == b.piece && a.promotes == b.promotes;
}

// Every move to `to` that `position` allows: from each square, with and
// without promotion, and each drop.
inline std::vector<Move> moves_to(const Position& position, Square to) {
  std::vector<Move> moves;
  for (int rank = 1; rank <= 9; ++rank)
    for (int file = 1; file <= 9; ++file) {
      const std::optional<Placed> placed = position.at({file, rank});
      if (!placed || placed->side != position.to_move() || !position.reaches({file, rank}, to))
        continue;
      for (const bool promotes : {false, true}) {
        const Move move{Square{file, rank}, to, placed->piece, promotes};
        if (position.check(move) == MoveFault::none) moves.push_back(move);
      }
    }
  for (int kind = 0; kind < kHandKinds; ++kind) {
    const Move move{std::nullopt, to, static_cast<Piece>(kind), false};
    if (position.check(move) == MoveFault::none) moves.push_back(move);
  }
  return moves;
}

// The move of `position` that KI2 text `text` (UTF-8) names: the only one
// whose notation is the text, or, for a text the writer shortened, the text
// with 不成. Nothing when no one move is named.
inline std::optional<Move> move_named(const Position& position, std::string_view text,
                                      std::optional<Square> previous_to) {
  std::optional<Square> to;
  if (text.starts_with("同")) to = previous_to;
  for (int rank = 1; rank <= 9 && !to; ++rank)
    for (int file = 1; file <= 9 && !to; ++file)
      if (text.starts_with(square_text({file, rank}))) to = Square{file, rank};
  if (!to) return std::nullopt;
  std::optional<Move> found;
  int matches = 0;
  for (const std::string& wanted : {std::string(text), std::string(text) + "不成"}) {
    for (const Move& move : moves_to(position, *to)) {
      if (ki2_text(ki2_move(position, move, previous_to)) != wanted) continue;
      found = move;
      ++matches;
    }
    if (matches > 0) break;
  }
  return matches == 1 ? found : std::nullopt;
}

// The listing of `record` read a second time: its two headers, then each move
// line's marker and text, each text naming exactly the move recorded. Also
// no move text is longer than the filter's field unless a warning says so.
inline void check_listing(const Record& record) {
  const Listing listing = make_listing(record);
  std::vector<std::string_view> lines = split_lines(listing.bytes);
  require(lines.size() == record.moves.size() + 2, "a listing line for each move");
  // A name with a comma is written in quotation marks.
  const auto header = [](std::string_view line, std::string_view tag) {
    return line.starts_with(tag) || (line.starts_with('"') && line.substr(1).starts_with(tag));
  };
  require(header(lines[0], listing::kFirstPlayerTag), "the first player's header");
  require(header(lines[1], listing::kSecondPlayerTag), "the second player's header");
  Position position = record.start;
  std::optional<Square> previous;
  std::size_t shortened = 0;
  for (std::size_t i = 0; i < record.moves.size(); ++i) {
    const std::string_view line = lines[i + 2];
    const std::size_t marker_at = listing::kMarkerField.at - 1;
    require(line.size() > marker_at + 3, "a move line holds a marker and a text");
    const std::string_view marker = line.substr(marker_at, 2);
    require(marker == (position.to_move() == Side::black ? listing::kFirstPlayerMarker
                                                         : listing::kSecondPlayerMarker),
            "the marker of the side to move");
    const std::string_view text = line.substr(marker_at + 3);
    require(text.size() <= listing::kMoveField.count, "a move text fits the filter's field");
    const std::string utf8 = platform::sjis_to_utf8(text);
    const std::string full = ki2_text(ki2_move(position, record.moves[i], previous));
    if (utf8 != full) ++shortened;
    const std::optional<Move> named = move_named(position, utf8, previous);
    require(named && same_move(*named, record.moves[i]), "the listing names each move again");
    position.play(record.moves[i]);
    previous = record.moves[i].to;
  }
  require(shortened == listing.warnings.size(), "a warning for each shortened move");
}

// A refusal names a line of the record, or none (0): a line of `text` as
// the readers cut it, or, when the bytes could not be read as text at all
// (`text` empty), a line of the bytes by their line feeds.
inline void check_refusal(const MalformedRecord& malformed, std::string_view text,
                          std::string_view bytes) {
  require(malformed.line() >= 0, "a refusal's line is not negative");
  std::size_t lines = split_lines(text).size();
  if (text.empty()) {
    lines = 1;
    for (const char byte : bytes) lines += byte == '\n';
  }
  require(static_cast<std::size_t>(malformed.line()) <= lines,
          "a refusal names a line that exists");
  require(std::string_view(malformed.what()).size() > 0, "a refusal says what is wrong");
}

}  // namespace sashirok::record::fuzz
