/*
 * Reads, writes and releases the body shared by the two job message records. A line holds four
 * numbers, three quoted strings and, above version 3, an index; the writer puts the index out
 * whatever the version. The acknowledgement functions forward to the message ones, since both
 * names stand for one struct. The functions ending in Body select the logRec member for each type.
 */
#include "batchlib/events/message_records.h"

#include <cstdlib>

#include "baselib/conf/conf_line.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/records/zjq_errno.h"

int readJobMsg(char *cursor, jobMsgLog *rec) {
    int used = 0;
    int rc = evReadNumbers(&cursor, "%s offset[%d:%d]: First 4 fields: userId jobId msgId type", 4,
                           "%d%d%d%d%n", &rec->userId, &rec->jobId, &rec->msgId, &rec->type, &used);
    if (rc != 0)
        return rc;
    evScratch scratch;
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    // Each string is tried only if the one before it was read. All three share the scratch, which
    // is released on success and failure alike before the index is read.
    rc = evReadString(&cursor, &scratch, "src", &rec->src);
    if (rc == 0)
        rc = evReadString(&cursor, &scratch, "dest", &rec->dest);
    if (rc == 0)
        rc = evReadString(&cursor, &scratch, "msg", &rec->msg);
    evScratchFree(&scratch);
    rec->idx = 0;
    if (rc == 0 && versionAbove(3))
        rc = evReadNumbers(&cursor, "%s offset[%d:%d]: idx", 1, "%d%n", &rec->idx, &used);
    return rc;
}

int readJobMsgAck(char *cursor, jobMsgAckLog *rec) {
    return readJobMsg(cursor, rec);
}

int writeJobMsg(FILE *fp, const jobMsgLog *rec) {
    // Tested before any output, so a missing string leaves no partial line behind.
    if (!rec->src || !rec->dest || !rec->msg)
        return ZJQE_SYS_CALL;
    if (std::fprintf(fp, " %d %d %d %d", rec->userId, rec->jobId, rec->msgId, rec->type) < 0 ||
        writeQuotedStr(fp, rec->src) < 0 || writeQuotedStr(fp, rec->dest) < 0 ||
        writeQuotedStr(fp, rec->msg) < 0 || std::fprintf(fp, " %d\n", rec->idx) < 0)
        return ZJQE_SYS_CALL;
    return 0;
}

int writeJobMsgAck(FILE *fp, const jobMsgAckLog *rec) {
    return writeJobMsg(fp, rec);
}

void freeJobMsgLog(jobMsgLog *rec) {
    if (!rec)
        return;
    std::free(rec->src);
    std::free(rec->dest);
    std::free(rec->msg);
    rec->src = rec->dest = rec->msg = nullptr;
}

void freeJobMsgLogRec(logRec *rec) {
    // Type 27 keeps its strings in jobMsgAck; any other type passed here is released through
    // jobMsg.
    freeJobMsgLog(rec->type == 27 ? &rec->body.jobMsgAck : &rec->body.jobMsg);
}

int readJobMsgBody(char *cursor, logRec *rec) {
    return readJobMsg(cursor, &rec->body.jobMsg);
}
int readJobMsgAckBody(char *cursor, logRec *rec) {
    return readJobMsgAck(cursor, &rec->body.jobMsgAck);
}
int writeJobMsgBody(FILE *fp, const logRec *rec) {
    return writeJobMsg(fp, &rec->body.jobMsg);
}
int writeJobMsgAckBody(FILE *fp, const logRec *rec) {
    return writeJobMsgAck(fp, &rec->body.jobMsgAck);
}
