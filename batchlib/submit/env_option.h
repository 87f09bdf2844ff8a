// The environment option of a submission: the job-environment table.
#pragma once

#include "batchlib/records/submit_job_req.h"

// Completed later: builds the job-environment table of the environment option; 0 (none).
int processEnvVarRequest(submitJobReq *req);
// The job-environment table as NAME=value texts (null-terminated), or null
// when none was built; the job file then takes the process environment.
char **getJobEnvVars();
// Releases the job-environment table.
void releaseJobEnvTable();
