/*
 * Turns the body of a job submission event into a record and back, as one text line of fields in a
 * fixed order, and releases the record. readJobNew takes the ten leading numbers and hands the
 * rest to jnReadBody, which decides by log version and by option words read earlier on the line
 * which fields follow. writeJobNewLog emits the same order without version tests, so a field added
 * to one side has to be added to the other at the same place. The templates in the middle serve
 * jobNewLog and jobModLog alike. A failed read keeps what was stored so far, for the release
 * functions to free.
 */
#include "batchlib/events/job_new_record.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/return_if_error.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/units.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/job_modify_record.h"
#include "batchlib/records/small_parsers.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Option bits that decide the fields of the submission body.
constexpr std::int32_t JN_O_INTERACTIVE = 0x4000000;
// Unsigned because the top bit does not fit a signed 32-bit constant; the option word is therefore
// cast to unsigned before it is tested against it.
constexpr std::uint32_t JN_O_RLIMIT_UNIT = 0x80000000u;
// jnReadBody and writeJobNewLog test the same bits to decide whether a field is on the line. A bit
// tested on one side only would shift every field after it.
constexpr std::int32_t JN_O2_QWIO_PORT = 0x4;
constexpr std::int32_t JN_O2_USE_RSV = 0x8000;
constexpr std::int32_t JN_O2_JOB_GROUP = 0x40000;
constexpr std::int32_t JN_O2_SLA = 0x80000;
constexpr std::int32_t JN_O2_EXTSCHED = 0x100000;
constexpr std::int32_t JN_O2_WARNING_ACTION = 0x4000;
constexpr std::int32_t JN_O2_WARNING_TIME = 0x2000;
constexpr std::int32_t JN_O2_LICENSE_PROJECT = 0x200000;
constexpr std::int32_t JN_O4_CLUSTERS = 0x80;
constexpr std::int32_t JN_O4_EXCLUDE_GROUPS = 0x1000;
constexpr std::int32_t JN_O4_DATA_REQ = 0x200000;
constexpr std::int32_t JN_O4_DATA_GROUP = 0x800000;

constexpr std::size_t JN_PROJECT_NAME_MAX = 59;  // characters the line holds

// True when only blanks and line ends are left.
bool jnAtEnd(const char *p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    return *p == '\0';
}

// Moves past used characters and one separator, never past the end.
void jnAdvance(char **cursor, int used) {
    // Both steps check for the terminator, so a length that runs to the end of the text leaves the
    // cursor on the terminator and not behind it.
    char *p = *cursor;
    for (int i = 0; i < used && *p != '\0'; ++i) ++p;
    if (*p != '\0')
        ++p;
    *cursor = p;
}

// Reads the count, then two strings and an option word for each entry. A count of zero or less
// means no entries and allocates nothing. The array is zeroed, so after a failure in the middle
// freeJobLogXf can still walk all nxf entries: the ones not reached hold null pointers.
int jnReadXf(evBodyReader &rd, jobNewLog *r) {
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d] nxf", &r->nxf));
    if (r->nxf <= 0)
        return 0;
    // An entry takes eight characters at least: a count beyond what the
    // line can hold allocates nothing.
    if (static_cast<std::size_t>(r->nxf) > std::strlen(rd.cur) / 8 + 1) {
        // With 80 characters left the limit is 80 / 8 + 1 = 11, so a count of 12 is refused. nxf
        // goes back to 0 because xf is still null, and writeJobLogXf treats a positive count
        // without an array as an error.
        r->nxf = 0;
        return rd.refuseCount("%s offset[%d:%d] nxf");
    }
    r->xf =
        static_cast<xfRequest *>(std::calloc(static_cast<std::size_t>(r->nxf), sizeof(xfRequest)));
    if (!r->xf) {
        r->nxf = 0;
        return ZJQE_NO_MEM;
    }
    char diag[64];
    for (int i = 0; i < r->nxf; ++i) {
        RETURN_IF_ERROR(rd.str("xf[i].subFn", &r->xf[i].subFn));
        RETURN_IF_ERROR(rd.str("xf[i].execFn", &r->xf[i].execFn));
        int value = 0;
        int len = 0;
        if (readIntField(rd.cur, &value, &len) != 0) {
            // The doubled percent signs survive this call as single ones, to be filled in when the
            // diagnostic is issued; only the index is set here. Entry 2 gives "%s offset[%d:%d]
            // xf[2].options".
            std::snprintf(diag, sizeof diag, "%%s offset[%%d:%%d] xf[%d].options", i);
            return rd.refuse(diag, 1);
        }
        r->xf[i].options = static_cast<std::uint32_t>(value);
        jnAdvance(&rd.cur, len);
    }
    return 0;
}

}  // namespace

