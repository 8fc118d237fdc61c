// The pool's host part on Windows. A worker is its own program started by
// CreateProcessW with `--worker`, in a process group of its own, with two
// anonymous pipes for its standard input and output and the batch's
// standard error; STARTUPINFOEX's handle list gives it those and the stop
// event, nothing else. Anonymous pipes cannot be waited on together, so a
// reader thread per worker reads its output and puts each piece in a queue
// that the dispatcher waits on with a condition variable; the console's
// CTRL+C and CTRL+BREAK (SetConsoleCtrlHandler) wake that wait too. A
// worker is killed by TerminateProcess; asked to end, by the stop event,
// which a thread of the worker waits on.
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "host_win32.h"
#include "platform/device_names.h"
#include "platform/win32/wide_text.h"
#include "pool_host.h"

namespace sashirok::batch {

namespace {

using win32::wide_path_of_utf8;
using win32_host::errno_of;

// How the batch tells a worker the stop event's handle, inherited with the
// pipes: its number in the environment of the worker's start.
constexpr wchar_t kStopVariable[] = L"SASHIROK_BATCH_STOP_EVENT";
constexpr DWORD kPipeSize = 64 * 1024;
// The status of a worker that the batch asked to end, as POSIX's 128 + SIGTERM.
constexpr UINT kStoppedStatus = 128 + SIGTERM;

// What the reader threads give the dispatcher: a piece of a worker's
// output, or its end. Workers are known here by a serial number, as a slot
// is taken again by a later worker.
struct Piece {
  std::uint64_t worker = 0;
  std::string bytes;
  bool closed = false;
};

struct Queue {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Piece> pieces;
};

Queue& queue() {
  static Queue the_queue;
  return the_queue;
}

std::atomic<int> end_signal{0};
std::atomic<bool> console_handler_set{false};

BOOL WINAPI on_console_event(DWORD event) {
  int signal = 0;
  switch (event) {
    case CTRL_C_EVENT:
      signal = SIGINT;
      break;
    case CTRL_BREAK_EVENT:
      signal = SIGBREAK;
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      signal = SIGTERM;
      break;
    default:
      return FALSE;
  }
  int none = 0;
  end_signal.compare_exchange_strong(none, signal);
  { const std::lock_guard<std::mutex> lock(queue().mutex); }
  queue().changed.notify_all();
  if (signal == SIGTERM) {
    // The console goes once this returns: the batch ends first, in order,
    // and its end ends this thread.
    for (;;) Sleep(INFINITE);
  }
  return TRUE;
}

// A worker ignores the console's keys: the batch stops it.
BOOL WINAPI ignore_console_keys(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

// The stop event of every worker of this batch: manual-reset, so that one
// SetEvent reaches them all.
HANDLE stop_event() {
  static const HANDLE event = [] {
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
    return CreateEventW(&security, TRUE, FALSE, nullptr);
  }();
  return event;
}

bool write_whole(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD count = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    if (!WriteFile(handle, bytes.data(), chunk, &count, nullptr) || count == 0) return false;
    bytes.remove_prefix(count);
  }
  return true;
}

// A pipe whose ends no process inherits; the child's end is made
// inheritable alone, and the handle list names it.
bool make_pipe(HANDLE& read_end, HANDLE& write_end, int& error) {
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
  if (!CreatePipe(&read_end, &write_end, &security, kPipeSize)) {
    error = errno_of(GetLastError());
    return false;
  }
  return true;
}

void close_handle(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

// An exception that ended a process, as the signal of its kind.
WorkerEnd end_of(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
      return {true, SIGSEGV};
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
      return {true, SIGILL};
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
      return {true, SIGFPE};
    case STATUS_CONTROL_C_EXIT:
      return {true, SIGINT};
    default:
      return {false, static_cast<int>(code)};
  }
}

std::uint64_t next_serial = 0;

}  // namespace

struct WorkerProcesses::Worker {
  std::uint64_t serial = 0;
  HANDLE process = nullptr;
  HANDLE to = nullptr;    // the worker's standard input
  HANDLE from = nullptr;  // its standard output, read by `reader`
  std::thread reader;
  std::string output;
  bool closed = false;
};

WorkerProcesses::WorkerProcesses(std::string program, ProcessCheck process_check)
    : program_(std::move(program)), process_check_(process_check) {
  // A stop asked of an earlier pool of this process is not this one's.
  if (const HANDLE stop = stop_event(); stop != nullptr) ResetEvent(stop);
}

WorkerProcesses::~WorkerProcesses() {
  for (std::size_t slot = 0; slot < workers_.size(); ++slot) {
    if (!workers_[slot]) continue;
    kill(slot);
    reap(slot);
  }
}

std::optional<std::size_t> WorkerProcesses::start(int& error) {
  if (process_check_ != nullptr && process_check_() != 0) {
    error = errno;
    return std::nullopt;
  }
  HANDLE child_in = nullptr, to = nullptr, from = nullptr, child_out = nullptr;
  if (!make_pipe(child_in, to, error)) return std::nullopt;
  if (!make_pipe(from, child_out, error)) {
    close_handle(child_in);
    close_handle(to);
    return std::nullopt;
  }
  const auto close_all = [&] {
    for (HANDLE* handle : {&child_in, &to, &from, &child_out}) close_handle(*handle);
  };
  HANDLE inherited[4] = {child_in, child_out};
  DWORD count = 2;
  SetHandleInformation(child_in, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  SetHandleInformation(child_out, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  // The batch's standard error, where the host lets it be inherited (a
  // console's handle before Windows 8 cannot be).
  HANDLE error_handle = GetStdHandle(STD_ERROR_HANDLE);
  if (error_handle != nullptr && error_handle != INVALID_HANDLE_VALUE && error_handle != child_in &&
      error_handle != child_out &&
      SetHandleInformation(error_handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
    inherited[count++] = error_handle;
  else
    error_handle = nullptr;
  const HANDLE stop = stop_event();
  if (stop != nullptr) inherited[count++] = stop;

  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::string storage(size, '\0');
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size) ||
      !UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                 count * sizeof(HANDLE), nullptr, nullptr)) {
    error = errno_of(GetLastError());
    close_all();
    return std::nullopt;
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = child_in;
  startup.StartupInfo.hStdOutput = child_out;
  startup.StartupInfo.hStdError = error_handle;
  startup.lpAttributeList = attributes;
  const std::wstring program = wide_path_of_utf8(program_);
  std::wstring command_line = L"\"" + program + L"\" --worker";
  // The stop event's number, for this start alone.
  if (stop != nullptr)
    SetEnvironmentVariableW(kStopVariable,
                            std::to_wstring(reinterpret_cast<std::uintptr_t>(stop)).c_str());
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                      CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT,
                                      nullptr, nullptr, &startup.StartupInfo, &process);
  const DWORD start_error = GetLastError();
  SetEnvironmentVariableW(kStopVariable, nullptr);
  DeleteProcThreadAttributeList(attributes);
  if (error_handle != nullptr) SetHandleInformation(error_handle, HANDLE_FLAG_INHERIT, 0);
  close_handle(child_in);
  close_handle(child_out);
  if (!started) {
    error = errno_of(start_error);
    close_all();
    return std::nullopt;
  }
  CloseHandle(process.hThread);
  auto worker = std::make_unique<Worker>();
  worker->serial = ++next_serial;
  worker->process = process.hProcess;
  worker->to = to;
  worker->from = from;
  worker->reader = std::thread([serial = worker->serial, from] {
    char buffer[65536];
    for (;;) {
      DWORD got = 0;
      const bool read = ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0;
      Piece piece;
      piece.worker = serial;
      if (read)
        piece.bytes.assign(buffer, got);
      else
        piece.closed = true;
      {
        const std::lock_guard<std::mutex> lock(queue().mutex);
        queue().pieces.push_back(std::move(piece));
      }
      queue().changed.notify_all();
      if (!read) return;
    }
  });
  std::size_t slot = 0;
  while (slot < workers_.size() && workers_[slot]) ++slot;
  if (slot == workers_.size()) workers_.emplace_back();
  workers_[slot] = std::move(worker);
  return slot;
}

bool WorkerProcesses::send(std::size_t slot, std::string_view bytes) {
  Worker& worker = *workers_.at(slot);
  return worker.to != nullptr && write_whole(worker.to, bytes);
}

std::vector<std::size_t> WorkerProcesses::wait(int timeout_ms) {
  std::deque<Piece> pieces;
  {
    std::unique_lock<std::mutex> lock(queue().mutex);
    const auto ready = [] { return !queue().pieces.empty() || end_signal.load() != 0; };
    if (timeout_ms < 0)
      queue().changed.wait(lock, ready);
    else
      queue().changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready);
    pieces.swap(queue().pieces);
  }
  std::vector<std::size_t> news;
  for (Piece& piece : pieces) {
    for (std::size_t slot = 0; slot < workers_.size(); ++slot) {
      Worker* worker = workers_[slot].get();
      if (worker == nullptr || worker->serial != piece.worker) continue;
      if (piece.closed)
        worker->closed = true;
      else
        worker->output += piece.bytes;
      bool listed = false;
      for (const std::size_t known : news) listed = listed || known == slot;
      if (!listed) news.push_back(slot);
      break;
    }
  }
  return news;
}

std::string& WorkerProcesses::output(std::size_t slot) { return workers_.at(slot)->output; }

bool WorkerProcesses::output_closed(std::size_t slot) const { return workers_.at(slot)->closed; }

void WorkerProcesses::kill(std::size_t slot) {
  TerminateProcess(workers_.at(slot)->process, kStoppedStatus);
}

void WorkerProcesses::terminate_all() {
  if (const HANDLE stop = stop_event(); stop != nullptr) SetEvent(stop);
}

WorkerEnd WorkerProcesses::reap(std::size_t slot) {
  Worker& worker = *workers_.at(slot);
  WaitForSingleObject(worker.process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(worker.process, &code);
  close_handle(worker.to);
  // Its output's writer went with it: the reader has reached the end.
  if (worker.reader.joinable()) worker.reader.join();
  close_handle(worker.from);
  close_handle(worker.process);
  const std::uint64_t serial = worker.serial;
  workers_[slot].reset();
  {
    // What it said after the last wait is of no use now.
    const std::lock_guard<std::mutex> lock(queue().mutex);
    std::deque<Piece>& pieces = queue().pieces;
    for (auto piece = pieces.begin(); piece != pieces.end();)
      piece = piece->worker == serial ? pieces.erase(piece) : piece + 1;
  }
  return end_of(code);
}

bool WorkerProcesses::reap_if_ended(std::size_t slot, WorkerEnd& end) {
  if (WaitForSingleObject(workers_.at(slot)->process, 0) != WAIT_OBJECT_0) return false;
  end = reap(slot);
  return true;
}

void WorkerProcesses::close_all() {
  for (const auto& worker : workers_)
    if (worker) close_handle(worker->to);
  for (std::size_t slot = 0; slot < workers_.size(); ++slot)
    if (workers_[slot]) reap(slot);
}

EndSignals::EndSignals() {
  end_signal = 0;
  if (!console_handler_set.exchange(true)) SetConsoleCtrlHandler(on_console_event, TRUE);
}

EndSignals::~EndSignals() {
  if (console_handler_set.exchange(false)) SetConsoleCtrlHandler(on_console_event, FALSE);
}

int EndSignals::came() const { return end_signal.load(); }

void EndSignals::poll() const {}

// The status of a POSIX shell for a process ended by a signal, 128 + its
// number (MinGW's: SIGINT 2, SIGTERM 15, SIGBREAK 21): 130 for CTRL+C.
void EndSignals::end_by(int signal) {
  std::fflush(nullptr);
  ExitProcess(static_cast<UINT>(128 + signal));
}

void let_results_gather() {}

int read_standard_input(std::size_t limit, std::string& bytes) {
  bytes.clear();
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char buffer[65536];
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(input, buffer, sizeof buffer, &count, nullptr)) {
      const DWORD error = GetLastError();
      return error == ERROR_BROKEN_PIPE ? 0 : errno_of(error);
    }
    if (count == 0) return 0;
    if (bytes.size() + count > limit) return EFBIG;
    bytes.append(buffer, count);
  }
}

