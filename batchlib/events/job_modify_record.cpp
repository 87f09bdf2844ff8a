/*
 * Converts a job modification record between its one-line text form in the event log and a
 * jobModLog structure, and releases what the structure owns. The line carries four option words,
 * and their bits say which optional values follow, so reader and writer must test the same bits in
 * the same order. The reader also tests the log's version, while the writer has no version tests
 * and puts out the newest layout. Reading stops at the first error and leaves the values stored so
 * far in the record, where freeJobModLog can release them. The adapters at the end pass the jobMod
 * member of a logRec to these functions.
 */
#include "batchlib/events/job_modify_record.h"

#include <cstdlib>
#include <cstring>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/return_if_error.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_codecs.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/index_ranges.h"
#include "batchlib/records/free_copy.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Option bits of the modification record: which values are on the line.
enum : std::uint32_t {
    // The JM_O_ bits belong to the word options. An options value of 0x3, for example, says that
    // both a job name and a queue are on the line. The place of a value on the line comes from the
    // sequence of tests in jmReadBody, not from the size of its bit: resReq (0x40000) comes before
    // inFile (0x8).
    JM_O_JOB_NAME = 0x1,
    JM_O_QUEUE = 0x2,
    JM_O_HOSTS = 0x4,
    JM_O_IN_FILE = 0x8,
    JM_O_OUT_FILE = 0x10,
    JM_O_ERR_FILE = 0x20,
    JM_O_USER_GROUP = 0x200,
    JM_O_CHKPNT_PERIOD = 0x400,
    JM_O_CHKPNT_DIR = 0x800,
    JM_O_HOST_SPEC = 0x10000,
    JM_O_DEPEND_COND = 0x20000,
    JM_O_RES_REQ = 0x40000,
    JM_O_OTHER_FILES = 0x80000,
    JM_O_PRE_EXEC = 0x100000,
    JM_O_LOGIN_SHELL = 0x200000,
    JM_O_MAIL_USER = 0x400000,
    JM_O_PROJECT_NAME = 0x2000000,
    JM_O_EXCEPTION = 0x20000000,
    JM_O_TIME_EVENT = 0x40000000,
    // The JM_O2_ bits are tested against options2. The same number has another meaning in another
    // word: 0x80 is the spooled input file here, the runtime estimation in options3 and the asked
    // clusters in options4. jmBit cannot tell the words apart, so each test must pair the prefix
    // with the right word.
    JM_O2_COMMAND = 0x2,
    JM_O2_IN_FILE_SPOOL = 0x80,
    JM_O2_JOB_CMD_SPOOL = 0x100,
    JM_O2_JOB_PRIORITY = 0x200,
    JM_O2_WARNING_TIME = 0x2000,
    JM_O2_WARNING_ACTION = 0x4000,
    JM_O2_USE_RSV = 0x8000,
    JM_O2_JOB_GROUP = 0x40000,
    JM_O2_SLA = 0x80000,
    JM_O2_EXTSCHED = 0x100000,
    JM_O2_LICENSE_PROJECT = 0x200000,
    // The JM_O3_ bits go with options3 and the JM_O4_ bits with options4. Both words stand far
    // into the line, after the values that depend on the first two words, so they can be tested
    // only once they have been read.
    JM_O3_APP = 0x1,
    JM_O3_ABSOLUTE_PRIORITY = 0x4,
    JM_O3_POST_EXEC = 0x10,
    JM_O3_RUNTIME_ESTIMATION = 0x80,
    JM_O3_JOB_REQUEUE = 0x200,
    JM_O3_INIT_CHKPNT_PERIOD = 0x400,
    JM_O3_MIG = 0x800,
    JM_O4_CLUSTERS = 0x80,
    JM_O4_EXCLUDE_GROUPS = 0x1000,
};

// The words are kept signed in the record. The cast makes the mask an unsigned operation, so a
// word with its top bit set, which is a negative number, is tested like any other.
bool jmBit(std::int32_t word, std::uint32_t bit) {
    return (static_cast<std::uint32_t>(word) & bit) != 0;
}

