// The records of a job's requeue (JOB_REQUEUE), clean-up (JOB_CLEAN) and
// exception (JOB_EXCEPTION).
#pragma once

#include <cstdint>
#include <cstdio>

#include "batchlib/records/index_range.h"

struct logRec;

struct requeueLog {
    std::int32_t jobId;
    std::int32_t idx;        // 0 before version 3.1
    std::int32_t jobStatus;  // 0 before version 9.13
};

struct jobCleanLog {
    std::int32_t jobId;
    std::int32_t idx;
    indexRangeList ranges;  // one block; empty before version 10.1
};

struct jobExceptionLog {
    std::int32_t jobId;
    std::int32_t execptMask;
    std::int32_t actMask;
    std::int64_t timeEvent;  // 32 bits on the line
    std::int32_t exceptInfo;
    std::int32_t idx;
};

// Readers of the bodies after the head into cleared records, by the gates of
// curEventVersion: 0, 46, or (JOB_CLEAN) the range list reader's result.
int readRequeue(char *cursor, requeueLog *rec);
int readJobClean(char *cursor, jobCleanLog *rec);
int readJobException(char *cursor, jobExceptionLog *rec);
// Writers of the bodies and the line end: 0, or 54.
int writeRequeue(FILE *fp, const requeueLog *rec);
int writeJobClean(FILE *fp, const jobCleanLog *rec);
int writeJobException(FILE *fp, const jobExceptionLog *rec);
// The release of JOB_CLEAN records in the release table: the range block.
void freeJobCleanLogRec(logRec *rec);
