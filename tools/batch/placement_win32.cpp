// A KI2 record through a named temporary file on Windows: CREATE_NEW, then
// CreateHardLinkW, which never replaces a file, or with -f MoveFileExW with
// MOVEFILE_REPLACE_EXISTING. Windows has no files without a name, and no
// mode bits: a new file takes its directory's permissions.
#include <windows.h>

#include <cerrno>

#include "host_win32.h"
#include "placement.h"
#include "platform/device_names.h"
#include "platform/user_language.h"
#include "platform/win32/wide_text.h"

namespace sashirok::batch {

namespace {

using win32::wide_path_of_utf8;
using win32_host::errno_of;

// Fixed and short: a record's own name may already be as long as the host
// allows. Six hexadecimal digits take the place of mkstemp's XXXXXX.
constexpr char kTemporaryPrefix[] = ".sashirok-batch.";
constexpr int kTemporaryTries = 100;

std::string hex6(unsigned value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(6, '0');
  for (int i = 5; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = kDigits[value & 15];
  return out;
}

bool write_whole(HANDLE file, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1 << 20));
    DWORD count = 0;
    if (!WriteFile(file, bytes.data() + written, chunk, &count, nullptr) || count == 0)
      return false;
    written += count;
  }
  return true;
}

}  // namespace

Placement place_named(const std::string& bytes, const std::string& directory,
                      const std::string& destination, bool replace, mode_t, std::string& error) {
  auto fail = [&error](const std::string& what, DWORD code) {
    error = what + ": " + platform::error_text(errno_of(code));
    return Placement::failed;
  };
  if (platform::names_device_utf8(destination)) {
    error =
        destination + ": " +
        platform::text("names a device (CON, PRN, AUX, NUL, COM1, LPT1, ...), not a regular file");
    return Placement::failed;
  }
  const std::wstring target = wide_path_of_utf8(destination);
  const std::string prefix =
      (directory.empty() ? std::string() : directory + "\\") + kTemporaryPrefix;
  unsigned seed = GetCurrentProcessId() * 2654435761u ^ GetTickCount();
  std::wstring temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int tries = 0; tries < kTemporaryTries && file == INVALID_HANDLE_VALUE; ++tries) {
    seed = seed * 1103515245u + 12345u;
    temporary = wide_path_of_utf8(prefix + hex6(seed >> 8));
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
      return fail(directory.empty() ? std::string(".") : directory, GetLastError());
  }
  if (file == INVALID_HANDLE_VALUE)
    return fail(directory.empty() ? std::string(".") : directory, ERROR_FILE_EXISTS);
  const bool written = write_whole(file, bytes);
  const DWORD write_error = GetLastError();
  if (!CloseHandle(file) || !written) {
    const Placement result = fail(destination, written ? GetLastError() : write_error);
    DeleteFileW(temporary.c_str());
    return result;
  }
  if (replace) {
    if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
      return Placement::placed;
    const Placement result = fail(destination, GetLastError());
    DeleteFileW(temporary.c_str());
    return result;
  }
  // A link never replaces a file, so a KI2 record that appeared meanwhile
  // stays; where the volume has no links (FAT), a move, which does not
  // replace either.
  Placement result = Placement::failed;
  if (CreateHardLinkW(target.c_str(), temporary.c_str(), nullptr)) {
    result = Placement::placed;
  } else if (const DWORD link_error = GetLastError();
             link_error == ERROR_ALREADY_EXISTS || link_error == ERROR_FILE_EXISTS) {
    result = Placement::exists;
  } else if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
    result = Placement::exists;
  } else if (MoveFileExW(temporary.c_str(), target.c_str(), 0)) {
    return Placement::placed;
  } else if (const DWORD move_error = GetLastError();
             move_error == ERROR_ALREADY_EXISTS || move_error == ERROR_FILE_EXISTS) {
    result = Placement::exists;
  } else {
    result = fail(destination, move_error);
  }
  DeleteFileW(temporary.c_str());
  return result;
}

int place_unnamed(const std::string&, const char*, const char*, mode_t) { return ENOSYS; }

}  // namespace sashirok::batch
