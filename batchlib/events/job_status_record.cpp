/*
 * Reads, writes and releases the body of a job status line, and reads, writes and frees the GPU
 * usage list for other records too. A read moves one cursor through the fields in line order, with
 * version gates and the finished test deciding which fields are expected. The host entries must be
 * read before the GPU entries, because the first value of each GPU entry is merged into the pairs
 * of the matching host. The writer has no version gates: it puts out the layout that the reader
 * expects from version 10.1 on. Counts are set only once their arrays exist, so a record left half
 * read can still go to the release routine.
 */
#include "batchlib/events/job_status_record.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/return_if_error.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_record.h"
#include "batchlib/events/index_ranges.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Includes the terminator, so the longest host name accepted has 63 characters.
constexpr std::size_t JST_HOST_SIZE = 64;

// True when either the 0x20 or the 0x40 bit is set, whatever the other bits are: 0x40 gives true,
// 0x04 gives false. Reader and writer both use it to decide whether the host list, the memory
// figures and the pending time are on the line, so a change here changes the layout on both sides.
bool jstFinished(std::int32_t status) {
    return (status & 0x60) != 0;
}

// A word of text at rd.cur into out (size bytes, a word of size or more
// characters refused); the cursor moves past it and one blank.  false when
// there is no word or it is too long.
bool jstWord(evBodyReader &rd, char *out, std::size_t size) {
    // The scan uses its own pointer, so rd.cur has not moved when the word is refused.
    const char *p = rd.cur;
    while (*p == ' ' || *p == '\t') ++p;
    std::size_t n = 0;
    while (p[n] != '\0' && p[n] != ' ' && p[n] != '\t' && p[n] != '\n') ++n;
    // Equality is refused as well, since the terminator needs the last byte: with size 64, 63
    // characters pass and 64 do not.
    if (n == 0 || n >= size)
        return false;
    std::memcpy(out, p, n);
    out[n] = '\0';
    rd.cur = const_cast<char *>(p + n);
    // Steps over the one separator, which may also be the line feed, but never past the
    // terminator.
    if (*rd.cur != '\0')
        ++rd.cur;
    return true;
}

// One host entry: name, mem, swap, utime, stime, pair count, pairs.
int jstHostEntry(evBodyReader &rd, hostRusage *h) {
    h->hostName = static_cast<char *>(std::calloc(JST_HOST_SIZE, 1));
    if (!h->hostName)
        return ZJQE_NO_MEM;
    std::int32_t mem = 0, swap = 0, pairs = 0;
    int used = 0;
    // The name is bounded by its buffer: a longer word is refused.
    if (!jstWord(rd, h->hostName, JST_HOST_SIZE))
        return rd.refuse("%s offset[%d:%d]: host rusage", 1);
    // mem and swap go through 32-bit locals because %d stores an int, whatever the width of the
    // members they are assigned to afterwards.
    RETURN_IF_ERROR(evReadNumbers(&rd.cur, "%s offset[%d:%d]: host rusage", 5, "%d%d%d%d%d%n", &mem,
                                  &swap, &h->utime, &h->stime, &pairs, &used));
    h->mem = mem;
    h->swap = swap;
    // 0 is what writeJobStatus puts here; a negative count is taken the same way and leaves the
    // entry without pairs.
    if (pairs <= 0)
        return 0;
    // A pair takes at least four characters, two one-character words each with a blank. The check
    // comes before the allocation so that a huge count cannot ask for more than the line could
    // fill.
    if (!rd.fits(pairs, 4))
        return rd.refuse("%s offset[%d:%d]: host rusage extend info", 1);
    h->params.entries =
        static_cast<PKVP *>(std::calloc(static_cast<std::size_t>(pairs), sizeof(PKVP)));
    if (!h->params.entries)
        return ZJQE_NO_MEM;
    // Set before the loop: the slots are zeroed, so after a failure halfway the release frees the
    // filled ones and passes null for the rest.
    h->params.count = pairs;
    for (std::int32_t k = 0; k < pairs; ++k) {
        // Key first, then value, as they stand on the line. Both pass through the scratch buffer
        // that jstHosts prepares before its first entry.
        for (char **slot : {&h->params.entries[k].key, &h->params.entries[k].value}) {
            if (!jstWord(rd, rd.sc.buf, rd.sc.size))
                return rd.refuse("%s offset[%d:%d]: host rusage extend info", 1);
            *slot = strdup(rd.sc.buf);
            if (!*slot)
                return ZJQE_NO_MEM;
        }
    }
    return 0;
}

