// The GPU sections of the long job display: the allocation table, the
// requirement details and the per-GPU usage lines of finished jobs.
#pragma once

#include "batchlib/client/job_info.h"

// The GPU_ALLOCATION table of the job's allocated GPUs; leadingBlank 1
// indents the title.
void prtGPUAllocation(const jobInfoRec *job, int leadingBlank);

// The usage lines of one host's GPUs from a HOST_GPU_USAGE text, adding the
// energy figures in joules to *energyTotal; nothing when an argument is null.
void prtJobGPUUsage(const char *indent, const char *usage, double *energyTotal);

// The GPU REQUIREMENT DETAILS section, or nothing.
void prtGPUReq(const jobInfoRec *job);
