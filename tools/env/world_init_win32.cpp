/*
 * Makes a world on Windows through the same three functions as on POSIX, but works with full wide
 * paths instead of directory descriptors. why_no_world_there tests the path by the volume's short
 * names, and make_world creates the directories, the tool's own copy or hard link, the example
 * records and the settings file. Each step returns a Win32 error, 0 for success, which becomes
 * part of the message. What is made is listed in a Made object and removed again on an early
 * return, until keep() is called as the last step.
 */
#include <windows.h>

#include <filesystem>

#include "env_host.h"
#include "platform/dos_names.h"
#include "platform/host_text.h"
#include "platform/program_text.h"
#include "platform/shown_text.h"
#include "platform/user_language.h"
#include "platform/win32/wide_text.h"
#include "settings_writer.h"
#include "world_init.h"

// A world on Windows: no link (one needs rights a user seldom has), so its
// bin\ holds fumenout.exe itself, a hard link to the installed one where the
// volume allows, else a copy.
namespace sashirok::settings_tool {

namespace {

namespace fs = std::filesystem;

using platform::fill;
using platform::text;

constexpr wchar_t kHostTool[] = L"fumenout.exe";
constexpr char kSettingsFile[] = "sashirok.env";

using win32::wide_path_of_utf8;

// Shows only the error's number, as in "Windows error 5", with no text from the system.
std::string because(std::string_view what, DWORD error) {
  return std::string(what) + ": " + fill(text("Windows error %s"), {std::to_string(error)});
}

std::string not_made(std::string_view entry, DWORD error) {
  return fill(text("cannot be made a world: %s"), {because(entry, error)});
}

bool is_empty_directory(const std::wstring& path) {
  WIN32_FIND_DATAW entry;
  // Even an empty directory normally lists "." and "..". A listing that cannot be started counts
  // as not empty, so make_world refuses the directory.
  const HANDLE listing = FindFirstFileW((path + L"\\*").c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) return false;
  bool empty = true;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") empty = false;
  } while (empty && FindNextFileW(listing, &entry));
  FindClose(listing);
  return empty;
}

// What one world's making has made, taken away again unless it is kept.
class Made {
 public:
  Made() = default;
  // Goes newest first, because RemoveDirectoryW takes only an empty directory. A world directory
  // made by this run is the first entry and so goes last; one that existed before is not in the
  // list and stays.
  ~Made() {
    if (kept_) return;
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
      if (entry->directory)
        RemoveDirectoryW(entry->path.c_str());
      else
        DeleteFileW(entry->path.c_str());
    }
  }
  Made(const Made&) = delete;
  Made& operator=(const Made&) = delete;
  void entry(std::wstring path, bool directory) {
    entries_.push_back({std::move(path), directory});
  }
  void keep() { kept_ = true; }

 private:
  struct Entry {
    std::wstring path;
    bool directory;
  };
  std::vector<Entry> entries_;
  bool kept_ = false;
};

// A new directory; a Win32 error, 0 when made.
DWORD make_directory(const std::wstring& path, Made& made) {
  // CreateDirectoryW fails on a name that exists, so only directories made by this run are
  // registered for removal.
  if (!CreateDirectoryW(path.c_str(), nullptr)) return GetLastError();
  made.entry(path, true);
  return 0;
}

// A new file holding `bytes`; a Win32 error, 0 when written.
DWORD write_new_file(const std::wstring& path, std::string_view bytes, Made& made) {
  // CREATE_NEW fails when the name exists, so nothing is overwritten. The share mode of 0 keeps
  // other programs from opening the file while it is written.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  // Registered before the writing starts, so that a partly written file is removed as well.
  made.entry(path, false);
  DWORD error = 0;
  // WriteFile may take fewer bytes than offered, so the view moves on by what was put: of 10 bytes
  // with 4 taken, the next round offers 6. A success that puts nothing is turned into an error, as
  // the loop would otherwise never end.
  while (!bytes.empty() && error == 0) {
    DWORD put = 0;
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr))
      error = GetLastError();
    else if (put == 0)
      error = ERROR_DISK_FULL;
    bytes.remove_prefix(put);
  }
  // The handle is closed on failure too, since the file could not be deleted while it is open
  // without sharing. The first error is the one reported.
  if (!CloseHandle(file) && error == 0) error = GetLastError();
  return error;
}

// The short form of an existing path, where the volume has one.
std::wstring short_form(const std::wstring& path) {
  // The call returns the length without the terminator when the buffer suffices, and otherwise the
  // size needed. A path of 20 characters gets a buffer of 21, so a result of 20 fits, while 21 or
  // more leads to a second try with a larger buffer.
  std::wstring out(path.size() + 1, L'\0');
  DWORD length = GetShortPathNameW(path.c_str(), out.data(), static_cast<DWORD>(out.size()));
  if (length >= out.size()) {
    out.resize(length + 1);
    length = GetShortPathNameW(path.c_str(), out.data(), static_cast<DWORD>(out.size()));
  }
  // When the call fails, or the second try does not fit either, the path is used as it came.
  if (length == 0 || length >= out.size()) return path;
  out.resize(length);
  return out;
}

}  // namespace

