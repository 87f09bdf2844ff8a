// The records of the master daemon's start (QHB_START), stop (QHB_DIE) and
// event-file switch (LOG_SWITCH).  Their strings are inline: nothing to
// release.
#pragma once

#include <cstdint>
#include <cstdio>

struct qhbStartLog {
    char master[64];   // 0 to 63 characters
    char cluster[40];  // 0 to 39 characters
    std::int32_t numHosts;
    std::int32_t numQueues;
};

struct qhbDieLog {
    char master[64];  // 0 to 63 characters
    std::int32_t numRemoveJobs;
    std::int32_t exitCode;
    char message[512];               // 0 to 511 characters; "" before version 6
    std::int32_t numHostStautsLogs;  // 0 before version 9.111; no entries follow
};

struct logSwitchLog {
    std::int32_t lastJobId;
};

// Readers of the bodies after the head, into cleared records: 0, 46 (the
// diagnostic appended to eventErrMsg) or 55.
int readQhbStart(char *cursor, qhbStartLog *rec);
int readQhbDie(char *cursor, qhbDieLog *rec);
int readLogSwitch(char *cursor, logSwitchLog *rec);

// Writers of the bodies and the line end: 0, or 54 at the first failed
// output (the line end included).
int writeQhbStart(FILE *fp, const qhbStartLog *rec);
int writeQhbDie(FILE *fp, const qhbDieLog *rec);
int writeLogSwitch(FILE *fp, const logSwitchLog *rec);
