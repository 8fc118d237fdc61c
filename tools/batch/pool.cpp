// The batch through a pool of worker processes. The batch process (the
// dispatcher) takes the records from the paths, hands each to a worker over
// its pipe, and tells of each record's end as the worker's result says it;
// the worker reads the record, converts it in its own process and puts the
// KI2 record into place. A worker holds at most two records at a time (the
// one it converts and the next), so that it never waits for the dispatcher,
// and is started only when every worker holds two and records enough for a
// new one are ahead: one record costs one worker. A worker that crashes or
// passes the time limit is replaced and its record alone fails; the records
// it held beside it go to another.
#include "pool.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "helpers/tool_run.h"
#include "ledger.h"
#include "platform/program_text.h"
#include "platform/user_language.h"
#include "record_format.h"
#include "worker_protocol.h"

namespace sashirok::batch {

namespace {

using Clock = std::chrono::steady_clock;
using platform::error_text;
using platform::fill;
using platform::text;

// Records each worker holds before another worker is started: the one it
// converts and the next, so that it never waits for the dispatcher.
constexpr std::size_t kHeldByAWorker = 2;
// Records a worker may hold once no other is to start, while their jobs
// stay well inside what its pipe holds (so that handing one never waits
// for a worker that hangs): the dispatcher then takes their results several
// at a time, one wake-up for many records.
constexpr std::size_t kHeldAtMost = 16;
constexpr std::size_t kJobBytesAtMost = 8192;
// While every worker holds this many, results gather for a while before the
// dispatcher looks (let_results_gather).
constexpr std::size_t kHeldToGather = 4;
// A worker takes about as long to start as this many records take to
// convert: another one starts only when records enough for it are ahead.
constexpr std::size_t kRecordsForANewWorker = 8;
constexpr auto kStopGrace = std::chrono::seconds(2);
// How often a long run of entries that are no records lets an end signal in.
constexpr unsigned kSignalPollInterval = 64;

struct Task {
  Record record;     // as the messages name it
  std::string file;  // the record's file; empty when `bytes` holds it
  engine::RecordFormat format = engine::RecordFormat::kif;
  std::optional<std::string> bytes;
  bool to_standard_output = false;
  std::size_t job_bytes = 0;  // of its job, once handed out
};

// Why the pool ended a worker: its first record ran past the time limit; it
// said what no worker says; or (its late record's result came after all)
// for no fault of the records it holds, which go to another worker.
enum class Cause { none, timed_out, unreadable_answer, no_fault };

struct Slot {
  bool live = false;
  bool ready = false;
  // A record could not be handed to it: it has gone, and takes no other.
  bool broken = false;
  Cause cause = Cause::none;
  std::deque<Task> tasks;                     // in the order handed; the first is being converted
  std::size_t job_bytes = 0;                  // of their jobs
  std::optional<Clock::time_point> deadline;  // of the first
  // The jobs of the last few tasks, handed out but not yet sent: a worker
  // is sent its jobs in one write, one wake-up for all of them.
  std::string unsent;
  std::size_t unsent_tasks = 0;
};

class Pool {
 public:
  Pool(const Options& options, const std::string& worker_program, ProcessCheck process_check)
      : options_(options),
        ledger_(options, !options.to_stdout),
        workers_(worker_program, process_check) {
    jobs_ = options.jobs != 0 ? options.jobs : processors();
    limit_ = jobs_;
    ledger_.set_quiet_summary(options.to_stdout);
    hello_ = protocol::framed(protocol::ToWorker(protocol::Hello{options.force}));
  }

  int run() {
    bool exhausted = false;
    // Standard input is read before the end signals are held back: until
    // then nothing needs cleaning up, and CTRL+C on a terminal ends the wait.
    if (options_.to_stdout) {
      exhausted = true;
      if (const std::optional<int> status = take_the_one_record()) return *status;
    }
    signals_.emplace();
    for (;;) {
      hand_out(exhausted);
      if (signals_->came() != 0) stop();
      if (held_ == 0 && waiting_.empty() && exhausted) break;
      if (every_worker_holds(kHeldToGather)) let_results_gather();
      for (const std::size_t slot : workers_.wait(wait_ms())) take_results(slot);
      end_late_conversions();
    }
    workers_.close_all();
    ledger_.finish();
    ledger_.summary();
    return ledger_.exit_status();
  }

 private:
  static unsigned processors() {
    const long count = std::thread::hardware_concurrency();
    return count < 1 ? 1 : static_cast<unsigned>(std::min<long>(count, kMaxJobs));
  }