// Looks only in the program's own directory and returns it unchanged. Existing as something other
// than a directory is enough here; no right to execute is tested.
std::optional<std::string> host_tool_directory(const std::string& own_directory) {
  const DWORD attributes =
      GetFileAttributesW((wide_path_of_utf8(own_directory) + L"\\" + kHostTool).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return std::nullopt;
  return own_directory;
}

std::string why_no_world_there(const std::string& directory) {
  std::error_code error;
  // The part of the path that exists, by the names sashirok finds it by
  // (the volume's short names where it has them), and the rest as it is to
  // be made.
  fs::path existing = fs::absolute(host::fs_path(directory), error).lexically_normal();
  std::vector<fs::path> rest;
  // Moves missing names from the end of the path into `rest`, keeping their order: for C:\a\b\c
  // with only C:\a there, `rest` becomes b, c. The loop ends at the drive's root at the latest.
  while (existing.has_relative_path() &&
         (existing.filename().empty() || !fs::exists(existing, error))) {
    if (!existing.filename().empty()) rest.insert(rest.begin(), existing.filename());
    existing = existing.parent_path();
  }
  // A long name that exists can pass by its short one, as Program Files does where the volume
  // calls it PROGRA~1. Names still to be made have no short form yet and are tested as typed.
  fs::path whole = fs::path(short_form(existing.wstring()));
  for (const fs::path& part : rest) whole /= part;
  // relative_path leaves out the drive and the root, which are not names to be tested.
  for (const fs::path& part : whole.relative_path()) {
    const std::string name = host::path_text(part);
    if (name.empty()) continue;
    if (platform::dos_component(platform::utf8_to_sjis(name).value_or(name))) continue;
    return fill(text("is no place for sashirok: the component %1$s of %2$s has no 8.3 form; "
                     "make the world where every directory on the way has one, such as "
                     "C:\\shogi"),
                {"\"" + platform::shown_utf8(name) + "\"",
                 "\"" + platform::shown_utf8(host::path_text(whole)) + "\""});
  }
  return std::string();
}

std::string make_world(const std::string& named, const std::string& helpers) {
  fs::path target = host::fs_path(named).lexically_normal();
  if (target.filename().empty() && target.has_relative_path()) target = target.parent_path();
  const std::wstring directory = target.wstring();
  Made made;
  const DWORD attributes = GetFileAttributesW(directory.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // The attributes are those of a link or junction itself, not of its target, so a world is not
    // made through one.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      return text("exists and is not a directory");
    if (!is_empty_directory(directory))
      return text("exists and is not empty: a world is made only in a new or empty directory");
  } else {
    // Reached whenever the attributes could not be read, not only when nothing is there; in the
    // other cases the creation below fails and gives the message.
    std::error_code error;
    const fs::path parent = target.parent_path();
    if (!parent.empty()) fs::create_directories(parent, error);
    if (error) return not_made(platform::shown_utf8(host::path_text(parent)), error.value());
    if (const DWORD made_error = make_directory(directory, made); made_error != 0)
      return because(text("cannot be made"), made_error);
  }
  const std::wstring world = directory + L"\\";
  const std::wstring bin = world + win32::wide_of_utf8(kWorldHelpers).value();
  if (const DWORD error = make_directory(bin, made); error != 0)
    return not_made(kWorldHelpers, error);
  const std::wstring tool = wide_path_of_utf8(helpers) + L"\\" + kHostTool;
  const std::wstring own_tool = bin + L"\\" + kHostTool;
  // A hard link works only within one volume, so a failure here is expected and leads to the copy.
  // TRUE makes the copy fail rather than replace an existing file.
  if (CreateHardLinkW(own_tool.c_str(), tool.c_str(), nullptr)) {
    // Undoing deletes only this name; the installed tool keeps its own name and its contents.
    made.entry(own_tool, false);
  } else if (CopyFileW(tool.c_str(), own_tool.c_str(), TRUE)) {
    made.entry(own_tool, false);
  } else {
    return not_made(std::string(kWorldHelpers) + "\\fumenout.exe", GetLastError());
  }
  for (const char* name : {kWorldRecords, kWorldKi2}) {
    if (const DWORD error = make_directory(world + wide_path_of_utf8(name), made); error != 0)
      return not_made(name, error);
  }
  for (const ExampleRecord& record : example_records()) {
    const std::string name(record.name);
    const std::wstring path =
        world + wide_path_of_utf8(kWorldRecords) + L"\\" + wide_path_of_utf8(name);
    if (const DWORD error = write_new_file(path, record.bytes, made); error != 0)
      return not_made(std::string(kWorldRecords) + "\\" + name, error);
  }
  // The paths are relative to the world and end in a backslash, where the POSIX build uses a
  // slash.
  const std::string settings =
      settings_file_bytes(std::string(kWorldHelpers) + "\\", std::string(kWorldRecords) + "\\",
                          std::string(kWorldKi2) + "\\");
  if (const DWORD error = write_new_file(world + wide_path_of_utf8(kSettingsFile), settings, made);
      error != 0)
    return not_made(kSettingsFile, error);
  // From here on the destructor removes nothing, so no step that can fail may follow.
  made.keep();
  return std::string();
}

}  // namespace sashirok::settings_tool
