#include "platform/posix/terminal_mode.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/posix/host_signals.h"

namespace sashirok::posix {

namespace {

// Written before the handlers are installed and never changed after, so the
// handlers may read them.
int terminal = -1;
termios saved_mode;
bool mode_saved = false;
int wake_pipe[2] = {-1, -1};

termios raw_mode;

// How the run holds the terminal: not at all, in its raw mode, or lent to a
// command (the saved mode, with the run's scroll region). A stop leaves it
// as it is: it is what is taken again.
enum Hold : sig_atomic_t { kNotHeld = 0, kRaw = 1, kLent = 2 };
volatile sig_atomic_t hold = kNotHeld;
// Set while the terminal is another's: a stop gave it back, or the process
// went on in the background. Cleared when it is taken again, which only a
// process in the foreground may do.
volatile sig_atomic_t away = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t arrived_end_signal = 0;
volatile sig_atomic_t resized = 0;

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};
// Ending the process by them helps nobody: a write that cannot be done
// fails instead (a pipe with no reader, a file at the size limit).
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};
// Every other signal whose default action ends the process, beyond the
// host's own (host_signals.h).
constexpr int kOtherFatalSignals[] = {SIGUSR1,   SIGUSR2, SIGALRM, SIGXCPU,
                                      SIGVTALRM, SIGPROF, SIGSYS,  SIGTRAP};

// The ignored signals that were not ignored when the process started.
sigset_t ignored_by_run;
// The signals the run has a handler of its own for.
sigset_t handled_by_run;