namespace {

// Reads a count and then a name and a slot number per host. A count of zero or less succeeds and
// leaves *out as it was, so the caller's pointer must already be null if it is to mean "no hosts".
int jnReadAllocHostsOn(evBodyReader &rd, allocHostInfo **out) {
    std::int32_t count = 0;
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d] numAllocHosts", &count));
    if (count <= 0)
        return 0;
    // Four characters is the least an entry can take here: with 40 left, up to 40 / 4 + 1 = 11
    // hosts pass and 12 are refused before anything is allocated.
    if (static_cast<std::size_t>(count) > std::strlen(rd.cur) / 4 + 1)
        return rd.refuseCount("%s offset[%d:%d] numAllocHosts");
    auto *hosts = static_cast<allocHostInfo *>(std::calloc(1, sizeof(allocHostInfo)));
    if (!hosts)
        return ZJQE_NO_MEM;
    hosts->allocHosts =
        static_cast<char **>(std::calloc(static_cast<std::size_t>(count), sizeof(char *)));
    hosts->numSlots = static_cast<int *>(std::calloc(static_cast<std::size_t>(count), sizeof(int)));
    // One check covers both arrays, since free accepts the null pointer of the one that failed.
    if (!hosts->allocHosts || !hosts->numSlots) {
        std::free(hosts->allocHosts);
        std::free(hosts->numSlots);
        std::free(hosts);
        return ZJQE_NO_MEM;
    }
    // The structure is handed to the caller before its elements are read, so on a later failure
    // the partial list hangs on the record and is freed with it.
    hosts->count = count;
    *out = hosts;
    char name[48];
    char diag[80];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "allocHosts[%d]", i);
        const int rc = evReadElement(&rd.cur, &rd.sc, name, &hosts->allocHosts[i]);
        if (rc != 0) {
            // The count is cut to the hosts already complete: a failure on the name at index 3
            // leaves 3, covering indexes 0 to 2. A failure on a slot number keeps the full count
            // instead, and the names not reached are null from calloc.
            hosts->count = i;
            return rc;
        }
        std::snprintf(diag, sizeof diag, "%%s offset[%%d:%%d]: allocHosts->numSlots[%d]", i);
        RETURN_IF_ERROR(rd.num(diag, &hosts->numSlots[i]));
    }
    return 0;
}

}  // namespace

// Works on a local reader built from the caller's cursor and scratch and copies both back on
// success and failure alike. The caller must go on with, and finally release, the scratch as the
// reading left it.
int readLogAllocHosts(char **cursor, evScratch *sc, allocHostInfo **out) {
    evBodyReader rd{*cursor, *sc};
    const int rc = jnReadAllocHostsOn(rd, out);
    *cursor = rd.cur;
    *sc = rd.sc;
    return rc;
}

// Shared with the JOB_MODIFY2 reader: the data-staging entries after their
// option bit and gate were met.
int readStinFileEntries(char **cursor, evScratch *sc, std::int32_t *count, stinFileEntry **out) {
    evBodyReader rd{*cursor, *sc};
    // Every return below goes through this, so that the caller's cursor and scratch are brought up
    // to date before the result is passed on. A plain return would leave the caller with the state
    // from before the call.
    auto done = [&](int rc) {
        *cursor = rd.cur;
        *sc = rd.sc;
        return rc;
    };
    static const char kCountDiag[] = "%s offset[%d:%d] data staging options nStinFile";
    std::int32_t n = 0;
    int used = 0;
    int rc = rd.num(kCountDiag, &n);
    if (rc != 0)
        return done(rc);
    *count = n;
    // An entry takes fifteen characters at least.
    if (n < 1 || static_cast<std::size_t>(n) > std::strlen(rd.cur) / 15 + 1) {
        *count = 0;
        // Zero is refused here too, while jnReadAllocHostsOn takes it as an empty list. With 60
        // characters left, 60 / 15 + 1 = 5 entries are the most that pass.
        return done(rd.refuseCount(kCountDiag));
    }
    *out = static_cast<stinFileEntry *>(
        std::calloc(static_cast<std::size_t>(n), sizeof(stinFileEntry)));
    if (!*out) {
        *count = 0;
        return done(ZJQE_NO_MEM);
    }
    char diag[112];
    char name[48];
    for (int i = 0; i < n; ++i) {
        stinFileEntry &e = (*out)[i];
        std::snprintf(diag, sizeof diag,
                      "%%s offset[%%d:%%d] data staging options stinFile[%d].options", i);
        if ((rc = rd.num(diag, &e.options)) != 0)
            return done(rc);
        e.host = e.name = e.hash = nullptr;
        // The size starts at -1, so an entry whose numbers were not reached can be told from one
        // with a size of 0. If one of the strings fails, the count stays n and the entries after
        // this one are still zero from calloc.
        e.size = -1;
        e.modifyTime = 0;
        std::snprintf(name, sizeof name, "stinFile[%d].host", i);
        if ((rc = rd.str(name, &e.host)) != 0)
            return done(rc);
        std::snprintf(name, sizeof name, "stinFile[%d].name", i);
        if ((rc = rd.str(name, &e.name)) != 0)
            return done(rc);
        std::snprintf(name, sizeof name, "stinFile[%d].hash", i);
        if ((rc = rd.str(name, &e.hash)) != 0)
            return done(rc);
        long long size = 0;
        int mtime = 0;
        std::snprintf(diag, sizeof diag,
                      "%%s offset[%%d:%%d] stinFile[%d].size stinFile[%d].modifyTime", i, i);
        // The size is parsed in 64 bits but the time as an int, which is then widened with its
        // sign. This matches the writer, which puts out only the low 32 bits of the time.
        rc = evReadNumbers(&rd.cur, diag, 2, "%lld%d%n", &size, &mtime, &used);
        if (rc != 0) {
            // This entry's strings are released here because the count drops to i, and
            // freeStinFileEntries stops there. If the numbers of entry 2 fail, the record keeps
            // entries 0 and 1.
            std::free(e.host);
            std::free(e.name);
            std::free(e.hash);
            e.host = e.name = e.hash = nullptr;
            *count = i;
            return done(rc);
        }
        e.size = size;
        e.modifyTime = mtime;
    }
    return done(0);
}

// Writes the count and then the entries in the order readStinFileEntries takes them. A positive
// count without an array becomes an error in w.rc, which also keeps the loop from running on the
// null pointer.
void writeStinFileEntries(evBodyWriter &w, std::int32_t count, const stinFileEntry *entries) {
    w.i(count);
    if (count > 0 && !entries && w.rc == 0)
        w.rc = ZJQE_SYS_CALL;
    for (std::int32_t k = 0; k < count && w.rc == 0; ++k) {
        const stinFileEntry &e = entries[k];
        w.i(e.options);
        w.s(e.host);
        w.s(e.name);
        w.s(e.hash);
        w.i(e.size);
        // The time as its low 32 bits, read back sign-extended.
        w.i(static_cast<std::int32_t>(static_cast<std::uint32_t>(e.modifyTime)));
    }
}

