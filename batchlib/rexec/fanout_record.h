// The task fan-out record of a parallel job: per execution host, how its
// tasks are bound (task affinity specifications) and the key/value settings
// that go with them.  The event log stores it as the body of a
// JOB_FANOUT_INFO record in the text form of the serialiser below; batch
// messages carry it in its XDR form (batchlib/rexec/fanout_xdr.h).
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

// A host's fan-out as batch messages carry it.
struct fanoutInfo {
    std::int32_t numTaskAffSpecs;
    taskAffSpec *taskAffSpecs;  // owned, with the CPU ids of each
    std::int32_t number;        // carried unchanged
    std::int32_t numKeyVals;
    keyVal *keyVals;  // owned, with each key and value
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
// fanoutStreamMode says: a blank, the job number and array index (-1 0 for
// the job ID -1), the number, the three further numbers, then the host
// specification.  Every number is written "%ld " and every string as its
// length and, unless empty, the text quoted and followed by a blank; no line
// end is written.  Reading allocates rec->hostSpec and releases it again on
// failure.  0, or -1 (also for a missing argument) after the log line
// "handleFanoutFileStream: Error occurred when writing|reading file";
// qwzerrno is 23 when memory ran out, 3 for a missing argument.
int handleFanoutFileStream(void *stream, jobFanoutLog *rec);

// What _file_data writes or reads: nothing but the format (a separator), a
// 32-bit number, a CPU id (the low 16 bits of the number), or a string's text
// (a char ** field) of the length the last number read or written gave.
enum fanoutFieldKind {
    FANOUT_FIELD_NONE = 0,
    FANOUT_FIELD_INT32 = 1,
    FANOUT_FIELD_UINT16 = 2,
    FANOUT_FIELD_STRING = 3,
};

// One field in the current direction: written with the format, or read at
// the reading cursor (a number: skipping blanks before and after it; a
// string: the characters after its opening quote, then past the closing
// quote and the blank).  1, or 0 with a log line where the stream or the
// text failed.  The reading cursor belongs to handleFanoutFileStream.
int _file_data(void *stream, const char *format, void *field, int kind);
// A string (its length, then the quoted text unless empty); reading
// allocates *text, also for an empty one; writing a null text fails.
int _file_string(void *stream, char **text);
// A task affinity specification: memory policy, memory node, the two thread
// factors, the number of CPU ids, then each id.
int _file_taskaffspec(void *stream, taskAffSpec *spec);
// A host specification: host name, number of specifications, each one,
// number of pairs, each key and value.  A list that fails part-way when read
// is released, its count 0.
int _file_fanoutHostSpec(void *stream, fanoutHostSpec *spec);

// Releases the CPU ids of count specifications (not the array).
void freeTaskAffSpecs(int count, taskAffSpec *specs);
// Releases each key and value of count pairs, then the array.
void freeKeyVals(int count, keyVal *pairs);
// Releases the affinity entries (with their array) and the pairs of info,
// leaving it empty.  Nothing for null.
void freeFanoutInfo(fanoutInfo *info);
// Releases each host's name, specifications and pairs (not the array).
void freeFanoutHostSpecs(int count, fanoutHostSpec *specs);
// The same, then the array.
void freeFanoutHostSpecArray(int count, fanoutHostSpec *specs);
// Releases the record's host specification with its contents; rec->hostSpec
// becomes null.  Nothing for a null record.
void freeFanoutRecord(jobFanoutLog *rec);
