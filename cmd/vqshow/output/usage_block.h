// The resource usage the long job display shows for an unfinished job, its
// MAX MEM and AVG MEM line, and the byte counts of its storage I/O.
#pragma once

#include <cstdint>

#include "batchlib/records/job_info.h"

// The "Resource usage collected" block of a pending, running or suspended
// job through prtLine (nothing for a finished job or one without usage).
void prtJobRusage(const jobInfoRec *job);

// The MAX MEM and AVG MEM items and "\n" through prtLine; leadingBlank 1
// puts a blank before the first item.
void prtMaxAvgMem(const jobInfoRec *job, int leadingBlank);

// The count scaled by 1024 steps from the unit index (0 bytes) with its unit
// letter and "bytes": "1.5 Kbytes", "512 bytes".  A static text that the
// next call overwrites.
const char *formatByteCount(std::int64_t count, int unit);
