// The -psum query of vqshow: the pending-reason summary.
#pragma once

#include "cmd/vqshow/run_options.h"

namespace qpath {

struct ClassicRequest;
struct RunCounters;

// -psum: prints the pending-reason summary of the classic request and
// returns 0, or ends the process with the no-job status.
int pendSummaryPath(const RunOptions &opts, const RunCounters &run, ClassicRequest &classic);

}  // namespace qpath
