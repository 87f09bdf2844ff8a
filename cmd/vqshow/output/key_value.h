// The key:value job record of vqshow -ruv, read back by the web portal.
#pragma once

#include "batchlib/codec/job_query_xdr.h"
#include "batchlib/records/job_info.h"

// Prints one job as a block of KEY:value lines on standard output and
// flushes it.  head is the reply head (may be null); cpuFactor is the -N
// factor (-1 without -N).  Prints nothing when its working memory cannot be
// had.
void prtJobKeyValue(jobInfoRec *job, jobInfoHead *head, float cpuFactor);
