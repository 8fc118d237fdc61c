#pragma once
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// For tests: what the conversion run makes of a listing, modelled byte by
// byte on its item reader (raw scan, then item shaping) and its filter (the
// two header tests and the move-marker test). The tool cannot link the
// system's code, so its tests check listings against this model.
namespace sashirok::fumenout::test {

inline bool sjis_lead(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Item shaping: the item that a sequence of raw bytes gives.
inline std::string shape_item(std::string_view raw) {
  // Characters; a lead byte with no partner ends the bytes.
  std::vector<std::string_view> characters;
  for (std::size_t at = 0; at < raw.size();) {
    const std::size_t length = sjis_lead(static_cast<unsigned char>(raw[at])) ? 2 : 1;
    if (at + length > raw.size()) break;
    characters.push_back(raw.substr(at, length));
    at += length;
  }
  const auto is_space = [](std::string_view c) { return c == " " || c == "\x81\x40"; };
  std::size_t first = 0;
  while (first < characters.size() &&
         (is_space(characters[first]) || characters[first] == "\t" || characters[first] == "\n"))
    ++first;
  std::string item;
  if (first < characters.size() && characters[first] == "\"") {
    for (std::size_t i = first + 1; i < characters.size() && characters[i] != "\""; ++i)
      item += characters[i];
    return item;
  }
  std::size_t last = first;
  while (last < characters.size() && characters[last] != ",") ++last;
  while (last > first && is_space(characters[last - 1])) --last;
  for (std::size_t i = first; i < last; ++i) item += characters[i];
  return item;
}

// Every item of `listing`, as the item reader takes them one by one until the
// end test finds the listing at its end.
inline std::vector<std::string> read_items(std::string_view listing) {
  std::vector<std::string> items;
  std::size_t at = 0;
  const auto at_end = [&] { return at >= listing.size() || listing[at] == '\x1A'; };
  const auto consume_cr_lf = [&] {
    ++at;
    if (!at_end() && listing[at] == '\n') ++at;
  };
  while (!at_end()) {
    while (!at_end() && listing[at] == ' ') ++at;
    if (at_end()) throw std::runtime_error("the run fails with error 62");
    std::string raw;
    if (listing[at] == '"') {
      raw += listing[at++];
      while (!at_end() && listing[at] != '"') {
        if (listing[at] != '\0') raw += listing[at];
        ++at;
      }
      if (!at_end()) {
        ++at;
        while (!at_end() && listing[at] == ' ') ++at;
        if (!at_end() && listing[at] == ',')
          ++at;
        else if (!at_end() && listing[at] == '\r')
          consume_cr_lf();
      }
    } else {
      while (!at_end()) {
        const char byte = listing[at];
        if (byte == ',') {
          ++at;
          break;
        }
        if (byte == '\r') {
          consume_cr_lf();
          break;
        }
        if (byte == '\n') {
          while (!at_end() && listing[at] == '\n') ++at;
          if (!at_end() && listing[at] == '\r') ++at;
          continue;
        }
        if (byte != '\0') raw += byte;
        ++at;
      }
    }
    items.push_back(shape_item(raw));
  }
  return items;
}

// Bytes `first` to `last` (from 1) of an item, cut short where the item ends.
inline std::string bytes_of(const std::string& item, std::size_t first, std::size_t last) {
  if (first > item.size()) return {};
  return item.substr(first - 1, last - first + 1);
}

// The lines of the KI2 record that the filter writes for `listing`.
inline std::vector<std::string> filter_listing(std::string_view listing) {
  std::vector<std::string> lines;
  for (const std::string& item : read_items(listing)) {
    const std::string tag = bytes_of(item, 1, 6);
    if (tag == "\x90\xE6\x8E\xE8\x81\x46") lines.push_back(item);  // 先手：
    if (tag == "\x8C\xE3\x8E\xE8\x81\x46") lines.push_back(item);  // 後手：
    const std::string marker = bytes_of(item, 13, 14);
    if (marker == "\x81\xA3" || marker == "\x81\xA4") {  // ▲ ▽
      if (bytes_of(item, 22, 23) == "  ")
        lines.push_back(marker + bytes_of(item, 16, 21) + bytes_of(item, 24, 27));
      else
        lines.push_back(marker + bytes_of(item, 16, 27));
    }
  }
  return lines;
}

}  // namespace sashirok::fumenout::test
