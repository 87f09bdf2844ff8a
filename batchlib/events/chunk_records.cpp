/*
 * Handles the bodies of job chunks and of service partition slot balances. A job chunk is read as
 * counted lists: the count is taken from the line, reset to 0 and raised again as entries are
 * stored, so the record can be released after a failure at any entry. The allocated slots often
 * equal the execution hosts; the writer then puts a single 0, and the reader rebuilds the list by
 * copying the hosts. That shortcut ties writeJobChunk and chkRead together, and a change to one
 * needs the same change in the other.
 */
#include "batchlib/events/chunk_records.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/return_if_error.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_codecs.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_record.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Entries that the rest of the line can hold when each takes two
// characters at least: a huge count from the file allocates no more.
std::size_t chkSlots(const char *cursor, std::int32_t n) {
    // With 9 characters left, room is 9 / 2 + 1 = 5: a count of 3 gives 3 slots and a count of
    // 1000 gives 5. The callers turn away negative and zero counts first, since a negative one
    // would become huge in the cast.
    const std::size_t room = std::strlen(cursor) / 2 + 1;
    return static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room;
}

// The member job ids after their count; memSize counts the ids stored.
int chkReadMembers(evBodyReader &rd, jobChunkLog *rec) {
    const std::int32_t n = rec->memSize;
    rec->memSize = 0;
    if (n < 0)
        return rd.refuseCount("%s offset[%d:%d]: memSize");
    if (n == 0)
        return 0;
    const std::size_t slots = chkSlots(rd.cur, n);
    rec->memJobId = static_cast<std::int64_t *>(std::calloc(slots, sizeof(std::int64_t)));
    if (!rec->memJobId)
        return ZJQE_NO_MEM;
    char diag[64];
    for (std::int32_t i = 0; i < n; ++i) {
        // The doubled percent signs survive as single ones, so diag is itself a format with the
        // index filled in: for i = 2 it reads "%s offset[%d:%d]: memJobId[2]".
        std::snprintf(diag, sizeof diag, "%%s offset[%%d:%%d]: memJobId[%d]", i);
        // Reached when the count promises more ids than the line had room for; it must come before
        // the read, which would store past the array.
        if (static_cast<std::size_t>(i) >= slots)
            return rd.refuse(diag, 1);
        RETURN_IF_ERROR(rd.num64(diag, &rec->memJobId[i]));
        rec->memSize = i + 1;
    }
    return 0;
}

// A host list after its count (already read into *count): the quoted names
// into a new array, expanded; *count is the number of names stored, also
// after a failure.
int chkReadHosts(evBodyReader &rd, const char *countDiag, const char *field, std::int32_t *count,
                 char ***list) {
    // The caller's count is taken over and zeroed before the first check, so a refused count never
    // stays in the record beside a null list.
    const std::int32_t n = *count;
    *count = 0;
    *list = nullptr;
    if (n < 0)
        return rd.refuseCount(countDiag);
    if (n == 0)
        return 0;
    const std::size_t slots = chkSlots(rd.cur, n);
    // The array is handed to the record before the first name is read; on an early return the
    // record's release then finds it.
    char **array = static_cast<char **>(std::calloc(slots, sizeof(char *)));
    if (!array)
        return ZJQE_NO_MEM;
    *list = array;
    char name[64];
    for (std::int32_t i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, "%s[%d]", field, i);
        if (static_cast<std::size_t>(i) >= slots) {
            eventErrAppend("%s offset[%d:1]: %s",
                           (eventLineStart ? static_cast<int>(rd.cur - eventLineStart) : 0) + 1,
                           name);
            return ZJQE_EVENT_FORMAT;
        }
        RETURN_IF_ERROR(rd.str(name, &array[i]));
        *count = i + 1;
    }
    // Runs only when all the names were read. It gets the count and the list by address, and its
    // error becomes the error of the read.
    return expandLogHostList(count, list);
}

