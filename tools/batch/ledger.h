#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "options.h"
#include "record_list.h"
#include "reporter.h"

// What a batch tells and counts, whichever way it converts: the records
// taken from the paths with the refusals and skipped entries before them,
// each record's end (converted, failed, skipped), the progress, the summary
// and the exit status. It does little per record, so that the batch's own
// work never holds back the conversions.
namespace sashirok::batch {

inline constexpr int kAllConverted = 0;
inline constexpr int kSomeFailed = 1;
inline constexpr int kUsageError = 2;

// One line of a message of the batch. Names, paths and what the programs
// said come from outside: the whole line is shown escaped (the batch's own
// words have nothing to escape), so that none of it can steer the terminal
// or split the line.
std::string said(const std::string& text);

class Ledger {
 public:
  // The records of `options.paths`. Progress is shown while standard error is
  // a terminal, unless `options.quiet` or `progress` is false; only then are
  // the records counted beforehand.
  explicit Ledger(const Options& options, bool progress = true);

  // The next record to convert from the paths, with the refusals and skipped
  // entries before it reported; nothing when there was none to convert, with
  // `exhausted` set after the last. `busy` records are being converted.
  // With `check_existing` a record whose KI2 record exists is skipped here
  // (unless -f); else whoever converts it looks.
  std::optional<Record> next_record(bool& exhausted, std::size_t busy, bool check_existing);

  // A guess at the records still to come (RecordSource::known_ahead).
  std::size_t known_ahead() const { return source_.known_ahead(); }

  // A record's end.
  void converted(const Record& record, const std::vector<std::string>& tool_lines);
  void skipped_existing(const Record& record);
  // The real cause first: where the host tool refused the record, what it
  // found wrong (and `encoding`, the record's character set when the tool
  // cannot read it), then the system's report.
  void failed(const Record& record, const std::vector<std::string>& reasons,
              const std::vector<std::string>& tool_lines,
              const std::optional<std::string>& encoding);

  // A message of the batch's own (lines ended by '\n', shown as they are).
  void say(const std::string& text) { reporter_.say(text); }
  // The progress line off the terminal for good.
  void finish() { reporter_.finish(); }
  // The counts, unless -q or `quiet_summary`.
  void summary();
  // That `signal` stopped the batch, and the summary, unless -q.
  void stopped_by(int signal);
  int exit_status() const { return failed_ > 0 ? kSomeFailed : kAllConverted; }

  // Whether to say nothing of the counts at the end (one record to standard
  // output says only what went wrong).
  void set_quiet_summary(bool quiet) { quiet_summary_ = quiet; }

 private:
  const Options& options_;
  RecordSource source_;
  // Counted before the end signals are held back: until then nothing needs
  // cleaning up, and CTRL+C stops a long count at once.
  Reporter reporter_;
  bool quiet_summary_ = false;
  std::size_t converted_ = 0;
  std::size_t failed_ = 0;
  std::size_t skipped_ = 0;
};

}  // namespace sashirok::batch
