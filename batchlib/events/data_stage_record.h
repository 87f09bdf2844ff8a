// The record of a step of a job's data staging (JOB_DATA_STAGE): the step's
// identity and state, the transfer job, and by state either the staging
// request (state 2: hosts, user, sizes and scripts) or the staged input
// files (state 3).
#pragma once

#include <cstdint>
#include <cstdio>

#include "batchlib/records/job_info.h"

struct logRec;

struct jobDataStageLog {
    std::int32_t jobId;
    std::int32_t idx;
    std::int32_t id;  // the staging step
    std::int32_t flags;
    std::int32_t state;   // 2 and 3 choose the optional parts
    std::int32_t nHosts;  // state 2
    char **hosts;
    char *userName;
    std::int64_t minSize;
    std::int64_t size;
    char *stageInCmd;
    char *stageOutCmd;
    std::int64_t stageJobId;  // the transfer job
    std::int32_t stageJobExitStatus;
    std::int32_t exitStatus;
    std::int32_t nStinFile;  // state 3
    ::stinFile *stinFile;
};

// Reads the body after the head into a cleared record: 0, 46 (diagnostic in
// eventErrMsg), 55, or the result of expandLogHostList.  What was read stays
// for the release.
int readJobDataStage(char *cursor, jobDataStageLog *rec);
// Writes the body and the line end: 0 or 54 (the line is then left partial).
int writeJobDataStage(FILE *fp, const jobDataStageLog *rec);
// Releases the heap members, setting pointers to null and counts to 0;
// nothing for null.
void freeDataStageLog(jobDataStageLog *rec);
// The release of the release table.
void freeDataStageLogRec(logRec *rec);
