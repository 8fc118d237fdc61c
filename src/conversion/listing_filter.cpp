#include "conversion/listing_filter.h"

#include <string>

#include "common/byte_string.h"
#include "conversion/item_reader.h"
#include "platform/listing_format.h"

namespace sashirok {

namespace {

std::string field_of(const StringStorage& storage, std::string_view item, listing::Field field,
                     Step step) {
  return substring(storage, item, field.at, field.count, step);
}

}  // namespace

void filter_item(Run& run, std::string_view item, std::string_view first_player_tag,
                 std::string_view second_player_tag) {
  const StringStorage& storage = run.storage;
  const std::string tag = field_of(storage, item, listing::kTagField, Step::write_header_line);
  if (tag == first_player_tag) run.channels.write_line(kKi2Channel, item, Step::write_header_line);
  if (tag == second_player_tag) run.channels.write_line(kKi2Channel, item, Step::write_header_line);

  constexpr Step step = Step::write_move_line;
  const std::string marker = field_of(storage, item, listing::kMarkerField, step);
  if (marker != listing::kFirstPlayerMarker && marker != listing::kSecondPlayerMarker) return;
  std::string line =
      concatenate(storage, marker, field_of(storage, item, listing::kMoveStartField, step), step);
  const std::string gap = field_of(storage, item, listing::kGapField, step);
  if (gap != listing::kGap) line = concatenate(storage, line, gap, step);
  line = concatenate(storage, line, field_of(storage, item, listing::kMoveRestField, step), step);
  run.channels.write_line(kKi2Channel, line, step);
}

void filter_listing(Run& run, std::string_view first_player_tag,
                    std::string_view second_player_tag) {
  while (!run.channels.at_end(kListingChannel, Step::test_listing_end)) {
    run.process.look_for_end();
    const std::string item = read_item(run, kListingChannel, Step::read_listing_item);
    filter_item(run, item, first_player_tag, second_player_tag);
  }
}

}  // namespace sashirok
