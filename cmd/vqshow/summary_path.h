// The -sum query of vqshow: the slot summary table and the names that matched nothing.
#pragma once

#include "cmd/vqshow/run_options.h"

namespace qpath {

// -sum: prints the slot summary and the names that matched nothing;
// returns 0 or ends the process with the no-job status.
int summaryPath(const RunOptions &opts);

}  // namespace qpath
