// The end of the record paths of vqshow: the reports of what matched nothing, the JSON document and
// the exit status.
#pragma once

#include "cmd/vqshow/run_options.h"

namespace qpath {

struct RunCounters;

// The end of the record paths: reports the arguments and filters that
// matched nothing, prints the JSON document and returns 0, or ends the
// process with the run's status.
int closingStretch(const RunOptions &opts, const RunCounters &run);

}  // namespace qpath
