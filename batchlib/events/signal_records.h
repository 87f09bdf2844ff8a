// The records of a signal request for a job (JOB_SIGNAL) and of the action
// taken on a job for a signal (JOB_SIGACT), with the results of the same
// control forwarded to remote clusters.
#pragma once

#include <cstdint>
#include <cstdio>

#include "baselib/runtime/str_util.h"
#include "batchlib/records/index_range.h"
#include "batchlib/records/rmt_job_ctrl.h"

struct logRec;

// JOB_SIGNAL.  The line carries jobId before userId.
struct signalLog {
    std::int32_t userId;  // -1 when none
    std::int32_t jobId;
    char *signalSymbol;
    std::int32_t runCount;
    std::int32_t idx;   // 0 before version 3.1
    char userName[60];  // looked up from userId on lines of version 4 or older
    char *srcCluster;   // "" before version 9.1
    std::int64_t srcJobId;
    char *dstCluster;
    std::int64_t dstJobId;
    ::indexRangeList indexRangeList;  // one block; empty before version 10.1
    std::int32_t jStatus;
    std::int32_t numkvs;
    keyVal *kvs;  // numkvs pairs of owned texts
};

// JOB_SIGACT.  The line carries actStatus with the leading numbers.
struct jobSigactLog {
    std::int32_t jobId;
    std::int64_t period;  // 32 bits on the line
    std::int32_t pid;
    std::int32_t jStatus;
    std::int32_t reasons;
    std::int32_t flags;
    char *signalSymbol;
    std::int32_t actStatus;
    std::int32_t idx;
    std::int32_t rmtJobCtrlStage;  // -1 before version 9.1
    std::int32_t numRmtCtrlResult;
    rmtJobCtrlRec *rmtCtrlResult;
};

// Readers of the bodies after the head into cleared records, by the gates of
// curEventVersion: 0, 46 (diagnostic appended to eventErrMsg), 55, 53 when
// the user name of a line of version 4 or older cannot be looked up
// (logged), or the result of a range list or sub-record reader.  What was
// read stays for the record's release.
int readJobSignal(char *cursor, signalLog *rec);
int readJobSigact(char *cursor, jobSigactLog *rec);
// Writers of the bodies and the line end in the newest layout: 0, 54 (also
// for an absent string), or the result of the range list or sub-record
// writer; the line is then left partial.
int writeJobSignal(FILE *fp, const signalLog *rec);
int writeJobSigact(FILE *fp, const jobSigactLog *rec);
// The releases of the release table.
void freeSignalLogRec(logRec *rec);
void freeJobSigactLogRec(logRec *rec);
