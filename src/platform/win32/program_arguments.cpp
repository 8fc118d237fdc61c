/*
 * Fetches the program's arguments and its own path through wide Win32 calls and converts them with
 * utf8_of_wide.
 */
#include "platform/win32/program_arguments.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace sashirok::win32 {

std::vector<std::string> utf8_arguments() {
  std::vector<std::string> words;
  int count = 0;
  wchar_t** wide_words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide_words == nullptr) return words;
  for (int i = 1; i < count; ++i) words.push_back(utf8_of_wide(wide_words[i]));
  // All the words lie in one block, freed once they are copied.
  LocalFree(wide_words);
  return words;
}

std::optional<std::string> executable_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    // A length equal to the buffer's size means a path cut short, so the buffer doubles and the
    // call is repeated.
    if (length < path.size()) {
      path.resize(length);
      return utf8_of_wide(path);
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace sashirok::win32
