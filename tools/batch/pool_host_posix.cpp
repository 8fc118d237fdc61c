// The pool's host part on POSIX: workers by posix_spawn with two pipes,
// poll() over their pipes and a pipe that the end signals' handler writes
// to, SIGKILL and waitpid().
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "pool_host.h"

// Starts worker processes, sends them bytes, gathers what they write and collects how they ended.
// A slot goes from start() through send() and wait(), which appends arrived bytes to that worker's
// output, to a reap that closes its pipes and frees the slot for a later start(). EndSignals holds
// the end signals blocked and lets them in during wait() and poll(); its handler passes on the
// first signal's number and a wake-up through the variables below. The remaining functions serve a
// worker's own end of the pipes, files and tests.
extern char** environ;

namespace sashirok::batch {

namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr char kWorkerOption[] = "--worker";

volatile std::sig_atomic_t end_signal = 0;
// The handler's way to wake the wait: its write end, and the read end the
// wait watches. -1 while no EndSignals lives.
int wake_write = -1;
int wake_read = -1;
// The signal mask the batch was started with: its workers get it back.
sigset_t original_mask;
bool have_original_mask = false;

// Runs between any two instructions of the batch, so it uses only async-signal-safe calls and puts
// errno back for the code it interrupted.
extern "C" void on_pool_end_signal(int signal) {
  const int saved = errno;
  // The first signal wins: SIGINT followed by SIGTERM leaves SIGINT here.
  if (end_signal == 0) end_signal = signal;
  if (wake_write >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(wake_write, &byte, 1);
  }
  errno = saved;
}

sigset_t end_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndSignals) sigaddset(&set, signal);
  return set;
}

void close_on_exec(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// The -1 makes a second call harmless: wait() may have closed a worker's output before reap() does
// the same.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A pipe may take only part: of 100000 bytes, a write that takes 65536 leaves 34464 for the next
// round. After false, some of the bytes may already have gone out.
bool write_whole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

// A pipe whose ends are close-on-exec, so that no later worker gets them,
// and above the standard streams, which the batch may have been started
// without: a worker's two are put there.
bool pipe_above_standard_streams(int (&ends)[2], int& error) {
  int made[2];
  if (::pipe(made) != 0) {
    error = errno;
    return false;
  }
  // Started without standard input, the batch may get 0 and 3 from pipe(): 0 is copied to the
  // lowest free number from 3 up, here 4, and then closed, which gives the ends 4 and 3.
  for (int i = 0; i < 2; ++i) {
    ends[i] = made[i];
    if (made[i] > STDERR_FILENO) continue;
    ends[i] = ::fcntl(made[i], F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(made[i]);
  }
  if (ends[0] < 0 || ends[1] < 0) {
    error = errno;
    for (const int fd : ends)
      if (fd >= 0) ::close(fd);
    return false;
  }
  // A later worker holding a copy of an earlier one's input would keep that pipe open, and the
  // earlier worker would not see its end when the batch closes its own copy.
  for (const int fd : ends) close_on_exec(fd);
  return true;
}

// Exit status 3 gives {false, 3}; a death by SIGKILL gives {true, 9}.
WorkerEnd end_of(int status) {
  if (WIFSIGNALED(status)) return {true, WTERMSIG(status)};
  return {false, WIFEXITED(status) ? WEXITSTATUS(status) : status};
}

}  // namespace

struct WorkerProcesses::Worker {
  pid_t pid = -1;
  int to = -1;    // the worker's standard input
  int from = -1;  // its standard output, not blocking
  // Gathered by wait() and handed out by reference, so the caller can take away what it has used.
  std::string output;
  bool closed = false;
};

WorkerProcesses::WorkerProcesses(std::string program, ProcessCheck process_check)
    : program_(std::move(program)), process_check_(process_check) {}

// Kills before reaping, as reap() waits without a limit and a busy worker could hold it up.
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
  int to[2];
  int from[2];
  if (!pipe_above_standard_streams(to, error)) return std::nullopt;
  if (!pipe_above_standard_streams(from, error)) {
    ::close(to[0]);
    ::close(to[1]);
    return std::nullopt;
  }
  // The argument array wants writable characters, so both strings are local copies that outlive
  // the spawn call.
  std::string program = program_;
  std::string option = kWorkerOption;
  char* const arguments[] = {program.data(), option.data(), nullptr};
  sigset_t child_mask;
  // While EndSignals lives, the current mask blocks the end signals, and a worker that inherited
  // it could not be ended by SIGTERM. Otherwise the current mask is the right one.
  if (have_original_mask)
    child_mask = original_mask;
  else
    ::sigprocmask(SIG_SETMASK, nullptr, &child_mask);
  // Started without copying the batch (vfork-like where the host has it):
  // every signal at its default, the mask the batch was started with, a
  // session of its own, the two pipes as standard input and output.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  // Ignored signals stay ignored across exec, so without this a worker would inherit the SIGPIPE
  // setting that EndSignals makes.
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &child_mask);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
#ifdef POSIX_SPAWN_SETSID
  flags |= POSIX_SPAWN_SETSID;
