#include "platform/win32/win32_files.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <optional>

#include "encoding/shift_jis.h"
#include "platform/device_names.h"
#include "platform/dos_names.h"
#include "platform/host_errors.h"
#include "platform/win32/wide_text.h"

namespace sashirok::win32 {

using platform::FileResult;

// Where a resolved name lies on the host.
struct HostLocation {
  enum class Status : std::uint8_t {
    found,    // `path` is the entry's host path
    missing,  // the directory exists, the entry does not; `path` is the name a
              // new file gets there (empty when the name has no host form)
    no_path,  // a directory on the way, or the drive, does not exist
    device,   // a reserved device name
    failed,   // the drive or a directory on the way cannot be searched; see `error`
  };
  Status status = Status::no_path;
  std::wstring path;
  DWORD error = 0;
};

using Status = HostLocation::Status;

namespace {

// Handle numbers start where the old system's first free handle was.
constexpr platform::Handle kFirstHandle = 5;

std::wstring join(const std::wstring& directory, std::wstring_view name) {
  std::wstring path = directory;
  if (path.empty() || path.back() != L'\\') path += L'\\';
  path += name;
  return path;
}

// Whether a directory entry stands for `component`: by its short name where
// the volume gave it one, and by its long name where that is an old-system
// name as it stands (the volume may give such a name a short name of its own
// too, as Wine does for every name beyond ASCII); an entry with no short name
// by the form of its long name, as on the POSIX host. A name with no
// Shift-JIS form matches nothing.
bool stands_for(const WIN32_FIND_DATAW& entry, std::string_view component) {
  const std::optional<std::string> long_name = sjis_of_wide(entry.cFileName);
  const std::optional<std::string> long_form =
      long_name ? platform::dos_component(*long_name) : std::nullopt;
  if (entry.cAlternateFileName[0] == L'\0') return long_form == component;
  if (const std::optional<std::string> short_name = sjis_of_wide(entry.cAlternateFileName))
    if (platform::dos_component(*short_name) == component) return true;
  if (!long_form || *long_form != component) return false;
  std::string upper = *long_name;
  for (std::size_t at = 0; at < upper.size(); at += shift_jis::width_at(upper, at))
    if (upper[at] >= 'a' && upper[at] <= 'z') upper[at] = static_cast<char>(upper[at] - 32);
  return upper == *long_form;
}

struct Match {
  Status status = Status::no_path;
  std::wstring name;  // found: the entry; missing: the component's host form, if any
  DWORD error = 0;
};

// The entry of host directory `directory` that stands for `component`.
Match find_entry(const std::wstring& directory, std::string_view component) {
  const std::optional<std::wstring> own = wide_of_sjis(component);
  WIN32_FIND_DATAW entry;
  // Windows finds a name by its long name in any case and by its short name,
  // which is the whole lookup where the entry's DOS form is the component.
  if (own) {
    const HANDLE found = FindFirstFileExW(join(directory, *own).c_str(), FindExInfoStandard, &entry,
                                          FindExSearchNameMatch, nullptr, 0);
    if (found != INVALID_HANDLE_VALUE) {
      FindClose(found);
      if (stands_for(entry, component)) return {Status::found, entry.cFileName};
    } else {
      const DWORD error = GetLastError();
      if (error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY) return {};
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_INVALID_NAME)
        return {Status::failed, {}, error};
    }
  }
  const Match missing{Status::missing, own.value_or(std::wstring())};

  const HANDLE listing = FindFirstFileExW(join(directory, L"*").c_str(), FindExInfoStandard, &entry,
                                          FindExSearchNameMatch, nullptr, 0);
  if (listing == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_ACCESS_DENIED) return missing;
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY) return {};
    return {Status::failed, {}, error};
  }
  std::optional<std::string> first_sjis;
  std::wstring first;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    if (!stands_for(entry, component)) continue;
    // Several entries of one form only where the volume has no short names:
    // the first in byte order, as on the POSIX host.
    const std::optional<std::string> sjis = sjis_of_wide(name);
    if (!first_sjis || (sjis && *sjis < *first_sjis)) {
      first_sjis = sjis;
      first = name;
    }
  } while (FindNextFileW(listing, &entry));
  const DWORD error = GetLastError();
  FindClose(listing);
  if (error != ERROR_NO_MORE_FILES) return {Status::failed, {}, error};
  if (first_sjis) return {Status::found, first};
  return missing;
}

