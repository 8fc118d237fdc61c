#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "host_files.h"
#include "platform/device_names.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_files.h"

// The tool's file operations on Windows. Paths are UTF-8, as host_path_of
// gives them; Win32 errors are told as the errno values the tool's texts know.
namespace sashirok::fumenout {

namespace {

using win32::wide_path_of_utf8;

int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    default:
      return EIO;
  }
}

// The file replace_file is writing, removed when the console ends the tool.
std::wstring g_writing;
CRITICAL_SECTION g_writing_lock;

BOOL WINAPI on_console_event(DWORD) {
  EnterCriticalSection(&g_writing_lock);
  if (!g_writing.empty()) DeleteFileW(g_writing.c_str());
  LeaveCriticalSection(&g_writing_lock);
  return FALSE;
}

void set_writing(const std::wstring& path) {
  EnterCriticalSection(&g_writing_lock);
  g_writing = path;
  LeaveCriticalSection(&g_writing_lock);
}

bool attributes_of(const std::string& path, DWORD& attributes) {
  if (platform::names_device_utf8(path)) return false;
  attributes = GetFileAttributesW(wide_path_of_utf8(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

void take_over_end_signals() {
  InitializeCriticalSection(&g_writing_lock);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

std::string HostToolFiles::join(const std::string& directory, std::string_view name) const {
  std::string path = directory;
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
  return path.append(name);
}

bool HostToolFiles::is_device_name(std::string_view name) const {
  return platform::is_device_name_sjis(name);
}

std::optional<std::string> HostToolFiles::host_path_of(std::string_view name) {
  const std::optional<std::wstring> path = win32::host_path(name);
  if (!path) return std::nullopt;
  return win32::utf8_of_wide(*path);
}

bool HostToolFiles::is_regular_file(const std::string& path) {
  DWORD attributes;
  return attributes_of(path, attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool HostToolFiles::is_directory(const std::string& path) {
  DWORD attributes;
  return attributes_of(path, attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int HostToolFiles::list_directory(const std::string& path, const std::vector<std::string>& forms,
                                  std::vector<helpers::FormedEntry>& entries) {
  entries.clear();
  if (platform::names_device_utf8(path)) return ENOENT;
  std::wstring pattern = wide_path_of_utf8(path);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW entry;
  const HANDLE listing = FindFirstFileW(pattern.c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
  do {
    const std::wstring_view name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    std::string utf8 = win32::utf8_of_wide(name);
    if (platform::is_device_name_utf8(utf8)) continue;
    std::optional<std::string> form = helpers::dos_form_of_entry(utf8);
    if (form && std::find(forms.begin(), forms.end(), *form) != forms.end())
      entries.push_back({std::move(utf8), std::move(*form), true});
  } while (FindNextFileW(listing, &entry));
  FindClose(listing);
  return 0;
}

int HostToolFiles::read_file(const std::string& path, std::size_t limit, std::string& bytes) {
  if (platform::names_device_utf8(path)) return ENOENT;
  const HANDLE file = CreateFileW(wide_path_of_utf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
  bytes.clear();
  int error = 0;
  for (;;) {
    char buffer[65536];
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      error = errno_of(GetLastError());
      break;
    }
    if (got == 0) break;
    if (bytes.size() + got > limit) {
      error = EFBIG;
      break;
    }
    bytes.append(buffer, got);
  }
  CloseHandle(file);
  return error;
}

int HostToolFiles::replace_file(const std::string& path, std::string_view bytes) {
  // A name of our own beside the listing, with two dots so that it has no
  // old-system form, renamed into place once whole.
  if (platform::names_device_utf8(path)) return ENOENT;
  const std::wstring target = wide_path_of_utf8(path);
  std::wstring temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
    temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(attempt) + L".tmp";
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
      return errno_of(GetLastError());
  }
  if (file == INVALID_HANDLE_VALUE) return EEXIST;
  set_writing(temporary);
  int error = 0;
  while (!bytes.empty() && error == 0) {
    DWORD put = 0;
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) || put == 0)
      error = errno_of(GetLastError());
    bytes.remove_prefix(put);
  }
  if (!CloseHandle(file) && error == 0) error = errno_of(GetLastError());
  if (error == 0 && !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
    error = errno_of(GetLastError());
  if (error != 0) DeleteFileW(temporary.c_str());
  set_writing({});
  return error;
}

int HostToolFiles::remove_file(const std::string& path) {
  if (platform::names_device_utf8(path)) return 0;
  if (DeleteFileW(wide_path_of_utf8(path).c_str())) return 0;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND ? 0 : errno_of(error);
}

}  // namespace sashirok::fumenout
