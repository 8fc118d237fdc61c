#include <windows.h>

#include "encoding/shift_jis.h"
#include "platform/host_text.h"
#include "platform/win32/wide_text.h"

namespace sashirok {

namespace {

constexpr UINT kShiftJis = 932;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

std::optional<std::wstring> widen(UINT code_page, std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  const int size = static_cast<int>(bytes.size());
  const int count =
      MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (count <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), count);
  return wide;
}

}  // namespace

namespace win32 {

std::optional<std::wstring> wide_of_sjis(std::string_view sjis) { return widen(kShiftJis, sjis); }

std::optional<std::string> sjis_of_wide(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  BOOL defaulted = FALSE;
  const int count = WideCharToMultiByte(kShiftJis, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr,
                                        0, nullptr, &defaulted);
  if (count <= 0 || defaulted) return std::nullopt;
  std::string sjis(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(kShiftJis, WC_NO_BEST_FIT_CHARS, wide.data(), size, sjis.data(), count,
                      nullptr, &defaulted);
  return sjis;
}

std::string utf8_of_wide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int count =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), count, nullptr, nullptr);
  return utf8;
}

std::optional<std::wstring> wide_of_utf8(std::string_view utf8) { return widen(CP_UTF8, utf8); }

std::wstring wide_path_of_utf8(std::string_view utf8) {
  return wide_of_utf8(utf8).value_or(std::wstring());
}

}  // namespace win32

namespace platform {

std::string sjis_to_utf8(std::string_view sjis) {
  if (std::optional<std::wstring> whole = win32::wide_of_sjis(sjis))
    return win32::utf8_of_wide(*whole);
  // Character by character, so that only the bytes with no character are lost.
  std::string utf8;
  for (std::size_t at = 0; at < sjis.size();) {
    const std::size_t length = shift_jis::width_at(sjis, at);
    if (std::optional<std::wstring> one = win32::wide_of_sjis(sjis.substr(at, length))) {
      utf8 += win32::utf8_of_wide(*one);
      at += length;
    } else {
      utf8 += kReplacement;
      ++at;
    }
  }
  return utf8;
}

std::optional<std::string> utf8_to_sjis(std::string_view utf8) {
  const std::optional<std::wstring> wide = win32::wide_of_utf8(utf8);
  if (!wide) return std::nullopt;
  return win32::sjis_of_wide(*wide);
}

}  // namespace platform
}  // namespace sashirok
