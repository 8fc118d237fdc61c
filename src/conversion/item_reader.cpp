#include "conversion/item_reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

#include "encoding/shift_jis.h"
#include "run/run_failure.h"

namespace sashirok {

namespace {

constexpr unsigned char kNul = 0x00;
constexpr unsigned char kTab = 0x09;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kSpace = 0x20;
constexpr unsigned char kQuote = 0x22;
constexpr unsigned char kComma = 0x2C;

unsigned char byte_at(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

// The bytes of the character at `at`: 1 or 2, or 0 at the end of the bytes.
// Item shaping ends the bytes before a last lead byte without its partner,
// so that byte is never part of an item, where other units keep it as a
// character of its own. Written out here rather than through the kit's
// calls: shaping walks every character of the listing.
std::size_t width_at(std::string_view bytes, std::size_t at) {
  if (at >= bytes.size()) return 0;
  if (!shift_jis::is_lead_byte(byte_at(bytes, at))) return 1;
  return at + 1 < bytes.size() ? 2 : 0;
}

bool is_full_width_space(std::string_view bytes, std::size_t at, std::size_t width) {
  return width == 2 && bytes[at] == shift_jis::kFullWidthSpace[0] &&
         bytes[at + 1] == shift_jis::kFullWidthSpace[1];
}

// Whether a character starts at byte `at`: counted from the start, lead
// bytes pair off with the byte after them, so the lead bytes right before
// `at` tell it by their number.
bool starts_character(std::string_view bytes, std::size_t at) {
  std::size_t leads = 0;
  while (leads < at && shift_jis::is_lead_byte(byte_at(bytes, at - leads - 1))) ++leads;
  return leads % 2 == 0;
}

// Spaces, tabs, LFs and full-width spaces: what is skipped before an item
// and after its closing quotation mark.
bool is_leading_blank(std::string_view bytes, std::size_t at, std::size_t width) {
  if (width == 1) {
    const unsigned char byte = byte_at(bytes, at);
    return byte == kSpace || byte == kTab || byte == kLf;
  }
  return is_full_width_space(bytes, at, width);
}

// The first character at or after `at` that is not a leading blank.
std::size_t skip_leading_blanks(std::string_view bytes, std::size_t at) {
  for (std::size_t width; (width = width_at(bytes, at)) != 0 && is_leading_blank(bytes, at, width);)
    at += width;
  return at;
}

// Whether the character at `at` is the single byte `byte`.
bool is_byte(std::string_view bytes, std::size_t at, std::size_t width, unsigned char byte) {
  return width == 1 && byte_at(bytes, at) == byte;
}

// After a closing quotation mark: 0x20 bytes, then a comma, or a CR with the
// LF after it, is the delimiter; any other byte starts the next item.
void consume_after_closing_quote(Channels& channels, int channel, Step step) {
  auto next = channels.peek_byte(channel, step);
  while (next && *next == kSpace) {
    channels.skip_byte(channel);
    next = channels.peek_byte(channel, step);
  }
  if (!next) return;
  if (*next == kComma) {
    channels.skip_byte(channel);
  } else if (*next == kCr) {
    channels.skip_byte(channel);
    const auto after = channels.peek_byte(channel, step);
    if (after && *after == kLf) channels.skip_byte(channel);
  }
}

}  // namespace

ShapedItem shape_item(std::string_view raw) {
  ShapedItem shaped;
  std::size_t at = skip_leading_blanks(raw, 0);
  std::size_t width = width_at(raw, at);

  if (is_byte(raw, at, width, kQuote)) {
    shaped.start = at + 1;
    at = shaped.start;
    while ((width = width_at(raw, at)) != 0 && !is_byte(raw, at, width, kQuote)) at += width;
    shaped.length = at - shaped.start;
    if (width != 0) {
      at = skip_leading_blanks(raw, at + 1);
      width = width_at(raw, at);
    }
  } else if (raw.find(static_cast<char>(kComma), at) == std::string_view::npos) {
    // No comma byte at all, as in every item the raw scan gives unquoted:
    // the item runs to the end, and only its last characters need knowing.
    const std::size_t size = raw.size();
    const bool lone_last = at < size && shift_jis::is_lead_byte(byte_at(raw, size - 1)) &&
                           starts_character(raw, size - 1);
    const std::size_t end = lone_last ? size - 1 : size;
    std::size_t kept_end = end;
    while (kept_end > at) {
      if (starts_character(raw, kept_end - 1)) {
        if (byte_at(raw, kept_end - 1) != kSpace) break;
        kept_end -= 1;
      } else {
        if (!is_full_width_space(raw, kept_end - 2, 2)) break;
        kept_end -= 2;
      }
    }
    shaped.start = at;
    shaped.length = kept_end - at;
    at = end;
    width = 0;
  } else {
    shaped.start = at;
    // Whole characters up to the comma or the end, trimmed of blanks by
    // characters as they are walked; plain bytes first, as most are.
    std::size_t kept_end = at;
    const std::size_t size = raw.size();
    for (width = 0; at < size;) {
      const unsigned char byte = byte_at(raw, at);
      if (byte < 0x80) {
        if (byte == kComma) {
          width = 1;
          break;
        }
        ++at;
        if (byte != kSpace) kept_end = at;
      } else if (!shift_jis::is_lead_byte(byte)) {
        kept_end = ++at;
      } else if (at + 1 < size) {
        at += 2;
        if (!is_full_width_space(raw, at - 2, 2)) kept_end = at;
      } else {
        break;  // a last lead byte without its partner
      }
    }
    shaped.length = kept_end - shaped.start;
  }
  shaped.follower_start = at;
  shaped.follower_length = width;
  return shaped;
}

namespace {

// Eight bytes at a time: a mark in the top bit of each byte of `word` that
// is `byte`. Marks above the first may be wrong, the first never is.
constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t marks_of(std::uint64_t word, unsigned char byte) {
  const std::uint64_t x = word ^ (kOnes * byte);
  return (x - kOnes) & ~x & (kOnes << 7);
}

// The length of the run of plain bytes at the start of `bytes`, up to the
// first byte that ends one in the unquoted scan: NUL, LF, CR or a comma.
std::size_t plain_run(std::string_view bytes) {
  std::size_t length = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; length + sizeof(std::uint64_t) <= bytes.size(); length += sizeof(std::uint64_t)) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + length, sizeof word);
      const std::uint64_t marks =
          marks_of(word, kNul) | marks_of(word, kLf) | marks_of(word, kCr) | marks_of(word, kComma);
      if (marks != 0) return length + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
    }
  }
  for (; length < bytes.size(); ++length) {
    const unsigned char byte = byte_at(bytes, length);
    if (byte == kNul || byte == kLf || byte == kCr || byte == kComma) break;
  }
  return length;
}

