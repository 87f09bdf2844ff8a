/*
 * Reads, writes and releases the bodies of three related records: two forms of job switch and the
 * job move. Each reader runs a body function through jswRead, which owns the scratch buffer, and
 * each writer collects its result in one evBodyWriter that jswEnd turns into the return value. The
 * writers have no version gates and put out the newest layout their reader knows. The remote
 * results and index ranges share helpers that keep a count and its array in step, which the
 * writers and release routines rely on.
 */
#include "batchlib/events/job_switch_record.h"

#include <cstdlib>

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

// The user name of a line of version 4 or older, which carries none: the
// name of userId, or 53 with the failure logged under the reader's name.
int jswUserName(evBodyReader &rd, bool onLine, std::int32_t userId, char *name, const char *fn) {
    // Both ways fill at most 60 bytes, so name must have room for 60. A version 4 line has no name
    // and takes the look-up; anything above 4 reads it from the line.
    if (onLine)
        return evReadFixedStringPast(&rd.cur, &rd.sc, "userName", name, 60, true, true);
    if (getZQVUserByUid_(userId, name, 60) != 0) {
        logMessage(LOG_ERR, "%s: %s() failed. %M.", fn, "getZQVUserByUid_");
        return ZJQE_QWZ_LIB;
    }
    return 0;
}

// The remote results after their count (already read): each entry by the
// sub-record reader, which moves the cursor itself.
int jswReadRmtCtrl(evBodyReader &rd, const char *countDiag, std::int32_t *count,
                   rmtJobCtrlRec **out) {
    // Nothing is allocated for 0 or a negative count, and a negative one stays in the record as
    // read; the loops of the writer and the release do not run for it.
    if (*count <= 0)
        return 0;
    // An entry takes ten characters at least: a huge count from the file
    // allocates no more than the line can fill.
    if (!rd.fits(*count, 10)) {
        *count = 0;
        // The count is cleared before the refusal, as the writer fails on a positive count without
        // an array.
        return rd.refuseCount(countDiag);
    }
    *out = static_cast<rmtJobCtrlRec *>(
        std::calloc(static_cast<std::size_t>(*count), sizeof(rmtJobCtrlRec)));
    if (!*out) {
        *count = 0;
        return ZJQE_NO_MEM;
    }
    // Entries not reached after a failure are still zeroed by calloc, and the release visits all
    // *count of them.
    for (std::int32_t i = 0; i < *count; ++i) RETURN_IF_ERROR(readRmtJobCtrl(&rd.cur, &(*out)[i]));
    return 0;
}

// The range-form remote results of JOB_MOVE after their count.
int jswReadRmtCtrlRange(evBodyReader &rd, std::int32_t *count, rmtJobCtrlRangeRec **out) {
    // Follows the same steps as jswReadRmtCtrl for the range entry type: bound the count, allocate
    // zeroed entries, then let the sub-record reader move the cursor through each one.
    if (*count <= 0)
        return 0;
    if (!rd.fits(*count, 10)) {
        *count = 0;
        return rd.refuseCount("%s offset[%d:%d] numRmtCtrlResult2");
    }
    *out = static_cast<rmtJobCtrlRangeRec *>(
        std::calloc(static_cast<std::size_t>(*count), sizeof(rmtJobCtrlRangeRec)));
    if (!*out) {
        *count = 0;
        return ZJQE_NO_MEM;
    }
    for (std::int32_t i = 0; i < *count; ++i)
        RETURN_IF_ERROR(readRmtJobCtrlRange(&rd.cur, &(*out)[i]));
    return 0;
}

