// The per-host batch daemon's status records: a job status it reported
// (QND_JOB_STATUS) and one it had not reported yet (QND_UNREPORTED_STATUS).
#pragma once

#include <cstdint>
#include <cstdio>

#include "baselib/runtime/zqv_rusage.h"
#include "baselib/xdr/rusage_xdr.h"
#include "batchlib/events/job_status_record.h"

struct logRec;

struct qndJobStatusLog {
    std::int32_t jobId;
    std::int32_t jStatus;  // 0x20 EXIT, 0x40 DONE
    std::int32_t reasons;
    std::int32_t subreasons;
    std::int32_t actPid;
    std::int32_t actValue;
    std::int64_t actPeriod;  // 32 bits on the line
    std::int32_t actFlags;
    std::int32_t actStatus;
    std::int32_t actReasons;
    std::int32_t actSubReasons;
    std::int32_t idx;
    std::int32_t sigValue;  // -65535 up to version 5
    std::int32_t exitInfo;
    std::int32_t numhRusage;
    hostRusage *hRusage;  // names and figures only, no pairs
    std::int32_t ext913First;
    std::int32_t ext913Int1;
    std::int32_t ext913Int2;
    std::int64_t ext913Wide1;  // 32 bits on the line
    std::int64_t ext913Wide2;
    std::int32_t ext101Int1;
    std::int32_t ext101Int2;  // -1 when the block is short
    std::int32_t ext101Int3;
};

struct unreportedStatusLog {
    std::int32_t jobId;
    std::int32_t actPid;
    std::int32_t jobPid;
    std::int32_t jobPGid;
    std::int32_t newStatus;  // 0x20 EXIT, 0x40 DONE
    std::int32_t reason;
    std::int32_t subreasons;
    ::zqvRusage zqvRusage;
    std::int32_t execUid;
    std::int32_t exitStatus;
    char *execCwd;
    char *execHome;
    char *execUsername;
    std::int32_t msgId;
    jRusage runRusage;  // mem, swap, utime, stime, the processes and groups
    std::int32_t sigValue;
    std::int32_t actStatus;
    std::int32_t seq;
    std::int32_t idx;
    std::int32_t exitInfo;
    std::int32_t numhRusage;
    hostRusage *hRusage;  // finished jobs only, with their pairs
    std::int32_t maxMem;
    std::int32_t avgMem;
    char *outdir;
};

// The per-host daemon's status sent without waiting for the answer
// (QND_ASYNC_JOB_STATUS_REQ), the answer (QND_ASYNC_JOB_STATUS_REPLY) and
// its acceptance of a job start (QND_JOB_START_ACCEPT).
struct qndAsyncStatusReqLog {
    std::int32_t reqType;
    std::int32_t seqno;
    std::int64_t timestamp;  // 32 bits on the line
    std::int32_t jobId;
    std::int32_t idx;
    std::int32_t actPid;
    std::int32_t jobPid;
    std::int32_t jobPGid;
    std::int32_t newStatus;
    std::int32_t reason;
    std::int32_t subreasons;
    ::zqvRusage zqvRusage;
    std::int32_t execUid;
    std::int32_t exitStatus;
    char *execCwd;
    char *execHome;
    char *execUsername;
    std::int32_t msgId;
    std::int32_t actStatus;
    std::int32_t sigValue;
    std::int32_t seq;
    jRusage runRusage;
    std::int32_t exitInfo;
    std::int32_t numhRusage;
    hostRusage *hRusage;  // finished jobs only, no pairs
    std::int32_t maxMem;
    std::int32_t avgMem;
    std::int32_t resizeEvent;
    char *outdir;
    char *additionalInfo;
    std::int32_t extra1;  // 0 before version 10.1
    std::int64_t extra2;  // 32 bits on the line
};

struct qndAsyncStatusReplyLog {
    std::int32_t jobId;
    std::int32_t idx;
    std::int32_t reqType;
    std::int32_t seqno;
    std::int32_t replycode;
};

struct qndJobStartAcceptLog {
    std::int32_t jobId;
    std::int32_t jobPid;
    std::int32_t jobPGid;
    std::int32_t idx;
    std::int32_t extra1;  // 0 before version 10.1 or when absent
    std::int64_t extra2;  // 32 bits on the line
};

// Readers of the bodies after the head into cleared records, by the gates
// of curEventVersion: 0, 46 or 55.  readQndJobStatus takes a line that ends
// early from the host count on as a whole record with the later fields at
// their defaults.  A host name of 64 characters or more is a bad entry.
int readQndJobStatus(char *cursor, qndJobStatusLog *rec);
int readUnreportedStatus(char *cursor, unreportedStatusLog *rec);
int readQndAsyncStatusReq(char *cursor, qndAsyncStatusReqLog *rec);
int readQndAsyncStatusReply(char *cursor, qndAsyncStatusReplyLog *rec);
int readQndJobStartAccept(char *cursor, qndJobStartAcceptLog *rec);
// Writers of the bodies and the line end: 0 or 54.  Host entries are
// written in the order host, utime, stime, mem, swap, for a finished job
// and only those with a name.
int writeQndJobStatus(FILE *fp, const qndJobStatusLog *rec);
int writeUnreportedStatus(FILE *fp, const unreportedStatusLog *rec);
int writeQndAsyncStatusReq(FILE *fp, const qndAsyncStatusReqLog *rec);
int writeQndAsyncStatusReply(FILE *fp, const qndAsyncStatusReplyLog *rec);
int writeQndJobStartAccept(FILE *fp, const qndJobStartAcceptLog *rec);
// The releases of the release table.
void freeQndJobStatusLogRec(logRec *rec);
void freeUnreportedStatusLogRec(logRec *rec);
void freeQndAsyncStatusReqLogRec(logRec *rec);
