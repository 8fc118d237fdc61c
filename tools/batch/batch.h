#pragma once
#include "companions.h"
#include "options.h"

// A whole batch: the records gathered, converted N at a time, each KI2
// record put into place, a summary.
namespace sashirok::batch {

inline constexpr int kAllConverted = 0;
inline constexpr int kSomeFailed = 1;
inline constexpr int kUsageError = 2;

// The exit status. On an end signal the conversions running are stopped and
// waited for, the temporary worlds removed, and the process ends by that
// signal: this function then does not return.
int run_batch(const Options& options, const Companions& companions);

}  // namespace sashirok::batch
