/*
 * Reads, writes and releases a body made of the leading part of a job finish body followed by task
 * fields. The shared part is handed to the job finish functions, which work on the same reader or
 * writer, so the task fields continue exactly where that part stops.
 */
#include "batchlib/events/task_finish_record.h"

#include <cstdlib>

#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_record.h"
#include "batchlib/records/zjq_errno.h"

int readTaskFinish(char *cursor, taskFinishLog *rec, std::int64_t eventTime) {
    if (!cursor || !rec)
        return ZJQE_EVENT_FORMAT;
    evBodyReader rd{cursor, {}};
    // The scratch memory must be ready before the shared reader runs. When this fails the function
    // returns at once, without the release at its end.
    if (evScratchInit(&rd.sc, cursor) != 0)
        return ZJQE_NO_MEM;
    // The leading fields are those of a job finish body; an empty queue name
    // is accepted here.
    int rc = readJobFinishLead(rd, &rec->jobFinishLog, eventTime, true);
    // Older lines end with the shared part and leave the task fields cleared. Errors are chained
    // through rc instead of returned, so that evScratchFree below is reached on each path.
    if (rc == 0 && versionAtLeast(7)) {
        int used = 0;
        rc = evReadNumbers(&rd.cur, "%s offset[%d:%d]: taskId taskIdx", 2, "%d%d%n", &rec->taskId,
                           &rec->taskIdx, &used);
        if (rc == 0)
            rc = rd.str("taskName", &rec->taskName);
        if (rc == 0)
            rc = evReadNumbers(&rd.cur, "%s offset[%d:%d]: taskOptions taskExitReason", 2, "%d%d%n",
                               &rec->taskOptions, &rec->taskExitReason, &used);
    }
    evScratchFree(&rd.sc);
    return rc;
}

int writeTaskFinish(FILE *fp, const taskFinishLog *rec) {
    if (!fp || !rec)
        return ZJQE_SYS_CALL;
    evBodyWriter w{fp};
    if (writeJobFinishLead(w, &rec->jobFinishLog, false) != 0)
        return w.rc;
    if (std::fprintf(fp, " %d %d", rec->taskId, rec->taskIdx) < 0)
        return ZJQE_SYS_CALL;
    w.s(rec->taskName);
    // The line end is part of this last format, so a line whose taskName failed stays without one.
    if (w.rc == 0 && std::fprintf(fp, " %d %d\n", rec->taskOptions, rec->taskExitReason) < 0)
        w.rc = ZJQE_SYS_CALL;
    return w.rc;
}

void freeTaskFinishLog(taskFinishLog *rec) {
    if (!rec)
        return;
    freeJobFinishLog(&rec->jobFinishLog);
    std::free(rec->taskName);
    rec->taskName = nullptr;
}

void freeTaskFinishLogRec(logRec *rec) {
    freeTaskFinishLog(&rec->body.taskFinish);
}

int readTaskFinishBody(char *cursor, logRec *rec) {
    return readTaskFinish(cursor, &rec->body.taskFinish, rec->eventTime);
}
int writeTaskFinishBody(FILE *fp, const logRec *rec) {
    return writeTaskFinish(fp, &rec->body.taskFinish);
}
