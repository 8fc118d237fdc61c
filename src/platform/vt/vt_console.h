#pragma once
#include <deque>
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/text_screen.h"
#include "platform/vt/key_decoder.h"
#include "platform/vt/vt_writer.h"

namespace sashirok::vt {

// What both hosts' consoles share: the TextScreen, the VT writer that mirrors
// it, and the keys decoded from what is typed. A host says how the screen's
// changes reach the writer (show()) and how the writer's bytes go out
// (write_out()); it owns the terminal's modes and the waiting for keys.
//
// A host that gathers its writes calls present() before it waits; one that
// writes at once presents in show().
class VtConsole : public platform::Console {
 public:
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
  // Heard at once, with what the screen gathered before it.
  void bell() override;
  void present() override;

  const platform::TextScreen& screen() const { return screen_; }

 protected:
  // `utf8_out`: the terminal takes UTF-8 from the writer; `typed`: how the
  // decoder reads the bytes typed.
  VtConsole(int columns, int lines, bool utf8_out, KeyDecoder::Text typed);

  // Brings the writer up to what changed on the screen.
  virtual void show() = 0;
  // Sends the writer's bytes to the terminal.
  virtual void write_out(std::string bytes) = 0;

  // The next key decoded, if any is waiting.
  std::optional<unsigned char> next_key();
  // A key that came without bytes to decode (a host's key event), after
  // those decoded so far.
  void add_key_code(std::string_view code);
  // Forgets the keys decoded and any sequence cut short.
  void forget_keys();
  // The terminal's own cursor look for a command; the run's is kept.
  void lend_screen();
  // The run's cursor form and visibility, as they were when lent.
  void restore_run_cursor();
  // The run's settings put back, then the screen's changes shown.
  void set_up_screen();
  // The end of the run: the key labels gone, the terminal's own settings.
  void hand_back_screen();

  platform::TextScreen screen_;
  VtWriter writer_;
  KeyDecoder decoder_;

 private:
  std::deque<unsigned char> keys_;
  // The run's cursor form and visibility while a command runs.
  platform::CursorForm run_form_ = platform::CursorForm::block;
  bool run_cursor_shown_ = true;
};

}  // namespace sashirok::vt
