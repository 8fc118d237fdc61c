#include "platform/shown_text.h"

#include "encoding/shift_jis.h"
#include "encoding/utf8.h"

namespace sashirok::platform {

namespace {

bool is_control(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

void add_control(std::string& out, unsigned char byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

void add_no_character(std::string& out, unsigned char byte) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

bool is_trail_byte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

}  // namespace

std::string shown_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (is_control(byte)) {
      add_control(out, byte);
      ++at;
      continue;
    }
    const std::optional<utf8::Character> character = utf8::first_character(text.substr(at));
    if (!character) {
      add_no_character(out, byte);
      ++at;
      continue;
    }
    if (character->code >= 0x80 && character->code <= 0x9F) {
      for (std::size_t i = 0; i < character->length; ++i)
        add_no_character(out, static_cast<unsigned char>(text[at + i]));
    } else {
      out.append(text.substr(at, character->length));
    }
    at += character->length;
  }
  return out;
}

std::string shown_sjis(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (is_control(byte)) {
      add_control(out, byte);
    } else if (shift_jis::is_lead_byte(byte)) {
      if (at + 1 < text.size() && is_trail_byte(static_cast<unsigned char>(text[at + 1]))) {
        out.append(text.substr(at, 2));
        ++at;
      } else {
        add_no_character(out, byte);
      }
    } else if (byte == 0x80 || byte == 0xA0 || byte >= 0xFD) {
      add_no_character(out, byte);
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

}  // namespace sashirok::platform
