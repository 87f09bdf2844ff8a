/*
 * Converts the body of a forced-job event between its line and its record, which owns a host list,
 * a text and a list of control entries. Reading runs in field order through one evBodyReader and
 * stops at the first error. What was stored by then stays in the record, so the counts and
 * pointers must fit what freeJobForceLogRec walks. Writing keeps its first error in w.rc and
 * always uses the newest layout.
 */
#include "batchlib/events/force_record.h"

#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/runtime/return_if_error.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_codecs.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_record.h"
#include "batchlib/records/free_copy.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/identity.h"

namespace {

// The execution hosts after their count; the count always tells the names
// stored.
int frcHosts(evBodyReader &rd, jobForceLog *r) {
    // The count from the line moves to a local and the record restarts at 0, growing with each
    // name stored. If the third name fails, the record says 2 and the release frees just those
    // two.
    const std::int32_t n = r->numExecHosts;
    r->numExecHosts = 0;
    if (n <= 0)
        return 0;
    // A name takes three characters at least: a huge count allocates no
    // more than the line can fill, and the name past it fails to read.
    const std::size_t room = std::strlen(rd.cur) / 3 + 1;
    // With 20 characters left, room is 20 / 3 + 1 = 7, so a count of 1000000 allocates 7 slots.
    // The loop below refuses index 7 before it could store past them.
    const std::size_t slots =
        static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room;
    r->execHosts = static_cast<char **>(std::calloc(slots, sizeof(char *)));
    if (!r->execHosts)
        return ZJQE_NO_MEM;
    for (std::int32_t i = 0; i < n; ++i) {
        char field[32];
        std::snprintf(field, sizeof field, "execHosts[%d]", i);
        if (static_cast<std::size_t>(i) >= slots) {
            char diag[64];
            // The doubled percent signs survive this call, so for index 7 diag becomes the format
            // "%s offset[%d:%d]: execHosts[7]".
            std::snprintf(diag, sizeof diag, "%%s offset[%%d:%%d]: %s", field);
            return rd.refuse(diag, 1);
        }
        RETURN_IF_ERROR(rd.str(field, &r->execHosts[i]));
        r->numExecHosts = i + 1;
    }
    // Count and list are both passed by address, so neither may be held in a local across this
    // call.
    return expandLogHostList(&r->numExecHosts, &r->execHosts);
}

// forceText from above version 4.2: 0 to 512 characters; a text without its
// closing quote or a longer one is refused without a diagnostic.
int frcText(evBodyReader &rd, jobForceLog *r) {
    // Marks the end of the diagnostics so that a message about a malformed text can be cut off
    // again. Other errors keep theirs.
    const std::size_t mark = std::strlen(eventErrMsg);
    const int rc = rd.str("forceText", &r->forceText);
    if (rc != 0) {
        if (rc == ZJQE_EVENT_FORMAT)
            eventErrMsg[mark] = '\0';
        return rc;
    }
    // 512 characters pass and 513 do not. The pointer is cleared after the free so that the
    // release does not free the text again.
    if (std::strlen(r->forceText) > JOB_FORCE_TEXT_MAX) {
        std::free(r->forceText);
        r->forceText = nullptr;
        return ZJQE_EVENT_FORMAT;
    }
    return 0;
}

int frcRmtCtrl(evBodyReader &rd, jobForceLog *r) {
    const std::int32_t n = r->numRmtCtrl;
    if (n <= 0)
        return 0;
    // An entry takes ten characters at least.
    if (!rd.fits(n, 10)) {
        // No list exists yet, so the count must not promise entries.
        r->numRmtCtrl = 0;
        return rd.refuseCount("%s offset[%d:%d]: numRmtCtrl");
    }
    // Unlike numExecHosts, this count keeps its full value when an entry fails to read. The
    // release then also visits entries that were never read, which calloc has left zeroed.
    r->rmtCtrlList = static_cast<rmtJobCtrlRec *>(
        std::calloc(static_cast<std::size_t>(n), sizeof(rmtJobCtrlRec)));
    if (!r->rmtCtrlList) {
        r->numRmtCtrl = 0;
        return ZJQE_NO_MEM;
    }
    for (std::int32_t i = 0; i < n; ++i)
        RETURN_IF_ERROR(readRmtJobCtrl(&rd.cur, &r->rmtCtrlList[i]));
    return 0;
}

// The version decides what follows the hosts. Version 4 or older has no name on the line and it is
// looked up from userId; above 4 the name is read, above 4.2 forceText too, and from 9.1 the
// remote control fields.
int frcBody(evBodyReader &rd, jobForceLog *r) {
    int used = 0;
    RETURN_IF_ERROR(evReadNumbers(
        &rd.cur, "%s offset[%d:%d]: First 5 fields: jobId userId idx options numExecHosts", 5,
        "%d%d%d%d%d%n", &r->jobId, &r->userId, &r->idx, &r->options, &r->numExecHosts, &used));
    RETURN_IF_ERROR(frcHosts(rd, r));
    if (versionAbove(4)) {
        RETURN_IF_ERROR(
            evReadFixedString(&rd.cur, &rd.sc, "userName", r->userName, sizeof r->userName, true));
    } else if (getZQVUserByUid_(r->userId, r->userName, sizeof r->userName) != 0) {
        logMessage(LOG_ERR, "%s: %s() failed. %M.", "readJobForce", "getZQVUserByUid_");
        return ZJQE_QWZ_LIB;
    }
    if (versionAbove(4.2))
        RETURN_IF_ERROR(frcText(rd, r));
    // These are the values a line older than 9.1 leaves in the record.
    r->rmtJobCtrlStage = -1;
    r->numRmtCtrl = 0;
    if (!versionAtLeast(9.1))
        return 0;
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: rmtJobCtrlStage", &r->rmtJobCtrlStage));
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: numRmtCtrl", &r->numRmtCtrl));
    return frcRmtCtrl(rd, r);
}

}  // namespace

