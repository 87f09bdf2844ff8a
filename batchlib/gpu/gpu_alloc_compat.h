// The compact GPU allocation text ("GPU_ALLOC_COMPAT"): every level of an
// allocation as a length-prefixed record "L:body", fields ended by ",".
#pragma once

#include "batchlib/records/gpu_alloc.h"

struct jobInfoRec;

// A new text of the allocation (caller frees), or null (null allocation, no
// memory, or a task with neither GPUs nor slices).  Pairs lacking a key or a
// value are left out and the count written is the number written.
char *generateGpuAllocCompat(const gpuAlloc *alloc);
// A new allocation read from the text (free with freeGpuAlloc and free), or
// null.
gpuAlloc *parseGpuAllocCompat(const char *text);
// A new allocation holding only the last host part matching host, or no part.
gpuAlloc *getGpuAllocCompatForHost(const char *text, const char *host);
// Installs the allocation of the pairs' "GPU_ALLOC_COMPAT" in the job and sets
// bit 0x2 of its ext flag.  0, or -1 leaving the job as it was.
int fillJobGpuAllocFromCompat(jobInfoRec *job, int count, keyVal *pairs);

// Level writers: new texts or null.
char *gpuJobHostDataToCompat(const gpuJobHostData *host);
char *gpuJobTaskDataToCompat(const gpuJobTaskData *task);
char *gpuDataToCompat(const gpuData *gpu);
char *gpuMigAllocToCompat(const gpuMigAlloc *mig);
char *gpuBasicDataToCompat(const gpuBasicData *bdata);

// Level readers: the characters of the whole record (length prefix
// included), or -1 with what they built released.
int parseGpuJobHostDataCompat(const char *text, gpuJobHostData *host);
int parseGpuJobTaskDataCompat(const char *text, gpuJobTaskData *task);
int parseGpuDataCompat(const char *text, gpuData *gpu);
int parseGpuMigAllocCompat(const char *text, gpuMigAlloc *mig);
int parseGpuBasicDataCompat(const char *text, gpuBasicData *bdata);

// A new string of the first n characters (caller frees), or null when text
// is null, n <= 0 or text is shorter.
char *dupStrN(const char *text, int n);
