#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The host's part of the pool of worker processes, all of it: start a
// worker with two pipes, hand it bytes, wait for what the workers say, kill
// one and wait for its end; the end signals of the batch; and on the
// worker's side its pipes, its record file and the end signals held back
// while a KI2 record is put into place. One definition per host
// (pool_host_posix.cpp, pool_host_win32.cpp); the pool and the worker above
// it are the same on every host.
namespace sashirok::batch {

// For tests: whether the host has a process to give for a worker, asked
// before each start: 0, or -1 with errno set (EAGAIN: none, as where
// `ulimit -u` is reached). Null: the start alone tells.
using ProcessCheck = int (*)();

// How a worker process ended.
// On Windows an exception that ended it (an access violation, ...) counts as
// the signal of its kind (SIGSEGV, ...).
struct WorkerEnd {
  bool by_signal = false;
  int number = 0;  // its exit status, or the signal that ended it
};

// The worker processes of a pool. Each is `program --worker` with a pipe to
// its standard input and one from its standard output; its standard error
// is the batch's. It runs in a session of its own (on Windows a process group
// of its own, and it ignores the console's CTRL+C and CTRL+BREAK), so that
// the terminal's signals reach only the batch, which stops the workers
// itself, and it gets no descriptor (handle) but those three. Workers are known
// by their slot, a small number that a later worker takes again once one has
// ended.
class WorkerProcesses {
 public:
  WorkerProcesses(std::string program, ProcessCheck process_check = nullptr);
  // The workers still there are killed and waited for.
  ~WorkerProcesses();
  WorkerProcesses(const WorkerProcesses&) = delete;
  WorkerProcesses& operator=(const WorkerProcesses&) = delete;

  // Starts a worker; its slot, or nothing with `error` (an errno value).
  std::optional<std::size_t> start(int& error);
  // Hands `bytes` to worker `slot` whole; false when the worker is gone.
  bool send(std::size_t slot, std::string_view bytes);
  // Waits until a worker has said something or its output has closed, an
  // end signal came, or `timeout_ms` passed (negative: no limit). The slots
  // whose output grew or closed: what a worker says is appended to its
  // output().
  std::vector<std::size_t> wait(int timeout_ms);
  std::string& output(std::size_t slot);
  // Whether the worker's standard output has closed: it ended, or will.
  bool output_closed(std::size_t slot) const;
  // Ends the worker at once (SIGKILL on POSIX, TerminateProcess on Windows).
  void kill(std::size_t slot);
  // Asks every worker to end (SIGTERM on POSIX, the stop event on Windows);
  // a worker putting a KI2
  // record into place finishes that first.
  void terminate_all();
  // Waits for the worker's end and frees its slot.
  WorkerEnd reap(std::size_t slot);
  // The same, without waiting: false while it runs.
  bool reap_if_ended(std::size_t slot, WorkerEnd& end);
  // Closes each worker's standard input, so that each ends when done, and
  // waits for them all.
  void close_all();
  std::size_t running() const {
    return static_cast<std::size_t>(std::count_if(
        workers_.begin(), workers_.end(), [](const auto& worker) { return worker != nullptr; }));
  }

 private:
  struct Worker;
  std::string program_;
  ProcessCheck process_check_;
  std::vector<std::unique_ptr<Worker>> workers_;
};

// The end signals of the batch (SIGINT, SIGTERM, SIGHUP, SIGQUIT on POSIX;
// CTRL+C, CTRL+BREAK and the console's close on Windows, as SIGINT, SIGBREAK
// and SIGTERM),
// held back while it lives, except while WorkerProcesses::wait waits: one
// that comes is noted and ends the wait. A reader of standard error that
// went away is no reason to stop (SIGPIPE is ignored).
class EndSignals {
 public:
  EndSignals();
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // The signal that came, or 0. `poll` first lets one that is held back be
  // noted, for loops that do not wait.
  int came() const;
  void poll() const;
  // Ends the process by `signal`, as it would have ended without a handler.
  // (Also for the separate programs' way, which holds its signals itself.)
  [[noreturn]] static void end_by(int signal);
};

// A short pause of the dispatcher while every worker has records enough in
// hand, so that it takes their results several at a time: half a
// millisecond on POSIX; nothing on Windows, whose sleeps last a timer tick
// (up to 15.6 ms), longer than the records a worker holds.
void let_results_gather();

// The whole of standard input, up to `limit` bytes: 0, EFBIG past it, or
// the errno of a read that failed.
int read_standard_input(std::size_t limit, std::string& bytes);

// The worker's side.

// Whether standard input and output are pipes, as a pool gives its workers;
// from then on the batch's request to stop ends the worker, except while an
// EndSignalsDeferred holds it back (POSIX: SIGTERM; Windows: an event that
// the batch hands its workers, since a process there has no signals).
bool begin_worker();
// Appends what standard input gives next to `buffer`, waiting for it; false
// at its end or on an error.
bool read_standard_input_more(std::string& buffer);
// Writes `bytes` whole to standard output; false when nobody reads it.
bool write_standard_output_whole(std::string_view bytes);

enum class RecordRead { read, not_regular, failed };
// The record at `path`, a regular file (opened without waiting, as a FIFO
// would make it wait), up to `limit` bytes: read; not_regular; failed with
// `error` (EFBIG past the limit).
RecordRead read_record_file(const std::string& path, std::size_t limit, std::string& bytes,
                            int& error);

// Whether there is an entry at `path` (a link counts, whatever it leads to).
bool path_exists(const std::string& path);

// The permissions of a new file: read and write for all, less the umask.
unsigned new_file_mode();

// Holds back the end signals for its lifetime: one that comes meanwhile
// ends the worker when it goes, so that no temporary file is left.
class EndSignalsDeferred {
 public:
  EndSignalsDeferred();
  ~EndSignalsDeferred();
  EndSignalsDeferred(const EndSignalsDeferred&) = delete;
  EndSignalsDeferred& operator=(const EndSignalsDeferred&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// For the tests of the pool only (see worker.cpp): the worker crashes as a
// program with a fault does (SIGSEGV on itself), or hangs for good.
[[noreturn]] void crash_for_test();
[[noreturn]] void hang_for_test();

}  // namespace sashirok::batch
