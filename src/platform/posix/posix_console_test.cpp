#include "platform/posix/posix_console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/pseudo_terminal_test_support.h"
#include "platform/terminated.h"

namespace sashirok::posix {
namespace {

using platform::Position;

// A console on a pseudo-terminal in a mode where typed bytes can be read at
// once, as the run's raw mode gives them. The console is used without
// take_over() here, which would change the process's signal handling: that
// is tried in a child of its own below.
class PosixConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(terminal_.open_ok());
    termios raw = terminal_.found();
    cfmakeraw(&raw);
    terminal_.set_mode(raw);
    terminal_.set_size(20, 5);
  }
  std::string keys(PosixConsole& console, int count) {
    std::string read;
    for (int i = 0; i < count; ++i) read += static_cast<char>(console.read_key());
    return read;
  }
  PseudoTerminal terminal_;
};

TEST_F(PosixConsoleTest, MirrorsTheScreenAtTheTerminalsSize) {
  PosixConsole console(terminal_.slave(), true);
  EXPECT_EQ(console.columns(), 20);
  EXPECT_EQ(console.lines(), 5);
  platform::put_bytes(console, "a\x82\xA0");
  console.present();
  const std::string shown = terminal_.output();
  EXPECT_EQ(shown.substr(0, 6), "\x1b[1;4r") << "the scroll region keeps the last line";
  EXPECT_NE(shown.find("\x1b[1;1H\x1b[0ma\x1b[K"), std::string::npos);
  EXPECT_EQ(shown.substr(shown.size() - 3), "\xE3\x81\x82");

  terminal_.set_size(0, 0);
  PosixConsole unknown(terminal_.slave(), true);
  EXPECT_EQ(unknown.columns(), 80);
  EXPECT_EQ(unknown.lines(), 25);
}

TEST_F(PosixConsoleTest, ReadsKeysAsTheKeyTableCodesThem) {
  PosixConsole console(terminal_.slave(), true);
  terminal_.output();
  terminal_.type("\x1b[A\xE3\x81\x82\x7f\x1b[1;2P");
  EXPECT_EQ(keys(console, 7), "\xFF\x1E\x82\xA0\x08\x80\x2A");
  terminal_.type("\x1b");  // ESC alone: the key once nothing follows in time
  EXPECT_EQ(console.read_key(), 0x1B);
  terminal_.type("\xF0\x9F\x98\x80x");  // no Shift-JIS form: the bell
  EXPECT_EQ(console.read_key(), 'x');
  EXPECT_EQ(terminal_.output(), "\a");
}

// A terminal in another codeset (EUC-JP): the screen in its bytes, typed
// text from them, a character cut between two reads waiting for its rest.
TEST_F(PosixConsoleTest, ATerminalInEucJpShowsAndTypesItsOwnBytes) {
  const TerminalCodeset euc = codeset_named("EUC-JP");
  ASSERT_EQ(euc.kind, TerminalCodeset::Kind::other);
  PosixConsole console(terminal_.slave(), euc);
  terminal_.output();
  platform::put_bytes(console, "\x90\xE6\x8E\xE8\x81\x60\xB1");  // 先手～ｱ
  console.present();
  const std::string shown = terminal_.output();
  for (const std::string euc_bytes : {"\xC0\xE8", "\xBC\xEA", "\xA1\xC1", "\x8E\xB1"})
    EXPECT_NE(shown.find(euc_bytes), std::string::npos) << shown;
  EXPECT_EQ(shown.find("\x90\xE6"), std::string::npos) << "no Shift-JIS on the terminal";

  terminal_.type("a\xCA");  // 歩 cut after its first byte
  EXPECT_EQ(console.read_key(), 'a');
  terminal_.type("\xE2\x1b[A");
  EXPECT_EQ(keys(console, 4), "\x95\xE0\xFF\x1E");
}

TEST_F(PosixConsoleTest, FlushKeysDropsWhatWasTypedAhead) {
  PosixConsole console(terminal_.slave(), true);
  terminal_.type("ab");
  EXPECT_EQ(console.read_key(), 'a');  // b is now the console's own
  terminal_.type("cd\x1b[");
  console.flush_keys();
  terminal_.type("A");
  EXPECT_EQ(console.read_key(), 'A');
}

