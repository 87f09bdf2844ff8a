// The records of a job switched to another queue (JOB_SWITCH), of job-array
// elements switched by index ranges (JOB_SWITCH2) and of a job moved inside
// its queue (JOB_MOVE), with the results of the same operation forwarded to
// remote clusters.
#pragma once

#include <cstdint>
#include <cstdio>

#include "batchlib/records/index_range.h"
#include "batchlib/records/rmt_job_ctrl.h"

struct logRec;

struct jobSwitchLog {
    std::int32_t userId;
    std::int32_t jobId;
    char queue[60];  // 1 to 59 characters
    std::int32_t idx;
    char userName[60];  // looked up from userId on lines of version 4 or older
    char *srcCluster;
    std::int64_t srcJobId;
    char *dstCluster;
    std::int64_t dstJobId;
    std::int32_t rmtJobCtrlStage;  // -1 when the line has none
    std::int32_t numRmtCtrlResult;
    rmtJobCtrlRec *rmtCtrlResult;
    ::indexRangeList indexRangeList;  // three arrays; empty before version 10.1
};

struct jobSwitch2Log {
    std::int32_t userId;
    std::int32_t jobId;
    char queue[60];
    char userName[60];
    std::int32_t indexRangeCnt;
    std::int32_t *indexRangeStart;
    std::int32_t *indexRangeEnd;
    std::int32_t *indexRangeStep;
    char *srcCluster;
    std::int64_t srcJobId;
    char *dstCluster;
    std::int64_t dstJobId;
    std::int32_t rmtJobCtrlStage;
    std::int32_t numRmtCtrlResult;
    rmtJobCtrlRec *rmtCtrlResult;
};

struct jobMoveLog {
    std::int32_t userId;
    std::int32_t jobId;
    std::int32_t position;
    std::int32_t base;
    std::int32_t idx;
    char userName[60];
    std::int32_t rmtJobCtrlStage;
    std::int32_t numRmtCtrlResult;
    rmtJobCtrlRec *rmtCtrlResult;
    ::indexRangeList indexRangeList;  // three arrays; empty before version 10.1
    std::int32_t numRmtCtrlResult2;
    rmtJobCtrlRangeRec *rmtCtrlResult2;
    std::int32_t ext101Value;  // the line's last value from 10.1; 0 when absent
};

// Readers of the bodies after the head, by the gates of curEventVersion.
// readJobSwitch and readJobMove take cleared records; readJobSwitch2 clears
// its own.  0, 46, 55, 53 when the user name of a line of version 4 or older
// cannot be looked up (logged, no diagnostic), or the result of a sub-record
// reader.  What was read stays for the record's release.
int readJobSwitch(char *cursor, jobSwitchLog *rec);
int readJobSwitch2(char *cursor, jobSwitch2Log *rec);
int readJobMove(char *cursor, jobMoveLog *rec);
// Writers of the bodies and the line end in the newest layout: 0, 54, or the
// result of a sub-record or range list writer (the line is then left
// partial).
int writeJobSwitch(FILE *fp, const jobSwitchLog *rec);
int writeJobSwitch2(FILE *fp, const jobSwitch2Log *rec);
int writeJobMove(FILE *fp, const jobMoveLog *rec);
// The releases of the release table.
void freeJobSwitchLogRec(logRec *rec);
void freeJobSwitch2LogRec(logRec *rec);
void freeJobMoveLogRec(logRec *rec);
