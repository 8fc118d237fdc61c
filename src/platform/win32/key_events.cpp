/*
 * Maps a console key event to its key-table code in three steps: the table of fixed keys, then F1
 * to F10, then CTRL with a letter. The first step that fits decides.
 */
#include "platform/win32/key_events.h"

#include <windows.h>

#include "platform/vt/key_decoder.h"

namespace sashirok::win32 {

namespace {

namespace code = vt::key_code;

// CTRL+A to CTRL+Z as the bytes the key table knows them by.
constexpr std::string_view kControlLetters =
    "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17"
    "\x18\x19\x1A";

struct VirtualKey {
  unsigned key;
  std::string_view code;
};

constexpr VirtualKey kKeys[] = {
    {VK_UP, code::cursor_up},     {VK_DOWN, code::cursor_down}, {VK_RIGHT, code::cursor_right},
    {VK_LEFT, code::cursor_left}, {VK_HOME, code::home},        {VK_END, code::end},
    {VK_INSERT, code::insert},    {VK_DELETE, code::del},       {VK_PRIOR, code::roll_up},
    {VK_NEXT, code::roll_down},   {VK_HELP, code::help},        {VK_ESCAPE, code::escape},
};

}  // namespace

std::optional<std::string_view> key_code_of_event(unsigned virtual_key,
                                                  unsigned long control_state) {
  // The control state is not looked at for these keys, so CTRL+Left gives the same code as Left
  // alone.
  for (const VirtualKey& known : kKeys)
    if (known.key == virtual_key) return known.code;
  if (virtual_key >= VK_F1 && virtual_key <= VK_F10) {
    // F1 gives 0 and F10 gives 9, the index into either function-key table.
    const unsigned n = virtual_key - VK_F1;
    return (control_state & SHIFT_PRESSED) != 0 ? code::shifted_function[n] : code::function[n];
  }
  const bool control = (control_state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  const bool alt = (control_state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  // Virtual-key codes of letters are their ASCII capitals: 'C' - 'A' = 2 picks the third byte, 03.
  if (control && !alt && virtual_key >= 'A' && virtual_key <= 'Z')
    return kControlLetters.substr(virtual_key - 'A', 1);
  return std::nullopt;
}

}  // namespace sashirok::win32
