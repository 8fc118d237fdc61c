#include <signal.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <variant>

#include "batch.h"
#include "failure_report.h"
#include "ledger.h"
#include "placement.h"
#include "platform/program_text.h"
#include "platform/shown_text.h"
#include "platform/user_language.h"
#include "pool_host.h"
#include "private_world.h"
#include "record_encoding.h"
#include "record_list.h"
#include "sashirok_run.h"

extern char** environ;

namespace sashirok::batch {

namespace {

using platform::error_text;
using platform::fill;
using platform::text;

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr auto kStopGrace = std::chrono::seconds(2);

volatile std::sig_atomic_t end_signal = 0;

extern "C" void on_end_signal(int signal) {
  if (end_signal == 0) end_signal = signal;
}
extern "C" void on_child(int) {}

// End signals and SIGCHLD are held back except while the batch waits, so
// that none comes between a look at what is running and the wait.
class Signals {
 public:
  Signals() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kEndSignals) sigaddset(&held, signal);
    sigaddset(&held, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &held, &original_);
    waiting_ = original_;
    for (const int signal : kEndSignals) sigdelset(&waiting_, signal);
    sigdelset(&waiting_, SIGCHLD);
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_end_signal;
    for (const int signal : kEndSignals) ::sigaction(signal, &action, nullptr);
    action.sa_handler = on_child;
    action.sa_flags = SA_NOCLDSTOP;
    ::sigaction(SIGCHLD, &action, nullptr);
    // A reader of standard error that went away is no reason to stop.
    ::signal(SIGPIPE, SIG_IGN);
  }

