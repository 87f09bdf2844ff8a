/*
 * Reads, writes and releases the bodies of the job status, unreported status, asynchronous status
 * request and reply, and job start records. Data runs from the cursor through an evBodyReader into
 * the record, and back through an evBodyWriter whose rc keeps the first failure seen here. The
 * readers ask the line's version which later fields to expect, while the writers put out their
 * full field list without a version test. The unreported status and the asynchronous request share
 * one leading part, so qstExecHead and qstWriteExecHead must keep the same field order. Records
 * must come in cleared, because fields a line lacks are often left untouched.
 */
#include "batchlib/events/qnd_status_record.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "baselib/runtime/return_if_error.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_record.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Room for 63 characters and the terminator.
constexpr std::size_t QST_HOST_SIZE = 64;

// True when bit 0x20 or bit 0x40 is set: 0x40 and 0x44 pass, 0x04 does not. Readers and writers
// both use this test to decide whether host entries follow the count, so the two sides must agree
// on it.
bool qstFinished(std::int32_t status) {
    return (status & 0x60) != 0;
}

// One decimal int at p after blanks, as "%d" takes it, moving p past it;
// false when there is none.  No measure of the rest of the line, so many
// entries on one line stay linear.
bool qstInt(const char *&p, std::int32_t *v) {
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(p, &end, 10);
    // strtol leaves end at the start when it finds no digits; this is how a missing number is told
    // from a real 0.
    if (end == p)
        return false;
    *v = static_cast<std::int32_t>(value);
    p = end;
    return true;
}

// A lenient number: false, with nothing consumed or written, when the text
// holds none.
bool qstLenient(evBodyReader &rd, std::int32_t *v) {
    // Works on a copy of the cursor, so a failed attempt leaves the reader where it was and the
    // caller may try something else there.
    const char *p = rd.cur;
    if (!qstInt(p, v))
        return false;
    rd.cur = const_cast<char *>(p);
    // Steps over the one separator after the number, but not over the end of the line.
    if (*rd.cur != '\0')
        ++rd.cur;
    return true;
}

// One host entry of the per-host daemon's records: a name of at most 63
// characters, then utime, stime, mem, swap.  0, 46 for a bad entry, or 55
// when the name's buffer cannot be had (out of memory, not a bad line).
int qstHostEntry(evBodyReader &rd, hostRusage *h) {
    // The buffer is attached to the entry before anything is parsed, so on a bad entry it is
    // released along with the array and needs no clean-up here.
    h->hostName = static_cast<char *>(std::calloc(QST_HOST_SIZE, 1));
    if (!h->hostName)
        return ZJQE_NO_MEM;
    const char *p = rd.cur;
    while (*p == ' ' || *p == '\t') ++p;
    std::size_t n = 0;
    while (p[n] != '\0' && p[n] != ' ' && p[n] != '\t' && p[n] != '\n') ++n;
    // An empty name or one of 64 or more characters is refused, not cut; 63 characters still leave
    // the zero byte that calloc put at the end.
    if (n == 0 || n >= QST_HOST_SIZE)
        return ZJQE_EVENT_FORMAT;
    std::memcpy(h->hostName, p, n);
    std::int32_t mem = 0, swap = 0;
    // Parsing goes on with a local pointer, and the reader's cursor moves only when the name and
    // all four numbers are there. For "hostA 10 5 2048 0" that gives utime 10, stime 5, mem 2048
    // and swap 0.
    const char *q = p + n;
    if (!qstInt(q, &h->utime) || !qstInt(q, &h->stime) || !qstInt(q, &mem) || !qstInt(q, &swap))
        return ZJQE_EVENT_FORMAT;
    h->mem = mem;
    h->swap = swap;
    rd.cur = const_cast<char *>(q);
    if (*rd.cur != '\0')
        ++rd.cur;
    return 0;
}

