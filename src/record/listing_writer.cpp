/*
 * Writes a game as a Shift-JIS listing: a header line for each player, then a numbered line per
 * move. The layout goes by byte offset, so the move number is padded up to the marker field, and
 * header_line shifts a name that would put a marker there. make_listing plays the moves on its own
 * copy of the starting position, because a move's text depends on the board and on the destination
 * before it.
 */
#include "record/listing_writer.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "encoding/shift_jis.h"
#include "listing/listing_format.h"
#include "record/notation.h"
#include "record/text_kit.h"

namespace sashirok::record {

namespace {

// The texts of the old system's listing, in Shift-JIS.
constexpr std::string_view kBlackTag = listing::kFirstPlayerTag;
constexpr std::string_view kWhiteTag = listing::kSecondPlayerTag;
constexpr std::string_view kBlackMarker = listing::kFirstPlayerMarker;
constexpr std::string_view kWhiteMarker = listing::kSecondPlayerMarker;
constexpr std::string_view kMoveWord = "\x91\xE6";        // 第
constexpr std::string_view kMovesWord = "\x8E\xE8";       // 手
constexpr std::string_view kFullWidthComma = "\x81\x43";  // ，
constexpr std::string_view kLineEnd = "\r\n";

// The field counts from 1, so bytes 13-14 start at offset 12.
constexpr std::size_t kMarkerAt = listing::kMarkerField.at - 1;  // counted from 0
constexpr std::size_t kMoveTextMax = listing::kMoveField.count;

bool marker_at(std::string_view item, std::size_t at) {
  // The min keeps substr from throwing on a short item; the pair is then empty and matches no
  // marker.
  const std::string_view pair = item.substr(std::min(at, item.size()), 2);
  return pair == kBlackMarker || pair == kWhiteMarker;
}

// Bytes 1-12 of a move line, "第   1手" and blanks, put at the end of `out`
// (written in place: a record has one per move).
void append_move_number(std::string& out, int number) {
  char digits[16];
  const std::size_t count =
      static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
  const std::size_t width = std::max<std::size_t>(count, 4);
  const std::size_t length = kMoveWord.size() + width + kMovesWord.size();
  // Number 1 takes 2 + 4 + 2 = 8 bytes and gets four blanks. Nine digits would make 13, and the
  // blank count below would wrap round, so this stops before anything is appended.
  if (length > kMarkerAt) throw MalformedRecord(0, "指し手が多すぎます");
  out += kMoveWord;
  out.append(width - count, ' ');
  out.append(digits, count);
  out += kMovesWord;
  out.append(kMarkerAt - length, ' ');
}

}  // namespace

std::string header_line(std::string_view tag, std::string_view name) {
  std::string cleaned(name);
  // Done before trimming, so that a tab at either end goes too. The cast keeps the bytes of
  // multi-byte characters, 0x80 and up, from comparing as negative.
  for (char& byte : cleaned)
    if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) byte = ' ';
  std::string sjis = to_shift_jis(trim(cleaned));

  // A byte search is enough: the second byte of a Shift-JIS character is 0x40 or more, above both
  // of these.
  const bool comma = sjis.find(',') != std::string::npos;
  const bool quote = sjis.find('"') != std::string::npos;
  if (comma && quote) {
    for (std::size_t at; (at = sjis.find(',')) != std::string::npos;)
      sjis.replace(at, 1, kFullWidthComma);
  }
  std::string item = std::string(tag) + sjis;
  // Offsets are taken before the outer quotation marks go on. The pair may straddle two
  // characters, so the space goes before the one covering offset 12: in abcde＝｣ after the tag,
  // that is ＝, at offset 11.
  while (marker_at(item, kMarkerAt))
    item.insert(shift_jis::character_start(item, kMarkerAt), 1, ' ');
  return comma && !quote ? '"' + item + '"' : item;
}

Listing make_listing(const Record& record) {
  Listing listing;
  listing.bytes = header_line(kBlackTag, record.black_name) + std::string(kLineEnd);
  listing.bytes += header_line(kWhiteTag, record.white_name) + std::string(kLineEnd);

  // A move's line takes at most 29 bytes: its number, marker and text.
  listing.bytes.reserve(listing.bytes.size() + record.moves.size() * 32);
  Position position = record.start;
  std::optional<Square> previous;
  int number = 0;
  for (const Move& move : record.moves) {
    Ki2Move notation = ki2_move(position, move, previous);
    std::string text = ki2_shift_jis(notation);
    // Taken from the board, not from the number: in a handicap game move 1 is white's.
    const std::string_view marker = position.to_move() == Side::black ? kBlackMarker : kWhiteMarker;
    ++number;
    // ５二銀右上不成 is 14 bytes, and 10 without 不成. The full text is kept for the warning before the
    // action is cleared.
    if (text.size() > kMoveTextMax && notation.action == Action::no_promote) {
      const std::string full = ki2_text(notation);
      notation.action = Action::none;
      text = ki2_shift_jis(notation);
      listing.warnings.push_back(std::to_string(number) + "手目の " + full +
                                 " は12バイトを超えるので、「不成」を省いて " + ki2_text(notation) +
                                 " と書きました");
    }
    append_move_number(listing.bytes, number);
    listing.bytes += marker;
    listing.bytes += ' ';
    listing.bytes += text;
    listing.bytes += kLineEnd;
    // Played last, since the notation and the marker need the board before the move.
    position.play(move);
    previous = move.to;
  }
  return listing;
}

}  // namespace sashirok::record
