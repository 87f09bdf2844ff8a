// Job-array index part of a job name: "name[1-10,20-30:5]%4" checked, counted
// and turned into a chain of index ranges.
#pragma once

#include "baselib/runtime/idx_expr.h"

// Checks the bracketed index part of a job name (after the last '/', so a
// job-group path may come first) and returns its ranges, which the caller
// frees with freeIdxRangeList.  *error is set to 0 first; null with error 0
// means the name has no index part.  Errors: 134 a bad byte or range, 135 an
// open end or more indices than maxCount, 294 a range with no end index,
// 42 a bad expression, 55 no memory.  *limit gets the number after '%', or
// INT_MAX, and becomes the index count when none was written.
idxRangeNode *parseJobArrayIndex(const char *jobName, int *error, int *limit, int maxCount);

// Frees every node of a chain; null is allowed.
void freeIdxRangeList(idxRangeNode *list);
