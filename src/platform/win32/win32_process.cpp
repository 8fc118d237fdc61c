/*
 * Runs the old program's commands as host processes and gives it its environment and standard
 * streams. execute() strips the command tail, compose_host_command() decides whether the text goes
 * to the command processor, is a deletion done in this process, or starts a tool directly, and
 * start_and_wait() carries that out. Names and texts arrive in Shift-JIS and become UTF-16 on the
 * way to Windows. An end event from the console surfaces as a platform::Terminated exception,
 * thrown where the code looks for it: in look_for_end(), after a command has finished, and around
 * reads of standard input.
 */
#include "platform/win32/win32_process.h"

#include <windows.h>

#include <cstdlib>
#include <optional>

#include "encoding/shift_jis.h"
#include "platform/terminated.h"
#include "platform/win32/console_events.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_files.h"

namespace sashirok::win32 {

namespace {

constexpr char kTailEnd = '\x0D';
constexpr std::string_view kTailStart = "/C ";
constexpr std::string_view kDeleteWord = "del";

HANDLE standard_handle(platform::StandardStream stream) {
  return GetStdHandle(stream == platform::StandardStream::input ? STD_INPUT_HANDLE
                                                                : STD_OUTPUT_HANDLE);
}

// FILE_TYPE_CHAR alone is not enough, since NUL and serial ports have that type too;
// GetConsoleMode succeeds only for a real console. A process without a standard stream may have a
// null handle here.
bool is_console_handle(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

// A directory does not count, so a folder that shares a program's name is passed over.
bool exists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool has_directory(std::string_view name) {
  // Steps by whole characters because the second byte of a double-byte character can be 0x5C, the
  // backslash: 表 is 0x95 0x5C and must not be taken for a separator.
  for (std::size_t at = 0; at < name.size(); at += shift_jis::width_at(name, at)) {
    const char c = name[at];
    if (shift_jis::width_at(name, at) == 1 && (c == '\\' || c == '/' || c == ':')) return true;
  }
  return false;
}

// The host path of program `name` (an old-system name, ".EXE" optional).
std::optional<std::wstring> find_program(std::string_view name) {
  const std::optional<std::wstring> wide = wide_of_sjis(name);
  if (!wide || wide->empty()) return std::nullopt;
  // A bare name goes through the Windows search first, which includes PATH; ".exe" is added there
  // only when the name has no extension. A name with a directory or drive skips the search.
  if (!has_directory(name)) {
    wchar_t found[MAX_PATH];
    if (SearchPathW(nullptr, wide->c_str(), L".exe", MAX_PATH, found, nullptr) != 0)
      return std::wstring(found);
  }
  // Tried first as a host path just as written, then with ".exe". Only after that is it resolved
  // as an old-system name, which also finds entries by their DOS forms.
  if (exists(*wide)) return *wide;
  if (exists(*wide + L".exe")) return *wide + L".exe";
  for (const std::string& candidate : {std::string(name), std::string(name) + ".EXE"}) {
    const std::optional<std::wstring> path = host_path(candidate);
    // host_path() also gives a path when the last component does not exist, so the file itself
    // still has to be checked.
    if (path && exists(*path)) return path;
  }
  return std::nullopt;
}

// One argument as the C runtime's command-line parser gives it back whole.
std::wstring quoted(std::wstring_view argument) {
  // An argument without blanks, tabs or quotes needs no quoting. An empty one does, or it would
  // vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring_view::npos)
    return std::wstring(argument);
  std::wstring out = L"\"";
  // Backslashes are held back until the next character shows what they mean. In a\"b one is held
  // when the quote comes, so 1 * 2 + 1 = 3 are written before it; ahead of an ordinary character
  // they go out unchanged.
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled; the quote is escaped.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

// Only blanks separate words, and runs of them yield no empty words: " a  b " gives "a" and "b".
// Tabs and quotes stay inside a word.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    const std::size_t start = at;
    while (at < text.size() && text[at] != ' ') at += shift_jis::width_at(text, at);
    if (at > start) words.emplace_back(text.substr(start, at - start));
  }
  return words;
}

bool is_delete_word(std::string_view word) {
  if (word.size() != kDeleteWord.size()) return false;
  // Setting bit 0x20 folds capitals to small letters: 'D' is 0x44 and becomes 0x64, 'd'. For these
  // three letters no other byte matches.
  for (std::size_t i = 0; i < word.size(); ++i)
    if ((word[i] | 0x20) != kDeleteWord[i]) return false;
  return true;
}

// Starts the command and waits for it; 0 or the Win32 error that kept it from
// starting.
DWORD start_and_wait(const HostCommand& command) {
  // Needs one entry in arguments, which compose_host_command() provides whenever it sets del. The
  // outcome of the deletion is not reported; the command counts as started either way.
  if (command.del) {
    // cmd.exe's del would say nothing either about a file that is not there.
    if (std::optional<std::wstring> path = host_path(command.arguments.front()))
      DeleteFileW(path->c_str());
    return 0;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  // A child can use these handles only if they are inheritable, in addition to the TRUE passed to
  // CreateProcessW.
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
      SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line it is given, so it gets a copy of its own.
  std::wstring line = command.command_line;
  if (!CreateProcessW(command.application.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &startup, &process))
    return GetLastError();
  CloseHandle(process.hThread);
  // The wait has no time limit, and the child's exit code is not read: a command that ran and
  // failed still returns 0.
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  return 0;
}

}  // namespace

// True when the text holds a character with a meaning of its own to cmd.exe, so that "type a>b" is
// not handed to it. ポ is 0x83 0x7C, and its second byte is not taken for a pipe.
bool processor_would_act_on(std::string_view text) {
  constexpr std::string_view kActedOn = "&|<>^()%!\",;=*?";
  for (std::size_t at = 0; at < text.size(); at += shift_jis::width_at(text, at)) {
    // The second byte of a double-byte character reaches cmd.exe as part of
    // that character, never as a byte of its own.
    if (shift_jis::width_at(text, at) == 1 && kActedOn.find(text[at]) != std::string_view::npos)
      return true;
  }
  return false;
}

// On false the command may be half filled and must not be run. "del a.txt" has two words and goes
// to the processor; "del a b.txt" has three and is done directly, as one file named "a b.txt".
bool compose_host_command(std::string_view program, std::string_view text, HostCommand& command) {
  command = {};
  const std::vector<std::string> words = words_of(text);
  const bool deletes = !words.empty() && is_delete_word(words.front());
  // cmd.exe's del takes blanks as separators between several names.
  command.direct =
      processor_would_act_on(text) || (deletes && words.size() > 2) || !wide_of_sjis(text);
  // The processor is looked up only on this way, so a direct command works without one. The text
  // is known to convert here, since a failed conversion would have set direct.
  if (!command.direct) {
    const std::optional<std::wstring> processor = find_program(program);
    if (!processor) return false;
    command.application = *processor;
    command.command_line = quoted(*processor) + L" /C " + *wide_of_sjis(text);
    return true;
  }
  if (words.empty()) return false;
  if (deletes) {
    command.del = true;
    // The one file: the rest of the text, blanks included.
    const std::size_t start = text.find_first_not_of(' ', text.find_first_not_of(' ') + 3);
    // In " del  a b.txt" the word starts at 1, the scan goes on from 4, and the name begins at 6.
    // Blanks after the name stay part of it.
    if (start == std::string_view::npos) return false;
    std::string name(text.substr(start));
    command.arguments = {name};
    return true;
  }
  const std::optional<std::wstring> tool = find_program(words.front());
  if (!tool) return false;
  command.application = *tool;
  command.command_line = quoted(*tool);
  // Each word is quoted separately, so the tool receives the same words, with characters such as >
  // or * as plain text. arguments keeps them in Shift-JIS beside the UTF-16 line.
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::optional<std::wstring> argument = wide_of_sjis(words[i]);
    if (!argument) return false;
    command.command_line += L" " + quoted(*argument);
    command.arguments.push_back(words[i]);
  }
  return true;
}

// Whether output is a console is settled once, here, and not asked again for each byte;
// is_console() asks afresh on each call.
Win32Process::Win32Process(platform::Console& console)
    : console_(console),
      output_is_console_(is_console_handle(standard_handle(platform::StandardStream::output))) {}

void Win32Process::look_for_end() {
  if (const int event = end_event(); event != 0) throw platform::Terminated(event);
}

std::vector<std::string> Win32Process::environment() {
  std::vector<std::string> entries;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  // The block is a row of null-terminated strings closed by an empty one.
  for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
    // Windows keeps entries such as "=C:=C:\dir" for the current directory of each drive; they are
    // not variables.
    if (entry[0] == L'=') continue;
    std::optional<std::string> sjis = sjis_of_wide(entry);
    // An entry with no Shift-JIS form is left out, and the rest are still listed.
    if (!sjis) continue;
    // The old system kept names in upper case, as its SET wrote them; Windows
    // keeps their case ("ComSpec").
    for (char& c : *sjis) {
      // Only the name is raised; the value after the first '=' keeps its case, so "ComSpec=C:\x"
      // becomes "COMSPEC=C:\x".
      if (c == '=') break;
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    entries.push_back(std::move(*sjis));
  }
  FreeEnvironmentStringsW(block);
  return entries;
}

platform::ExecResult Win32Process::execute(std::string_view program, std::string_view tail) {
  // The carriage return goes first, then the switch: "/C del a.txt" with its ending becomes "del
  // a.txt". A tail without the switch is taken whole.
  if (!tail.empty() && tail.back() == kTailEnd) tail.remove_suffix(1);
  if (tail.starts_with(kTailStart)) tail.remove_prefix(kTailStart.size());
  HostCommand command;
  if (!compose_host_command(program, tail, command))
    return platform::ExecResult::refused(dos::Error::file_not_found);
  const DWORD error = start_and_wait(command);
  // The command has been waited for to its end; the run goes no further.
  if (const int event = end_event(); event != 0) throw platform::Terminated(event);
  if (error == 0) return platform::ExecResult::done();
  // Apart from the two memory errors, every failure to start is reported as a file not found.
  return platform::ExecResult::refused(
      error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY ? dos::Error::not_enough_memory
                                                                     : dos::Error::file_not_found);
}

bool Win32Process::is_console(platform::StandardStream stream) {
  return is_console_handle(standard_handle(stream));
}

bool Win32Process::read_standard_input(unsigned char& byte) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  for (;;) {
    if (const int event = end_event(); event != 0) throw platform::Terminated(event);
    DWORD count = 0;
    if (ReadFile(input, &byte, 1, &count, nullptr) && count == 1) return true;
    // An end event cancels a read that blocks; the next round says so.
    if (GetLastError() == ERROR_OPERATION_ABORTED && end_event() != 0) continue;
    // End of input, a closed pipe and any other read failure look the same to the caller.
    return false;
  }
}

void Win32Process::write_standard_output(unsigned char byte) {
  if (output_is_console_) {
    console_.put_byte(byte);
    return;
  }
  // Nothing looks at whether the byte arrived.
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), &byte, 1, &written, nullptr);
}

void set_default_command_processor() {
  // With no buffer the call returns the size needed, terminator included, so 0 means the variable
  // is not set. A value already there is kept.
  if (GetEnvironmentVariableW(L"COMSPEC", nullptr, 0) != 0) return;
  wchar_t system[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  // This changes the process's own environment, so environment() lists it only if called
  // afterwards; children started later inherit it.
  SetEnvironmentVariableW(L"COMSPEC", (std::wstring(system) + L"\\cmd.exe").c_str());
}

}  // namespace sashirok::win32
