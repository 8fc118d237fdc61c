/*
 * Answers the settings tool's questions about a Windows host, turning UTF-8 paths into UTF-16
 * before each system call and the answers back into UTF-8. Real file services are joined here with
 * an in-memory console and process, since a check needs only the files. CheckPlatform owns all
 * three in parts_, and files() refers into it.
 */
#include <windows.h>

#include "env_host.h"
#include "platform/host_text.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_process.h"
#include "platform/win32/program_arguments.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_files.h"

namespace sashirok::settings_tool::host {

using win32::wide_path_of_utf8;

std::vector<std::string> arguments(int, char**) { return win32::utf8_arguments(); }

std::optional<std::string> own_directory() {
  const std::optional<std::string> path = win32::executable_path();
  // npos stands both for an unknown path and for one without a separator, so the one test below
  // covers both.
  const std::size_t separator = path ? path->find_last_of("\\/") : std::string::npos;
  if (separator == std::string::npos) return std::nullopt;
  return path->substr(0, separator);
}

// The command line is UTF-16, so every character arrives as it was typed.
std::optional<std::string> typed_sjis(std::string_view argument) {
  return platform::utf8_to_sjis(argument);
}

std::filesystem::path fs_path(const std::string& path) {
  return std::filesystem::path(wide_path_of_utf8(path));
}

std::string path_text(const std::filesystem::path& path) {
  return win32::utf8_of_wide(path.wstring());
}

// The settings file is read with the host's files; the console and the
// processes are never asked for anything but the version.
struct CheckPlatform::Parts {
  memory::MemoryConsole console;
  // Built from console, which therefore has to be declared before it.
  memory::MemoryProcess process{console};
  win32::Win32FileServices files;
};

CheckPlatform::CheckPlatform() : parts_(std::make_unique<Parts>()) {}
CheckPlatform::~CheckPlatform() = default;

platform::Platform CheckPlatform::platform() {
  return platform::Platform{parts_->files, parts_->process, parts_->console};
}

platform::FileServices& CheckPlatform::files() { return parts_->files; }

// A fixed answer, 3.30; the process object is not asked.
dos::Version CheckPlatform::version() { return {3, 30}; }

std::optional<std::string> host_path(std::string_view name) {
  const std::optional<std::wstring> path = win32::host_path(name);
  if (!path) return std::nullopt;
  return win32::utf8_of_wide(*path);
}

// cmd.exe starts "DIR\fumenout" as DIR\fumenout.exe.
bool is_program(const std::string& path) {
  // For C:\w\bin\fumenout this looks at C:\w\bin\fumenout.exe; a directory of that name does not
  // count.
  const DWORD attributes = GetFileAttributesW((wide_path_of_utf8(path) + L".exe").c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool same_entry(const std::string& one, const std::string& other) {
  const auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    // Access 0 asks for no reading or writing, only for what describes the file, and
    // FILE_FLAG_BACKUP_SEMANTICS is what lets a directory be opened at all.
    const HANDLE file = CreateFileW(wide_path_of_utf8(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return known;
  };
  BY_HANDLE_FILE_INFORMATION first;
  BY_HANDLE_FILE_INFORMATION second;
  if (!identity(one, first) || !identity(other, second)) return true;
  // A file index is unique only within its volume, so the volume's serial number has to agree as
  // well.
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace sashirok::settings_tool::host
