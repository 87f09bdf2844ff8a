// The resource limits with the runtime estimate, the CPU and memory binding
// table of a job's tasks and the host file given at submission, as the long
// job display prints them.
#pragma once

#include "batchlib/records/job_info.h"

// Flag bits of prtRuntimeEstimate: the run limit is not normalised to the
// host (absolute run limit and its two kin), and the hard memory limit.
constexpr int RT_EST_ABS_RUNLIMIT = 0x1;
constexpr int RT_EST_HARD_MEMLIMIT = 0x2;
constexpr int RT_EST_NO_NORM_8 = 0x8;
constexpr int RT_EST_NO_NORM_80 = 0x80;

// The limit block, then, when the job has an estimate, the ESTIMATED_RUNTIME
// title, its minutes and where it came from.
void prtRuntimeEstimate(const jobInfoRec *job, const char *hostText, float cpuFactor, int flags);

// The AFFINITY table of count per-host binding entries (as a job record
// travels): one row per task binding and one more per further CPU ID;
// nothing for a count of 0 or less.  indent adds a leading blank to the
// titles and rows; keepCluster keeps host cluster suffixes; noCut prints
// host names longer than 19 characters whole.
void prtAffinityHosts(const namedFloatList *hosts, int count, int indent, int keepCluster,
                      int noCut);

// The AFFINITY table of the job's per-host task bindings (prtAffinityHosts
// of the record's entries); nothing without affinity data.  indent adds a leading blank to the
// titles and rows; keepCluster keeps host cluster suffixes; noCut prints host names longer than 19
// characters whole.
void prtAffinityAlloc(const jobInfoRec *job, int indent, int keepCluster, int noCut);

// The USER-SPECIFIED HOST FILE table; nothing without a host file.
void prtUserHostFile(const jobInfoRec *job, int indent);