// The terminal's own settings and mode, as found. Async-signal-safe: write()
// and tcsetattr() only.
void release_terminal() {
  if (terminal < 0) return;
  for (std::size_t done = 0; done < kTerminalReset.size();) {
    const ssize_t n = write(terminal, kTerminalReset.data() + done, kTerminalReset.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (mode_saved) tcsetattr(terminal, TCSANOW, &saved_mode);
}

// At an end. While the terminal is another's, nothing of the run is on it.
void give_terminal_back() {
  if (hold == kNotHeld) return;
  hold = kNotHeld;
  if (away == 0) release_terminal();
}

void wake() {
  const char byte = 0;
  // A full pipe is readable already: the byte may be lost.
  if (wake_pipe[1] >= 0 && write(wake_pipe[1], &byte, 1) < 0) return;
}

bool in_foreground() {
  const pid_t group = tcgetpgrp(terminal);
  // A terminal that is not the controlling one does not tell: take it.
  return group < 0 || group == getpgrp();
}

// After a stop, or a continue in the background: the terminal as the run
// holds it, once the process is in the foreground again (a background process
// must leave it alone: the shell's mode and screen are on it). Async-signal-
// safe.
bool take_terminal_again() {
  if (away == 0 || terminal < 0 || !in_foreground()) return false;
  away = 0;
  // A command that runs owns the mode and the screen; the run's come back
  // after it.
  if (hold == kRaw && mode_saved) {
    while (tcsetattr(terminal, TCSANOW, &raw_mode) != 0 && errno == EINTR) {
    }
    continued = 1;
  }
  return true;
}

void on_stop_signal(int signal) {
  const int saved_errno = errno;
  if (hold != kNotHeld && away == 0) {
    if (in_foreground()) release_terminal();
    away = 1;
  }
  // Stop by the default action, and come back here on SIGCONT.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  action.sa_handler = on_stop_signal;
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
  take_terminal_again();
  // Taken or not, the main path looks again: a wait for a key must not
  // begin in the background as if the terminal were the run's.
  wake();
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  if (away != 0) {
    take_terminal_again();
  } else if (hold != kNotHeld && !in_foreground()) {
    // Stopped by a signal that cannot be caught, and sent on in the
    // background: the terminal is the shell's until the process is in the
    // foreground again.
    away = 1;
  } else if (hold == kRaw) {
    // Stopped by a signal that cannot be caught: whoever had the terminal
    // meanwhile may have changed its mode and screen.
    tcsetattr(terminal, TCSANOW, &raw_mode);
    continued = 1;
  }
  wake();
  errno = saved_errno;
}

void on_end_signal(int signal) {
  const int saved_errno = errno;
  give_terminal_back();
  if (arrived_end_signal != 0) {
    // Asked twice: the orderly end is not coming.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    raise(signal);  // taken when the handler returns
    return;
  }
  arrived_end_signal = signal;
  wake();
  errno = saved_errno;
}

// Installed with SA_RESETHAND: the signal raised again, or the fault met
// again on return, takes the default action.
void on_fatal_signal(int signal) {
  give_terminal_back();
  raise(signal);
}

void on_resize(int) {
  const int saved_errno = errno;
  resized = 1;
  wake();
  errno = saved_errno;
}

void restore_at_exit() { give_terminal_back(); }

void install(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  if (sigaction(signal, &action, nullptr) == 0 && handler != SIG_IGN)
    sigaddset(&handled_by_run, signal);
}

bool ignored_now(int signal) {
  struct sigaction found {};
  sigaction(signal, nullptr, &found);
  return (found.sa_flags & SA_SIGINFO) == 0 && found.sa_handler == SIG_IGN;
}

bool open_wake_pipe() {
  if (pipe(wake_pipe) != 0) return false;
  for (int fd : wake_pipe) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  return true;
}

// SIGTSTP and SIGCONT held back while the main path looks at or changes how
// the run holds the terminal.
class StopSignalsBlocked {
 public:
  StopSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~StopSignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  StopSignalsBlocked(const StopSignalsBlocked&) = delete;
  StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

bool set_mode(const termios& mode) {
  if (terminal < 0 || !mode_saved) return false;
  while (tcsetattr(terminal, TCSANOW, &mode) != 0)
    if (errno != EINTR) return false;
  return true;
}

}  // namespace

int open_controlling_terminal() {
  int fd;
  do fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  return fd;
}

void install_signal_handlers() {
  static bool done = false;
  if (done) return;
  done = true;
  open_wake_pipe();
  sigemptyset(&ignored_by_run);
  sigemptyset(&handled_by_run);
  for (int signal : kIgnoredSignals) {
    if (!ignored_now(signal)) sigaddset(&ignored_by_run, signal);
    install(signal, SIG_IGN, 0);
  }
  // A signal ignored when the process started (nohup, a shell's background
  // job) stays ignored.
  for (int signal : kEndSignals)
    if (!ignored_now(signal)) install(signal, on_end_signal, 0);
  for (int signal : kCrashSignals) install(signal, on_fatal_signal, SA_RESETHAND);
  std::vector<int> fatal(std::begin(kOtherFatalSignals), std::end(kOtherFatalSignals));
  add_host_fatal_signals(fatal);
  for (int signal : fatal)
    if (!ignored_now(signal)) install(signal, on_fatal_signal, SA_RESETHAND);
  if (!ignored_now(SIGTSTP)) install(SIGTSTP, on_stop_signal, SA_RESTART);
  install(SIGCONT, on_continue, SA_RESTART);
  install(SIGWINCH, on_resize, SA_RESTART);
  std::atexit(restore_at_exit);
}

bool save_terminal_mode(int fd) {
  static bool done = false;
  if (done) return mode_saved;
  done = true;
  // Before the handlers, which read them.
  if (fd >= 0 && tcgetattr(fd, &saved_mode) == 0) {
    terminal = fd;
    mode_saved = true;
  }
  install_signal_handlers();
  return mode_saved;
}

void add_run_ignored_signals(sigset_t& set) {
  for (int signal : kIgnoredSignals)
    if (sigismember(&ignored_by_run, signal) == 1) sigaddset(&set, signal);
}

void add_run_handled_signals(sigset_t& set) {
  for (int signal = 1; signal < NSIG; ++signal)
    if (sigismember(&handled_by_run, signal) == 1) sigaddset(&set, signal);
}

bool enter_raw_mode() {
  if (!mode_saved) return false;
  termios raw = saved_mode;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                         ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  const StopSignalsBlocked blocked;
  raw_mode = raw;
  // Taken first as it is held: after a command, what the command left on
  // the screen stays, as it does without a stop.
  if (away != 0 && !take_terminal_again()) {
    // In the background the mode waits until the terminal is taken again.
    hold = kRaw;
    return true;
  }
  hold = kRaw;
  return set_mode(raw);
}

bool leave_raw_mode() {
  const StopSignalsBlocked blocked;
  if (hold == kRaw) hold = kLent;
  // In the background the shell's mode is on the terminal: the command's.
  if (away != 0 && !take_terminal_again()) return true;
  return set_mode(saved_mode);
}

bool restore_terminal_mode() {
  const StopSignalsBlocked blocked;
  hold = kNotHeld;
  if (away != 0 && !take_terminal_again()) {
    // Ending in the background: the terminal is the shell's, as it wants it.
    away = 0;
    return true;
  }
  return set_mode(saved_mode);
}

bool take_terminal_after_stop() {
  // A stop that comes after the look wakes the main path (signal_fd()).
  if (away == 0) return false;
  const StopSignalsBlocked blocked;
  return take_terminal_again();
}

bool terminal_away() { return away != 0; }

ssize_t read_held_terminal(int fd, void* buffer, std::size_t size) {
  // No stop between the look and the read: a read in the background would
  // stop the process again (SIGTTIN) and take what was typed at the shell.
  const StopSignalsBlocked blocked;
  if (away != 0) {
    errno = EAGAIN;
    return -1;
  }
  return read(fd, buffer, size);
}

bool take_continued() {
  const bool was = continued != 0;
  continued = 0;
  return was;
}

int end_signal() { return arrived_end_signal; }

bool take_resize() {
  const bool was = resized != 0;
  resized = 0;
  return was;
}

int signal_fd() { return wake_pipe[0]; }

void drain_signal_fd() {
  char bytes[64];
  if (wake_pipe[0] < 0) return;
  while (read(wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

void end_by_signal(int signal) {
  give_terminal_back();
  install(signal, SIG_DFL, 0);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace sashirok::posix
