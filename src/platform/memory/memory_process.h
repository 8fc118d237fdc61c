#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/memory/memory_console.h"
#include "platform/process_services.h"

namespace sashirok::memory {

// The old system's process services in memory: a settable version,
// environment and memory, a command processor that is a function, console
// flags, a scripted standard input and a captured standard output.
class MemoryProcess final : public platform::ProcessServices {
 public:
  // Runs a command: gets the program and the command tail (ending in CR);
  // may change the world (write a listing, move the console's cursor).
  using CommandProcessor =
      std::function<platform::ExecResult(std::string_view program, std::string_view tail)>;
  enum class MemoryCall { claim, give_up, take_back };

  // Output that goes to the screen when standard output is the console.
  explicit MemoryProcess(MemoryConsole& console) : console_(console) {}

  void set_version(dos::Version version) { version_ = version; }
  void set_environment(std::vector<std::string> entries) { environment_ = std::move(entries); }
  // Without one, a command runs and does nothing.
  void set_command_processor(CommandProcessor processor) { processor_ = std::move(processor); }
  // Both streams are the console until told otherwise.
  void set_console(platform::StandardStream stream, bool is_console);
  // Bytes of standard input when it is not the console.
  void set_standard_input(std::string bytes) { input_ = std::move(bytes); }
  // The `nth` call of that kind (1 = the next) reports `status`.
  void fail_memory(MemoryCall call, platform::MemoryStatus status, int nth = 1);
  void set_break_checking_found(bool on) { break_checking_ = on; }
  // An end signal arrives after `looks` calls of look_for_end() have found
  // none: that call and every later one throw platform::Terminated(signal).
  void signal_after_looks(int looks, int signal) {
    looks_left_ = looks;
    end_signal_ = signal;
  }
  // Calls of look_for_end() so far.
  int looks() const { return looks_; }

  // What was run: program and tail, in order.
  const std::vector<std::pair<std::string, std::string>>& executed() const { return executed_; }
  // Bytes written to standard output when it is not the console.
  const std::string& standard_output() const { return output_; }
  // "claim_memory", "give_up_memory", "take_back_memory", "install_handlers",
  // "remove_handlers", "break on", "break off", "execute PROGRAM".
  const std::vector<std::string>& log() const { return log_; }

  dos::Version version() override { return version_; }
  void look_for_end() override;
  std::vector<std::string> environment() override { return environment_; }
  platform::ExecResult execute(std::string_view program, std::string_view tail) override;
  bool break_checking() override { return break_checking_; }
  void set_break_checking(bool on) override;
  bool is_console(platform::StandardStream stream) override;
  bool read_standard_input(unsigned char& byte) override;
  void write_standard_output(unsigned char byte) override;
  platform::MemoryStatus claim_memory() override { return memory(MemoryCall::claim); }
  platform::MemoryStatus give_up_memory() override { return memory(MemoryCall::give_up); }
  platform::MemoryStatus take_back_memory() override { return memory(MemoryCall::take_back); }
  void install_handlers() override { log_.emplace_back("install_handlers"); }
  void remove_handlers() override { log_.emplace_back("remove_handlers"); }

 private:
  struct MemoryFault {
    MemoryCall call;
    int nth;
    platform::MemoryStatus status;
  };
  platform::MemoryStatus memory(MemoryCall call);

  MemoryConsole& console_;
  dos::Version version_{3, 30};
  std::vector<std::string> environment_;
  CommandProcessor processor_;
  bool input_is_console_ = true;
  bool output_is_console_ = true;
  std::string input_;
  std::size_t input_taken_ = 0;
  std::string output_;
  bool break_checking_ = false;
  std::vector<MemoryFault> memory_faults_;
  int memory_calls_[3] = {};
  std::vector<std::pair<std::string, std::string>> executed_;
  std::vector<std::string> log_;
  int looks_ = 0;
  int looks_left_ = 0;
  int end_signal_ = 0;
};

}  // namespace sashirok::memory
