#include "supervision/supervisor.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/terminated.h"
#include "run/messages.h"
#include "run/run_failure.h"

namespace sashirok {

namespace {

using platform::MemoryStatus;
using platform::StandardStream;

constexpr std::string_view kLineBreak = "\r\n";
// MS-DOS 2.10 以降が必要です
constexpr std::string_view kVersionRefusal =
    "MS-DOS 2.10 \x88\xC8\x8D\x7E\x82\xAA\x95\x4B\x97\x76\x82\xC5\x82\xB7";
// メモリが足りません
constexpr std::string_view kMemoryRefusal =
    "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
// メモリにエラーが発生しました
constexpr std::string_view kArenaDamaged =
    "\x83\x81\x83\x82\x83\x8A\x82\xC9\x83\x47\x83\x89\x81\x5B\x82\xAA\x94\xAD\x90\xB6\x82\xB5"
    "\x82\xDC\x82\xB5\x82\xBD";
// ヒープ領域が不正です
constexpr std::string_view kBlockInvalid =
    "\x83\x71\x81\x5B\x83\x76\x97\xCC\x88\xE6\x82\xAA\x95\x73\x90\xB3\x82\xC5\x82\xB7";
constexpr std::string_view kModuleLabel = "module=";
constexpr std::string_view kModuleName = "SASHIROK";
constexpr std::string_view kAtAddress = " at address ";
constexpr std::string_view kBreak = "*Break*";
// 何かキーを押してください
constexpr std::string_view kPauseText =
    "\x89\xBD\x82\xA9\x83\x4C\x81\x5B\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3"
    "\x82\xA2";

constexpr dos::Version kLowestVersion{2, 0};
// Below it the run refuses to start; the minor version is as reported, 10.
constexpr dos::Version kRequiredVersion{2, 10};

constexpr int kDelayOuterTurns = 200;
constexpr int kDelayInnerTurns = 1000;

enum class State : std::uint8_t { starting, converting, ending, ended };

// What ends the run. The pause looks at it; a failure while the termination
// steps close the channels replaces it.
enum class EndReason : std::uint8_t {
  normal_end,
  run_failure,
  break_key,
  start_up_refusal,
  memory_fault,
  end_signal,
};

// The pause's fixed delay: a counting loop that the compiler must keep, so
// that its length is the processor's, as it was on the old system.
void delay() {
  for (int outer = 0; outer < kDelayOuterTurns; ++outer)
    for (volatile int inner = 0; inner < kDelayInnerTurns;) inner = inner + 1;
}

// One run of the process, driven by its state. Every way out of a state
// leads to ending, and a failure while ending leads to ending again, so the
// termination steps start over until they have run through.
class Supervisor {
 public:
  explicit Supervisor(const platform::Platform& platform)
      : platform_(platform), process_(platform.process), console_(platform.console) {}

  ProcessEnd supervise(const std::function<void(Run&)>& conversion);

 private:
  // Direct console output of each byte: nothing checks that it arrived.
  void write(std::string_view bytes) {
    for (const char byte : bytes) process_.write_standard_output(static_cast<unsigned char>(byte));
  }
  void write_line(std::string_view text) {
    write(kLineBreak);
    write(text);
    write(kLineBreak);
  }
  void write_failure_report(const RunFailure& failure);
  void step(Run& run, const std::function<void(Run&)>& conversion);
  // The start-up checks after the version's; false for the memory refusal.
  bool start_up(Run& run);
  void terminate(Run& run);
  void pause(const Run& run);
  // The system's console, break setting and handlers back, as far as
  // start-up took them; nothing a second time.
  void give_back(const Run& run);