  // --stdout: the one record, or standard input's; the exit status when it
  // is wrong before any conversion.
  std::optional<int> take_the_one_record() {
    const std::string& path = options_.paths.front();
    Task task;
    task.to_standard_output = true;
    task.record.output = text("(standard output)");
    if (options_.format) task.format = *engine::format_of_extension("." + *options_.format);
    if (path == "-") {
      task.record.path = text("(standard input)");
      std::string bytes;
      if (const int error = read_standard_input(helpers::kRecordSizeLimit, bytes); error != 0) {
        ledger_.failed(task.record, {error_text(error)}, {}, std::nullopt);
        return ledger_.exit_status();
      }
      if (!options_.format) {
        const std::optional<engine::RecordFormat> format = recognised_format(bytes);
        if (!format) {
          ledger_.say(
              said(text("cannot tell the format of the record on standard input; give "
                        "--format=csa, --format=kif or --format=kifu")));
          return kUsageError;
        }
        task.format = *format;
      }
      task.bytes = std::move(bytes);
    } else {
      task.record.path = path;
      task.file = path;
      if (!options_.format) {
        const std::optional<std::string> extension =
            record_extension(path.substr(path.rfind('/') + 1));
        if (!extension) {
          ledger_.failed(task.record, {text("not a record (.kif .kifu .csa)")}, {}, std::nullopt);
          return ledger_.exit_status();
        }
        task.format = *engine::format_of_extension(*extension);
      }
    }
    waiting_.push_back(std::move(task));
    return std::nullopt;
  }

  Task task_of(Record record) {
    Task task;
    task.file = record.path;
    task.format = *engine::format_of_extension(record.extension);
    task.record = std::move(record);
    return task;
  }

  bool every_worker_holds(std::size_t count) const {
    bool any = false;
    for (const Slot& s : slots_) {
      if (!s.live || s.broken || s.cause != Cause::none) continue;
      if (s.tasks.size() < count) return false;
      any = true;
    }
    return any;
  }

  // Hands records to the workers while any can take one: a worker with none
  // first, then one with fewer than two, then a new worker, when records
  // enough for it are ahead, then the worker that holds fewest. A worker
  // starts in about the time it takes to convert eight records, so a record
  // waits behind one other sooner than for a new worker, and a small batch
  // starts few.
  void hand_out(bool& exhausted) {
    choose_workers(exhausted);
    send_jobs();
  }

  void choose_workers(bool& exhausted) {
    for (unsigned turn = 1;; ++turn) {
      if (turn % kSignalPollInterval == 0) signals_->poll();
      if (signals_->came() != 0) return;
      std::optional<std::size_t> idle;
      std::optional<std::size_t> with_one;
      std::optional<std::size_t> with_room;
      for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
        const Slot& s = slots_[slot];
        if (!s.live || s.broken || s.cause != Cause::none) continue;
        if (s.tasks.empty() && !idle) idle = slot;
        if (!s.tasks.empty() && s.tasks.size() < kHeldByAWorker && !with_one) with_one = slot;
        if (s.tasks.size() < kHeldAtMost && s.job_bytes < kJobBytesAtMost &&
            (!with_room || s.tasks.size() < slots_[*with_room].tasks.size()))
          with_room = slot;
      }
      const std::size_t running = workers_.running();
      const bool may_start =
          running < limit_ && (running == 0 || waiting_.size() + ledger_.known_ahead() >=
                                                   kRecordsForANewWorker * running);
      if (!idle && !with_one && !may_start && !with_room) return;
      if (waiting_.empty()) {
        if (exhausted) return;
        if (std::optional<Record> record = ledger_.next_record(exhausted, held_, false))
          waiting_.push_back(task_of(std::move(*record)));
        continue;
      }
      if (!idle && !with_one && may_start) {
        idle = start_worker();
        if (!idle) continue;
      }
      const std::size_t slot = idle ? *idle : with_one ? *with_one : *with_room;
      Slot& s = slots_[slot];
      s.unsent += job_of(waiting_.front());
      ++s.unsent_tasks;
      s.job_bytes += waiting_.front().job_bytes;
      s.tasks.push_back(std::move(waiting_.front()));
      waiting_.pop_front();
      if (s.tasks.size() == 1) s.deadline = deadline_from(Clock::now());
      ++held_;
    }
  }