// Finds resolved name `resolved` ("C:\DIR\FILE.EXT") component by component.
HostLocation locate(std::string_view resolved) {
  HostLocation location;
  if (resolved.size() < 3 || resolved[1] != ':' || resolved[2] != '\\') return location;
  const wchar_t drive = static_cast<wchar_t>(static_cast<unsigned char>(resolved[0]));
  location.path = std::wstring{drive, L':', L'\\'};
  if (GetFileAttributesW(location.path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // A drive that is there but cannot be read is a drive error.
    if (error != ERROR_PATH_NOT_FOUND && error != ERROR_FILE_NOT_FOUND &&
        error != ERROR_INVALID_DRIVE && error != ERROR_INVALID_NAME && error != ERROR_BAD_PATHNAME)
      location.status = Status::failed;
    location.error = error;
    location.path.clear();
    return location;
  }
  const std::string_view rest = resolved.substr(3);
  if (rest.empty()) {
    location.status = Status::found;
    return location;
  }
  platform::walk_components(
      rest, location, [](const std::wstring& directory, std::string_view component, bool) {
        // A device name is a device in every directory: the walk stops there.
        if (platform::is_device_name_sjis(component)) return HostLocation{Status::device, {}, 0};
        const Match match = find_entry(directory, component);
        return HostLocation{match.status,
                            match.name.empty() ? std::wstring() : join(directory, match.name),
                            match.error};
      });
  return location;
}

std::wstring current_directory_of(wchar_t drive, bool current) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length;
    if (current) {
      length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    } else {
      // "X:" names the drive's current directory.
      const wchar_t relative[] = {drive, L':', L'\0'};
      length =
          GetFullPathNameW(relative, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    }
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length + 1);
  }
}

wchar_t upper_drive(wchar_t letter) {
  return letter >= L'a' && letter <= L'z' ? static_cast<wchar_t>(letter - L'a' + L'A') : letter;
}

}  // namespace

std::optional<std::wstring> host_path(std::string_view name) {
  Win32FileServices files;
  std::string resolved;
  if (platform::resolve_name(name, files, resolved) != platform::NameStatus::ok)
    return std::nullopt;
  HostLocation location = locate(resolved);
  if ((location.status != Status::found && location.status != Status::missing) ||
      location.path.empty())
    return std::nullopt;
  return std::move(location.path);
}

Win32FileServices::~Win32FileServices() {
  for (void* handle : handles_)
    if (handle != nullptr) CloseHandle(handle);
}

FileResult Win32FileServices::refuse(dos::Error code, dos::Error extended) {
  extended_ = extended;
  return FileResult::refusal(code);
}

