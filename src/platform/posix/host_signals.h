#pragma once
#include <vector>

namespace sashirok::posix {

// Adds the signals of this host system, beyond those every POSIX system has,
// whose default action ends the process. One definition per host system
// (host_signals_*.cpp).
void add_host_fatal_signals(std::vector<int>& signals);

}  // namespace sashirok::posix
