/*
 * Turns the body of a job-finish event line into a jobFinishLog, writes such a record back as
 * text, and frees it. Reading runs strictly left to right over one shared cursor:
 * readJobFinishLead takes the leading fields, then jfnLater those that later record versions
 * added. The version tests take no record, so the version of the line at hand must be set before
 * reading starts. The first error ends the read and leaves the record partly filled, so the caller
 * must pass in a zeroed record and release it with freeJobFinishLog. The writer puts out every
 * field whatever the version, and the first error stays in the writer's rc.
 */
#include "batchlib/events/job_finish_record.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/or_empty.h"
#include "baselib/runtime/return_if_error.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/events/affinity_alloc.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_codecs.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_record.h"
#include "batchlib/events/index_ranges.h"
#include "batchlib/events/job_new_record.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// The size includes the terminating zero, so a host name may have 63 characters.
constexpr std::size_t JFN_HOST_SIZE = 64;

// Characters left between the cursor and the end of the text the scratch
// buffer was made for (measured once per line).
std::size_t jfnRoom(const evBodyReader &rd) {
    // Without a known end, or with the cursor beyond it, the answer is 0; the subtraction would
    // otherwise wrap to a huge size.
    if (!rd.sc.textEnd || rd.cur > rd.sc.textEnd)
        return 0;
    return static_cast<std::size_t>(rd.sc.textEnd - rd.cur);
}

// Room for count entries of at least perEntry characters each.
bool jfnFits(const evBodyReader &rd, std::int32_t count, std::size_t perEntry) {
    // This bounds the allocation a damaged count could ask for and does not prove that the entries
    // are there. With 9 characters left and 4 per entry, 9 / 4 + 1 = 3 entries pass and 4 are
    // refused. The extra one allows for rounding. Callers deal with counts of zero and below
    // beforehand.
    return static_cast<std::size_t>(count) <= jfnRoom(rd) / perEntry + 1;
}

// Takes one blank at most and does nothing at the end of the text.
void jfnSkipBlank(evBodyReader &rd) {
    if (*rd.cur == ' ')
        ++rd.cur;
}

// Gives 0 when no line start is known. The messages that use it add 1, so they count columns from
// 1.
int jfnOffset(const char *p) {
    return eventLineStart ? static_cast<int>(p - eventLineStart) : 0;
}

// For strings kept in an array inside the record: size is the whole array, and nonEmpty is handed
// on to evReadFixedString.
int jfnFixed(evBodyReader &rd, const char *field, char *out, std::size_t size, bool nonEmpty) {
    RETURN_IF_ERROR(evReadFixedString(&rd.cur, &rd.sc, field, out, size, nonEmpty));
    jfnSkipBlank(rd);
    return 0;
}

// A number read without a diagnostic: blanks, an optional sign and digits.
// false (cursor unmoved) when there is none.
bool jfnLenientInt(evBodyReader &rd, std::int32_t *v) {
    const char *p = rd.cur;
    while (*p == ' ' || *p == '\t') ++p;
    // The sign belongs to the number, so the conversion starts here and not at the first digit. A
    // sign without a digit after it is refused below, before the cursor has moved.
    const char *start = p;
    if (*p == '-' || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    char *end = nullptr;
    const long long value = std::strtoll(start, &end, 10);
    *v = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    rd.cur = end;
    // The one character after the number is passed over whatever it is, except at the end of the
    // text. After 12 "a" is read this way the value is 12 and the cursor stands on the quote.
    if (*rd.cur != '\0')
        ++rd.cur;
    return true;
}

// A quoted string without a diagnostic into a new copy; 0, 46 or 55.
int jfnQuietString(evBodyReader &rd, char **out) {
    if (*rd.cur == '\0' || !rd.sc.buf)
        return ZJQE_EVENT_FORMAT;
    // The scratch buffer is shared by all strings of the line, so the text must be copied before
    // the next one is read.
    const int n = readQuotedStr(rd.cur, rd.sc.buf);
    if (n < 0)
        return ZJQE_EVENT_FORMAT;
    rd.cur += n;
    jfnSkipBlank(rd);
    *out = putstr_(rd.sc.buf);
    return *out ? 0 : ZJQE_NO_MEM;
}

// Host usage entry: host word, mem, swap, utime, stime, pair count, pairs.
int jfnHostEntry(evBodyReader &rd, hostRusage *h) {
    // The buffer hangs on the entry from the start, so whatever fails later, freeing the record
    // frees it too.
    h->hostName = static_cast<char *>(std::calloc(JFN_HOST_SIZE, 1));
    if (!h->hostName)
        return ZJQE_NO_MEM;
    static const char *const diag = "%s offset[%d:%d] host name mem swap utime stime";
    const char *p = rd.cur;
    while (*p == ' ' || *p == '\t') ++p;
    // The host name stands unquoted on the line, so it ends at a blank, a tab, a newline or the
    // end of the text.
    std::size_t n = 0;
    while (p[n] != '\0' && p[n] != ' ' && p[n] != '\t' && p[n] != '\n') ++n;
    // The name must fit its buffer: a longer word is refused.
    if (n == 0 || n >= JFN_HOST_SIZE)
        return rd.refuse(diag, 1);
    std::memcpy(h->hostName, p, n);
    h->hostName[n] = '\0';
    char *afterName = const_cast<char *>(p + n);
    // Memory and swap are scanned into 32-bit locals, as the %d conversions need, and then
    // assigned to the entry's fields.
    std::int32_t mem = 0, swap = 0;
    int used = 0;
    // The length of the message text is noted so that the diagnostic evReadNumbers adds can be cut
    // off again and replaced by one that counts from the host name.
    const std::size_t before = std::strlen(eventErrMsg);
    rd.cur = afterName;
    if (evReadNumbers(&rd.cur, "%s offset[%d:%d] host name mem swap utime stime", 4, "%d%d%d%d%n",
                      &mem, &swap, &h->utime, &h->stime, &used) != 0) {
        // The host name is the first of the five: report the group from it.
        eventErrMsg[before] = '\0';
        rd.cur = const_cast<char *>(p);
        return rd.refuse(diag, 2);
    }
    h->mem = mem;
    h->swap = swap;
    std::int32_t pairs = 0;
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d] number of hostExtendInfo", &pairs));
    if (pairs <= 0)
        return 0;
    // A pair is two quoted strings, hence at least four quote characters.
    if (!jfnFits(rd, pairs, 4))
        return rd.refuseCount("%s offset[%d:%d] number of hostExtendInfo");
    h->params.entries =
        static_cast<PKVP *>(std::calloc(static_cast<std::size_t>(pairs), sizeof(PKVP)));
    if (!h->params.entries)
        return ZJQE_NO_MEM;
    // The count is set only once the array exists, so freeing the record does not walk a null
    // array. The entries are zeroed, so a list broken off in the middle can be freed as well.
    h->params.count = pairs;
    for (std::int32_t k = 0; k < pairs; ++k) {
        RETURN_IF_ERROR(rd.str("hostExtendInfoPKVPs.key", &h->params.entries[k].key));
        RETURN_IF_ERROR(rd.str("hostExtendInfoPKVPs.value", &h->params.entries[k].value));
    }
    return 0;
}

