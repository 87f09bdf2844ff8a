// Start-up of vqshow: from the argument vector to the choice of a query
// path.
#pragma once

#include "cmd/vqshow/run_options.h"

// Runs the start-up steps into opts: environment switches, the portal hand-off, the
// batch library, the analytics connection, the options, the output format,
// the filter length limits, the command's own parameters, the caller's name
// and the job-ID argument lists.  Ends the process on every failure (255
// after its message; 0 for -V and help).  *argc shrinks with the options
// the parser consumes.
void startUp(int *argc, char **argv, RunOptions &opts);

// The pending-reason level of a ZJQ_VQSHOW_PENDREASON_LEVEL text: a complete
// decimal integer from 0 to 3, else 0.
int pendReasonLevelOf(const char *text);

// The job-query time-out in seconds of a ZJQ_BLOCK_JOBINFO_TIMEOUT text
// (minutes): 0 when unset or below 1.
int jobInfoTimeoutOf(const char *text);
