#pragma once
#include <cstdint>
#include <string>

// The terminal's answer to the cursor-position query (ESC [ 6 n), ESC [ line
// ; column R, picked out of what the keyboard sends meanwhile. Bytes and the
// time go in; no descriptor, no clock.
namespace sashirok::vt {

inline constexpr int kCursorReportTimeout_ms = 500;

class CursorReport {
 public:
  enum class Status { waiting, found, timed_out };

  // The query was sent at `asked_ms`.
  explicit CursorReport(std::int64_t asked_ms) : asked_ms_(asked_ms) {}

  // Takes one byte read from the terminal. Once the answer is found, or the
  // time is up, every byte is kept for the keyboard.
  Status add(char byte);
  // The time is up at `now_ms` when kCursorReportTimeout_ms have passed
  // since the query without an answer.
  Status tick(std::int64_t now_ms);
  // How long a reader may still wait at `now_ms` (0 when the time is up).
  int remaining_ms(std::int64_t now_ms) const;
  Status status() const { return status_; }

  // The reported place once found, counted from 1; numbers beyond 9999 are
  // 9999.
  int line() const { return line_; }
  int column() const { return column_; }
  // The bytes that were not the answer, in the order read: keys typed
  // before it, for the keyboard.
  const std::string& keys() const { return keys_; }

 private:
  enum class Part { none, escape, bracket, line, column };

  void give_up_candidate();

  std::int64_t asked_ms_;
  Status status_ = Status::waiting;
  Part part_ = Part::none;
  std::string candidate_;  // bytes that may be the start of the answer
  std::string keys_;
  int line_ = 0;  // while gathering: the digits so far, 0 for none
  int column_ = 0;
};

}  // namespace sashirok::vt
