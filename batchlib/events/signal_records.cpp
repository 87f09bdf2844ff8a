/*
 * Reads, writes and releases the bodies of two kinds of event line. Each reader runs one cursor
 * along the line, lets the version of the line decide which fields to expect, and stops at the
 * first error with the fields read so far left in the record. The writers apply no version gate:
 * they put out the full field list, and the first error held in the writer stops the rest. The
 * releases depend on the cleared record the readers start from, because they free pointers and
 * walk counts that a failed read may never have reached.
 */
#include "batchlib/events/signal_records.h"

#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/runtime/return_if_error.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_codecs.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_record.h"
#include "batchlib/events/index_ranges.h"
#include "batchlib/records/free_copy.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/identity.h"

namespace {

// Turns a cursor position into a column of the current line for diagnostics, or 0 while no line
// start is set.
int sigOffset(const char *pos) {
    return eventLineStart ? static_cast<int>(pos - eventLineStart) : 0;
}

// The user name: read from lines above version 4 (1 to 59 characters, a
// bad one reported at the character after the blank that follows it);
// "unknown" for user -1 on older lines, else looked up.
int sigUserName(evBodyReader &rd, signalLog *r) {
    // A line of version 4 or below does not carry the name, so this branch must leave the cursor
    // where it is.
    if (!versionAbove(4)) {
        if (r->userId == -1) {
            std::strcpy(r->userName, "unknown");
            return 0;
        }
        if (getZQVUserByUid_(r->userId, r->userName, sizeof r->userName) != 0) {
            logMessage(LOG_ERR, "%s: %s() failed. %M.", "readJobSignal", "getZQVUserByUid_");
            return ZJQE_QWZ_LIB;
        }
        return 0;
    }
    char *text = nullptr;
    RETURN_IF_ERROR(rd.str("userName", &text));
    const std::size_t len = std::strlen(text);
    // userName has 60 bytes: 59 characters and the terminator fit, a length of 60 is refused. The
    // copy below takes len + 1 bytes to bring the terminator along.
    if (len == 0 || len >= sizeof r->userName) {
        std::free(text);
        eventErrAppend("%s offset[%d:1]: %s", sigOffset(rd.cur) + 2, "userName");
        return ZJQE_EVENT_FORMAT;
    }
    std::memcpy(r->userName, text, len + 1);
    std::free(text);
    return 0;
}

// The key/value pairs from version 10.1.  A line of exactly 10.1 may end
// before their count.
int sigPairs(evBodyReader &rd, signalLog *r) {
    // Remembers how long the diagnostics are before the count is tried, so that only the text of
    // this attempt is cut off again when a missing count is allowed.
    const std::size_t mark = std::strlen(eventErrMsg);
    std::int32_t n = 0;
    const int rc = rd.num("%s offset[%d:%d] numkvs", &n);
    if (rc != 0) {
        // The caller comes here only from version 10.1 on, so "not above 10.1" means exactly 10.1.
        // A count that cannot be read then ends the body successfully, with no pairs.
        if (!versionAbove(10.1)) {
            eventErrMsg[mark] = '\0';
            return 0;
        }
        return rc;
    }
    if (n < 1)
        return 0;
    // A pair takes six characters at least: a huge count allocates no more
    // than the line can fill.
    if (!rd.fits(n, 6)) {
        eventErrAppend("%s offset[%d:1]: %s", sigOffset(rd.cur) + 1, "signalLog kvs key");
        return ZJQE_EVENT_FORMAT;
    }
    r->kvs = static_cast<keyVal *>(std::calloc(static_cast<std::size_t>(n), sizeof(keyVal)));
    if (!r->kvs)
        return ZJQE_NO_MEM;
    // Set before the loop, over zeroed memory: if pair 2 of 5 fails, the release walks all 5 and
    // frees null pointers for the ones never read, which does nothing.
    r->numkvs = n;
    for (std::int32_t i = 0; i < n; ++i) {
        RETURN_IF_ERROR(rd.str("signalLog kvs key", &r->kvs[i].key));
        RETURN_IF_ERROR(rd.str("signalLog kvs value", &r->kvs[i].value));
    }
    return 0;
}

// Reads the fields in line order, each group behind its version gate. A version 3 line ends after
// signalSymbol, version 4 adds idx, version 5 the user name, version 9.1 the two cluster and job
// id pairs, and version 10.1 the index ranges, jStatus and the key/value pairs.
int sigSignalBody(evBodyReader &rd, signalLog *r) {
    int used = 0;
    RETURN_IF_ERROR(evReadNumbers(&rd.cur,
                                  "%s offset[%d:%d]: First 3 fields: jobId userId runCount", 3,
                                  "%d%d%d%n", &r->jobId, &r->userId, &r->runCount, &used));
    RETURN_IF_ERROR(rd.str("signalSymbol", &r->signalSymbol));
    r->idx = 0;
    if (versionAbove(3))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: idx", &r->idx));
    RETURN_IF_ERROR(sigUserName(rd, r));
    const bool v91 = versionAtLeast(9.1);
    // optStr is called for older lines too, with the gate as its argument, so that srcCluster
    // still gets its default text. The 64-bit ids are skipped outright and keep the zero of the
    // cleared record.
    RETURN_IF_ERROR(rd.optStr(v91, "srcCluster", &r->srcCluster));
    if (v91)
        RETURN_IF_ERROR(rd.num64("%s offset[%d:%d] srcJobId", &r->srcJobId));
    RETURN_IF_ERROR(rd.optStr(v91, "dstCluster", &r->dstCluster));
    if (v91)
        RETURN_IF_ERROR(rd.num64("%s offset[%d:%d] dstJobId", &r->dstJobId));
    if (!versionAtLeast(10.1))
        return 0;
    int consumed = 0;
    RETURN_IF_ERROR(readIdxRangeListLen(rd.cur, &r->indexRangeList, &consumed));
    // The range list reader reports its length instead of moving the cursor, so the cursor is
    // moved here. The separator is stepped over only when there is one; at the end of the line
    // that step would pass the terminator.
    rd.cur += consumed;
    if (*rd.cur != '\0')
        ++rd.cur;
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: jStatus", &r->jStatus));
    return sigPairs(rd, r);
}

// The remote results after their count (already read): each entry by the
// sub-record reader, which moves the cursor itself.
int sigRmtResults(evBodyReader &rd, jobSigactLog *r) {
    const std::int32_t n = r->numRmtCtrlResult;
    if (n <= 0)
        return 0;
    // An entry takes ten characters at least.
    if (!rd.fits(n, 10)) {
        // No array stands behind the count yet, so it goes back to 0 before the error is returned.
        // Five entries, for example, need at least 50 more characters on the line.
        r->numRmtCtrlResult = 0;
        return rd.refuseCount("%s offset[%d:%d]: numRmtCtrlResult");
    }
    r->rmtCtrlResult = static_cast<rmtJobCtrlRec *>(
        std::calloc(static_cast<std::size_t>(n), sizeof(rmtJobCtrlRec)));
    if (!r->rmtCtrlResult) {
        r->numRmtCtrlResult = 0;
        return ZJQE_NO_MEM;
    }
    for (std::int32_t i = 0; i < n; ++i)
        RETURN_IF_ERROR(readRmtJobCtrl(&rd.cur, &r->rmtCtrlResult[i]));
    return 0;
}

int sigSigactBody(evBodyReader &rd, jobSigactLog *r) {
    int used = 0;
    // The line holds 32 bits but the record field has 64, and %d stores only an int, so the value
    // is read here and widened afterwards.
    std::int32_t period = 0;
    RETURN_IF_ERROR(evReadNumbers(
        &rd.cur,
        "%s offset[%d:%d]: First 7 fields: jobId period pid jStatus reasons flags actStatus", 7,
        "%d%d%d%d%d%d%d%n", &r->jobId, &period, &r->pid, &r->jStatus, &r->reasons, &r->flags,
        &r->actStatus, &used));
    r->period = period;
    RETURN_IF_ERROR(rd.str("signalSymbol", &r->signalSymbol));
    r->idx = 0;
    if (versionAbove(3))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: idx", &r->idx));
    // Set ahead of the version gate, so an older line leaves -1 and not the 0 of the cleared
    // record.
    r->rmtJobCtrlStage = -1;
    if (!versionAtLeast(9.1))
        return 0;
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: rmtJobCtrlStage", &r->rmtJobCtrlStage));
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: numRmtCtrlResult", &r->numRmtCtrlResult));
    return sigRmtResults(rd, r);
}

// Runs one body function with a fresh reader. The body functions return early from many places, so
// the scratch memory is released here, once, whatever their result.
template <class Body, class Fn>
int sigRead(char *cursor, Body *r, Fn body) {
    evBodyReader rd{cursor, {}};
    const int rc = body(rd, r);
    evScratchFree(&rd.sc);
    return rc;
}

// Ends the line only when nothing has failed before, and returns the first error the writer
// recorded.
int sigEnd(evBodyWriter &w) {
    if (w.rc == 0 && std::fputs("\n", w.fp) < 0)
        w.rc = ZJQE_SYS_CALL;
    return w.rc;
}

}  // namespace