// Reads the host count and then that many entries. A count below 1 is a normal empty list and
// leaves the record's count and array as they were.
int jstHosts(evBodyReader &rd, jobStatusLog *r) {
    std::int32_t n = 0;
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: numhRusage", &n));
    if (n < 1)
        return 0;
    // The shortest entry is a one-character name and five one-digit numbers, each behind a blank:
    // 6 * 2 = 12 characters.
    if (!rd.fits(n, 12))
        return rd.refuseCount("%s offset[%d:%d]: numhRusage");
    r->hRusage =
        static_cast<hostRusage *>(std::calloc(static_cast<std::size_t>(n), sizeof(hostRusage)));
    if (!r->hRusage)
        return ZJQE_NO_MEM;
    r->numhRusage = n;
    if (*rd.cur == '\0')
        return ZJQE_EVENT_FORMAT;
    if (evScratchInit(&rd.sc, rd.cur) != 0)
        return ZJQE_NO_MEM;
    // Stops at the first bad entry; the ones before it stay in the record, and the zeroed ones
    // after it cost the release nothing.
    for (std::int32_t i = 0; i < n; ++i) RETURN_IF_ERROR(jstHostEntry(rd, &r->hRusage[i]));
    return 0;
}

}  // namespace

namespace {

// Adds the GPU entry's first value to the host's pairs; the list is left as
// it was when memory runs out.
int gpuUsageMerge(hostRusage *h, const GPURusage *g) {
    // Both strings are copied before the array is grown, so the realloc is the last step that can
    // fail. The entry must have at least one pair, since kvs[0] is read unchecked; readGPURusages
    // skips entries without pairs before it gets here. With two pairs present the array grows to
    // three, the new pair goes to index 2 and the count becomes 3.
    char *key = strdup("HOST_GPU_USAGE");
    char *value = strdup(g->kvs[0].value ? g->kvs[0].value : "");
    PKVP *grown =
        key && value
            ? static_cast<PKVP *>(std::realloc(
                  h->params.entries, sizeof(PKVP) * static_cast<std::size_t>(h->params.count + 1)))
            : nullptr;
    // A failed realloc keeps the old block, so the host still owns a valid list; just the two
    // copies have to go.
    if (!grown) {
        std::free(key);
        std::free(value);
        return ZJQE_NO_MEM;
    }
    h->params.entries = grown;
    grown[h->params.count] = PKVP{0, key, value, nullptr};
    ++h->params.count;
    return 0;
}

}  // namespace

// The count goes out before the array is looked at, so a missing array fails the write with the
// count already on the line. A count of 0 or less is written as it is, with no entries after it,
// and the reader takes it as an empty list.
void writeGPURusages(evBodyWriter &w, std::int32_t count, const GPURusage *entries) {
    w.i(count);
    for (std::int32_t k = 0; k < count && w.rc == 0; ++k) {
        if (!entries) {
            w.rc = ZJQE_SYS_CALL;
            break;
        }
        const GPURusage &g = entries[k];
        w.s(g.hostname);
        w.i(g.numkvs);
        for (std::int32_t j = 0; j < g.numkvs && w.rc == 0; ++j) {
            if (!g.kvs) {
                w.rc = ZJQE_SYS_CALL;
                break;
            }
            w.s(g.kvs[j].key);
            w.s(g.kvs[j].value);
        }
    }
}

// The helper gets a copy of the count, and both outputs are cleared here, so a second call finds
// null and frees nothing.
void freeGPURusages(std::int32_t *count, GPURusage **entries) {
    if (*entries) {
        int n = *count;
        freeGRusageArray(entries, &n);
    }
    *entries = nullptr;
    *count = 0;
}

