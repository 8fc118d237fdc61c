#pragma once
#include <functional>
#include <optional>
#include <string>

#include "worker_protocol.h"

// A worker process of the pool: `sashirok-batch --worker`, started by the
// batch itself with a pipe on its standard input and one on its standard
// output, which converts record after record (see worker_protocol.h) and
// puts each KI2 record into place.
namespace sashirok::batch {

struct WorkerSettings {
  bool force = false;    // -f
  unsigned mode = 0644;  // of each KI2 record
  // For the tests of the pool only: the record path at which the worker
  // crashes (SIGSEGV on itself), or hangs, after reading the record. They
  // come from the environment (SASHIROK_BATCH_TEST_CRASH,
  // SASHIROK_BATCH_TEST_HANG), which no record can set.
  std::optional<std::string> crash_at;
  std::optional<std::string> hang_at;
};

// One record's conversion, as the batch judges a run of sashirok: the record
// read (a regular file, up to the host tool's limit) unless the job brings
// its bytes, converted in this process, judged, and its KI2 record put into
// place (a temporary file in the destination's directory, then a link, or a
// rename with -f) or given back. A KI2 record that is there already, without
// -f, is left as it is (exists), also when it appears meanwhile. Where a KI2
// record is put into place, `tell` (when given) is handed the result before
// the end signals held back meanwhile are let in, so that a worker told to
// end has told of every record it placed.
using Tell = std::function<void(const protocol::Result&)>;
protocol::Result convert_job(protocol::Job job, const WorkerSettings& settings,
                             const Tell& tell = {});

// The worker's whole life: it refuses to run unless its standard input and
// output are pipes and the batch's hello comes first; it ends when its
// standard input does. The exit status.
int run_worker();

}  // namespace sashirok::batch