// Reduces the 64-bit limits to the 32-bit numbers of the line, with -1 for a value that does not
// fit. Indexes 1 to 5 and 8 count as memory limits and are multiplied by 1024 when scale is set:
// 2048 becomes 2097152, while 3000000 would become 3072000000 and is written as -1. Zero and
// negative values are never scaled, so -1 stays -1.
void jobLogLimitCopy(const std::int64_t *limits64, bool scale, std::int32_t *out) {
    for (int i = 0; i < JOBLOG_RLIMIT_COUNT; ++i) {
        std::int64_t v = limits64[i];
        const bool memory = (i >= 1 && i <= 5) || i == 8;
        // Tested before scaling, which also bounds the product: at most INT_MAX times 1024, well
        // within 64 bits.
        if (v > INT_MAX) {
            out[i] = -1;
            continue;
        }
        // Scaled in 64 bits: a memory limit above 2097151 KB would not fit.
        if (scale && memory && v > 0)
            v *= 1024;
        out[i] = v > INT_MAX || v < INT_MIN ? -1 : static_cast<std::int32_t>(v);
    }
}

// Fills the 64-bit limits in three steps: all to -1, then from the text in the extension list,
// then from the 32-bit limits where -1 is left. With the text "100 -1 5000000000" and 32-bit
// limits starting 100, 200, -1, the result starts 100, 200, 5000000000. A -1 in the text is thus
// not final: a 32-bit limit of zero or more replaces it.
void jobLogLimits64(const idValueList *ext, const std::int32_t *limits, std::int64_t *limits64) {
    for (int i = 0; i < JOBLOG_RLIMIT_COUNT; ++i) limits64[i] = -1;
    if (const char *text = findIdValue(ext, JOBLOG_EXT_RLIMITS64)) {
        // As many numbers as the text holds; the rest stay -1.
        const char *p = text;
        for (int i = 0; i < JOBLOG_RLIMIT_COUNT; ++i) {
            while (std::isspace(static_cast<unsigned char>(*p))) ++p;
            if (*p == '\0')
                break;
            char *end = nullptr;
            errno = 0;
            const long long v = std::strtoll(p, &end, 10);
            // Nothing was converted, so the text is not a number here. The loop ends, and this
            // limit and the later ones are left to the 32-bit values.
            if (end == p)
                break;
            limits64[i] = v;
            p = end;
        }
    }
    for (int i = 0; i < JOBLOG_RLIMIT_COUNT; ++i)
        if (limits64[i] == -1 && limits[i] >= 0)
            limits64[i] = limits[i];
}

// ---- The submission part shared with the JOB_MODIFY2 record ----

template <class Rec>
int readJobLogNotifyAndExt(evBodyReader &rd, Rec *r) {
    RETURN_IF_ERROR(rd.optStr(versionAtLeast(7.04), "notifyCmd", &r->notifyCmd));
    // The extension list stands directly behind the description, so both hang on one version gate.
    const bool v706 = versionAtLeast(7.06);
    RETURN_IF_ERROR(rd.optStr(v706, "jobDescription", &r->jobDescription));
    if (v706)
        RETURN_IF_ERROR(readJobLogExt(rd, &r->submitExt));
    return 0;
}

// Counterpart of readJobLogNotifyAndExt: after the two strings come a count and that many pairs of
// id and value, as readJobLogExt expects them.
template <class Rec>
void writeJobLogNotifyAndExt(evBodyWriter &w, const Rec *r) {
    w.s(r->notifyCmd);
    w.s(r->jobDescription);
    // The count is 0 when the list is absent.
    const idValueList *ext = r->submitExt;
    // A list lacking either of its arrays, or with a count below 1, is written as empty, so the
    // loop never touches a null array.
    const int count = ext && ext->ids && ext->values && ext->count > 0 ? ext->count : 0;
    w.i(count);
    for (int k = 0; k < count; ++k) {
        w.i(static_cast<std::int32_t>(ext->ids[k]));
        w.s(ext->values[k]);
    }
}

template <class Rec>
int readJobLogClusterIds(evBodyReader &rd, Rec *r) {
    const bool v91 = versionAtLeast(9.1);
    RETURN_IF_ERROR(rd.optStr(v91, "srcCluster", &r->srcCluster));
    if (v91)
        RETURN_IF_ERROR(rd.num64("%s offset[%d:%d] srcJobId", &r->srcJobId));
    RETURN_IF_ERROR(rd.optStr(v91, "dstCluster", &r->dstCluster));
    if (v91)
        RETURN_IF_ERROR(rd.num64("%s offset[%d:%d] dstJobId", &r->dstJobId));
    return 0;
}

template <class Rec>
void writeJobLogClusterIds(evBodyWriter &w, const Rec *r) {
    w.s(r->srcCluster);
    w.i(r->srcJobId);
    w.s(r->dstCluster);
    w.i(r->dstJobId);
}

