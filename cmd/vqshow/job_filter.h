// Matching a job record against the job-ID arguments of vqshow.
#pragma once

#include <cstdint>

#include "cmd/vqshow/run_options.h"

struct jobInfoRec;

// 0 when the record belongs to a job-ID argument of opts (the argument's
// counter in matches, one per argument, goes up; a record may raise one
// local and one remote counter), 1 when it does not, when clusters is null
// or when there are no job-ID arguments.  An argument without array index
// matches the job and every element of its array.
int matchJobArgs(const jobInfoRec *job, char **clusters, const RunOptions &opts, int *matches);
