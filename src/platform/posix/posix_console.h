#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/posix/terminal_text.h"
#include "platform/vt/vt_console.h"

namespace sashirok::posix {

// The console on a terminal: the shared VT console (vt_console.h), its
// writes gathered until present(), the terminal's mode (terminal_mode.h) taken over for the
// run, and keys decoded from the terminal's bytes.
//
// Without a terminal, or once it is gone (hung up), the screen is kept but
// shown nowhere, nothing is asked of it, and every key read is CTRL+C, the
// break: a run that waits for a key it can never get ends in order. Once an
// end signal has arrived (terminal_mode.h), reading a key throws
// platform::Terminated, so that the run closes in order and then ends by it.
class PosixConsole final : public vt::VtConsole {
 public:
  // The largest screen taken from a terminal's size.
  static constexpr int kMaxColumns = 1000;
  static constexpr int kMaxLines = 1000;

  // On the terminal open on `terminal` (-1 for none; the console never closes
  // it: the terminal's mode keeps it for the process's end), whose character
  // set is `codeset`.
  PosixConsole(int terminal, const TerminalCodeset& codeset);
  // `utf8`: the terminal's character set is UTF-8, else Shift-JIS.
  PosixConsole(int terminal, bool utf8);
  // By the locale's character set, looked up only when there is a terminal.
  explicit PosixConsole(int terminal);
  // On the controlling terminal.
  PosixConsole();
  // Hands the console back when the run has not.
  ~PosixConsole() override;
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;

  unsigned char read_key() override;
  void flush_keys() override;

  void take_over() override;
  void hand_to_system() override;
  void take_back() override;
  void hand_back() override;

 private:
  // Mirrors what changed into the writer's bytes, which go out in one write
  // before a key is waited for, the terminal is lent or handed back, or the
  // cursor is asked for: a write per character shown would cost more than
  // the rest of showing it.
  void show() override;
  void write_out(std::string bytes) override;
  // Bytes typed at the terminal, to the key decoder.
  void add_typed(std::string_view bytes);
  void follow_resize();
  // The cursor position as the terminal reports it; keys read meanwhile go
  // to the keyboard. Asked no more after the terminal left it unanswered.
  void read_cursor_position();
  bool terminal_usable() const { return terminal_ >= 0 && !terminal_lost_; }

  int terminal_;
  bool terminal_lost_ = false;
  // For a terminal whose codeset is neither UTF-8 nor Shift-JIS: what the
  // writer gives (Shift-JIS) to that codeset, and what is typed to UTF-8.
  std::unique_ptr<CodesetStream> to_terminal_;
  std::unique_ptr<CodesetStream> from_terminal_;
  bool taken_over_ = false;
  bool cursor_reported_ = true;  // no query has gone unanswered
};

}  // namespace sashirok::posix
