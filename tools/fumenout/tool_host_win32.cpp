#include <windows.h>

#include <vector>

#include "platform/win32/wide_text.h"
#include "tool_host.h"

namespace sashirok::fumenout {

void take_host_arguments(int& argc, char**& argv) {
  static std::vector<std::string> arguments;
  static std::vector<char*> pointers;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return;
  for (int i = 0; i < count; ++i) {
    // A character with no Shift-JIS form could name no old-system file.
    arguments.push_back(win32::sjis_of_wide(wide[i]).value_or("?"));
  }
  LocalFree(wide);
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  argc = count;
  argv = pointers.data();
}

std::optional<std::string> command_tail() {
  // cmd.exe hands the rest of its command text on as it stood; the program's
  // name ends at the first blank or tab outside quotation marks.
  const wchar_t* line = GetCommandLineW();
  bool quoted = false;
  for (; *line != 0; ++line) {
    if (*line == L'"') {
      quoted = !quoted;
    } else if (!quoted && (*line == L' ' || *line == L'\t')) {
      break;
    }
  }
  return win32::sjis_of_wide(line);
}

void write_text(std::FILE* stream, std::string_view sjis) {
  std::fflush(stream);
  const HANDLE handle = GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  DWORD written = 0;
  const std::optional<std::wstring> wide = win32::wide_of_sjis(sjis);
  if (wide && GetConsoleMode(handle, &mode)) {
    WriteConsoleW(handle, wide->data(), static_cast<DWORD>(wide->size()), &written, nullptr);
    return;
  }
  // A file or a pipe gets the Shift-JIS bytes, with the line ends of Windows.
  std::string bytes;
  for (const char c : sjis) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace sashirok::fumenout
