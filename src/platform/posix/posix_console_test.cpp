#include "platform/posix/posix_console.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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

}  // namespace
}  // namespace sashirok::posix
