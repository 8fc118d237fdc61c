// The program: the POSIX host wired to the supervisor and the conversion run.
#include "conversion/conversion_run.h"
#include "help_and_version.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_process.h"
#include "platform/posix/terminal_mode.h"
#include "supervision/supervisor.h"

int main(int argc, char** argv) {
  using namespace sashirok;
  if (const std::optional<int> answered = answer_help_or_version(argc, argv)) return *answered;
  // Before anything is written: a closed pipe must not end the process.
  posix::install_signal_handlers();
  posix::set_default_command_processor();
  posix::PosixConsole console;
  posix::PosixFileServices files;
  posix::PosixProcess process(console);
  const ProcessEnd end = supervise(platform::Platform{files, process, console}, conversion_run);
  // An end signal that came while nothing waited for the outside: the run
  // has ended in order all the same, and the parent learns of the signal.
  const int signal = end.end_signal != 0 ? end.end_signal : posix::end_signal();
  if (signal != 0) posix::end_by_signal(signal);
  return 0;
}