FileResult Win32FileServices::fail(unsigned long error, Call call) {
  using dos::Critical;
  using dos::Error;
  using Kind = FileResult::Kind;
  constexpr unsigned kAny = 0x3F;
  constexpr unsigned kWrite = 1u << static_cast<unsigned>(Call::write);
  constexpr auto refused = Kind::refused;
  constexpr auto critical = Kind::critical;
  constexpr auto code = [](auto value) { return static_cast<std::uint8_t>(value); };
  // The old system numbers drive errors as extended errors from 13h on.
  constexpr auto drive = [](Critical c) { return static_cast<Error>(0x13 + static_cast<int>(c)); };

  static const platform::HostErrorRow<DWORD> kRows[] = {
      {ERROR_FILE_NOT_FOUND, kAny, refused, code(Error::file_not_found), Error::file_not_found},
      {ERROR_PATH_NOT_FOUND, kAny, refused, code(Error::path_not_found), Error::path_not_found},
      {ERROR_INVALID_DRIVE, kAny, refused, code(Error::path_not_found), Error::path_not_found},
      {ERROR_INVALID_NAME, kAny, refused, code(Error::path_not_found), Error::path_not_found},
      {ERROR_BAD_PATHNAME, kAny, refused, code(Error::path_not_found), Error::path_not_found},
      {ERROR_DIRECTORY, kAny, refused, code(Error::path_not_found), Error::path_not_found},
      {ERROR_FILENAME_EXCED_RANGE, kAny, refused, code(Error::path_not_found),
       Error::path_not_found},
      {ERROR_TOO_MANY_OPEN_FILES, kAny, refused, code(Error::too_many_open_files),
       Error::too_many_open_files},
      {ERROR_ACCESS_DENIED, kAny, refused, code(Error::access_denied), Error::access_denied},
      {ERROR_INVALID_HANDLE, kAny, refused, code(Error::invalid_handle), Error::invalid_handle},
      {ERROR_SHARING_VIOLATION, kAny, refused, code(Error::access_denied),
       Error::sharing_violation},
      {ERROR_LOCK_VIOLATION, kAny, refused, code(Error::access_denied), Error::lock_violation},
      {ERROR_DISK_FULL, kWrite, Kind::done, 0, Error::none},
      {ERROR_HANDLE_DISK_FULL, kWrite, Kind::done, 0, Error::none},
      {ERROR_DISK_FULL, kAny & ~kWrite, refused, code(Error::access_denied), Error::cannot_make},
      {ERROR_HANDLE_DISK_FULL, kAny & ~kWrite, refused, code(Error::access_denied),
       Error::cannot_make},
      {ERROR_CANNOT_MAKE, kAny, refused, code(Error::access_denied), Error::cannot_make},
      // Disk errors: the drive errors of the old system.
      {ERROR_WRITE_PROTECT, kAny, critical, code(Critical::write_protect), Error::write_protect},
      {ERROR_BAD_UNIT, kAny, critical, code(Critical::unknown_unit), drive(Critical::unknown_unit)},
      {ERROR_NOT_READY, kAny, critical, code(Critical::not_ready), Error::not_ready},
      {ERROR_NO_MEDIA_IN_DRIVE, kAny, critical, code(Critical::not_ready), Error::not_ready},
      {ERROR_BAD_COMMAND, kAny, critical, code(Critical::unknown_command),
       drive(Critical::unknown_command)},
      {ERROR_CRC, kAny, critical, code(Critical::crc_error), drive(Critical::crc_error)},
      {ERROR_BAD_LENGTH, kAny, critical, code(Critical::bad_request_length),
       drive(Critical::bad_request_length)},
      {ERROR_SEEK, kAny, critical, code(Critical::seek_error), drive(Critical::seek_error)},
      {ERROR_NOT_DOS_DISK, kAny, critical, code(Critical::unknown_media), Error::unknown_media},
      {ERROR_UNRECOGNIZED_MEDIA, kAny, critical, code(Critical::unknown_media),
       Error::unknown_media},
      {ERROR_SECTOR_NOT_FOUND, kAny, critical, code(Critical::sector_not_found),
       drive(Critical::sector_not_found)},
      {ERROR_OUT_OF_PAPER, kAny, critical, code(Critical::out_of_paper),
       drive(Critical::out_of_paper)},
      {ERROR_WRITE_FAULT, kAny, critical, code(Critical::write_fault), Error::write_fault},
      {ERROR_READ_FAULT, kAny, critical, code(Critical::read_fault), Error::read_fault},
      {ERROR_GEN_FAILURE, kAny, critical, code(Critical::general_failure), Error::general_failure},
      {ERROR_DEV_NOT_EXIST, kAny, critical, code(Critical::not_ready), Error::not_ready},
  };
  // Anything else is a refusal the user can act on like one of access.
  return platform::result_of_host_error(kRows, static_cast<DWORD>(error),
                                        static_cast<unsigned>(call), extended_);
}