// A count in the record must match an array that exists, because the writer and the freeing
// function go by it. Each refusal therefore sets the count back to 0.
int jfnHosts(evBodyReader &rd, jobFinishLog *r) {
    std::int32_t n = 0;
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d] numhRusage", &n));
    r->numhRusage = n;
    if (n == 0)
        return 0;
    if (n < 0) {
        // No array can be had for a negative count.
        r->numhRusage = 0;
        return ZJQE_NO_MEM;
    }
    // Ten characters lie just under the shortest entry: "h 0 0 0 0 0" has eleven.
    if (!jfnFits(rd, n, 10)) {
        r->numhRusage = 0;
        return rd.refuseCount("%s offset[%d:%d] numhRusage");
    }
    r->hRusage =
        static_cast<hostRusage *>(std::calloc(static_cast<std::size_t>(n), sizeof(hostRusage)));
    if (!r->hRusage) {
        r->numhRusage = 0;
        return ZJQE_NO_MEM;
    }
    for (std::int32_t i = 0; i < n; ++i) RETURN_IF_ERROR(jfnHostEntry(rd, &r->hRusage[i]));
    return 0;
}

// The count is read straight into the record, so it is cleared again when it is refused or no
// array can be had. A count of zero or below ends the list without an error.
int jfnNetworks(evBodyReader &rd, jobFinishLog *r) {
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d] num_network", &r->num_network));
    if (r->num_network <= 0)
        return 0;
    // The shortest entry is an empty quoted id, a blank and one digit, which makes four
    // characters.
    if (!jfnFits(rd, r->num_network, 4)) {
        r->num_network = 0;
        return rd.refuseCount("%s offset[%d:%d] num_network");
    }
    r->networks = static_cast<jobNetworkEnt *>(
        std::calloc(static_cast<std::size_t>(r->num_network), sizeof(jobNetworkEnt)));
    if (!r->networks) {
        r->num_network = 0;
        return ZJQE_NO_MEM;
    }
    for (std::int32_t i = 0; i < r->num_network; ++i) {
        RETURN_IF_ERROR(rd.str("networkID[i]", &r->networks[i].networkID));
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d] num_window", &r->networks[i].num_window));
    }
    return 0;
}

// The quoted text is only a carrier: it is parsed into the affinity structure and freed on every
// path after it was read. An empty text means the job has none and leaves the pointer as it was.
int jfnAffinity(evBodyReader &rd, jobFinishLog *r) {
    char *text = nullptr;
    RETURN_IF_ERROR(rd.str("affinity", &text));
    if (text[0] != '\0') {
        r->affinity = parseAffinityAllocField(text);
        if (!r->affinity) {
            std::free(text);
            // The parser has logged why; no diagnostic of the reader's own.
            return affinityAllocParseNoMem() ? ZJQE_NO_MEM : ZJQE_EVENT_FORMAT;
        }
    }
    std::free(text);
    return 0;
}

// Versions from 9.111 up to but not including 9.13 carry one figure, those from 9.13 on carry
// five, and older ones carry none.
int jfnEnergy(evBodyReader &rd, jobFinishLog *r) {
    int used = 0;
    if (versionAtLeast(9.111) && versionBelow(9.13)) {
        // The field in the record is a double, while this form is scanned with %f, which needs a
        // float to write into.
        float energy = 0;
        RETURN_IF_ERROR(evReadNumbers(&rd.cur, "%s offset[%d:%d] number of serial_job_energy", 1,
                                      "%f%n", &energy, &used));
        r->serial_job_energy = energy;
        return 0;
    }
    if (!versionAtLeast(9.13))
        return 0;
    // Each row ties a diagnostic to its member, and the order of the rows is the order of the
    // figures on the line.
    static const struct {
        const char *diag;
        double jobFinishLog::*field;
    } figures[] = {
        {"%s offset[%d:%d] number of serial_job_energy", &jobFinishLog::serial_job_energy},
        {"%s offset[%d:%d] number of cpi", &jobFinishLog::cpi},
        {"%s offset[%d:%d] number of gips", &jobFinishLog::gips},
        {"%s offset[%d:%d] number of gbs", &jobFinishLog::gbs},
        {"%s offset[%d:%d] number of gflops", &jobFinishLog::gflops},
    };
    for (const auto &f : figures)
        RETURN_IF_ERROR(evReadNumbers(&rd.cur, f.diag, 1, "%lf%n", &(r->*f.field), &used));
    return 0;
}