// The fourth option word must already be in the record: its bits decide whether the data-staging
// entries and dataGrp are looked for. Both also need version 9.13, so a bit set on an older line
// reads nothing.
template <class Rec>
int readJobLogOutdirToDataGrp(evBodyReader &rd, Rec *r) {
    const bool v91 = versionAtLeast(9.1);
    RETURN_IF_ERROR(rd.optStr(v91, "outdir", &r->outdir));
    RETURN_IF_ERROR(rd.optStr(v91, "vyqTmpls", &r->vyqTmpls));
    RETURN_IF_ERROR(rd.optStr(v91, "vyqVmActions", &r->vyqVmActions));
    if (versionAtLeast(9.11)) {
        int used = 0;
        // The 3 is the number of values converted; the final %n stores the length consumed in
        // used.
        RETURN_IF_ERROR(evReadNumbers(
            &rd.cur, "%s offset[%d:%d] network options nInstance nProtocol", 3, "%d%d%d%n",
            &r->network.options, &r->network.nInstance, &r->network.nProtocol, &used));
        RETURN_IF_ERROR(rd.str("protocols", &r->network.protocols));
    }
    const bool v913 = versionAtLeast(9.13);
    const auto o4 = static_cast<std::uint32_t>(r->options4);
    RETURN_IF_ERROR(rd.optStr(v913, "allocHostfilePath", &r->allocHostfilePath));
    if (v913)
        RETURN_IF_ERROR(readLogAllocHosts(&rd.cur, &rd.sc, &r->allocHosts));
    if (v913 && (o4 & JN_O4_DATA_REQ))
        RETURN_IF_ERROR(readStinFileEntries(&rd.cur, &rd.sc, &r->nStinFile, &r->stinFile));
    RETURN_IF_ERROR(rd.optStr(v913 && (o4 & JN_O4_DATA_GROUP), "dataGrp", &r->dataGrp));
    return 0;
}

// nullPathEmpty chooses how a null allocHostfilePath goes out: as an empty string when true, or
// passed on as null when false. A null network.protocols is written as an empty string in both
// cases.
template <class Rec>
void writeJobLogOutdirToDataGrp(evBodyWriter &w, const Rec *r, bool nullPathEmpty) {
    w.s(r->outdir);
    w.s(r->vyqTmpls);
    w.s(r->vyqVmActions);
    w.i(r->network.options);
    w.i(r->network.nInstance);
    w.i(r->network.nProtocol);
    w.s(r->network.protocols ? r->network.protocols : "");
    w.s(r->allocHostfilePath == nullptr && nullPathEmpty ? "" : r->allocHostfilePath);
    const allocHostInfo *hosts = r->allocHosts;
    // The hosts are written only when both arrays are there; otherwise a 0 stands in their place.
    // The count cannot be left out, since the reader takes one from every line of version 9.13 on.
    if (hosts && hosts->count > 0 && hosts->allocHosts && hosts->numSlots) {
        w.i(hosts->count);
        for (int k = 0; k < hosts->count; ++k) {
            w.s(hosts->allocHosts[k]);
            w.i(hosts->numSlots[k]);
        }
    } else {
        w.i(0);
    }
    const auto o4 = static_cast<std::uint32_t>(r->options4);
    // The option bits decide, not the presence of the data, because the reader has nothing but the
    // bits to go by.
    if (o4 & JN_O4_DATA_REQ)
        writeStinFileEntries(w, r->nStinFile, r->stinFile);
    if (o4 & JN_O4_DATA_GROUP)
        w.s(r->dataGrp);
}

// Replaces *name by the name held in the extension list and leaves it alone if the list has none.
// The copy is made before the old name is freed, so running out of memory leaves the record with
// its former name.
int takeJobLogFullProjectName(const idValueList *ext, char **name) {
    if (const char *full = findIdValue(ext, JOBLOG_EXT_PROJECT_NAME)) {
        char *copy = putstr_(full);
        if (!copy)
            return ZJQE_NO_MEM;
        std::free(*name);
        *name = copy;
    }
    return 0;
}

// Carries the values of the extension list over to the record's ordinary members. It needs
// submitExt and the 32-bit limits in their final form, as the limits fill the gaps in rLimits64.
template <class Rec>
int applyJobLogExt(Rec *r) {
    RETURN_IF_ERROR(takeJobLogFullProjectName(r->submitExt, &r->projectName));
    jobLogLimits64(r->submitExt, r->rLimits, r->rLimits64);
    return 0;
}

// The template bodies live in this source file, so other source files can link only to the
// instantiations listed here. Another record type, or another shared template, needs its own
// lines.
template int readJobLogNotifyAndExt(evBodyReader &, jobNewLog *);
template int readJobLogNotifyAndExt(evBodyReader &, jobModLog *);
template void writeJobLogNotifyAndExt(evBodyWriter &, const jobNewLog *);
template void writeJobLogNotifyAndExt(evBodyWriter &, const jobModLog *);
template int readJobLogClusterIds(evBodyReader &, jobNewLog *);
template int readJobLogClusterIds(evBodyReader &, jobModLog *);
template void writeJobLogClusterIds(evBodyWriter &, const jobNewLog *);
template void writeJobLogClusterIds(evBodyWriter &, const jobModLog *);
template int readJobLogOutdirToDataGrp(evBodyReader &, jobNewLog *);
template int readJobLogOutdirToDataGrp(evBodyReader &, jobModLog *);
template void writeJobLogOutdirToDataGrp(evBodyWriter &, const jobNewLog *, bool);
template void writeJobLogOutdirToDataGrp(evBodyWriter &, const jobModLog *, bool);
template int applyJobLogExt(jobNewLog *);
template int applyJobLogExt(jobModLog *);

// Writes the count and the entries in the order jnReadXf reads them. The loop ends at the first
// error, and a positive count without an array is itself made one.
void writeJobLogXf(evBodyWriter &w, std::int32_t nxf, const xfRequest *xf) {
    w.i(nxf);
    for (int k = 0; k < nxf && w.rc == 0; ++k) {
        if (!xf) {
            w.rc = ZJQE_SYS_CALL;
            break;
        }
        w.s(xf[k].subFn);
        w.s(xf[k].execFn);
        w.i(static_cast<std::int32_t>(xf[k].options));
    }
}

