/*
 * Reads, writes and releases the bodies of two events. The first is just two numbers; the second
 * goes through a single serialiser that works in both directions, steered by the shared
 * fanoutStreamMode, which has to be set before each call.
 */
#include "batchlib/events/fanout_records.h"

#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_record.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/qwz_errno.h"

int readMigTimeout(char *cursor, migTimeoutLog *rec) {
    int used = 0;
    return evReadNumbers(&cursor, "%s offset[%d:%d]: jodId idx", 2, "%d%d%n", &rec->jobId,
                         &rec->idx, &used);
}

int writeMigTimeout(FILE *fp, const migTimeoutLog *rec) {
    // Job 12 with index 3 becomes " 12 3" and the line end in one call.
    if (std::fprintf(fp, " %d %d\n", rec->jobId, rec->idx) < 0)
        return ZJQE_SYS_CALL;
    return 0;
}

int readJobFanoutInfo(char *cursor, jobFanoutInfoLog *rec) {
    // The serialiser releases what it allocated when it fails.
    fanoutStreamMode = FANOUT_STREAM_READ;
    // Cleared first because it is consulted after a failure: an old QWZE_MALLOC would otherwise
    // turn a malformed line into a memory error.
    qwzerrno = 0;
    if (handleFanoutFileStream(cursor, rec) == 0)
        return 0;
    return qwzerrno == QWZE_MALLOC ? ZJQE_NO_MEM : ZJQE_EVENT_FORMAT;
}

int writeJobFanoutInfo(FILE *fp, const jobFanoutInfoLog *rec) {
    // An earlier read leaves the mode at reading, so it is set again here.
    fanoutStreamMode = FANOUT_STREAM_WRITE;
    // Writing leaves the record as it is.
    if (handleFanoutFileStream(fp, const_cast<jobFanoutInfoLog *>(rec)) != 0)
        return ZJQE_SYS_CALL;
    // The line end is added only after the serialiser has succeeded.
    if (std::fputs("\n", fp) < 0)
        return ZJQE_SYS_CALL;
    return 0;
}

void freeJobFanoutInfoLogRec(logRec *rec) {
    freeFanoutRecord(&rec->body.jobFanoutInfo);
}

int readMigTimeoutBody(char *cursor, logRec *rec) {
    return readMigTimeout(cursor, &rec->body.migTimeout);
}
int readJobFanoutInfoBody(char *cursor, logRec *rec) {
    return readJobFanoutInfo(cursor, &rec->body.jobFanoutInfo);
}
int writeMigTimeoutBody(FILE *fp, const logRec *rec) {
    return writeMigTimeout(fp, &rec->body.migTimeout);
}
int writeJobFanoutInfoBody(FILE *fp, const logRec *rec) {
    return writeJobFanoutInfo(fp, &rec->body.jobFanoutInfo);
}
