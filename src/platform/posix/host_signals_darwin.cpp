#include <signal.h>

#include "platform/posix/host_signals.h"

namespace sashirok::posix {

void add_host_fatal_signals(std::vector<int>& signals) { signals.push_back(SIGEMT); }

}  // namespace sashirok::posix