  const platform::Platform& platform_;
  platform::ProcessServices& process_;
  platform::Console& console_;
  State state_ = State::starting;
  EndReason reason_ = EndReason::normal_end;
  int end_signal_ = 0;
  bool handlers_installed_ = false;
  bool console_taken_ = false;
  bool break_saved_ = false;
  std::vector<ProcessEnd::Reported> failures_;
};

void Supervisor::write_failure_report(const RunFailure& failure) {
  failures_.push_back({failure.error(), failure.step()});
  write_line(message_of(failure.error()));
  write(kModuleLabel);
  write(kModuleName);
  write(kAtAddress);
  write(code_location(failure.step()));
  write(kLineBreak);
}

ProcessEnd Supervisor::supervise(const std::function<void(Run&)>& conversion) {
  const dos::Version version = process_.version();
  if (version.number() < kRequiredVersion.number()) {
    if (version.number() >= kLowestVersion.number()) write_line(kVersionRefusal);
    reason_ = EndReason::start_up_refusal;
    state_ = State::ended;
    return {};
  }
  Run run(platform_, version);
  try {
    while (state_ != State::ended) step(run, conversion);
  } catch (...) {
    // None of the run's ways out: still leave the system as it was found.
    give_back(run);
    throw;
  }
  return {reason_ == EndReason::end_signal ? end_signal_ : 0, std::move(failures_)};
}

void Supervisor::step(Run& run, const std::function<void(Run&)>& conversion) {
  try {
    switch (state_) {
      case State::starting: state_ = start_up(run) ? State::converting : State::ended; break;
      case State::converting:
        conversion(run);
        reason_ = EndReason::normal_end;
        state_ = State::ending;
        break;
      case State::ending:
        terminate(run);
        state_ = State::ended;
        break;
      case State::ended: break;
    }
  } catch (const RunFailure& failure) {
    // An end signal stays the end reason: the process still ends by it.
    if (reason_ != EndReason::end_signal) reason_ = EndReason::run_failure;
    write_failure_report(failure);
    state_ = State::ending;
  } catch (const BreakKey&) {
    console_.flush_keys();
    reason_ = EndReason::break_key;
    write(kBreak);
    state_ = State::ending;
  } catch (const MemoryFault& fault) {
    reason_ = EndReason::memory_fault;
    write_line(fault.kind() == MemoryFault::Kind::arena_damaged ? kArenaDamaged : kBlockInvalid);
    state_ = State::ending;
  } catch (const platform::Terminated& terminated) {
    reason_ = EndReason::end_signal;
    end_signal_ = terminated.signal();
    state_ = State::ending;
  }
}

bool Supervisor::start_up(Run& run) {
  process_.install_handlers();
  handlers_installed_ = true;
  console_.take_over();
  console_taken_ = true;
  switch (process_.claim_memory()) {
    case MemoryStatus::ok: break;
    case MemoryStatus::too_little:
      reason_ = EndReason::start_up_refusal;
      write_line(kMemoryRefusal);
      give_back(run);
      return false;
    case MemoryStatus::arena_damaged: throw MemoryFault(MemoryFault::Kind::arena_damaged);
    case MemoryStatus::block_invalid: throw MemoryFault(MemoryFault::Kind::block_invalid);
  }
  run.input_is_console = process_.is_console(StandardStream::input);
  run.output_is_console = process_.is_console(StandardStream::output);
  run.saved_break_checking = process_.break_checking();
  break_saved_ = true;
  process_.set_break_checking(false);
  return true;
}

// Raises a failure of the closing with that channel released; the caller
// writes its report and comes back here.
void Supervisor::terminate(Run& run) {
  run.channels.close_all(Step::close_open_channels);
  if (reason_ == EndReason::run_failure || reason_ == EndReason::break_key) pause(run);
  give_back(run);
}

void Supervisor::pause(const Run& run) {
  if (!run.input_is_console || !run.output_is_console) return;
  write(kLineBreak);
  write(kPauseText);
  delay();
  console_.flush_keys();
  console_.read_key();  // any key, CTRL+C too; not echoed, not used
  write(kLineBreak);
}

void Supervisor::give_back(const Run& run) {
  if (console_taken_) {
    console_taken_ = false;
    console_.hand_back();
  }
  if (break_saved_) {
    break_saved_ = false;
    process_.set_break_checking(run.saved_break_checking);
  }
  if (handlers_installed_) {
    handlers_installed_ = false;
    process_.remove_handlers();
  }
}

}  // namespace

ProcessEnd supervise(const platform::Platform& platform,
                     const std::function<void(Run&)>& conversion) {
  return Supervisor(platform).supervise(conversion);
}

}  // namespace sashirok
