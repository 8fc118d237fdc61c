// The user's language on Windows: no catalogue yet, so the English source
// (the C runtime's errno texts are English too). A built-in catalogue, chosen
// by the user's UI language, would take its place here without a change to
// any caller. Text meets a console as UTF-16, whatever its code page; a file
// or a pipe gets it in the ANSI code page (932 on a Japanese Windows), as
// the other programs there write it.
#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/user_language.h"
#include "platform/win32/wide_text.h"

namespace sashirok::platform {

namespace {

// The ANSI code page's bytes; '?' for a character it lacks.
std::string in_ansi_code_page(std::string_view utf8) {
  const std::optional<std::wstring> wide = win32::wide_of_utf8(utf8);
  if (!wide || wide->empty()) return std::string(utf8);
  const int size = static_cast<int>(wide->size());
  const int count = WideCharToMultiByte(CP_ACP, 0, wide->data(), size, nullptr, 0, "?", nullptr);
  if (count <= 0) return std::string(utf8);
  std::string bytes(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide->data(), size, bytes.data(), count, "?", nullptr);
  return bytes;
}

// Writes `utf8` to the console behind `stream`, if it is one.
bool written_to_console(std::FILE* stream, std::string_view utf8) {
  const HANDLE handle = GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) return false;
  const std::optional<std::wstring> wide = win32::wide_of_utf8(utf8);
  if (!wide) return false;
  std::fflush(stream);
  std::wstring text;
  for (const wchar_t c : *wide) {
    if (c == L'\n') text += L'\r';
    text += c;
  }
  for (std::size_t done = 0; done < text.size();) {
    DWORD put = 0;
    if (!WriteConsoleW(handle, text.data() + done, static_cast<DWORD>(text.size() - done), &put,
                       nullptr) ||
        put == 0) {
      if (stream == stdout) note_lost_output(EIO);
      return true;
    }
    done += put;
  }
  return true;
}

}  // namespace

void use_user_language() {}

const char* text(const char* english) { return english; }

const char* text_for_count(const char* singular, const char* plural, unsigned long count) {
  return count == 1 ? singular : plural;
}

std::string error_text(int error) { return std::strerror(error); }

// Windows has few signals; these name what each stands for here: the
// console's keys, and the exceptions that end a program with a fault.
std::string signal_text(int signal) {
  switch (signal) {
    case SIGINT:
      return "CTRL+C";
    case SIGBREAK:
      return "CTRL+BREAK";
    case SIGTERM:
      return "termination request";
    case SIGSEGV:
      return "access violation";
    case SIGILL:
      return "illegal instruction";
    case SIGFPE:
      return "arithmetic exception";
    case SIGABRT:
      return "aborted";
    default:
      return "signal " + std::to_string(signal);
  }
}

std::string in_user_codeset(std::string_view utf8) { return in_ansi_code_page(utf8); }

// The programs take their arguments from the wide command line, in UTF-8.
std::string from_user_codeset(std::string_view typed) { return std::string(typed); }

void write_standard_output(std::string_view utf8) {
  if (written_to_console(stdout, utf8)) return;
  // The C runtime's text mode puts CR before each LF.
  const std::string bytes = in_ansi_code_page(utf8);
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) note_lost_output(errno);
}

void write_standard_error(std::string_view utf8) {
  if (written_to_console(stderr, utf8)) return;
  const std::string bytes = in_ansi_code_page(utf8);
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

}  // namespace sashirok::platform
