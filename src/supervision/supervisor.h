#pragma once
#include <functional>
#include <vector>

#include "platform/platform.h"
#include "run/error_number.h"
#include "run/run.h"
#include "run/step.h"

// Run supervision: the frame around the conversion run. Every way out of a
// run ends here: the normal end, a run failure with its report, the break,
// a start-up refusal, a memory fault and an end signal from outside.
namespace sashirok {

// How the process is to end: with exit status 0 after every end of the run,
// unless an end signal ended it.
struct ProcessEnd {
  // The end signal that ended the run, 0 for none; the caller ends the process
  // by it, so that the parent sees how it ended.
  int end_signal = 0;
  // Each run failure whose report was written, in order: what a caller that
  // runs the system in one process tells its user without reading the report.
  struct Reported {
    ErrorNumber error;
    Step step;
  };
  std::vector<Reported> failures;
};

// The whole life of the process on `platform`: the start-up checks, then
// `conversion` (the conversion run) over a Run made here, then the end of the
// run by whichever way it came. Leaves the system's console, handlers and
// break setting as it found them, also when an exception that is none of the
// run's passes through.
ProcessEnd supervise(const platform::Platform& platform,
                     const std::function<void(Run&)>& conversion);

}  // namespace sashirok