// JOB_SWITCH's own index range list: the count, then each range as one
// group whose diagnostic names the range.
int jswReadRanges(evBodyReader &rd, indexRangeList *list) {
    std::int32_t count = 0;
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d] indexRangeCnt", &count));
    if (count <= 0)
        return 0;
    // A range is three numbers of at least one digit, each behind a blank, as in " 1 5 2": six
    // characters.
    if (!rd.fits(count, 6))
        return rd.refuseCount("%s offset[%d:%d] indexRangeCnt");
    // Must be set before the call, since the list is all the allocator gets to size the arrays
    // from; it goes back to 0 if that fails.
    list->indexRangeCnt = count;
    if (allocIdxRangeArrays(list) != 0) {
        list->indexRangeCnt = 0;
        return ZJQE_NO_MEM;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        char diag[128];
        // The doubled percent signs survive this formatting, so the text is still a format for
        // evReadNumbers. For i = 2 it starts "%s offset[%d:%d] 2 indexRangeStart".
        std::snprintf(diag, sizeof diag,
                      "%%s offset[%%d:%%d] %d indexRangeStart indexRangeEnd indexRangeStep", i);
        int used = 0;
        RETURN_IF_ERROR(evReadNumbers(&rd.cur, diag, 3, "%d%d%d%n", &list->indexRangeStart[i],
                                      &list->indexRangeEnd[i], &list->indexRangeStep[i], &used));
    }
    return 0;
}

int jswSwitchBody(evBodyReader &rd, jobSwitchLog *r) {
    int used = 0;
    RETURN_IF_ERROR(evReadNumbers(&rd.cur, "%s offset[%d:%d]: First 2 fields: userId jobId", 2,
                                  "%d%d%n", &r->userId, &r->jobId, &used));
    RETURN_IF_ERROR(
        evReadFixedStringPast(&rd.cur, &rd.sc, "queue", r->queue, sizeof r->queue, true, true));
    r->idx = 0;
    if (versionAbove(3))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: idx", &r->idx));
    RETURN_IF_ERROR(jswUserName(rd, versionAbove(4), r->userId, r->userName, "readJobSwitch"));
    const bool v91 = versionAtLeast(9.1);
    RETURN_IF_ERROR(rd.optStr(v91, "srcCluster", &r->srcCluster));
    if (v91)
        RETURN_IF_ERROR(rd.num64("%s offset[%d:%d] srcJobId", &r->srcJobId));
    RETURN_IF_ERROR(rd.optStr(v91, "dstCluster", &r->dstCluster));
    // Set ahead of the return, so that a line older than 9.1 has -1 as its stage and not 0.
    r->rmtJobCtrlStage = -1;
    if (!v91)
        return 0;
    RETURN_IF_ERROR(rd.num64("%s offset[%d:%d] dstJobId", &r->dstJobId));
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d] rmtJobCtrlStage", &r->rmtJobCtrlStage));
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d] numRmtCtrlResult", &r->numRmtCtrlResult));
    RETURN_IF_ERROR(jswReadRmtCtrl(rd, "%s offset[%d:%d] numRmtCtrlResult", &r->numRmtCtrlResult,
                                   &r->rmtCtrlResult));
    if (!versionAtLeast(10.1))
        return 0;
    return jswReadRanges(rd, &r->indexRangeList);
}