int readJobSignal(char *cursor, signalLog *rec) {
    return sigRead(cursor, rec, sigSignalBody);
}

int readJobSigact(char *cursor, jobSigactLog *rec) {
    return sigRead(cursor, rec, sigSigactBody);
}

// The field order must stay that of sigSignalBody for the newest version, since the reader finds
// fields by position alone.
int writeJobSignal(FILE *fp, const signalLog *r) {
    evBodyWriter w{fp};
    w.i(r->jobId);
    w.i(r->userId);
    w.i(r->runCount);
    w.s(r->signalSymbol);
    w.i(r->idx);
    w.s(r->userName);
    w.s(r->srcCluster);
    w.i(r->srcJobId);
    w.s(r->dstCluster);
    w.i(r->dstJobId);
    // The range list goes straight to fp, past the writer object. Its error therefore has to be
    // checked and carried over by hand, or the fields after it would still be written.
    if (w.rc == 0) {
        const int rc = writeIdxRangeList(fp, &r->indexRangeList);
        if (rc != 0)
            w.rc = rc;
    }
    w.i(r->jStatus);
    w.i(r->numkvs);
    for (std::int32_t k = 0; k < r->numkvs && w.rc == 0; ++k) {
        w.s(r->kvs ? r->kvs[k].key : nullptr);
        w.s(r->kvs ? r->kvs[k].value : nullptr);
    }
    return sigEnd(w);
}