TEST_F(PosixConsoleTest, TakeBackFindsWhereTheCommandLeftTheCursor) {
  PosixConsole console(terminal_.slave(), true);
  terminal_.output();
  terminal_.set_size(30, 6);              // the window changed meanwhile
  terminal_.type("q\x1b[4;7R");           // a key, then the answer
  console.take_back();
  EXPECT_EQ(console.cursor(), (Position{4, 7}));
  EXPECT_EQ(console.columns(), 30);
  EXPECT_EQ(console.read_key(), 'q');
  const std::string shown = terminal_.output();
  EXPECT_EQ(shown.substr(0, 4), "\x1b[6n");
  EXPECT_NE(shown.find("\x1b[1;5r"), std::string::npos);
  EXPECT_NE(shown.find("\x1b[4;7H"), std::string::npos);

  // No answer: the cursor stays where it was, after the time-out; and the
  // terminal is asked no more, even should it answer now.
  console.take_back();
  EXPECT_EQ(console.cursor(), (Position{4, 7}));
  terminal_.output();
  terminal_.type("\x1b[2;3R");
  console.take_back();
  EXPECT_EQ(console.cursor(), (Position{4, 7}));
  EXPECT_EQ(terminal_.output().find("\x1b[6n"), std::string::npos);
}

TEST_F(PosixConsoleTest, WithoutATerminalNothingIsShownOrAsked) {
  PosixConsole console(-1, true);
  EXPECT_EQ(console.columns(), 80);
  platform::put_bytes(console, "ab");
  console.take_back();
  EXPECT_EQ(console.cursor(), (Position{1, 3}));
  EXPECT_EQ(console.read_key(), 0x03);
}

TEST_F(PosixConsoleTest, ALostTerminalGivesTheBreak) {
  PosixConsole console(terminal_.slave(), true);
  terminal_.close_master();
  EXPECT_EQ(console.read_key(), 0x03);
  EXPECT_EQ(console.read_key(), 0x03);
}

