#include "platform/vt/cursor_report.h"

#include <algorithm>

namespace sashirok::vt {

namespace {

constexpr int kLargest = 9999;

int with_digit(int value, char digit) { return std::min(value * 10 + (digit - '0'), kLargest); }

}  // namespace

CursorReport::Status CursorReport::add(char byte) {
  if (status_ != Status::waiting) {
    keys_ += byte;
    return status_;
  }
  const bool digit = byte >= '0' && byte <= '9';
  switch (part_) {
    case Part::none:
      break;
    case Part::escape:
      if (byte == '[') {
        part_ = Part::bracket;
        candidate_ += byte;
        return status_;
      }
      break;
    case Part::bracket:
    case Part::line:
      if (digit || byte == ';') {
        if (digit) line_ = with_digit(line_, byte);
        part_ = digit ? Part::line : Part::column;
        candidate_ += byte;
        return status_;
      }
      break;
    case Part::column:
      if (digit) {
        column_ = with_digit(column_, byte);
        candidate_ += byte;
        return status_;
      }
      if (byte == 'R') {
        // An empty or zero number means 1, as terminals default them.
        line_ = std::max(line_, 1);
        column_ = std::max(column_, 1);
        candidate_.clear();
        part_ = Part::none;
        status_ = Status::found;
        return status_;
      }
      break;
  }
  // Not (or no longer) the answer: what was gathered is typed keys, and the
  // byte may start the answer anew.
  give_up_candidate();
  if (byte == '\x1b') {
    part_ = Part::escape;
    candidate_ += byte;
  } else {
    keys_ += byte;
  }
  return status_;
}

CursorReport::Status CursorReport::tick(std::int64_t now_ms) {
  if (status_ == Status::waiting && remaining_ms(now_ms) == 0) {
    give_up_candidate();
    status_ = Status::timed_out;
  }
  return status_;
}

int CursorReport::remaining_ms(std::int64_t now_ms) const {
  const std::int64_t left = asked_ms_ + kCursorReportTimeout_ms - now_ms;
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, kCursorReportTimeout_ms));
}

void CursorReport::give_up_candidate() {
  keys_ += candidate_;
  candidate_.clear();
  part_ = Part::none;
  line_ = 0;
  column_ = 0;
}

}  // namespace sashirok::vt