// Reads count entries into a new array. A count of 0 or less succeeds and leaves *num and *arr as
// they were. After a failure the partly filled array stays with the record, and the callers drop
// it on 46 but leave it for the release on 55.
int qstHosts(evBodyReader &rd, std::int32_t count, std::int32_t *num, hostRusage **arr) {
    if (count <= 0)
        return 0;
    // The shortest entry takes ten characters: a one-letter name, four one-digit numbers and a
    // separator after each. An impossible count is refused here, before it can set the size of the
    // allocation.
    if (!rd.fits(count, 10))
        return ZJQE_EVENT_FORMAT;
    *arr =
        static_cast<hostRusage *>(std::calloc(static_cast<std::size_t>(count), sizeof(hostRusage)));
    if (!*arr)
        return ZJQE_NO_MEM;
    *num = count;
    // *num already covers the whole array at this point, so a release after a failed entry also
    // walks the entries not reached, which are still zero.
    for (std::int32_t i = 0; i < count; ++i) RETURN_IF_ERROR(qstHostEntry(rd, &(*arr)[i]));
    return 0;
}

// Reads a job status body in stages that follow the growth of the layout. The first twelve numbers
// are required; sigValue, exitInfo and the host count depend on the version. From the host count
// on, a missing number ends the record with 0 rather than an error, keeping what was read so far.
int qndBody(evBodyReader &rd, qndJobStatusLog *r) {
    int used = 0;
    int actPeriod = 0;
    RETURN_IF_ERROR(
        evReadNumbers(&rd.cur,
                      "%s offset[%d:%d]: First 12 fields: jobId jStatus reasons subreasons actPid "
                      "actValue actPeriod actFlags actStatus actReasons actSubReasons idx",
                      12, "%d%d%d%d%d%d%d%d%d%d%d%d%n", &r->jobId, &r->jStatus, &r->reasons,
                      &r->subreasons, &r->actPid, &r->actValue, &actPeriod, &r->actFlags,
                      &r->actStatus, &r->actReasons, &r->actSubReasons, &r->idx, &used));
    r->actPeriod = actPeriod;
    // The value a line of version 5 or lower ends up with, as the next read is skipped for it.
    r->sigValue = -65535;
    if (versionAbove(5))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: sigValue", &r->sigValue));
    if (versionAbove(6))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: exitInfo", &r->exitInfo));
    r->numhRusage = 0;
    if (!versionAbove(8))
        return 0;
    std::int32_t count = 0;
    // No count at the cursor is accepted as the end of the record.
    if (!qstLenient(rd, &count))
        return 0;
    // Entries are read only for a finished status. For other statuses the count has been consumed
    // but not stored, and numhRusage stays 0.
    if (qstFinished(r->jStatus)) {
        const int rc = qstHosts(rd, count, &r->numhRusage, &r->hRusage);
        // A malformed entry discards all hosts, including the good ones before it. When memory
        // runs out the array is kept for the release of the record.
        if (rc == ZJQE_EVENT_FORMAT)
            freeHostRusageArray(&r->numhRusage, &r->hRusage);
        if (rc != 0)
            return rc;
    }
    if (!versionAtLeast(9.13))
        return 0;
    // Each block is read whole or not at all; a short one ends the record.
    int first = 0;
    if (std::sscanf(rd.cur, "%d%n", &first, &used) != 1)
        return 0;
    r->ext913First = first;
    rd.cur += used;
    int a = 0, b = 0, c = 0, d = 0;
    // Scanned into locals first, so the four fields of the record change only when all four
    // numbers are present.
    if (std::sscanf(rd.cur, "%d%d%d%d%n", &a, &b, &c, &d, &used) != 4)
        return 0;
    r->ext913Int1 = a;
    r->ext913Int2 = b;
    r->ext913Wide1 = c;
    r->ext913Wide2 = d;
    rd.cur += used;
    if (!versionAtLeast(10.1))
        return 0;
    const int got = std::sscanf(rd.cur, "%d%d%d%n", &a, &b, &c, &used);
    // Two numbers are enough. "5 7" gives 5, 7 and 0, while a lone "5" or an empty rest, for which
    // sscanf returns EOF, gives 0, -1 and 0.
    if (got < 2) {
        r->ext101Int1 = 0;
        r->ext101Int2 = -1;
        r->ext101Int3 = 0;
        return 0;
    }
    r->ext101Int1 = a;
    r->ext101Int2 = b;
    r->ext101Int3 = got == 3 ? c : 0;
    return 0;
}