int jfnRanges(evBodyReader &rd, jobFinishLog *r) {
    std::int32_t n = 0;
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d] index.indexRangeCnt", &n));
    if (n <= 0) {
        // A count of zero or below is kept as it was read, and no arrays are made.
        r->index.indexRangeCnt = n;
        return 0;
    }
    // Three one-digit numbers with their blanks take six characters.
    if (!jfnFits(rd, n, 6))
        return rd.refuseCount("%s offset[%d:%d] index.indexRangeCnt");
    // The count has to be in the record before the call, because allocIdxRangeArrays is given
    // nothing but the index structure. It goes back to 0 if the arrays cannot be made.
    r->index.indexRangeCnt = n;
    if (allocIdxRangeArrays(&r->index) != 0) {
        r->index.indexRangeCnt = 0;
        return ZJQE_NO_MEM;
    }
    int used = 0;
    for (std::int32_t i = 0; i < n; ++i)
        RETURN_IF_ERROR(evReadNumbers(
            &rd.cur,
            "%s offset[%d:%d] index.indexRangeStart index.indexRangeEnd index.indexRangeStep", 3,
            "%d%d%d%n", &r->index.indexRangeStart[i], &r->index.indexRangeEnd[i],
            &r->index.indexRangeStep[i], &used));
    return 0;
}

// The host entries are passed along, so jfnHosts must have run before this step.
int jfnGpus(evBodyReader &rd, jobFinishLog *r) {
    return readGPURusages(rd, r->hRusage, r->numhRusage, 5, &r->numGPURusages, &r->GPURusages);
}

// A line with no number at this point simply has no storage list: the result is success and the
// cursor stays where it was.
int jfnStorage(evBodyReader &rd, jobFinishLog *r) {
    std::int32_t n = 0;
    if (!jfnLenientInt(rd, &n))
        return 0;
    r->numStorageInfo = n;
    if (n <= 0)
        return 0;
    if (!jfnFits(rd, n, 2)) {
        r->numStorageInfo = 0;
        eventErrAppend("%s offset[%d:1]: %s", jfnOffset(rd.cur) + 1, "storageInfo");
        return ZJQE_EVENT_FORMAT;
    }
    r->storageInfo = static_cast<char **>(std::calloc(static_cast<std::size_t>(n), sizeof(char *)));
    if (!r->storageInfo) {
        r->numStorageInfo = 0;
        return ZJQE_NO_MEM;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        char *text = nullptr;
        RETURN_IF_ERROR(rd.str("storageInfo", &text));
        // An empty string is kept as a null entry, so the others hold their positions; the writer
        // turns the null back into an empty string.
        if (text[0] == '\0')
            std::free(text);
        else
            r->storageInfo[i] = text;
    }
    return 0;
}

// The closing pairs: a broken string gives 46 with no diagnostic.
int jfnClosingPairs(evBodyReader &rd, jobFinishLog *r) {
    std::int32_t n = 0;
    // A missing count, or one of zero or below, is no error: the record just has no pairs.
    if (!jfnLenientInt(rd, &n) || n <= 0)
        return 0;
    if (!jfnFits(rd, n, 4))
        return ZJQE_EVENT_FORMAT;
    r->kvs.kvs = static_cast<keyVal *>(std::calloc(static_cast<std::size_t>(n), sizeof(keyVal)));
    if (!r->kvs.kvs)
        return ZJQE_NO_MEM;
    // Set after the allocation succeeded, so that the count stands for a real array even if a
    // later string is broken.
    r->kvs.numkvs = n;
    for (std::int32_t i = 0; i < n; ++i) {
        RETURN_IF_ERROR(jfnQuietString(rd, &r->kvs.kvs[i].key));
        RETURN_IF_ERROR(jfnQuietString(rd, &r->kvs.kvs[i].value));
    }
    return 0;
}

// When the version has no such field the default goes in and the cursor does not move, so the next
// field is read from the same place.
int jfnOptNum(evBodyReader &rd, bool present, const char *diag, std::int32_t *v,
              std::int32_t absent) {
    if (!present) {
        *v = absent;
        return 0;
    }
    return rd.num(diag, v);
}

