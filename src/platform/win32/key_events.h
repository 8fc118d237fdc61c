#pragma once
#include <optional>
#include <string_view>

// The console's key events that carry no character (a console without
// virtual-terminal input sends the arrows, Home, Insert, Delete, the F-keys
// and, with processed input off, some CTRL keys so), turned into the codes of
// the run's key table: the same codes the VT key decoder gives for the
// sequences of those keys, so the line editor acts alike with and without
// virtual-terminal input.
namespace sashirok::win32 {

// The code for a key pressed with no character, by its virtual-key code and
// the event's control-key state (SHIFT_PRESSED, LEFT_CTRL_PRESSED, ...):
//   arrows, Home, End, Insert, Delete, Page Up and Down, Help   their key codes
//   Esc                                                        ESC
//   F1-F10, with Shift SHIFT+F1-F10                            80 20-33
//   CTRL+A to CTRL+Z (not with Alt, which makes AltGr)         01-1A; CTRL+C is the break
// Nothing for any other key: Shift, Ctrl or Alt alone, the locks, F11 and
// on, which the key table has no code for.
std::optional<std::string_view> key_code_of_event(unsigned virtual_key,
                                                  unsigned long control_state);

}  // namespace sashirok::win32
