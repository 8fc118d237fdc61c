#pragma once
#include <string>

// The progress line of a batch on a terminal.
namespace sashirok::batch {

// "123/1000 records, 45.6/s, 0:19 left": records done of all, the rate so
// far and the time the rest takes at that rate (nothing before a rate is
// known).
std::string progress_line(std::size_t done, std::size_t total, double elapsed_s);

}  // namespace sashirok::batch
