// The record of a job forced to run on named hosts (JOB_FORCE), with the
// results of the same request forwarded to remote clusters.
#pragma once

#include <cstdint>
#include <cstdio>

#include "batchlib/records/rmt_job_ctrl.h"

struct logRec;

// JOB_FORCE.
struct jobForceLog {
    std::int32_t userId;
    std::int32_t numExecHosts;
    char **execHosts;  // numExecHosts owned names
    std::int32_t jobId;
    std::int32_t idx;
    std::int32_t options;
    char userName[60];             // looked up from userId on lines of version 4 or older
    char *forceText;               // 0 to 512 characters; null before version 4.2 and after
    std::int32_t rmtJobCtrlStage;  // -1 before version 9.1
    std::int32_t numRmtCtrl;
    rmtJobCtrlRec *rmtCtrlList;
};

// Most characters of forceText.
constexpr int JOB_FORCE_TEXT_MAX = 512;

// Reads the body after the head into a cleared record, by the gates of
// curEventVersion: 0, 46 (diagnostic appended to eventErrMsg), 55, 53 when
// the user name of a line of version 4 or older cannot be looked up
// (logged), or the result of the host-list expansion or the sub-record
// reader.  What was read stays for the record's release.
int readJobForce(char *cursor, jobForceLog *rec);
// Writes the body and the line end in the newest layout: 0, 54 (also for an
// absent forceText), or the result of the sub-record writer; the line is
// then left partial.
int writeJobForce(FILE *fp, const jobForceLog *rec);
// The release of the release table.
void freeJobForceLogRec(logRec *rec);
