// The records of a running job's allocation change: the resize request
// (JOB_RESIZE_REQUEST), the notification steps (JOB_RESIZE_NOTIFY_START,
// _ACCEPT, _DONE), a cancelled resize (JOB_RESIZE_CANCEL), a release of part
// of the allocation (JOB_RESIZE_RELEASE) and the resize itself (JOB_RESIZE).
//
// Host lists are a count and that many quoted names ("<n>*<name>" entries
// when the writer joins repeated names); readers expand them.  Records read
// here own every string, array, affinity allocation and trigger; what a
// failed read stored stays for the release.
#pragma once

#include <cstdint>
#include <cstdio>

struct affinityJobData;
struct logRec;

struct jobResizeRequestLog {
    std::int32_t jobId;
    std::int32_t idx;
    std::int32_t options;
    std::int32_t userId;
    char *userName;
    char *resizeNotifyCmd;  // the command to run on notification
    std::int32_t min;
    std::int32_t max;
    std::int32_t nextStatusNo;
};

struct jobResizeNotifyStartLog {
    std::int32_t jobId;
    std::int32_t idx;
    std::int32_t notifyId;
    std::int32_t numResizeHosts;
    char **resizeHosts;
    std::int32_t flags;                 // 0 before 9.1
    std::int32_t nextStatusNo;          // -1 before 9.11
    std::int32_t numResizeHosts4Slots;  // one entry per slot; none before 9.13
    char **resizeHosts4Slots;
};

struct jobResizeNotifyAcceptLog {
    std::int32_t jobId;
    std::int32_t idx;
    std::int32_t notifyId;
    std::int32_t resizeNotifyCmdPid;
    std::int32_t resizeNotifyCmdPGid;
    std::int32_t status;
    std::int32_t nextStatusNo;  // -1 before 9.11
};

struct jobResizeNotifyDoneLog {
    std::int32_t jobId;
    std::int32_t idx;
    std::int32_t notifyId;
    std::int32_t status;
    std::int32_t nextStatusNo;  // -1 before 9.11
};

struct jobResizeCancelLog {
    std::int32_t jobId;
    std::int32_t idx;
    std::int32_t userId;
    char *userName;
    std::int32_t nextStatusNo;  // -1 before 9.11
};

struct jobResizeReleaseLog {
    std::int32_t jobId;
    std::int32_t idx;
    std::int32_t reqId;
    std::int32_t options;
    std::int32_t userId;
    char *userName;
    char *resizeNotifyCmd;
    std::int32_t numResizeHosts;  // the hosts released
    char **resizeHosts;
    affinityJobData *affinity;          // none for no allocation or before 9.11
    std::int32_t nextStatusNo;          // -1 before 9.11
    std::int32_t numResizeHosts4Slots;  // one entry per slot; none before 9.13
    char **resizeHosts4Slots;
};

// What triggered a resize: three numbers that the record only carries.
struct jobResizeTrigger {
    std::int32_t value[3];
};

struct jobResizeLog {
    std::int32_t jobId;
    std::int32_t idx;
    std::int64_t startTime;
    std::int32_t userId;
    char userName[60];  // 1 to 59 characters
    std::int32_t resizeType;
    std::int64_t lastResizeStartTime;
    std::int64_t lastResizeFinishTime;
    std::int32_t numExecHosts;  // the job's execution hosts after the resize
    char **execHosts;
    std::int32_t numResizeHosts;  // the hosts the resize concerns
    char **resizeHosts;
    affinityJobData *affinity;  // none for no allocation or before 9.11
    char **allocSlots;          // one host name per slot; none before 9.13
    std::int32_t numAllocSlots;
    char **resizeSlots;  // the slots the resize concerns
    std::int32_t numResizeSlots;
    std::int32_t hasTrigger;
    jobResizeTrigger *trigger;  // present when hasTrigger is not 0
};

// Readers of the bodies after the head, by the gates of curEventVersion, on
// cleared records: 0, 46 (diagnostic in eventErrMsg), 55, or the result of
// expandLogHostList.
int readJobResizeRequest(char *cursor, jobResizeRequestLog *rec);
int readJobResizeNotifyStart(char *cursor, jobResizeNotifyStartLog *rec);
int readJobResizeNotifyAccept(char *cursor, jobResizeNotifyAcceptLog *rec);
int readJobResizeNotifyDone(char *cursor, jobResizeNotifyDoneLog *rec);
int readJobResizeCancel(char *cursor, jobResizeCancelLog *rec);
int readJobResizeRelease(char *cursor, jobResizeReleaseLog *rec);
int readJobResize(char *cursor, jobResizeLog *rec);

// Writers of the bodies and the line end in the newest layout: 0 or 54 (the
// line is then left partial).
int writeJobResizeRequest(FILE *fp, const jobResizeRequestLog *rec);
int writeJobResizeNotifyStart(FILE *fp, const jobResizeNotifyStartLog *rec);
int writeJobResizeNotifyAccept(FILE *fp, const jobResizeNotifyAcceptLog *rec);
int writeJobResizeNotifyDone(FILE *fp, const jobResizeNotifyDoneLog *rec);
int writeJobResizeCancel(FILE *fp, const jobResizeCancelLog *rec);
int writeJobResizeRelease(FILE *fp, const jobResizeReleaseLog *rec);
int writeJobResize(FILE *fp, const jobResizeLog *rec);

// Releases of the bodies' heap members; each pointer freed is set to null
// and its count to 0, so a second release does nothing.  Nothing for null.
void freeResizeRequestLog(jobResizeRequestLog *rec);
void freeResizeNotifyStartLog(jobResizeNotifyStartLog *rec);
void freeResizeCancelLog(jobResizeCancelLog *rec);
void freeResizeReleaseLog(jobResizeReleaseLog *rec);
void freeResizeLog(jobResizeLog *rec);

// The releases of the release table.
void freeResizeRequestLogRec(logRec *rec);
void freeResizeNotifyStartLogRec(logRec *rec);
void freeResizeCancelLogRec(logRec *rec);
void freeResizeReleaseLogRec(logRec *rec);
void freeResizeLogRec(logRec *rec);