// allocSlots as a copy of execHosts, name by name.
int chkCopyHosts(jobChunkLog *rec) {
    rec->numAllocSlots = 0;
    rec->allocSlots = nullptr;
    // No execution hosts means no slots: a count of 0 and a null array, which is not an error.
    if (rec->numExHosts <= 0 || !rec->execHosts)
        return 0;
    char **array = static_cast<char **>(
        std::calloc(static_cast<std::size_t>(rec->numExHosts), sizeof(char *)));
    if (!array)
        return ZJQE_NO_MEM;
    rec->allocSlots = array;
    for (std::int32_t i = 0; i < rec->numExHosts; ++i) {
        // A null host name is copied as an empty string, so a null here means that the copy
        // failed.
        array[i] = putstr_(rec->execHosts[i] ? rec->execHosts[i] : "");
        if (!array[i])
            return ZJQE_NO_MEM;
        rec->numAllocSlots = i + 1;
    }
    return 0;
}

// Reads the fields in line order. The slots come last because both ways of leaving them out, an
// older version or a count of 0, copy the execution hosts, which must already be read and
// expanded.
int chkRead(evBodyReader &rd, jobChunkLog *rec) {
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: memSize", &rec->memSize));
    RETURN_IF_ERROR(chkReadMembers(rd, rec));
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: numExHosts", &rec->numExHosts));
    RETURN_IF_ERROR(chkReadHosts(rd, "%s offset[%d:%d]: numExHosts", "execHosts", &rec->numExHosts,
                                 &rec->execHosts));
    rec->nextStatusNo = -1;
    if (versionAtLeast(9.11))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d] nextStatusNo", &rec->nextStatusNo));
    if (!versionAtLeast(9.13))
        return chkCopyHosts(rec);
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: numAllocSlots", &rec->numAllocSlots));
    if (rec->numAllocSlots == 0)
        return chkCopyHosts(rec);
    return chkReadHosts(rd, "%s offset[%d:%d]: numAllocSlots", "allocSlots", &rec->numAllocSlots,
                        &rec->allocSlots);
}

// Two empty lists are equal even when their arrays are null, so the count is tested before the
// pointers. A null name on either side counts as a difference, which makes the writer put the list
// out in full.
bool chkSameNames(std::int32_t count, char *const *a, char *const *b) {
    if (count <= 0)
        return true;
    if (!a || !b)
        return false;
    for (std::int32_t i = 0; i < count; ++i)
        if (!a[i] || !b[i] || std::strcmp(a[i], b[i]) != 0)
            return false;
    return true;
}

}  // namespace

int readJobChunk(char *cursor, jobChunkLog *rec) {
    evBodyReader rd{cursor, {}};
    // If this fails, nothing has been read and the record is as the caller passed it.
    if (evScratchInit(&rd.sc, rd.cur) != 0)
        return ZJQE_NO_MEM;
    const int rc = chkRead(rd, rec);
    evScratchFree(&rd.sc);
    return rc;
}

int readCpuProfileStatus(char *cursor, cpuProfileLog *rec) {
    evScratch sc;
    if (evScratchInit(&sc, cursor) != 0)
        return ZJQE_NO_MEM;
    const int rc = evReadFixedString(&cursor, &sc, "servicePartition", rec->servicePartition,
                                     sizeof rec->servicePartition, true);
    // Freed before the result is tested, so one call covers both outcomes; the numbers below are
    // parsed without it.
    evScratchFree(&sc);
    if (rc != 0)
        return rc;
    // slotsRequired alone, or all four numbers.
    std::int32_t v[4] = {0, 0, 0, 0};
    const char *p = cursor;
    int got = 0;
    // Takes up to four numbers and stops early at the end of the line or at text that is not a
    // number. "8" gives got = 1 and "8 6 1 0" gives 4; "8 6" gives 2 and is refused below.
    while (got < 4) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
        char *end = nullptr;
        const long n = *p ? std::strtol(p, &end, 10) : 0;
        if (!*p || end == p)
            break;
        // Keeps the low 32 bits: where long has 64 bits, 4294967297 is stored as 1.
        v[got++] = static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
        p = end;
    }
    if (got != 1 && got != 4) {
        // The loop moved p and left cursor alone, so the offset is that of the first number, and
        // got + 1 names the field that failed: 3 for "8 6".
        eventErrAppend("%s offset[%d:%d]: slotsRequired slotsAllocated slotsLent slotsBorrowed",
                       (eventLineStart ? static_cast<int>(cursor - eventLineStart) : 0) + 1,
                       got + 1);
        return ZJQE_EVENT_FORMAT;
    }
    // The line has lent before borrowed, while the struct declares them the other way round. From
    // "8 6 1 0" come required 8, allocated 6, lent 1 and borrowed 0; from "8" alone come required
    // 8, allocated 8 and 0 for the others.
    rec->slotsRequired = v[0];
    rec->slotsAllocated = got == 1 ? v[0] : v[1];
    rec->slotsLent = v[2];
    rec->slotsBorrowed = v[3];
    return 0;
}