// In a child, as take_over() changes the process's signal handling: the
// found mode is kept while a command runs and given back at the end, with the
// terminal's own settings and the cursor where the run left it.
TEST_F(PosixConsoleTest, TakesOverLendsAndHandsBackTheTerminal) {
  GTEST_FLAG_SET(death_test_style, "fast");  // fork: the child shares the terminal
  termios found = terminal_.found();
  found.c_lflag |= ISIG;  // a mode the run must not keep
  terminal_.set_mode(found);
  terminal_.type("\x1b[2;5R");  // the answer after the command, typed ahead
  const int fd = terminal_.slave();
  EXPECT_EXIT(
      {
        const auto check = [](bool ok, int code) {
          if (!ok) _exit(code);
        };
        const auto mode_now = [fd] {
          termios now;
          tcgetattr(fd, &now);
          return now;
        };
        PosixConsole console(fd, true);
        console.take_over();
        check((mode_now().c_lflag & ISIG) == 0, 1);
        platform::put_bytes(console, "ab");
        console.hand_to_system();
        check(PseudoTerminal::same(mode_now(), found), 2);
        console.take_back();
        check((mode_now().c_lflag & ISIG) == 0, 3);
        check(console.cursor() == Position{2, 5}, 4);
        winsize larger{};
        larger.ws_row = 7;
        larger.ws_col = 40;
        ioctl(fd, TIOCSWINSZ, &larger);
        raise(SIGWINCH);
        console.put_byte('c');
        check(console.columns() == 40 && console.lines() == 7, 5);
        console.hand_back();
        check(PseudoTerminal::same(mode_now(), found), 6);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  const std::string shown = terminal_.output();
  EXPECT_NE(shown.find("\x1b[0 q\x1b[?25h"), std::string::npos) << "lent with its own cursor";
  const std::string handed_back = "\x1b[r\x1b[0m\x1b[0 q\x1b[?25h\x1b[2;6H";
  ASSERT_GE(shown.size(), handed_back.size());
  EXPECT_EQ(shown.substr(shown.size() - handed_back.size()), handed_back);
  EXPECT_TRUE(terminal_.as_found());
}

// In a child, as the end signal's handler is the process's: the wait for a
// key ends with the signal, even with keys still to come.
TEST_F(PosixConsoleTest, AnEndSignalEndsTheWaitForAKey) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const int fd = terminal_.slave();
  EXPECT_EXIT(
      {
        PosixConsole console(fd, true);
        console.take_over();
        raise(SIGTERM);
        try {
          console.read_key();
        } catch (const platform::Terminated& terminated) {
          console.hand_back();
          std::exit(terminated.signal() == SIGTERM ? 0 : 2);
        }
        std::exit(1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_TRUE(terminal_.as_found());
}

// What a shell's job control does to a job, in the order of a case.
enum class JobStep {
  stop,          // SIGTSTP; once it has stopped, the shell takes the terminal and its mode
  halt,          // the same by SIGSTOP, which cannot be caught
  bg,            // SIGCONT, the terminal left to the shell (bg, or kill -CONT)
  fg,            // the terminal to the job, and SIGCONT only if it is stopped
  command,       // the run lends the terminal to a command (typed: c)
  command_ends,  // and takes it back
};

struct JobCase {
  const char* name;
  std::vector<JobStep> steps;
};

bool in_mode(int fd, const termios& mode) {
  termios now;
  return tcgetattr(fd, &now) == 0 && PseudoTerminal::same(now, mode);
}

bool in_runs_mode(int fd) {
  termios now;
  return tcgetattr(fd, &now) == 0 && (now.c_lflag & (ECHO | ICANON)) == 0 &&
         (now.c_iflag & ICRNL) == 0;
}

// Whether `done` comes true within two seconds.
template <typename Done>
bool soon(const Done& done) {
  for (int tries = 0; tries < 200; ++tries) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The shell, in a child of its own: the session leader with the pseudo-
// terminal as its controlling terminal (in `shells` mode), and the run as its
// job in a process group of its own, waiting for keys (or for its command to
// end). Ends with 0 when the run kept to the case, else with the code of the
// check that failed.
[[noreturn]] void run_as_job(PseudoTerminal& terminal, const termios& shells,
                             const std::vector<JobStep>& steps) {
  pid_t job = -1;
  const auto check = [&job](bool ok, int code) {
    if (ok) return;
    if (job > 0) kill(job, SIGKILL);
    _exit(code);
  };
  const int fd = terminal.slave();
  tcsetattr(fd, TCSANOW, &shells);  // also after a case that failed
  check(setsid() > 0 && ioctl(fd, TIOCSCTTY, 0) == 0, 1);
  signal(SIGTTOU, SIG_IGN);  // as a shell: it sets the terminal from the background
  int go[2];
  int keys[2];
  int command_end[2];
  check(pipe(go) == 0 && pipe(keys) == 0 && pipe(command_end) == 0, 2);
  job = fork();
  if (job == 0) {
    setpgid(0, 0);
    signal(SIGTTOU, SIG_DFL);  // as a shell starts a job
    char byte;
    if (read(go[0], &byte, 1) != 1) _exit(3);
    try {
      PosixConsole console(fd, true);
      console.take_over();
      platform::put_bytes(console, "xy");
      for (unsigned char key; (key = console.read_key()) != 'q';) {
        if (write(keys[1], &key, 1) != 1) _exit(4);
        if (key != 'c') continue;
        console.hand_to_system();
        if (read(command_end[0], &byte, 1) != 1) _exit(5);
        console.take_back();
      }
      console.hand_back();
    } catch (...) {
      _exit(3);  // never into the test's own machinery
    }
    _exit(0);
  }
  setpgid(job, job);
  check(tcsetpgrp(fd, job) == 0 && write(go[1], "", 1) == 1, 5);
  check(soon([fd] { return in_runs_mode(fd); }), 6);
  bool stopped = false;
  bool foreground = true;
  bool lent = false;
  int status = 0;
  // Running in the background, or lent to a command: the terminal is as the
  // shell has it, nothing of it touched.
  const auto left_alone = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    check(waitpid(job, &status, WNOHANG | WUNTRACED) == 0, 13);  // not stopped again
    check(in_mode(fd, shells), 14);
    check(terminal.output().empty(), 15);
  };
  // The run's own: its mode, then the screen drawn anew, no key needed (its
  // scroll region and its text). When a command ends in the foreground, as
  // without a stop: where it left the cursor is asked, and what it left on
  // the screen stays.
  const auto taken = [&](bool after_command) {
    check(soon([fd] { return in_runs_mode(fd); }), 16);
    std::string shown;
    bool answered = false;
    check(soon([&] {
            shown += terminal.output();
            if (after_command && !answered && shown.find("\x1b[6n") != std::string::npos) {
              terminal.send("\x1b[1;3R");
              answered = true;
            }
            return shown.find("\x1b[1;4r") != std::string::npos &&
                   (after_command ? answered : shown.find("xy") != std::string::npos);
          }),
          17);
    if (after_command) check((shown + terminal.output()).find("xy") == std::string::npos, 18);
  };
  for (const JobStep step : steps) {
    switch (step) {
      case JobStep::stop:
      case JobStep::halt:
        kill(job, step == JobStep::stop ? SIGTSTP : SIGSTOP);
        check(waitpid(job, &status, WUNTRACED) == job && WIFSTOPPED(status), 10);
        tcsetpgrp(fd, getpgrp());
        if (step == JobStep::stop) check(in_mode(fd, shells), 11);
        tcsetattr(fd, TCSANOW, &shells);
        terminal.output();
        stopped = true;
        foreground = false;
        break;
      case JobStep::bg:
        kill(job, SIGCONT);
        if (stopped) check(waitpid(job, &status, WCONTINUED) == job && WIFCONTINUED(status), 12);
        stopped = false;
        left_alone();
        break;
      case JobStep::fg:
        tcsetpgrp(fd, job);
        if (stopped) kill(job, SIGCONT);
        stopped = false;
        foreground = true;
        if (lent)
          left_alone();
        else
          taken(false);
        break;
      case JobStep::command: {
        terminal.send("c");
        char key = 0;
        check(read(keys[0], &key, 1) == 1 && key == 'c', 20);
        check(soon([&] { return in_mode(fd, shells); }), 21);
        terminal.output();
        lent = true;
        break;
      }
      case JobStep::command_ends:
        check(write(command_end[1], "", 1) == 1, 22);
        lent = false;
        if (foreground)
          taken(true);
        else
          left_alone();
        break;
    }
  }
  terminal.send("a\r");
  std::string typed;
  for (char key; typed.size() < 2 && read(keys[0], &key, 1) == 1;) typed += key;
  check(typed == "a\r", 30);
  terminal.send("q");
  check(waitpid(job, &status, 0) == job && WIFEXITED(status) && WEXITSTATUS(status) == 0, 31);
  check(in_mode(fd, shells), 32);
  _exit(0);
}

// Under a shell's job control, in every order: after each step that leaves
// the run in the background the terminal is as the shell has it (mode and
// screen), and the run is not stopped again by touching it; once the run is
// in the foreground again, with or without a continue (fg of a job that runs
// sends none), it takes the terminal at once: its mode, its screen drawn
// anew, and what is typed then read as typed. While a command runs the
// terminal stays the command's until it ends.
TEST_F(PosixConsoleTest, UnderJobControlTheRunTakesTheTerminalOnceInTheForeground) {
  GTEST_FLAG_SET(death_test_style, "fast");
  using enum JobStep;
  const JobCase cases[] = {
      {"stop, fg", {stop, fg}},
      {"stop, bg, fg", {stop, bg, fg}},
      {"stop, bg, bg, fg", {stop, bg, bg, fg}},
      {"stop, bg, stop, fg", {stop, bg, stop, fg}},
      {"stop, bg, stop, bg, fg", {stop, bg, stop, bg, fg}},
      {"stop, fg, stop, bg, fg", {stop, fg, stop, bg, fg}},
      {"SIGSTOP, bg, fg", {halt, bg, fg}},
      {"SIGSTOP, fg", {halt, fg}},
      {"command, stop, fg, command ends", {command, stop, fg, command_ends}},
      {"command, stop, bg, fg, command ends", {command, stop, bg, fg, command_ends}},
      {"command, stop, bg, command ends, fg", {command, stop, bg, command_ends, fg}},
      {"command, stop, bg, command ends, stop, fg", {command, stop, bg, command_ends, stop, fg}},
  };
  termios shells = terminal_.found();
  shells.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
  shells.c_iflag |= ICRNL;
  terminal_.set_mode(shells);
  for (const JobCase& job_case : cases) {
    terminal_.output();
    EXPECT_EXIT(run_as_job(terminal_, shells, job_case.steps), testing::ExitedWithCode(0), "")
        << job_case.name;
  }
}

}  // namespace
}  // namespace sashirok::posix
