#include "conversion/listing_filter.h"

#include <string>

#include "common/byte_string.h"
#include "conversion/item_reader.h"

namespace sashirok {

namespace {

constexpr std::string_view kFirstPlayerMarker = "\x81\xA3";   // ▲
constexpr std::string_view kSecondPlayerMarker = "\x81\xA4";  // ▽
constexpr std::string_view kGap = "\x20\x20";                 // two spaces

// Byte ranges of a listing item, as (position, count).
constexpr long kTagAt = 1, kTagCount = 6;
constexpr long kMarkerAt = 13, kMarkerCount = 2;
constexpr long kMoveAt = 16, kMoveCount = 6;
constexpr long kGapAt = 22, kGapCount = 2;
constexpr long kMoveRestAt = 24, kMoveRestCount = 4;

}  // namespace

void filter_item(Run& run, std::string_view item, std::string_view first_player_tag,
                 std::string_view second_player_tag) {
  const StringStorage& storage = run.storage;
  const std::string tag = substring(storage, item, kTagAt, kTagCount, Step::write_header_line);
  if (tag == first_player_tag) run.channels.write_line(kKi2Channel, item, Step::write_header_line);
  if (tag == second_player_tag) run.channels.write_line(kKi2Channel, item, Step::write_header_line);

  constexpr Step step = Step::write_move_line;
  const std::string marker = substring(storage, item, kMarkerAt, kMarkerCount, step);
  if (marker != kFirstPlayerMarker && marker != kSecondPlayerMarker) return;
  std::string line =
      concatenate(storage, marker, substring(storage, item, kMoveAt, kMoveCount, step), step);
  const std::string gap = substring(storage, item, kGapAt, kGapCount, step);
  if (gap != kGap) line = concatenate(storage, line, gap, step);
  line =
      concatenate(storage, line, substring(storage, item, kMoveRestAt, kMoveRestCount, step), step);
  run.channels.write_line(kKi2Channel, line, step);
}

void filter_listing(Run& run, std::string_view first_player_tag,
                    std::string_view second_player_tag) {
  std::string item;
  while (!run.channels.at_end(kListingChannel, Step::test_listing_end)) {
    read_item(run, kListingChannel, Step::read_listing_item, item);
    filter_item(run, item, first_player_tag, second_player_tag);
  }
}

}  // namespace sashirok
