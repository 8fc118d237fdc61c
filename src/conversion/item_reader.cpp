#include "conversion/item_reader.h"

#include <new>

#include "common/run_failure.h"
#include "platform/shift_jis.h"

namespace sashirok {

namespace {

constexpr unsigned char kNul = 0x00;
constexpr unsigned char kTab = 0x09;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kSpace = 0x20;
constexpr unsigned char kQuote = 0x22;
constexpr unsigned char kComma = 0x2C;

// Room for a listing line of usual length, so most items need no regrowth.
constexpr std::size_t kUsualRawLength = 64;

unsigned char byte_at(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

// The bytes of the character at `at`: 1 or 2, or 0 at the end of the bytes.
// Item shaping ends the bytes before a last lead byte without its partner,
// so that byte is never part of an item, where other units keep it as a
// character of its own.
std::size_t width_at(std::string_view bytes, std::size_t at) {
  return shift_jis::is_lone_lead_byte(bytes, at) ? 0 : shift_jis::width_at(bytes, at);
}

// Spaces, tabs, LFs and full-width spaces: what is skipped before an item
// and after its closing quotation mark.
bool is_leading_blank(std::string_view bytes, std::size_t at, std::size_t width) {
  if (width == 1) {
    const unsigned char byte = byte_at(bytes, at);
    return byte == kSpace || byte == kTab || byte == kLf;
  }
  return shift_jis::is_full_width_space(bytes, at);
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
  } else {
    shaped.start = at;
    for (; width != 0 && !is_byte(raw, at, width, kComma); width = width_at(raw, at)) at += width;
    // Whole characters up to the comma or the end, so trimmed by characters.
    shaped.length =
        shift_jis::trim_trailing_blanks(raw.substr(shaped.start, at - shaped.start)).size();
  }
  shaped.follower_start = at;
  shaped.follower_length = width;
  return shaped;
}

// The host's memory running out while the item grows is the string space
// used up: failure 14 in the step.
std::string read_raw_bytes(Run& run, int channel, Step step) try {
  Channels& channels = run.channels;
  auto next = channels.peek_byte(channel, step);
  while (next && *next == kSpace) {
    channels.skip_byte(channel);
    next = channels.peek_byte(channel, step);
  }
  if (!next) raise_run_failure(ErrorNumber::input_past_end, step);

  // Bytes are put by index rather than appended: this loop runs once for
  // every byte of the listing.
  std::string raw(kUsualRawLength, '\0');
  char* bytes = raw.data();
  std::size_t length = 0;
  auto add = [&](unsigned char byte) {
    if (length == raw.size()) {
      raw.resize(2 * raw.size());
      bytes = raw.data();
    }
    bytes[length++] = static_cast<char>(byte);
    if (length >= kMaxStringLength) raise_run_failure(ErrorNumber::illegal_argument, step);
  };

  if (*next == kQuote) {
    channels.skip_byte(channel);
    add(kQuote);
    while ((next = channels.peek_byte(channel, step))) {
      channels.skip_byte(channel);
      if (*next == kQuote) {
        consume_after_closing_quote(channels, channel, step);
        break;
      }
      if (*next != kNul) add(*next);
    }
    raw.resize(length);
    return raw;
  }

  while ((next = channels.peek_byte(channel, step))) {
    channels.skip_byte(channel);
    if (*next == kComma) break;
    if (*next == kCr) {
      const auto after = channels.peek_byte(channel, step);
      if (after && *after == kLf) channels.skip_byte(channel);
      break;
    }
    if (*next == kLf) {
      // An LF does not end an unquoted item: it goes, with the LFs right
      // after it and one CR right after those.
      while ((next = channels.peek_byte(channel, step)) && *next == kLf)
        channels.skip_byte(channel);
      if (next && *next == kCr) channels.skip_byte(channel);
      continue;
    }
    if (*next != kNul) add(*next);
  }
  raw.resize(length);
  return raw;
} catch (const std::bad_alloc&) {
  raise_run_failure(ErrorNumber::out_of_string_space, step);
}

std::string read_item(Run& run, int channel, Step step) {
  std::string item = read_raw_bytes(run, channel, step);
  const ShapedItem shaped = shape_item(item);
  run.storage.claim(shaped.length, step);
  item.erase(0, shaped.start);
  item.resize(shaped.length);
  return item;
}

}  // namespace sashirok
