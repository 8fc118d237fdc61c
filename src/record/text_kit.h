#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The text of a game record: its bytes as UTF-8, cut into lines. Records are
// Shift-JIS or UTF-8; the readers work on UTF-8, where a word can be matched
// without minding character boundaries, and every Shift-JIS text has a form.
namespace sashirok::record {

// The record's text in UTF-8, without a byte-order mark. A record that starts
// with a UTF-16 byte-order mark (either byte order) is UTF-16; otherwise bytes
// that are valid UTF-8 are taken as UTF-8, any others as Shift-JIS; with
// `utf8_only` (a .kifu record) bytes that are not valid UTF-8 are a malformed
// record. UTF-16 without its mark is refused by name.
std::string record_text(std::string_view bytes, bool utf8_only);

bool is_utf8(std::string_view bytes);

// The lines of `text`, ended by CR LF, LF or CR, without their line ends. A
// Ctrl-Z ends the text, as in files of the old systems.
std::vector<std::string_view> split_lines(std::string_view text);

// `text` without the spaces, tabs and full-width spaces around it. The
// readers' texts are UTF-8 here, so this is not the Shift-JIS kit's trim.
std::string_view trim(std::string_view text);
std::string_view trim_end(std::string_view text);

// UTF-8 to Shift-JIS, with 〓 for each character that has no Shift-JIS form.
// ASCII and the characters of the KI2 notation need no converter.
std::string to_shift_jis(std::string_view utf8);

// A character to_shift_jis knows by itself, and its Shift-JIS form.
struct KnownCharacter {
  std::string_view utf8;
  std::string_view sjis;
};
std::span<const KnownCharacter> notation_characters();

}  // namespace sashirok::record