// Cuts the name to its first 59 characters: one of 70 loses its last 11 on this field. On reading,
// takeJobLogFullProjectName puts back the full name if the extension list carries it.
void writeJobLogProjectName(evBodyWriter &w, const char *name) {
    if (name)
        w.s(std::string(name, std::min(std::strlen(name), JN_PROJECT_NAME_MAX)).c_str());
    else
        w.s(nullptr);
}

namespace {

// Reads the fields after the ten leading numbers, in line order. The steps cannot be rearranged:
// each consumes its field from the shared cursor, and options2 and options4 must be read before
// the fields their bits govern. The first error ends the reading and leaves the members filled so
// far in the record.
int jnReadBody(evBodyReader &rd, jobNewLog *r) {
    RETURN_IF_ERROR(evReadFixedStringPast(&rd.cur, &rd.sc, "userName", r->userName,
                                          sizeof r->userName, true, false));
    char diag[64];
    // Only the first eleven limits stand together; the thread limit comes much later on the line,
    // from version 6 on.
    for (int i = 0; i < 11; ++i) {
        std::snprintf(diag, sizeof diag, "%%s offset[%%d:%%d]: rlimits[%d]", i);
        RETURN_IF_ERROR(rd.num(diag, &r->rLimits[i]));
    }
    RETURN_IF_ERROR(evReadFixedStringPast(&rd.cur, &rd.sc, "hostSpec", r->hostSpec,
                                          sizeof r->hostSpec, false, false));
    int used = 0;
    RETURN_IF_ERROR(evReadNumbers(&rd.cur, "%s offset[%d:%d]: hostFactor umask", 2, "%f%d%n",
                                  &r->hostFactor, &r->umask, &used));
    RETURN_IF_ERROR(
        evReadFixedStringPast(&rd.cur, &rd.sc, "queue", r->queue, sizeof r->queue, true, false));
    RETURN_IF_ERROR(rd.str("resReq", &r->resReq));
    RETURN_IF_ERROR(evReadFixedStringPast(&rd.cur, &rd.sc, "fromHost", r->fromHost,
                                          sizeof r->fromHost, true, false));
    RETURN_IF_ERROR(rd.str("cwd", &r->cwd));
    RETURN_IF_ERROR(rd.str("chkpntDir", &r->chkpntDir));
    RETURN_IF_ERROR(rd.str("inFile", &r->inFile));
    RETURN_IF_ERROR(rd.str("outFile", &r->outFile));
    RETURN_IF_ERROR(rd.str("errFile", &r->errFile));
    RETURN_IF_ERROR(rd.str("subHomeDir", &r->subHomeDir));
    RETURN_IF_ERROR(rd.str("jobFile", &r->jobFile));
    RETURN_IF_ERROR(evReadStringList(&rd.cur, &rd.sc, "%s offset[%d:%d] numAskedHosts",
                                     "askedHosts", &r->numAskedHosts, &r->askedHosts));
    RETURN_IF_ERROR(rd.str("dependCond", &r->dependCond));
    RETURN_IF_ERROR(rd.str("preExecCmd", &r->preExecCmd));
    RETURN_IF_ERROR(rd.str("jobName", &r->jobName));
    RETURN_IF_ERROR(rd.str("command", &r->command));
    RETURN_IF_ERROR(jnReadXf(rd, r));
    const bool v22 = versionAtLeast(2.2);
    RETURN_IF_ERROR(rd.optStr(v22, "mailUser", &r->mailUser));
    RETURN_IF_ERROR(rd.optStr(v22, "projectName", &r->projectName));
    const bool v3 = versionAtLeast(3);
    if (v3 && (r->options & JN_O_INTERACTIVE))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: qwioPort", &r->qwioPort));
    // Older lines have a single processor number, so the maximum is set to it: a job asking for 8
    // gets a maximum of 8.
    if (v3)
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: maxNumProcessors", &r->maxNumProcessors));
    else
        r->maxNumProcessors = r->numProcessors;
    RETURN_IF_ERROR(rd.optStr(v3, "schedHostType", &r->schedHostType));
    RETURN_IF_ERROR(rd.optStr(v3, "loginShell", &r->loginShell));
    // Strictly above 3: a line of exactly version 3 has schedHostType and loginShell, but not the
    // fields from timeEvent to idx.
    const bool above3 = versionAbove(3);
    RETURN_IF_ERROR(rd.optStr(above3, "timeEvent", &r->timeEvent));
    RETURN_IF_ERROR(rd.optStr(above3, "userGroup", &r->userGroup));
    RETURN_IF_ERROR(rd.optStr(above3, "exceptList", &r->exceptList));
    if (above3)
        RETURN_IF_ERROR(evReadNumbers(&rd.cur, "%s offset[%d:%d]: options2 idx", 2, "%d%d%n",
                                      &r->options2, &r->idx, &used));
    // The port can be on the line a second time, under its bit in options2, and then replaces the
    // value read above. If the line ends here there is nothing to read, and the earlier value
    // stays.
    if (versionAtLeast(3.1) && (r->options2 & JN_O2_QWIO_PORT) && !jnAtEnd(rd.cur))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d] qwioPort", &r->qwioPort));
    // The line carries the memory limits in KB; without a configured unit the
    // record holds them in MB.
    if (limitUnit <= 0 && !(static_cast<std::uint32_t>(r->options) & JN_O_RLIMIT_UNIT))
        scaleMemRLimits(r->rLimits, 1);
    const bool v4 = versionAtLeast(4);
    RETURN_IF_ERROR(rd.optStr(v4, "inFileSpool", &r->inFileSpool));
    RETURN_IF_ERROR(rd.optStr(v4, "commandSpool", &r->commandSpool));
    RETURN_IF_ERROR(rd.optStr(v4, "jobSpoolDir", &r->jobSpoolDir));
    // The default is set ahead of the version gate, so that a line too old to carry the field
    // yields -1 and not 0. The same pattern follows for the thread limit, warningTimePeriod,
    // SLArunLimit, runtimeEstimation and migThreshold.
    r->userPriority = -1;
    if (v4)
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d] userPriority", &r->userPriority));
    RETURN_IF_ERROR(
        rd.optStr(versionAtLeast(5) && (r->options2 & JN_O2_USE_RSV), "rsvId", &r->rsvId));
    const bool v6 = versionAtLeast(6);
    RETURN_IF_ERROR(rd.optStr(v6 && (r->options2 & JN_O2_JOB_GROUP), "jobGroup", &r->jobGroup));
    RETURN_IF_ERROR(rd.optStr(v6 && (r->options2 & JN_O2_SLA), "sla", &r->sla));
    r->rLimits[JOBLOG_RLIMIT_THREAD] = -1;
    if (v6)
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d] rLimits[ZQV_RLIMIT_THREAD]",
                               &r->rLimits[JOBLOG_RLIMIT_THREAD]));
    RETURN_IF_ERROR(rd.optStr(v6 && (r->options2 & JN_O2_EXTSCHED), "extsched", &r->extsched));
    RETURN_IF_ERROR(
        rd.optStr(v6 && (r->options2 & JN_O2_WARNING_ACTION), "warningAction", &r->warningAction));
    r->warningTimePeriod = -1;
    if (v6 && (r->options2 & JN_O2_WARNING_TIME))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: warningTimePeriod", &r->warningTimePeriod));
    r->SLArunLimit = -1;
    if (v6)
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: SLArunLimit", &r->SLArunLimit));
    // Only the option bit guards this field. On lines of version 3 or older options2 is not read
    // at all, so the record has to arrive cleared for the bit to be off.
    RETURN_IF_ERROR(rd.optStr((r->options2 & JN_O2_LICENSE_PROJECT) != 0, "licenseProject",
                              &r->licenseProject));
    const bool v7 = versionAtLeast(7);
    if (v7)
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d] options3", &r->options3));
    RETURN_IF_ERROR(rd.optStr(v7, "app", &r->app));
    const bool v702 = versionAtLeast(7.02);
    RETURN_IF_ERROR(rd.optStr(v702, "postExecCmd", &r->postExecCmd));
    r->runtimeEstimation = -1;
    if (v702)
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d] runtimeEstimation", &r->runtimeEstimation));
    const bool v703 = versionAtLeast(7.03);
    RETURN_IF_ERROR(rd.optStr(v703, "requeueEValues", &r->requeueEValues));
    r->migThreshold = -1;
    if (v703) {
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d] initChkpntPeriod", &r->initChkpntPeriod));
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d] migThreshold", &r->migThreshold));
    }
    RETURN_IF_ERROR(readJobLogNotifyAndExt(rd, r));

    // The fields from the fourth option word on.
    if (versionAtLeast(8.02) && !versionEquals(8.3))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d] options4", &r->options4));
    // options4 is read from version 8.02 on, except for 8.3. On other lines it keeps the value the
    // record came with, which must be 0 for the fields it governs to be skipped.
    if (r->options4 & JN_O4_CLUSTERS)
        RETURN_IF_ERROR(evReadStringList(&rd.cur, &rd.sc, "%s offset[%d:%d] numAskedClusters",
                                         "askedClusters", &r->numAskedClusters, &r->askedClusters));
    RETURN_IF_ERROR(readJobLogClusterIds(rd, r));
    const bool v91 = versionAtLeast(9.1);
    RETURN_IF_ERROR(rd.optStr(v91, "flow_id", &r->flow_id));
    if (v91) {
        RETURN_IF_ERROR(rd.str("subcwd", &r->subcwd));
    } else {
        // Before version 9.1 the line has no subcwd, so it takes the value of cwd, or an empty
        // string if that is null. It must be a copy: freeJobNewLog frees both members, and a
        // shared pointer would be freed twice.
        r->subcwd = putstr_(r->cwd ? r->cwd : "");
        if (!r->subcwd)
            return ZJQE_NO_MEM;
    }
    RETURN_IF_ERROR(readJobLogOutdirToDataGrp(rd, r));
    // Placed after the memory limits were rescaled and the thread limit was read, so that
    // rLimits64 is filled from the final 32-bit values.
    RETURN_IF_ERROR(applyJobLogExt(r));

    if (versionAtLeast(10.108) && (r->options4 & JN_O4_EXCLUDE_GROUPS))
        RETURN_IF_ERROR(evReadStringList(&rd.cur, &rd.sc, "%s offset[%d:%d] numExcludeUsrGroups",
                                         "excludeUsrGroups", &r->numExcludeUsrGroups,
                                         &r->excludeUsrGroups));
    return 0;
}

}  // namespace

