// Debug dumps of a job's GPU allocation at LOG_DEBUG2: the whole allocation,
// one host's tasks, one GPU record with its basic data or its extended data.
#pragma once

#include <cstdint>

#include "batchlib/records/gpu_alloc.h"

void dumpGPUJobData(const gpuAlloc *alloc, std::int64_t jobId);
void dumpGPUJobHostData(const gpuJobHostData *host);
void dumpGPUData(const gpuData *gpu);
