// The exit statuses of vqshow's query paths.
#pragma once

#include "cmd/vqshow/run_options.h"

namespace qpath {

// The command's exit status for -1.
constexpr int EXIT_FAIL = 255;

// The status of a run in which the library found no matching job: a job-ID
// argument that matched nothing always fails the run.
int noJobStatus(const RunOptions &opts);

[[noreturn]] void finish(int status);

}  // namespace qpath
