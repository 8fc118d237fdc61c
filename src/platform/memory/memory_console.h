#pragma once
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/text_screen.h"

namespace sashirok::memory {

// A console in memory: a TextScreen, a scripted keyboard, a count of bells
// and a log of the hand-over calls and key flushes.
class MemoryConsole final : public platform::Console {
 public:
  explicit MemoryConsole(int columns = platform::TextScreen::kDefaultColumns,
                         int lines = platform::TextScreen::kDefaultLines);

  int columns() const override { return screen_.columns(); }
  int lines() const override { return screen_.lines(); }
  platform::Position cursor() const override { return screen_.cursor(); }
  void locate(platform::Position position) override { screen_.locate(position); }
  void put_byte(unsigned char byte) override;
  void clear_text_area() override { screen_.clear_text_area(); }
  void scroll_text_area() override { screen_.scroll_text_area(); }
  void set_key_labels(bool shown) override { screen_.set_key_labels(shown); }
  bool key_labels() const override { return screen_.key_labels(); }
  void set_cursor_form(platform::CursorForm form) override { screen_.set_cursor_form(form); }
  void show_cursor(bool shown) override { screen_.show_cursor(shown); }
  void bell() override { ++bells_; }

  // The next byte typed ahead; with none, the next burst of type_after_wait()
  // arrives first. Throws std::logic_error when the script is used up.
  unsigned char read_key() override;
  void flush_keys() override;

  void take_over() override;
  void hand_to_system() override;
  void take_back() override;
  void hand_back() override;

  // Bytes typed ahead: waiting now, and thrown away by flush_keys().
  void type(std::string_view bytes);
  // One burst of bytes that arrives only when read_key() finds nothing typed
  // ahead, such as a key pressed after a pause. Bursts arrive one per wait;
  // an empty one is no burst.
  void type_after_wait(std::string_view bytes);
  // In place of a burst: an end signal arrives while read_key() waits, which
  // throws platform::Terminated(signal).
  void signal_after_wait(int signal) { later_.push_back({{}, signal}); }
  // Bytes typed ahead and bursts not yet arrived.
  std::size_t keys_waiting() const { return typed_.size(); }
  std::size_t bursts_to_come() const { return later_.size(); }

  int bells() const { return bells_; }
  // "take_over", "hand_to_system", "take_back", "hand_back" and "flush_keys",
  // in the order of the calls.
  const std::vector<std::string>& log() const { return log_; }
  // Where the next command leaves the cursor: the next take_back() puts it
  // there. Without it, the cursor stays where the command's output left it.
  void leave_cursor_at(platform::Position position) { command_cursor_ = position; }

  platform::TextScreen& screen() { return screen_; }
  const platform::TextScreen& screen() const { return screen_; }

 private:
  platform::TextScreen screen_;
  std::deque<unsigned char> typed_;
  struct Burst {
    std::string bytes;
    int signal = 0;  // an end signal in place of bytes
  };
  std::deque<Burst> later_;
  int bells_ = 0;
  std::vector<std::string> log_;
  std::optional<platform::Position> command_cursor_;
  platform::CursorForm found_form_ = platform::CursorForm::block;
  platform::CursorForm run_form_ = platform::CursorForm::block;
  bool run_cursor_shown_ = true;
};

}  // namespace sashirok::memory