int readJobNew(char *cursor, jobNewLog *r) {
    if (!cursor || !r)
        return ZJQE_EVENT_FORMAT;
    char *cur = cursor;
    // The %d conversions store plain ints, so the times pass through this array before they are
    // assigned to the record's own time members. If the ten numbers fail to parse, those members
    // stay untouched.
    int times[3] = {0, 0, 0};
    int used = 0;
    RETURN_IF_ERROR(evReadNumbers(
        &cur,
        "%s offset[%d:%d]: First 10 fields: jobId userId options numProcessors "
        "subTime beginTime termTime sigValue chkpntPeriod restartPid",
        10, "%d%d%d%d%d%d%d%d%d%d%n", &r->jobId, &r->userId, &r->options, &r->numProcessors,
        &times[0], &times[1], &times[2], &r->sigValue, &r->chkpntPeriod, &r->restartPid, &used));
    r->subTime = times[0];
    r->beginTime = times[1];
    r->termTime = times[2];
    evBodyReader rd{cur, {nullptr, 0, nullptr, nullptr}};
    // The scratch is set up from the text that remains after the ten numbers, so cur must already
    // have moved past them.
    if (evScratchInit(&rd.sc, cur) != 0)
        return ZJQE_NO_MEM;
    // jnReadBody returns from many places on an error; freeing the scratch here, after its single
    // call, covers them all.
    const int rc = jnReadBody(rd, r);
    evScratchFree(&rd.sc);
    return rc;
}

