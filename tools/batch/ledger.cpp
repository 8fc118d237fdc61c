/*
 * Takes entries from the record source one at a time, settles those that need no conversion, and
 * hands the rest to the caller, who reports each one's end back. Each outcome raises a counter and
 * passes its message to the reporter; the counters later give the summary and the exit status.
 * Refusals and failures are told even under -q, while warnings, skipped entries and the summary
 * are not.
 */
#include "ledger.h"

#include <variant>

#include "batch_files.h"
#include "failure_report.h"
#include "platform/program_text.h"
#include "platform/shown_text.h"
#include "platform/user_language.h"
#include "pool_host.h"

namespace sashirok::batch {

namespace {

using platform::fill;
using platform::text;

std::string indented(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + platform::shown_utf8(line) + "\n";
  return text;
}

// Used twice by the constructor, for the reporter's switch and for its total, so that the paths
// are walked for a count only when a progress line will show it.
bool shows_progress(const Options& options, bool progress) {
  return progress && !options.quiet && files::standard_error_is_terminal();
}

}  // namespace

std::string said(const std::string& text) {
  return platform::shown_utf8("sashirok-batch: " + text) + "\n";
}

// Only a reference to `options` is kept, so the caller's object must outlive the ledger.
Ledger::Ledger(const Options& options, bool progress)
    : options_(options),
      source_(options.paths, options.recursive, options.output_directory),
      reporter_(shows_progress(options, progress),
                shows_progress(options, progress)
                    ? RecordSource::count(options.paths, options.recursive)
                    : 0) {}

// An empty result alone does not mean the end: a refusal or a skipped entry also returns nothing,
// so the caller must ask again until `exhausted` is set. It is only ever set to true here, so it
// must start out false.
std::optional<Record> Ledger::next_record(bool& exhausted, std::size_t busy, bool check_existing) {
  std::optional<RecordItem> item = source_.next();
  if (!item) {
    exhausted = true;
    // Replaces the total counted beforehand with the real one: with 10 records done and 2 still
    // being converted it becomes 12.
    reporter_.set_total(reporter_.done() + busy);
    return std::nullopt;
  }
  if (const Refusal* refusal = std::get_if<Refusal>(&*item)) {
    ++failed_;
    reporter_.say(said(refusal->path + ": " + refusal->reason));
    reporter_.record_done();
    return std::nullopt;
  }
  if (const Skipped* skipped = std::get_if<Skipped>(&*item)) {
    // Not routine, as an existing KI2 record is: said unless -q.
    ++skipped_;
    if (!options_.quiet)
      reporter_.say(said(skipped->path + ": " + fill(text("skipped, %s"), {skipped->reason})));
    reporter_.record_done();
    return std::nullopt;
  }
  if (const NothingFound* nothing = std::get_if<NothingFound>(&*item)) {
    // Records only below, and no -r: as cp without -r leaves a directory
    // out, a failure. A directory with none at all has simply nothing to
    // convert.
    if (nothing->below > 0) {
      // Makes the exit status a failure, but without record_done(): the entry stands for a path,
      // not for a record, and the progress does not move.
      ++failed_;
      reporter_.say(said(nothing->path + ": " +
                         fill(platform::text_for_count(
                                  "no record converted: its %s record is in a subdirectory; "
                                  "give -r to take the records of subdirectories too",
                                  "no record converted: the %s records are in subdirectories; "
                                  "give -r to take the records of subdirectories too",
                                  nothing->below),
                              {std::to_string(nothing->below)})));
    } else if (!options_.quiet) {
      reporter_.say(said(nothing->path + ": " + text("no record found (.kif .kifu .csa)")));
    }
    return std::nullopt;
  }
  Record& record = std::get<Record>(*item);
  if (check_existing && !options_.force && path_exists(record.output)) {
    skipped_existing(record);
    return std::nullopt;
  }
  // `record` refers into the local `item`, which is not used again, so its strings can be moved
  // out.
  return std::move(record);
}

void Ledger::skipped_existing(const Record& record) {
  ++skipped_;
  if (options_.verbose)
    reporter_.say(said(record.path + ": " + fill(text("skipped, %s exists"), {record.output})));
  reporter_.record_done();
}

// A warning takes the place of the verbose line, so a record gets one message at most. It still
// counts as converted and leaves the exit status alone.
void Ledger::converted(const Record& record, const std::vector<std::string>& tool_lines) {
  ++converted_;
  if (!options_.quiet && !tool_lines.empty())
    reporter_.say(said(record.path + ": " + text("converted with a warning")) +
                  indented(tool_lines));
  else if (options_.verbose)
    reporter_.say(said(record.path + " -> " + record.output));
  reporter_.record_done();
}

void Ledger::failed(const Record& record, const std::vector<std::string>& reasons,
                    const std::vector<std::string>& tool_lines,
                    const std::optional<std::string>& encoding) {
  ++failed_;
  reporter_.say(failure_report(record.path, reasons, tool_lines, encoding));
  reporter_.record_done();
}

// With quiet_summary_ set, stopped_by() still names the signal and only the counts are left out.
void Ledger::summary() {
  if (options_.quiet || quiet_summary_) return;
  reporter_.say(
      fill(text("sashirok-batch: %1$s converted, %2$s failed, %3$s skipped\n"),
           {std::to_string(converted_), std::to_string(failed_), std::to_string(skipped_)}));
}

void Ledger::stopped_by(int signal) {
  // Comes before the -q check and the messages, so that the progress line is gone in either case
  // and nothing is written after it on the same line.
  reporter_.finish();
  if (options_.quiet) return;
  reporter_.say(fill(text("sashirok-batch: stopped by signal %1$s (%2$s)\n"),
                     {std::to_string(signal), platform::signal_text(signal)}));
  summary();
}

}  // namespace sashirok::batch