namespace {

// The worker's side: the stop event, and the placement it waits for.
std::mutex placing;

void watch_stop_event(HANDLE stop) {
  WaitForSingleObject(stop, INFINITE);
  // A KI2 record being put into place is finished first.
  const std::lock_guard<std::mutex> lock(placing);
  TerminateProcess(GetCurrentProcess(), kStoppedStatus);
}

}  // namespace

bool begin_worker() {
  if (GetFileType(GetStdHandle(STD_INPUT_HANDLE)) != FILE_TYPE_PIPE ||
      GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_PIPE)
    return false;
  SetConsoleCtrlHandler(ignore_console_keys, TRUE);
  wchar_t number[32];
  const DWORD length = GetEnvironmentVariableW(kStopVariable, number, 32);
  if (length > 0 && length < 32) {
    const auto stop = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(_wtoi64(number)));
    SetEnvironmentVariableW(kStopVariable, nullptr);
    if (WaitForSingleObject(stop, 0) != WAIT_FAILED) std::thread(watch_stop_event, stop).detach();
  }
  return true;
}

bool read_standard_input_more(std::string& buffer) {
  char bytes[65536];
  DWORD count = 0;
  if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), bytes, sizeof bytes, &count, nullptr) || count == 0)
    return false;
  buffer.append(bytes, count);
  return true;
}

