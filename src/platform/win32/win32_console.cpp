#include "platform/win32/win32_console.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>

#include "platform/terminated.h"
#include "platform/win32/console_events.h"
#include "platform/win32/key_events.h"
#include "platform/win32/wide_text.h"

namespace sashirok::win32 {

using vt::KeyDecoder;

namespace {

constexpr unsigned char kBreakKey = 0x03;  // CTRL+C

// What a crash writes and restores: the modes as found and the scroll region
// over the whole screen, the terminal's own cursor, a new line.
constexpr wchar_t kConsoleReset[] =
    L"\x1b"
    L"7"
    L"\x1b[r"
    L"\x1b"
    L"8"
    L"\x1b[0m"
    L"\x1b[0 q"
    L"\x1b[?25h"
    L"\r\n";
std::atomic<HANDLE> g_crash_input{nullptr};
std::atomic<HANDLE> g_crash_output{nullptr};
DWORD g_crash_input_mode = 0;
DWORD g_crash_output_mode = 0;

LONG WINAPI restore_on_crash(EXCEPTION_POINTERS*) {
  const HANDLE output = g_crash_output.load();
  if (output != nullptr) {
    DWORD written = 0;
    WriteConsoleW(output, kConsoleReset, static_cast<DWORD>(wcslen(kConsoleReset)), &written,
                  nullptr);
    SetConsoleMode(output, g_crash_output_mode);
  }
  if (const HANDLE input = g_crash_input.load()) SetConsoleMode(input, g_crash_input_mode);
  return EXCEPTION_CONTINUE_SEARCH;
}

HANDLE open_console(const wchar_t* name) {
  const HANDLE handle =
      CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

constexpr DWORD kRunInputMode = ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_WINDOW_INPUT;
constexpr DWORD kRunOutputMode =
    ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN;

}  // namespace

Win32Console::Win32Console()
    : VtConsole(platform::TextScreen::kDefaultColumns, platform::TextScreen::kDefaultLines, true,
                KeyDecoder::Text::utf8) {
  input_ = open_console(L"CONIN$");
  output_ = open_console(L"CONOUT$");
  DWORD mode = 0;
  if (input_ == nullptr || output_ == nullptr || !GetConsoleMode(input_, &mode) ||
      !GetConsoleMode(output_, &output_mode_)) {
    if (input_ != nullptr) CloseHandle(input_);
    if (output_ != nullptr) CloseHandle(output_);
    input_ = output_ = nullptr;
    return;
  }
  input_mode_ = mode;
  // Asked by trying: the modes are put back at once. Without
  // virtual-terminal input the keys come as key events, which take_input
  // turns into the same codes.
  virtual_terminal_ =
      SetConsoleMode(output_, output_mode_ | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  virtual_terminal_input_ = SetConsoleMode(input_, kRunInputMode) != 0;
  SetConsoleMode(input_, input_mode_);
  SetConsoleMode(output_, output_mode_);
  const platform::Position size = console_size();
  screen_.resize(size.column, size.line);
}

Win32Console::~Win32Console() {
  if (taken_over_) hand_back();
  if (input_ != nullptr) CloseHandle(input_);
  if (output_ != nullptr) CloseHandle(output_);
}

unsigned char Win32Console::read_key() {
  for (;;) {
    if (const std::optional<unsigned char> key = next_key()) return *key;
    if (const int event = end_event(); event != 0) throw platform::Terminated(event);
    if (!usable()) return kBreakKey;
    HANDLE waits[] = {input_, end_event_handle(), break_key_handle()};
    const DWORD count = waits[1] == nullptr ? 1 : waits[2] == nullptr ? 2 : 3;
    const DWORD result = WaitForMultipleObjects(
        count, waits, FALSE, decoder_.pending() ? vt::kEscapeTimeout_ms : INFINITE);
    if (result == WAIT_TIMEOUT) {
      decoder_.timeout();
    } else if (result == WAIT_OBJECT_0) {
      take_input();
    } else if (result == WAIT_OBJECT_0 + 2) {
      // CTRL+C sent as an event: the break key, after what came before it.
      take_input_waiting();
      if (decoder_.pending()) decoder_.timeout();
      add_key_code(vt::key_code::break_key);
    } else if (result != WAIT_OBJECT_0 + 1) {
      lost_ = true;
    }
  }
}

void Win32Console::take_input() {
  INPUT_RECORD records[64];
  DWORD count = 0;
  if (!ReadConsoleInputW(input_, records, 64, &count)) {
    lost_ = true;
    return;
  }
  std::wstring text;
  for (DWORD i = 0; i < count; ++i) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      show();  // follows a new size
      continue;
    }
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    const wchar_t c = key.uChar.UnicodeChar;
    const WORD repeat = std::max<WORD>(key.wRepeatCount, 1);
    if (c == 0) {
      // A key without a character (no virtual-terminal input): its code
      // after what was typed before it.
      const std::optional<std::string_view> code =
          key_code_of_event(key.wVirtualKeyCode, key.dwControlKeyState);
      if (!code) continue;
      if (!text.empty()) decoder_.add(utf8_of_wide(text));
      text.clear();
      if (decoder_.pending()) decoder_.timeout();
      for (WORD n = repeat; n > 0; --n) add_key_code(*code);
      continue;
    }
    for (WORD n = repeat; n > 0; --n) {
      if (c >= 0xD800 && c < 0xDC00) {
        high_surrogate_ = c;
      } else if (c >= 0xDC00 && c < 0xE000) {
        if (high_surrogate_ != 0) text += {high_surrogate_, c};
        high_surrogate_ = 0;
      } else {
        text += c;
      }
    }
  }
  if (!text.empty()) decoder_.add(utf8_of_wide(text));
}

void Win32Console::take_input_waiting() {
  DWORD waiting = 0;
  if (GetNumberOfConsoleInputEvents(input_, &waiting) && waiting > 0) take_input();
}

void Win32Console::flush_keys() {
  if (usable()) FlushConsoleInputBuffer(input_);
  if (const HANDLE pending_break = break_key_handle()) ResetEvent(pending_break);
  forget_keys();
  high_surrogate_ = 0;
}

void Win32Console::enter_run_modes() {
  if (!usable()) return;
  SetConsoleMode(input_, virtual_terminal_input_ ? kRunInputMode
                                                 : kRunInputMode & ~ENABLE_VIRTUAL_TERMINAL_INPUT);
  take_break_as_key(true);
  if (!SetConsoleMode(output_, kRunOutputMode)) {
    // Older consoles lack DISABLE_NEWLINE_AUTO_RETURN; the writer places
    // every line itself.
    SetConsoleMode(output_, ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

void Win32Console::leave_run_modes() {
  take_break_as_key(false);
  if (input_ == nullptr) return;
  SetConsoleMode(input_, input_mode_);
  SetConsoleMode(output_, output_mode_ | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

void Win32Console::take_over() {
  if (taken_over_) return;
  taken_over_ = true;
  if (usable()) {
    g_crash_input_mode = input_mode_;
    g_crash_output_mode = output_mode_;
    g_crash_input = input_;
    g_crash_output = output_;
    SetUnhandledExceptionFilter(restore_on_crash);
  }
  enter_run_modes();
  follow_resize();
  show();
}

void Win32Console::hand_to_system() {
  lend_screen();
  leave_run_modes();
}

void Win32Console::take_back() {
  enter_run_modes();
  decoder_.timeout();
  follow_resize();
  restore_run_cursor();
  // Where the command left the cursor: the console tells it directly.
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (usable() && GetConsoleScreenBufferInfo(output_, &info))
    screen_.locate({info.dwCursorPosition.Y - info.srWindow.Top + 1,
                    info.dwCursorPosition.X - info.srWindow.Left + 1});
  set_up_screen();
}

void Win32Console::hand_back() {
  if (!taken_over_) return;
  taken_over_ = false;
  hand_back_screen();
  take_break_as_key(false);
  if (input_ != nullptr) {
    SetConsoleMode(input_, input_mode_);
    SetConsoleMode(output_, output_mode_);
  }
  g_crash_input = nullptr;
  g_crash_output = nullptr;
}

void Win32Console::show() {
  if (usable()) follow_resize();
  const platform::Damage damage = screen_.take_damage();
  if (!usable()) return;
  writer_.mirror(screen_, damage);
  write_out(writer_.take());
}

void Win32Console::write_out(std::string utf8) {
  if (!usable() || utf8.empty()) return;
  const std::optional<std::wstring> wide = wide_of_utf8(utf8);
  if (!wide) return;
  for (std::size_t done = 0; done < wide->size();) {
    DWORD written = 0;
    if (!WriteConsoleW(output_, wide->data() + done, static_cast<DWORD>(wide->size() - done),
                       &written, nullptr) ||
        written == 0) {
      lost_ = true;
      return;
    }
    done += written;
  }
}

platform::Position Win32Console::console_size() const {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (output_ == nullptr || !GetConsoleScreenBufferInfo(output_, &info))
    return {platform::TextScreen::kDefaultLines, platform::TextScreen::kDefaultColumns};
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  const int lines = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (columns <= 0 || lines <= 1)
    return {platform::TextScreen::kDefaultLines, platform::TextScreen::kDefaultColumns};
  return {std::min(lines, kMaxLines), std::min(columns, kMaxColumns)};
}

void Win32Console::follow_resize() {
  if (!usable()) return;
  const platform::Position size = console_size();
  if (size.column != screen_.columns() || size.line != screen_.lines())
    screen_.resize(size.column, size.line);
}

}  // namespace sashirok::win32
