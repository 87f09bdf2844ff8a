// The records of a migration that timed out (MIG_TIMEOUT) and of a parallel
// job's fan-out information (JOB_FANOUT_INFO), whose body is the fan-out
// record in its own text form.
#pragma once

#include <cstdint>
#include <cstdio>

#include "batchlib/rexec/fanout_record.h"

struct logRec;

// MIG_TIMEOUT: " <jobId> <idx>".  Owns nothing.
struct migTimeoutLog {
    std::int32_t jobId;
    std::int32_t idx;
};

// JOB_FANOUT_INFO: the fan-out record; its host specification is owned.
using jobFanoutInfoLog = jobFanoutLog;

// Readers of the bodies after the head: 0, or 46 with a diagnostic for
// MIG_TIMEOUT and without one for JOB_FANOUT_INFO (whose serialiser logs its
// own failure and releases what it allocated; 55 when its memory ran out).
int readMigTimeout(char *cursor, migTimeoutLog *rec);
int readJobFanoutInfo(char *cursor, jobFanoutInfoLog *rec);
// Writers of the bodies and the line end: 0 or 54.
int writeMigTimeout(FILE *fp, const migTimeoutLog *rec);
int writeJobFanoutInfo(FILE *fp, const jobFanoutInfoLog *rec);
// The release of the release table: the fan-out host specification.
void freeJobFanoutInfoLogRec(logRec *rec);