// JOB_SWITCH2's ranges after their count; a short range empties the list
// and leaves the cursor where that range began, for the fields after it.
int jswSwitch2Ranges(evBodyReader &rd, jobSwitch2Log *r) {
    const std::int32_t count = r->indexRangeCnt;
    // A negative count is an empty list and a success; 0 never gets here, because the caller
    // refuses it.
    if (count < 0) {
        r->indexRangeCnt = 0;
        return 0;
    }
    // Frees the three arrays one by one, as allocIdxRangeArrays hands them out, and clears the
    // count with them so that the release routine finds an empty list.
    const auto release = [r] {
        std::free(r->indexRangeStart);
        std::free(r->indexRangeEnd);
        std::free(r->indexRangeStep);
        r->indexRangeStart = r->indexRangeEnd = r->indexRangeStep = nullptr;
        r->indexRangeCnt = 0;
    };
    indexRangeList list{count, nullptr, nullptr, nullptr};
    // When the count cannot fit, no arrays are made but the loop still runs, to find the group
    // that fails. With a count of 1000 and three ranges on the line, groups 0 to 2 are read and
    // dropped, and group 3 fails on the text after them.
    if (rd.fits(count, 6)) {
        if (allocIdxRangeArrays(&list) != 0) {
            r->indexRangeCnt = 0;
            return ZJQE_NO_MEM;
        }
        r->indexRangeStart = list.indexRangeStart;
        r->indexRangeEnd = list.indexRangeEnd;
        r->indexRangeStep = list.indexRangeStep;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        char diag[160];
        std::snprintf(diag, sizeof diag,
                      "%%s offset[%%d:%%d]: Fields: indexRangeStart[%d] indexRangeEnd[%d] "
                      "indexRangeStep[%d]",
                      i, i, i);
        // Kept so that a failed group can be read again as the fields that follow the ranges.
        char *const at = rd.cur;
        int used = 0;
        // The numbers go to locals first because the arrays may be absent.
        std::int32_t s = 0, e = 0, st = 0;
        const int rc = evReadNumbers(&rd.cur, diag, 3, "%d%d%d%n", &s, &e, &st, &used);
        if (rc == 0 && !r->indexRangeStart) {
            // More ranges than the line can hold: the next group fails.
            continue;
        }
        // One bad range drops the whole list: if the third of three is short, the first two are
        // freed as well and the count becomes 0. The cursor goes back to where that group began,
        // so srcCluster can be read from there.
        if (rc != 0) {
            release();
            rd.cur = at;
            return rc;
        }
        r->indexRangeStart[i] = s;
        r->indexRangeEnd[i] = e;
        r->indexRangeStep[i] = st;
    }
    return 0;
}

// Unlike the other two bodies, this one reads the user name, the clusters and their job ids at any
// version; only the stage and the remote results are gated.
int jswSwitch2Body(evBodyReader &rd, jobSwitch2Log *r) {
    int used = 0;
    RETURN_IF_ERROR(evReadNumbers(&rd.cur, "%s offset[%d:%d]: First 2 fields: userId jobId", 2,
                                  "%d%d%n", &r->userId, &r->jobId, &used));
    RETURN_IF_ERROR(
        evReadFixedStringPast(&rd.cur, &rd.sc, "queue", r->queue, sizeof r->queue, true, true));
    RETURN_IF_ERROR(evReadFixedStringPast(&rd.cur, &rd.sc, "userName", r->userName,
                                          sizeof r->userName, true, true));
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: Fields: indexRangeCnt", &r->indexRangeCnt));
    // An empty list is refused here, whereas JOB_SWITCH takes a count of 0 as normal.
    if (r->indexRangeCnt == 0)
        return rd.refuseCount("%s offset[%d:%d]: Fields: indexRangeCnt");
    // A bad range is remembered and the rest of the line read all the same.
    const int rangeRc = jswSwitch2Ranges(rd, r);
    // Running out of memory ends the read at once; any other range failure waits until the end.
    if (rangeRc == ZJQE_NO_MEM)
        return rangeRc;
    RETURN_IF_ERROR(rd.str("srcCluster", &r->srcCluster));
    RETURN_IF_ERROR(rd.num64("%s offset[%d:%d] srcJobId", &r->srcJobId));
    RETURN_IF_ERROR(rd.str("dstCluster", &r->dstCluster));
    RETURN_IF_ERROR(rd.num64("%s offset[%d:%d] dstJobId", &r->dstJobId));
    r->rmtJobCtrlStage = -1;
    if (versionAtLeast(9.1)) {
        // The count is the second number of its group.
        rd.numAt = rd.cur;
        // Stage and count form one group, so a line with just one of them fails as a whole.
        RETURN_IF_ERROR(evReadNumbers(&rd.cur, "%s offset[%d:%d] rmtJobCtrlStage", 2, "%d%d%n",
                                      &r->rmtJobCtrlStage, &r->numRmtCtrlResult, &used));
        RETURN_IF_ERROR(jswReadRmtCtrl(rd, "%s offset[%d:%d] rmtJobCtrlStage", &r->numRmtCtrlResult,
                                       &r->rmtCtrlResult));
    }
    // Reports the remembered range failure, or 0. A later field that fails has already returned
    // its own code instead, so a caller can get an error together with a record filled in after
    // the ranges.
    return rangeRc;
}

