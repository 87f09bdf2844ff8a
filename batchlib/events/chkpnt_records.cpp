/*
 * Turns checkpoint and migration bodies into records and back. A reader wraps the cursor in an
 * evBodyReader, and the body function takes the fields strictly in line order, with the event
 * version deciding which are present; an absent field gets a default. The writers ignore the
 * version and put out every field, so their order has to match the body functions with all gates
 * open. Strings and host names are heap memory owned by the record, also after a failed read,
 * until its release function runs.
 */
#include "batchlib/events/chkpnt_records.h"

#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/runtime/return_if_error.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_record.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/identity.h"

namespace {

// Zero-based distance from the start of the line, or 0 when no line start is set; the callers add
// what their message needs.
int ckpOffset(const char *pos) {
    return eventLineStart ? static_cast<int>(pos - eventLineStart) : 0;
}

// The user name of a line above version 4: 1 to 59 characters.  A bad name
// is reported at the character after the blank that follows it.
int ckpUserName(evBodyReader &rd, char *name) {
    char *text = nullptr;
    RETURN_IF_ERROR(rd.str("userName", &text));
    // The limit is 59 because the terminator takes the last byte of the 60-byte userName. The heap
    // copy is freed on both ways out, as the record keeps the characters and not the pointer.
    const std::size_t len = std::strlen(text);
    if (len == 0 || len > 59) {
        std::free(text);
        // With the cursor 20 characters into the line, the offset reported is 22.
        eventErrAppend("%s offset[%d:1]: %s", ckpOffset(rd.cur) + 2, "userName");
        return ZJQE_EVENT_FORMAT;
    }
    std::memcpy(name, text, len + 1);
    std::free(text);
    return 0;
}

// The hosts asked for, after their count: each entry as it stands.  The
// count always tells the names stored.  An entry that does not read is
// reported where reading it began, also at the end of the line.
int ckpAskedHosts(evBodyReader &rd, migLog *r) {
    const std::int32_t n = r->numAskedHosts;
    if (n == 0)
        return 0;
    r->numAskedHosts = 0;
    if (n < 0)
        return ZJQE_NO_MEM;  // no array of a negative size
    // An entry takes three characters at least: a huge count allocates no
    // more than the line can fill, and the entry past it fails to read.
    const std::size_t room = std::strlen(rd.cur) / 3 + 1;
    // With 10 characters left, room is 10 / 3 + 1 = 4, so a count of 1000000 gets 4 slots and a
    // count of 2 gets 2.
    const std::size_t slots =
        static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room;
    r->askedHosts = static_cast<char **>(std::calloc(slots, sizeof(char *)));
    if (!r->askedHosts)
        return ZJQE_NO_MEM;
    for (std::int32_t i = 0; i < n; ++i) {
        char field[32];
        std::snprintf(field, sizeof field, "askedHosts[%d]", i);
        // Tested before the read, so that i never indexes past the array when the count was cut
        // down to the room on the line.
        if (static_cast<std::size_t>(i) >= slots || *rd.cur == '\0') {
            eventErrAppend("%s offset[%d:1]: %s", ckpOffset(rd.cur) + 1, field);
            return ZJQE_EVENT_FORMAT;
        }
        RETURN_IF_ERROR(rd.str(field, &r->askedHosts[i]));
        // Raised only once the name is stored; after a failure at entry 2 the count is 2, and the
        // release frees entries 0 and 1.
        r->numAskedHosts = i + 1;
    }
    return 0;
}

// The four cluster fields from version 9.1; "" and 0 before.
int ckpClusters(evBodyReader &rd, char **src, std::int64_t *srcJobId, char **dst,
                std::int64_t *dstJobId) {
    // The job ids are not touched below 9.1, so their 0 comes from the cleared record the caller
    // hands in.
    const bool v91 = versionAtLeast(9.1);
    RETURN_IF_ERROR(rd.optStr(v91, "srcCluster", src));
    if (v91)
        RETURN_IF_ERROR(rd.num64("%s offset[%d:%d] srcJobId", srcJobId));
    RETURN_IF_ERROR(rd.optStr(v91, "dstCluster", dst));
    if (v91)
        RETURN_IF_ERROR(rd.num64("%s offset[%d:%d] dstJobId", dstJobId));
    return 0;
}

int ckpChkpntBody(evBodyReader &rd, chkpntLog *r) {
    int used = 0;
    // The format reads an int, while the record's field has 64 bits; the local takes the number
    // and the assignment widens it with its sign.
    std::int32_t period = 0;
    RETURN_IF_ERROR(
        evReadNumbers(&rd.cur, "%s offset[%d:%d]: First 5 fields: jobId period pid ok flags", 5,
                      "%d%d%d%d%d%n", &r->jobId, &period, &r->pid, &r->ok, &r->flags, &used));
    r->period = period;
    r->idx = 0;
    if (versionAbove(3))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: idx", &r->idx));
    return ckpClusters(rd, &r->srcCluster, &r->srcJobId, &r->dstCluster, &r->dstJobId);
}

int ckpMigBody(evBodyReader &rd, migLog *r) {
    int used = 0;
    RETURN_IF_ERROR(evReadNumbers(&rd.cur, "%s offset[%d:%d]: First 2 fields: jobId numAskedHosts",
                                  2, "%d%d%n", &r->jobId, &r->numAskedHosts, &used));
    RETURN_IF_ERROR(ckpAskedHosts(rd, r));
    // Set before the gate because the name lookup below takes this value on lines older than 2.2.
    r->userId = -1;
    if (versionAtLeast(2.2))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: userId", &r->userId));
    r->idx = 0;
    if (versionAbove(3))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: idx", &r->idx));
    // Has to follow userId: above version 4 the name is the next field on the line, otherwise
    // nothing is read and the id just obtained is looked up.
    if (versionAbove(4)) {
        RETURN_IF_ERROR(ckpUserName(rd, r->userName));
    } else if (getZQVUserByUid_(r->userId, r->userName, sizeof r->userName) != 0) {
        logMessage(LOG_ERR, "%s: %s() failed. %M.", "readmig", "getZQVUserByUid_");
        return ZJQE_QWZ_LIB;
    }
    // Defaults for lines older than 8, set first so that the gate below needs no else branch.
    r->sig1Flags = 0;
    r->acAction = -1;
    if (versionAtLeast(8)) {
        RETURN_IF_ERROR(
            rd.num("%s offset[%d:%d]: signal related 1 field: sig1Flags", &r->sig1Flags));
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: signal related 1 field: acAction", &r->acAction));
    }
    RETURN_IF_ERROR(ckpClusters(rd, &r->srcCluster, &r->srcJobId, &r->dstCluster, &r->dstJobId));
    return rd.optStr(versionAtLeast(9.12), "acActionStr", &r->acActionStr);
}

// Runs a body function on a reader with an empty scratch and frees the scratch whatever the
// result. That is why the body functions can return at the first error without cleaning up.
template <class Body, class Fn>
int ckpRead(char *cursor, Body *r, Fn body) {
    evBodyReader rd{cursor, {}};
    const int rc = body(rd, r);
    evScratchFree(&rd.sc);
    return rc;
}

// Ends the line only when the writes before it succeeded, and returns the error kept in the
// writer. The callers therefore don't test the single writes.
int ckpEnd(evBodyWriter &w) {
    if (w.rc == 0 && std::fputs("\n", w.fp) < 0)
        w.rc = ZJQE_SYS_CALL;
    return w.rc;
}

// A 64-bit period goes on the line as its low 32 bits.
std::int32_t ckpLow32(std::int64_t v) {
    // For example, 4294967301, which is 2 to the power 32 plus 5, is written as 5.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

}  // namespace

int readCheckpoint(char *cursor, chkpntLog *rec) {
    return ckpRead(cursor, rec, ckpChkpntBody);
}

int readmig(char *cursor, migLog *rec) {
    return ckpRead(cursor, rec, ckpMigBody);
}

// The order is that of ckpChkpntBody with idx and the cluster fields present, whatever version the
// record was read from.
int writeCheckpoint(FILE *fp, const chkpntLog *r) {
    evBodyWriter w{fp};
    w.i(r->jobId);
    w.i(ckpLow32(r->period));
    w.i(r->pid);
    w.i(r->ok);
    w.i(r->flags);
    w.i(r->idx);
    w.s(r->srcCluster);
    w.i(r->srcJobId);
    w.s(r->dstCluster);
    w.i(r->dstJobId);
    return ckpEnd(w);
}

// The signal fields go before the cluster fields and acActionStr comes last, as ckpMigBody expects
// them.
int writeMig(FILE *fp, const migLog *r) {
    evBodyWriter w{fp};
    w.i(r->jobId);
    w.list(r->numAskedHosts, r->askedHosts);  // the hosts as they stand, never joined
    w.i(r->userId);
    w.i(r->idx);
    w.s(r->userName);
    w.i(r->sig1Flags);
    w.i(r->acAction);
    w.s(r->srcCluster);
    w.i(r->srcJobId);
    w.s(r->dstCluster);
    w.i(r->dstJobId);
    w.s(r->acActionStr);
    return ckpEnd(w);
}

void freeMigLog(migLog *r) {
    if (!r)
        return;
    // The loop needs numAskedHosts, so the count is cleared only after the names and the array are
    // gone.
    if (r->askedHosts) {
        for (std::int32_t i = 0; i < r->numAskedHosts; ++i) std::free(r->askedHosts[i]);
        std::free(r->askedHosts);
        r->askedHosts = nullptr;
    }
    r->numAskedHosts = 0;
    std::free(r->srcCluster);
    std::free(r->dstCluster);
    std::free(r->acActionStr);
    r->srcCluster = r->dstCluster = r->acActionStr = nullptr;
}

// The two cluster names are the heap members of this body; the rest are plain numbers.
void freeChkpntLogRec(logRec *rec) {
    chkpntLog &r = rec->body.chkpnt;
    std::free(r.srcCluster);
    std::free(r.dstCluster);
    r.srcCluster = r.dstCluster = nullptr;
}

void freeMigLogRec(logRec *rec) {
    freeMigLog(&rec->body.mig);
}

// These adapters give the readers and writers one signature on logRec and pick the matching member
// of its body. The caller must know the record's type, as it is not checked here.
int readChkpntBody(char *cursor, logRec *rec) {
    return readCheckpoint(cursor, &rec->body.chkpnt);
}
int readmigBody(char *cursor, logRec *rec) {
    return readmig(cursor, &rec->body.mig);
}
int writeChkpntBody(FILE *fp, const logRec *rec) {
    return writeCheckpoint(fp, &rec->body.chkpnt);
}
int writeMigBody(FILE *fp, const logRec *rec) {
    return writeMig(fp, &rec->body.mig);
}
