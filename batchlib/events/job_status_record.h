// The job status record (JOB_STATUS) of the master batch daemon: the job's
// new status, its resource usage, the per-host usage and memory figures of a
// finished job and its GPU usage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "baselib/runtime/zqv_rusage.h"
#include "batchlib/records/gpu_alloc.h"
#include "batchlib/records/index_range.h"
#include "batchlib/records/job_subrecords.h"

struct logRec;

// One host's usage entry: host (a 64-byte buffer), mem, swap, utime, stime
// and the extended pairs in params.  mem and swap are 32-bit on the line.
using hostRusage = jRusageItem;
// One host's GPU usage: the host name and its key/value pairs.
using GPURusage = gpuRusage;

struct jobStatusLog {
    std::int32_t jobId;
    std::int32_t jStatus;  // 0x20 EXIT, 0x40 DONE
    std::int32_t reason;
    std::int32_t subreasons;
    float cpuTime;
    std::int64_t endTime;  // 32 bits on the line
    std::int32_t ru;       // non-zero when zqvRusage is on the line
    ::zqvRusage zqvRusage;
    std::int32_t exitStatus;
    std::int32_t idx;
    std::int32_t exitInfo;
    std::int32_t numhRusage;
    hostRusage *hRusage;  // finished jobs only
    std::int32_t maxMem;  // finished jobs only
    std::int32_t avgMem;
    char *srcCluster;
    std::int64_t srcJobId;
    char *dstCluster;
    std::int64_t dstJobId;
    std::int32_t maskedJStatus;
    std::int32_t nextStatusNo;           // -1 before version 9.11
    std::int32_t ineligiblePendingTime;  // -1 unless a finished job of 10.1 or later
    ::indexRangeList indexRangeList;     // one block
    std::int32_t numGPURusages;
    GPURusage *GPURusages;
};

// Reads the body after the head into a cleared record by the gates of
// curEventVersion; each GPU entry's first value is also added to the
// extended pairs of the first host entry of its name, under the key
// "HOST_GPU_USAGE".  0, 46 or 55; what was read stays for the release.
// A host name of 64 characters or more is refused (46, "host rusage").
int readJobStatus(char *cursor, jobStatusLog *rec);
// Writes the body and the line end: 0, 54, or the range list writer's
// result.  After the GPU entries are written they are released and the
// record's count and array cleared (the daemon callers and the record's
// release rely on it); the caller must not use them afterwards.  The host
// entries and memory figures are written for a finished job only, where the
// reader looks for them.
int writeJobStatus(FILE *fp, const jobStatusLog *rec);
// The release of the release table.
void freeJobStatusLogRec(logRec *rec);

struct evBodyReader;
// Reads the GPU usage entries of a status or finish line (their count, then
// each host name with its pairs) into *entries and *count, and adds each
// entry's first value as "HOST_GPU_USAGE" to the pairs of the first host
// usage entry of its host.  minEntryChars is the least a GPU entry takes on
// the line, which bounds the count before anything is allocated.  0, 46 or
// 55; after a failure the entries read so far stay for the release.
int readGPURusages(evBodyReader &rd, hostRusage *hosts, std::int32_t numHosts,
                   std::size_t minEntryChars, std::int32_t *count, GPURusage **entries);

struct evBodyWriter;
// Writes the GPU usage entries the way readGPURusages reads them: the count,
// then each host name, its pair count and its pairs.  An entry or pair list
// missing where the count says there is one fails the write.
void writeGPURusages(evBodyWriter &w, std::int32_t count, const GPURusage *entries);
// Releases the entries; *entries null and *count 0 afterwards.
void freeGPURusages(std::int32_t *count, GPURusage **entries);

// Releases count host usage entries (host names, pairs) and the array.
void freeHostRusageArray(std::int32_t *count, hostRusage **array);
