#include "record/text_kit.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "encoding/utf8.h"
#include "platform/host_text.h"
#include "record/record.h"

namespace sashirok::record {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndian = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndian = "\xFE\xFF";
constexpr std::string_view kFullWidthSpace = "　";
constexpr std::string_view kGeta = "\x81\xAC";  // 〓, the usual mark of a missing character

// Every character of the KI2 notation, with the Shift-JIS form the host's
// converter gives it, so that a listing whose names are plain ASCII is
// written without loading the converter at all.
constexpr KnownCharacter kNotationCharacters[] = {
    {"１", "\x82\x50"}, {"２", "\x82\x51"}, {"３", "\x82\x52"}, {"４", "\x82\x53"},
    {"５", "\x82\x54"}, {"６", "\x82\x55"}, {"７", "\x82\x56"}, {"８", "\x82\x57"},
    {"９", "\x82\x58"}, {"一", "\x88\xEA"}, {"二", "\x93\xF1"}, {"三", "\x8E\x4F"},
    {"四", "\x8E\x6C"}, {"五", "\x8C\xDC"}, {"六", "\x98\x5A"}, {"七", "\x8E\xB5"},
    {"八", "\x94\xAA"}, {"九", "\x8B\xE3"}, {"歩", "\x95\xE0"}, {"香", "\x8D\x81"},
    {"桂", "\x8C\x6A"}, {"銀", "\x8B\xE2"}, {"金", "\x8B\xE0"}, {"角", "\x8A\x70"},
    {"飛", "\x94\xF2"}, {"玉", "\x8B\xCA"}, {"と", "\x82\xC6"}, {"成", "\x90\xAC"},
    {"馬", "\x94\x6E"}, {"竜", "\x97\xB3"}, {"同", "\x93\xAF"}, {"　", "\x81\x40"},
    {"右", "\x89\x45"}, {"左", "\x8D\xB6"}, {"直", "\x92\xBC"}, {"上", "\x8F\xE3"},
    {"寄", "\x8A\xF1"}, {"引", "\x88\xF8"}, {"不", "\x95\x73"}, {"打", "\x91\xC5"},
};

// Each of them is three bytes of UTF-8, looked for as one number: a move's
// few characters are found without a comparison call each.
constexpr std::uint32_t three_bytes(std::string_view text, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(text[at])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[at + 1])) << 8 |
         static_cast<unsigned char>(text[at + 2]);
}

// The notation's characters by their three bytes, in a table of their own
// (open addressing): a move's characters are each found in a look or two.
constexpr std::size_t kKnownSlots = 128;
constexpr std::size_t slot_of(std::uint32_t key) { return (key * 2654435761u) >> 25; }
static_assert(std::size(kNotationCharacters) < kKnownSlots / 2);

struct KnownSlot {
  std::uint32_t key = 0;  // no character's three bytes are 0
  std::uint8_t index = 0;
};

constexpr auto kKnownTable = [] {
  std::array<KnownSlot, kKnownSlots> table{};
  for (std::size_t i = 0; i < std::size(kNotationCharacters); ++i) {
    const std::uint32_t key = three_bytes(kNotationCharacters[i].utf8, 0);
    std::size_t slot = slot_of(key);
    while (table[slot].key != 0) slot = (slot + 1) % kKnownSlots;
    table[slot] = {key, static_cast<std::uint8_t>(i)};
  }
  return table;
}();

const KnownCharacter* known_character(std::uint32_t key) {
  for (std::size_t slot = slot_of(key);; slot = (slot + 1) % kKnownSlots) {
    if (kKnownTable[slot].key == key) return &kNotationCharacters[kKnownTable[slot].index];
    if (kKnownTable[slot].key == 0) return nullptr;
  }
}
static_assert(std::all_of(std::begin(kNotationCharacters), std::end(kNotationCharacters),
                          [](const KnownCharacter& c) { return c.utf8.size() == 3; }));

