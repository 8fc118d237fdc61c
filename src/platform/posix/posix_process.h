#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/process_services.h"

// The old system's process services on the host.
namespace sashirok::posix {

// The version reported is 3.30, so extended errors exist. A program is run
// directly (never through a shell) with the command tail, without its CR, as
// its one argument, in the run's working directory and environment. Memory
// and the run's handlers need nothing on the host; the break setting is only
// remembered.
class PosixProcess final : public platform::ProcessServices {
 public:
  // Standard output that is the console goes through `console`, so that the
  // screen the run keeps stays true.
  explicit PosixProcess(platform::Console& console);

  dos::Version version() override { return {3, 30}; }
  void look_for_end() override;
  std::vector<std::string> environment() override;
  // `program` is a host path when a file is there, else an old-system name
  // found as the helper programs find names. SIGINT and SIGQUIT are ignored
  // while the run waits, as system() does; the program gets them as the run
  // found them. Not started: not enough memory (8) when the host lacks room
  // for a process, else file not found (2). An end signal that came while
  // the program ran throws platform::Terminated once it has ended.
  platform::ExecResult execute(std::string_view program, std::string_view tail) override;

  bool break_checking() override { return break_checking_; }
  void set_break_checking(bool on) override { break_checking_ = on; }

  // A stream is the console when it is the process's controlling terminal.
  bool is_console(platform::StandardStream stream) override;
  // Throws platform::Terminated once an end signal has come.
  bool read_standard_input(unsigned char& byte) override;
  void write_standard_output(unsigned char byte) override;

  platform::MemoryStatus claim_memory() override { return platform::MemoryStatus::ok; }
  platform::MemoryStatus give_up_memory() override { return platform::MemoryStatus::ok; }
  platform::MemoryStatus take_back_memory() override { return platform::MemoryStatus::ok; }
  void install_handlers() override {}
  void remove_handlers() override {}

 private:
  platform::Console& console_;
  bool output_is_console_;
  bool output_given_up_ = false;
  bool break_checking_ = false;
};

// Whether descriptor `fd` is a terminal that is the process's controlling
// terminal (the one /dev/tty names).
bool is_controlling_terminal(int fd);

// The bundled command processor for the program at host path `program`:
// `command` beside it (the build tree), else ../libexec/sashirok/command from
// its directory (the installed tree), else the one beside it all the same, so
// that a missing processor is reported under the usual name.
std::string bundled_command_processor(std::string_view program);

// Start-up, before the run reads its environment: without a COMSPEC entry,
// COMSPEC names the bundled command processor, as the old system set it at
// boot.
void set_default_command_processor();

}  // namespace sashirok::posix