// ---- Writer ----

namespace {

void jnStrip(char *text) {
    if (text)
        stripNewlines(text);
}

}  // namespace

// Writes the record as one line in the order of readJobNew and jnReadBody. Optional fields depend
// on the option bits alone. The record is changed on the way: the newlines of the strings listed
// first are removed in place, before any output, because a newline inside a field would break the
// line in two.
int writeJobNewLog(FILE *fp, jobNewLog *r) {
    if (!fp || !r)
        return ZJQE_SYS_CALL;
    for (char *text :
         {r->resReq, r->dependCond, r->preExecCmd, r->command, r->mailUser, r->timeEvent,
          r->postExecCmd, r->requeueEValues, r->flow_id, r->network.protocols})
        jnStrip(text);
    // A local copy, so the record's own 32-bit limits stay as they are.
    std::int32_t limits[JOBLOG_RLIMIT_COUNT];
    // Undoes on output what jnReadBody does to the memory limits under the same condition: a
    // 64-bit limit of 500 at index 5 goes out as 512000. If the two conditions differed, a limit
    // would change by a factor of 1024 on each pass through the log.
    const bool scale = (limitUnit == -1 || limitUnit == 0) &&
                       !(static_cast<std::uint32_t>(r->options) & JN_O_RLIMIT_UNIT);
    jobLogLimitCopy(r->rLimits64, scale, limits);

    evBodyWriter w{fp};
    evCLocale c;
    w.i(r->jobId);
    w.i(r->userId);
    w.i(r->options);
    w.i(r->numProcessors);
    w.i(static_cast<std::int32_t>(r->subTime));
    w.i(static_cast<std::int32_t>(r->beginTime));
    w.i(static_cast<std::int32_t>(r->termTime));
    w.i(r->sigValue);
    w.i(r->chkpntPeriod);
    w.i(r->restartPid);
    w.s(r->userName);
    for (int k = 0; k < 11; ++k) w.i(limits[k]);
    w.s(r->hostSpec);
    // Two decimals are kept, so 1.234 is read back as 1.23. The decimal point printf uses depends
    // on the locale, so the evCLocale object must be created before this line.
    if (w.rc == 0 && std::fprintf(fp, " %6.2f", static_cast<double>(r->hostFactor)) < 0)
        w.rc = ZJQE_SYS_CALL;
    w.i(r->umask);
    w.s(r->queue);
    w.s(r->resReq);
    w.s(r->fromHost);
    w.s(r->cwd);
    w.s(r->chkpntDir);
    w.s(r->inFile);
    w.s(r->outFile);
    w.s(r->errFile);
    w.s(r->subHomeDir);
    w.s(r->jobFile);
    w.list(r->numAskedHosts, r->askedHosts);
    w.s(r->dependCond);
    w.s(r->preExecCmd);
    w.s(r->jobName);
    w.s(r->command);
    writeJobLogXf(w, r->nxf, r->xf);
    w.s(r->mailUser);
    writeJobLogProjectName(w, r->projectName);
    if (r->options & JN_O_INTERACTIVE)
        w.i(r->qwioPort);
    w.i(r->maxNumProcessors);
    w.s(r->schedHostType);
    w.s(r->loginShell);
    w.s(r->timeEvent);
    w.s(r->userGroup);
    w.s(r->exceptList);
    w.i(r->options2);
    w.i(r->idx);
    // A record with both port bits set has the port on the line twice, here and before
    // maxNumProcessors, just as the reader expects it.
    if (r->options2 & JN_O2_QWIO_PORT)
        w.i(r->qwioPort);
    w.s(r->inFileSpool);
    w.s(r->commandSpool);
    w.s(r->jobSpoolDir);
    w.i(r->userPriority);
    if (r->options2 & JN_O2_USE_RSV)
        w.s(r->rsvId);
    if (r->options2 & JN_O2_JOB_GROUP)
        w.s(r->jobGroup);
    if (r->options2 & JN_O2_SLA)
        w.s(r->sla);
    // Taken from the same reduced copy as the first eleven limits, but written here because this
    // is where the reader looks for it.
    w.i(limits[JOBLOG_RLIMIT_THREAD]);
    if (r->options2 & JN_O2_EXTSCHED)
        w.s(r->extsched);
    if (r->options2 & JN_O2_WARNING_ACTION)
        w.s(r->warningAction);
    if (r->options2 & JN_O2_WARNING_TIME)
        w.i(r->warningTimePeriod);
    w.i(r->SLArunLimit);
    if (r->options2 & JN_O2_LICENSE_PROJECT)
        w.s(r->licenseProject);
    w.i(r->options3);
    w.s(r->app);
    w.s(r->postExecCmd);
    w.i(r->runtimeEstimation);
    w.s(r->requeueEValues);
    w.i(r->initChkpntPeriod);
    w.i(r->migThreshold);
    writeJobLogNotifyAndExt(w, r);
    w.i(r->options4);
    // The reader takes the clusters only with their option bit: without it
    // the count 0 is written, which the next string's reader passes over.
    if (r->options4 & JN_O4_CLUSTERS)
        w.list(r->numAskedClusters, r->askedClusters);
    else
        w.i(0);
    writeJobLogClusterIds(w, r);
    w.s(r->flow_id);
    w.s(r->subcwd);
    // With false, a null allocHostfilePath is passed to the string writer as null.
    writeJobLogOutdirToDataGrp(w, r, false);
    if (r->options4 & JN_O4_EXCLUDE_GROUPS)
        w.list(r->numExcludeUsrGroups, r->excludeUsrGroups);
    // The line end goes out only if no earlier field failed; otherwise the first error is returned
    // without it.
    if (w.rc == 0 && std::fputs("\n", fp) < 0)
        w.rc = ZJQE_SYS_CALL;
    return w.rc;
}