// frcBody has many early returns, so the scratch is released here, the one place they all lead to.
int readJobForce(char *cursor, jobForceLog *rec) {
    evBodyReader rd{cursor, {}};
    const int rc = frcBody(rd, rec);
    evScratchFree(&rd.sc);
    return rc;
}

int writeJobForce(FILE *fp, const jobForceLog *r) {
    evBodyWriter w{fp};
    w.i(r->jobId);
    w.i(r->userId);
    w.i(r->idx);
    w.i(r->options);
    // This writes to fp directly, not through w, so w.rc is tested first and set by hand.
    if (w.rc == 0 && writeLogHostList(fp, r->numExecHosts, r->execHosts) != 0)
        w.rc = ZJQE_SYS_CALL;
    w.s(r->userName);
    w.s(r->forceText);
    w.i(r->rmtJobCtrlStage);
    w.i(r->numRmtCtrl);
    for (std::int32_t k = 0; k < r->numRmtCtrl && w.rc == 0; ++k) {
        // A positive count without a list is a failed write rather than a null access; the loop
        // ends as soon as w.rc is set.
        const int rc = r->rmtCtrlList ? writeRmtJobCtrl(fp, &r->rmtCtrlList[k]) : ZJQE_SYS_CALL;
        if (rc != 0)
            w.rc = rc;
    }
    if (w.rc == 0 && std::fputs("\n", fp) < 0)
        w.rc = ZJQE_SYS_CALL;
    return w.rc;
}

// Also fits a record whose read stopped halfway. The names and entries go before the arrays that
// hold them, and the counts are zeroed only after the loops have used them. With the pointers
// cleared, a second call finds nothing to free.
void freeJobForceLogRec(logRec *rec) {
    jobForceLog &r = rec->body.jobForce;
    if (r.execHosts) {
        for (std::int32_t i = 0; i < r.numExecHosts; ++i) std::free(r.execHosts[i]);
        std::free(r.execHosts);
        r.execHosts = nullptr;
    }
    r.numExecHosts = 0;
    std::free(r.forceText);
    r.forceText = nullptr;
    if (r.rmtCtrlList)
        for (std::int32_t k = 0; k < r.numRmtCtrl; ++k) freeRmtJobCtrl(&r.rmtCtrlList[k]);
    std::free(r.rmtCtrlList);
    r.rmtCtrlList = nullptr;
    r.numRmtCtrl = 0;
}

int readJobForceBody(char *cursor, logRec *rec) {
    return readJobForce(cursor, &rec->body.jobForce);
}
int writeJobForceBody(FILE *fp, const logRec *rec) {
    return writeJobForce(fp, &rec->body.jobForce);
}
