#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/process_services.h"

// The old system's process services on Windows.
namespace sashirok::win32 {

// The version reported is 3.30, so extended errors exist. The environment's
// entries in Shift-JIS with their names in upper case (an entry with no
// Shift-JIS form is left out, and so are the hidden "=C:" entries). Memory and the run's handlers
// need nothing on the host; the break setting is only remembered.
class Win32Process final : public platform::ProcessServices {
 public:
  // Standard output that is the console goes through `console`, so that the
  // screen the run keeps stays true.
  explicit Win32Process(platform::Console& console);

  dos::Version version() override { return {3, 30}; }
  // Throws platform::Terminated once an end event has come.
  void look_for_end() override;
  std::vector<std::string> environment() override;
  // Runs the command processor `program` with `/C` and the command text
  // (see command_line), in the run's working directory and environment, and
  // waits for it. Throws platform::Terminated once it has ended when an end
  // event came meanwhile.
  platform::ExecResult execute(std::string_view program, std::string_view tail) override;

  bool break_checking() override { return break_checking_; }
  void set_break_checking(bool on) override { break_checking_ = on; }

  bool is_console(platform::StandardStream stream) override;
  // Throws platform::Terminated once an end event has come.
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
  bool break_checking_ = false;
};

// How a command reaches the host. The command processor gets "/C text" when
// the text holds nothing it would act on; otherwise the text is carried out
// without it, as the bundled command processor does: `del NAME` deletes the
// one file NAME, any other first word is a program run with the remaining
// words as its arguments, each reaching it exactly as written.
struct HostCommand {
  bool direct = false;
  bool del = false;                    // direct: delete `arguments[0]`
  std::wstring application;            // the program to start (empty for a deletion)
  std::wstring command_line;           // its command line, argument 0 included
  std::vector<std::string> arguments;  // direct: the words after the first, Shift-JIS
};

// Nothing when the program cannot be found (direct) or has no host name.
// `program`: the command processor's old-system name; `text`: the command
// text (without "/C " and the CR).
bool compose_host_command(std::string_view program, std::string_view text, HostCommand& command);

// Whether the command processor (cmd.exe) would act on a byte of `text`
// rather than pass it on: & | < > ^ ( ) % ! and quotes, its separators
// , ; = and the wildcards * ?.
bool processor_would_act_on(std::string_view text);

// Start-up: without a COMSPEC entry, COMSPEC names the system's cmd.exe.
void set_default_command_processor();

}  // namespace sashirok::win32
