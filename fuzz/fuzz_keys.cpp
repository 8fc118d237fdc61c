// The terminal's key decoder and cursor-report parser over arbitrary bytes:
// keys do not depend on how the bytes arrive, no piece of an escape sequence
// comes out as keys, and every byte that is not the report reaches the
// keyboard.
//
// Input: one byte choosing the decoder's text mode and how the bytes are cut
// into pieces, one choosing where the report's time runs out, then the bytes
// read from the terminal.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "encoding/shift_jis.h"
#include "fuzz/fuzz_support.h"
#include "platform/vt/cursor_report.h"
#include "platform/vt/key_decoder.h"

namespace sashirok::fuzz {
namespace {

using vt::CursorReport;
using vt::Key;
using vt::KeyDecoder;

constexpr char kEscape = '\x1b';

bool same(const std::vector<Key>& a, const std::vector<Key>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Key& x, const Key& y) {
    return x.kind == y.kind && x.code == y.code;
  });
}

// Feeds `bytes` one at a time, then lets the time run out.
std::vector<Key> decode(KeyDecoder& decoder, std::vector<Key>& keys, std::string_view bytes) {
  keys.clear();
  for (char byte : bytes) {
    const std::size_t before = keys.size();
    decoder.add(byte);
    // ESC then [ or O always goes on as a sequence: the ESC key comes out
    // only for a byte that starts none.
    if (byte == '[' || byte == 'O')
      for (std::size_t i = before; i < keys.size(); ++i)
        require(keys[i].code != "\x1b", "no ESC key for ESC [ or ESC O");
  }
  decoder.timeout();
  require(!decoder.pending(), "nothing held after the time runs out");
  return keys;
}

void check_keys(const std::vector<Key>& keys, KeyDecoder::Text text) {
  for (const Key& key : keys) {
    if (key.kind == Key::Kind::bell) {
      require(key.code.empty(), "the bell carries no code");
      continue;
    }
    const std::string& code = key.code;
    require(!code.empty() && code.size() <= 2, "a key is one or two bytes");
    require(code.find(kEscape) == std::string::npos || code.size() == 1,
            "no key carries an escape sequence");
    require(code != "\x7f", "the Backspace key is BS");
    if (code.size() == 2) {
      const auto first = static_cast<unsigned char>(code[0]);
      require(first == 0xFF || first == 0x80 ||
                  (text == KeyDecoder::Text::utf8 && shift_jis::is_lead_byte(first)),
              "a two-byte key is a special key, a function key or a typed double-byte character");
    }
  }
}

void check_key_decoder(std::uint8_t choice, std::string_view bytes) {
  const KeyDecoder::Text text = choice & 1 ? KeyDecoder::Text::bytes : KeyDecoder::Text::utf8;
  std::vector<Key> keys;
  KeyDecoder bytewise([&keys](const Key& key) { keys.push_back(key); }, text);
  const std::vector<Key> once = decode(bytewise, keys, bytes);
  check_keys(once, text);
  require(same(decode(bytewise, keys, bytes), once),
          "after the time runs out the decoder starts afresh");

  // The same bytes in pieces of several bytes; between pieces, with nothing
  // held, a timeout must change nothing.
  keys.clear();
  KeyDecoder pieces([&keys](const Key& key) { keys.push_back(key); }, text);
  const std::size_t step = (choice >> 1) | 1u;
  for (std::size_t at = 0, n = 1; at < bytes.size(); ++n) {
    const std::size_t piece = std::min(bytes.size() - at, n * step % 13 + 1);
    pieces.add(bytes.substr(at, piece));
    at += piece;
    if (!pieces.pending()) pieces.timeout();
  }
  pieces.timeout();
  require(same(keys, once), "the same keys however the bytes are cut");
}

// The leftmost ESC [ line ; column R in `bytes`: its offset and length, or
// npos.
std::pair<std::size_t, std::size_t> find_report(std::string_view bytes) {
  const auto digits_from = [&](std::size_t at) {
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') ++at;
    return at;
  };
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = digits_from(at + 2);
    if (end >= bytes.size() || bytes[end] != ';') continue;
    end = digits_from(end + 1);
    if (end < bytes.size() && bytes[end] == 'R') return {at, end + 1 - at};
  }
  return {std::string_view::npos, 0};
}

// A reported number: empty or 0 is 1, beyond 9999 is 9999.
int number(std::string_view digits) {
  int value = 0;
  for (char digit : digits) value = std::min(value * 10 + (digit - '0'), 9999);
  return std::max(value, 1);
}

void check_cursor_report(std::uint8_t choice, std::string_view bytes) {
  // The time runs out before the byte at `timeout_at`, or after the last.
  const std::size_t timeout_at =
      choice == 0 ? bytes.size() : std::min<std::size_t>(choice - 1, bytes.size());
  CursorReport report(0);
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (at == timeout_at) report.tick(vt::kCursorReportTimeout_ms);
    report.add(bytes[at]);
  }
  report.tick(vt::kCursorReportTimeout_ms);

  const auto [at, length] = find_report(bytes);
  if (at == std::string_view::npos || at + length > timeout_at) {
    require(report.status() == CursorReport::Status::timed_out, "no report in time: timed out");
    require(report.keys() == bytes, "without a report every byte is for the keyboard");
    return;
  }
  require(report.status() == CursorReport::Status::found, "a report in time is found");
  std::string others(bytes.substr(0, at));
  others += bytes.substr(at + length);
  require(report.keys() == others, "every byte but the report is for the keyboard");
  const std::string_view answer = bytes.substr(at + 2, length - 3);
  const std::size_t semicolon = answer.find(';');
  require(report.line() == number(answer.substr(0, semicolon)) &&
              report.column() == number(answer.substr(semicolon + 1)),
          "the reported line and column");
}

}  // namespace
}  // namespace sashirok::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sashirok::fuzz::Input input(data, size);
  const std::uint8_t decoder_choice = input.take();
  const std::uint8_t report_choice = input.take();
  sashirok::fuzz::check_key_decoder(decoder_choice, input.rest());
  sashirok::fuzz::check_cursor_report(report_choice, input.rest());
  return 0;
}