  // A new worker for the first record waiting; nothing when none could be
  // started. With none running, that record fails; with others running,
  // the pool keeps to those from now on.
  std::optional<std::size_t> start_worker() {
    int error = 0;
    const std::optional<std::size_t> slot = workers_.start(error);
    if (!slot) {
      if (error == EAGAIN && workers_.running() > 0) {
        limit_ = workers_.running();
        return std::nullopt;
      }
      const Task task = std::move(waiting_.front());
      waiting_.pop_front();
      ledger_.failed(task.record,
                     {fill(text("cannot start a worker process: %s"), {error_text(error)})}, {},
                     std::nullopt);
      return std::nullopt;
    }
    if (slots_.size() <= *slot) slots_.resize(*slot + 1);
    slots_[*slot] = Slot{};
    slots_[*slot].live = true;
    if (!workers_.send(*slot, hello_)) {
      slots_[*slot].broken = true;
      return std::nullopt;
    }
    return slot;
  }

  // Each worker's new jobs, in one write. Those a worker could not be sent
  // (it has gone) go to another.
  void send_jobs() {
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
      Slot& s = slots_[slot];
      if (s.unsent.empty()) continue;
      if (!workers_.send(slot, s.unsent)) {
        s.broken = true;
        for (; s.unsent_tasks > 0; --s.unsent_tasks) {
          s.job_bytes -= s.tasks.back().job_bytes;
          waiting_.push_front(std::move(s.tasks.back()));
          s.tasks.pop_back();
          --held_;
        }
        if (s.tasks.empty()) s.deadline.reset();
      }
      s.unsent.clear();
      s.unsent_tasks = 0;
    }
  }

  // The framed job of `task`, whose size it notes.
  std::string job_of(Task& task) {
    protocol::Job job;
    job.path = task.file;
    job.shown = task.record.path;
    job.format = task.format;
    job.record = task.bytes;
    if (!task.to_standard_output) job.output = task.record.output;
    std::string framed = protocol::framed(protocol::ToWorker(std::move(job)));
    task.job_bytes = framed.size();
    return framed;
  }

  std::optional<Clock::time_point> deadline_from(Clock::time_point start) const {
    if (options_.timeout_s == 0) return std::nullopt;
    return start + std::chrono::seconds(options_.timeout_s);
  }

