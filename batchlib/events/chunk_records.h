// The records of a chunk of jobs dispatched together (JOB_CHUNK: the member
// jobs, their execution hosts and allocated slots) and of the slot balance
// of a service partition (CPUPROFILE_STATUS).
#pragma once

#include <cstdint>
#include <cstdio>

struct logRec;

struct jobChunkLog {
    std::int32_t memSize;
    std::int64_t *memJobId;  // heap, memSize job ids
    std::int32_t numExHosts;
    char **execHosts;           // heap names and array
    std::int32_t nextStatusNo;  // -1 before version 9.11
    std::int32_t numAllocSlots;
    char **allocSlots;  // heap names and array; one host name per slot
};

struct cpuProfileLog {
    char servicePartition[60];  // 1 to 59 characters
    std::int32_t slotsRequired;
    std::int32_t slotsAllocated;
    std::int32_t slotsBorrowed;
    std::int32_t slotsLent;
};

// Readers of the bodies after the head into cleared records, by the gates
// of curEventVersion: 0, 46, 55, or for readJobChunk the error of the host
// list expansion.  What was read before a failure stays for the release.
int readJobChunk(char *cursor, jobChunkLog *rec);
int readCpuProfileStatus(char *cursor, cpuProfileLog *rec);
// Writers of the bodies and the line end: 0, or 54 for a failed write (the
// line end included) or a missing list.
int writeJobChunk(FILE *fp, const jobChunkLog *rec);
int writeCpuProfileStatus(FILE *fp, const cpuProfileLog *rec);
// Releases the member ids and both host lists, clearing pointers and counts.
void freeJobChunkLog(jobChunkLog *rec);
// The release of the release table.
void freeJobChunkLogRec(logRec *rec);
