/*
 * Reads and writes the settings file through Win32 handles, refusing whatever is not a regular
 * file. Both directions test the name for a device first, then open, then ask the open handle what
 * it really is, since the entry may change between a look by name and the open. Failures come back
 * as phrases to follow the file's name, and an empty phrase means success. A write cuts an
 * existing file only after those tests have passed.
 */
#include <windows.h>

#include <cerrno>

#include "host_file.h"
#include "platform/device_names.h"
#include "platform/program_text.h"
#include "platform/user_language.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide_text.h"

namespace sashirok::settings_tool {

namespace {

using platform::text;
using win32::Handle;
using win32::wide_path_of_utf8;

// The host's words for a Win32 error, by the errno that the texts of the
// C library know where there is one.
std::string because(std::string_view what, DWORD error) {
  int number = 0;
  // Several Win32 errors share one errno: a sharing violation, for example, is told in the words
  // for EACCES. Errors without a counterpart keep their number in the message.
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
      number = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      number = EACCES;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      number = ENOSPC;
      break;
    case ERROR_WRITE_PROTECT:
      number = EROFS;
      break;
    default:
      return std::string(what) + ": " +
             platform::fill(text("Windows error %s"), {std::to_string(error)});
  }
  return std::string(what) + ": " + platform::error_text(number);
}

std::string device_refusal() {
  return text("names a device (CON, PRN, AUX, NUL, COM1, LPT1, ...), not a regular file");
}

std::string not_a_regular_file(DWORD attributes) {
  // Tested before the reparse point because a link to a directory carries both attributes; it is
  // called a directory.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return text("is a directory, not a regular file");
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return text("is a symbolic link: nothing is written through a link");
  return text("is not a regular file");
}

// Why the open file is no regular file; empty when it is one.
std::string refusal_of_open(HANDLE file, bool written) {
  if (GetFileType(file) != FILE_TYPE_DISK) return text("is not a regular file");
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return text("is not a regular file");
  // A link is refused only for writing. The writer opens the entry itself, so the attribute shows
  // a link there, while the reader's open has already followed it.
  const DWORD refused =
      FILE_ATTRIBUTE_DIRECTORY | (written ? FILE_ATTRIBUTE_REPARSE_POINT : DWORD{0});
  if ((info.dwFileAttributes & refused) != 0) return not_a_regular_file(info.dwFileAttributes);
  return {};
}

// Writes all of `bytes` and closes the file; empty when done, else why not.
std::string write_settings_file_bytes(Handle& out, std::string_view bytes) {
  // WriteFile may take fewer bytes than offered, so what it took is dropped from the front and the
  // rest offered again. Empty input goes straight to the close.
  while (!bytes.empty()) {
    DWORD put = 0;
    if (!WriteFile(out.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr))
      return because(text("cannot be written"), GetLastError());
    // Success with nothing written would repeat for ever, so it is told as a full disk.
    if (put == 0) return because(text("cannot be written"), ERROR_DISK_FULL);
    bytes.remove_prefix(put);
  }
  // The close belongs to the writing: its failure is reported too.
  if (!out.close()) return because(text("cannot be written"), GetLastError());
  return {};
}

}  // namespace

std::string too_large_to_read() {
  return platform::fill(
      text("is too large: a settings file holds at most %1$s MiB (%2$s bytes)"),
      {std::to_string(kMaxSettingsFileSize >> 20), std::to_string(kMaxSettingsFileSize)});
}

FileBytes read_settings_file(const std::string& path) {
  FileBytes file;
  // Tested before any open, since opening a name such as CON would reach the device.
  if (platform::names_device_utf8(path)) {
    file.failure = device_refusal();
    file.refused = true;
    return file;
  }
  // CreateFileW without FILE_FLAG_BACKUP_SEMANTICS fails on a directory with "access denied";
  // asking first gives the true reason. If the attributes cannot be had, the open below reports
  // why.
  const DWORD attributes = GetFileAttributesW(wide_path_of_utf8(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    file.failure = not_a_regular_file(attributes);
    file.refused = true;
    return file;
  }
  Handle in(CreateFileW(wide_path_of_utf8(path).c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!in.valid()) {
    // refused stays false here: the file could not be reached, which is not the same as being of
    // the wrong kind.
    file.failure = because(text("cannot be opened"), GetLastError());
    return file;
  }
  if (std::string refused = refusal_of_open(in.get(), false); !refused.empty()) {
    file.failure = std::move(refused);
    file.refused = true;
    return file;
  }
  // One byte past the most, to tell a file too large.
  file.bytes.resize(kMaxSettingsFileSize + 1);
  std::size_t count = 0;
  while (count < file.bytes.size()) {
    DWORD got = 0;
    if (!ReadFile(in.get(), file.bytes.data() + count,
                  static_cast<DWORD>(file.bytes.size() - count), &got, nullptr)) {
      file.bytes.clear();
      file.failure = because(text("cannot be read"), GetLastError());
      return file;
    }
    if (got == 0) break;
    count += got;
  }
  // Cut to what was read. A file of 1,048,576 bytes is kept whole; one byte more fills the buffer
  // and is refused below.
  file.bytes.resize(count);
  if (count > kMaxSettingsFileSize) {
    file.bytes.clear();
    file.failure = too_large_to_read();
    file.refused = true;
  }
  return file;
}

std::string write_settings_file(const std::string& path, std::string_view bytes, bool replace) {
  if (platform::names_device_utf8(path)) return device_refusal();
  const std::wstring name = wide_path_of_utf8(path);
  // A new file is made only where nothing is, a link dangling or not
  // included; an existing one is opened as the entry itself, never what a
  // link leads to, and cut only once it is known to be a regular file.
  Handle out(CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!out.valid()) {
    const DWORD error = GetLastError();
    // Only a name already taken leads on to replacing; other errors end the writing here.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
      return because(text("cannot be written"), error);
    // These are the attributes of the entry itself, not of a link's target. Asking before the test
    // of replace keeps a directory or link from being answered with the advice to use --force.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
      return not_a_regular_file(attributes);
    if (!replace) return text("exists; --force replaces it");
    Handle existing(CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!existing.valid()) return because(text("cannot be written"), GetLastError());
    if (std::string refused = refusal_of_open(existing.get(), true); !refused.empty())
      return refused;
    // The new handle stands at byte 0, so this empties the file. Without it, 100 bytes written
    // over 300 would leave the last 200 old ones in place.
    if (!SetEndOfFile(existing.get())) return because(text("cannot be written"), GetLastError());
    return write_settings_file_bytes(existing, bytes);
  }
  if (std::string refused = refusal_of_open(out.get(), true); !refused.empty()) return refused;
  return write_settings_file_bytes(out, bytes);
}

}  // namespace sashirok::settings_tool