// A counted list of names, each under the same field name ("askedHosts[i]").
// A count of 0 reads nothing; a negative count can have no array (55).
int jmReadNames(evBodyReader &rd, const char *countDiag, const char *field, std::int32_t *count,
                char ***list, bool zeroEnds = false) {
    // The failure paths before the array exists set the count back to 0, so the record never pairs
    // a positive count with a null array after an error here.
    RETURN_IF_ERROR(rd.num(countDiag, count));
    if (*count == 0)
        return 0;
    (void)zeroEnds;
    if (*count < 0) {
        *count = 0;
        return ZJQE_NO_MEM;
    }
    // The count comes from the text, so it is checked by fits before calloc. A refused count then
    // never leads to an allocation.
    if (!rd.fits(*count, 2)) {
        *count = 0;
        return rd.refuseCount(countDiag);
    }
    *list = static_cast<char **>(std::calloc(static_cast<std::size_t>(*count), sizeof(char *)));
    if (!*list) {
        *count = 0;
        return ZJQE_NO_MEM;
    }
    // calloc has set every slot to null. If the third of five names fails to read, the count stays
    // 5 and the last slots are null, which free accepts.
    for (std::int32_t i = 0; i < *count; ++i) RETURN_IF_ERROR(rd.str(field, &(*list)[i]));
    return 0;
}

// Reads the file transfer list: a count, then two quoted texts and an option number for each
// entry. A count of 0 or less is kept as read and leaves xf as it was.
int jmReadXf(evBodyReader &rd, jobModLog *r) {
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: nxf", &r->nxf));
    if (r->nxf <= 0)
        return 0;
    // The smallest entry, two empty quoted texts and a one-digit number with a blank before each,
    // takes 3 + 3 + 2 = 8 characters, which is the figure passed here.
    if (!rd.fits(r->nxf, 8)) {
        r->nxf = 0;
        return rd.refuseCount("%s offset[%d:%d]: nxf");
    }
    r->xf =
        static_cast<xfRequest *>(std::calloc(static_cast<std::size_t>(r->nxf), sizeof(xfRequest)));
    if (!r->xf) {
        r->nxf = 0;
        return ZJQE_NO_MEM;
    }
    char diag[64];
    for (std::int32_t i = 0; i < r->nxf; ++i) {
        RETURN_IF_ERROR(rd.str("xf[i].subFn", &r->xf[i].subFn));
        RETURN_IF_ERROR(rd.str("xf[i].execFn", &r->xf[i].execFn));
        // The doubled percent signs survive this call, so the result is again a format for the
        // reader to fill in. For i = 3 it is "%s offset[%d:%d]: xf[3].options". The longest index
        // has 10 digits, which keeps the text well within the 64 characters.
        std::snprintf(diag, sizeof diag, "%%s offset[%%d:%%d]: xf[%d].options", i);
        std::int32_t options = 0;
        RETURN_IF_ERROR(rd.num(diag, &options));
        // The number is read as signed and stored as unsigned, so -1 on the line becomes
        // 0xFFFFFFFF with all bits kept.
        r->xf[i].options = static_cast<std::uint32_t>(options);
    }
    return 0;
}

// A value that exists only from its version on: read with its bit, empty
// without it, none in an older record.
int jmGatedStr(evBodyReader &rd, bool gate, bool bit, const char *field, char **out) {
    if (!gate)
        return 0;
    // With the gate closed, *out is not touched at all. This differs from calling optStr with
    // false, which is how the later fields of jmReadBody treat an older version.
    return rd.optStr(bit, field, out);
}

// Reads the stage and the counted control records behind it. The stage is stored before the count
// is looked at, so it is kept even when no records follow.
int jmReadRmtCtrl(evBodyReader &rd, jobModLog *r) {
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: rmtJobCtrlStage", &r->rmtJobCtrlStage));
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: numRmtCtrl", &r->numRmtCtrl));
    if (r->numRmtCtrl <= 0)
        return 0;
    if (!rd.fits(r->numRmtCtrl, 10)) {
        r->numRmtCtrl = 0;
        return rd.refuseCount("%s offset[%d:%d]: numRmtCtrl");
    }
    r->rmtCtrl = static_cast<rmtJobCtrlRec *>(
        std::calloc(static_cast<std::size_t>(r->numRmtCtrl), sizeof(rmtJobCtrlRec)));
    if (!r->rmtCtrl) {
        r->numRmtCtrl = 0;
        return ZJQE_NO_MEM;
    }
    // The entry reader gets the address of the cursor and moves it on, so the next entry starts
    // where this one ended. Entries not reached after a failure are still all zero from calloc.
    for (std::int32_t i = 0; i < r->numRmtCtrl; ++i)
        RETURN_IF_ERROR(readRmtJobCtrl(&rd.cur, &r->rmtCtrl[i]));
    return 0;
}