bool write_standard_output_whole(std::string_view bytes) {
  return write_whole(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

RecordRead read_record_file(const std::string& path, std::size_t limit, std::string& bytes,
                            int& error) {
  bytes.clear();
  if (platform::names_device_utf8(path)) {
    error = ENODEV;
    return RecordRead::not_regular;
  }
  const std::wstring name = wide_path_of_utf8(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = EISDIR;
    return RecordRead::not_regular;
  }
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = errno_of(GetLastError());
    return RecordRead::failed;
  }
  RecordRead result = RecordRead::read;
  LARGE_INTEGER size{};
  if (GetFileType(file) != FILE_TYPE_DISK) {
    error = ENODEV;
    result = RecordRead::not_regular;
  } else if (GetFileSizeEx(file, &size) && static_cast<std::uint64_t>(size.QuadPart) > limit) {
    error = EFBIG;
    result = RecordRead::failed;
  } else {
    // The size is a hint: the file may grow while it is read.
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    char buffer[65536];
    for (;;) {
      DWORD count = 0;
      if (!ReadFile(file, buffer, sizeof buffer, &count, nullptr)) {
        error = errno_of(GetLastError());
        result = RecordRead::failed;
        break;
      }
      if (count == 0) break;
      if (bytes.size() + count > limit) {
        error = EFBIG;
        result = RecordRead::failed;
        break;
      }
      bytes.append(buffer, count);
    }
  }
  CloseHandle(file);
  return result;
}

bool path_exists(const std::string& path) {
  if (platform::names_device_utf8(path)) return false;
  return GetFileAttributesW(wide_path_of_utf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Windows has no mode bits: a new file takes its directory's permissions.
unsigned new_file_mode() { return 0644; }

struct EndSignalsDeferred::Saved {
  std::unique_lock<std::mutex> lock{placing};
};

EndSignalsDeferred::EndSignalsDeferred() : saved_(std::make_unique<Saved>()) {}

EndSignalsDeferred::~EndSignalsDeferred() = default;

void crash_for_test() {
  // The status of an access violation, without the fault itself, so that
  // no debugger is called to it.
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), EXCEPTION_ACCESS_VIOLATION);
  std::_Exit(128 + SIGSEGV);
}

void hang_for_test() {
  for (;;) Sleep(INFINITE);
}

}  // namespace sashirok::batch
