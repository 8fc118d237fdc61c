#pragma once
#include <string>

#include "options.h"
#include "pool_host.h"

// The batch through a pool of worker processes: the same on every host.
namespace sashirok::batch {

// Each worker converts record after record in one process (`worker_program`
// run with --worker; see worker.h). The exit status; on an end signal the
// workers are stopped and waited for, and the process ends by that signal:
// this function then does not return. `process_check` tells whether a
// process is to be had, for tests.
int run_pool_batch(const Options& options, const std::string& worker_program,
                   ProcessCheck process_check = nullptr);

}  // namespace sashirok::batch
