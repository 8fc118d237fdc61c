#pragma once
#include <string>

#include "platform/vt/vt_console.h"

namespace sashirok::win32 {

// The console on the Windows console: the shared VT console (vt_console.h),
// every change written at once (virtual-terminal processing, written as UTF-16,
// so the console's code pages stay as found), and keys decoded from the
// console's virtual-terminal input, read raw, so CTRL+C is a key; a console
// without virtual-terminal input gives key events, whose keys without a
// character become the same codes (key_events.h). The console
// modes are the run's from take_over() and given back at every end, a crash
// included.
//
// Without a console the screen is kept but shown nowhere, and every key read
// is CTRL+C, the break. Once an end event has come (console_events.h),
// reading a key throws platform::Terminated.
class Win32Console final : public vt::VtConsole {
 public:
  static constexpr int kMaxColumns = 1000;
  static constexpr int kMaxLines = 1000;

  // On the process's console (CONIN$ and CONOUT$), if it has one.
  Win32Console();
  ~Win32Console() override;
  Win32Console(const Win32Console&) = delete;
  Win32Console& operator=(const Win32Console&) = delete;

  // Whether the process has a console at all, and whether it takes
  // virtual-terminal output (Windows 10 1809 and later): the screen is drawn
  // with it, so the program refuses to start without it.
  bool has_console() const { return input_ != nullptr; }
  bool supports_virtual_terminal() const { return virtual_terminal_; }

  unsigned char read_key() override;
  void flush_keys() override;

  void take_over() override;
  void hand_to_system() override;
  void take_back() override;
  void hand_back() override;

 private:
  void show() override;
  void write_out(std::string utf8) override;
  platform::Position console_size() const;
  void follow_resize();
  void enter_run_modes();
  void leave_run_modes();
  // Reads what the console has and feeds it to the decoder.
  void take_input();
  // take_input() where the console has events waiting; never blocks.
  void take_input_waiting();
  bool usable() const { return input_ != nullptr && virtual_terminal_ && !lost_; }

  void* input_ = nullptr;   // CONIN$
  void* output_ = nullptr;  // CONOUT$
  unsigned long input_mode_ = 0;
  unsigned long output_mode_ = 0;
  bool virtual_terminal_ = false;
  bool virtual_terminal_input_ = false;
  bool lost_ = false;
  wchar_t high_surrogate_ = 0;
  bool taken_over_ = false;
};

}  // namespace sashirok::win32
