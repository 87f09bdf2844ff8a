// The records of a job's checkpoint (CHKPNT) and of a request to migrate a
// job (MIG).
#pragma once

#include <cstdint>
#include <cstdio>

struct logRec;

// CHKPNT.
struct chkpntLog {
    std::int32_t jobId;
    std::int64_t period;  // 32 bits on the line
    std::int32_t pid;
    std::int32_t ok;
    std::int32_t flags;
    std::int32_t idx;  // 0 before version 3.1
    char *srcCluster;  // "" before version 9.1
    std::int64_t srcJobId;
    char *dstCluster;
    std::int64_t dstJobId;
};

// MIG.  The line carries sig1Flags and acAction before the cluster fields.
struct migLog {
    std::int32_t jobId;
    std::int32_t numAskedHosts;
    char **askedHosts;    // numAskedHosts owned names; null when none
    std::int32_t userId;  // -1 before version 2.2
    std::int32_t idx;     // 0 before version 3.1
    char userName[60];    // looked up from userId on lines of version 4 or older
    char *srcCluster;     // "" before version 9.1
    std::int64_t srcJobId;
    char *dstCluster;
    std::int64_t dstJobId;
    std::int32_t sig1Flags;  // 0 before version 8
    std::int32_t acAction;   // -1 before version 8
    char *acActionStr;       // "" before version 9.12
};

// Readers of the bodies after the head into cleared records, by the gates of
// curEventVersion: 0, 46 (diagnostic appended to eventErrMsg), 55, or for
// MIG 53 when the user name of a line of version 4 or older cannot be
// looked up (logged).  What was read stays for the record's release.
int readCheckpoint(char *cursor, chkpntLog *rec);
int readmig(char *cursor, migLog *rec);
// Writers of the bodies and the line end in the newest layout: 0 or 54 (also
// for an absent string; the line is then left partial).
int writeCheckpoint(FILE *fp, const chkpntLog *rec);
int writeMig(FILE *fp, const migLog *rec);
// Releases the heap members of a MIG body; nothing for a null body.
void freeMigLog(migLog *rec);
// The releases of the release table.
void freeChkpntLogRec(logRec *rec);
void freeMigLogRec(logRec *rec);
