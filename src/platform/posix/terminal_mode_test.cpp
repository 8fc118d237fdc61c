#include "platform/posix/terminal_mode.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/posix/pseudo_terminal_test_support.h"

// The mode is the process's, so every case runs in a child of its own (a
// death test) on a pseudo-terminal that the test keeps open, and looks at the
// terminal after the child has ended.
namespace sashirok::posix {
namespace {

// In the child: a failed check ends it with its own code.
void check(bool ok, int code) {
  if (!ok) _exit(code);
}

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

class TerminalMode : public testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");  // fork: the child shares the terminal
    ASSERT_TRUE(terminal_.open_ok());
  }
  PseudoTerminal terminal_;
};

TEST_F(TerminalMode, RawForTheRunAndSavedOnce) {
  const int fd = terminal_.slave();
  const termios found = terminal_.found();
  EXPECT_EXIT(
      {
        check(save_terminal_mode(fd), 1);
        check(enter_raw_mode(), 2);
        termios raw;
        tcgetattr(fd, &raw);
        check((raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) == 0, 3);
        check((raw.c_iflag & (ICRNL | INLCR | IGNCR | IXON)) == 0, 4);
        check((raw.c_oflag & OPOST) == 0, 5);
        check(raw.c_cc[VMIN] == 1 && raw.c_cc[VTIME] == 0, 6);
        check(save_terminal_mode(fd), 7);  // the raw mode is not saved over the first
        check(leave_raw_mode(), 8);
        tcgetattr(fd, &raw);
        check(PseudoTerminal::same(raw, found), 9);
        check(enter_raw_mode() && restore_terminal_mode(), 10);
        tcgetattr(fd, &raw);
        check(PseudoTerminal::same(raw, found), 11);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  // Given back in order: nothing is left to reset at exit.
  EXPECT_TRUE(terminal_.as_found());
  EXPECT_EQ(terminal_.output(), "");
}

TEST_F(TerminalMode, ExitWhileRawGivesTheTerminalBack) {
  const int fd = terminal_.slave();
  EXPECT_EXIT(
      {
        save_terminal_mode(fd);
        enter_raw_mode();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_TRUE(terminal_.as_found());
  EXPECT_EQ(terminal_.output(), kTerminalReset);
}

TEST_F(TerminalMode, EndSignalIsLeftToTheMainPath) {
  const int fd = terminal_.slave();
  const termios found = terminal_.found();
  EXPECT_EXIT(
      {
        save_terminal_mode(fd);
        enter_raw_mode();
        check(end_signal() == 0 && !readable(signal_fd()), 1);
        raise(SIGWINCH);
        check(take_resize() && !take_resize() && readable(signal_fd()), 2);
        drain_signal_fd();
        check(!readable(signal_fd()), 3);
        raise(SIGTERM);
        // Still running, the terminal already given back.
        check(end_signal() == SIGTERM && readable(signal_fd()), 4);
        termios now;
        tcgetattr(fd, &now);
        check(PseudoTerminal::same(now, found), 5);
        end_by_signal(SIGTERM);
      },
      testing::KilledBySignal(SIGTERM), "");
  EXPECT_TRUE(terminal_.as_found());
  EXPECT_EQ(terminal_.output(), kTerminalReset);
}

TEST_F(TerminalMode, SecondEndSignalEndsAtOnce) {
  const int fd = terminal_.slave();
  EXPECT_EXIT(
      {
        save_terminal_mode(fd);
        enter_raw_mode();
        raise(SIGHUP);
        raise(SIGHUP);
        _exit(1);
      },
      testing::KilledBySignal(SIGHUP), "");
  EXPECT_TRUE(terminal_.as_found());
  EXPECT_EQ(terminal_.output(), kTerminalReset);
}

TEST_F(TerminalMode, SignalIgnoredAtStartStaysIgnored) {
  const int fd = terminal_.slave();
  EXPECT_EXIT(
      {
        signal(SIGHUP, SIG_IGN);
        save_terminal_mode(fd);
        raise(SIGHUP);
        check(end_signal() == 0, 1);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(TerminalMode, CrashGivesTheTerminalBackAndEndsBySignal) {
  const int fd = terminal_.slave();
  for (int crash : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) {
    EXPECT_EXIT(
        {
          save_terminal_mode(fd);
          enter_raw_mode();
          if (crash == SIGABRT) std::abort();
          raise(crash);
          _exit(1);
        },
        testing::KilledBySignal(crash), "")
        << strsignal(crash);
    EXPECT_TRUE(terminal_.as_found()) << strsignal(crash);
    EXPECT_EQ(terminal_.output(), kTerminalReset) << strsignal(crash);
  }
}

// Every other signal whose default ends the process ends it after giving
// the terminal back; SIGRTMIN stands for the host's own.
TEST_F(TerminalMode, OtherFatalSignalsGiveTheTerminalBackAndEndBySignal) {
  const int fd = terminal_.slave();
  for (int fatal : {SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGRTMIN}) {
    EXPECT_EXIT(
        {
          save_terminal_mode(fd);
          enter_raw_mode();
          raise(fatal);
          _exit(1);
        },
        testing::KilledBySignal(fatal), "")
        << strsignal(fatal);
    EXPECT_TRUE(terminal_.as_found()) << strsignal(fatal);
    EXPECT_EQ(terminal_.output(), kTerminalReset) << strsignal(fatal);
  }
}

// A write to a pipe with no reader and one past the file-size limit fail
// instead of ending the process; a program the run starts gets both signals
// back, unless they were ignored when the process started.
TEST_F(TerminalMode, PipeAndFileSizeSignalsAreIgnored) {
  EXPECT_EXIT(
      {
        signal(SIGXFSZ, SIG_IGN);
        install_signal_handlers();
        raise(SIGPIPE);
        raise(SIGXFSZ);
        sigset_t for_programs;
        sigemptyset(&for_programs);
        add_run_ignored_signals(for_programs);
        check(sigismember(&for_programs, SIGPIPE) == 1, 1);
        check(sigismember(&for_programs, SIGXFSZ) == 0, 2);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// SIGTSTP gives the terminal back and stops; SIGCONT takes it again in the
// run's mode and asks for the screen to be drawn anew. The process stopped
// is a child of the death test's, in a process group of its own, so that
// the stop is not discarded and the death test can see it.
TEST_F(TerminalMode, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  const int fd = terminal_.slave();
  const termios found = terminal_.found();
  EXPECT_EXIT(
      {
        const pid_t child = fork();
        if (child == 0) {
          setpgid(0, 0);
          save_terminal_mode(fd);
          enter_raw_mode();
          termios raw;
          tcgetattr(fd, &raw);
          check(!take_continued(), 11);
          raise(SIGTSTP);
          termios now;
          tcgetattr(fd, &now);
          check(PseudoTerminal::same(now, raw), 12);
          check(take_continued() && !take_continued(), 13);
          check(readable(signal_fd()) && end_signal() == 0, 14);
          restore_terminal_mode();
          _exit(0);
        }
        int status = 0;
        check(waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status), 1);
        termios now;
        tcgetattr(fd, &now);
        check(PseudoTerminal::same(now, found), 2);
        kill(child, SIGCONT);
        check(waitpid(child, &status, 0) == child && WIFEXITED(status), 3);
        _exit(WEXITSTATUS(status));
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(terminal_.output(), kTerminalReset);
  EXPECT_TRUE(terminal_.as_found());
}

TEST_F(TerminalMode, NoTerminalNoMode) {
  EXPECT_EXIT(
      {
        check(!save_terminal_mode(-1), 1);
        check(!enter_raw_mode() && !restore_terminal_mode(), 2);
        check(signal_fd() >= 0, 3);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace sashirok::posix