// Steps after the leading fields (the record versions 7.02 on).
int jfnLater(evBodyReader &rd, jobFinishLog *r) {
    const bool v702 = versionAtLeast(7.02);
    RETURN_IF_ERROR(rd.optStr(v702, "postExecCmd", &r->postExecCmd));
    RETURN_IF_ERROR(
        jfnOptNum(rd, v702, "%s offset[%d:%d]: runtimeEstimation", &r->runtimeEstimation, -1));
    RETURN_IF_ERROR(rd.optStr(v702, "jgroup", &r->jgroup));
    RETURN_IF_ERROR(rd.optStr(versionAtLeast(7.03), "requeueEValues", &r->requeueEValues));
    const bool v704 = versionAtLeast(7.04);
    RETURN_IF_ERROR(jfnOptNum(rd, v704, "%s offset[%d:%d]: options2", &r->options2, 0));
    RETURN_IF_ERROR(rd.optStr(v704, "notifyCmd", &r->notifyCmd));
    // Times are scanned as 32-bit numbers into a local and then assigned to the record's own
    // field; forwardTime and requeueTime are read the same way.
    std::int32_t resize = 0;
    RETURN_IF_ERROR(jfnOptNum(rd, v704, "%s offset[%d:%d]: lastResizeTime", &resize, 0));
    r->lastResizeTime = resize;
    // The leading fields already gave a reservation id. This second place holds one that was too
    // long for the first, so a non-empty text replaces the earlier id and an empty one leaves it
    // standing.
    if (versionAtLeast(7.05)) {
        char *longId = nullptr;
        RETURN_IF_ERROR(rd.str("longer reservation ID", &longId));
        if (longId[0] != '\0') {
            std::free(r->rsvId);
            r->rsvId = longId;
        } else {
            std::free(longId);
        }
    }
    const bool v706 = versionAtLeast(7.06);
    RETURN_IF_ERROR(rd.optStr(v706, "jobDescription", &r->jobDescription));
    // The extension list has to be read before the end of jfnBody, which looks there for the whole
    // project name.
    if (v706)
        RETURN_IF_ERROR(readJobLogExt(rd, &r->submitExt));

    // The host entries are needed again by jfnGpus further down the line.
    if (versionAtLeast(8))
        RETURN_IF_ERROR(jfnHosts(rd, r));
    const bool v83 = versionAtLeast(8.3);
    RETURN_IF_ERROR(jfnOptNum(rd, v83, "%s offset[%d:%d] runLimit", &r->runLimit, 0));
    RETURN_IF_ERROR(jfnOptNum(rd, v83, "%s offset[%d:%d] options3", &r->options3, 0));
    const bool v91 = versionAtLeast(9.1);
    RETURN_IF_ERROR(jfnOptNum(rd, v91, "%s offset[%d:%d] avgMem", &r->avgMem, 0));
    RETURN_IF_ERROR(rd.optStr(v91, "effectiveResReq", &r->effectiveResReq));
    RETURN_IF_ERROR(rd.optStr(v91, "srcCluster", &r->srcCluster));
    if (v91)
        RETURN_IF_ERROR(rd.num64("%s offset[%d:%d] number of srcJobId", &r->srcJobId));
    RETURN_IF_ERROR(rd.optStr(v91, "dstCluster", &r->dstCluster));
    if (v91)
        RETURN_IF_ERROR(rd.num64("%s offset[%d:%d] number of dstJobId", &r->dstJobId));
    std::int32_t forward = 0;
    RETURN_IF_ERROR(jfnOptNum(rd, v91, "%s offset[%d:%d] number of forwardTime", &forward, 0));
    r->forwardTime = forward;
    RETURN_IF_ERROR(rd.optStr(v91, "flow_id", &r->flow_id));
    // Both figures are scanned together, so one of them missing refuses the pair under a single
    // message.
    if (v91) {
        int used = 0;
        RETURN_IF_ERROR(evReadNumbers(&rd.cur, "%s offset[%d:%d]: acJobWaitTime totalProvisionTime",
                                      2, "%d%d%n", &r->acJobWaitTime, &r->totalProvisionTime,
                                      &used));
    }
    RETURN_IF_ERROR(rd.optStr(v91, "outdir", &r->outdir));
    RETURN_IF_ERROR(jfnOptNum(rd, v91, "%s offset[%d:%d] number of runTime", &r->runTime, 0));
    RETURN_IF_ERROR(rd.optStr(v91, "subcwd", &r->subcwd));
    if (versionAtLeast(9.11)) {
        RETURN_IF_ERROR(jfnNetworks(rd, r));
        RETURN_IF_ERROR(jfnAffinity(rd, r));
    }
    RETURN_IF_ERROR(jfnEnergy(rd, r));
    if (versionAtLeast(9.13)) {
        RETURN_IF_ERROR(readJobFinishNames(rd, "%s offset[%d:%d]: numAllocSlots", "allocSlots",
                                           &r->numAllocSlots, &r->allocSlots));
        // The names may stand on the line in joined form. Expanding them replaces the list and its
        // count, so numAllocSlots may differ afterwards from the number on the line.
        RETURN_IF_ERROR(expandLogHostList(&r->numAllocSlots, &r->allocSlots));
    }
    if (!versionAtLeast(10.1))
        return 0;
    RETURN_IF_ERROR(
        rd.num("%s offset[%d:%d] number of ineligiblePendingTime", &r->ineligiblePendingTime));
    RETURN_IF_ERROR(jfnRanges(rd, r));
    std::int32_t requeue = 0;
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: requeueTime", &requeue));
    r->requeueTime = requeue;
    // The GPU and storage parts may be missing at the end of the line even in this version, so
    // each is tried only while text is left.
    if (*rd.cur != '\0')
        RETURN_IF_ERROR(jfnGpus(rd, r));
    if (*rd.cur != '\0')
        RETURN_IF_ERROR(jfnStorage(rd, r));
    if (versionAtLeast(10.108))
        RETURN_IF_ERROR(jfnClosingPairs(rd, r));
    return 0;
}

int jfnBody(evBodyReader &rd, jobFinishLog *r, std::int64_t eventTime) {
    // The event time comes from the head of the line and is handed down to become the end time;
    // false means that an empty queue name is refused.
    RETURN_IF_ERROR(readJobFinishLead(rd, r, eventTime, false));
    RETURN_IF_ERROR(jfnLater(rd, r));
    // This step comes last because it needs the extension list as well as the project name from
    // the line, which the writer cuts to 59 characters.
    return takeJobLogFullProjectName(r->submitExt, &r->projectName);
}

// The writer's rewrite of an "instanceIds" value: its quoted items, joined
// as the host lists are when joining is on, each quoted and separated by a
// blank.  A new text, or null when memory runs out.
char *jfnInstanceIds(const char *value) {
    // Works in three stages: collect the quoted items, let compressLogHostList join them, and
    // build one text from the result. The caller frees the text. A null value, or one without
    // quotes, gives an empty text and not null, so null stands for lack of memory alone.
    int count = 0;
    int room = 16;
    char **items =
        static_cast<char **>(std::malloc(sizeof(char *) * static_cast<std::size_t>(room)));
    if (!items)
        return nullptr;
    bool failed = false;
    for (const char *p = value ? std::strchr(value, '"') : nullptr; p && !failed;) {
        const char *close = std::strchr(p + 1, '"');
        if (!close)
            break;  // an opening quote without its closing one is dropped
        // Room starts at 16 items and doubles when it is full. The array is replaced only after
        // realloc succeeds, so the items gathered so far can still be freed at the end.
        if (count == room) {
            char **grown = static_cast<char **>(
                std::realloc(items, sizeof(char *) * static_cast<std::size_t>(room) * 2));
            if (!grown) {
                failed = true;
                break;
            }
            items = grown;
            room *= 2;
        }
        // Both quotes are left out of the length: for "ab" the distance between the quotes is 3
        // and the item has 2 characters.
        const std::size_t len = static_cast<std::size_t>(close - p - 1);
        char *item = static_cast<char *>(std::malloc(len + 1));
        if (!item) {
            failed = true;
            break;
        }
        std::memcpy(item, p + 1, len);
        item[len] = '\0';
        items[count++] = item;
        // The search goes on behind the closing quote, which would otherwise be taken for the
        // opening of the next item.
        p = std::strchr(close + 1, '"');
    }
    int joinedCount = 0;
    char **joined = nullptr;
    if (!failed && count > 0 && compressLogHostList(count, items, &joinedCount, &joined) != 0)
        failed = true;
    // When joining yields no list, the items are written as they were collected.
    char **use = joined ? joined : items;
    const int useCount = joined ? joinedCount : count;
    char *text = nullptr;
    if (!failed) {
        std::size_t size = 512;
        std::size_t len = 0;
        text = static_cast<char *>(std::malloc(size));
        for (int i = 0; text && i < useCount; ++i) {
            // Three more characters per item are its two quotes and the blank. The test below adds
            // one for the terminating zero, so an item of 5 characters needs 9 free places.
            const std::size_t need = std::strlen(use[i]) + 3;
            while (text && len + need + 1 > size) {
                char *grown = static_cast<char *>(std::realloc(text, size * 2));
                // After a failed realloc the old block is still ours and has to be freed. The null
                // then ends this loop and the outer one and becomes the result.
                if (!grown)
                    std::free(text);
                text = grown;
                size *= 2;
            }
            if (!text)
                break;
            text[len++] = '"';
            const std::size_t n = need - 3;
            std::memcpy(text + len, use[i], n);
            len += n;
            text[len++] = '"';
            text[len++] = ' ';
        }
        if (text) {
            if (len > 0)
                --len;  // the last blank goes
            text[len] = '\0';
        }
    }
    // Reached by failures too, so the collected items and the joined list are released whatever
    // the outcome.
    freeLogStrList(joinedCount, joined);
    freeLogStrList(count, items);
    return text;
}