// The hosts must already hold their names, since the merge looks them up while the GPU entries are
// being read. The outputs are touched only when there is at least one entry, so the caller has to
// pass them in cleared.
int readGPURusages(evBodyReader &rd, hostRusage *hosts, std::int32_t numHosts,
                   std::size_t minEntryChars, std::int32_t *count, GPURusage **entries) {
    std::int32_t n = 0;
    RETURN_IF_ERROR(rd.num("%s offset[%d:%d] numGPURusages", &n));
    if (n < 1)
        return 0;
    if (!rd.fits(n, minEntryChars))
        return rd.refuseCount("%s offset[%d:%d] numGPURusages");
    *entries =
        static_cast<GPURusage *>(std::calloc(static_cast<std::size_t>(n), sizeof(GPURusage)));
    if (!*entries)
        return ZJQE_NO_MEM;
    *count = n;
    // The end of the line, measured once: a pair takes six characters at least.
    const char *const lineEnd = rd.cur + std::strlen(rd.cur);
    // The hosts by name, the first entry of a name winning: one look-up per
    // GPU entry keeps the merge linear in the hosts.
    std::unordered_map<std::string_view, hostRusage *> byName;
    // The map can throw, while the readers report by return code, so the exception ends here. Its
    // keys are views of the host names and its values point into the host array; both hold because
    // the merge reallocates a host's pair list but never the host array or a name.
    try {
        byName.reserve(static_cast<std::size_t>(numHosts > 0 ? numHosts : 0));
        for (std::int32_t i = 0; hosts && i < numHosts; ++i)
            if (hosts[i].hostName)
                byName.emplace(hosts[i].hostName, &hosts[i]);
    } catch (const std::bad_alloc &) {
        return ZJQE_NO_MEM;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        GPURusage *g = &(*entries)[i];
        RETURN_IF_ERROR(rd.str("GPURusage hostname", &g->hostname));
        std::int32_t kvs = 0;
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d] gRusage->numkvs", &kvs));
        // The entry keeps its host name with no pairs and is not merged. This skip is also what
        // guarantees gpuUsageMerge a first pair.
        if (kvs < 1)
            continue;
        // The shortest pair is two empty quoted strings, each behind a blank. With 60 characters
        // left the limit is 60 / 6 + 1 = 11, so 12 pairs are refused before anything is allocated.
        if (static_cast<std::size_t>(kvs) > static_cast<std::size_t>(lineEnd - rd.cur) / 6 + 1)
            return rd.refuseCount("%s offset[%d:%d] gRusage->numkvs");
        g->kvs = static_cast<keyVal *>(std::calloc(static_cast<std::size_t>(kvs), sizeof(keyVal)));
        if (!g->kvs)
            return ZJQE_NO_MEM;
        g->numkvs = kvs;
        for (std::int32_t k = 0; k < kvs; ++k) {
            RETURN_IF_ERROR(rd.str("GPURusage key", &g->kvs[k].key));
            RETURN_IF_ERROR(rd.str("GPURusage value", &g->kvs[k].value));
        }
        // Merged once all pairs of the entry are read. A GPU host that is not among the hosts is
        // no error: its entry stays in the list and nothing is added.
        const auto it = byName.find(g->hostname);
        if (it != byName.end())
            RETURN_IF_ERROR(gpuUsageMerge(it->second, g));
    }
    return 0;
}