// The raw scan into `raw`. Bytes are taken from the channel's buffer a run at
// a time, up to the next byte that matters: this sees every byte of the
// listing.
void scan_raw_bytes(Channels& channels, int channel, Step step, std::string& raw) {
  raw.clear();
  std::string_view bytes;
  for (;;) {
    bytes = channels.buffered_bytes(channel, step);
    if (bytes.empty()) raise_run_failure(ErrorNumber::input_past_end, step);
    std::size_t spaces = 0;
    while (spaces < bytes.size() && byte_at(bytes, spaces) == kSpace) ++spaces;
    channels.skip_bytes(channel, spaces);
    if (spaces < bytes.size()) break;
  }
  auto add = [&](std::string_view part) {
    raw.append(part);
    if (raw.size() >= kMaxStringLength) raise_run_failure(ErrorNumber::illegal_argument, step);
  };

  if (byte_at(channels.buffered_bytes(channel, step), 0) == kQuote) {
    channels.skip_byte(channel);
    raw.push_back(static_cast<char>(kQuote));
    while (!(bytes = channels.buffered_bytes(channel, step)).empty()) {
      std::size_t length = 0;
      while (length < bytes.size() && byte_at(bytes, length) != kQuote &&
             byte_at(bytes, length) != kNul)
        ++length;
      add(bytes.substr(0, length));
      if (length == bytes.size()) {
        channels.skip_bytes(channel, length);
        continue;
      }
      channels.skip_bytes(channel, length + 1);
      if (byte_at(bytes, length) == kQuote) {
        consume_after_closing_quote(channels, channel, step);
        return;
      }
    }
    return;
  }

  while (!(bytes = channels.buffered_bytes(channel, step)).empty()) {
    const std::size_t length = plain_run(bytes);
    add(bytes.substr(0, length));
    if (length == bytes.size()) {
      channels.skip_bytes(channel, length);
      continue;
    }
    channels.skip_bytes(channel, length + 1);
    const unsigned char stop = byte_at(bytes, length);
    if (stop == kComma) return;
    if (stop == kCr) {
      const auto after = channels.peek_byte(channel, step);
      if (after && *after == kLf) channels.skip_byte(channel);
      return;
    }
    if (stop == kLf) {
      // An LF does not end an unquoted item: it goes, with the LFs right
      // after it and one CR right after those.
      std::optional<unsigned char> next;
      while ((next = channels.peek_byte(channel, step)) && *next == kLf)
        channels.skip_byte(channel);
      if (next && *next == kCr) channels.skip_byte(channel);
    }
    // A NUL is dropped.
  }
}

}  // namespace

// The host's memory running out while the item grows is the string space
// used up: failure 14 in the step.
std::string_view read_item(Run& run, int channel, Step step, std::string& buffer) {
  try {
    scan_raw_bytes(run.channels, channel, step, buffer);
  } catch (const std::bad_alloc&) {
    raise_run_failure(ErrorNumber::out_of_string_space, step);
  }
  const ShapedItem shaped = shape_item(buffer);
  run.storage.claim(shaped.length, step);
  return std::string_view(buffer).substr(shaped.start, shaped.length);
}

}  // namespace sashirok
