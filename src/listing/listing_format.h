#pragma once
#include <string_view>

// The listing that the host tool writes and the listing filter reads: one
// item a line, header items tagged with a player, move items with a marker
// and the move text at fixed bytes. The tool and the system both hold to
// these facts, so they stand here once.
namespace sashirok::listing {

// The first six bytes of a header item.
inline constexpr std::string_view kFirstPlayerTag = "\x90\xE6\x8E\xE8\x81\x46";   // 先手：
inline constexpr std::string_view kSecondPlayerTag = "\x8C\xE3\x8E\xE8\x81\x46";  // 後手：

// What bytes 13-14 of a move item hold.
inline constexpr std::string_view kFirstPlayerMarker = "\x81\xA3";   // ▲
inline constexpr std::string_view kSecondPlayerMarker = "\x81\xA4";  // ▽

// Two spaces at bytes 22-23 are dropped from the move text; anything else
// there is kept.
inline constexpr std::string_view kGap = "\x20\x20";

// A range of bytes of an item, counted from 1 as the byte strings count.
struct Field {
  long at;
  long count;
  constexpr long end() const { return at + count; }  // the byte after it
};

inline constexpr Field kTagField{1, 6};
inline constexpr Field kMarkerField{13, 2};
// The move field, bytes 16-27, after the marker and one byte between: the
// move text as it is kept, in three pieces around the gap.
inline constexpr Field kMoveField{16, 12};
inline constexpr Field kMoveStartField{16, 6};
inline constexpr Field kGapField{22, 2};
inline constexpr Field kMoveRestField{24, 4};

static_assert(kTagField.count == static_cast<long>(kFirstPlayerTag.size()) &&
              kTagField.count == static_cast<long>(kSecondPlayerTag.size()));
static_assert(kMarkerField.count == static_cast<long>(kFirstPlayerMarker.size()) &&
              kMarkerField.count == static_cast<long>(kSecondPlayerMarker.size()));
static_assert(kMarkerField.end() + 1 == kMoveField.at);
static_assert(kMoveStartField.at == kMoveField.at && kMoveStartField.end() == kGapField.at &&
              kGapField.end() == kMoveRestField.at && kMoveRestField.end() == kMoveField.end());
static_assert(kGapField.count == static_cast<long>(kGap.size()));

}  // namespace sashirok::listing