// The ranges come between the two lists of remote results, and each list has its own count
// directly before it. From 9.1 up to 10.1 the line ends after the first list.
int jswMoveBody(evBodyReader &rd, jobMoveLog *r) {
    int used = 0;
    RETURN_IF_ERROR(
        evReadNumbers(&rd.cur, "%s offset[%d:%d]: First 4 fields: userId jobId position base", 4,
                      "%d%d%d%d%n", &r->userId, &r->jobId, &r->position, &r->base, &used));
    r->idx = 0;
    if (versionAbove(3))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: idx", &r->idx));
    RETURN_IF_ERROR(jswUserName(rd, versionAbove(4), r->userId, r->userName, "readJobMove"));
    r->rmtJobCtrlStage = -1;
    if (!versionAtLeast(9.1))
        return 0;
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d] rmtJobCtrlStage", &r->rmtJobCtrlStage));
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d] numRmtCtrlResult", &r->numRmtCtrlResult));
    RETURN_IF_ERROR(jswReadRmtCtrl(rd, "%s offset[%d:%d] numRmtCtrlResult", &r->numRmtCtrlResult,
                                   &r->rmtCtrlResult));
    if (!versionAtLeast(10.1))
        return 0;
    // This form of the range reader moves the cursor itself, so no step over a separator follows
    // it.
    RETURN_IF_ERROR(readIdxRangeList(&rd.cur, &r->indexRangeList));
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d] numRmtCtrlResult2", &r->numRmtCtrlResult2));
    RETURN_IF_ERROR(jswReadRmtCtrlRange(rd, &r->numRmtCtrlResult2, &r->rmtCtrlResult2));
    // The last value is lenient: absent or malformed, it is 0.
    int value = 0;
    // sscanf does not count %n, so 1 means that the number was read. Text that is no number gives
    // 0 and an exhausted line gives EOF; both keep the 0 set before. Nothing is read after this
    // value, so the cursor stays where it is.
    int len = 0;
    r->ext101Value = 0;
    if (std::sscanf(rd.cur, "%d%n", &value, &len) == 1)
        r->ext101Value = value;
    return 0;
}

// Runs a body function with a fresh reader and frees the scratch buffer in one place, which lets
// the bodies return early wherever a field fails.
template <class Body, class Fn>
int jswRead(char *cursor, Body *r, Fn body) {
    evBodyReader rd{cursor, {}};
    const int rc = body(rd, r);
    evScratchFree(&rd.sc);
    return rc;
}

// The count is written first, then the entries until one fails. A positive count without an array
// is a failure, because the line would promise entries that do not follow. The result stays in
// w.rc, so callers may ignore the return value.
int jswWriteRmtCtrl(evBodyWriter &w, std::int32_t count, const rmtJobCtrlRec *results) {
    w.i(count);
    for (std::int32_t k = 0; k < count && w.rc == 0; ++k) {
        const int rc = results ? writeRmtJobCtrl(w.fp, &results[k]) : ZJQE_SYS_CALL;
        if (rc != 0)
            w.rc = rc;
    }
    return w.rc;
}

// The list writer gets just the file and knows nothing of earlier failures, so they are checked
// here; its own failure is kept in w.rc for jswEnd.
int jswWriteRanges(evBodyWriter &w, const indexRangeList *list) {
    if (w.rc == 0) {
        const int rc = writeIdxRangeList(w.fp, list);
        if (rc != 0)
            w.rc = rc;
    }
    return w.rc;
}

