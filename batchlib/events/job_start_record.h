// The job start family of event records: JOB_START, PRE_EXEC_START and
// JOB_ROUTE (one body, jobStartLog), JOB_START_ACCEPT and JOB_EXECUTE; their
// readers, writers and release routines.
//
// JOB_START body as written (newest layout), each field behind one blank:
//   jobId jStatus jobPid jobPGid hostFactor(%3.1f) execHosts(host list)
//   "queuePreCmd" "queuePostCmd" jFlags "userGroup" idx "additionalInfo"
//   duration4PreemptBackfill jFlags2 "effectiveResReq" "srcCluster"
//   srcJobId "dstCluster" dstJobId num_network {"networkID" num_window}
//   "affinity" nextStatusNo v912Int allocSlots(0 or host list)
//   v101Int1..3 v101Long1..3(low 32 bits) numStorageInfo {"text"}
//   numkvs {"key" "value"} numExcludeUsrGroups {"group"}
//
// Records read here own every string, array and the affinity allocation;
// freeJobStartLog (and freeLogRec for the event types) releases them.
#pragma once

#include <cstdint>
#include <cstdio>

struct affinityJobData;
struct keyVal;

// One network entry of a start record.
struct jobNetworkEnt {
    char *networkID;
    std::int32_t num_window;
};

struct jobStartLog {
    std::int32_t jobId;
    std::int32_t jStatus;
    std::int32_t jobPid;
    std::int32_t jobPGid;
    float hostFactor;
    std::int32_t numExHosts;
    char **execHosts;
    char *queuePreCmd;
    char *queuePostCmd;
    std::int32_t jFlags;
    char *userGroup;
    std::int32_t idx;
    char *additionalInfo;
    std::int32_t duration4PreemptBackfill;
    std::int32_t jFlags2;
    char *effectiveResReq;
    char *srcCluster;
    std::int64_t srcJobId;
    char *dstCluster;
    std::int64_t dstJobId;
    std::int32_t num_network;
    jobNetworkEnt *networks;
    affinityJobData *affinity;  // absent for no allocation
    std::int32_t nextStatusNo;
    std::int32_t v912Int;
    std::int32_t numAllocSlots;
    char **allocSlots;
    std::int32_t v101Int1;
    std::int32_t v101Int2;
    std::int32_t v101Int3;
    std::int64_t v101Long1;  // the line carries 32 bits
    std::int64_t v101Long2;
    std::int64_t v101Long3;
    std::int32_t numStorageInfo;
    char **storageInfo;  // a slot of an empty text is absent
    std::int32_t numkvs;
    keyVal *kvs;
    char **excludeUsrGroups;
    std::int32_t numExcludeUsrGroups;
};

struct jobStartAcceptLog {
    std::int32_t jobId;
    std::int32_t jobPid;
    std::int32_t jobPGid;
    std::int32_t idx;
    char *srcCluster;
    std::int64_t srcJobId;
    char *dstCluster;
    std::int64_t dstJobId;
    std::int32_t nextStatusNo;
};

struct jobExecuteLog {
    std::int32_t jobId;
    std::int32_t execUid;
    char *execHome;
    char *execCwd;
    std::int32_t jobPGid;
    char *execUsername;
    std::int32_t jobPid;
    std::int32_t idx;
    char *additionalInfo;
    std::int32_t SLAscaledRunLimit;
    std::int32_t position;
    char *execRusage;
    std::int32_t duration4PreemptBackfill;
    char *srcCluster;
    std::int64_t srcJobId;
    char *dstCluster;
    std::int64_t dstJobId;
    char *outdir;
    std::int32_t nextStatusNo;
    std::int32_t numStorageInfo;
    char **storageInfo;
};

// ---- Readers ----
// Each reads a body (the text after the line head) into a cleared record
// under the gates of curEventVersion; 0, 46 (diagnostic in eventErrMsg, or
// a log line where the reader says so) or 55.  After a failure the record
// holds what was read, for its release routine.

int readJobStart(char *cursor, jobStartLog *rec);
// The same, and *end (when not null) is set to the first character after
// the start fields, also after a failure: the place where a body that
// embeds the start record goes on.
int readJobStartEnd(char *cursor, jobStartLog *rec, char **end);
int readJobStartAccept(char *cursor, jobStartAcceptLog *rec);
int readJobExecute(char *cursor, jobExecuteLog *rec);

// ---- Writers ----
// Write the body behind the caller's head; 0 or 54 (what was written stays).

// The start fields; eol nonzero ends the line.  A slot allocation equal to
// the execution hosts, name by name, is written as the single number 0.
int writeJobStart(FILE *fp, const jobStartLog *rec, int eol);
int writeJobStartFields(FILE *fp, const jobStartLog *rec, int eol);
int writeJobStartAccept(FILE *fp, const jobStartAcceptLog *rec);
int writeJobExecute(FILE *fp, const jobExecuteLog *rec);

// ---- Release ----
// Release every owned member and clear its pointer; num_network,
// numStorageInfo, numkvs and numExcludeUsrGroups become 0, the other
// numbers stay.  Nothing for null.
void freeJobStartLog(jobStartLog *rec);
void freeJobStartAcceptLog(jobStartAcceptLog *rec);
void freeJobExecuteLog(jobExecuteLog *rec);
