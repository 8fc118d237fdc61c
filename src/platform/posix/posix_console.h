#pragma once
#include <deque>
#include <string>

#include <memory>

#include "platform/console.h"
#include "platform/posix/terminal_text.h"
#include "platform/text_screen.h"
#include "platform/vt/key_decoder.h"
#include "platform/vt/vt_writer.h"

namespace sashirok::posix {

// The console on a terminal: a TextScreen whose every change the VT writer
// mirrors, the terminal's mode (terminal_mode.h) taken over for the
// run, and keys decoded from the terminal's bytes.
//
// Without a terminal, or once it is gone (hung up), the screen is kept but
// shown nowhere, nothing is asked of it, and every key read is CTRL+C, the
// break: a run that waits for a key it can never get ends in order. Once an
// end signal has arrived (terminal_mode.h), reading a key throws
// platform::Terminated, so that the run closes in order and then ends by it.
class PosixConsole final : public platform::Console {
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

  int columns() const override { return screen_.columns(); }
  int lines() const override { return screen_.lines(); }
  platform::Position cursor() const override { return screen_.cursor(); }
  void locate(platform::Position position) override;
  void put_byte(unsigned char byte) override;
  void clear_text_area() override;
  void scroll_text_area() override;
  void set_key_labels(bool shown) override;
  bool key_labels() const override { return screen_.key_labels(); }
  void set_cursor_form(platform::CursorForm form) override;
  void show_cursor(bool shown) override;
  void bell() override;

  unsigned char read_key() override;
  void flush_keys() override;
  void present() override;

  void take_over() override;
  void hand_to_system() override;
  void take_back() override;
  void hand_back() override;

  const platform::TextScreen& screen() const { return screen_; }

 private:
  // Mirrors what changed into the writer's bytes, which go out in one write
  // before a key is waited for, the terminal is lent or handed back, or the
  // cursor is asked for: a write per character shown would cost more than
  // the rest of showing it.
  void show();
  void write_out(std::string bytes);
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
  platform::TextScreen screen_;
  vt::VtWriter writer_;
  vt::KeyDecoder decoder_;
  std::deque<unsigned char> keys_;
  bool taken_over_ = false;
  bool cursor_reported_ = true;  // no query has gone unanswered
  // The run's cursor form and visibility while a command runs.
  platform::CursorForm run_form_ = platform::CursorForm::block;
  bool run_cursor_shown_ = true;
};

}  // namespace sashirok::posix
