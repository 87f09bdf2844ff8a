/*
 * Converts the bodies of three job events between log text and record members. The Body entries at
 * the end choose the record member and hand over to the typed functions above. Readers walk a
 * local copy of the cursor, let version gates decide whether later fields are expected, and return
 * the first nonzero code; writers put the fields out without any gate. The clean-up record is the
 * one with memory behind it, a range block that freeJobCleanLogRec gives back.
 */
#include "batchlib/events/requeue_records.h"

#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/index_ranges.h"
#include "batchlib/records/zjq_errno.h"

int readRequeue(char *cursor, requeueLog *rec) {
    int used = 0;
    int rc = evReadNumbers(&cursor, "%s offset[%d:%d]: jobId", 1, "%d%n", &rec->jobId, &used);
    // Set before the gate, so a line up to version 3 leaves 0 here whatever the record held.
    rec->idx = 0;
    if (rc == 0 && versionAbove(3))
        rc = evReadNumbers(&cursor, "%s offset[%d:%d]: idx", 1, "%d%n", &rec->idx, &used);
    rec->jobStatus = 0;
    if (rc == 0 && versionAtLeast(9.13))
        rc = evReadNumbers(&cursor, "%s offset[%d:%d]: jobStatus", 1, "%d%n", &rec->jobStatus,
                           &used);
    return rc;
}

int readJobClean(char *cursor, jobCleanLog *rec) {
    int used = 0;
    int rc = evReadNumbers(&cursor, "%s offset[%d:%d]: jobId idx", 2, "%d%d%n", &rec->jobId,
                           &rec->idx, &used);
    // Below 10.1 rc is 0 at this point, so the body ends well and ranges stays as the caller
    // cleared it.
    if (rc != 0 || !versionAtLeast(10.1))
        return rc;
    int consumed = 0;
    return readIdxRangeListLen(cursor, &rec->ranges, &consumed);
}

int readJobException(char *cursor, jobExceptionLog *rec) {
    int used = 0;
    // %d stores an int while timeEvent has 64 bits, so the number lands in a local first and is
    // widened below.
    int timeEvent = 0;
    const int rc = evReadNumbers(
        &cursor, "%s offset[%d:%d]: 6 fields: jobId execptMask actMask timeEvent exceptInfo idx", 6,
        "%d%d%d%d%d%d%n", &rec->jobId, &rec->execptMask, &rec->actMask, &timeEvent,
        &rec->exceptInfo, &rec->idx, &used);
    rec->timeEvent = timeEvent;
    return rc;
}

int writeRequeue(FILE *fp, const requeueLog *rec) {
    return std::fprintf(fp, " %d %d %d\n", rec->jobId, rec->idx, rec->jobStatus) < 0 ? ZJQE_SYS_CALL
                                                                                     : 0;
}

int writeJobClean(FILE *fp, const jobCleanLog *rec) {
    if (std::fprintf(fp, " %d %d", rec->jobId, rec->idx) < 0)
        return ZJQE_SYS_CALL;
    const int rc = writeIdxRangeList(fp, &rec->ranges);
    if (rc != 0)
        return rc;
    return std::fputs("\n", fp) < 0 ? ZJQE_SYS_CALL : 0;
}

int writeJobException(FILE *fp, const jobExceptionLog *rec) {
    return std::fprintf(fp, " %d %d %d %d %d %d\n", rec->jobId, rec->execptMask, rec->actMask,
                        static_cast<int>(rec->timeEvent), rec->exceptInfo, rec->idx) < 0
               ? ZJQE_SYS_CALL
               : 0;
}

void freeJobCleanLogRec(logRec *rec) {
    freeIdxRangeBlock(&rec->body.jobClean.ranges);
    // The count goes to 0 with the block, so nothing walks ranges that are gone.
    rec->body.jobClean.ranges.indexRangeCnt = 0;
}

int readJobRequeueBody(char *cursor, logRec *rec) {
    return readRequeue(cursor, &rec->body.requeue);
}
int readJobCleanBody(char *cursor, logRec *rec) {
    return readJobClean(cursor, &rec->body.jobClean);
}
int readJobExceptionBody(char *cursor, logRec *rec) {
    return readJobException(cursor, &rec->body.jobException);
}
int writeJobRequeueBody(FILE *fp, const logRec *rec) {
    return writeRequeue(fp, &rec->body.requeue);
}
int writeJobCleanBody(FILE *fp, const logRec *rec) {
    return writeJobClean(fp, &rec->body.jobClean);
}
int writeJobExceptionBody(FILE *fp, const logRec *rec) {
    return writeJobException(fp, &rec->body.jobException);
}
