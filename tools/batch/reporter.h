#pragma once
#include <chrono>
#include <string>

// What the batch shows on standard error: messages in the locale's
// character set, and on a terminal a progress line that the messages pass
// above.
namespace sashirok::batch {

class Reporter {
 public:
  // How progress is shown on a terminal: a line that rewrites itself in
  // place, or, where the terminal may know no control sequence (TERM dumb
  // or unset), a plain line now and then.
  enum class Progress { none, rewritten, plain };
  static constexpr auto kPlainInterval = std::chrono::seconds(5);

  // `progress`: standard error is a terminal and progress is wanted; the
  // kind is the terminal's (TERM).
  Reporter(bool progress, std::size_t total);
  // For tests: the kind of progress, where it goes and how often a plain
  // line comes.
  Reporter(Progress progress, std::size_t total, int fd,
           std::chrono::steady_clock::duration plain_interval);

  // The kind of progress for a terminal whose TERM is `term` (nothing when
  // unset).
  static Progress progress_for(const char* term);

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
  void write(const std::string& utf8) const;

  Progress progress_;
  std::size_t total_;
  int fd_;
  std::chrono::steady_clock::duration plain_interval_;
  std::size_t done_ = 0;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point drawn_;
};

}  // namespace sashirok::batch
