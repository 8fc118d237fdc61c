#include "platform/vt/vt_console.h"

namespace sashirok::vt {

VtConsole::VtConsole(int columns, int lines, bool utf8_out, KeyDecoder::Text typed)
    : screen_(columns, lines),
      writer_(utf8_out),
      decoder_(
          [this](const Key& key) {
            if (key.kind == Key::Kind::bell)
              bell();
            else
              keys_.insert(keys_.end(), key.code.begin(), key.code.end());
          },
          typed) {}

void VtConsole::locate(platform::Position position) {
  screen_.locate(position);
  show();
}

void VtConsole::put_byte(unsigned char byte) {
  if (screen_.put_byte(byte)) bell();
  show();
}

void VtConsole::clear_text_area() {
  screen_.clear_text_area();
  show();
}

void VtConsole::scroll_text_area() {
  screen_.scroll_text_area();
  show();
}

void VtConsole::set_key_labels(bool shown) {
  screen_.set_key_labels(shown);
  show();
}

void VtConsole::set_cursor_form(platform::CursorForm form) {
  screen_.set_cursor_form(form);
  show();
}

void VtConsole::show_cursor(bool shown) {
  screen_.show_cursor(shown);
  show();
}

void VtConsole::bell() {
  writer_.bell();
  present();
}

void VtConsole::present() { write_out(writer_.take()); }

std::optional<unsigned char> VtConsole::next_key() {
  if (keys_.empty()) return std::nullopt;
  const unsigned char byte = keys_.front();
  keys_.pop_front();
  return byte;
}

void VtConsole::add_key_code(std::string_view code) {
  keys_.insert(keys_.end(), code.begin(), code.end());
}

void VtConsole::forget_keys() {
  decoder_.reset();
  keys_.clear();
}

void VtConsole::lend_screen() {
  show();
  run_form_ = screen_.cursor_form();
  run_cursor_shown_ = screen_.cursor_shown();
  screen_.show_cursor(true);
  screen_.take_damage();  // the terminal's own cursor look, below
  writer_.lend();
  write_out(writer_.take());
}

void VtConsole::restore_run_cursor() {
  screen_.set_cursor_form(run_form_);
  screen_.show_cursor(run_cursor_shown_);
}

void VtConsole::set_up_screen() {
  writer_.set_up(screen_);
  write_out(writer_.take());
  show();
}

void VtConsole::hand_back_screen() {
  screen_.set_key_labels(false);
  show();
  writer_.hand_back(screen_.cursor());
  write_out(writer_.take());
}

}  // namespace sashirok::vt