int writeJobSigact(FILE *fp, const jobSigactLog *r) {
    evBodyWriter w{fp};
    w.i(r->jobId);
    // A period of 4294967297 is written as 1, so only values that fit 32 bits survive writing and
    // reading back.
    w.i(static_cast<std::int32_t>(static_cast<std::uint32_t>(r->period)));  // its low 32 bits
    w.i(r->pid);
    w.i(r->jStatus);
    w.i(r->reasons);
    w.i(r->flags);
    w.i(r->actStatus);
    w.s(r->signalSymbol);
    w.i(r->idx);
    w.i(r->rmtJobCtrlStage);
    w.i(r->numRmtCtrlResult);
    // A positive count without an array ends as ZJQE_SYS_CALL on the first pass, before any entry
    // is written.
    for (std::int32_t k = 0; k < r->numRmtCtrlResult && w.rc == 0; ++k) {
        const int rc = r->rmtCtrlResult ? writeRmtJobCtrl(fp, &r->rmtCtrlResult[k]) : ZJQE_SYS_CALL;
        if (rc != 0)
            w.rc = rc;
    }
    return sigEnd(w);
}

// Frees the members but not the record, and resets pointers and counts so that a second release
// finds nothing to free. userName is an array inside the record and needs no release.
void freeSignalLogRec(logRec *rec) {
    signalLog &r = rec->body.signal;
    std::free(r.signalSymbol);
    std::free(r.srcCluster);
    std::free(r.dstCluster);
    r.signalSymbol = r.srcCluster = r.dstCluster = nullptr;
    freeIdxRangeBlock(&r.indexRangeList);
    r.indexRangeList.indexRangeCnt = 0;
    if (r.kvs) {
        for (std::int32_t k = 0; k < r.numkvs; ++k) {
            std::free(r.kvs[k].key);
            std::free(r.kvs[k].value);
        }
        std::free(r.kvs);
        r.kvs = nullptr;
    }
    r.numkvs = 0;
}

void freeJobSigactLogRec(logRec *rec) {
    jobSigactLog &r = rec->body.jobSigact;
    std::free(r.signalSymbol);
    r.signalSymbol = nullptr;
    // The entries own memory of their own, so they are released while the array that holds them
    // still exists.
    if (r.rmtCtrlResult)
        for (std::int32_t k = 0; k < r.numRmtCtrlResult; ++k) freeRmtJobCtrl(&r.rmtCtrlResult[k]);
    std::free(r.rmtCtrlResult);
    r.rmtCtrlResult = nullptr;
    r.numRmtCtrlResult = 0;
}

// The functions from here on adapt the typed readers and writers to a logRec argument by picking
// the matching body member.
int readJobSignalBody(char *cursor, logRec *rec) {
    return readJobSignal(cursor, &rec->body.signal);
}
int readJobSigactBody(char *cursor, logRec *rec) {
    return readJobSigact(cursor, &rec->body.jobSigact);
}
int writeJobSignalBody(FILE *fp, const logRec *rec) {
    return writeJobSignal(fp, &rec->body.signal);
}
int writeJobSigactBody(FILE *fp, const logRec *rec) {
    return writeJobSigact(fp, &rec->body.jobSigact);
}