int writeJobChunk(FILE *fp, const jobChunkLog *rec) {
    // Refused before any output; the host lists are dealt with later, when part of the line is
    // already written.
    if (!fp || !rec || rec->memSize < 0 || (rec->memSize > 0 && !rec->memJobId))
        return ZJQE_SYS_CALL;
    if (std::fprintf(fp, " %d", rec->memSize) < 0)
        return ZJQE_SYS_CALL;
    for (std::int32_t i = 0; i < rec->memSize; ++i)
        if (std::fprintf(fp, " %" PRId64, rec->memJobId[i]) < 0)
            return ZJQE_SYS_CALL;
    if (writeLogHostList(fp, rec->numExHosts, rec->execHosts) != 0 ||
        std::fprintf(fp, " %d", rec->nextStatusNo) < 0)
        return ZJQE_SYS_CALL;
    // 0 stands for slots equal to the execution hosts, which the reader
    // copies back: only a list equal name by name may be left out.
    const bool same = rec->numAllocSlots == rec->numExHosts &&
                      chkSameNames(rec->numAllocSlots, rec->allocSlots, rec->execHosts);
    // Hosts a b with slots a b give 0. Slots b a have the same count but another order, so they
    // are written as a list.
    const int rc = same ? (std::fprintf(fp, " 0") < 0 ? -1 : 0)
                        : writeLogHostList(fp, rec->numAllocSlots, rec->allocSlots);
    if (rc != 0 || std::fputc('\n', fp) == EOF)
        return ZJQE_SYS_CALL;
    return 0;
}

// Always writes the four-number form, lent before borrowed, to match the order in which the reader
// assigns them.
int writeCpuProfileStatus(FILE *fp, const cpuProfileLog *rec) {
    if (!fp || !rec || writeQuotedStr(fp, rec->servicePartition) != 0 ||
        std::fprintf(fp, " %d %d %d %d", rec->slotsRequired, rec->slotsAllocated, rec->slotsLent,
                     rec->slotsBorrowed) < 0)
        return ZJQE_SYS_CALL;
    // A line without its end would join the next record: a failed line
    // end is a failed write.
    return std::fputc('\n', fp) == EOF ? ZJQE_SYS_CALL : 0;
}

void freeJobChunkLog(jobChunkLog *rec) {
    if (!rec)
        return;
    std::free(rec->memJobId);
    rec->memJobId = nullptr;
    rec->memSize = 0;
    // The count tells how many names to free, so it is cleared after the call and not before.
    freeLogStrList(rec->numExHosts, rec->execHosts);
    rec->execHosts = nullptr;
    rec->numExHosts = 0;
    freeLogStrList(rec->numAllocSlots, rec->allocSlots);
    rec->allocSlots = nullptr;
    rec->numAllocSlots = 0;
}

void freeJobChunkLogRec(logRec *rec) {
    freeJobChunkLog(&rec->body.jobChunk);
}

// ---- Type-table adapters ----

int readJobChunkBody(char *cursor, logRec *rec) {
    // The adapters choose the body member by their own name; calling one for a record of another
    // type would read the body as the wrong struct.
    return readJobChunk(cursor, &rec->body.jobChunk);
}
int readCpuProfileStatusBody(char *cursor, logRec *rec) {
    return readCpuProfileStatus(cursor, &rec->body.cpuProfile);
}
int writeJobChunkBody(FILE *fp, const logRec *rec) {
    return writeJobChunk(fp, &rec->body.jobChunk);
}
int writeCpuProfileStatusBody(FILE *fp, const logRec *rec) {
    return writeCpuProfileStatus(fp, &rec->body.cpuProfile);
}
