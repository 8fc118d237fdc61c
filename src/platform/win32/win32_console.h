#pragma once
#include <deque>
#include <string>

#include "platform/console.h"
#include "platform/text_screen.h"
#include "platform/vt/key_decoder.h"
#include "platform/vt/vt_writer.h"

namespace sashirok::win32 {

// The console on the Windows console: a TextScreen whose every change the
// VT writer mirrors at once (virtual-terminal processing, written as UTF-16,
// so the console's code pages stay as found), and keys decoded from the
// console's virtual-terminal input, read raw, so CTRL+C is a key. The console
// modes are the run's from take_over() and given back at every end, a crash
// included.
//
// Without a console the screen is kept but shown nowhere, and every key read
// is CTRL+C, the break. Once an end event has come (console_events.h),
// reading a key throws platform::Terminated.
class Win32Console final : public platform::Console {
 public:
  static constexpr int kMaxColumns = 1000;
  static constexpr int kMaxLines = 1000;

  // On the process's console (CONIN$ and CONOUT$), if it has one.
  Win32Console();
  ~Win32Console() override;
  Win32Console(const Win32Console&) = delete;
  Win32Console& operator=(const Win32Console&) = delete;

  // Whether the process has a console at all, and whether it takes
  // virtual-terminal input and output (Windows 10 1809 and later): a console
  // without it would misread keys, so the program refuses to start there.
  bool present() const { return input_ != nullptr; }
  bool supports_virtual_terminal() const { return virtual_terminal_; }

  int columns() const override { return screen_.columns(); }
  int lines() const override { return screen_.lines(); }
  platform::Position cursor() const override { return screen_.cursor(); }
  void locate(platform::Position position) override;
  void put_byte(unsigned char byte) override;
  void clear_text_area() override;
  void scroll_text_area() override;
  void set_key_labels(bool shown) override;
  bool key_labels() const override { return screen_.key_labels(); }
  void set_cursor_form(platform::CursorForm form) override;
  void show_cursor(bool shown) override;
  void bell() override;

  unsigned char read_key() override;
  void flush_keys() override;

  void take_over() override;
  void hand_to_system() override;
  void take_back() override;
  void hand_back() override;

 private:
  void show();
  void write_out(const std::string& utf8);
  platform::Position console_size() const;
  void follow_resize();
  void enter_run_modes();
  void leave_run_modes();
  // Reads what the console has and feeds it to the decoder.
  void take_input();
  bool usable() const { return input_ != nullptr && virtual_terminal_ && !lost_; }

  void* input_ = nullptr;   // CONIN$
  void* output_ = nullptr;  // CONOUT$
  unsigned long input_mode_ = 0;
  unsigned long output_mode_ = 0;
  bool virtual_terminal_ = false;
  bool lost_ = false;
  platform::TextScreen screen_;
  vt::VtWriter writer_;
  vt::KeyDecoder decoder_;
  std::deque<unsigned char> keys_;
  wchar_t high_surrogate_ = 0;
  bool taken_over_ = false;
  platform::CursorForm run_form_ = platform::CursorForm::block;
  bool run_cursor_shown_ = true;
};

}  // namespace sashirok::win32
