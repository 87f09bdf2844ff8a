// The -psum query of vqshow: the pending-reason summary.
#pragma once

namespace qpath {

struct ClassicRequest;

// -psum: prints the pending-reason summary of the classic request and
// returns 0, or ends the process with the no-job status.
int pendSummaryPath(ClassicRequest &classic);

}  // namespace qpath
