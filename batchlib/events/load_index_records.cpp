/*
 * Turns the text after a record head into unfulfillLog and loadIndexLog bodies, writes them back
 * in the same field order and releases the name array. Each reader passes one cursor from one
 * field group to the next and stops at the first nonzero code, leaving what it has read in the
 * record. The functions ending in Body, and freeLoadIndexLogRec, pick the member of the logRec and
 * forward to the typed function.
 */
#include "batchlib/events/load_index_records.h"

#include <cstdlib>
#include <cstring>

#include "baselib/conf/conf_line.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/records/zjq_errno.h"

int readUnfulfill(char *cursor, unfulfillLog *rec) {
    int used = 0;
    // Scanned through an int because %d stores an int, while the record's field has 64 bits.
    int chkPeriod = 0;
    int rc = evReadNumbers(&cursor,
                           "%s offset[%d:%d]: First 7 fields: jobId notSwitched sig sig1 sig1Flags "
                           "chkPeriod notModified",
                           7, "%d%d%d%d%d%d%d%n", &rec->jobId, &rec->notSwitched, &rec->sig,
                           &rec->sig1, &rec->sig1Flags, &chkPeriod, &rec->notModified, &used);
    rec->chkPeriod = chkPeriod;
    // Set before the version test, so a line without the field, or one that failed earlier, leaves
    // 0.
    rec->idx = 0;
    if (rc == 0 && versionAbove(3))
        rc = evReadNumbers(&cursor, "%s offset[%d:%d]: idx", 1, "%d%n", &rec->idx, &used);
    return rc;
}

int readLoadIndex(char *cursor, loadIndexLog *rec) {
    int used = 0;
    int rc = evReadNumbers(&cursor, "%s offset[%d:%d]: nIdx", 1, "%d%n", &rec->nIdx, &used);
    if (rc != 0)
        return rc;
    // The count is reset before returning 55, so that no later loop takes a negative number as a
    // size.
    if (rec->nIdx < 0) {
        rec->nIdx = 0;
        return ZJQE_NO_MEM;
    }
    // Every name takes two characters at least: a count beyond what the rest
    // of the line can hold gets only the slots the line can fill, and the
    // count says how many slots there are.
    const std::size_t room = std::strlen(cursor) / 2 + 1;
    // With 7 characters left there are 7 / 2 + 1 = 4 slots: a count of 1000000 becomes 4, a count
    // of 2 stays 2.
    if (static_cast<std::size_t>(rec->nIdx) > room)
        rec->nIdx = static_cast<int>(room);
    // The extra slot keeps the size above zero when the count is 0, so null means no memory.
    // Zeroed slots let the release pass over names that were not reached.
    rec->name =
        static_cast<char **>(std::calloc(static_cast<std::size_t>(rec->nIdx) + 1, sizeof(char *)));
    if (!rec->name) {
        rec->nIdx = 0;
        return ZJQE_NO_MEM;
    }
    evScratch scratch;
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    for (int i = 0; i < rec->nIdx && rc == 0; ++i)
        rc = evReadString(&cursor, &scratch, "name[i]", &rec->name[i]);
    evScratchFree(&scratch);
    return rc;
}

int writeUnfulfill(FILE *fp, const unfulfillLog *rec) {
    return std::fprintf(fp, " %d %d %d %d %d %d %d %d\n", rec->jobId, rec->notSwitched, rec->sig,
                        rec->sig1, rec->sig1Flags, static_cast<int>(rec->chkPeriod),
                        rec->notModified, rec->idx) < 0
               ? ZJQE_SYS_CALL
               : 0;
}

int writeLoadIndex(FILE *fp, const loadIndexLog *rec) {
    if (std::fprintf(fp, " %d", rec->nIdx) < 0)
        return ZJQE_SYS_CALL;
    for (int i = 0; i < rec->nIdx; ++i)
        if (!rec->name || !rec->name[i] || writeQuotedStr(fp, rec->name[i]) < 0)
            return ZJQE_SYS_CALL;
    return std::fputs("\n", fp) < 0 ? ZJQE_SYS_CALL : 0;
}

void freeLoadIndexLog(loadIndexLog *rec) {
    if (!rec || !rec->name)
        return;
    // nIdx must still be the number of slots in the array, which is why the reader lowers it
    // before allocating.
    for (int i = 0; i < rec->nIdx; ++i) {
        std::free(rec->name[i]);
        rec->name[i] = nullptr;
    }
    std::free(rec->name);
    rec->name = nullptr;
}

void freeLoadIndexLogRec(logRec *rec) {
    freeLoadIndexLog(&rec->body.loadIndex);
}

int readUnfulfillBody(char *cursor, logRec *rec) {
    return readUnfulfill(cursor, &rec->body.unfulfill);
}
int readLoadIndexBody(char *cursor, logRec *rec) {
    return readLoadIndex(cursor, &rec->body.loadIndex);
}
int writeUnfulfillBody(FILE *fp, const logRec *rec) {
    return writeUnfulfill(fp, &rec->body.unfulfill);
}
int writeLoadIndexBody(FILE *fp, const logRec *rec) {
    return writeLoadIndex(fp, &rec->body.loadIndex);
}
