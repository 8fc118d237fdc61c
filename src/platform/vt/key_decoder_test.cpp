#include "platform/vt/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace sashirok::vt {
namespace {

// Keys written as their code bytes in hex ("FF1E"), "bell" for the bell,
// separated by blanks.
class Keys {
 public:
  explicit Keys(KeyDecoder::Text text = KeyDecoder::Text::utf8)
      : decoder_([this](const Key& key) { record(key); }, text) {}
  KeyDecoder& decoder() { return decoder_; }
  std::string take() { return std::exchange(written_, {}); }

 private:
  void record(const Key& key) {
    if (!written_.empty()) written_ += ' ';
    if (key.kind == Key::Kind::bell) {
      written_ += "bell";
      return;
    }
    for (char c : key.code) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
      written_ += hex;
    }
  }
  KeyDecoder decoder_;
  std::string written_;
};

struct Case {
  std::string_view input;
  std::string_view keys;
};

const Case kCases[] = {
    // xterm, VTE, Konsole: normal and application cursor keys, modifiers.
    {"\x1b[A", "FF1E"},
    {"\x1b[B", "FF1F"},
    {"\x1b[C", "FF1C"},
    {"\x1b[D", "FF1D"},
    {"\x1bOA", "FF1E"},
    {"\x1bOD", "FF1D"},
    {"\x1b[1;5A", "FF1E"},
    {"\x1b[H", "FF0B"},
    {"\x1bOH", "FF0B"},
    {"\x1b[1;2H", "FF0B"},
    {"\x1b[F", "0E"},
    {"\x1bOF", "0E"},
    {"\x1b[2~", "FF12"},
    {"\x1b[3~", "FF7F"},
    {"\x1b[3;5~", "FF7F"},
    {"\x1b[5~", "FF18"},
    {"\x1b[6~", "FF19"},
    {"\x1bOP", "8020"},
    {"\x1bOS", "8023"},
    {"\x1b[15~", "8024"},
    {"\x1b[17~", "8025"},
    {"\x1b[21~", "8029"},
    {"\x1b[1;2P", "802A"},
    {"\x1b[1;2R", "802C"},
    {"\x1b[1;6S", "802D"},  // ctrl+shift
    {"\x1b[1;5P", "8020"},  // ctrl alone is no shift
    {"\x1b[15;2~", "802E"},
    {"\x1b[21;2~", "8033"},
    {"\x1bO2P", "802A"},  // old xterm
    {"\x1b[23~", "802A"},  // F11
    {"\x1b[24~", "802B"},
    // VT220, the Linux console, tmux and screen.
    {"\x1b[1~", "FF0B"},
    {"\x1b[4~", "0E"},
    {"\x1b[[A", "8020"},
    {"\x1b[[E", "8024"},
    {"\x1b[25~", "802C"},
    {"\x1b[26~", "802D"},
    {"\x1b[28~", "FF01"},
    {"\x1b[29~", "802F"},
    {"\x1b[34~", "8033"},
    // rxvt.
    {"\x1b[7~", "FF0B"},
    {"\x1b[8~", "0E"},
    {"\x1b[7$", "FF0B"},
    {"\x1b[3^", "FF7F"},
    {"\x1b[11~", "8020"},
    {"\x1b[14~", "8023"},
    {"\x1b[a", "FF1E"},
    {"\x1bOd", "FF1D"},
    {"\x1bOM", "0D"},
    {"\x1bOp", "30"},
    {"\x1bOk", "2B"},
    // Single bytes: Backspace is BS, control bytes are their keys.
    {"\x7f", "08"},
    {"\x08", "08"},
    {"\x03", "03"},
    {"\r", "0D"},
    {"\n", "0A"},
    {"\t", "09"},
    {"\x01\x1c\x1d\x1e\x1f", "01 1C 1D 1E 1F"},
    {"g1 ~", "67 31 20 7E"},
    {std::string_view("\0", 1), "00"},
    // Typed UTF-8 as Shift-JIS; no Shift-JIS form, or no UTF-8: the bell.
    {"\xE3\x81\x82", "82A0"},      // あ
    {"\xE2\x96\xB2", "81A3"},      // ▲
    {"\xEF\xBD\xB1", "B1"},        // ｱ, half-width
    {"\xE8\xA1\xA8", "955C"},      // 表: second byte 5C
    {"\xF0\x9F\x98\x80", "bell"},  // an emoji
    {"\x80", "bell"},
    {"\xC0\xAF", "bell bell"},
    {"\xC3(", "bell 28"},
    {"\xE3\x81\x1b[A", "bell FF1E"},
    // ESC before a byte that starts no sequence; sequences broken, unknown
    // or too long are swallowed, the bytes after them typed.
    {"\x1bx", "1B 78"},
    {"\x1b\x1b[A", "1B FF1E"},
    {"\x1b\xE3\x81\x82", "1B 82A0"},
    {"\x1b[1\x1b[B", "FF1F"},
    {"\x1b[1\rx", "0D 78"},
    {"\x1b[99~x", "78"},
    {"\x1b[E", ""},
    {"\x1b[?1;2c", ""},
    {"\x1b[<0;10;5M", ""},
    {"\x1b[1;2;3A", ""},
    {"\x1b[2 q", ""},
    {"\x1b[0015~", "8024"},
    {"\x1b[1;99999999999999999999P", ""},
    {"\x1b[1;999999999P", "802A"},
    {"\x1b[123456789012345678901234567890~z", "7A"},
    // Bracketed paste: the markers are dropped, the text between typed.
    {"\x1b[200~a\xE3\x81\x82\r\x1b[201~", "61 82A0 0D"},
};