// Works like jmReadRmtCtrl for the second, range-based list, but has no stage number in front of
// the count.
int jmReadRmtCtrlRange(evBodyReader &rd, jobModLog *r) {
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d] numRmtCtrlResult2", &r->numRmtCtrlResult2));
    if (r->numRmtCtrlResult2 <= 0)
        return 0;
    if (!rd.fits(r->numRmtCtrlResult2, 10)) {
        r->numRmtCtrlResult2 = 0;
        return rd.refuseCount("%s offset[%d:%d] numRmtCtrlResult2");
    }
    r->rmtCtrlResult2 = static_cast<rmtJobCtrlRangeRec *>(
        std::calloc(static_cast<std::size_t>(r->numRmtCtrlResult2), sizeof(rmtJobCtrlRangeRec)));
    if (!r->rmtCtrlResult2) {
        r->numRmtCtrlResult2 = 0;
        return ZJQE_NO_MEM;
    }
    for (std::int32_t i = 0; i < r->numRmtCtrlResult2; ++i)
        RETURN_IF_ERROR(readRmtJobCtrlRange(&rd.cur, &r->rmtCtrlResult2[i]));
    return 0;
}

// Reads everything after the job ID text, strictly from left to right. Nothing on the line names a
// value, so one test too many or too few shifts every later value into the wrong member. A new
// field therefore needs its test here and its write in writeJobModLog at the same place.
int jmReadBody(evBodyReader &rd, jobModLog *r) {
    int used = 0;
    // The option words come first because they decide what follows. The expected result is 4
    // although five addresses are passed, since the scanf family does not count %n as a converted
    // value.
    RETURN_IF_ERROR(evReadNumbers(
        &rd.cur, "%s offset[%d:%d]: First 4 fields: options options2 delOptions userId", 4,
        "%d%d%d%d%n", &r->options, &r->options2, &r->delOptions, &r->userId, &used));
    RETURN_IF_ERROR(rd.str("userName", &r->userName));
    RETURN_IF_ERROR(
        evReadNumbers(&rd.cur,
                      "%s offset[%d:%d] Field[6-12]: submitTime umask numProcessors beginTime "
                      "termTime sigValue restartPid",
                      7, "%d%d%d%d%d%d%d%n", &r->submitTime, &r->umask, &r->numProcessors,
                      &r->beginTime, &r->termTime, &r->sigValue, &r->restartPid, &used));
    // These copies are taken after the words have been read. Taken any earlier, they would hold
    // the record's previous contents and choose the wrong fields.
    const std::int32_t o = r->options;
    const std::int32_t o2 = r->options2;
    if (jmBit(o, JM_O_JOB_NAME))
        RETURN_IF_ERROR(rd.str("jobName", &r->jobName));
    if (jmBit(o, JM_O_QUEUE))
        RETURN_IF_ERROR(rd.str("queue", &r->queue));
    if (jmBit(o, JM_O_HOSTS))
        RETURN_IF_ERROR(jmReadNames(rd, "%s offset[%d:%d] numAskedHosts", "askedHosts[i]",
                                    &r->numAskedHosts, &r->askedHosts));
    if (jmBit(o, JM_O_RES_REQ))
        RETURN_IF_ERROR(rd.str("resReq", &r->resReq));
    char diag[64];
    // The first eleven limits are on the line whatever the option bits say. The thread limit is
    // read on its own much further on.
    for (int i = 0; i < 11; ++i) {
        std::snprintf(diag, sizeof diag, "%%s offset[%%d:%%d] rLimits[%d]", i);
        RETURN_IF_ERROR(rd.num(diag, &r->rLimits[i]));
    }
    if (jmBit(o, JM_O_HOST_SPEC))
        RETURN_IF_ERROR(rd.str("hostSpec", &r->hostSpec));
    if (jmBit(o, JM_O_DEPEND_COND))
        RETURN_IF_ERROR(rd.str("dependCond", &r->dependCond));
    if (jmBit(o, JM_O_TIME_EVENT))
        RETURN_IF_ERROR(rd.str("timeEvent", &r->timeEvent));
    RETURN_IF_ERROR(rd.str("subHomeDir", &r->subHomeDir));
    // Either bit puts inFile on the line. With options2 = 0x80 and no input file bit in options,
    // inFile is read here and inFileSpool follows later under the same 0x80.
    if (jmBit(o, JM_O_IN_FILE) || jmBit(o2, JM_O2_IN_FILE_SPOOL))
        RETURN_IF_ERROR(rd.str("inFile", &r->inFile));
    if (jmBit(o, JM_O_OUT_FILE))
        RETURN_IF_ERROR(rd.str("outFile", &r->outFile));
    if (jmBit(o, JM_O_ERR_FILE))
        RETURN_IF_ERROR(rd.str("errFile", &r->errFile));
    if (jmBit(o2, JM_O2_COMMAND))
        RETURN_IF_ERROR(rd.str("command", &r->command));
    if (jmBit(o, JM_O_CHKPNT_PERIOD))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: chkpntPeriod", &r->chkpntPeriod));
    if (jmBit(o, JM_O_CHKPNT_DIR))
        RETURN_IF_ERROR(rd.str("chkpntDir", &r->chkpntDir));
    if (jmBit(o, JM_O_OTHER_FILES))
        RETURN_IF_ERROR(jmReadXf(rd, r));
    RETURN_IF_ERROR(rd.str("jobFile", &r->jobFile));
    RETURN_IF_ERROR(rd.str("fromHost", &r->fromHost));
    RETURN_IF_ERROR(rd.str("cwd", &r->cwd));
    if (jmBit(o, JM_O_PRE_EXEC))
        RETURN_IF_ERROR(rd.str("preExecCmd", &r->preExecCmd));
    if (jmBit(o, JM_O_MAIL_USER))
        RETURN_IF_ERROR(rd.str("mailUser", &r->mailUser));
    if (jmBit(o, JM_O_PROJECT_NAME))
        RETURN_IF_ERROR(rd.str("projectName", &r->projectName));
    RETURN_IF_ERROR(evReadNumbers(&rd.cur, "%s offset[%d:%d]: qwioPort maxNumProcessors", 2,
                                  "%d%d%n", &r->qwioPort, &r->maxNumProcessors, &used));
    if (jmBit(o, JM_O_LOGIN_SHELL))
        RETURN_IF_ERROR(rd.str("loginShell", &r->loginShell));
    RETURN_IF_ERROR(rd.str("schedHostType", &r->schedHostType));
    if (jmBit(o, JM_O_USER_GROUP))
        RETURN_IF_ERROR(rd.str("userGroup", &r->userGroup));
    if (jmBit(o, JM_O_EXCEPTION))
        RETURN_IF_ERROR(rd.str("exceptList", &r->exceptList));
    // From here on, versions matter as well as bits. delOptions2 depends on the version alone, so
    // it is on every line from version 4 on.
    if (versionAtLeast(4))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: delOptions2", &r->delOptions2));
    if (jmBit(o2, JM_O2_IN_FILE_SPOOL))
        RETURN_IF_ERROR(rd.str("inFileSpool", &r->inFileSpool));
    if (jmBit(o2, JM_O2_JOB_CMD_SPOOL))
        RETURN_IF_ERROR(rd.str("commandSpool", &r->commandSpool));
    if (jmBit(o2, JM_O2_JOB_PRIORITY))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: userPriority", &r->userPriority));
    const bool v6 = versionAtLeast(6);
    RETURN_IF_ERROR(
        jmGatedStr(rd, versionAtLeast(5), jmBit(o2, JM_O2_USE_RSV), "rsvId", &r->rsvId));
    RETURN_IF_ERROR(jmGatedStr(rd, v6, jmBit(o2, JM_O2_JOB_GROUP), "jobGroup", &r->jobGroup));
    RETURN_IF_ERROR(jmGatedStr(rd, v6, jmBit(o2, JM_O2_SLA), "sla", &r->sla));
    // The default for lines that do not carry a thread limit. From version 7.02 on, the number
    // read below replaces it.
    r->rLimits[JOBLOG_RLIMIT_THREAD] = -1;
    RETURN_IF_ERROR(jmGatedStr(rd, v6, jmBit(o2, JM_O2_EXTSCHED), "extsched", &r->extsched));
    RETURN_IF_ERROR(
        rd.optStr(v6 && jmBit(o2, JM_O2_WARNING_ACTION), "warningAction", &r->warningAction));
    // Set before the test so that -1 means no warning period was given. runtimeEstimation,
    // migThreshold and rmtJobCtrlStage get the same default in the same way, as 0 could be a real
    // value from the line.
    r->warningTimePeriod = -1;
    if (v6 && jmBit(o2, JM_O2_WARNING_TIME))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: warningTimePeriod", &r->warningTimePeriod));
    // This test leaves version 6 itself out, unlike the v6 tests above: a version 6 line can carry
    // a warning action but no license project.
    RETURN_IF_ERROR(rd.optStr(versionAbove(6) && jmBit(o2, JM_O2_LICENSE_PROJECT), "licenseProject",
                              &r->licenseProject));
    const bool v7 = versionAtLeast(7);
    if (v7)
        RETURN_IF_ERROR(evReadNumbers(&rd.cur, "%s offset[%d:%d]: options3 delOptions3", 2,
                                      "%d%d%n", &r->options3, &r->delOptions3, &used));
    // Before version 7 options3 is not read here. The tests on its bits below therefore also ask
    // for a version, so a leftover bit cannot make the reader take a field that is not there.
    const std::int32_t o3 = r->options3;
    RETURN_IF_ERROR(rd.optStr(v7 && jmBit(o3, JM_O3_APP), "app", &r->app));
    RETURN_IF_ERROR(rd.optStr(versionAtLeast(7.01) && jmBit(o3, JM_O3_ABSOLUTE_PRIORITY),
                              "spsString", &r->spsString));
    const bool v702 = versionAtLeast(7.02);
    RETURN_IF_ERROR(rd.optStr(v702 && jmBit(o3, JM_O3_POST_EXEC), "postExecCmd", &r->postExecCmd));
    r->runtimeEstimation = -1;
    if (v702 && jmBit(o3, JM_O3_RUNTIME_ESTIMATION))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: runtimeEstimation", &r->runtimeEstimation));
    if (v702)
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: rLimits[ZQV_RLIMIT_THREAD]",
                               &r->rLimits[JOBLOG_RLIMIT_THREAD]));
    const bool v703 = versionAtLeast(7.03);
    RETURN_IF_ERROR(
        rd.optStr(v703 && jmBit(o3, JM_O3_JOB_REQUEUE), "requeueEValues", &r->requeueEValues));
    if (v703 && jmBit(o3, JM_O3_INIT_CHKPNT_PERIOD))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: initChkpntPeriod", &r->initChkpntPeriod));
    r->migThreshold = -1;
    if (v703 && jmBit(o3, JM_O3_MIG))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: migThreshold", &r->migThreshold));
    RETURN_IF_ERROR(readJobLogNotifyAndExt(rd, r));

    // From version 9.1 on.
    RETURN_IF_ERROR(readJobLogClusterIds(rd, r));
    const bool v91 = versionAtLeast(9.1);
    if (v91)
        RETURN_IF_ERROR(evReadNumbers(&rd.cur, "%s offset[%d:%d]: options4 delOptions4", 2,
                                      "%d%d%n", &r->options4, &r->delOptions4, &used));
    // Below version 9.1 options4 keeps the value it had on entry, and the clusters test has no
    // version condition. The caller must therefore pass a record in which options4 is zero.
    const std::int32_t o4 = r->options4;
    if (jmBit(o4, JM_O4_CLUSTERS))
        RETURN_IF_ERROR(jmReadNames(rd, "%s offset[%d:%d] numAskedClusters", "askedClusters[i]",
                                    &r->numAskedClusters, &r->askedClusters));
    r->rmtJobCtrlStage = -1;
    if (v91)
        RETURN_IF_ERROR(jmReadRmtCtrl(rd, r));
    RETURN_IF_ERROR(readJobLogOutdirToDataGrp(rd, r));
    if (versionAtLeast(10.1))
        RETURN_IF_ERROR(jmReadRmtCtrlRange(rd, r));
    // No reader is passed, so this step takes nothing from the line and works only on what the
    // record already holds. It has to stay behind the reads above that fill the record.
    RETURN_IF_ERROR(applyJobLogExt(r));

    // The versions are decimal numbers, so 10.108 lies between 10.1 and 10.2. A 10.1 line has the
    // range records read above but not these group names.
    if (versionAtLeast(10.108) && jmBit(o4, JM_O4_EXCLUDE_GROUPS))
        RETURN_IF_ERROR(jmReadNames(rd, "%s offset[%d:%d] numExcludeUsrGroups",
                                    "excludeUsrGroups[i]", &r->numExcludeUsrGroups,
                                    &r->excludeUsrGroups));
    return 0;
}

}  // namespace