namespace {

int jstGpus(evBodyReader &rd, jobStatusLog *r) {
    // An entry takes five characters at least: an empty host name and no
    // pairs are written as " \"\" 0".
    return readGPURusages(rd, r->hRusage, r->numhRusage, 5, &r->numGPURusages, &r->GPURusages);
}

// Reads the fields strictly in line order; since they have no tags, one read under the wrong gate
// would shift every field after it. A version 3 line, for example, has exitStatus (at least 2.2)
// but no idx (above 3) and no exitInfo (at least 6).
int jstBody(evBodyReader &rd, jobStatusLog *r) {
    int used = 0;
    int endTime = 0;
    RETURN_IF_ERROR(evReadNumbers(
        &rd.cur,
        "%s offset[%d:%d]: First 7 fields: jobId jStatus reason subreasons cpuTime endTime ru", 7,
        "%d%d%d%d%f%d%d%n", &r->jobId, &r->jStatus, &r->reason, &r->subreasons, &r->cpuTime,
        &endTime, &r->ru, &used));
    r->endTime = endTime;
    // ru tells whether the 19 usage fields follow. The scan reports how far it got but leaves the
    // cursor alone, so the cursor is moved here, past the fields and one separator.
    if (r->ru != 0) {
        int consumed = 0;
        if (scanZqvRusage(rd.cur, &r->zqvRusage, &consumed) != 19)
            return rd.refuse(
                "%s offset[%d:%d]: zqvRusage 19 fields: utime stime maxrss ixrss ismrss idrss "
                "isrss "
                "minflt majflt nswap inblock oublock ioch msgsnd msgrcv nsignals nvcsw nivcsw "
                "exutime",
                1);
        rd.cur += consumed;
        if (*rd.cur != '\0')
            ++rd.cur;
    }
    if (versionAtLeast(2.2))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: exitStatus", &r->exitStatus));
    if (versionAbove(3))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: idx", &r->idx));
    if (versionAtLeast(6))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: exitInfo", &r->exitInfo));
    const bool finished = jstFinished(r->jStatus);
    if (versionAtLeast(8) && finished)
        RETURN_IF_ERROR(jstHosts(rd, r));
    // Gives up the buffer of the host list before the remaining fields; readJobStatus frees again
    // at the end to cover the early returns above.
    evScratchFree(&rd.sc);
    const bool v91 = versionAtLeast(9.1);
    if (v91 && finished)
        RETURN_IF_ERROR(evReadNumbers(&rd.cur, "%s offset[%d:%d]: 2 Fields: maxMem avgMem", 2,
                                      "%d%d%n", &r->maxMem, &r->avgMem, &used));
    RETURN_IF_ERROR(rd.optStr(v91, "srcCluster", &r->srcCluster));
    if (v91)
        RETURN_IF_ERROR(rd.num64("%s offset[%d:%d] srcJobId", &r->srcJobId));
    RETURN_IF_ERROR(rd.optStr(v91, "dstCluster", &r->dstCluster));
    if (v91) {
        RETURN_IF_ERROR(rd.num64("%s offset[%d:%d] dstJobId", &r->dstJobId));
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d]: 1 Field: maskedJStatus", &r->maskedJStatus));
    }
    // Set before the gate, so that a line too old to carry the number yields -1 and not the 0 of a
    // cleared record.
    r->nextStatusNo = -1;
    if (versionAtLeast(9.11))
        RETURN_IF_ERROR(rd.num("%s offset[%d:%d] nextStatusNo", &r->nextStatusNo));
    r->ineligiblePendingTime = -1;
    r->indexRangeList = {};
    if (!versionAtLeast(10.1))
        return 0;
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG2, "%s: ", "readJobStatus");
    if (finished)
        RETURN_IF_ERROR(
            rd.num("%s offset[%d:%d] ineligiblePendingTime", &r->ineligiblePendingTime));
    // This range reader returns a length instead of moving the cursor, so the step over the list
    // and its separator is made here. Without it the GPU count would be read from the ranges.
    int consumed = 0;
    RETURN_IF_ERROR(readIdxRangeListLen(rd.cur, &r->indexRangeList, &consumed));
    rd.cur += consumed;
    if (*rd.cur != '\0')
        ++rd.cur;
    return jstGpus(rd, r);
}

}  // namespace

// Wraps jstBody so that the scratch buffer is freed on every way out of it, and keeps the rule
// that a positive host count comes with an array.
int readJobStatus(char *cursor, jobStatusLog *rec) {
    evBodyReader rd{cursor, {}};
    const int rc = jstBody(rd, rec);
    evScratchFree(&rd.sc);
    if (rec->numhRusage > 0 && !rec->hRusage)
        rec->numhRusage = 0;
    return rc;
}

