#include "platform/memory/memory_console.h"

#include <stdexcept>
#include <utility>

#include "platform/terminated.h"

namespace sashirok::memory {

MemoryConsole::MemoryConsole(int columns, int lines) : screen_(columns, lines) {}

void MemoryConsole::put_byte(unsigned char byte) {
  if (screen_.put_byte(byte)) bell();
}

unsigned char MemoryConsole::read_key() {
  if (typed_.empty()) {
    if (later_.empty()) {
      throw std::logic_error(
          "MemoryConsole::read_key: the system waits for a key the test never types");
    }
    const Burst burst = std::move(later_.front());
    later_.pop_front();
    if (burst.signal != 0) throw platform::Terminated(burst.signal);
    typed_.insert(typed_.end(), burst.bytes.begin(), burst.bytes.end());
  }
  const unsigned char byte = typed_.front();
  typed_.pop_front();
  return byte;
}

void MemoryConsole::flush_keys() {
  typed_.clear();
  log_.emplace_back("flush_keys");
}

void MemoryConsole::take_over() {
  found_form_ = screen_.cursor_form();
  log_.emplace_back("take_over");
}

void MemoryConsole::hand_to_system() {
  run_form_ = screen_.cursor_form();
  run_cursor_shown_ = screen_.cursor_shown();
  screen_.show_cursor(true);
  log_.emplace_back("hand_to_system");
}

void MemoryConsole::take_back() {
  if (command_cursor_) screen_.locate(*command_cursor_);
  command_cursor_.reset();
  screen_.set_cursor_form(run_form_);
  screen_.show_cursor(run_cursor_shown_);
  log_.emplace_back("take_back");
}

void MemoryConsole::hand_back() {
  screen_.set_key_labels(false);
  screen_.set_cursor_form(found_form_);
  screen_.show_cursor(true);
  log_.emplace_back("hand_back");
}

void MemoryConsole::type(std::string_view bytes) {
  typed_.insert(typed_.end(), bytes.begin(), bytes.end());
}

void MemoryConsole::type_after_wait(std::string_view bytes) {
  if (!bytes.empty()) later_.push_back({std::string(bytes)});
}

}  // namespace sashirok::memory
