// The records of what is set on or posted to a job: a job attribute (the
// port of JOB_ATTR_SET), a message posted under a message index
// (JOB_EXT_MSG) and data attached under such an index as a file
// (JOB_ATTA_DATA, which shares the message's body record).
#pragma once

#include <cstdint>
#include <cstdio>

struct logRec;

struct jobSetAttrLog {
    std::int32_t jobId;
    std::int32_t idx;
    std::int32_t uid;
    std::int32_t port;
};

// JOB_ATTA_DATA uses jobId, idx, msgIdx, dataSize, dataStatus and fileName
// and leaves the rest cleared.
struct jobExternalMsgLog {
    std::int32_t jobId;
    std::int32_t idx;
    std::int32_t msgIdx;
    char *desc;  // heap (JOB_EXT_MSG)
    std::int32_t userId;
    std::int32_t dataSize;
    std::int64_t postTime;  // the line carries its low 32 bits
    std::int32_t dataStatus;
    char *fileName;     // heap (JOB_ATTA_DATA)
    char userName[60];  // 1 to 59 characters
    // Option bits; the bit EXT_MSG_NOTIFY_LEVEL marks, on the line only,
    // that notify_level follows, and never survives in a record.
    std::int32_t options;
    std::int32_t nextStatusNo;  // -1 before version 9.11
    std::int32_t notify_level;  // -1 when the line has none
};
using jobAttaDataLog = jobExternalMsgLog;

// The option bit of a message that announces notify_level on the line.
constexpr std::int32_t EXT_MSG_NOTIFY_LEVEL = 4;

// Readers of the bodies after the head into cleared records, by the gates
// of curEventVersion: 0, 46 or 55, and for readJobExternalMsg 53 when the
// user name of a line of version 4 or older cannot be looked up (logged).
// Strings read before a failure stay for the release.
int readJobSetAttr(char *cursor, jobSetAttrLog *rec);
int readJobExternalMsg(char *cursor, jobExternalMsgLog *rec);
int readJobAttaData(char *cursor, jobAttaDataLog *rec);
// Writers of the bodies and the line end in the newest layout: 0, or 54 for
// a failed write (the line end included) or a missing string.
// writeJobExternalMsg clears the notify-level bit in the caller's record
// once notify_level is written.
int writeJobSetAttr(FILE *fp, const jobSetAttrLog *rec);
int writeJobExternalMsg(FILE *fp, jobExternalMsgLog *rec);
int writeJobAttaData(FILE *fp, const jobAttaDataLog *rec);
// Release the heap strings, clearing their pointers.
void freeJobExternalMsgLog(jobExternalMsgLog *rec);
// The releases of the release table (JOB_EXT_MSG: desc; JOB_ATTA_DATA:
// fileName).
void freeJobExternalMsgLogRec(logRec *rec);
void freeJobAttaDataLogRec(logRec *rec);
