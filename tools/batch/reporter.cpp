#include "reporter.h"

#include <cstdlib>
#include <string_view>

#include "batch_files.h"
#include "progress.h"

namespace sashirok::batch {

namespace {

// Back to the line's start, then erase to its end.
constexpr char kClearLine[] = "\r\x1B[K";
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr char kProgram[] = "sashirok-batch: ";
constexpr int kStandardError = 2;

}  // namespace

Reporter::Progress Reporter::progress_for(const char* term) {
  if (term == nullptr || *term == '\0' || std::string_view(term) == "dumb") return Progress::plain;
  return Progress::rewritten;
}

Reporter::Reporter(bool progress, std::size_t total)
    : Reporter(progress ? progress_for(std::getenv("TERM")) : Progress::none, total, kStandardError,
               kPlainInterval) {}

Reporter::Reporter(Progress progress, std::size_t total, int fd,
                   std::chrono::steady_clock::duration plain_interval)
    : progress_(progress),
      total_(total),
      fd_(fd),
      plain_interval_(plain_interval),
      start_(std::chrono::steady_clock::now()),
      drawn_(start_) {}

void Reporter::write(const std::string& utf8) const { files::write_text(fd_, utf8); }

void Reporter::say(const std::string& text) {
  clear();
  write(text);
  if (progress_ == Progress::rewritten && done_ < total_) draw();
}

void Reporter::record_done() {
  ++done_;
  const auto now = std::chrono::steady_clock::now();
  switch (progress_) {
    case Progress::none:
      return;
    case Progress::rewritten:
      if (done_ == total_ || !shown_ || now - drawn_ >= kRedrawInterval) draw();
      return;
    case Progress::plain:
      // The summary tells of the last one.
      if (done_ < total_ && now - drawn_ >= plain_interval_) draw();
      return;
  }
}

void Reporter::finish() {
  clear();
  progress_ = Progress::none;
}

void Reporter::draw() {
  const auto now = std::chrono::steady_clock::now();
  drawn_ = now;
  const double elapsed_s = std::chrono::duration<double>(now - start_).count();
  std::string line = kProgram + progress_line(done_, total_, elapsed_s);
  if (progress_ == Progress::plain) {
    write(line + "\n");
    return;
  }
  // Kept to one line, so that the next redraw takes all of it away: cut by
  // columns (a character past ASCII may take two), at a character's start.
  if (const unsigned columns = files::terminal_columns(fd_); columns > 1)
    line = within_columns(line, columns - 1u);
  write(kClearLine + line);
  shown_ = true;
}

void Reporter::clear() {
  if (!shown_) return;
  write(kClearLine);
  shown_ = false;
}

}  // namespace sashirok::batch
