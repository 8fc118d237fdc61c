#include "platform/win32/key_events.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "platform/vt/key_decoder.h"

namespace sashirok::win32 {
namespace {

// A key event's code, and the code the VT decoder gives for the sequence a
// virtual-terminal console sends for the same key: the two must agree.
std::string decoded(std::string_view sequence) {
  std::string code;
  vt::KeyDecoder decoder([&code](const vt::Key& key) { code += key.code; });
  decoder.add(sequence);
  decoder.timeout();
  return code;
}

TEST(KeyEventsTest, KeysWithoutACharacterGiveTheKeyTableCodes) {
  constexpr unsigned long kShift = SHIFT_PRESSED;
  constexpr unsigned long kCtrl = LEFT_CTRL_PRESSED;
  struct Case {
    unsigned key;
    unsigned long state;
    std::string_view sequence;  // what a VT console sends
  };
  const Case cases[] = {
      {VK_UP, 0, "\x1b[A"},
      {VK_DOWN, 0, "\x1b[B"},
      {VK_RIGHT, 0, "\x1b[C"},
      {VK_LEFT, 0, "\x1b[D"},
      {VK_LEFT, kCtrl, "\x1b[1;5D"},
      {VK_HOME, 0, "\x1b[H"},
      {VK_END, 0, "\x1b[F"},
      {VK_INSERT, 0, "\x1b[2~"},
      {VK_DELETE, 0, "\x1b[3~"},
      {VK_PRIOR, 0, "\x1b[5~"},
      {VK_NEXT, 0, "\x1b[6~"},
      {VK_ESCAPE, 0, "\x1b"},
      {VK_F1, 0, "\x1bOP"},
      {VK_F4, 0, "\x1bOS"},
      {VK_F5, 0, "\x1b[15~"},
      {VK_F10, 0, "\x1b[21~"},
      {VK_F1, kShift, "\x1b[1;2P"},
      {VK_F5, kShift, "\x1b[15;2~"},
      {VK_F10, kShift, "\x1b[21;2~"},
      {VK_F3, kShift | kCtrl, "\x1b[1;6R"},
      // CTRL+C with processed input off, as a console without a character
      // for it sends it: the break key.
      {'C', kCtrl, "\x03"},
      {'C', RIGHT_CTRL_PRESSED, "\x03"},
      {'A', kCtrl, "\x01"},
      {'Z', kCtrl, "\x1a"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string_view> code = key_code_of_event(c.key, c.state);
    ASSERT_TRUE(code) << c.key;
    EXPECT_EQ(std::string(*code), decoded(c.sequence)) << c.key << " " << c.state;
  }
}

TEST(KeyEventsTest, OtherKeysGiveNothing) {
  for (const unsigned key : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_CAPITAL, VK_NUMLOCK, VK_F11, VK_F12,
                             VK_LWIN, static_cast<int>('C')})
    EXPECT_FALSE(key_code_of_event(key, 0)) << key;
  // CTRL+ALT is AltGr, which types a character of its own.
  EXPECT_FALSE(key_code_of_event('C', LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED));
}

}  // namespace
}  // namespace sashirok::win32
