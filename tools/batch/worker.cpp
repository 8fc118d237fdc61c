/*
 * Converts records inside a long-lived process that takes framed messages on its standard input
 * and answers on its standard output. run_worker gathers bytes until a message is whole, insists
 * on one hello before the jobs, and hands each job to convert_job, which reads, converts, judges
 * and places the record. A record that fails becomes a Result with its reasons and does not end
 * the loop; a message out of turn, the end of input or an answer that cannot be written does.
 */
#include "worker.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <utility>

#include "engine/engine.h"
#include "failure_report.h"
#include "helpers/tool_run.h"
#include "ledger.h"
#include "placement.h"
#include "platform/host_text.h"
#include "platform/program_text.h"
#include "platform/user_language.h"
#include "pool_host.h"
#include "record_encoding.h"
#include "verdict.h"

namespace sashirok::batch {

namespace {

using platform::fill;
using platform::text;
using protocol::Outcome;
using protocol::Result;

// The world of a conversion in one process names the record "./BATCHREC.kif"
// in the helpers' lines: the world's own directory is ".".
constexpr char kWorld[] = ".";

Result failure(std::string reason) {
  Result result;
  result.outcome = Outcome::failed;
  result.reasons.push_back(std::move(reason));
  return result;
}

// A variable set to the empty string counts as unset, so the test hooks stay off for it.
std::optional<std::string> from_environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

Result convert_job(protocol::Job job, const WorkerSettings& settings, const Tell& tell) {
  // Looked up before the record is read, so that no conversion is spent on a KI2 record that is
  // there already. One that appears later is caught by place_ki2_bytes, which gives the same
  // outcome.
  if (!job.output.empty() && !settings.force && path_exists(job.output)) {
    Result result;
    result.outcome = Outcome::exists;
    return result;
  }
  std::string record;
  if (job.record) {
    record = std::move(*job.record);
  } else {
    int error = 0;
    switch (read_record_file(job.path, helpers::kRecordSizeLimit, record, error)) {
      case RecordRead::read:
        break;
      case RecordRead::not_regular:
        return failure(text("not a regular file"));
      case RecordRead::failed:
        return failure(platform::error_text(error));
    }
  }
  if (settings.crash_at && job.path == *settings.crash_at) crash_for_test();
  if (settings.hang_at && job.path == *settings.hang_at) hang_for_test();

  engine::Conversion conversion;
  try {
    conversion = engine::convert(record, job.format);
  } catch (const std::bad_alloc&) {
    // Running out of memory here fails this one record; the worker stays up for the next job.
    return failure(platform::error_text(ENOMEM));
  }
  // The conversion ran in this process, so there is no process status to judge: 0 stands for a
  // normal end, and only the report and the presence of a KI2 record decide.
  const Verdict verdict =
      judge_conversion(0, conversion.ki2.has_value(), conversion.report,
                       platform::sjis_to_utf8(conversion.tool_text), kWorld, job.shown);
  Result result;
  result.tool_lines = verdict.tool_lines;
  if (!verdict.converted) {
    result.outcome = Outcome::failed;
    result.reasons = verdict.reasons;
    // The character set is looked for only when the helpers' lines show a refusal; another failure
    // says nothing about the encoding.
    if (tool_refused(result.tool_lines)) result.foreign_encoding = foreign_encoding(record);
    return result;
  }
  if (job.output.empty()) {
    result.outcome = Outcome::converted;
    result.ki2 = std::move(conversion.ki2);
    return result;
  }
  std::string error;
  // A worker told to end while it puts the KI2 record into place ends
  // after it, and after telling of it, so that no temporary file stays and
  // the batch counts every record placed.
  const EndSignalsDeferred deferred;
  switch (place_ki2_bytes(*conversion.ki2, job.output, settings.force,
                          static_cast<mode_t>(settings.mode), error)) {
    case Placement::placed:
      result.outcome = Outcome::converted;
      break;
    case Placement::exists:
      result.outcome = Outcome::exists;
      // The result then looks like that of the early check above: an outcome with no lines from a
      // conversion whose record was not used.
      result.tool_lines.clear();
      break;
    case Placement::failed:
      result.outcome = Outcome::failed;
      result.reasons.push_back(fill(text("cannot write the KI2 record: %s"), {error}));
      break;
  }
  // Has to run while `deferred` is still in scope, since its destructor comes only at the return.
  if (tell) tell(result);
  return result;
}

int run_worker() {
  const std::string refusal =
      said(text("--worker is only for the worker processes that sashirok-batch "
                "starts itself"));
  if (!begin_worker()) {
    platform::write_standard_error(refusal);
    return kUsageError;
  }
  std::string buffer;
  bool greeted = false;
  WorkerSettings settings;
  settings.mode = new_file_mode();
  settings.crash_at = from_environment("SASHIROK_BATCH_TEST_CRASH");
  settings.hang_at = from_environment("SASHIROK_BATCH_TEST_HANG");
  for (;;) {
    std::size_t at = 0;
    std::string_view message;
    protocol::Taken taken;
    // `at` and `buffer` keep what has come so far, so each read only adds to it. The end of input
    // after the hello is the normal way out, whatever became of the records, as their outcomes
    // went out in the results.
    while ((taken = protocol::take_message(buffer, at, message)) == protocol::Taken::incomplete)
      if (!read_standard_input_more(buffer)) return greeted ? kAllConverted : kUsageError;
    std::optional<protocol::ToWorker> said_to_us;
    if (taken == protocol::Taken::message) said_to_us = protocol::to_worker(message);
    // The comparison enforces the order: before the greeting only a Hello passes, after it only a
    // Job. A job that comes first and a second hello are both refused.
    if (!said_to_us || std::holds_alternative<protocol::Hello>(*said_to_us) == greeted) {
      // Not the batch: nothing here is meant for whoever it is.
      if (!greeted) platform::write_standard_error(refusal);
      return kUsageError;
    }
    // `message` points into `buffer` and dangles from here on; what was decoded from it holds its
    // own strings.
    buffer.erase(0, at);
    // Nobody to read an answer: the batch has gone.
    bool told = false;
    bool heard = true;
    const auto answer = [&](const protocol::FromWorker& message) {
      told = true;
      heard = write_standard_output_whole(protocol::framed(message));
    };
    if (const protocol::Hello* hello = std::get_if<protocol::Hello>(&*said_to_us)) {
      settings.force = hello->force;
      greeted = true;
      answer(protocol::Ready{});
    } else {
      const protocol::Result result =
          convert_job(std::move(std::get<protocol::Job>(*said_to_us)), settings,
                      [&](const protocol::Result& placed) { answer(placed); });
      // A job whose KI2 record went to the placing step was answered through `tell` already. A
      // second answer would shift every later result by one job, as they are matched by order.
      if (!told) answer(result);
    }
    if (!heard) return kSomeFailed;
  }
}

}  // namespace sashirok::batch
