// The end of a job's history in the long job display: pending reasons,
// usage and suspending reasons, or the completion sentence with CPU times
// and termination reason.
#pragma once

#include "baselib/conf/shared_file.h"
#include "batchlib/codec/job_query_xdr.h"
#include "batchlib/records/job_info.h"

// Prints the history end chosen by the job's status.  head (may be null)
// and pendLevel select the pending-reason text; info is the cluster's
// resource information (may be null) used for the load-index names of the
// suspending reasons.
void prtJobFinish(jobInfoRec *job, jobInfoHead *head, qwzInfo *info, int pendLevel);

// The short completion sentence of a finished job ("Completed <done>" and
// its kin) as one line.
void prtCompletionWords(const jobInfoRec *job);
