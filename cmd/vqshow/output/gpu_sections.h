// The GPU sections of the long job display: the allocation table, the
// requirement details and the per-GPU usage lines of finished jobs.
#pragma once

#include "batchlib/records/job_info.h"

struct gpuData;
struct gpuJobHostData;

// The GPU_ALLOCATION table of the job's allocated GPUs; leadingBlank 1
// indents the title.  Nothing when the job has no allocated hosts.
void prtGPUAllocation(const jobInfoRec *job, int leadingBlank);

// The NVLINK/XGMI cell of one GPU row of host: "Y", "N" or "-" (the row's
// own GPU) per linked GPU of the host, separated by '/'; "-" when there is
// none.  A library-owned text that the next call overwrites (sized for the
// host's GPUs, so any GPU count fits).
const char *gpuNvlinkText(const gpuData *gpu, const gpuJobHostData *host);

// The usage lines of one host's GPUs from a HOST_GPU_USAGE text, adding the
// energy figures in joules to *energyTotal; nothing when an argument is null.
void prtJobGPUUsage(const char *indent, const char *usage, double *energyTotal);

// The GPU REQUIREMENT DETAILS section, or nothing.
void prtGPUReq(const jobInfoRec *job);
