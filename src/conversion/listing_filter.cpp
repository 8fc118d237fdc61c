#include "conversion/listing_filter.h"

#include <string>

#include "conversion/item_reader.h"
#include "listing/listing_format.h"
#include "run/byte_string.h"

namespace sashirok {

namespace {

// The field as substring gives it, with the same claim on the string space,
// but without a string of its own: the filter meets every item of the listing.
std::string_view field_of(const StringStorage& storage, std::string_view item, listing::Field field,
                          Step step) {
  const auto from = static_cast<std::size_t>(field.at - 1);
  if (from >= item.size()) return {};
  const std::string_view part = item.substr(from, static_cast<std::size_t>(field.count));
  storage.claim(part.size(), step);
  return part;
}

// Fields are a few bytes long: compared here, they cost less than a call.
bool same_bytes(std::string_view field, std::string_view text) {
  if (field.size() != text.size()) return false;
  for (std::size_t i = 0; i < field.size(); ++i)
    if (field[i] != text[i]) return false;
  return true;
}

// The move line as concatenate builds it, with the same claims, in a buffer
// that the marker and the move field always fit.
class MoveLine {
 public:
  MoveLine(const StringStorage& storage, Step step) : storage_(storage), step_(step) {}
  void add(std::string_view part) {
    storage_.claim(length_ + part.size(), step_);
    part.copy(bytes_ + length_, part.size());
    length_ += part.size();
  }
  std::string_view text() const { return {bytes_, length_}; }

 private:
  const StringStorage& storage_;
  Step step_;
  char bytes_[listing::kMarkerField.count + listing::kMoveField.count];
  std::size_t length_ = 0;
};

}  // namespace

void filter_item(Run& run, std::string_view item, std::string_view first_player_tag,
                 std::string_view second_player_tag) {
  const StringStorage& storage = run.storage;
  const std::string_view tag = field_of(storage, item, listing::kTagField, Step::write_header_line);
  if (same_bytes(tag, first_player_tag))
    run.channels.write_line(kKi2Channel, item, Step::write_header_line);
  if (same_bytes(tag, second_player_tag))
    run.channels.write_line(kKi2Channel, item, Step::write_header_line);

  constexpr Step step = Step::write_move_line;
  const std::string_view marker = field_of(storage, item, listing::kMarkerField, step);
  if (!same_bytes(marker, listing::kFirstPlayerMarker) &&
      !same_bytes(marker, listing::kSecondPlayerMarker))
    return;
  MoveLine line(storage, step);
  line.add(marker);
  line.add(field_of(storage, item, listing::kMoveStartField, step));
  const std::string_view gap = field_of(storage, item, listing::kGapField, step);
  if (!same_bytes(gap, listing::kGap)) line.add(gap);
  line.add(field_of(storage, item, listing::kMoveRestField, step));
  run.channels.write_line(kKi2Channel, line.text(), step);
}

void filter_listing(Run& run, std::string_view first_player_tag,
                    std::string_view second_player_tag) {
  std::string buffer;
  while (!run.channels.at_end(kListingChannel, Step::test_listing_end)) {
    run.process.look_for_end();
    const std::string_view item = read_item(run, kListingChannel, Step::read_listing_item, buffer);
    filter_item(run, item, first_player_tag, second_player_tag);
  }
}

}  // namespace sashirok
