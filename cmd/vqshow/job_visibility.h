// The visibility rule of vqshow's job records.
#pragma once

#include "cmd/vqshow/run_options.h"

// 1 when a record owned by jobUser may be shown to the caller
// (opts.secureJobInfoUsers unset, the caller owns the job, or the caller is
// one of the users the parameter lists, separated by blanks or commas),
// else 0.  This filters the display only; it controls no access.
int isJobVisible(const RunOptions &opts, const char *jobUser);
