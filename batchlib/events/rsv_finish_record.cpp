/*
 * Reads, writes, copies and releases the body of an advance reservation's end record. Reader and
 * writer share one field order: three numbers, four strings, the duration and entry count, the
 * entries, then two strings that older lines lack. The record owns its strings and entry array, so
 * a cleared record must go in, and the release must follow even a read or copy that failed
 * halfway. The functions taking a logRec only pass on its adrsvFinish member.
 */
#include "batchlib/events/rsv_finish_record.h"

#include <cstdlib>
#include <cstring>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/records/zjq_errno.h"

namespace {

int rsvFinishReadBody(char **cursor, evScratch *scratch, adrsvFinishLog *rec) {
    int used = 0;
    int reqTime = 0;
    // The count 3 leaves out %n, which stores the characters consumed and is not a converted
    // field. The request time goes through an int because %d fills an int, while the member has 64
    // bits.
    int rc = evReadNumbers(cursor, "%s offset[%d:%d]: First 3 fields: rsvReqTime options uid", 3,
                           "%d%d%d%n", &reqTime, &rec->options, &rec->uid, &used);
    if (rc != 0)
        return rc;
    rec->rsvReqTime = reqTime;
    if ((rc = evReadString(cursor, scratch, "rsvId", &rec->rsvId)) != 0 ||
        (rc = evReadString(cursor, scratch, "name", &rec->name)) != 0 ||
        (rc = evReadString(cursor, scratch, "timeWindow", &rec->timeWindow)) != 0 ||
        (rc = evReadString(cursor, scratch, "creator", &rec->creator)) != 0)
        return rc;
    int duration = 0;
    int count = 0;
    rc = evReadNumbers(cursor, "%s offset[%d:%d]: duration numReses", 2, "%d%d%n", &duration,
                       &count, &used);
    if (rc != 0)
        return rc;
    rec->duration = duration;
    if (count > 0) {
        // An entry takes five characters at least (' "" 0'): a count beyond
        // what the rest of the line holds gets only the entries it can fill,
        // and the count says how many entries there are.
        const std::size_t room = std::strlen(*cursor) / 5 + 1;
        // With 40 characters left, room is 40 / 5 + 1 = 9, so a stated count of 1000 allocates 9
        // entries and a count of 4 stays 4. This keeps a damaged count from driving a huge
        // allocation.
        if (static_cast<std::size_t>(count) > room)
            count = static_cast<int>(room);
        // Zeroed entries leave resName null until it is read, so releasing a half-filled array
        // frees only real strings or null.
        rec->alloc = static_cast<rsvFinishAllocEnt *>(
            std::calloc(static_cast<std::size_t>(count), sizeof(rsvFinishAllocEnt)));
        if (!rec->alloc)
            return ZJQE_EVENT_FORMAT;
        // Set before the entries are read, because the release walks numReses entries and must
        // reach the names stored before a failure.
        rec->numReses = count;
        for (int i = 0; i < count; ++i) {
            if ((rc = evReadString(cursor, scratch, "resName", &rec->alloc[i].resName)) != 0)
                return rc;
            char diag[64];
            // The doubled percent signs survive this formatting: for i = 2 the result is "%s
            // offset[%d:%d]: alloc[2].count", whose remaining conversions are left for the
            // diagnostic.
            std::snprintf(diag, sizeof diag, "%%s offset[%%d:%%d]: alloc[%d].count", i);
            if ((rc = evReadNumbers(cursor, diag, 1, "%d%n", &rec->alloc[i].count, &used)) != 0)
                return rc;
        }
    } else {
        // A zero or negative count is kept as read with alloc left null; the loops over the
        // entries then run no times.
        rec->numReses = count;
    }
    if (versionAtLeast(9.13)) {
        if ((rc = evReadString(cursor, scratch, "rsvUnit", &rec->rsvUnit)) != 0 ||
            (rc = evReadString(cursor, scratch, "users", &rec->users)) != 0)
            return rc;
        return 0;
    }
    // Older lines end after the entries, so both members get heap strings here, which the writer
    // requires and the release can free like the others.
    rec->rsvUnit = putstr_("");
    rec->users = putstr_(rec->name);
    return rec->rsvUnit && rec->users ? 0 : ZJQE_NO_MEM;
}

}  // namespace

int readAdrsvFinish(char *cursor, adrsvFinishLog *rec) {
    if (!cursor || !rec)
        return ZJQE_SYS_CALL;
    evScratch scratch;
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    // The body reader returns from many places, so the scratch is set up and freed around it, once
    // for every outcome. Only the local copy of the cursor is passed on.
    const int rc = rsvFinishReadBody(&cursor, &scratch, rec);
    evScratchFree(&scratch);
    return rc;
}

