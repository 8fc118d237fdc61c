#pragma once
#include <string_view>

#include "run/run.h"

// The listing filter: turns the listing's items into the lines of the KI2
// record, one item at a time.
namespace sashirok {

// The conversion run opens the listing and the KI2 record on these channels.
inline constexpr int kListingChannel = 1;
inline constexpr int kKi2Channel = 2;

// Writes to the KI2 record the lines that one item yields: the whole item
// when bytes 1-6 are a header tag, then the move line when bytes 13-14 are a
// move marker.
void filter_item(Run& run, std::string_view item, std::string_view first_player_tag,
                 std::string_view second_player_tag);

// Reads the listing item by item until its end and filters each item. Closes
// no channel.
void filter_listing(Run& run, std::string_view first_player_tag,
                    std::string_view second_player_tag);

}  // namespace sashirok