TEST(KeyDecoder, DecodesEveryTerminalFamily) {
  Keys keys;
  for (const Case& c : kCases) {
    keys.decoder().add(c.input);
    EXPECT_EQ(keys.take(), c.keys) << "input: " << testing::PrintToString(std::string(c.input));
    EXPECT_FALSE(keys.decoder().pending());
  }
}

TEST(KeyDecoder, GivesTheSameKeysForAnySplit) {
  std::string input;
  std::string expected;
  for (const Case& c : kCases) {
    input += c.input;
    if (!c.keys.empty()) expected += (expected.empty() ? "" : " ") + std::string(c.keys);
  }
  Keys keys;
  // Every cut into two reads, then random cuts into many.
  for (std::size_t cut = 0; cut <= input.size(); ++cut) {
    keys.decoder().add(std::string_view(input).substr(0, cut));
    keys.decoder().add(std::string_view(input).substr(cut));
    ASSERT_EQ(keys.take(), expected) << "cut at " << cut;
  }
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    for (std::size_t at = 0; at < input.size();) {
      const std::size_t length = std::uniform_int_distribution<std::size_t>(1, 6)(random);
      keys.decoder().add(std::string_view(input).substr(at, length));
      at += length;
    }
    ASSERT_EQ(keys.take(), expected) << "round " << round;
  }
}

TEST(KeyDecoder, TimesOutWhatIsCutShort) {
  Keys keys;
  KeyDecoder& decoder = keys.decoder();
  decoder.add('\x1b');
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(keys.take(), "");
  decoder.timeout();
  EXPECT_EQ(keys.take(), "1B");
  EXPECT_FALSE(decoder.pending());

  // A sequence cut short is never typed in; what follows is typed as usual.
  decoder.add("\x1b[1;");
  decoder.timeout();
  decoder.add("2A");
  EXPECT_EQ(keys.take(), "32 41");

  decoder.add("\xE3\x81");
  decoder.timeout();
  EXPECT_EQ(keys.take(), "bell");

  decoder.timeout();  // with nothing held
  decoder.add("\x1b");
  decoder.reset();
  decoder.add("a");
  EXPECT_EQ(keys.take(), "61");
}

TEST(KeyDecoder, PassesTextBytesOfOtherTerminals) {
  Keys keys(KeyDecoder::Text::bytes);
  keys.decoder().add("\x82\xA0\x1b[A\x7f");
  EXPECT_EQ(keys.take(), "82 A0 FF1E 08");
}

}  // namespace
}  // namespace sashirok::vt
