#include "reporter.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "locale_text.h"
#include "progress.h"

namespace sashirok::batch {

namespace {

// Back to the line's start, then erase to its end.
constexpr char kClearLine[] = "\r\x1B[K";
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr char kProgram[] = "sashirok-batch: ";

void write_error(const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(STDERR_FILENO, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;  // nobody reads standard error any more
    written += static_cast<std::size_t>(count);
  }
}

}  // namespace

Reporter::Reporter(bool progress, std::size_t total)
    : progress_(progress), total_(total), start_(std::chrono::steady_clock::now()) {}

void Reporter::say(const std::string& text) {
  clear();
  write_error(to_locale(text));
  if (progress_ && done_ < total_) draw();
}

void Reporter::record_done() {
  ++done_;
  if (!progress_) return;
  const auto now = std::chrono::steady_clock::now();
  if (done_ == total_ || !shown_ || now - drawn_ >= kRedrawInterval) draw();
}

void Reporter::finish() {
  clear();
  progress_ = false;
}

void Reporter::draw() {
  const auto now = std::chrono::steady_clock::now();
  drawn_ = now;
  const double elapsed_s = std::chrono::duration<double>(now - start_).count();
  std::string line = kProgram + progress_line(done_, total_, elapsed_s);
  // Kept to one line (it is ASCII, one column a byte), so that the next
  // redraw takes all of it away.
  struct winsize size {};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 &&
      line.size() >= size.ws_col)
    line.resize(size.ws_col - 1u);
  write_error(kClearLine + line);
  shown_ = true;
}

void Reporter::clear() {
  if (!shown_) return;
  write_error(kClearLine);
  shown_ = false;
}

}  // namespace sashirok::batch
