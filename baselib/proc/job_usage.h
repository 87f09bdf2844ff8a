// The resource usage of a job object in the job usage record.
#pragma once

#include <cstdint>

#include "baselib/runtime/job_rusage.h"
#include "winlib/win_handles.h"

// Usage of the job whose root process is pid: 1, or 0 (job gone).  The
// caller frees the record's two arrays.
int getJRusageForPid_(std::uint32_t pid, jRusage *usage);

// Usage of an open job of the root process pid: 1, or 0.
int getJRusageForJobObject_(std::uint32_t pid, win::HANDLE job, jRusage *usage);

// Adds one process's memory, swap and threads to the usage: 1, or 0 when
// the process cannot be read or is not in the job.
int addProcessJRusage_(std::uint32_t pid, win::HANDLE job, jRusage *usage);

// Whole seconds of a time: one more when more than half a second is left.
std::int32_t jobUsageSeconds_(std::int32_t seconds, std::int32_t microseconds);

// A byte count in the limits unit (ZQV_UNIT_FOR_LIMITS), else in kilobytes.
std::int64_t jobUsageMemUnits_(std::int64_t bytes);
