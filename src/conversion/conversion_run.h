#pragma once
#include "run/run.h"

namespace sashirok {

// The whole useful life of the process: clear the screen, read the settings,
// ask for the record name, have the host tool write the listing, filter it
// into the KI2 record, delete the listing. Returns at the normal end, which
// belongs to the supervisor; every failing step raises its run failure.
void conversion_run(Run& run);

}  // namespace sashirok