int jfnPrint(evBodyWriter &w, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Does nothing once the writer has an error, so callers can print several groups in a row and look
// at rc at the end. The format attribute on the declaration lets the compiler check the arguments.
int jfnPrint(evBodyWriter &w, const char *fmt, ...) {
    if (w.rc != 0)
        return w.rc;
    va_list ap;
    va_start(ap, fmt);
    if (std::vfprintf(w.fp, fmt, ap) < 0)
        w.rc = ZJQE_SYS_CALL;
    va_end(ap);
    return w.rc;
}

int jfnWriteLater(evBodyWriter &w, const jobFinishLog *r) {
    // Relies on the reservation id being non-null. writeJobFinishLead has refused a null one in
    // its finish form, and writeJobFinish does not come here after such an error.
    const std::size_t rsvLen = std::strlen(r->rsvId);
    w.s(r->postExecCmd);
    w.i(r->runtimeEstimation);
    w.s(r->jgroup);
    w.s(r->requeueEValues);
    w.i(r->options2);
    w.s(r->notifyCmd);
    w.i(static_cast<std::int32_t>(r->lastResizeTime));
    // A long id goes here and a short one into the leading fields, with an empty string in the
    // other place. The reader takes this one when it is not empty.
    w.s(rsvLen >= JOB_FINISH_LONG_RSV_ID ? r->rsvId : "");
    w.s(r->jobDescription);
    const idValueList *ext = r->submitExt;
    // A record without an extension list still writes the count 0, because the reader expects a
    // number in this place.
    const int pairs = ext ? ext->count : 0;
    w.i(pairs);
    for (int k = 0; k < pairs && w.rc == 0; ++k) {
        w.i(static_cast<int>(ext->ids[k]));
        w.s(ext->values[k]);
    }
    w.i(r->numhRusage);
    for (std::int32_t k = 0; k < r->numhRusage && w.rc == 0; ++k) {
        const hostRusage *h = r->hRusage ? &r->hRusage[k] : nullptr;
        // An entry without a name cannot be written: the name is an unquoted word, and a gap would
        // make the reader take the next number for it.
        if (!h || !h->hostName) {
            w.rc = ZJQE_SYS_CALL;
            break;
        }
        // The closing 0 is the number of extension pairs, the last item jfnHostEntry reads for a
        // host.
        jfnPrint(w, " %s %d %d %d %d 0", h->hostName, static_cast<std::int32_t>(h->mem),
                 static_cast<std::int32_t>(h->swap), h->utime, h->stime);
    }
    w.i(r->runLimit);
    w.i(r->options3);
    w.i(r->avgMem);
    w.s(orEmpty(r->effectiveResReq));
    w.s(r->srcCluster);
    w.i(r->srcJobId);
    w.s(r->dstCluster);
    w.i(r->dstJobId);
    w.i(static_cast<std::int32_t>(r->forwardTime));
    w.s(r->flow_id);
    jfnPrint(w, " %d %d", r->acJobWaitTime, r->totalProvisionTime);
    w.s(r->outdir);
    w.i(r->runTime);
    w.s(r->subcwd);
    w.i(r->num_network);
    for (std::int32_t k = 0; k < r->num_network && w.rc == 0; ++k) {
        if (!r->networks) {
            w.rc = ZJQE_SYS_CALL;
            break;
        }
        w.s(r->networks[k].networkID);
        w.i(r->networks[k].num_window);
    }
    if (w.rc == 0) {
        // Without affinity data an empty string holds the place, which the reader takes as none.
        if (r->affinity) {
            char *text = convertAffinityAlloc2Str(r->affinity);
            if (!text)
                return ZJQE_SYS_CALL;
            w.s(text);
            std::free(text);
        } else {
            w.s("");
        }
    }
    jfnPrint(w, " %f", r->serial_job_energy);
    // These four figures keep two decimals, so a cpi of 1.234 is written as 1.23, while the energy
    // above keeps six.
    jfnPrint(w, " %.2f %.2f %.2f %.2f", r->cpi, r->gips, r->gbs, r->gflops);
    // This helper gets the stream itself and knows nothing of the writer's rc. The rc is therefore
    // tested before the call and set after it, as with the other helpers called this way.
    if (w.rc == 0 && writeLogHostList(w.fp, r->numAllocSlots, r->allocSlots) != 0)
        w.rc = ZJQE_SYS_CALL;
    w.i(r->ineligiblePendingTime);
    if (w.rc == 0 && writeIdxRangeList(w.fp, &r->index) != 0)
        w.rc = ZJQE_SYS_CALL;
    w.i(static_cast<std::int32_t>(r->requeueTime));
    writeGPURusages(w, r->numGPURusages, r->GPURusages);
    w.i(r->numStorageInfo);
    for (std::int32_t k = 0; k < r->numStorageInfo && w.rc == 0; ++k)
        w.s(r->storageInfo ? orEmpty(r->storageInfo[k]) : "");
    w.i(r->kvs.numkvs);
    for (int k = 0; k < r->kvs.numkvs && w.rc == 0; ++k) {
        const keyVal *kv = r->kvs.kvs ? &r->kvs.kvs[k] : nullptr;
        if (!kv || !kv->key) {
            w.rc = ZJQE_SYS_CALL;
            break;
        }
        w.s(kv->key);
        // This one key has its value rebuilt by jfnInstanceIds; the values of all other keys go
        // out as they are.
        if (std::strcmp(kv->key, "instanceIds") == 0) {
            char *text = jfnInstanceIds(kv->value);
            if (!text)
                return w.rc == 0 ? ZJQE_NO_MEM : w.rc;
            w.s(text);
            std::free(text);
        } else {
            w.s(kv->value);
        }
    }
    // The newline ends the record, so it is left off when an earlier field failed.
    if (w.rc == 0 && std::fputs("\n", w.fp) < 0)
        w.rc = ZJQE_SYS_CALL;
    return w.rc;
}

// Copes with a null list and with null entries, and clears both pointer and count, so a second
// call finds nothing to free.
void jfnFreeNames(std::int32_t *count, char ***list) {
    if (*list)
        for (std::int32_t i = 0; i < *count; ++i) std::free((*list)[i]);
    std::free(*list);
    *list = nullptr;
    *count = 0;
}

}  // namespace