// The execution facts both the unreported status and the asynchronous
// status request carry, up to the process groups.
template <class R>
int qstExecHead(evBodyReader &rd, R *r) {
    int used = 0;
    RETURN_IF_ERROR(evReadNumbers(
        &rd.cur,
        "%s offset[%d:%d]: First 7 fields: jobId actPid jobPid jobPGid newStatus reason subreasons",
        7, "%d%d%d%d%d%d%d%n", &r->jobId, &r->actPid, &r->jobPid, &r->jobPGid, &r->newStatus,
        &r->reason, &r->subreasons, &used));
    int consumed = 0;
    // All 19 usage fields must be read. The cursor moves on only after that, by the length the
    // scan reports.
    if (scanZqvRusage(rd.cur, &r->zqvRusage, &consumed) != 19)
        return rd.refuse(
            "%s offset[%d:%d]: zqvRusage 19 fields: utime stime maxrss ixrss ismrss "
            "idrss isrss minflt majflt nswap inblock oublock ioch msgsnd msgrcv nsignals "
            "nvcsw nivcsw exutime",
            1);
    rd.cur += consumed;
    if (*rd.cur != '\0')
        ++rd.cur;
    RETURN_IF_ERROR(evReadNumbers(&rd.cur, "%s offset[%d:%d]: 2 fields: execUid exitStatus", 2,
                                  "%d%d%n", &r->execUid, &r->exitStatus, &used));
    RETURN_IF_ERROR(rd.str("execCwd", &r->execCwd));
    RETURN_IF_ERROR(rd.str("execHome", &r->execHome));
    RETURN_IF_ERROR(rd.str("execUsername", &r->execUsername));
    RETURN_IF_ERROR(evReadNumbers(
        &rd.cur, "%s offset[%d:%d]: 5 fields: msgId actStatus sigValue seq idx", 5, "%d%d%d%d%d%n",
        &r->msgId, &r->actStatus, &r->sigValue, &r->seq, &r->idx, &used));
    jRusage &ru = r->runRusage;
    // The two counts go into locals and reach the record only once their arrays exist. A record
    // that fails in between therefore does not claim entries it has no storage for.
    std::int32_t npids = 0, npgids = 0;
    RETURN_IF_ERROR(evReadNumbers(
        &rd.cur, "%s offset[%d:%d]: 6 fields: mem swap utime stimg npids npgids", 6,
        "%d%d%d%d%d%d%n", &ru.mem, &ru.swap, &ru.utime, &ru.stime, &npids, &npgids, &used));
    if (npids > 0) {
        // Four one-digit numbers with their separators take eight characters, so a larger claim
        // than the line can hold is refused before allocating.
        if (!rd.fits(npids, 8))
            return rd.refuse(
                "%s offset[%d:%d]: 4 fields: runRusage.pidInfo[0]: pid ppid pgid jobid", 1);
        ru.pidInfo = static_cast<pidInfoEnt *>(
            std::calloc(static_cast<std::size_t>(npids), sizeof(pidInfoEnt)));
        if (!ru.pidInfo)
            return ZJQE_NO_MEM;
        ru.npids = npids;
        for (std::int32_t i = 0; i < npids; ++i) {
            char diag[128];
            // The format is built in two steps: doubled percent signs survive this call for
            // evReadNumbers to fill in, and only the entry number is put in now. For i = 2 the
            // text contains "%s offset[%d:%d]" followed by "pidInfo[2]".
            std::snprintf(
                diag, sizeof diag,
                "%%s offset[%%d:%%d]: 4 fields: runRusage.pidInfo[%d]: pid ppid pgid jobid", i);
            pidInfoEnt &p = ru.pidInfo[i];
            RETURN_IF_ERROR(evReadNumbers(&rd.cur, diag, 4, "%d%d%d%d%n", &p.pid, &p.ppid, &p.pgid,
                                          &p.jobid, &used));
        }
    }
    if (npgids > 0) {
        // Two characters are the least for one group: a digit and its separator.
        if (!rd.fits(npgids, 2))
            return rd.refuse("%s offset[%d:%d]: runRusage.pgid[0]", 1);
        ru.pgid = static_cast<std::int32_t *>(
            std::calloc(static_cast<std::size_t>(npgids), sizeof(std::int32_t)));
        if (!ru.pgid)
            return ZJQE_NO_MEM;
        ru.npgids = npgids;
        for (std::int32_t i = 0; i < npgids; ++i) {
            char diag[64];
            std::snprintf(diag, sizeof diag, "%%s offset[%%d:%%d]: runRusage.pgid[%d]", i);
            RETURN_IF_ERROR(evReadNumbers(&rd.cur, diag, 1, "%d%n", &ru.pgid[i], &used));
        }
    }
    return 0;
}