FileResult Win32FileServices::refuse_location(const HostLocation& location, Call call) {
  switch (location.status) {
    case Status::missing:
      return refuse(dos::Error::file_not_found, dos::Error::file_not_found);
    case Status::failed:
      return fail(location.error, call);
    case Status::device:
      extended_ = static_cast<dos::Error>(0x13 + static_cast<int>(dos::Critical::unknown_unit));
      return FileResult::drive_error(dos::Critical::unknown_unit);
    default:
      return refuse(dos::Error::path_not_found, dos::Error::path_not_found);
  }
}

FileResult Win32FileServices::keep(void* host_handle, platform::Handle& handle) {
  auto slot = std::find(handles_.begin(), handles_.end(), nullptr);
  if (slot == handles_.end()) slot = handles_.insert(handles_.end(), nullptr);
  *slot = host_handle;
  handle = kFirstHandle + static_cast<platform::Handle>(slot - handles_.begin());
  return FileResult::ok();
}

void* Win32FileServices::host_handle(platform::Handle handle) const {
  const int index = handle - kFirstHandle;
  if (index < 0 || static_cast<std::size_t>(index) >= handles_.size()) return nullptr;
  return handles_[static_cast<std::size_t>(index)];
}

FileResult Win32FileServices::open(std::string_view name, platform::Access access,
                                   platform::Handle& handle) {
  const bool reading = access == platform::Access::read;
  const Call call = reading ? Call::open_read : Call::open_write;
  const HostLocation location = locate(name);
  if (location.status != Status::found) return refuse_location(location, call);
  const DWORD attributes = GetFileAttributesW(location.path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
       (!reading && (attributes & FILE_ATTRIBUTE_READONLY) != 0)))
    return refuse(dos::Error::access_denied, dos::Error::access_denied);
  // The old system's compatibility mode lets others read and write; the
  // contents stay until the system cuts the file.
  const HANDLE file = CreateFileW(location.path.c_str(), reading ? GENERIC_READ : GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(GetLastError(), call);
  return keep(file, handle);
}

FileResult Win32FileServices::create(std::string_view name, platform::Handle& handle) {
  const HostLocation location = locate(name);
  if (location.status == Status::found) {
    const DWORD attributes = GetFileAttributesW(location.path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
      return refuse(dos::Error::access_denied, dos::Error::access_denied);
  } else if (location.status != Status::missing) {
    return refuse_location(location, Call::create);
  } else if (location.path.empty()) {
    return refuse(dos::Error::access_denied, dos::Error::cannot_make);
  }
  const HANDLE file =
      CreateFileW(location.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(GetLastError(), Call::create);
  return keep(file, handle);
}

FileResult Win32FileServices::read(platform::Handle handle, char* buffer, std::size_t size,
                                   std::size_t& count) {
  count = 0;
  const HANDLE file = host_handle(handle);
  if (file == nullptr) return fail(ERROR_INVALID_HANDLE, Call::read);
  // The old system's read comes back short only at the end of the file, so
  // a pipe's short reads are gathered.
  while (count < size) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - count, 1u << 30));
    if (!ReadFile(file, buffer + count, want, &got, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
      if (count > 0) break;
      return fail(error, Call::read);
    }
    if (got == 0) break;
    count += got;
  }
  return FileResult::ok();
}

FileResult Win32FileServices::write(platform::Handle handle, const char* bytes, std::size_t size,
                                    std::size_t& taken) {
  taken = 0;
  const HANDLE file = host_handle(handle);
  if (file == nullptr) return fail(ERROR_INVALID_HANDLE, Call::write);
  if (size == 0) {
    // A device or a pipe has no end to set.
    if (GetFileType(file) != FILE_TYPE_DISK) return FileResult::ok();
    return SetEndOfFile(file) ? FileResult::ok() : fail(GetLastError(), Call::write);
  }
  while (taken < size) {
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - taken, 1u << 30));
    if (!WriteFile(file, bytes + taken, want, &put, nullptr))
      return fail(GetLastError(), Call::write);
    if (put == 0) break;
    taken += put;
  }
  return FileResult::ok();
}