#else
  // A process group of its own at least: the terminal's signals pass it by.
  flags |= POSIX_SPAWN_SETPGROUP;
  // Group 0 means a new group numbered by the worker's own pid.
  posix_spawnattr_setpgroup(&attributes, 0);
#endif
  posix_spawnattr_setflags(&attributes, flags);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both sources lie above 2, so the first copy cannot overwrite the second's source, and each
  // copy is a new descriptor without close-on-exec that survives the exec.
  posix_spawn_file_actions_adddup2(&actions, to[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from[1], STDOUT_FILENO);
  pid_t pid = -1;
  const int spawned =
      ::posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(to[0]);
  ::close(from[1]);
  // posix_spawn returns the error number itself; errno is not where to look.
  if (spawned != 0) {
    error = spawned;
    ::close(to[1]);
    ::close(from[0]);
    return std::nullopt;
  }
  ::fcntl(from[0], F_SETFL, ::fcntl(from[0], F_GETFL) | O_NONBLOCK);
  auto worker = std::make_unique<Worker>();
  worker->pid = pid;
  worker->to = to[1];
  worker->from = from[0];
  // Takes the lowest free slot, so numbers are reused after a reap: with 0 and 2 in use, the next
  // worker gets 1. Workers in use keep their numbers.
  std::size_t slot = 0;
  while (slot < workers_.size() && workers_[slot]) ++slot;
  if (slot == workers_.size()) workers_.emplace_back();
  workers_[slot] = std::move(worker);
  return slot;
}

// Blocks until the pipe has taken all the bytes. A worker that is gone makes this false rather
// than ending the batch, as long as EndSignals has SIGPIPE ignored.
bool WorkerProcesses::send(std::size_t slot, std::string_view bytes) {
  Worker& worker = *workers_.at(slot);
  return worker.to >= 0 && write_whole(worker.to, bytes);
}

