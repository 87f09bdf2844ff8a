// The long job display of vqshow -l: one job's header, history, limits,
// usage and titled sections, in their fixed order.
#pragma once

#include "baselib/runtime/str_util.h"

#include <cstdint>
#include <string>

#include "batchlib/codec/job_query_xdr.h"
#include "batchlib/records/job_info.h"

// Prints one job in the long format.  head is the query's reply head when
// pending reasons are wanted, else null; cpuFactor is the -N factor (-1.0
// without -N; above 0 normalises the CPU times, which are then written back
// into job); eligibleTimeFlag switches on the pending-time details; pendLevel
// is the pending-reason level 0 to 3; planTime, when not 0, is handed to the
// planned-allocation section.  The record stays the caller's; in the
// extra-large cluster mode without -cname its host names lose their cluster
// suffixes in place.  Prints nothing before or after the job.  Fetches the
// cluster's resource information on its first call and ends the program
// with -1 when that fails.
void prtJobLongFormat(jobInfoRec *job, jobInfoHead *head, float cpuFactor, int eligibleTimeFlag,
                      int pendLevel, std::int64_t planTime);

// The time text of the long display: the local ctime text cut to 24
// characters (with the year) when ZJQ_DISPLAY_YEAR is y, else to 19.  A
// static text that the next call overwrites.
const char *longTimeText(std::int64_t t);
