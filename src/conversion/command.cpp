#include "conversion/command.h"

#include <vector>

#include "platform/console.h"
#include "platform/process_services.h"
#include "run/run_failure.h"

namespace sashirok {

namespace {

constexpr std::string_view kTailStart = "/C ";
constexpr char kTailEnd = '\x0D';
constexpr std::string_view kComspecEntry = "COMSPEC=";
constexpr std::string_view kDefaultProcessor = "\\COMMAND.COM";
constexpr std::string_view kDeleteWord = "del ";

// The rest of the first entry that begins with exactly "COMSPEC=", in upper
// case as the old system wrote it; else the processor in the current drive's
// root.
std::string command_processor(const std::vector<std::string>& environment) {
  for (const std::string& entry : environment)
    if (entry.starts_with(kComspecEntry)) return entry.substr(kComspecEntry.size());
  return std::string(kDefaultProcessor);
}

// Memory given up or taken back around a command: a damaged arena or an
// invalid block ends the run at once; memory that cannot be taken back
// leaves the run without its data area.
void check_memory(platform::MemoryStatus status, Step step) {
  switch (status) {
    case platform::MemoryStatus::ok:
      return;
    case platform::MemoryStatus::arena_damaged:
      throw MemoryFault(MemoryFault::Kind::arena_damaged);
    case platform::MemoryStatus::block_invalid:
      throw MemoryFault(MemoryFault::Kind::block_invalid);
    case platform::MemoryStatus::too_little:
      raise_run_failure(ErrorNumber::out_of_memory, step);
  }
}

void hand_console_to_system(Run& run, Step step) {
  check_memory(run.process.give_up_memory(), step);
  run.process.set_break_checking(run.saved_break_checking);
  run.process.remove_handlers();
  run.console.hand_to_system();
}

void take_console_back(Run& run, Step step) {
  platform::Console& console = run.console;
  console.take_back();
  // The command may leave the cursor on the function-key line, where the
  // run never writes.
  if (console.cursor().line == console.lines()) {
    console.scroll_text_area();
    console.locate({console.lines() - 1, 1});
  }
  run.process.install_handlers();
  run.saved_break_checking = run.process.break_checking();
  run.process.set_break_checking(false);
  check_memory(run.process.take_back_memory(), step);
}

}  // namespace

void run_command(Run& run, std::string_view command_text, Step step) {
  if (command_text.size() > kMaxCommandText) raise_run_failure(ErrorNumber::illegal_argument, step);
  std::string tail;
  tail.reserve(kTailStart.size() + command_text.size() + 1);
  tail.append(kTailStart).append(command_text).push_back(kTailEnd);
  const std::string processor = command_processor(run.process.environment());

  hand_console_to_system(run, step);
  const platform::ExecResult result = run.process.execute(processor, tail);
  take_console_back(run, step);

  if (!result.ran) {
    raise_run_failure(result.error == dos::Error::not_enough_memory ? ErrorNumber::out_of_memory
                                                                    : ErrorNumber::illegal_argument,
                      step);
  }
}

void delete_listing(Run& run, const std::string& listing_name) {
  const std::string command =
      concatenate(run.storage, kDeleteWord, listing_name, Step::delete_listing);
  run_command(run, command, Step::delete_listing);
}

}  // namespace sashirok
