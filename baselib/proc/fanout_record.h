// The task fan-out record of a parallel job: per execution host, how its
// tasks are bound (task affinity specifications) and the key/value settings
// that go with them.  The event log stores it as the body of a
// JOB_FANOUT_INFO record in the text form of the serialiser below.
#pragma once

#include <cstdint>

#include "baselib/runtime/str_util.h"

// One task's affinity.
struct taskAffSpec {
    std::int32_t memPolicy;  // 0 no memory binding, 1 local only, else local preferred
    std::int32_t memNode;
    std::int32_t threadFactor1;  // threadFactor1 x threadFactor2 threads per task
    std::int32_t threadFactor2;
    std::int32_t numCpuIds;
    std::uint16_t *cpuIds;  // numCpuIds ids, owned; null when none
};

// One execution host's part of the fan-out information.
struct fanoutHostSpec {
    char *hostName;  // owned
    std::int32_t numTaskAffSpecs;
    taskAffSpec *taskAffSpecs;  // owned, with the CPU ids of each
    std::int32_t numKeyVals;
    keyVal *keyVals;  // owned, with each key and value
};

// The fan-out fields of a JOB_FANOUT_INFO body.
struct jobFanoutLog {
    std::int64_t jobId;  // job number in the low 32 bits, array index above
    std::int32_t number;
    fanoutHostSpec *hostSpec;  // owned; allocated by the reading serialiser
    std::int32_t further[3];
};

// Direction of handleFanoutFileStream, one process-wide flag set just before
// each call: FANOUT_STREAM_WRITE writes to a FILE *, FANOUT_STREAM_READ reads
// from a text.  Fan-out records are written and read one at a time.
constexpr int FANOUT_STREAM_READ = 0;
constexpr int FANOUT_STREAM_WRITE = 1;
extern int fanoutStreamMode;

// Writes rec to the FILE * stream, or reads it from the text stream, as
// fanoutStreamMode says; every value written is followed by one blank and no
// line end is written.  Reading allocates rec->hostSpec and releases it again
// on failure.  0, or -1 (also for a missing argument), logged.
int handleFanoutFileStream(void *stream, jobFanoutLog *rec);

// Releases the CPU ids of count specifications (not the array).
void freeTaskAffSpecs(int count, taskAffSpec *specs);
// Releases each key and value of count pairs, then the array.
void freeKeyVals(int count, keyVal *pairs);
// Releases each host's name, specifications and pairs (not the array).
void freeFanoutHostSpecs(int count, fanoutHostSpec *specs);
// Releases the record's host specification with its contents; rec->hostSpec
// becomes null.  Nothing for a null record.
void freeFanoutRecord(jobFanoutLog *rec);
