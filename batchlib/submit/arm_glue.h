// Application response measurement around a submission.
#pragma once

#include "batchlib/records/submit_job_req.h"

// Completed later: exports the ARM parent correlator of the request; nothing here.
void exportArmParentCorrelator(submitJobReq *req);