  // Until the first time limit that ends, in whole milliseconds rounded up;
  // -1 for none.
  int wait_ms() const {
    std::optional<Clock::time_point> first;
    for (const Slot& slot : slots_)
      if (slot.live && slot.cause == Cause::none && !slot.tasks.empty() && slot.deadline &&
          (!first || *slot.deadline < *first))
        first = slot.deadline;
    if (!first) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*first - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1'000'000));
  }

  // The results a worker has given, and its end when its output closed.
  void take_results(std::size_t slot) {
    std::string& output = workers_.output(slot);
    std::size_t at = 0;
    Slot& s = slots_[slot];
    while (s.cause != Cause::unreadable_answer) {
      std::string_view message;
      const protocol::Taken taken = protocol::take_message(output, at, message);
      if (taken == protocol::Taken::incomplete) break;
      std::optional<protocol::FromWorker> said_to_us;
      if (taken == protocol::Taken::message) said_to_us = protocol::from_worker(message);
      protocol::Result* result = said_to_us ? std::get_if<protocol::Result>(&*said_to_us) : nullptr;
      if (!said_to_us || (result != nullptr && (!s.ready || s.tasks.empty()))) {
        // Not what a worker says: nothing more of it can be trusted.
        s.cause = Cause::unreadable_answer;
        workers_.kill(slot);
        break;
      }
      if (std::holds_alternative<protocol::Ready>(*said_to_us)) {
        s.ready = true;
      } else {
        finished(s.tasks.front(), std::move(*result));
        s.job_bytes -= s.tasks.front().job_bytes;
        s.tasks.pop_front();
        if (s.cause == Cause::timed_out) s.cause = Cause::no_fault;
        --held_;
        s.deadline = s.tasks.empty() ? std::nullopt : deadline_from(Clock::now());
      }
    }
    output.erase(0, at);
    if (workers_.output_closed(slot) || s.cause == Cause::unreadable_answer) ended(slot);
  }

  void finished(const Task& task, protocol::Result result) {
    switch (result.outcome) {
      case protocol::Outcome::converted:
        if (task.to_standard_output && result.ki2)
          std::fwrite(result.ki2->data(), 1, result.ki2->size(), stdout);
        ledger_.converted(task.record, result.tool_lines);
        break;
      case protocol::Outcome::exists:
        ledger_.skipped_existing(task.record);
        break;
      case protocol::Outcome::failed:
        ledger_.failed(task.record, result.reasons, result.tool_lines, result.foreign_encoding);
        break;
    }
  }

  // The worker in `slot` has ended, or is ending: its first record fails
  // with the reason, the others wait for another worker.
  void ended(std::size_t slot) {
    // One that closed its output and lives on is of no more use either.
    workers_.kill(slot);
    const WorkerEnd end = workers_.reap(slot);
    Slot& s = slots_[slot];
    if (!s.tasks.empty() && s.cause == Cause::no_fault) {
      held_ -= s.tasks.size();
      for (auto task = s.tasks.rbegin(); task != s.tasks.rend(); ++task)
        waiting_.push_front(std::move(*task));
    } else if (!s.tasks.empty()) {
      std::string reason;
      if (s.cause == Cause::timed_out)
        reason = fill(text("timed out after %s s"), {std::to_string(options_.timeout_s)});
      else if (s.cause == Cause::unreadable_answer)
        reason = text("the worker process gave an answer that cannot be read");
      else if (end.by_signal)
        reason = fill(text("the conversion ended by signal %1$s (%2$s)"),
                      {std::to_string(end.number), platform::signal_text(end.number)});
      else
        reason = fill(text("the conversion ended with status %s"), {std::to_string(end.number)});
      ledger_.failed(s.tasks.front().record, {reason}, {}, std::nullopt);
      held_ -= s.tasks.size();
      s.tasks.pop_front();
      for (auto task = s.tasks.rbegin(); task != s.tasks.rend(); ++task)
        waiting_.push_front(std::move(*task));
    }
    s = Slot{};
  }

  // The results an ending worker still gave; whatever else it says is of no
  // more use.
  void take_last_results(std::size_t slot) {
    std::string& output = workers_.output(slot);
    Slot& s = slots_[slot];
    std::size_t at = 0;
    std::string_view message;
    while (protocol::take_message(output, at, message) == protocol::Taken::message) {
      std::optional<protocol::FromWorker> said_to_us = protocol::from_worker(message);
      protocol::Result* result = said_to_us ? std::get_if<protocol::Result>(&*said_to_us) : nullptr;
      if (result == nullptr || s.tasks.empty()) continue;
      finished(s.tasks.front(), std::move(*result));
      s.tasks.pop_front();
    }
    output.erase(0, at);
  }

  // Ends each worker whose record ran past the time limit, at once: nothing
  // of its conversion is worth keeping, and a conversion that hangs may take
  // no other signal. Its output then closes, and ended() tells of it.
  void end_late_conversions() {
    const auto now = Clock::now();
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
      Slot& s = slots_[slot];
      if (!s.live || s.cause != Cause::none || s.tasks.empty() || !s.deadline) continue;
      if (now < *s.deadline) continue;
      s.cause = Cause::timed_out;
      workers_.kill(slot);
    }
  }

  // Stops the workers, waits for them and ends by the signal that came. A
  // worker that is putting a KI2 record into place finishes that first and
  // tells of it, and the record counts as converted.
  [[noreturn]] void stop() {
    workers_.terminate_all();
    const auto deadline = Clock::now() + kStopGrace;
    bool killed = false;
    while (workers_.running() > 0) {
      for (const std::size_t slot : workers_.wait(5)) take_last_results(slot);
      for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
        WorkerEnd end;
        if (slots_[slot].live && (killed || workers_.output_closed(slot)) &&
            workers_.reap_if_ended(slot, end))
          slots_[slot] = Slot{};
      }
      if (workers_.running() == 0) break;
      if (!killed && Clock::now() >= deadline) {
        for (std::size_t slot = 0; slot < slots_.size(); ++slot)
          if (slots_[slot].live) workers_.kill(slot);
        killed = true;
      }
    }
    const int signal = signals_->came();
    ledger_.stopped_by(signal);
    std::fflush(stdout);
    signals_->end_by(signal);
  }

  const Options& options_;
  // Made before the end signals are held back (it counts the records).
  Ledger ledger_;
  WorkerProcesses workers_;
  std::optional<EndSignals> signals_;
  unsigned jobs_ = 1;
  // Workers at a time: the jobs, or fewer once processes ran out with that
  // many running, for the rest of the batch.
  std::size_t limit_ = 1;
  std::vector<Slot> slots_;
  std::deque<Task> waiting_;  // taken from the paths, not yet handed out
  std::size_t held_ = 0;      // handed out, not yet ended
  std::string hello_;
};

}  // namespace

int run_pool_batch(const Options& options, const std::string& worker_program,
                   ProcessCheck process_check) {
  Pool pool(options, worker_program, process_check);
  return pool.run();
}

}  // namespace sashirok::batch