// Reads one record body from cursor into r. On failure the record may be partly filled, and the
// caller still has to release it with freeJobModLog.
int readJobMod(char *cursor, jobModLog *r) {
    if (!cursor || !r)
        return ZJQE_EVENT_FORMAT;
    evBodyReader rd{cursor, {nullptr, 0, nullptr, nullptr}};
    if (evScratchInit(&rd.sc, cursor) != 0)
        return ZJQE_NO_MEM;
    // The body is read in a separate function because its many early returns would otherwise skip
    // the release of the scratch memory. All outcomes after a successful evScratchInit meet at
    // evScratchFree.
    int rc = rd.str("jobIdStr", &r->jobIdStr);
    if (rc == 0)
        rc = jmReadBody(rd, r);
    evScratchFree(&rd.sc);
    return rc;
}

// ---- Writer ----

int writeJobModLog(FILE *fp, jobModLog *r) {
    if (!fp || !r)
        return ZJQE_SYS_CALL;
    // This must come before any limit is written, because the line is built from the 32-bit
    // rLimits and not from rLimits64. It changes the caller's record.
    jobLogLimitCopy(r->rLimits64, false, r->rLimits);
    // The record is one line of text, so a newline inside one of these commands or conditions
    // would cut it in two. The texts are changed in place, and null ones are skipped.
    for (char *text : {r->dependCond, r->preExecCmd, r->postExecCmd, r->requeueEValues})
        if (text)
            stripNewlines(text);
    const std::int32_t o = r->options;
    const std::int32_t o2 = r->options2;
    const std::int32_t o3 = r->options3;
    const std::int32_t o4 = r->options4;
    // The writer keeps its first error in w.rc, so the calls below need no check of their own. The
    // code is looked at in the loops and at the end.
    evBodyWriter w{fp};
    w.s(r->jobIdStr);
    w.i(o);
    w.i(o2);
    w.i(r->delOptions);
    w.i(r->userId);
    w.s(r->userName);
    // The order must match the group of seven numbers that jmReadBody reads in one call.
    for (std::int32_t v : {r->submitTime, r->umask, r->numProcessors, r->beginTime, r->termTime,
                           r->sigValue, r->restartPid})
        w.i(v);
    if (jmBit(o, JM_O_JOB_NAME))
        w.s(r->jobName);
    if (jmBit(o, JM_O_QUEUE))
        w.s(r->queue);
    if (jmBit(o, JM_O_HOSTS))
        w.list(r->numAskedHosts, r->askedHosts);
    if (jmBit(o, JM_O_RES_REQ))
        w.s(r->resReq);
    for (int k = 0; k < 11; ++k) w.i(r->rLimits[k]);
    if (jmBit(o, JM_O_HOST_SPEC))
        w.s(r->hostSpec);
    if (jmBit(o, JM_O_DEPEND_COND))
        w.s(r->dependCond);
    if (jmBit(o, JM_O_TIME_EVENT))
        w.s(r->timeEvent);
    w.s(r->subHomeDir);
    if (jmBit(o, JM_O_IN_FILE) || jmBit(o2, JM_O2_IN_FILE_SPOOL))
        w.s(r->inFile);
    if (jmBit(o, JM_O_OUT_FILE))
        w.s(r->outFile);
    if (jmBit(o, JM_O_ERR_FILE))
        w.s(r->errFile);
    if (jmBit(o2, JM_O2_COMMAND))
        w.s(r->command);
    if (jmBit(o, JM_O_CHKPNT_PERIOD))
        w.i(r->chkpntPeriod);
    if (jmBit(o, JM_O_CHKPNT_DIR))
        w.s(r->chkpntDir);
    if (jmBit(o, JM_O_OTHER_FILES))
        writeJobLogXf(w, r->nxf, r->xf);
    w.s(r->jobFile);
    w.s(r->fromHost);
    w.s(r->cwd);
    if (jmBit(o, JM_O_PRE_EXEC))
        w.s(r->preExecCmd);
    if (jmBit(o, JM_O_MAIL_USER))
        w.s(r->mailUser);
    if (jmBit(o, JM_O_PROJECT_NAME))
        writeJobLogProjectName(w, r->projectName);
    w.i(r->qwioPort);
    w.i(r->maxNumProcessors);
    if (jmBit(o, JM_O_LOGIN_SHELL))
        w.s(r->loginShell);
    w.s(r->schedHostType);
    if (jmBit(o, JM_O_USER_GROUP))
        w.s(r->userGroup);
    if (jmBit(o, JM_O_EXCEPTION))
        w.s(r->exceptList);
    // Written without a test because the reader expects it on every line of version 4 or later.
    // The same holds for options3, delOptions3, the thread limit, options4 and delOptions4 further
    // down.
    w.i(r->delOptions2);
    if (jmBit(o2, JM_O2_IN_FILE_SPOOL))
        w.s(r->inFileSpool);
    if (jmBit(o2, JM_O2_JOB_CMD_SPOOL))
        w.s(r->commandSpool);
    if (jmBit(o2, JM_O2_JOB_PRIORITY))
        w.i(r->userPriority);
    if (jmBit(o2, JM_O2_USE_RSV))
        w.s(r->rsvId);
    if (jmBit(o2, JM_O2_JOB_GROUP))
        w.s(r->jobGroup);
    if (jmBit(o2, JM_O2_SLA))
        w.s(r->sla);
    if (jmBit(o2, JM_O2_EXTSCHED))
        w.s(r->extsched);
    if (jmBit(o2, JM_O2_WARNING_ACTION))
        w.s(r->warningAction);
    if (jmBit(o2, JM_O2_WARNING_TIME))
        w.i(r->warningTimePeriod);
    if (jmBit(o2, JM_O2_LICENSE_PROJECT))
        w.s(r->licenseProject);
    w.i(o3);
    w.i(r->delOptions3);
    if (jmBit(o3, JM_O3_APP))
        w.s(r->app);
    if (jmBit(o3, JM_O3_ABSOLUTE_PRIORITY))
        w.s(r->spsString);
    if (jmBit(o3, JM_O3_POST_EXEC))
        w.s(r->postExecCmd);
    if (jmBit(o3, JM_O3_RUNTIME_ESTIMATION))
        w.i(r->runtimeEstimation);
    w.i(r->rLimits[JOBLOG_RLIMIT_THREAD]);
    if (jmBit(o3, JM_O3_JOB_REQUEUE))
        w.s(r->requeueEValues);
    if (jmBit(o3, JM_O3_INIT_CHKPNT_PERIOD))
        w.i(r->initChkpntPeriod);
    if (jmBit(o3, JM_O3_MIG))
        w.i(r->migThreshold);
    writeJobLogNotifyAndExt(w, r);
    writeJobLogClusterIds(w, r);
    w.i(o4);
    w.i(r->delOptions4);
    if (jmBit(o4, JM_O4_CLUSTERS))
        w.list(r->numAskedClusters, r->askedClusters);
    w.i(r->rmtJobCtrlStage);
    w.i(r->numRmtCtrl);
    // These entries go straight to fp and not through w, so their result has to be copied into
    // w.rc by hand. A count of 2 with a null array gives ZJQE_SYS_CALL on the first pass, and the
    // loop ends there. A count of 0 or less writes just the number.
    for (int k = 0; k < r->numRmtCtrl && w.rc == 0; ++k) {
        const int rc = r->rmtCtrl ? writeRmtJobCtrl(fp, &r->rmtCtrl[k]) : ZJQE_SYS_CALL;
        if (rc != 0)
            w.rc = rc;
    }
    writeJobLogOutdirToDataGrp(w, r, true);
    w.i(r->numRmtCtrlResult2);
    for (int k = 0; k < r->numRmtCtrlResult2 && w.rc == 0; ++k) {
        const int rc =
            r->rmtCtrlResult2 ? writeRmtJobCtrlRange(fp, &r->rmtCtrlResult2[k]) : ZJQE_SYS_CALL;
        if (rc != 0)
            w.rc = rc;
    }
    if (jmBit(o4, JM_O4_EXCLUDE_GROUPS))
        w.list(r->numExcludeUsrGroups, r->excludeUsrGroups);
    // The line end is written only when everything before it succeeded, so a failed record stays
    // without one and the caller learns of it from the result.
    if (w.rc == 0 && std::fputs("\n", fp) < 0)
        w.rc = ZJQE_SYS_CALL;
    return w.rc;
}

