// The job message records JOB_MSG and JOB_MSG_ACK: one body and one layout.
#pragma once

#include <cstdint>
#include <cstdio>

struct logRec;

struct jobMsgLog {
    std::int32_t userId;
    std::int32_t jobId;
    std::int32_t msgId;
    std::int32_t type;
    char *src;         // heap
    char *dest;        // heap
    char *msg;         // heap
    std::int32_t idx;  // 0 before version 3.1
};
using jobMsgAckLog = jobMsgLog;

// Readers of the body after the head into a cleared record: 0, 46 or 55;
// strings read before a failure stay for the release.
int readJobMsg(char *cursor, jobMsgLog *rec);
int readJobMsgAck(char *cursor, jobMsgAckLog *rec);
// Writers of the body and the line end: 0, or 54 for a failed output or a
// missing string.
int writeJobMsg(FILE *fp, const jobMsgLog *rec);
int writeJobMsgAck(FILE *fp, const jobMsgAckLog *rec);
// Releases the three strings, clearing their pointers.
void freeJobMsgLog(jobMsgLog *rec);
// The release of both types in the release table.
void freeJobMsgLogRec(logRec *rec);
