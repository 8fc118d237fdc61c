#pragma once
#include <string>

#include "companions.h"
#include "ledger.h"
#include "options.h"
#include "pool.h"
#include "sashirok_run.h"

// A whole batch: the records gathered, converted N at a time, each KI2
// record put into place, a summary.
namespace sashirok::batch {

// The batch through the separate programs (--separate-programs): each record
// converted by a run of the real sashirok, with the bundled command and
// fumenout, in a private temporary world. The exit status. On an end signal
// the conversions running are stopped and waited for, the temporary worlds
// removed, and the process ends by that signal: this function then does not
// return. When processes run out (fork() fails with EAGAIN in the batch, or
// sashirok reports 7 for its command) while other conversions run, the
// record waits for one of them to end and is tried again, and from then on
// fewer run at a time; with none running it fails. `fork_call` is the host's
// fork().
int run_batch(const Options& options, const Companions& companions, ForkCall fork_call = ::fork);

}  // namespace sashirok::batch