// Used for the asked hosts, the execution hosts and the allocated slots. A count of zero or below
// is stored and leaves the list untouched; a larger one gets an array of null pointers that is
// then filled name by name.
int readJobFinishNames(evBodyReader &rd, const char *countDiag, const char *field,
                       std::int32_t *count, char ***list) {
    std::int32_t n = 0;
    RETURN_IF_ERROR(rd.num(countDiag, &n));
    *count = n;
    if (n <= 0)
        return 0;
    // Every name takes two characters at least: a count the rest of the
    // line cannot hold is refused before anything is allocated for it.
    if (!jfnFits(rd, n, 2)) {
        *count = 0;
        // The index in the message is the first one the rest of the line cannot hold: with 5
        // characters left, 5 / 2 + 1 = 3, so a count of 4 is refused as name [3].
        eventErrAppend("%s offset[%d:1]: %s[%d]", jfnOffset(rd.cur) + 1, field,
                       static_cast<int>(jfnRoom(rd) / 2 + 1));
        return ZJQE_EVENT_FORMAT;
    }
    *list = static_cast<char **>(std::calloc(static_cast<std::size_t>(n), sizeof(char *)));
    if (!*list) {
        *count = 0;
        return ZJQE_NO_MEM;
    }
    char name[96];
    for (std::int32_t i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, "%s[%d]", field, static_cast<int>(i));
        const int rc = evReadString(&rd.cur, &rd.sc, name, &(*list)[i]);
        // The count is cut to the names already read, so the list matches it and can be freed in
        // the usual way.
        if (rc != 0) {
            *count = i;
            return rc;
        }
        jfnSkipBlank(rd);
    }
    return 0;
}

