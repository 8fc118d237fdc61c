#include "platform/memory/memory_process.h"

#include "platform/terminated.h"

namespace sashirok::memory {

void MemoryProcess::set_console(platform::StandardStream stream, bool is_console) {
  (stream == platform::StandardStream::input ? input_is_console_ : output_is_console_) = is_console;
}

void MemoryProcess::fail_memory(MemoryCall call, platform::MemoryStatus status, int nth) {
  memory_faults_.push_back({call, memory_calls_[static_cast<int>(call)] + nth, status});
}

void MemoryProcess::look_for_end() {
  ++looks_;
  if (end_signal_ == 0) return;
  if (looks_left_ > 0) {
    --looks_left_;
    return;
  }
  throw platform::Terminated(end_signal_);
}

platform::ExecResult MemoryProcess::execute(std::string_view program, std::string_view tail) {
  log_.push_back("execute " + std::string(program));
  executed_.emplace_back(program, tail);
  return processor_ ? processor_(program, tail) : platform::ExecResult::done();
}

void MemoryProcess::set_break_checking(bool on) {
  break_checking_ = on;
  log_.emplace_back(on ? "break on" : "break off");
}

bool MemoryProcess::is_console(platform::StandardStream stream) {
  return stream == platform::StandardStream::input ? input_is_console_ : output_is_console_;
}

bool MemoryProcess::read_standard_input(unsigned char& byte) {
  if (input_taken_ >= input_.size()) return false;
  byte = static_cast<unsigned char>(input_[input_taken_++]);
  return true;
}

void MemoryProcess::write_standard_output(unsigned char byte) {
  if (output_is_console_)
    console_.put_byte(byte);
  else
    output_ += static_cast<char>(byte);
}

platform::MemoryStatus MemoryProcess::memory(MemoryCall call) {
  static constexpr const char* kNames[] = {"claim_memory", "give_up_memory", "take_back_memory"};
  const int index = static_cast<int>(call);
  log_.emplace_back(kNames[index]);
  const int number = ++memory_calls_[index];
  for (const MemoryFault& fault : memory_faults_)
    if (fault.call == call && fault.nth == number) return fault.status;
  return platform::MemoryStatus::ok;
}

}  // namespace sashirok::memory
