/*
 * Reads, writes and releases the one body shared by the four calendar record types. The reader
 * takes two numbers and then three quoted strings, moving one cursor along the line, and the
 * writer puts the five values back in the same order. The functions that take a logRec pick its
 * calendar member and forward to these.
 */
#include "batchlib/events/calendar_records.h"

#include <cstdlib>

#include "baselib/conf/conf_line.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/records/zjq_errno.h"

int readCalendar(char *cursor, calendarLog *rec) {
    int used = 0;
    int rc = evReadNumbers(&cursor, "%s offset[%d:%d]: First 2 fields: userId options", 2, "%d%d%n",
                           &rec->userId, &rec->options, &used);
    if (rc != 0)
        return rc;
    // Set up after the numbers, since it starts from the moved cursor; the three reads below share
    // it and fall through to one release.
    evScratch scratch;
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    rc = evReadString(&cursor, &scratch, "name", &rec->name);
    if (rc == 0)
        rc = evReadString(&cursor, &scratch, "desc", &rec->desc);
    if (rc == 0)
        rc = evReadString(&cursor, &scratch, "calExpr", &rec->calExpr);
    evScratchFree(&scratch);
    return rc;
}

int writeCalendar(FILE *fp, const calendarLog *rec) {
    // Tested before any output, so a missing string leaves nothing of the body in the file.
    if (!rec->name || !rec->desc || !rec->calExpr)
        return ZJQE_SYS_CALL;
    if (std::fprintf(fp, " %d %d", rec->userId, rec->options) < 0 ||
        writeQuotedStr(fp, rec->name) < 0 || writeQuotedStr(fp, rec->desc) < 0 ||
        writeQuotedStr(fp, rec->calExpr) < 0 || std::fputs("\n", fp) < 0)
        return ZJQE_SYS_CALL;
    return 0;
}

void freeCalendarLog(calendarLog *rec) {
    if (!rec)
        return;
    std::free(rec->name);
    std::free(rec->desc);
    std::free(rec->calExpr);
    // With the pointers null, a second release frees nothing.
    rec->name = rec->desc = rec->calExpr = nullptr;
}

void freeCalendarLogRec(logRec *rec) {
    freeCalendarLog(&rec->body.calendar);
}

int readCalendarBody(char *cursor, logRec *rec) {
    return readCalendar(cursor, &rec->body.calendar);
}
int writeCalendarBody(FILE *fp, const logRec *rec) {
    return writeCalendar(fp, &rec->body.calendar);
}