// Takes the fields from the job id up to the application name. The caller says through
// queueMayBeEmpty whether an empty queue name is allowed; jfnBody does not allow it.
int readJobFinishLead(evBodyReader &rd, jobFinishLog *r, std::int64_t eventTime,
                      bool queueMayBeEmpty) {
    int used = 0;
    // The four times are scanned as plain ints, to suit %d, and then assigned to the record's time
    // fields.
    int t[4] = {0, 0, 0, 0};
    RETURN_IF_ERROR(
        evReadNumbers(&rd.cur,
                      "%s offset[%d:%d]: First 8 fields: jobId userId options numProcessors "
                      "submitTime beginTime termTime startTime",
                      8, "%d%d%d%d%d%d%d%d%n", &r->jobId, &r->userId, &r->options,
                      &r->numProcessors, &t[0], &t[1], &t[2], &t[3], &used));
    r->submitTime = t[0];
    r->beginTime = t[1];
    r->termTime = t[2];
    r->startTime = t[3];
    RETURN_IF_ERROR(jfnFixed(rd, "userName", r->userName, sizeof r->userName, true));
    RETURN_IF_ERROR(jfnFixed(rd, "queue", r->queue, sizeof r->queue, !queueMayBeEmpty));
    RETURN_IF_ERROR(rd.str("resReq", &r->resReq));
    RETURN_IF_ERROR(rd.str("dependCond", &r->dependCond));
    RETURN_IF_ERROR(rd.str("preExecCmd", &r->preExecCmd));
    RETURN_IF_ERROR(jfnFixed(rd, "fromHost", r->fromHost, sizeof r->fromHost, true));
    RETURN_IF_ERROR(rd.str("cwd", &r->cwd));
    RETURN_IF_ERROR(rd.str("inFile", &r->inFile));
    RETURN_IF_ERROR(rd.str("outFile", &r->outFile));
    RETURN_IF_ERROR(rd.str("errFile", &r->errFile));
    RETURN_IF_ERROR(rd.str("jobFile", &r->jobFile));
    RETURN_IF_ERROR(readJobFinishNames(rd, "%s offset[%d:%d]: numAskedHosts", "askedHosts",
                                       &r->numAskedHosts, &r->askedHosts));
    RETURN_IF_ERROR(readJobFinishNames(rd, "%s offset[%d:%d]: numExHosts", "execHosts",
                                       &r->numExHosts, &r->execHosts));
    // Joined host names are spread out into one entry per host, which may change numExHosts.
    RETURN_IF_ERROR(expandLogHostList(&r->numExHosts, &r->execHosts));
    RETURN_IF_ERROR(evReadNumbers(&rd.cur, "%s offset[%d:%d]: jStatus hostFactor", 2, "%d%f%n",
                                  &r->jStatus, &r->hostFactor, &used));
    // The end time is not among the fields of the body; the time of the event itself serves.
    r->endTime = eventTime;
    RETURN_IF_ERROR(rd.str("jobName", &r->jobName));
    RETURN_IF_ERROR(rd.str("command", &r->command));
    int consumed = 0;
    // All 19 figures must scan, or the line is refused. The consumed length is used only after
    // that test, since a shorter scan need not have set it.
    if (scanZqvRusage(rd.cur, &r->zqvRusage, &consumed) != 19)
        return rd.refuse(
            "%s offset[%d:%d]: zqvRusage 19 fields: utime stime maxrss ixrss ismrss idrss isrss "
            "minflt majflt nswap inblock oublock ioch msgsnd msgrcv nsignals nvcsw nivcsw exutime",
            1);
    rd.cur += consumed;
    if (*rd.cur != '\0')
        ++rd.cur;
    // The CPU time is worked out here and not read: 1.5 user and 0.25 system seconds give 1.75,
    // and a negative sum is stored as 0.
    const float cpu = static_cast<float>(r->zqvRusage.utime + r->zqvRusage.stime);
    r->cpuTime = cpu < 0 ? 0.0f : cpu;

    const bool v22 = versionAtLeast(2.2);
    RETURN_IF_ERROR(rd.optStr(v22, "mailUser", &r->mailUser));
    RETURN_IF_ERROR(rd.optStr(v22, "projectName", &r->projectName));
    RETURN_IF_ERROR(jfnOptNum(rd, v22, "%s offset[%d:%d]: exitStatus", &r->exitStatus, 0));
    const bool v3 = versionAtLeast(3);
    // Lines older than version 3 have no separate maximum, so the number of processors read at the
    // start takes its place.
    RETURN_IF_ERROR(jfnOptNum(rd, v3, "%s offset[%d:%d]: maxNumProcessors", &r->maxNumProcessors,
                              r->numProcessors));
    RETURN_IF_ERROR(rd.optStr(v3, "loginShell", &r->loginShell));
    // The test is strict: a line of exactly version 3 has the maximum and the login shell but no
    // time event, index or memory figures.
    const bool a3 = versionAbove(3);
    RETURN_IF_ERROR(rd.optStr(a3, "timeEvent", &r->timeEvent));
    RETURN_IF_ERROR(jfnOptNum(rd, a3, "%s offset[%d:%d]: idx", &r->idx, 0));
    if (a3)
        RETURN_IF_ERROR(evReadNumbers(&rd.cur, "%s offset[%d:%d]: maxRMem maxRSwap", 2, "%d%d%n",
                                      &r->maxRMem, &r->maxRSwap, &used));
    const bool v4 = versionAtLeast(4);
    RETURN_IF_ERROR(rd.optStr(v4, "inFileSpool", &r->inFileSpool));
    RETURN_IF_ERROR(rd.optStr(v4, "commandSpool", &r->commandSpool));
    // Strict again, as for licenseProject below: version 5 itself has no reservation id, and
    // version 6 has an SLA but no licence project.
    RETURN_IF_ERROR(rd.optStr(versionAbove(5), "rsvId", &r->rsvId));
    const bool v6 = versionAtLeast(6);
    RETURN_IF_ERROR(rd.optStr(v6, "sla", &r->sla));
    RETURN_IF_ERROR(jfnOptNum(rd, v6, "%s offset[%d:%d]: exceptMask", &r->exceptMask, 0));
    RETURN_IF_ERROR(rd.optStr(v6, "additionalInfo", &r->additionalInfo));
    RETURN_IF_ERROR(jfnOptNum(rd, v6, "%s offset[%d:%d]: exitInfo", &r->exitInfo, 0));
    RETURN_IF_ERROR(rd.optStr(v6, "warningAction", &r->warningAction));
    // Absence is marked by -1 here and not by 0, so it differs from a period of zero.
    RETURN_IF_ERROR(
        jfnOptNum(rd, v6, "%s offset[%d:%d]: warningTimePeriod", &r->warningTimePeriod, -1));
    RETURN_IF_ERROR(rd.optStr(v6, "chargedSAAP", &r->chargedSAAP));
    RETURN_IF_ERROR(rd.optStr(versionAbove(6), "licenseProject", &r->licenseProject));
    RETURN_IF_ERROR(rd.optStr(versionAtLeast(7), "app", &r->app));
    return 0;
}

