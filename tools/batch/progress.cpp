#include "progress.h"

#include <cmath>
#include <cstdio>

#include "encoding/utf8.h"
#include "platform/program_text.h"
#include "platform/user_language.h"

namespace sashirok::batch {

namespace {

// East Asian wide and full-width characters, as terminals show them.
bool is_wide(char32_t code) {
  return (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
         (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
         (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
         (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x20000 && code <= 0x3FFFD);
}

}  // namespace

std::string progress_line(std::size_t done, std::size_t total, double elapsed_s) {
  using platform::fill;
  using platform::text;
  std::string line = fill(text("%1$s/%2$s records"), {std::to_string(done), std::to_string(total)});
  if (done == 0 || elapsed_s <= 0) return line;
  const double rate = static_cast<double>(done) / elapsed_s;
  if (done > total) total = done;
  const long left_s = std::lround(static_cast<double>(total - done) / rate);
  char rate_text[32];
  std::snprintf(rate_text, sizeof rate_text, "%.1f", rate);
  char left_text[32];
  std::snprintf(left_text, sizeof left_text, "%ld:%02ld", left_s / 60, left_s % 60);
  return line + fill(text(", %1$s/s, %2$s left"), {rate_text, left_text});
}

std::string within_columns(std::string_view utf8, std::size_t columns) {
  std::size_t used = 0;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const std::optional<utf8::Character> character = utf8::first_character(utf8.substr(at));
    const std::size_t length = character ? character->length : 1;
    const std::size_t width = character && is_wide(character->code) ? 2 : 1;
    if (used + width > columns) break;
    used += width;
    at += length;
  }
  return std::string(utf8.substr(0, at));
}

}  // namespace sashirok::batch
