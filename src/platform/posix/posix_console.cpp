#include "platform/posix/posix_console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/posix/terminal_mode.h"
#include "platform/posix/terminal_text.h"
#include "platform/terminated.h"
#include "platform/vt/cursor_report.h"

namespace sashirok::posix {

using vt::CursorReport;
using vt::kEscapeTimeout_ms;
using vt::KeyDecoder;

namespace {

constexpr unsigned char kBreakKey = 0x03;  // CTRL+C
// How often a run in the background looks whether it is in the foreground
// again: a shell's fg of a job that runs sends no signal, and keys typed
// before the terminal is taken are echoed by it and lose their Enter.
constexpr int kBackgroundLook_ms = 50;

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Columns and lines of the terminal on `fd`, 80 x 25 when it does not tell.
platform::Position size_of(int fd) {
  winsize size{};
  if (fd < 0 || ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
    return {platform::TextScreen::kDefaultLines, platform::TextScreen::kDefaultColumns};
  return {std::min<int>(size.ws_row, PosixConsole::kMaxLines),
          std::min<int>(size.ws_col, PosixConsole::kMaxColumns)};
}

// Damage that draws every cell and the cursor.
platform::Damage whole_screen(const platform::TextScreen& screen) {
  platform::Damage damage;
  for (int line = 1; line <= screen.lines(); ++line)
    damage.spans.push_back({line, 1, screen.columns()});
  damage.cursor_moved = true;
  damage.cursor_look = true;
  return damage;
}

}  // namespace

PosixConsole::PosixConsole(int terminal, const TerminalCodeset& codeset)
    : VtConsole(size_of(terminal).column, size_of(terminal).line,
                // Shift-JIS for any codeset but UTF-8: the writer then places
                // the cursor after every character whose width it cannot know.
                codeset.kind == TerminalCodeset::Kind::utf8,
                codeset.kind == TerminalCodeset::Kind::shift_jis ? KeyDecoder::Text::bytes
                                                                 : KeyDecoder::Text::utf8),
      terminal_(terminal) {
  if (codeset.kind != TerminalCodeset::Kind::other) return;
  to_terminal_ =
      std::make_unique<CodesetStream>(codeset.name, "CP932", CodesetStream::From::shift_jis, "?");
  from_terminal_ = std::make_unique<CodesetStream>("UTF-8", codeset.name,
                                                   CodesetStream::From::other, "\xEF\xBF\xBD");
}

PosixConsole::PosixConsole(int terminal, bool utf8)
    : PosixConsole(terminal,
                   TerminalCodeset{
                       utf8 ? TerminalCodeset::Kind::utf8 : TerminalCodeset::Kind::shift_jis, {}}) {
}

namespace {

const TerminalCodeset& codeset_of(int terminal) {
  static const TerminalCodeset none;
  return terminal >= 0 ? terminal_codeset() : none;
}

}  // namespace

PosixConsole::PosixConsole(int terminal) : PosixConsole(terminal, codeset_of(terminal)) {}

PosixConsole::PosixConsole() : PosixConsole(open_controlling_terminal()) {}

PosixConsole::~PosixConsole() {
  if (taken_over_) hand_back();
}

unsigned char PosixConsole::read_key() {
  for (;;) {
    if (const std::optional<unsigned char> key = next_key()) return *key;
    if (const int signal = end_signal(); signal != 0) throw platform::Terminated(signal);
    if (!terminal_usable()) return kBreakKey;
    // Stopped, or continued in the background, and brought to the
    // foreground since.
    if (take_terminal_after_stop()) show();
    if (terminal_away()) {
      // The terminal is the shell's: nothing is read or written until the
      // process is in the foreground again.
      pollfd woken{signal_fd(), POLLIN, 0};
      if (poll(&woken, 1, kBackgroundLook_ms) > 0) drain_signal_fd();
      continue;
    }
    // What the screen gathered goes out before the wait, in one write.
    present();

    pollfd ready[2] = {{terminal_, POLLIN, 0}, {signal_fd(), POLLIN, 0}};
    const int count = poll(ready, 2, decoder_.pending() ? kEscapeTimeout_ms : -1);
    if (count < 0) {
      if (errno != EINTR) terminal_lost_ = true;
      continue;
    }
    if (count == 0) {
      decoder_.timeout();
      continue;
    }
    if (ready[1].revents & POLLIN) {
      drain_signal_fd();
      show();  // follows a new size
    }
    if (ready[0].revents & POLLNVAL) terminal_lost_ = true;
    if (ready[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char bytes[256];
      const ssize_t n = read_held_terminal(terminal_, bytes, sizeof bytes);
      if (n > 0)
        add_typed(std::string_view(bytes, static_cast<std::size_t>(n)));
      else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        terminal_lost_ = true;
    }
  }
}

void PosixConsole::flush_keys() {
  take_terminal_after_stop();
  // What is typed at the terminal while it is another's is not the run's.
  if (terminal_usable() && !terminal_away()) tcflush(terminal_, TCIFLUSH);
  forget_keys();
}

void PosixConsole::take_over() {
  if (taken_over_) return;
  taken_over_ = true;
  save_terminal_mode(terminal_);
  enter_raw_mode();
  follow_resize();
  show();  // the first drain sets the terminal up: scroll region, every cell, cursor
}

void PosixConsole::hand_to_system() {
  lend_screen();
  leave_raw_mode();
}

void PosixConsole::take_back() {
  enter_raw_mode();
  decoder_.timeout();  // what was cut short before the command is over
  take_resize();
  follow_resize();
  restore_run_cursor();
  // Asked before the scroll region is set again, which moves the cursor.
  read_cursor_position();
  set_up_screen();
}

void PosixConsole::hand_back() {
  if (!taken_over_) return;
  taken_over_ = false;
  hand_back_screen();
  restore_terminal_mode();
}

void PosixConsole::show() {
  if (terminal_usable() && take_resize()) follow_resize();
  const platform::Damage damage = screen_.take_damage();
  if (!terminal_usable()) return;
  // While the terminal is another's the screen is only kept: it is drawn
  // whole when the terminal is taken again.
  take_terminal_after_stop();
  if (terminal_away()) return;
  if (take_continued()) {
    // Back from a stop: whatever the terminal showed meanwhile goes.
    follow_resize();
    screen_.take_damage();
    writer_.set_up(screen_);
    writer_.mirror(screen_, whole_screen(screen_));
  } else {
    writer_.mirror(screen_, damage);
  }
}

void PosixConsole::add_typed(std::string_view bytes) {
  if (from_terminal_)
    decoder_.add(from_terminal_->convert(bytes));
  else
    decoder_.add(bytes);
}

void PosixConsole::write_out(std::string bytes) {
  // What would change a terminal that is another's; the run's screen is
  // drawn whole when it is taken again.
  if (terminal_away()) return;
  if (to_terminal_ && terminal_usable()) bytes = to_terminal_->convert(bytes);
  for (std::size_t done = 0; done < bytes.size() && terminal_usable();) {
    const ssize_t n = write(terminal_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A descriptor left non-blocking: wait a while for room, then give up.
      pollfd room{terminal_, POLLOUT, 0};
      if (poll(&room, 1, 1000) != 1) terminal_lost_ = true;
    } else if (n == 0 || errno != EINTR) {
      terminal_lost_ = true;
    }
  }
}

void PosixConsole::follow_resize() {
  if (!terminal_usable()) return;
  const platform::Position size = size_of(terminal_);
  if (size.column != screen_.columns() || size.line != screen_.lines())
    screen_.resize(size.column, size.line);
}

void PosixConsole::read_cursor_position() {
  // In the background the answer would go to the shell.
  if (!terminal_usable() || !cursor_reported_ || terminal_away()) return;
  writer_.ask_cursor_position();
  write_out(writer_.take());
  CursorReport report(now_ms());
  while (terminal_usable() && !terminal_away() &&
         report.tick(now_ms()) == CursorReport::Status::waiting) {
    pollfd ready{terminal_, POLLIN, 0};
    const int count = poll(&ready, 1, report.remaining_ms(now_ms()));
    if (count <= 0) {
      if (count < 0 && errno != EINTR) terminal_lost_ = true;
      continue;
    }
    char bytes[64];
    const ssize_t n = read_held_terminal(terminal_, bytes, sizeof bytes);
    if (n > 0) {
      for (ssize_t i = 0; i < n; ++i) report.add(bytes[i]);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      terminal_lost_ = true;
    }
  }
  add_typed(report.keys());
  if (report.status() == CursorReport::Status::found)
    screen_.locate({report.line(), report.column()});
  // A terminal that did not answer once will not answer later: the cursor is
  // then where the run's own output left it, and no more time is lost.
  else if (report.status() == CursorReport::Status::timed_out)
    cursor_reported_ = false;
}

}  // namespace sashirok::posix
