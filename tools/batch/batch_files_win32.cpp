// The batch's files on Windows: FindFirstFileExW, GetFileAttributesW and
// GetFileInformationByHandle over UTF-16 paths, UTF-8 at the edges; a name
// that Windows takes for a device is never opened.
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "batch_files.h"
#include "encoding/utf8.h"
#include "host_win32.h"
#include "platform/device_names.h"
#include "platform/user_language.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide_text.h"

namespace sashirok::batch::files {

namespace {

using win32::Handle;
using win32::wide_path_of_utf8;
using win32_host::errno_of;

// Gives the batch its view of Windows files: UTF-8 paths are widened before each system call,
// names found are turned back into UTF-8, and Windows error codes become errno values. look_at and
// read_whole test for a device name before they open anything. read_handle is the common read loop
// of read_whole, for standard input as for a named file; it appends to bytes and leaves closing
// the handle to its caller. No state is kept between calls.
int read_handle(HANDLE handle, std::string& bytes) {
  char buffer[65536];
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(handle, buffer, sizeof buffer, &count, nullptr)) {
      const DWORD error = GetLastError();
      // A pipe's writer that has gone is its end.
      return error == ERROR_BROKEN_PIPE ? 0 : errno_of(error);
    }
    if (count == 0) return 0;
    bytes.append(buffer, count);
  }
}

}  // namespace

Entry look_at(const std::string& path) {
  Entry entry;
  // Decided from the name alone, before any system call; error and id stay 0 for such an entry.
  if (platform::names_device_utf8(path)) {
    entry.kind = Kind::other;
    entry.other = Other::device;
    return entry;
  }
  const std::wstring name = wide_path_of_utf8(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    entry.error = errno_of(GetLastError());
    return entry;
  }
  // Opened for nothing but its attributes, links followed (a directory
  // needs backup semantics to be opened at all).
  const Handle file(CreateFileW(name.c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  // GetFileAttributesW describes the link itself, while the handle opened above leads to its
  // target. Whether it is a link therefore comes from attributes, and what it leads to from the
  // handle.
  const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!file.valid()) {
    const DWORD error = GetLastError();
    if (link && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
      entry.dangling_link = true;
      entry.error = ENOENT;
      return entry;
    }
    // Unreadable, as a file held open without sharing: the record's read
    // says why.
    entry.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::directory : Kind::file;
    // Without a handle there is no file index, so the path's hash stands in. Two paths to the same
    // file then get different numbers.
    entry.id = std::hash<std::string>()(path);
    return entry;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(file.get(), &information)) {
    // The two halves of the file index form one 64-bit number, mixed with the volume's serial
    // number since an index is unique only within its volume.
    entry.id =
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow) *
            1000003u ^
        information.dwVolumeSerialNumber;
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      entry.kind = link ? Kind::directory_link : Kind::directory;
      return entry;
    }
  } else {
    entry.id = std::hash<std::string>()(path);
  }
  // Reached by everything that is not known to be a directory; a handle that is not on a disk
  // counts as a device.
  entry.kind = GetFileType(file.get()) == FILE_TYPE_DISK ? Kind::file : Kind::other;
  if (entry.kind == Kind::other) entry.other = Other::device;
  return entry;
}

int names_in(const std::string& path, std::vector<std::string>& names,
             bool (*wanted)(std::string_view name)) {
  std::wstring pattern = wide_path_of_utf8(path);
  // A path that widens to nothing must stop here: the pattern would otherwise be a bare * and list
  // the working directory. An empty path does exactly that.
  if (pattern.empty() && !path.empty()) return ENOENT;
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // The directory was found but nothing in it matched, as in an empty drive root, which has no .
    // or .. entries; that is an empty listing, not a failure.
    return error == ERROR_FILE_NOT_FOUND ? 0 : errno_of(error);
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    std::string utf8 = sashirok::win32::utf8_of_wide(name);
    // Directories and reparse points skip the filter, since a link's own name does not tell what
    // it leads to.
    const bool plain_file =
        (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    if (plain_file && !wanted(utf8)) continue;
    names.push_back(std::move(utf8));
  } while (FindNextFileW(search, &found));
  // Taken before FindClose, which may overwrite the thread's last error; it tells the end of the
  // listing from a failure midway.
  const DWORD error = GetLastError();
  FindClose(search);
  return error == ERROR_NO_MORE_FILES ? 0 : errno_of(error);
}

char separator() { return '\\'; }

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::filesystem::path fs_path(const std::string& path) {
  return std::filesystem::path(wide_path_of_utf8(path));
}

std::string path_text(const std::filesystem::path& path) {
  return sashirok::win32::utf8_of_wide(path.native());
}

std::string name_key(std::string path) {
  const std::wstring name = wide_path_of_utf8(path);
  // LCMapStringEx refuses a length of 0, so an empty or unconvertible path is its own key.
  if (name.empty()) return path;
  std::wstring folded(name.size(), L'\0');
  const int size = static_cast<int>(name.size());
  // This mapping goes character for character, so the result has the length of the input: a.kif
  // becomes A.KIF. With any other result the path is its own key, unfolded.
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.data(), size, folded.data(), size,
                    nullptr, nullptr, 0) != size)
    return path;
  return sashirok::win32::utf8_of_wide(folded);
}

int read_whole(const std::string& path, std::string& bytes) {
  // The standard input handle is not wrapped in Handle, so it stays open after the read.
  if (path == "-") return read_handle(GetStdHandle(STD_INPUT_HANDLE), bytes);
  if (platform::names_device_utf8(path)) return ENODEV;
  const Handle file(CreateFileW(wide_path_of_utf8(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return errno_of(GetLastError());
  return read_handle(file.get(), bytes);
}

// Lines end in CR LF there; no Windows name holds a CR.
std::string list_text(std::string bytes) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (std::string_view(bytes).substr(0, kByteOrderMark.size()) == kByteOrderMark)
    bytes.erase(0, kByteOrderMark.size());
  std::string text = std::move(bytes);
  // Plain ASCII is well-formed UTF-8 and skips the conversion. Other text is measured by a first
  // call and converted by a second; if the first gives 0, the bytes stay as they are.
  if (!utf8::is_well_formed(text)) {
    const int size = static_cast<int>(text.size());
    const int count = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    if (count > 0) {
      std::wstring wide_text(static_cast<std::size_t>(count), L'\0');
      MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide_text.data(), count);
      text = sashirok::win32::utf8_of_wide(wide_text);
    }
  }
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') lines += text[i];
  // A CR that ends the whole text has no LF after it and was kept by the loop.
  if (!lines.empty() && lines.back() == '\r') lines.pop_back();
  return lines;
}

bool standard_error_is_terminal() {
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, so a file or pipe gives false.
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

unsigned terminal_columns(int fd) {
  CONSOLE_SCREEN_BUFFER_INFO information;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (!GetConsoleScreenBufferInfo(handle, &information)) return 0;
  // Both edges are inclusive, hence the 1: a window from column 0 to 79 has 80 columns. The
  // visible window counts, not the wider screen buffer.
  return static_cast<unsigned>(information.srWindow.Right - information.srWindow.Left + 1);
}

void write_text(int fd, std::string_view text) {
  // Standard error has its own writer, which takes the UTF-8 as it is; other descriptors get the
  // text in the user's character set, in a single write whose result is ignored.
  if (fd == 2) {
    platform::write_standard_error(text);
    return;
  }
  const std::string bytes = platform::in_user_codeset(text);
  [[maybe_unused]] const int written =
      ::_write(fd, bytes.data(), static_cast<unsigned>(bytes.size()));
}

}  // namespace sashirok::batch::files
