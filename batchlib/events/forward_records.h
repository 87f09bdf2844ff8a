// The records of jobs passed between clusters: JOB_FORWARD, JOB_ACCEPT,
// JOB_ACCEPTACK and JOB_STAT_ACK.
#pragma once

#include <cstdint>
#include <cstdio>

struct logRec;

struct jobForwardLog {
    std::int32_t jobId;
    char *cluster;               // heap
    std::int32_t numReserHosts;  // hosts held, after the expansion
    char **reserHosts;           // heap; null when none
    std::int32_t idx;
    std::int32_t jobRmtAttr;
    char *srcCluster;  // heap; "" when none
    std::int64_t srcJobId;
    std::int64_t dstJobId;
    char *effectiveResReq;  // heap; "" when none
    std::int32_t ineligiblePendingTime;
};

struct jobAcceptLog {
    std::int32_t jobId;
    std::int64_t remoteJid;
    char *cluster;  // heap
    std::int32_t idx;
    std::int32_t jobRmtAttr;
    char *dstCluster;  // heap; "" when none
    std::int64_t dstJobId;
};

struct jobAcceptAckLog {
    std::int32_t jobId;
    std::int32_t idx;
    std::int32_t jobRmtAttr;
    char *srcCluster;  // heap
    std::int64_t srcJobId;
    char *dstCluster;  // heap
    std::int64_t dstJobId;
};

struct statusAckLog {
    std::int32_t jobId;
    std::int32_t statusNum;
    std::int32_t idx;
    char *srcCluster;  // heap; "" when none
    std::int64_t srcJobId;
    char *dstCluster;  // heap; "" when none
    std::int64_t dstJobId;
};

// Readers of the bodies after the head into cleared records, by the gates of
// curEventVersion: 0, 46, 55, or (JOB_FORWARD) the host-list expansion's
// result.  What was read before a failure stays for the release.
int readJobForward(char *cursor, jobForwardLog *rec);
int readJobAccept(char *cursor, jobAcceptLog *rec);
int readJobAcceptAck(char *cursor, jobAcceptAckLog *rec);
int readStatusAck(char *cursor, statusAckLog *rec);

// Writers of the bodies and the line end: 0, or 54 for a failed output or a
// missing string (effectiveResReq may be missing: it is written as "").
int writeJobForward(FILE *fp, const jobForwardLog *rec);
int writeJobAccept(FILE *fp, const jobAcceptLog *rec);
int writeJobAcceptAck(FILE *fp, const jobAcceptAckLog *rec);
int writeStatusAck(FILE *fp, const statusAckLog *rec);

// Releases of the heap members, pointers cleared.
void freeJobForwardLogRec(logRec *rec);    // JOB_FORWARD
void freeJobAcceptLogRec(logRec *rec);     // JOB_ACCEPT
void freeStatusAckLogRec(logRec *rec);     // JOB_STAT_ACK
void freeJobAcceptAckLogRec(logRec *rec);  // JOB_ACCEPTACK
