/*
 * Reads and writes the text bodies of three daemon events, with the fields in the order in which
 * they stand on the line. A reader that handles strings borrows a scratch buffer, stops at the
 * first field that fails and frees the buffer on the way out. The writers emit the same fields in
 * the same order, so a change on one side needs its match on the other. The functions taking a
 * logRec only pick the member of its body and pass the result through.
 */
#include "batchlib/events/daemon_records.h"

#include <cstdio>

#include "baselib/conf/conf_line.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/records/zjq_errno.h"

int readQhbStart(char *cursor, qhbStartLog *rec) {
    evScratch scratch;
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    int used = 0;
    int rc = evReadFixedString(&cursor, &scratch, "master", rec->master, sizeof rec->master, false);
    if (rc == 0)
        rc = evReadFixedString(&cursor, &scratch, "cluster", rec->cluster, sizeof rec->cluster,
                               false);
    if (rc == 0)
        rc = evReadNumbers(&cursor, "%s offset[%d:%d]: numHosts numQueues", 2, "%d%d%n",
                           &rec->numHosts, &rec->numQueues, &used);
    // Reached after success and after a failed field alike, so the scratch is released exactly
    // once; what was read before the failure stays in the record.
    evScratchFree(&scratch);
    return rc;
}

int readQhbDie(char *cursor, qhbDieLog *rec) {
    evScratch scratch;
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    int used = 0;
    int rc = evReadFixedString(&cursor, &scratch, "master", rec->master, sizeof rec->master, false);
    if (rc == 0)
        rc = evReadNumbers(&cursor, "%s offset[%d:%d]: numRemoveJobs exitCode", 2, "%d%d%n",
                           &rec->numRemoveJobs, &rec->exitCode, &used);
    // For an older line the field is skipped without touching the cursor, and the message keeps
    // the empty text of the cleared record.
    if (rc == 0 && versionAtLeast(6))
        rc = evReadFixedString(&cursor, &scratch, "message", rec->message, sizeof rec->message,
                               false);
    if (rc == 0 && versionAtLeast(9.111)) {
        // This diagnostic carries the offset alone.
        int n = 0;
        // The cursor is not moved past this number, because nothing is read after it.
        if (std::sscanf(cursor, "%d", &n) != 1) {
            // The reported position counts from 1: a cursor 41 characters into the line gives
            // offset[42].
            const int offset = eventLineStart ? static_cast<int>(cursor - eventLineStart) : 0;
            eventErrAppend("%s offset[%d]: numHostStautsLogs", offset + 1);
            rc = ZJQE_EVENT_FORMAT;
        } else {
            rec->numHostStautsLogs = n;
        }
    }
    evScratchFree(&scratch);
    return rc;
}

int readLogSwitch(char *cursor, logSwitchLog *rec) {
    int used = 0;
    return evReadNumbers(&cursor, "%s offset[%d:%d]: lastJobId", 1, "%d%n", &rec->lastJobId, &used);
}

int writeQhbStart(FILE *fp, const qhbStartLog *rec) {
    if (writeQuotedStr(fp, rec->master) < 0 || writeQuotedStr(fp, rec->cluster) < 0 ||
        std::fprintf(fp, " %d %d\n", rec->numHosts, rec->numQueues) < 0)
        return ZJQE_SYS_CALL;
    return 0;
}

int writeQhbDie(FILE *fp, const qhbDieLog *rec) {
    // There is no version gate here: the message and the last count are written even when the
    // record was read from a line that lacked them.
    if (writeQuotedStr(fp, rec->master) < 0 ||
        std::fprintf(fp, " %d %d", rec->numRemoveJobs, rec->exitCode) < 0 ||
        writeQuotedStr(fp, rec->message) < 0 ||
        std::fprintf(fp, " %d\n", rec->numHostStautsLogs) < 0)
        return ZJQE_SYS_CALL;
    return 0;
}

int writeLogSwitch(FILE *fp, const logSwitchLog *rec) {
    return std::fprintf(fp, " %d \n", rec->lastJobId) < 0 ? ZJQE_SYS_CALL : 0;
}

int readQhbStartBody(char *cursor, logRec *rec) {
    return readQhbStart(cursor, &rec->body.qhbStart);
}
int readQhbDieBody(char *cursor, logRec *rec) {
    return readQhbDie(cursor, &rec->body.qhbDie);
}
int readLogSwitchBody(char *cursor, logRec *rec) {
    return readLogSwitch(cursor, &rec->body.logSwitch);
}
int writeQhbStartBody(FILE *fp, const logRec *rec) {
    return writeQhbStart(fp, &rec->body.qhbStart);
}
int writeQhbDieBody(FILE *fp, const logRec *rec) {
    return writeQhbDie(fp, &rec->body.qhbDie);
}
int writeLogSwitchBody(FILE *fp, const logRec *rec) {
    return writeLogSwitch(fp, &rec->body.logSwitch);
}
