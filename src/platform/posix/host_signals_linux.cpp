#include <signal.h>

#include "platform/posix/host_signals.h"

namespace sashirok::posix {

void add_host_fatal_signals(std::vector<int>& signals) {
  signals.insert(signals.end(), {SIGIO, SIGPWR, SIGSTKFLT});
  // The real-time signals the C library leaves to programs.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
}

}  // namespace sashirok::posix
