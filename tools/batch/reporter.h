#pragma once
#include <chrono>
#include <string>

// What the batch shows on standard error: messages in the locale's
// character set, and on a terminal a progress line that the messages pass
// above.
namespace sashirok::batch {

class Reporter {
 public:
  // `progress`: standard error is a terminal and progress is wanted.
  Reporter(bool progress, std::size_t total);

  // One message (UTF-8, lines ended by '\n').
  void say(const std::string& text);
  // A record is done: the progress line is drawn anew, at most ten times a
  // second and always for the last one.
  void record_done();
  // Takes the progress line off the terminal for good.
  void finish();

  std::size_t done() const { return done_; }
  // The records turned out fewer than counted (one named twice, or files
  // gone meanwhile).
  void set_total(std::size_t total) { total_ = total; }

 private:
  void draw();
  void clear();

  bool progress_;
  std::size_t total_;
  std::size_t done_ = 0;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point drawn_;
};

}  // namespace sashirok::batch