// Reads the shared leading part, then exitInfo, hosts, memory figures and outdir as the version
// allows. Unlike in qndBody, a finished status above version 8 must have a host count, and its
// absence is a format error.
int unrBody(evBodyReader &rd, unreportedStatusLog *r) {
    int used = 0;
    RETURN_IF_ERROR(qstExecHead(rd, r));
    if (versionAbove(6))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: exitInfo", &r->exitInfo));
    r->numhRusage = 0;
    if (versionAbove(8) && qstFinished(r->newStatus)) {
        std::int32_t count = 0;
        if (!qstLenient(rd, &count))
            return ZJQE_EVENT_FORMAT;
        if (count > 0) {
            if (!rd.fits(count, 10))
                return ZJQE_EVENT_FORMAT;
            // The loop is written out here instead of using qstHosts because each host is followed
            // by its own number of key and value pairs.
            r->hRusage = static_cast<hostRusage *>(
                std::calloc(static_cast<std::size_t>(count), sizeof(hostRusage)));
            if (!r->hRusage)
                return ZJQE_NO_MEM;
            r->numhRusage = count;
        }
        for (std::int32_t i = 0; i < count; ++i) {
            hostRusage &h = r->hRusage[i];
            std::int32_t pairs = 0;
            const int rc = qstHostEntry(rd, &h);
            if (rc == ZJQE_NO_MEM)
                return rc;
            // A bad host or a missing pair count drops the whole host array, whereas lack of
            // memory just above returns with it still attached.
            if (rc != 0 || !qstLenient(rd, &pairs)) {
                freeHostRusageArray(&r->numhRusage, &r->hRusage);
                return ZJQE_EVENT_FORMAT;
            }
            if (pairs <= 0)
                continue;
            // A pair needs at least four characters, the quotes of two empty strings.
            if (!rd.fits(pairs, 4))
                return rd.refuse("%s offset[%d:1]: hostExtendInfoPKVPs.key", 1);
            h.params.entries =
                static_cast<PKVP *>(std::calloc(static_cast<std::size_t>(pairs), sizeof(PKVP)));
            if (!h.params.entries)
                return ZJQE_NO_MEM;
            // Stored before the strings are read, so the count describes the allocated entries
            // even if a later string fails.
            h.params.count = pairs;
            for (std::int32_t k = 0; k < pairs; ++k) {
                RETURN_IF_ERROR(rd.str("hostExtendInfoPKVPs.key", &h.params.entries[k].key));
                RETURN_IF_ERROR(rd.str("hostExtendInfoPKVPs.value", &h.params.entries[k].value));
            }
        }
    }
    // One test governs three fields: the two memory figures and outdir.
    const bool v91 = versionAtLeast(9.1);
    if (v91)
        RETURN_IF_ERROR(evReadNumbers(&rd.cur, "%s offset[%d:%d]: 2 fileds maxMem avgMem", 2,
                                      "%d%d%n", &r->maxMem, &r->avgMem, &used));
    return rd.optStr(v91, "outdir", &r->outdir);
}

