#include "platform/win32/console_events.h"

#include <windows.h>

#include <atomic>

namespace sashirok::win32 {

namespace {

// Windows ends the process some 5 s after a close, logoff or shutdown event
// came in; the handler waits a little less for the orderly end.
constexpr DWORD kGraceTime_ms = 4500;

std::atomic<int> g_end_event{0};
HANDLE g_ended = nullptr;     // set when an end event has come
HANDLE g_released = nullptr;  // set when the main path has ended
HANDLE g_main_thread = nullptr;
HANDLE g_break_key = nullptr;  // set when CTRL+C came as an event to be a key
std::atomic<bool> g_break_as_key{false};

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      // The run's CTRL+C is a key. Some consoles (Wine's) send it as an
      // event although processed input is off: while the run reads keys it
      // is then the key all the same. One that comes while a command runs
      // is the command's, and never the run's end.
      if (g_break_as_key.load()) SetEvent(g_break_key);
      return TRUE;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      int expected = 0;
      if (!g_end_event.compare_exchange_strong(expected, static_cast<int>(event) + 1)) {
        // A second event ends the process at once.
        if (event == CTRL_BREAK_EVENT) ExitProcess(kEndedByConsoleEvent);
      }
      SetEvent(g_ended);
      // A read of standard input that blocks the main path gives way.
      if (g_main_thread != nullptr) CancelSynchronousIo(g_main_thread);
      if (event != CTRL_BREAK_EVENT) WaitForSingleObject(g_released, kGraceTime_ms);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

void install_end_handler() {
  if (g_ended != nullptr) return;
  g_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_break_key = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_main_thread, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

int end_event() { return g_end_event.load(); }

void* end_event_handle() { return g_ended; }

void take_break_as_key(bool on) {
  g_break_as_key.store(on);
  if (!on && g_break_key != nullptr) ResetEvent(g_break_key);
}

void* break_key_handle() { return g_break_key; }

void release_end_handler() {
  if (g_released != nullptr) SetEvent(g_released);
}

}  // namespace sashirok::win32