// `utf8` in Shift-JIS when each of its characters is ASCII or one of the
// notation's; else nothing.
std::optional<std::string> known_shift_jis(std::string_view utf8) {
  std::string sjis;
  sjis.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    if (static_cast<unsigned char>(utf8[at]) < 0x80) {
      sjis += utf8[at++];
      continue;
    }
    if (utf8.size() - at < 3) return std::nullopt;
    const KnownCharacter* known = known_character(three_bytes(utf8, at));
    if (known == nullptr) return std::nullopt;
    sjis += known->sjis;
    at += 3;
  }
  return sjis;
}

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-16 after its byte-order mark, as UTF-8. A cut unit or a lone surrogate
// is a malformed record, told by the line it stands on.
std::string utf16_text(std::string_view units, bool big_endian) {
  std::string out;
  int line = 1;
  const auto unit = [&](std::size_t at) {
    const auto first = static_cast<unsigned char>(units[at]);
    const auto second = static_cast<unsigned char>(units[at + 1]);
    return static_cast<char32_t>(big_endian ? first << 8 | second : second << 8 | first);
  };
  for (std::size_t at = 0; at < units.size(); at += 2) {
    if (at + 1 >= units.size()) throw MalformedRecord(line, "UTF-16 の文字が途中で切れています");
    char32_t code = unit(at);
    if (code >= 0xD800 && code <= 0xDBFF && at + 3 < units.size() && unit(at + 2) >= 0xDC00 &&
        unit(at + 2) <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(at + 2) - 0xDC00);
      at += 2;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      throw MalformedRecord(line, "UTF-16 の文字として読めないバイトがあります");
    }
    if (code == '\n') ++line;
    append_utf8(out, code);
  }
  return out;
}

// Text in UTF-16 without its byte-order mark: every other byte a zero, as
// the ASCII of any record (digits, signs, line ends) is in UTF-16. No
// Shift-JIS or UTF-8 record holds a zero byte at all.
bool looks_like_utf16(std::string_view bytes) {
  if (bytes.find('\0') == std::string_view::npos) return false;
  std::size_t zeros[2] = {0, 0};
  for (std::size_t at = 0; at < bytes.size(); ++at) zeros[at % 2] += bytes[at] == '\0';
  return bytes.size() >= 8 && std::max(zeros[0], zeros[1]) * 4 >= bytes.size();
}

bool is_blank_at(std::string_view text, std::size_t at) {
  return text[at] == ' ' || text[at] == '\t';
}

}  // namespace

bool is_utf8(std::string_view bytes) { return utf8::is_well_formed(bytes); }

std::string record_text(std::string_view bytes, bool utf8_only) {
  if (bytes.starts_with(kUtf16LittleEndian)) return utf16_text(bytes.substr(2), false);
  if (bytes.starts_with(kUtf16BigEndian)) return utf16_text(bytes.substr(2), true);
  if (looks_like_utf16(bytes))
    throw MalformedRecord(0,
                          "UTF-16 の棋譜にはバイト順マークが要ります（バイト順マーク付きの "
                          "UTF-16、UTF-8 か Shift-JIS で保存してください）");
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    bytes.remove_prefix(kByteOrderMark.size());
  if (is_utf8(bytes)) return std::string(bytes);
  if (!utf8_only) return platform::sjis_to_utf8(bytes);
  int line = 1;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = utf8::length_at(bytes.substr(at));
    if (length == 0) break;
    if (bytes[at] == '\n') ++line;
    at += length;
  }
  throw MalformedRecord(line, "UTF-8 の文字として読めないバイトがあります");
}

std::vector<std::string_view> split_lines(std::string_view text) {
  text = text.substr(0, text.find('\x1A'));
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // A line ends at its first CR or LF, whichever comes first.
    std::size_t end = std::min(text.find('\n'), text.size());
    end = std::min(text.substr(0, end).find('\r'), end);
    lines.push_back(text.substr(0, end));
    if (end == text.size()) break;
    const std::size_t next = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
    text.remove_prefix(next);
  }
  return lines;
}

std::string_view trim_end(std::string_view text) {
  while (!text.empty()) {
    if (is_blank_at(text, text.size() - 1))
      text.remove_suffix(1);
    else if (text.ends_with(kFullWidthSpace))
      text.remove_suffix(kFullWidthSpace.size());
    else
      break;
  }
  return text;
}

std::string_view trim(std::string_view text) {
  text = trim_end(text);
  while (!text.empty()) {
    if (is_blank_at(text, 0))
      text.remove_prefix(1);
    else if (text.starts_with(kFullWidthSpace))
      text.remove_prefix(kFullWidthSpace.size());
    else
      break;
  }
  return text;
}

std::span<const KnownCharacter> notation_characters() { return kNotationCharacters; }

std::string to_shift_jis(std::string_view utf8) {
  if (std::optional<std::string> known = known_shift_jis(utf8)) return *known;
  if (std::optional<std::string> whole = platform::utf8_to_sjis(utf8)) return *whole;
  std::string sjis;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t length = std::max<std::size_t>(utf8::length_at(utf8.substr(at)), 1);
    const std::optional<std::string> character = platform::utf8_to_sjis(utf8.substr(at, length));
    sjis += character ? *character : std::string(kGeta);
    at += length;
  }
  return sjis;
}

}  // namespace sashirok::record