// Counts the entries the writers will really put out. They skip hosts without a name, so writing
// the plain array size would make a reader expect more entries than follow: three hosts, one of
// them unnamed, must be announced as 2. A null array counts as 0.
int qstNamedHosts(std::int32_t count, const hostRusage *arr) {
    std::int32_t named = 0;
    for (std::int32_t k = 0; arr && k < count; ++k)
        if (arr[k].hostName && arr[k].hostName[0] != '\0')
            ++named;
    return named;
}

// The caller has to make sure the name is neither null nor empty. mem and swap are cast because %d
// takes an int.
bool qstWriteHost(FILE *fp, const hostRusage &h) {
    return std::fprintf(fp, " %s %d %d %d %d", h.hostName, h.utime, h.stime,
                        static_cast<int>(h.mem), static_cast<int>(h.swap)) >= 0;
}

template <class R>
void qstWriteExecHead(evBodyWriter &w, const R *r) {
    FILE *fp = w.fp;
    for (std::int32_t v :
         {r->jobId, r->actPid, r->jobPid, r->jobPGid, r->newStatus, r->reason, r->subreasons})
        w.i(v);
    if (w.rc == 0 && printZqvRusage(fp, &r->zqvRusage) < 0)
        w.rc = ZJQE_SYS_CALL;
    w.i(r->execUid);
    w.i(r->exitStatus);
    // The asynchronous request writes an absent string as an empty one.
    constexpr bool orEmpty = std::is_same_v<R, qndAsyncStatusReqLog>;
    for (const char *text : {r->execCwd, r->execHome, r->execUsername})
        w.s(orEmpty && !text ? "" : text);
    for (std::int32_t v : {r->msgId, r->actStatus, r->sigValue, r->seq, r->idx}) w.i(v);
    const jRusage &ru = r->runRusage;
    for (std::int32_t v : {ru.mem, ru.swap, ru.utime, ru.stime, ru.npids, ru.npgids}) w.i(v);
    for (std::int32_t k = 0; k < ru.npids && w.rc == 0; ++k) {
        // The counts have already been written, so a count above 0 without its array cannot be
        // completed and ends in 54.
        if (!ru.pidInfo) {
            w.rc = ZJQE_SYS_CALL;
            break;
        }
        const pidInfoEnt &p = ru.pidInfo[k];
        for (std::int32_t v : {p.pid, p.ppid, p.pgid, p.jobid}) w.i(v);
    }
    for (std::int32_t k = 0; k < ru.npgids && w.rc == 0; ++k) {
        if (!ru.pgid) {
            w.rc = ZJQE_SYS_CALL;
            break;
        }
        w.i(ru.pgid[k]);
    }
}

// Follows the pattern of unrBody with fewer version tests: exitInfo, the memory figures and both
// strings are expected on every line, and the hosts of a finished status carry no pairs.
int asyBody(evBodyReader &rd, qndAsyncStatusReqLog *r) {
    int used = 0;
    RETURN_IF_ERROR(qstExecHead(rd, r));
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: exitInfo", &r->exitInfo));
    if (qstFinished(r->newStatus)) {
        // Any host array already in the record is released first, since qstHosts overwrites the
        // pointer.
        freeHostRusageArray(&r->numhRusage, &r->hRusage);
        std::int32_t count = 0;
        if (!qstLenient(rd, &count))
            return ZJQE_EVENT_FORMAT;
        const int rc = qstHosts(rd, count, &r->numhRusage, &r->hRusage);
        if (rc == ZJQE_EVENT_FORMAT)
            freeHostRusageArray(&r->numhRusage, &r->hRusage);
        if (rc != 0)
            return rc;
    }
    RETURN_IF_ERROR(evReadNumbers(&rd.cur, "%s offset[%d:%d]: 3 fileds maxMem avgMem resizeEvent",
                                  3, "%d%d%d%n", &r->maxMem, &r->avgMem, &r->resizeEvent, &used));
    RETURN_IF_ERROR(rd.str("outdir", &r->outdir));
    RETURN_IF_ERROR(rd.str("additionalInfo", &r->additionalInfo));
    // Taken through an int to match %d, then stored in the record's field.
    int timestamp = 0;
    RETURN_IF_ERROR(evReadNumbers(&rd.cur, "%s offset[%d:%d]: 3 fileds reqType timestamp, seqno", 3,
                                  "%d%d%d%n", &r->reqType, &timestamp, &r->seqno, &used));
    r->timestamp = timestamp;
    r->extra1 = 0;
    r->extra2 = 0;
    if (versionAtLeast(10.1)) {
        std::int32_t e2 = 0;
        // The second number is tried only after the first. A line that stops between them keeps
        // extra1 and leaves extra2 at 0; a line with neither is still accepted.
        if (qstLenient(rd, &r->extra1) && qstLenient(rd, &e2))
            r->extra2 = e2;
    }
    return 0;
}

}  // namespace

