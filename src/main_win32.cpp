// The program on Windows: the Windows host wired to the supervisor and the
// conversion run.
#include <windows.h>

#include <string>

#include "conversion/conversion_run.h"
#include "help_and_version.h"
#include "platform/win32/console_events.h"
#include "platform/win32/win32_console.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_process.h"
#include "supervision/supervisor.h"

namespace {

// Said on standard error where the console cannot take virtual-terminal
// output, since the screen is drawn with it: "sashirok: このコンソールは仮想端末
// 処理に対応していません (Windows 10 1809 以降のコンソールが必要です)". UTF-16,
// as the console takes it.
constexpr wchar_t kNoVirtualTerminal[] =
    L"sashirok: \u3053\u306e\u30b3\u30f3\u30bd\u30fc\u30eb\u306f\u4eee\u60f3\u7aef\u672b"
    L"\u51e6\u7406\u306b\u5bfe\u5fdc\u3057\u3066\u3044\u307e\u305b\u3093 (Windows 10 1809 "
    L"\u4ee5\u964d\u306e\u30b3\u30f3\u30bd\u30fc\u30eb\u304c\u5fc5\u8981\u3067\u3059)\r\n";

void say(const wchar_t* text) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  DWORD mode = 0;
  if (GetConsoleMode(error, &mode)) {
    WriteConsoleW(error, text, static_cast<DWORD>(wcslen(text)), &written, nullptr);
    return;
  }
  const int size = WideCharToMultiByte(932, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  WideCharToMultiByte(932, 0, text, -1, bytes.data(), size, nullptr, nullptr);
  WriteFile(error, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sashirok;
  if (const std::optional<int> answered = answer_help_or_version(argc, argv)) return *answered;
  win32::install_end_handler();
  win32::set_default_command_processor();
  win32::Win32Console console;
  if (console.has_console() && !console.supports_virtual_terminal()) {
    say(kNoVirtualTerminal);
    return 1;
  }
  win32::Win32FileServices files;
  win32::Win32Process process(console);
  const ProcessEnd end = supervise(platform::Platform{files, process, console}, conversion_run);
  const int event = end.end_signal != 0 ? end.end_signal : win32::end_event();
  console.hand_back();
  win32::release_end_handler();
  // Ended by a console event: the parent sees it as such.
  if (event != 0) ExitProcess(win32::kEndedByConsoleEvent);
  return 0;
}