// Ends the line only if everything before it was written, and gives the writer's final result. A
// failed record therefore leaves a line without its end in the file.
int jswEnd(evBodyWriter &w) {
    if (w.rc == 0 && std::fputs("\n", w.fp) < 0)
        w.rc = ZJQE_SYS_CALL;
    return w.rc;
}

// Each entry gives up what it owns before the array goes. The count is the loop bound, so it may
// be cleared only afterwards.
void jswFreeRmtCtrl(std::int32_t *count, rmtJobCtrlRec **results) {
    if (*results)
        for (std::int32_t k = 0; k < *count; ++k) freeRmtJobCtrl(&(*results)[k]);
    std::free(*results);
    *results = nullptr;
    *count = 0;
}

// Takes the members one by one, so that it serves both an embedded range list and the loose arrays
// of jobSwitch2Log.
void jswFreeRanges(std::int32_t *count, std::int32_t **start, std::int32_t **end,
                   std::int32_t **step) {
    std::free(*start);
    std::free(*end);
    std::free(*step);
    *start = *end = *step = nullptr;
    *count = 0;
}

}  // namespace

// Does not clear the record, unlike readJobSwitch2: fields that an older line lacks keep what the
// caller put there, apart from idx and the stage, which are set.
int readJobSwitch(char *cursor, jobSwitchLog *rec) {
    return jswRead(cursor, rec, jswSwitchBody);
}

// The record is blanked first, so anything it still owns must be released before the call or its
// pointers are lost.
int readJobSwitch2(char *cursor, jobSwitch2Log *rec) {
    *rec = jobSwitch2Log{};
    return jswRead(cursor, rec, jswSwitch2Body);
}

int readJobMove(char *cursor, jobMoveLog *rec) {
    return jswRead(cursor, rec, jswMoveBody);
}

// Writes the fields in the order jswSwitchBody reads them from version 10.1 on; a field added to
// one has to be added at the same place in the other.
int writeJobSwitch(FILE *fp, const jobSwitchLog *r) {
    evBodyWriter w{fp};
    w.i(r->userId);
    w.i(r->jobId);
    w.s(r->queue);
    w.i(r->idx);
    w.s(r->userName);
    w.s(r->srcCluster);
    w.i(r->srcJobId);
    w.s(r->dstCluster);
    w.i(r->dstJobId);
    w.i(r->rmtJobCtrlStage);
    jswWriteRmtCtrl(w, r->numRmtCtrlResult, r->rmtCtrlResult);
    jswWriteRanges(w, &r->indexRangeList);
    return jswEnd(w);
}

int writeJobSwitch2(FILE *fp, const jobSwitch2Log *r) {
    evBodyWriter w{fp};
    w.i(r->userId);
    w.i(r->jobId);
    w.s(r->queue);
    w.s(r->userName);
    // Borrows the record's arrays for the shared range writer; it owns nothing and nothing is
    // freed through it.
    const indexRangeList list{r->indexRangeCnt, r->indexRangeStart, r->indexRangeEnd,
                              r->indexRangeStep};
    jswWriteRanges(w, &list);
    w.s(r->srcCluster);
    w.i(r->srcJobId);
    w.s(r->dstCluster);
    w.i(r->dstJobId);
    w.i(r->rmtJobCtrlStage);
    jswWriteRmtCtrl(w, r->numRmtCtrlResult, r->rmtCtrlResult);
    return jswEnd(w);
}