// Writes the fields in the order in which readJobFinishLead takes them, so a change in one
// function needs the same change in the other. finishForm cuts a long project name and moves a
// long reservation id to the later fields; without it both are written whole.
int writeJobFinishLead(evBodyWriter &w, const jobFinishLog *r, bool finishForm) {
    jfnPrint(w, " %d %d %d %d %d %d %d %d", r->jobId, r->userId, r->options, r->numProcessors,
             static_cast<std::int32_t>(r->submitTime), static_cast<std::int32_t>(r->beginTime),
             static_cast<std::int32_t>(r->termTime), static_cast<std::int32_t>(r->startTime));
    w.s(r->userName);
    w.s(r->queue);
    w.s(r->resReq);
    w.s(r->dependCond);
    w.s(r->preExecCmd);
    w.s(r->fromHost);
    w.s(r->cwd);
    w.s(r->inFile);
    w.s(r->outFile);
    w.s(r->errFile);
    w.s(r->jobFile);
    w.i(r->numAskedHosts);
    for (std::int32_t k = 0; k < r->numAskedHosts && w.rc == 0; ++k) {
        // A count without an array sets the error, and the loop then stops through its test of rc.
        if (!r->askedHosts)
            w.rc = ZJQE_SYS_CALL;
        else
            w.s(r->askedHosts[k]);
    }
    if (w.rc == 0 && writeLogHostList(w.fp, r->numExHosts, r->execHosts) != 0)
        w.rc = ZJQE_SYS_CALL;
    // The host factor keeps one decimal, so 12.34 comes back as 12.3 after writing and reading.
    jfnPrint(w, " %d %3.1f", r->jStatus, static_cast<double>(r->hostFactor));
    w.s(r->jobName);
    w.s(r->command);
    if (w.rc == 0 && printZqvRusage(w.fp, &r->zqvRusage) < 0)
        w.rc = ZJQE_SYS_CALL;
    w.s(r->mailUser);
    if (finishForm && r->projectName && std::strlen(r->projectName) > 59) {
        // The line holds the first 59 characters; the whole name is in the
        // extension list.
        char cut[60];
        // 59 characters and the zero set below fill the 60 places exactly; the length test above
        // makes sure the name has that many to copy.
        std::memcpy(cut, r->projectName, 59);
        cut[59] = '\0';
        w.s(cut);
    } else {
        w.s(r->projectName);
    }
    w.i(r->exitStatus);
    w.i(r->maxNumProcessors);
    w.s(r->loginShell);
    w.s(r->timeEvent);
    w.i(r->idx);
    jfnPrint(w, " %d %d", r->maxRMem, r->maxRSwap);
    w.s(r->inFileSpool);
    w.s(r->commandSpool);
    if (finishForm) {
        // The finish form measures the id to choose its place, so a null one is an error. The test
        // of rc in the next statement then keeps strlen away from the null pointer.
        if (!r->rsvId && w.rc == 0)
            w.rc = ZJQE_SYS_CALL;
        w.s(w.rc == 0 && std::strlen(r->rsvId) < JOB_FINISH_LONG_RSV_ID ? r->rsvId : "");
    } else {
        w.s(r->rsvId);
    }
    w.s(r->sla);
    w.i(r->exceptMask);
    w.s(orEmpty(r->additionalInfo));
    w.i(r->exitInfo);
    w.s(orEmpty(r->warningAction));
    w.i(r->warningTimePeriod);
    w.s(orEmpty(r->chargedSAAP));
    w.s(r->licenseProject);
    w.s(r->app);
    return w.rc;
}

// The parsing sits in jfnBody, whose steps return at the first error. Keeping the scratch buffer
// out here means every such return still passes evScratchFree.
int readJobFinish(char *cursor, jobFinishLog *rec, std::int64_t eventTime) {
    if (!cursor || !rec)
        return ZJQE_EVENT_FORMAT;
    evBodyReader rd{cursor, {}};
    if (evScratchInit(&rd.sc, cursor) != 0)
        return ZJQE_NO_MEM;
    const int rc = jfnBody(rd, rec, eventTime);
    evScratchFree(&rd.sc);
    return rc;
}

int writeJobFinish(FILE *fp, const jobFinishLog *rec) {
    if (!fp || !rec)
        return ZJQE_SYS_CALL;
    evBodyWriter w{fp};
    // The later fields are not tried after an error in the leading ones, because they depend on
    // the reservation id having been checked there.
    if (writeJobFinishLead(w, rec, true) != 0)
        return w.rc;
    return jfnWriteLater(w, rec);
}

// Works on a full record, on one that a failed read left partly filled, and on a zeroed one.
// Pointers and counts are cleared on the way, so the record may be freed again or reused. A string
// or list added to the record has to be added here too.
void freeJobFinishLog(jobFinishLog *r) {
    if (!r)
        return;
    for (char **s : {&r->resReq,
                     &r->cwd,
                     &r->inFile,
                     &r->outFile,
                     &r->errFile,
                     &r->inFileSpool,
                     &r->commandSpool,
                     &r->jobFile,
                     &r->jobName,
                     &r->command,
                     &r->dependCond,
                     &r->timeEvent,
                     &r->preExecCmd,
                     &r->mailUser,
                     &r->projectName,
                     &r->loginShell,
                     &r->rsvId,
                     &r->sla,
                     &r->additionalInfo,
                     &r->warningAction,
                     &r->chargedSAAP,
                     &r->licenseProject,
                     &r->app,
                     &r->postExecCmd,
                     &r->jgroup,
                     &r->requeueEValues,
                     &r->notifyCmd,
                     &r->jobDescription,
                     &r->effectiveResReq,
                     &r->srcCluster,
                     &r->dstCluster,
                     &r->flow_id,
                     &r->outdir,
                     &r->subcwd}) {
        std::free(*s);
        *s = nullptr;
    }
    jfnFreeNames(&r->numAskedHosts, &r->askedHosts);
    jfnFreeNames(&r->numExHosts, &r->execHosts);
    jfnFreeNames(&r->numAllocSlots, &r->allocSlots);
    // The storage list has the same shape as the name lists. Its entries may be null where the
    // line had empty strings, and free accepts that.
    jfnFreeNames(&r->numStorageInfo, &r->storageInfo);
    freeIdValueList(&r->submitExt);
    freeHostRusageArray(&r->numhRusage, &r->hRusage);
    // The ids are freed before the array that holds them, and the count is cleared only after the
    // loop that needs it.
    if (r->networks)
        for (std::int32_t i = 0; i < r->num_network; ++i) std::free(r->networks[i].networkID);
    std::free(r->networks);
    r->networks = nullptr;
    r->num_network = 0;
    if (r->affinity) {
        // The contents go first and then the structure itself, which is a separate heap block.
        freeAffinityJobData(r->affinity);
        std::free(r->affinity);
        r->affinity = nullptr;
    }
    std::free(r->index.indexRangeStart);
    std::free(r->index.indexRangeEnd);
    std::free(r->index.indexRangeStep);
    // The three arrays were just freed, so pointers and count are cleared together.
    r->index = {};
    freeGPURusages(&r->numGPURusages, &r->GPURusages);
    kvsFree(&r->kvs);
    r->kvs = {};
}

void freeJobFinishLogRec(logRec *rec) {
    freeJobFinishLog(&rec->body.jobFinish);
}

// The event time must already be in the record from the line's head, because it becomes the end
// time.
int readJobFinishBody(char *cursor, logRec *rec) {
    return readJobFinish(cursor, &rec->body.jobFinish, rec->eventTime);
}
int writeJobFinishBody(FILE *fp, const logRec *rec) {
    return writeJobFinish(fp, &rec->body.jobFinish);
}