  const sigset_t& original() const { return original_; }
  // Until a signal comes, or `deadline` passes when there is one.
  void wait(std::optional<std::chrono::steady_clock::time_point> deadline) const {
    if (!deadline) {
      ::sigsuspend(&waiting_);
      return;
    }
    const auto left = *deadline - std::chrono::steady_clock::now();
    if (left <= left.zero()) return;
    const auto left_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec timeout{static_cast<time_t>(left_ns / 1'000'000'000),
                           static_cast<long>(left_ns % 1'000'000'000)};
    ::pselect(0, nullptr, nullptr, nullptr, &timeout, &waiting_);
  }
  // Lets a signal that came meanwhile be handled, for loops that do not wait
  // (a long run of skipped records).
  void poll() const {
    sigset_t held;
    ::sigprocmask(SIG_SETMASK, &waiting_, &held);
    ::sigprocmask(SIG_SETMASK, &held, nullptr);
  }

 private:
  sigset_t original_;
  sigset_t waiting_;
};

struct Running {
  pid_t pid = -1;
  Record record;
  // Another conversion ran beside it at some time.
  bool shared = false;
  // When the time limit ends it, if there is one; and whether it did.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  bool timed_out = false;
};

class Batch {
 public:
  Batch(const Options& options, const Companions& companions, ForkCall fork_call)
      : options_(options),
        companions_(companions),
        fork_call_(fork_call),
        ledger_(options),
        environment_(run_environment(environ, companions.command)) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode_ = 0666 & ~mask;
    jobs_ = options.jobs != 0 ? options.jobs : processors();
    limit_ = jobs_;
  }

  int run() {
    running_.resize(jobs_);
    made_.assign(jobs_, false);
    bool exhausted = false;
    std::size_t busy = 0;
    for (;;) {
      while (!exhausted && busy < limit_) {
        signals_.poll();
        if (end_signal != 0) break;
        if (waiting_.empty())
          if (std::optional<Record> record = ledger_.next_record(exhausted, busy, true))
            waiting_.push_back(std::move(*record));
        if (waiting_.empty()) continue;
        if (!place_ && !make_place()) return kSomeFailed;
        unsigned free = 0;
        while (running_[free].pid > 0) ++free;
        switch (start(waiting_.front(), free, busy)) {
          case Start::started:
            ++busy;
            waiting_.pop_front();
            break;
          case Start::failed:
            waiting_.pop_front();
            break;
          case Start::out_of_processes:
            limit_ = busy;
            break;
        }
      }
      if (end_signal != 0) stop(busy);
      if (busy == 0) break;
      int status = 0;
      const pid_t pid = ::waitpid(-1, &status, WNOHANG);
      if (pid == 0 || (pid < 0 && errno == EINTR)) {
        signals_.wait(end_late_runs());
        continue;
      }
      if (pid < 0) break;
      for (unsigned index = 0; index < running_.size(); ++index) {
        if (running_[index].pid != pid) continue;
        running_[index].pid = -1;
        --busy;
        finish(index, status, busy);
      }
    }
    ledger_.finish();
    if (place_) place_->remove();
    ledger_.summary();
    return ledger_.exit_status();
  }

 private:
  static unsigned processors() {
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count < 1 ? 1 : static_cast<unsigned>(std::min<long>(count, kMaxJobs));
  }

  bool make_place() {
    std::string why;
    place_ = WorldPlace::make(world_place_candidates(), jobs_, why);
    if (!place_) {
      ledger_.finish();
      ledger_.say(said(fill(text("no directory for the temporary worlds (%s); set TMPDIR "
                                 "to a directory with short names, such as /tmp"),
                            {why})));
      return false;
    }
    if (options_.verbose && place_->parent() != world_place_candidates().front())
      ledger_.say(said(fill(text("temporary worlds under %1$s (%2$s)"), {place_->parent(), why})));
    return true;
  }

  enum class Start { started, failed, out_of_processes };

  // Starts the conversion of `record` in world `world_index`, taking the
  // record when it starts. When no process is to be had while `busy`
  // conversions run, the record is kept for when one of them has ended.
  Start start(Record& record, unsigned world_index, std::size_t busy) {
    std::string error;
    if (!made_[world_index]) {
      if (!place_->make_world(world_index, companions_.fumenout, error)) {
        fail(record, {error}, {});
        return Start::failed;
      }
      made_[world_index] = true;
    }
    const std::string world = place_->world(world_index);
    const std::string link = world + "/" + kRecordStem + record.extension;
    const std::string absolute = record.path[0] == '/' ? record.path : cwd() + "/" + record.path;
    if (::symlink(absolute.c_str(), link.c_str()) != 0) {
      fail(record, {link + ": " + error_text(errno)}, {});
      return Start::failed;
    }
    const RunFiles files{world, place_->standard_input(), place_->standard_output(world_index),
                         place_->standard_error(world_index)};
    int spawn_error = 0;
    const pid_t pid = start_sashirok(companions_.sashirok, environment_, files, signals_.original(),
                                     spawn_error, fork_call_);
    if (pid < 0) {
      place_->clean_world(world_index);
      if (spawn_error == EAGAIN && busy > 0) return Start::out_of_processes;
      fail(record, {fill(text("cannot start sashirok: %s"), {error_text(spawn_error)})}, {});
      return Start::failed;
    }
    for (Running& other : running_)
      if (other.pid > 0) other.shared = true;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (options_.timeout_s != 0)
      deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options_.timeout_s);
    running_[world_index] = Running{pid, std::move(record), busy > 0, deadline, false};
    return Start::started;
  }

  // Ends each conversion that ran past the time limit, all of its processes
  // at once: nothing of it is worth keeping, and a program that hangs may
  // take no other signal. The next time limit to end, if any.
  std::optional<std::chrono::steady_clock::time_point> end_late_runs() {
    const auto now = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> next;
    for (Running& child : running_) {
      if (child.pid <= 0 || child.timed_out || !child.deadline) continue;
      if (now >= *child.deadline) {
        ::kill(-child.pid, SIGKILL);
        child.timed_out = true;
      } else if (!next || *child.deadline < *next) {
        next = child.deadline;
      }
    }
    return next;
  }

  // The end of the conversion in world `world_index`, with `others` still
  // running.
  void finish(unsigned world_index, int status, std::size_t others) {
    const Record& record = running_[world_index].record;
    const std::string world = place_->world(world_index);
    const std::string ki2 = world + "/" + kWorldKi2;
    struct stat info;
    const bool written = ::lstat(ki2.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    const Verdict verdict =
        judge_run(status, written, read_file(place_->standard_output(world_index)),
                  read_file(place_->standard_error(world_index)), world, record.path);
    if (running_[world_index].timed_out) {
      fail(record, {fill(text("timed out after %s s"), {std::to_string(options_.timeout_s)})},
           verdict.tool_lines);
      place_->clean_world(world_index);
      return;
    }
    if (!verdict.converted && verdict.short_of_memory && running_[world_index].shared) {
      // sashirok found no process for its command while other runs held
      // some: the record is tried again, and fewer run at a time from now.
      place_->clean_world(world_index);
      waiting_.push_front(std::move(running_[world_index].record));
      limit_ = std::max<std::size_t>(1, std::min(limit_ - 1, others));
      return;
    }
    if (!verdict.converted) {
      fail(record, verdict.reasons, verdict.tool_lines);
    } else {
      std::string error;
      switch (place_ki2(ki2, record.output, options_.force, mode_, error)) {
        case Placement::placed:
          ledger_.converted(record, verdict.tool_lines);
          break;
        case Placement::exists:
          ledger_.skipped_existing(record);
          break;
        case Placement::failed:
          fail(record, {fill(text("cannot write the KI2 record: %s"), {error})},
               verdict.tool_lines);
          break;
      }
    }
    place_->clean_world(world_index);
  }

  // With the record's character set when the host tool refused it.
  void fail(const Record& record, const std::vector<std::string>& reasons,
            const std::vector<std::string>& tool_lines) {
    std::optional<std::string> encoding;
    if (tool_refused(tool_lines)) encoding = foreign_encoding(read_file(record.path));
    ledger_.failed(record, reasons, tool_lines, encoding);
  }

  // Stops the conversions running, waits for them, removes the worlds and
  // ends by the signal that came.
  [[noreturn]] void stop(std::size_t busy) {
    for (const Running& child : running_)
      if (child.pid > 0) ::kill(-child.pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
    bool killed = false;
    while (busy > 0) {
      int status = 0;
      const pid_t pid = ::waitpid(-1, &status, WNOHANG);
      if (pid < 0 && errno != EINTR) break;
      if (pid > 0) {
        for (Running& child : running_)
          if (child.pid == pid) {
            child.pid = -1;
            --busy;
          }
        continue;
      }
      if (!killed && std::chrono::steady_clock::now() >= deadline) {
        for (const Running& child : running_)
          if (child.pid > 0) ::kill(-child.pid, SIGKILL);
        killed = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ledger_.finish();
    if (place_) place_->remove();
    ledger_.stopped_by(end_signal);
    EndSignals::end_by(end_signal);
  }

  static std::string read_file(const std::string& path) {
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    char buffer[4096];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
      bytes.append(buffer, count);
    std::fclose(file);
    return bytes;
  }

  const std::string& cwd() {
    if (cwd_.empty()) {
      std::error_code ignored;
      cwd_ = std::filesystem::current_path(ignored).string();
    }
    return cwd_;
  }

  const Options& options_;
  const Companions& companions_;
  ForkCall fork_call_;
  // Made before the end signals are held back (it counts the records).
  Ledger ledger_;
  Signals signals_;
  std::vector<std::string> environment_;
  mode_t mode_ = 0644;
  unsigned jobs_ = 1;
  // Conversions at a time: the jobs, or fewer once processes ran out with
  // that many running, for the rest of the batch.
  std::size_t limit_ = 1;
  std::unique_ptr<WorldPlace> place_;
  std::vector<bool> made_;
  std::vector<Running> running_;
  std::deque<Record> waiting_;  // taken from the source, not yet started
  std::string cwd_;
};

}  // namespace

int run_batch(const Options& options, const Companions& companions, ForkCall fork_call) {
  Batch batch(options, companions, fork_call);
  return batch.run();
}

}  // namespace sashirok::batch