int writeJobStatus(FILE *fp, const jobStatusLog *r) {
    evBodyWriter w{fp};
    if (std::fprintf(fp, " %d %d %d %d %4.4f %d %d", r->jobId, r->jStatus, r->reason, r->subreasons,
                     static_cast<double>(r->cpuTime), static_cast<int>(r->endTime), r->ru) < 0)
        return ZJQE_SYS_CALL;
    if (r->ru != 0 && printZqvRusage(fp, &r->zqvRusage) < 0)
        return ZJQE_SYS_CALL;
    w.i(r->exitStatus);
    w.i(r->idx);
    w.i(r->exitInfo);
    const bool finished = jstFinished(r->jStatus);
    if (finished) {
        // Each host entry ends with a pair count of 0: the pairs in params are not written. The
        // HOST_GPU_USAGE pair comes back on the next read, when the GPU entries are merged again.
        if (r->numhRusage > 0) {
            w.i(r->numhRusage);
            for (std::int32_t k = 0; k < r->numhRusage && w.rc == 0; ++k) {
                const hostRusage *h = r->hRusage ? &r->hRusage[k] : nullptr;
                if (!h || !h->hostName ||
                    std::fprintf(fp, " %s %d %d %d %d 0", h->hostName, static_cast<int>(h->mem),
                                 static_cast<int>(h->swap), h->utime, h->stime) < 0)
                    w.rc = ZJQE_SYS_CALL;
            }
        } else {
            // The count is needed even without hosts, because the reader expects one for every
            // finished job.
            w.i(0);
        }
        w.i(r->maxMem);
        w.i(r->avgMem);
    }
    w.s(r->srcCluster);
    w.i(r->srcJobId);
    w.s(r->dstCluster);
    w.i(r->dstJobId);
    w.i(r->maskedJStatus);
    w.i(r->nextStatusNo);
    if (finished)
        w.i(r->ineligiblePendingTime);
    // The range list writer goes straight to the file, so an earlier failure has to be checked
    // first. If it fails, its result is returned at once and the GPU entries stay with the record.
    if (w.rc == 0) {
        const int rc = writeIdxRangeList(fp, &r->indexRangeList);
        if (rc != 0)
            return rc;
    }
    writeGPURusages(w, r->numGPURusages, r->GPURusages);
    if (w.rc == 0 && std::fputs("\n", fp) < 0)
        w.rc = ZJQE_SYS_CALL;
    // Happens only after the complete line was written; after a failure the record still owns the
    // entries. The cast drops const, so the record passed in must not be a const object itself.
    if (w.rc == 0 && r->numGPURusages > 0) {
        // The written GPU entries are released here, as the callers expect.
        auto *own = const_cast<jobStatusLog *>(r);
        freeGPURusages(&own->numGPURusages, &own->GPURusages);
    }
    return w.rc;
}

// Frees names, pairs with their extra text, and the pair text of each host before the array that
// holds them. With a null array it just clears the count.
void freeHostRusageArray(std::int32_t *count, hostRusage **array) {
    if (*array) {
        for (std::int32_t i = 0; i < *count; ++i) {
            hostRusage &h = (*array)[i];
            std::free(h.hostName);
            for (std::int32_t k = 0; h.params.entries && k < h.params.count; ++k) {
                std::free(h.params.entries[k].key);
                std::free(h.params.entries[k].value);
                std::free(h.params.entries[k].extra);
            }
            std::free(h.params.entries);
            std::free(h.params.text);
        }
    }
    std::free(*array);
    *array = nullptr;
    *count = 0;
}

// Pointers and counts are cleared as they are freed, so the record can be released again or
// reused. The ranges are one block here and go back through the block release, not array by array
// as in the job switch records.
void freeJobStatusLogRec(logRec *rec) {
    jobStatusLog &r = rec->body.jobStatus;
    std::free(r.srcCluster);
    std::free(r.dstCluster);
    r.srcCluster = r.dstCluster = nullptr;
    freeHostRusageArray(&r.numhRusage, &r.hRusage);
    freeIdxRangeBlock(&r.indexRangeList);
    r.indexRangeList.indexRangeCnt = 0;
    freeGPURusages(&r.numGPURusages, &r.GPURusages);
}

int readJobStatusBody(char *cursor, logRec *rec) {
    return readJobStatus(cursor, &rec->body.jobStatus);
}
int writeJobStatusBody(FILE *fp, const logRec *rec) {
    return writeJobStatus(fp, &rec->body.jobStatus);
}
