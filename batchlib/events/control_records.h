// The control records of queues (QUEUE_CTRL), hosts (HOST_CTRL), hosts of a
// host group (EVENT_HGHOST_CTRL) and host closure locks
// (HOST_CLOSURE_LOCK_ID_CTRL).  Only the lock identifiers are on the heap.
#pragma once

#include <cstdint>
#include <cstdio>

struct logRec;

struct queueCtrlLog {
    std::int32_t opCode;
    char queue[60];  // 1 to 59 characters
    std::int32_t userId;
    char userName[60];  // 1 to 59 characters
    char message[512];  // 0 to 511 characters
};

struct hostCtrlLog {
    std::int32_t opCode;
    char host[64];  // 0 to 63 characters
    std::int32_t userId;
    char userName[60];
    char message[512];
};

struct hgHostCtrlLog {
    std::int32_t opCode;
    char host[64];     // 0 to 63 characters
    char grpname[64];  // 0 to 63 characters
    std::int32_t userId;
    char userName[60];
    char message[512];
};

struct hostClosureLockLog {
    char host[64];  // 0 to 63 characters
    std::int32_t opCode;
    std::int32_t numLockIds;
    char **lockIds;  // heap, numLockIds owned strings; null when none
    std::int32_t userId;
    char userName[60];  // 1 to 59 characters
    char message[512];  // 0 to 511 characters
};

// Readers of the bodies after the head, by the gates of curEventVersion:
// 0, 46, 53 (the user-name look-up of lines of version 4 and older failed,
// logged) or 55.
int readQueueCtrl(char *cursor, queueCtrlLog *rec);
int readHostCtrl(char *cursor, hostCtrlLog *rec);
int readHgHostCtrl(char *cursor, hgHostCtrlLog *rec);
// Clears the record and reads it (no gates): 0, 46 (also for a missing text
// or record) or 55.  Identifiers read before a failure stay for the release.
int readHostClosureLock(char *cursor, hostClosureLockLog *rec);

// Writers of the bodies and the line end: 0, or 54 at the first failed output
// (or a missing lock identifier).
int writeQueueCtrl(FILE *fp, const queueCtrlLog *rec);
int writeHostCtrl(FILE *fp, const hostCtrlLog *rec);
int writeHgHostCtrl(FILE *fp, const hgHostCtrlLog *rec);
int writeHostClosureLock(FILE *fp, const hostClosureLockLog *rec);

// Releases the lock identifiers and their array, clearing the pointers;
// numLockIds stays.  Nothing for null.
void freeHostClosureLock(hostClosureLockLog *rec);
// The release of HOST_CLOSURE_LOCK_ID_CTRL records in the release table.
void freeHostClosureLockLogRec(logRec *rec);