FileResult Win32FileServices::close(platform::Handle handle) {
  const HANDLE file = host_handle(handle);
  if (file == nullptr) return fail(ERROR_INVALID_HANDLE, Call::close);
  handles_[static_cast<std::size_t>(handle - kFirstHandle)] = nullptr;
  if (!CloseHandle(file)) return fail(GetLastError(), Call::close);
  return FileResult::ok();
}

char Win32FileServices::current_drive() {
  const std::wstring cwd = current_directory_of(L'\0', true);
  if (cwd.size() >= 2 && cwd[1] == L':') return static_cast<char>(upper_drive(cwd[0]));
  // A network path (\\server\share) has no drive letter; names on the current
  // drive then fail as on a drive that cannot be read.
  return 'C';
}

FileResult Win32FileServices::current_directory(char drive, std::string& directory) {
  const auto unreadable = [this] {
    return refuse(dos::Error::invalid_drive, dos::Error::invalid_drive);
  };
  if (drive < 'A' || drive > 'Z') return unreadable();
  const wchar_t letter = static_cast<wchar_t>(drive);
  std::wstring cwd = current_directory_of(letter, letter == static_cast<wchar_t>(current_drive()));
  if (cwd.size() < 3 || upper_drive(cwd[0]) != letter || cwd[1] != L':' || cwd[2] != L'\\')
    return unreadable();
  const std::wstring root{letter, L':', L'\\'};
  if (GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES) return unreadable();
  // Each component by the name the lookup would find it by: the volume's short
  // name where it has one.
  std::wstring short_path(cwd.size() + 1, L'\0');
  DWORD length =
      GetShortPathNameW(cwd.c_str(), short_path.data(), static_cast<DWORD>(short_path.size()));
  if (length >= short_path.size()) {
    short_path.resize(length + 1);
    length =
        GetShortPathNameW(cwd.c_str(), short_path.data(), static_cast<DWORD>(short_path.size()));
  }
  short_path.resize(length > 0 && length < short_path.size() ? length : 0);
  if (short_path.empty()) short_path = cwd;
  const std::optional<std::string> sjis = sjis_of_wide(std::wstring_view(short_path).substr(3));
  if (!sjis) return unreadable();
  std::string form;
  for (const std::string_view part : platform::split_components(*sjis)) {
    if (part.empty()) continue;
    const std::optional<std::string> dos = platform::dos_component(part);
    if (!dos) return unreadable();
    if (!form.empty()) form += '\\';
    form += *dos;
  }
  // A DOS form shared with another entry may lead there instead: names
  // resolved in this directory would then reach another one.
  const HostLocation back = locate(std::string{drive, ':', '\\'} + form);
  if (back.status != Status::found) return unreadable();
  // The working directory may have been given by short names.
  std::wstring cwd_long(cwd.size() + 1, L'\0');
  length = GetLongPathNameW(cwd.c_str(), cwd_long.data(), static_cast<DWORD>(cwd_long.size()));
  if (length >= cwd_long.size()) {
    cwd_long.resize(length + 1);
    length = GetLongPathNameW(cwd.c_str(), cwd_long.data(), static_cast<DWORD>(cwd_long.size()));
  }
  cwd_long.resize(length > 0 && length < cwd_long.size() ? length : 0);
  if (cwd_long.empty()) cwd_long = cwd;
  while (cwd_long.size() > 3 && cwd_long.back() == L'\\') cwd_long.pop_back();
  if (CompareStringOrdinal(back.path.c_str(), -1, cwd_long.c_str(), -1, TRUE) != CSTR_EQUAL)
    return unreadable();
  directory = std::move(form);
  return FileResult::ok();
}

}  // namespace sashirok::win32