// Returns the slots that had output or reached its end. A worker's end is reported once, since its
// descriptor is -1 afterwards and no longer watched. The list is also empty on a timeout or an end
// signal, so the caller asks came() as well.
std::vector<std::size_t> WorkerProcesses::wait(int timeout_ms) {
  std::vector<pollfd> watched;
  std::vector<std::size_t> slots;
  for (std::size_t slot = 0; slot < workers_.size(); ++slot) {
    if (!workers_[slot] || workers_[slot]->from < 0) continue;
    watched.push_back({workers_[slot]->from, POLLIN, 0});
    slots.push_back(slot);
  }
  // Goes in last, so that watched[i] and slots[i] belong together and back() is the wake pipe.
  if (wake_read >= 0) watched.push_back({wake_read, POLLIN, 0});
  // The end signals come in only here; one that came before is handled as
  // they are let in, and its byte in the pipe ends the poll at once.
  const sigset_t held = end_signal_set();
  if (wake_read >= 0) ::sigprocmask(SIG_UNBLOCK, &held, nullptr);
  const int ready = ::poll(watched.data(), watched.size(), timeout_ms);
  if (wake_read >= 0) ::sigprocmask(SIG_BLOCK, &held, nullptr);
  std::vector<std::size_t> news;
  // A signal during the poll gives -1 here and leaves its byte unread, so the next wait() returns
  // early once and drains it.
  if (ready <= 0) return news;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (watched[i].revents == 0) continue;
    Worker& worker = *workers_[slots[i]];
    char buffer[65536];
    // Reads until the pipe is empty; only its non-blocking mode, set in start(), keeps the last
    // read from hanging.
    for (;;) {
      const ssize_t count = ::read(worker.from, buffer, sizeof buffer);
      if (count > 0) {
        worker.output.append(buffer, static_cast<std::size_t>(count));
        continue;
      }
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      // The end, or a pipe that cannot be read: the same for the pool.
      close_fd(worker.from);
      worker.closed = true;
      break;
    }
    news.push_back(slots[i]);
  }
  if (wake_read >= 0 && watched.back().revents != 0) {
    char bytes[64];
    while (::read(wake_read, bytes, sizeof bytes) > 0) {
    }
  }
  return news;
}

std::string& WorkerProcesses::output(std::size_t slot) { return workers_.at(slot)->output; }

bool WorkerProcesses::output_closed(std::size_t slot) const { return workers_.at(slot)->closed; }

void WorkerProcesses::kill(std::size_t slot) { ::kill(workers_.at(slot)->pid, SIGKILL); }

void WorkerProcesses::terminate_all() {
  for (const auto& worker : workers_)
    if (worker) ::kill(worker->pid, SIGTERM);
}

// Waits until the worker has ended, then destroys it with its gathered output, so output() must be
// used before this. The slot is empty afterwards.
WorkerEnd WorkerProcesses::reap(std::size_t slot) {
  Worker& worker = *workers_.at(slot);
  int status = 0;
  while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
  }
  close_fd(worker.to);
  close_fd(worker.from);
  workers_[slot].reset();
  return end_of(status);
}

// False leaves both the slot and `end` untouched, to be asked again later.
bool WorkerProcesses::reap_if_ended(std::size_t slot, WorkerEnd& end) {
  Worker& worker = *workers_.at(slot);
  int status = 0;
  const pid_t pid = ::waitpid(worker.pid, &status, WNOHANG);
  if (pid == 0 || (pid < 0 && errno == EINTR)) return false;
  close_fd(worker.to);
  close_fd(worker.from);
  workers_[slot].reset();
  end = end_of(status);
  return true;
}

// All inputs are closed before the first wait, so the workers can finish side by side. Each must
// end by itself at the end of its input, or reap() does not return.
void WorkerProcesses::close_all() {
  for (const auto& worker : workers_)
    if (worker) close_fd(worker->to);
  for (std::size_t slot = 0; slot < workers_.size(); ++slot)
    if (workers_[slot]) reap(slot);
}

