#pragma once
#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <string_view>

// The terminal's mode for one process: saved once at start-up before
// anything changes it, raw for the run, and given back at every end: at exit,
// on an end signal from outside (SIGTERM, SIGHUP, SIGINT, SIGQUIT), on a
// crash (SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL) and on every other signal
// whose default action ends the process (SIGUSR1, SIGALRM, SIGXCPU, ...).
// The state is the process's, as signals are.
//
// The handlers do only what a signal handler may: write kTerminalReset,
// tcsetattr() a mode, set a flag, write a byte to a pipe. A crash or another
// fatal signal then ends the process by the same signal at once; an end
// signal is left to the main path, which notices it by end_signal() or by
// polling signal_fd(), closes the run in order and calls end_by_signal(). A
// second end signal before that ends the process at once. End signals
// interrupt blocking calls (EINTR) so that the main path can look.
//
// SIGTSTP gives the terminal back and stops the process. From then on, and
// after any continue in the background, the terminal is another's (the
// shell's): nothing of it is changed, written or read until the process is
// in the foreground again. Then it is taken again as the run holds it, and
// the main path, told by take_continued(), draws the screen anew (lent to a
// command, the terminal stays as the command has it). A SIGCONT
// in the foreground takes it at once; a shell's fg of a job that runs in the
// background sends none, so the main path looks by take_terminal_after_stop()
// while it waits, and before it changes the mode.
//
// SIGPIPE and SIGXFSZ are ignored: the write fails instead (EPIPE, EFBIG).
namespace sashirok::posix {

// Written to the terminal when the process ends while the run holds the
// terminal: the scroll region reset with the cursor kept where it is, normal
// attributes, the terminal's own cursor form, the cursor shown, a new line.
inline constexpr std::string_view kTerminalReset =
    "\x1b" "7" "\x1b[r" "\x1b" "8" "\x1b[0m" "\x1b[0 q" "\x1b[?25h" "\r\n";

// The controlling terminal, /dev/tty, opened for reading and writing (close
// on exec); -1 when the process has none.
int open_controlling_terminal();

// Start-up, before the first output: installs the handlers and the restore
// at exit. Only the first call counts.
void install_signal_handlers();
// Start-up: saves the mode of the terminal open on `fd` (-1 for none) and
// installs the handlers. Only the first call counts. False when there is no
// terminal to save.
bool save_terminal_mode(int fd);
// The run's raw mode: no echo, no line editing, no signals from keys (CTRL+C
// arrives as 03), no flow control keys, no CR/LF translation in or out, each
// read taking what has come. From here until restore_terminal_mode() an end
// of the process writes kTerminalReset and restores the saved mode. While the
// terminal is another's (terminal_away()) each of these only says how the run
// holds it when it is taken again.
bool enter_raw_mode();
// The saved mode while the run still holds the terminal (a command runs with
// the run's scroll region in place).
bool leave_raw_mode();
// The end of the run: the saved mode back for good.
bool restore_terminal_mode();

// While the terminal is another's after a stop or a continue in the
// background: takes it again, if the process is in the foreground by now.
// False when there is nothing to take or it is still in the background.
bool take_terminal_after_stop();
// Whether the terminal is another's, as last looked at: nothing is to be
// written to it or asked of it.
bool terminal_away();
// read(2) of what was typed at the terminal on `fd`, unless it is another's:
// -1 with EAGAIN then. No stop comes between the look and the read.
ssize_t read_held_terminal(int fd, void* buffer, std::size_t size);
// Whether the terminal has been taken again after a stop (or a continue)
// since the last call: what it shows is then to be drawn anew.
bool take_continued();

// Adds to `set` the signals the run ignores that were not ignored when the
// process started: a program the run starts gets them with their default
// action.
void add_run_ignored_signals(sigset_t& set);
// Adds to `set` the signals the run has a handler for. A program gets them
// with their default action anyway; named, they spare the start of a
// program asking for each signal's action first.
void add_run_handled_signals(sigset_t& set);

// The end signal that arrived, 0 while none has.
int end_signal();
// Whether the terminal's size changed (SIGWINCH) since the last call.
bool take_resize();
// Readable whenever an end signal, a size change, a stop or a continue has
// arrived; for poll().
// Drain it with drain_signal_fd(). -1 before save_terminal_mode().
int signal_fd();
void drain_signal_fd();

// Ends the process by `signal` with its default action, after giving the
// terminal back, so that the parent sees how it ended.
[[noreturn]] void end_by_signal(int signal);

}  // namespace sashirok::posix
