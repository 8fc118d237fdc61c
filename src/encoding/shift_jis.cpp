/*
 * Walks Shift-JIS text by characters and trims blanks from its ends. Characters are counted from
 * the start with width_at, since a byte such as 81 or 40 can also be the second half of a pair and
 * can't be judged alone. The trims only narrow the view, so a result points into the caller's
 * bytes and lives no longer than they do.
 */
#include "encoding/shift_jis.h"

namespace sashirok::shift_jis {

namespace {

constexpr char kBlank = ' ';

unsigned char byte_at(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

}  // namespace

std::size_t width_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  return is_lead_byte(byte_at(text, at)) && at + 1 < text.size() ? 2 : 1;
}

std::size_t character_start(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  // Since `at` lies inside the text, width_at never gives 0 here and the walk ends. For 8A BF with
  // `at` 1, 0 + 2 is past 1, so the start stays 0.
  std::size_t start = 0;
  while (start + width_at(text, start) <= at) start += width_at(text, start);
  return start;
}

std::size_t previous_start(std::string_view text, std::size_t at) {
  return at == 0 ? 0 : character_start(text, at - 1);
}

bool is_full_width_space(std::string_view text, std::size_t at) {
  // substr throws for a start past the end, hence the clamp; a pair cut by the end gives one byte
  // and compares unequal.
  return text.substr(at < text.size() ? at : text.size(), 2) == kFullWidthSpace;
}

std::string_view trim_leading_blanks(std::string_view text) {
  for (;;) {
    if (text.starts_with(kBlank)) {
      text.remove_prefix(1);
    } else if (text.starts_with(kFullWidthSpace)) {
      text.remove_prefix(kFullWidthSpace.size());
    } else {
      return text;
    }
  }
}

std::string_view trim_trailing_blanks(std::string_view text, TrailingPair rule) {
  if (rule == TrailingPair::by_last_two_bytes) {
    for (;;) {
      if (text.ends_with(kBlank)) {
        text.remove_suffix(1);
      } else if (text.ends_with(kFullWidthSpace)) {
        text.remove_suffix(kFullWidthSpace.size());
      } else {
        return text;
      }
    }
  }
  // Only a character that is no blank moves the mark, so inner blanks stay: "a b " keeps 3 bytes.
  std::size_t kept = 0;  // past the last character that is no blank
  for (std::size_t at = 0, width; (width = width_at(text, at)) != 0; at += width)
    if (!(width == 1 && text[at] == kBlank) && !is_full_width_space(text, at)) kept = at + width;
  return text.substr(0, kept);
}

std::string_view trim_blanks(std::string_view text) {
  return trim_trailing_blanks(trim_leading_blanks(text));
}

}  // namespace sashirok::shift_jis
