#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_codes.h"

namespace sashirok::platform {

enum class StandardStream : std::uint8_t { input, output };

// What a claim on the process's memory came to.
enum class MemoryStatus : std::uint8_t {
  ok,
  too_little,     // the memory left to the process cannot hold the run
  arena_damaged,  // the old system's memory arena is damaged
  block_invalid,  // the run's own memory block is invalid
};

// What loading and running a program came to; its exit status is not told.
struct ExecResult {
  bool ran = true;
  dos::Error error = dos::Error::none;  // when it could not be loaded

  static ExecResult done() { return {}; }
  static ExecResult refused(dos::Error e) { return {false, e}; }
};

// The old system's process services. The calls that wait for the outside
// (execute, read_standard_input) and look_for_end may throw
// platform::Terminated (terminated.h) once an end signal has come; nothing
// else throws.
class ProcessServices {
 public:
  virtual ~ProcessServices() = default;

  virtual dos::Version version() = 0;
  // Throws platform::Terminated once an end signal has come. The run looks
  // between the steps of a loop that may go on long without waiting for the
  // outside (a listing that never ends), so that it still ends in order.
  virtual void look_for_end() = 0;
  // The environment entries ("NAME=value") in their order.
  virtual std::vector<std::string> environment() = 0;
  // Loads and runs `program` with the command tail `tail` (its bytes, ending
  // in CR, without the count byte) and a copy of the environment, and waits
  // until it has ended.
  virtual ExecResult execute(std::string_view program, std::string_view tail) = 0;

  virtual bool break_checking() = 0;
  virtual void set_break_checking(bool on) = 0;

  // Whether the stream is the console device (not a file, pipe or other device).
  virtual bool is_console(StandardStream stream) = 0;
  // The next byte of standard input when it is not the console; false at its end.
  virtual bool read_standard_input(unsigned char& byte) = 0;
  // Direct console output of one byte to standard output: on the screen when
  // standard output is the console, else to the file or device it names.
  virtual void write_standard_output(unsigned char byte) = 0;

  // The run's memory: claimed at start-up, given up around a command.
  virtual MemoryStatus claim_memory() = 0;
  virtual MemoryStatus give_up_memory() = 0;
  virtual MemoryStatus take_back_memory() = 0;

  // The run's handlers for drive errors and processor faults, in place of
  // the system's from start-up to the end, except while a command runs.
  virtual void install_handlers() = 0;
  virtual void remove_handlers() = 0;
};

}  // namespace sashirok::platform