// The scratch starts empty and is released whatever the body reader returns; what was read before
// a failure belongs to the record.
int readQndJobStatus(char *cursor, qndJobStatusLog *rec) {
    evBodyReader rd{cursor, {}};
    const int rc = qndBody(rd, rec);
    evScratchFree(&rd.sc);
    return rc;
}

int readUnreportedStatus(char *cursor, unreportedStatusLog *rec) {
    evBodyReader rd{cursor, {}};
    const int rc = unrBody(rd, rec);
    evScratchFree(&rd.sc);
    return rc;
}

// Writes the full layout, including the groups that qndBody expects only from versions 9.13 and
// 10.1.
int writeQndJobStatus(FILE *fp, const qndJobStatusLog *r) {
    evBodyWriter w{fp};
    // The casts give the list one element type. actPeriod is first cut to 32 bits, the width in
    // which the reader takes it.
    for (long long v :
         {(long long)r->jobId, (long long)r->jStatus, (long long)r->reasons,
          (long long)r->subreasons, (long long)r->actPid, (long long)r->actValue,
          (long long)static_cast<std::int32_t>(r->actPeriod), (long long)r->actFlags,
          (long long)r->actStatus, (long long)r->actReasons, (long long)r->actSubReasons,
          (long long)r->idx, (long long)r->sigValue, (long long)r->exitInfo})
        w.i(v);
    const bool finished = qstFinished(r->jStatus);
    // For a finished status the number must match the named hosts that follow; otherwise
    // numhRusage is written as it stands, with no entries after it.
    w.i(finished ? qstNamedHosts(r->numhRusage, r->hRusage) : r->numhRusage);
    for (std::int32_t k = 0; finished && r->hRusage && k < r->numhRusage && w.rc == 0; ++k) {
        const hostRusage &h = r->hRusage[k];
        if (h.hostName && h.hostName[0] != '\0' && !qstWriteHost(fp, h))
            w.rc = ZJQE_SYS_CALL;
    }
    w.i(r->ext913First);
    w.i(r->ext913Int1);
    w.i(r->ext913Int2);
    w.i(static_cast<std::int32_t>(r->ext913Wide1));
    w.i(static_cast<std::int32_t>(r->ext913Wide2));
    w.i(r->ext101Int1);
    w.i(r->ext101Int2);
    w.i(r->ext101Int3);
    if (w.rc == 0 && std::fputs("\n", fp) < 0)
        w.rc = ZJQE_SYS_CALL;
    return w.rc;
}

int writeUnreportedStatus(FILE *fp, const unreportedStatusLog *r) {
    evBodyWriter w{fp};
    qstWriteExecHead(w, r);
    w.i(r->exitInfo);
    if (qstFinished(r->newStatus)) {
        w.i(qstNamedHosts(r->numhRusage, r->hRusage));
        for (std::int32_t k = 0; r->hRusage && k < r->numhRusage && w.rc == 0; ++k) {
            const hostRusage &h = r->hRusage[k];
            if (!h.hostName || h.hostName[0] == '\0')
                continue;
            if (!qstWriteHost(fp, h)) {
                w.rc = ZJQE_SYS_CALL;
                break;
            }
            // A host whose entries pointer is null is written with 0 pairs, whatever its count
            // says.
            const std::int32_t pairs = h.params.entries ? h.params.count : 0;
            w.i(pairs);
            for (std::int32_t j = 0; j < pairs && w.rc == 0; ++j) {
                const PKVP &e = h.params.entries[j];
                // A pair lacking its key or value is written as two empty strings instead of being
                // skipped, because the number of pairs is already on the line.
                const bool whole = e.key && e.value;
                w.s(whole ? e.key : "");
                w.s(whole ? e.value : "");
            }
        }
    }
    w.i(r->maxMem);
    w.i(r->avgMem);
    // An absent outdir becomes an empty string, so the field keeps its place.
    w.s(r->outdir ? r->outdir : "");
    if (w.rc == 0 && std::fputs("\n", fp) < 0)
        w.rc = ZJQE_SYS_CALL;
    return w.rc;
}