// Blocks the signals first and makes the pipe before setting the handlers, so no handler runs half
// prepared.
EndSignals::EndSignals() {
  const sigset_t held = end_signal_set();
  ::sigprocmask(SIG_BLOCK, &held, &original_mask);
  have_original_mask = true;
  int wake[2];
  if (::pipe(wake) == 0) {
    for (const int fd : wake) {
      close_on_exec(fd);
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    wake_read = wake[0];
    wake_write = wake[1];
  }
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = on_pool_end_signal;
  for (const int signal : kEndSignals) ::sigaction(signal, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

// The handlers go before the wake pipe closes, so none can write to a closed descriptor. A signal
// still pending takes its default action once the old mask lets it in.
EndSignals::~EndSignals() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  for (const int signal : kEndSignals) ::sigaction(signal, &action, nullptr);
  ::sigprocmask(SIG_SETMASK, &original_mask, nullptr);
  have_original_mask = false;
  close_fd(wake_read);
  close_fd(wake_write);
}

int EndSignals::came() const { return end_signal; }

// A pending signal is delivered before the unblocking call returns, so came() can tell of it right
// afterwards, without a wait().
void EndSignals::poll() const {
  const sigset_t held = end_signal_set();
  ::sigprocmask(SIG_UNBLOCK, &held, nullptr);
  ::sigprocmask(SIG_BLOCK, &held, nullptr);
}

// Dies by the signal itself, so that the parent sees a death by signal and not an exit status. The
// exit below is the fallback: SIGINT, 2, gives 130.
void EndSignals::end_by(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);
}

void let_results_gather() {
  const timespec pause{0, 500'000};
  ::nanosleep(&pause, nullptr);
}

int read_standard_input(std::size_t limit, std::string& bytes) {
  bytes.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) return 0;
    // Exactly `limit` bytes pass: with a limit of 100, pieces of 60 and 40 are kept and one more
    // byte gives EFBIG.
    if (bytes.size() + static_cast<std::size_t>(count) > limit) return EFBIG;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

// True only when both standard streams are pipes, as start() sets them up; a run from a terminal
// gets false.
bool begin_worker() {
  struct stat in;
  struct stat out;
  return ::fstat(STDIN_FILENO, &in) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
         S_ISFIFO(in.st_mode) && S_ISFIFO(out.st_mode);
}

// Appends one piece as soon as some bytes are there, without waiting for a full buffer. The end of
// input and an error both give false.
bool read_standard_input_more(std::string& buffer) {
  char bytes[65536];
  for (;;) {
    const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    buffer.append(bytes, static_cast<std::size_t>(count));
    return true;
  }
}

bool write_standard_output_whole(std::string_view bytes) {
  return write_whole(STDOUT_FILENO, bytes);
}

RecordRead read_record_file(const std::string& path, std::size_t limit, std::string& bytes,
                            int& error) {
  bytes.clear();
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang before the check for a
  // regular file. That check uses the opened descriptor, so it concerns the very file that is
  // read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return RecordRead::failed;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = errno;
    ::close(fd);
    return RecordRead::not_regular;
  }
  RecordRead result = RecordRead::read;
  if (static_cast<std::size_t>(info.st_size) > limit) {
    error = EFBIG;
    result = RecordRead::failed;
  } else {
    // The size is a hint: the file may grow while it is read.
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
      const ssize_t count = ::read(fd, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) {
        error = errno;
        result = RecordRead::failed;
        break;
      }
      if (count == 0) break;
      if (bytes.size() + static_cast<std::size_t>(count) > limit) {
        error = EFBIG;
        result = RecordRead::failed;
        break;
      }
      bytes.append(buffer, static_cast<std::size_t>(count));
    }
  }
  ::close(fd);
  return result;
}

// lstat does not follow links, so a symbolic link whose target is missing still counts as
// existing.
bool path_exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// The mask can be read only by setting it, so it is 0 for a moment and then put back. A mask of
// 022 gives 0644.
unsigned new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

struct EndSignalsDeferred::Saved {
  sigset_t mask;
};

EndSignalsDeferred::EndSignalsDeferred() : saved_(std::make_unique<Saved>()) {
  const sigset_t held = end_signal_set();
  ::sigprocmask(SIG_BLOCK, &held, &saved_->mask);
}

// Restores the mask found at the start, so an inner deferral leaves the signals blocked for the
// outer one. A signal held back meanwhile arrives here if that mask lets it in.
EndSignalsDeferred::~EndSignalsDeferred() { ::sigprocmask(SIG_SETMASK, &saved_->mask, nullptr); }

void crash_for_test() {
  // A crash of the tests' own making leaves no core file.
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
  ::signal(SIGSEGV, SIG_DFL);
  ::raise(SIGSEGV);
  std::_Exit(128 + SIGSEGV);
}

void hang_for_test() {
  // pause() returns after each handled signal, hence the loop.
  for (;;) ::pause();
}

}  // namespace sashirok::batch