// ---- Release ----

void freeJobModLog(jobModLog *r) {
    if (!r)
        return;
    // The list holds the addresses of the pointers so that each can be cleared after its release,
    // which lets a second call on the same record find nothing to free. Fields that were never
    // read are null, and free ignores null. A new text member of the record must be added here or
    // it leaks.
    for (char **text : {&r->jobIdStr,
                        &r->userName,
                        &r->jobName,
                        &r->queue,
                        &r->resReq,
                        &r->hostSpec,
                        &r->dependCond,
                        &r->timeEvent,
                        &r->subHomeDir,
                        &r->inFile,
                        &r->outFile,
                        &r->errFile,
                        &r->command,
                        &r->inFileSpool,
                        &r->commandSpool,
                        &r->chkpntDir,
                        &r->jobFile,
                        &r->fromHost,
                        &r->cwd,
                        &r->preExecCmd,
                        &r->mailUser,
                        &r->projectName,
                        &r->loginShell,
                        &r->schedHostType,
                        &r->userGroup,
                        &r->exceptList,
                        &r->rsvId,
                        &r->extsched,
                        &r->warningAction,
                        &r->jobGroup,
                        &r->sla,
                        &r->licenseProject,
                        &r->app,
                        &r->spsString,
                        &r->postExecCmd,
                        &r->requeueEValues,
                        &r->notifyCmd,
                        &r->jobDescription,
                        &r->srcCluster,
                        &r->dstCluster,
                        &r->network.protocols,
                        &r->outdir,
                        &r->vyqTmpls,
                        &r->vyqVmActions,
                        &r->allocHostfilePath,
                        &r->dataGrp}) {
        std::free(*text);
        *text = nullptr;
    }
    freeJobLogNames(r->numAskedHosts, r->askedHosts);
    freeJobLogNames(r->numAskedClusters, r->askedClusters);
    freeJobLogNames(r->numExcludeUsrGroups, r->excludeUsrGroups);
    freeJobLogXf(r->nxf, r->xf);
    freeIdValueList(&r->submitExt);
    // The entries own memory themselves, so they are released before the array that holds them.
    // The pointer is tested first because a count can be set while the array is null.
    if (r->rmtCtrl)
        for (std::int32_t k = 0; k < r->numRmtCtrl; ++k) freeRmtJobCtrl(&r->rmtCtrl[k]);
    std::free(r->rmtCtrl);
    r->rmtCtrl = nullptr;
    r->numRmtCtrl = 0;
    freeAllocHostInfo(&r->allocHosts);
    freeStinFileEntries(&r->nStinFile, &r->stinFile);
    // Same order as for rmtCtrl: first what the entries own, then the array, then the pointer and
    // count are cleared.
    if (r->rmtCtrlResult2)
        for (std::int32_t k = 0; k < r->numRmtCtrlResult2; ++k)
            freeRmtJobCtrlRange(&r->rmtCtrlResult2[k]);
    std::free(r->rmtCtrlResult2);
    r->rmtCtrlResult2 = nullptr;
    r->numRmtCtrlResult2 = 0;
}

// ---- Type-table adapters (JOB_MODIFY2) ----

int readJobModBody(char *cursor, logRec *rec) {
    // jobMod is embedded in the record's body, so no separate allocation is needed before reading.
    return readJobMod(cursor, &rec->body.jobMod);
}

// The writer sets the 32-bit limits and removes newlines in the caller's
// record, as the line format asks.
int writeJobModBody(FILE *fp, const logRec *rec) {
    return writeJobModLog(fp, const_cast<jobModLog *>(&rec->body.jobMod));
}

// Releases what the embedded record owns but not rec itself, which stays with the caller.
void freeJobModLogRec(logRec *rec) {
    freeJobModLog(&rec->body.jobMod);
}