void freeQndJobStatusLogRec(logRec *rec) {
    qndJobStatusLog &r = rec->body.qndJobStatus;
    freeHostRusageArray(&r.numhRusage, &r.hRusage);
}

// Frees what unrBody and qstExecHead allocate. Pointers and counts are cleared together, so a
// repeated release finds nothing left to free.
void freeUnreportedStatusLogRec(logRec *rec) {
    unreportedStatusLog &r = rec->body.unreportedStatus;
    for (char **s : {&r.execCwd, &r.execHome, &r.execUsername, &r.outdir}) {
        std::free(*s);
        *s = nullptr;
    }
    std::free(r.runRusage.pidInfo);
    r.runRusage.pidInfo = nullptr;
    r.runRusage.npids = 0;
    std::free(r.runRusage.pgid);
    r.runRusage.pgid = nullptr;
    r.runRusage.npgids = 0;
    freeHostRusageArray(&r.numhRusage, &r.hRusage);
}

// This adapter and those after it give the typed functions one common signature on logRec, each
// naming its own member of the body.
int readQndJobStatusBody(char *cursor, logRec *rec) {
    return readQndJobStatus(cursor, &rec->body.qndJobStatus);
}
int readUnreportedStatusBody(char *cursor, logRec *rec) {
    return readUnreportedStatus(cursor, &rec->body.unreportedStatus);
}
int writeQndJobStatusBody(FILE *fp, const logRec *rec) {
    return writeQndJobStatus(fp, &rec->body.qndJobStatus);
}
int writeUnreportedStatusBody(FILE *fp, const logRec *rec) {
    return writeUnreportedStatus(fp, &rec->body.unreportedStatus);
}

int readQndAsyncStatusReq(char *cursor, qndAsyncStatusReqLog *rec) {
    evBodyReader rd{cursor, {}};
    const int rc = asyBody(rd, rec);
    evScratchFree(&rd.sc);
    return rc;
}

// Five required numbers and no version test; the reader allocates nothing for the record.
int readQndAsyncStatusReply(char *cursor, qndAsyncStatusReplyLog *r) {
    int used = 0;
    return evReadNumbers(
        &cursor, "%s offset[%d:%d]: First 5 fields: jobId idx reqType seqno replycode", 5,
        "%d%d%d%d%d%n", &r->jobId, &r->idx, &r->reqType, &r->seqno, &r->replycode, &used);
}

int readQndJobStartAccept(char *cursor, qndJobStartAcceptLog *r) {
    evBodyReader rd{cursor, {}};
    int used = 0;
    int rc = evReadNumbers(&rd.cur, "%s offset[%d:%d]: First 3 fields: jobId jobPid jobPGid", 3,
                           "%d%d%d%n", &r->jobId, &r->jobPid, &r->jobPGid, &used);
    if (rc == 0)
        rc = rd.num("%s offset[%d:%d]: idx", &r->idx);
    // Cleared even when the read above failed, so the optional pair holds 0 unless a line of
    // version 10.1 or later supplies it.
    r->extra1 = 0;
    r->extra2 = 0;
    if (rc == 0 && versionAtLeast(10.1)) {
        std::int32_t e2 = 0;
        if (qstLenient(rd, &r->extra1) && qstLenient(rd, &e2))
            r->extra2 = e2;
    }
    return rc;
}