// ---- Release ----

namespace {

// Takes the pointer by reference to clear the caller's own, so that releasing the same member
// again does nothing.
void jnFree(char *&text) {
    std::free(text);
    text = nullptr;
}

}  // namespace

// Frees the strings, then the array, and clears both pointer and count through the references. A
// null array is skipped whatever the count says, and a negative count frees no strings.
void freeJobLogNames(std::int32_t &count, char **&names) {
    if (names)
        for (std::int32_t k = 0; k < count; ++k) std::free(names[k]);
    std::free(names);
    names = nullptr;
    count = 0;
}

void freeJobLogXf(std::int32_t &nxf, xfRequest *&xf) {
    if (xf)
        for (std::int32_t k = 0; k < nxf; ++k) {
            std::free(xf[k].subFn);
            std::free(xf[k].execFn);
        }
    std::free(xf);
    xf = nullptr;
    nxf = 0;
}

// Entries the reader did not reach hold null strings, which free ignores. The count is needed for
// the loop and is reset only after it.
void freeStinFileEntries(std::int32_t *count, stinFileEntry **entries) {
    if (*entries)
        for (std::int32_t k = 0; k < *count; ++k) {
            std::free((*entries)[k].host);
            std::free((*entries)[k].name);
            std::free((*entries)[k].hash);
        }
    *count = 0;
    std::free(*entries);
    *entries = nullptr;
}

// Works on a record that was read only in part, provided it was cleared beforehand, since every
// pointer must be null or owned by the record. userName, hostSpec, queue and fromHost are arrays
// inside the record and need no release. A new heap member has to be added here as well.
void freeJobNewLog(jobNewLog *r) {
    if (!r)
        return;
    for (char **text :
         {&r->resReq, &r->cwd, &r->chkpntDir, &r->inFile, &r->outFile, &r->errFile, &r->inFileSpool,
          &r->commandSpool, &r->jobSpoolDir, &r->subHomeDir, &r->jobFile})
        jnFree(*text);
    freeJobLogNames(r->numAskedHosts, r->askedHosts);
    for (char **text : {&r->dependCond, &r->timeEvent, &r->jobName, &r->command}) jnFree(*text);
    freeJobLogXf(r->nxf, r->xf);
    for (char **text : {&r->preExecCmd, &r->mailUser, &r->projectName, &r->schedHostType,
                        &r->loginShell, &r->userGroup, &r->exceptList, &r->rsvId, &r->jobGroup,
                        &r->extsched, &r->warningAction, &r->sla, &r->licenseProject, &r->app,
                        &r->postExecCmd, &r->requeueEValues, &r->notifyCmd, &r->jobDescription})
        jnFree(*text);
    freeIdValueList(&r->submitExt);
    jnFree(r->srcCluster);
    jnFree(r->dstCluster);
    freeJobLogNames(r->numAskedClusters, r->askedClusters);
    for (char **text : {&r->flow_id, &r->subcwd, &r->outdir, &r->vyqTmpls, &r->vyqVmActions,
                        &r->network.protocols})
        jnFree(*text);
    freeStinFileEntries(&r->nStinFile, &r->stinFile);
    jnFree(r->dataGrp);
    jnFree(r->allocHostfilePath);
    freeAllocHostInfo(&r->allocHosts);
    freeJobLogNames(r->numExcludeUsrGroups, r->excludeUsrGroups);
}

// ---- Type-table adapters (JOB_NEW and JOB_MODIFY) ----

int readJobNewBody(char *cursor, logRec *rec) {
    return readJobNew(cursor, &rec->body.jobNew);
}

// The writer removes newlines from the caller's record, as the line format
// asks; the record handed to the line writer is the caller's own.
int writeJobNewBody(FILE *fp, const logRec *rec) {
    return writeJobNewLog(fp, const_cast<jobNewLog *>(&rec->body.jobNew));
}

// Releases what the body owns, not the logRec itself.
void freeJobNewLogRec(logRec *rec) {
    freeJobNewLog(&rec->body.jobNew);
}

// Reads a count and then that many pairs of id and value into *ext. Nothing is allocated from the
// count itself, as the list grows pair by pair; zero or less leaves *ext unchanged. After an error
// the pairs already added stay in the list for the caller to release.
int readJobLogExt(evBodyReader &rd, idValueList **ext) {
    std::int32_t count = 0;
    if (const int rc = rd.num("%s offset[%d:%d] submitExt", &count); rc != 0)
        return rc;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t key = 0;
        if (const int rc = rd.num("%s offset[%d:%d] key", &key); rc != 0)
            return rc;
        char *value = nullptr;
        if (const int rc = rd.str("value", &value); rc != 0)
            return rc;
        const unsigned int id = static_cast<unsigned int>(key);
        addIdValuePair(ext, id, value);
        // The list keeps its own copy; a pair that is not there afterwards
        // was not stored for want of memory.
        const char *stored = findIdValue(*ext, id);
        // Worked out before the release of value, since the comparison still reads it; value is
        // then freed whether or not the pair was kept.
        const bool kept = stored && std::strcmp(stored, value) == 0;
        std::free(value);
        if (!kept)
            return ZJQE_NO_MEM;
    }
    return 0;
}