int writeAdrsvFinish(FILE *fp, const adrsvFinishLog *rec) {
    // These checks come before any output, so a record refused here adds nothing to the file. A
    // failure further down leaves a partial line.
    if (!fp || !rec || !rec->rsvId || !rec->name || !rec->timeWindow || !rec->creator ||
        !rec->rsvUnit || !rec->users || (rec->numReses > 0 && !rec->alloc))
        return ZJQE_SYS_CALL;
    // The 64-bit times are narrowed to int to match %d and the 32 bits the reader takes back.
    if (std::fprintf(fp, " %d %d %d", static_cast<int>(rec->rsvReqTime), rec->options, rec->uid) <
            0 ||
        writeQuotedStr(fp, rec->rsvId) < 0 || writeQuotedStr(fp, rec->name) < 0 ||
        writeQuotedStr(fp, rec->timeWindow) < 0 || writeQuotedStr(fp, rec->creator) < 0 ||
        std::fprintf(fp, " %d %d", static_cast<int>(rec->duration), rec->numReses) < 0)
        return ZJQE_SYS_CALL;
    for (int i = 0; i < rec->numReses; ++i)
        if (!rec->alloc[i].resName || writeQuotedStr(fp, rec->alloc[i].resName) < 0 ||
            std::fprintf(fp, " %d", rec->alloc[i].count) < 0)
            return ZJQE_SYS_CALL;
    // A failed line end fails the write like any other field.
    if (writeQuotedStr(fp, rec->rsvUnit) < 0 || writeQuotedStr(fp, rec->users) < 0 ||
        std::fputs("\n", fp) < 0)
        return ZJQE_SYS_CALL;
    return 0;
}

void freeAdrsvFinishLog(adrsvFinishLog *rec) {
    if (!rec)
        return;
    // Addresses of the members, not their values, so that the loop can also null each pointer in
    // the record.
    char **members[] = {&rec->rsvId,   &rec->name,    &rec->timeWindow,
                        &rec->creator, &rec->rsvUnit, &rec->users};
    for (char **m : members) {
        std::free(*m);
        *m = nullptr;
    }
    if (rec->alloc) {
        // The names go before the array that holds their pointers, and numReses must still be the
        // allocated count here.
        for (int i = 0; i < rec->numReses; ++i) std::free(rec->alloc[i].resName);
        std::free(rec->alloc);
        rec->alloc = nullptr;
    }
    rec->numReses = 0;
}

void freeAdrsvFinishLogRec(logRec *rec) {
    freeAdrsvFinishLog(&rec->body.adrsvFinish);
}

int copyAdrsvFinishLog(adrsvFinishLog *dst, const adrsvFinishLog *src) {
    dst->rsvReqTime = src->rsvReqTime;
    dst->options = src->options;
    dst->uid = src->uid;
    dst->duration = src->duration;
    // With no entries to copy, dst keeps the null array and zero count of its cleared state, even
    // if the source count is negative.
    if (src->numReses > 0 && src->alloc) {
        dst->alloc = static_cast<rsvFinishAllocEnt *>(
            std::calloc(static_cast<std::size_t>(src->numReses), sizeof(rsvFinishAllocEnt)));
        if (!dst->alloc)
            return -1;
        // Set before the names are copied, so that after a failure the release covers the names
        // already made; the rest are null from calloc.
        dst->numReses = src->numReses;
        for (int i = 0; i < src->numReses; ++i) {
            dst->alloc[i].count = src->alloc[i].count;
            if (!(dst->alloc[i].resName = putstr_(src->alloc[i].resName)))
                return -1;
        }
    }
    // putstr_ makes "" of a missing string.
    char **out[] = {&dst->rsvId,   &dst->name,    &dst->timeWindow,
                    &dst->creator, &dst->rsvUnit, &dst->users};
    // Paired with out by index, so both lists must keep the same order and the loop bound must
    // match their length.
    const char *in[] = {src->rsvId,   src->name,    src->timeWindow,
                        src->creator, src->rsvUnit, src->users};
    for (int i = 0; i < 6; ++i)
        if (!(*out[i] = putstr_(in[i])))
            return -1;
    return 0;
}

int readAdrsvFinishBody(char *cursor, logRec *rec) {
    return readAdrsvFinish(cursor, &rec->body.adrsvFinish);
}
int writeAdrsvFinishBody(FILE *fp, const logRec *rec) {
    return writeAdrsvFinish(fp, &rec->body.adrsvFinish);
}