// Mirrors asyBody: shared part, exitInfo, hosts for a finished status, then the fixed tail. The
// two extra numbers are written even when they are 0.
int writeQndAsyncStatusReq(FILE *fp, const qndAsyncStatusReqLog *r) {
    evBodyWriter w{fp};
    qstWriteExecHead(w, r);
    w.i(r->exitInfo);
    if (qstFinished(r->newStatus)) {
        // Announces the named hosts alone, in step with the loop below, which passes over the
        // others.
        w.i(qstNamedHosts(r->numhRusage, r->hRusage));
        for (std::int32_t k = 0; r->hRusage && k < r->numhRusage && w.rc == 0; ++k) {
            const hostRusage &h = r->hRusage[k];
            if (h.hostName && h.hostName[0] != '\0' && !qstWriteHost(fp, h))
                w.rc = ZJQE_SYS_CALL;
        }
    }
    if (w.rc == 0 && std::fprintf(fp, " %d %d %d ", r->maxMem, r->avgMem, r->resizeEvent) < 0)
        w.rc = ZJQE_SYS_CALL;
    w.s(r->outdir ? r->outdir : "");
    w.s(r->additionalInfo ? r->additionalInfo : "");
    w.i(r->reqType);
    w.i(static_cast<std::int32_t>(r->timestamp));
    w.i(r->seqno);
    w.i(r->extra1);
    w.i(static_cast<std::int32_t>(r->extra2));
    if (w.rc == 0 && std::fputs("\n", fp) < 0)
        w.rc = ZJQE_SYS_CALL;
    return w.rc;
}

int writeQndAsyncStatusReply(FILE *fp, const qndAsyncStatusReplyLog *r) {
    return std::fprintf(fp, " %d %d %d %d %d\n", r->jobId, r->idx, r->reqType, r->seqno,
                        r->replycode) < 0
               ? ZJQE_SYS_CALL
               : 0;
}

// extra2 is narrowed to 32 bits to suit %d, the same width in which the reader takes it.
int writeQndJobStartAccept(FILE *fp, const qndJobStartAcceptLog *r) {
    return std::fprintf(fp, " %d %d %d %d %d %d\n", r->jobId, r->jobPid, r->jobPGid, r->idx,
                        r->extra1, static_cast<std::int32_t>(r->extra2)) < 0
               ? ZJQE_SYS_CALL
               : 0;
}

// Beyond the buffers of the unreported status this record also owns additionalInfo, so five
// strings are freed.
void freeQndAsyncStatusReqLogRec(logRec *rec) {
    qndAsyncStatusReqLog &r = rec->body.qndAsyncStatusReq;
    for (char **s : {&r.execCwd, &r.execHome, &r.execUsername, &r.additionalInfo, &r.outdir}) {
        std::free(*s);
        *s = nullptr;
    }
    std::free(r.runRusage.pidInfo);
    r.runRusage.pidInfo = nullptr;
    r.runRusage.npids = 0;
    std::free(r.runRusage.pgid);
    r.runRusage.pgid = nullptr;
    r.runRusage.npgids = 0;
    freeHostRusageArray(&r.numhRusage, &r.hRusage);
}

int readQndAsyncJobStatusReqBody(char *cursor, logRec *rec) {
    return readQndAsyncStatusReq(cursor, &rec->body.qndAsyncStatusReq);
}
int readQndAsyncJobStatusReplyBody(char *cursor, logRec *rec) {
    return readQndAsyncStatusReply(cursor, &rec->body.qndAsyncStatusReply);
}
int readQndJobStartAcceptBody(char *cursor, logRec *rec) {
    return readQndJobStartAccept(cursor, &rec->body.qndJobStartAccept);
}
int writeQndAsyncJobStatusReqBody(FILE *fp, const logRec *rec) {
    return writeQndAsyncStatusReq(fp, &rec->body.qndAsyncStatusReq);
}
int writeQndAsyncJobStatusReplyBody(FILE *fp, const logRec *rec) {
    return writeQndAsyncStatusReply(fp, &rec->body.qndAsyncStatusReply);
}
int writeQndJobStartAcceptBody(FILE *fp, const logRec *rec) {
    return writeQndJobStartAccept(fp, &rec->body.qndJobStartAccept);
}