// Keeps the order of jswMoveBody at 10.1 or later: first results, ranges, second results, last
// value.
int writeJobMove(FILE *fp, const jobMoveLog *r) {
    evBodyWriter w{fp};
    w.i(r->userId);
    w.i(r->jobId);
    w.i(r->position);
    w.i(r->base);
    w.i(r->idx);
    w.s(r->userName);
    w.i(r->rmtJobCtrlStage);
    jswWriteRmtCtrl(w, r->numRmtCtrlResult, r->rmtCtrlResult);
    jswWriteRanges(w, &r->indexRangeList);
    // The range-form results follow the same rule as jswWriteRmtCtrl: count first, and a missing
    // array behind a positive count fails the write.
    w.i(r->numRmtCtrlResult2);
    for (std::int32_t k = 0; k < r->numRmtCtrlResult2 && w.rc == 0; ++k) {
        const int rc =
            r->rmtCtrlResult2 ? writeRmtJobCtrlRange(fp, &r->rmtCtrlResult2[k]) : ZJQE_SYS_CALL;
        if (rc != 0)
            w.rc = rc;
    }
    // Written even when it is 0, although the reader would do without it.
    w.i(r->ext101Value);
    return jswEnd(w);
}

// Frees the clusters, the remote results and the ranges, and clears every pointer and count on the
// way, so that a second call finds nothing left to free.
void freeJobSwitchLogRec(logRec *rec) {
    jobSwitchLog &r = rec->body.jobSwitch;
    std::free(r.srcCluster);
    std::free(r.dstCluster);
    r.srcCluster = r.dstCluster = nullptr;
    jswFreeRmtCtrl(&r.numRmtCtrlResult, &r.rmtCtrlResult);
    jswFreeRanges(&r.indexRangeList.indexRangeCnt, &r.indexRangeList.indexRangeStart,
                  &r.indexRangeList.indexRangeEnd, &r.indexRangeList.indexRangeStep);
}

// The ranges may already be gone after a failed read; their pointers are null then, and free does
// nothing for null.
void freeJobSwitch2LogRec(logRec *rec) {
    jobSwitch2Log &r = rec->body.jobSwitch2;
    jswFreeRanges(&r.indexRangeCnt, &r.indexRangeStart, &r.indexRangeEnd, &r.indexRangeStep);
    std::free(r.srcCluster);
    std::free(r.dstCluster);
    r.srcCluster = r.dstCluster = nullptr;
    jswFreeRmtCtrl(&r.numRmtCtrlResult, &r.rmtCtrlResult);
}

void freeJobMoveLogRec(logRec *rec) {
    jobMoveLog &r = rec->body.jobMove;
    jswFreeRmtCtrl(&r.numRmtCtrlResult, &r.rmtCtrlResult);
    jswFreeRanges(&r.indexRangeList.indexRangeCnt, &r.indexRangeList.indexRangeStart,
                  &r.indexRangeList.indexRangeEnd, &r.indexRangeList.indexRangeStep);
    // Both lists of results own memory inside their entries, so this one too is walked before its
    // array is freed.
    if (r.rmtCtrlResult2)
        for (std::int32_t k = 0; k < r.numRmtCtrlResult2; ++k)
            freeRmtJobCtrlRange(&r.rmtCtrlResult2[k]);
    std::free(r.rmtCtrlResult2);
    r.rmtCtrlResult2 = nullptr;
    r.numRmtCtrlResult2 = 0;
}

// These adapters give the readers and writers the common logRec signature. Each one picks its own
// member of the body without checking, so the caller must have matched the record to the event
// type.
int readJobSwitchBody(char *cursor, logRec *rec) {
    return readJobSwitch(cursor, &rec->body.jobSwitch);
}
int readJobSwitch2Body(char *cursor, logRec *rec) {
    return readJobSwitch2(cursor, &rec->body.jobSwitch2);
}
int readJobMoveBody(char *cursor, logRec *rec) {
    return readJobMove(cursor, &rec->body.jobMove);
}
int writeJobSwitchBody(FILE *fp, const logRec *rec) {
    return writeJobSwitch(fp, &rec->body.jobSwitch);
}
int writeJobSwitch2Body(FILE *fp, const logRec *rec) {
    return writeJobSwitch2(fp, &rec->body.jobSwitch2);
}
int writeJobMoveBody(FILE *fp, const logRec *rec) {
    return writeJobMove(fp, &rec->body.jobMove);
}
