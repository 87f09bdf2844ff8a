// Readers, writers and release of the job start family of event records.
#include "batchlib/events/job_start_record.h"

#include <cstdlib>
#include <cstring>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/events/affinity_alloc.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_codecs.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// The 0-based offset of pos in the line being read (0 without a line).
int jsOffset(const char *pos) {
    // The offset counts from the start of the whole event line, not from the start of the body.
    // Several diagnostics add 1 to it to print a 1-based column.
    return eventLineStart ? static_cast<int>(pos - eventLineStart) : 0;
}

// An optional number: on a failed scan the cursor stays, the value is left
// alone and eventErrMsg keeps no trace.  0 when read.
int jsOptInt(char **cursor, std::int32_t *out) {
    // The length is taken before the scan so that whatever the failed read appends to eventErrMsg
    // can be cut off again, while text left there by earlier steps survives.
    const std::size_t len = std::strlen(eventErrMsg);
    int v = 0;
    int used = 0;
    // The number goes into a local first, so *out keeps its earlier value unless the whole scan
    // succeeds.
    if (evReadNumbers(cursor, "%s", 1, "%d%n", &v, &used) != 0) {
        eventErrMsg[len] = '\0';
        return -1;
    }
    *out = v;
    return 0;
}

// Gives a text field that the line did not supply an allocated empty string; a field already read
// is left alone. The version tests skip fields in older records, and the writers refuse a null in
// most texts, so this keeps such a record writable. The string is released with the record like
// one that was read.
int jsEmpty(char **field) {
    if (*field)
        return 0;
    *field = putstr_("");
    return *field ? 0 : ZJQE_NO_MEM;
}

// Most entries a list of count may allocate on a line: every entry takes
// two characters at least.
bool jsFits(const char *cursor, int count) {
    // With 10 characters left, room is 10 / 2 + 1 = 6, so a count of 7 is refused. A negative
    // count turns into a huge size_t in the comparison below and is refused too.
    const std::size_t room = (cursor ? std::strlen(cursor) : 0) / 2 + 1;
    return static_cast<std::size_t>(count) <= room;
}

// The storage texts of a start record, *count of them already read: a count
// the line cannot hold is a bad field; empty texts are left as null slots.
int jsReadStorageInfo(char **cur, evScratch *scratch, std::int32_t *count, char ***list) {
    // The check comes before the allocation, so a corrupt count cannot ask for a huge array. On
    // refusal the count goes back to 0 to agree with the list that was never made.
    if (!jsFits(*cur, *count)) {
        *count = 0;
        eventErrAppend("%s offset[%d:1]: %s", jsOffset(*cur) + 1, "storageInfo");
        return ZJQE_EVENT_FORMAT;
    }
    *list = static_cast<char **>(std::calloc(static_cast<std::size_t>(*count), sizeof(char *)));
    if (!*list) {
        *count = 0;
        return ZJQE_NO_MEM;
    }
    // If a text fails to read, *count keeps its full value. The unread slots are still null from
    // calloc, so the release loop can run over the whole count.
    for (int i = 0; i < *count; ++i) {
        char *text = nullptr;
        if (const int rc = evReadString(cur, scratch, "storageInfo", &text); rc != 0)
            return rc;
        // evReadString hands over an allocated string even for an empty text, so it is freed here.
        // The writers turn a null slot back into an empty text, which keeps the number of texts
        // equal to the count.
        if (*text == '\0')
            std::free(text);
        else
            (*list)[i] = text;
    }
    return 0;
}

// One name of a long list: the rules and diagnostics of evReadString, with
// the scratch buffer known to hold the rest of the body (it was sized from
// the body's start), so that a list reads in time linear in its length.
int jsReadName(char **cursor, evScratch *scratch, const char *field, char **out) {
    // An exhausted body is reported at its end without the added 1; a name that is present but
    // malformed is reported below with it.
    if (**cursor == '\0') {
        eventErrAppend("%s offset[%d:1]: %s", jsOffset(*cursor), field);
        return ZJQE_EVENT_FORMAT;
    }
    // The result is the number of characters consumed, or negative when no quoted string could be
    // read. The cursor moves only after success, so a diagnostic points at the start of the bad
    // name.
    const int n = readQuotedStr(*cursor, scratch->buf);
    if (n < 0) {
        eventErrAppend("%s offset[%d:1]: %s", jsOffset(*cursor) + 1, field);
        return ZJQE_EVENT_FORMAT;
    }
    *cursor += n;
    *out = putstr_(scratch->buf);
    return *out ? 0 : ZJQE_NO_MEM;
}

// count quoted names into a new array; the count is cut to the names
// stored after a failure.  A negative count cannot be allocated (55).
int jsReadNames(char **cursor, evScratch *scratch, const char *name, std::int32_t *count,
                char ***list) {
    // *count is both input and output: the wanted number is kept in n, then *count restarts at 0
    // and grows with each stored name. After a failure it therefore covers exactly the names that
    // have to be released.
    const int n = *count;
    *list = nullptr;
    if (n < 0) {
        *count = 0;
        return ZJQE_NO_MEM;
    }
    *count = 0;
    if (n == 0)
        return 0;
    // Unlike jsFits, this does not refuse a large count at once but limits the array to what the
    // rest of the line could hold. A count of 1000 with 20 characters left gets 20 / 2 + 1 = 11
    // slots, and the names that can be read are kept until reading fails.
    const std::size_t room = (*cursor ? std::strlen(*cursor) : 0) / 2 + 1;
    const std::size_t slots =
        static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room;
    char **array = static_cast<char **>(std::calloc(slots, sizeof(char *)));
    if (!array)
        return ZJQE_NO_MEM;
    *list = array;
    char field[96];
    for (int i = 0; i < n; ++i) {
        // The index becomes part of the diagnostic, so a bad fourth host is reported as
        // execHosts[3].
        std::snprintf(field, sizeof field, "%s[%d]", name, i);
        // Stops before writing past the shortened array when the count is larger than the number
        // of slots.
        if (static_cast<std::size_t>(i) >= slots) {
            eventErrAppend("%s offset[%d:1]: %s", jsOffset(*cursor) + 1, field);
            return ZJQE_EVENT_FORMAT;
        }
        const int rc = jsReadName(cursor, scratch, field, &array[i]);
        if (rc != 0)
            return rc;
        *count = i + 1;
        // Steps over the one separator after a name. At the end of the line the cursor stays on
        // the terminator, so the next pass, or the next field, sees the end instead of running
        // beyond it.
        if (**cursor != '\0')
            ++*cursor;
    }
    return 0;
}

// Makes a deep copy, so source and copy are released independently. *outCount rises after each
// stored name, which leaves a partial copy releasable when memory runs out. A null source entry is
// copied as an empty string.
int jsCopyNames(int count, char **from, std::int32_t *outCount, char ***out) {
    *outCount = 0;
    *out = nullptr;
    // An absent source is not an error: the result is a null list with a count of 0.
    if (count <= 0 || !from)
        return 0;
    char **array =
        static_cast<char **>(std::calloc(static_cast<std::size_t>(count), sizeof(char *)));
    if (!array)
        return ZJQE_NO_MEM;
    *out = array;
    for (int i = 0; i < count; ++i) {
        array[i] = putstr_(from[i] ? from[i] : "");
        if (!array[i])
            return ZJQE_NO_MEM;
        *outCount = i + 1;
    }
    return 0;
}

std::int64_t jsJobId(const jobStartLog *rec) {
    // Combines the job ID and the array index into the single 64-bit form that jobIdToStr takes
    // for log messages. The index is whatever the record holds at that moment, which during the
    // first reading step is still the value it came in with.
    std::int64_t id = 0;
    packJobId64(&id, rec->jobId, rec->idx);
    return id;
}

// The first six fields (a job without execution hosts is refused before
// anything is allocated) and the execution hosts, expanded.
int jsReadExecHosts(char **cur, jobStartLog *rec, evScratch *scratch) {
    int used = 0;
    // The 6 counts the value conversions; the closing %n, which fills used, is not among them. The
    // other evReadNumbers calls follow the same rule, so adding a field means changing the format,
    // the count and the arguments together.
    int rc = evReadNumbers(cur,
                           "%s offset[%d:%d]: First 6 fields: jobId jStatus jobPid jobPGid "
                           "hostFactor numExHosts",
                           6, "%d%d%d%d%f%d%n", &rec->jobId, &rec->jStatus, &rec->jobPid,
                           &rec->jobPGid, &rec->hostFactor, &rec->numExHosts, &used);
    if (rc != 0)
        return rc;
    // Only a count of exactly 0 is caught here. A negative one goes on to jsReadNames, which
    // answers it with ZJQE_NO_MEM.
    if (rec->numExHosts == 0) {
        logMessage(LOG_ERR, "%s: The number of execution hosts is zero for job <%s>",
                   "readJobStart", jobIdToStr(jsJobId(rec)));
        return ZJQE_EVENT_FORMAT;
    }
    if ((rc = jsReadNames(cur, scratch, "execHosts", &rec->numExHosts, &rec->execHosts)) != 0)
        return rc;
    // Works on the count and the array in place, so numExHosts may afterwards differ from the
    // number on the line. Later steps that copy the execution hosts use the expanded list.
    return expandLogHostList(&rec->numExHosts, &rec->execHosts);
}

// The queue's pre- and post-execution commands, the job flags, the user
// group and array index, the additional information, the backfill duration
// and the second flag word.
int jsReadJobTexts(char **cur, jobStartLog *rec, evScratch *scratch) {
    int rc;
    int used = 0;
    // Each version test matches the fields a record of that age carries, in line order. Testing
    // with the wrong bound would leave the cursor on a neighbouring field and shift everything
    // after it. The queue commands are absent before 2.2 and are then filled with empty strings.
    if (versionAtLeast(2.2)) {
        if ((rc = evReadString(cur, scratch, "queuePreCmd", &rec->queuePreCmd)) != 0 ||
            (rc = evReadString(cur, scratch, "queuePostCmd", &rec->queuePostCmd)) != 0)
            return rc;
    }
    if ((rc = jsEmpty(&rec->queuePreCmd)) != 0 || (rc = jsEmpty(&rec->queuePostCmd)) != 0)
        return rc;
    if (versionAtLeast(3) &&
        (rc = evReadNumbers(cur, "%s offset[%d:%d]: jFlags", 1, "%d%n", &rec->jFlags, &used)) != 0)
        return rc;
    // The test is strict here but not for jFlags above: a version 3 record has jFlags but neither
    // userGroup nor idx.
    if (versionAbove(3)) {
        if ((rc = evReadString(cur, scratch, "userGroup", &rec->userGroup)) != 0 ||
            (rc = evReadNumbers(cur, "%s offset[%d:%d]: idx", 1, "%d%n", &rec->idx, &used)) != 0)
            return rc;
    }
    if ((rc = jsEmpty(&rec->userGroup)) != 0)
        return rc;
    if (versionAtLeast(6) &&
        (rc = evReadString(cur, scratch, "additionalInfo", &rec->additionalInfo)) != 0)
        return rc;
    if ((rc = jsEmpty(&rec->additionalInfo)) != 0)
        return rc;
    // The largest 32-bit signed value is set before the version test, so records without this
    // field end up with it rather than with 0.
    rec->duration4PreemptBackfill = 2147483647;
    if (versionAbove(6.1) &&
        (rc = evReadNumbers(cur, "%s offset[%d:%d]: duration4PreemptBackfill", 1, "%d%n",
                            &rec->duration4PreemptBackfill, &used)) != 0)
        return rc;
    if (versionAbove(7.03) && (rc = evReadNumbers(cur, "%s offset[%d:%d]: jFlags2", 1, "%d%n",
                                                  &rec->jFlags2, &used)) != 0)
        return rc;
    return 0;
}

// The effective requirement and the source and destination clusters with
// their job IDs.
int jsReadClusters(char **cur, jobStartLog *rec, evScratch *scratch) {
    int rc;
    // The job IDs are scanned with %lld, so they pass through a long long local whose address
    // matches the format. It is used again for the second ID, hence the first is stored before the
    // next scan.
    if (versionAtLeast(9.1)) {
        int used = 0;
        long long id = 0;
        if ((rc = evReadString(cur, scratch, "effectiveResReq", &rec->effectiveResReq)) != 0 ||
            (rc = evReadString(cur, scratch, "srcCluster", &rec->srcCluster)) != 0 ||
            (rc = evReadNumbers(cur, "%s offset[%d:%d] srcJobId", 1, "%lld%n", &id, &used)) != 0)
            return rc;
        rec->srcJobId = id;
        if ((rc = evReadString(cur, scratch, "dstCluster", &rec->dstCluster)) != 0 ||
            (rc = evReadNumbers(cur, "%s offset[%d:%d] dstJobId", 1, "%lld%n", &id, &used)) != 0)
            return rc;
        rec->dstJobId = id;
    }
    // Runs for every version: it fills the fields skipped above, and has no effect on the ones
    // just read.
    if ((rc = jsEmpty(&rec->effectiveResReq)) != 0 || (rc = jsEmpty(&rec->srcCluster)) != 0 ||
        (rc = jsEmpty(&rec->dstCluster)) != 0)
        return rc;
    return 0;
}

// The network entries, the affinity allocation and the next status number.
int jsReadNetwork(char **cur, jobStartLog *rec, evScratch *scratch) {
    // Set before the version test so that a record older than 9.11 leaves with -1 instead of 0.
    rec->nextStatusNo = -1;
    if (!versionAtLeast(9.11))
        return 0;
    int rc;
    int used = 0;
    // The position of the count is kept because the scan moves the cursor past it, and a count
    // that does not fit should be reported where it stands.
    const char *countAt = *cur;
    if ((rc = evReadNumbers(cur, "%s offset[%d:%d] num_network", 1, "%d%n", &rec->num_network,
                            &used)) != 0)
        return rc;
    if (rec->num_network > 0) {
        // The count stays with its entries, so it must fit the line.
        if (!jsFits(*cur, rec->num_network)) {
            // A positive count without an array would make writeJobStart fail, so the two are
            // always reset together.
            rec->num_network = 0;
            eventErrAppend("%s offset[%d:%d] num_network", jsOffset(countAt) + 1, 2);
            return ZJQE_EVENT_FORMAT;
        }
        rec->networks = static_cast<jobNetworkEnt *>(
            std::calloc(static_cast<std::size_t>(rec->num_network), sizeof(jobNetworkEnt)));
        if (!rec->networks) {
            rec->num_network = 0;
            return ZJQE_NO_MEM;
        }
        // num_network stays at its full value when an entry fails. The array was zeroed, so the
        // entries not reached hold a null networkID that can be freed.
        for (int i = 0; i < rec->num_network; ++i) {
            jobNetworkEnt &ent = rec->networks[i];
            if ((rc = evReadString(cur, scratch, "networkID[i]", &ent.networkID)) != 0 ||
                (rc = evReadNumbers(cur, "%s offset[%d:%d] num_window", 1, "%d%n", &ent.num_window,
                                    &used)) != 0)
                return rc;
        }
    }
    char *text = nullptr;
    if ((rc = evReadString(cur, scratch, "affinity", &text)) != 0)
        return rc;
    // An empty text means that there is no allocation, and rec->affinity is left as it was. The
    // writer does the reverse, writing an empty text for a null affinity.
    if (*text != '\0') {
        rec->affinity = parseAffinityAllocField(text);
        if (!rec->affinity) {
            std::free(text);
            // Out of memory is reported as such, not as a bad text.
            return affinityAllocParseNoMem() ? ZJQE_NO_MEM : ZJQE_EVENT_FORMAT;
        }
    }
    std::free(text);
    return evReadNumbers(cur, "%s offset[%d:%d] nextStatusNo", 1, "%d%n", &rec->nextStatusNo,
                         &used);
}

// The optional number of 9.12 and the slot allocation: a count of 0, and
// any record older than 9.13, stand for a copy of the execution hosts.
int jsReadAllocSlots(char **cur, jobStartLog *rec, evScratch *scratch) {
    // The result is ignored on purpose: when no number can be read, the cursor and v912Int are
    // unchanged and reading continues from the same place.
    if (versionAtLeast(9.12))
        jsOptInt(cur, &rec->v912Int);
    // Relies on jsReadExecHosts having already filled and expanded the execution hosts. The names
    // are duplicated, not shared, because freeJobStartLog releases both lists.
    if (!versionAtLeast(9.13))
        return jsCopyNames(rec->numExHosts, rec->execHosts, &rec->numAllocSlots, &rec->allocSlots);
    int slots = 0;
    int used = 0;
    // A missing count is an error here, but it is reported through the log with the job ID, so the
    // scan's own text is removed from eventErrMsg.
    const std::size_t len = std::strlen(eventErrMsg);
    if (evReadNumbers(cur, "%s", 1, "%d%n", &slots, &used) != 0) {
        eventErrMsg[len] = '\0';
        logMessage(LOG_ERR, "%s: Read slot allocation for job <%s> failed. ", "readJobStart",
                   jobIdToStr(jsJobId(rec)));
        rec->numAllocSlots = 0;
        return ZJQE_EVENT_FORMAT;
    }
    // The writer puts 0 when both lists are equal, so this rebuilds the full list instead of
    // storing an empty one.
    if (slots == 0)
        return jsCopyNames(rec->numExHosts, rec->execHosts, &rec->numAllocSlots, &rec->allocSlots);
    rec->numAllocSlots = slots;
    const int rc = jsReadNames(cur, scratch, "allocSlots", &rec->numAllocSlots, &rec->allocSlots);
    if (rc != 0)
        return rc;
    // The slot list is expanded in place like the execution hosts, so that the writer can compare
    // the two name by name.
    return expandLogHostList(&rec->numAllocSlots, &rec->allocSlots);
}

// The six optional numbers of 10.1, the last three widened to 64 bits.
void jsReadLaterNumbers(char **cur, jobStartLog *rec) {
    // The numbers are taken strictly by position. A failed scan does not advance, so if the line
    // ends after two numbers, v101Int1 and v101Int2 are set and the other four keep their values.
    // The wide fields go through v because the scan stores 32 bits, and they are assigned only on
    // success.
    std::int32_t v = 0;
    jsOptInt(cur, &rec->v101Int1);
    jsOptInt(cur, &rec->v101Int2);
    jsOptInt(cur, &rec->v101Int3);
    if (jsOptInt(cur, &v) == 0)
        rec->v101Long1 = v;
    if (jsOptInt(cur, &v) == 0)
        rec->v101Long2 = v;
    if (jsOptInt(cur, &v) == 0)
        rec->v101Long3 = v;
}

// The key/value pairs: an unreadable count is no error at 10.1 itself.
int jsReadPairs(char **cur, jobStartLog *rec, evScratch *scratch) {
    {
        // Remembered so that the diagnostic can be withdrawn at 10.1, where a missing count means
        // no pairs. In later versions the text stays and the read fails.
        const std::size_t len = std::strlen(eventErrMsg);
        int n = 0;
        int used = 0;
        if (evReadNumbers(cur, "%s offset[%d:%d] numkvs", 1, "%d%n", &n, &used) != 0) {
            rec->numkvs = 0;
            if (!versionAbove(10.1)) {
                eventErrMsg[len] = '\0';
                return 0;
            }
            return ZJQE_EVENT_FORMAT;
        }
        rec->numkvs = n;
    }
    if (rec->numkvs <= 0)
        return 0;
    // Each pair takes two texts, but the count is checked as if it took one, which is a looser
    // limit that still bounds the allocation by the length of the line.
    if (!jsFits(*cur, rec->numkvs)) {
        rec->numkvs = 0;
        eventErrAppend("%s offset[%d:1]: %s", jsOffset(*cur) + 1, "jobStartLog kvs key");
        return ZJQE_EVENT_FORMAT;
    }
    rec->kvs =
        static_cast<keyVal *>(std::calloc(static_cast<std::size_t>(rec->numkvs), sizeof(keyVal)));
    if (!rec->kvs) {
        rec->numkvs = 0;
        return ZJQE_NO_MEM;
    }
    int rc;
    // A failure leaves numkvs at the full count, with the entries not reached still zeroed by
    // calloc; freeJobStartLog passes that same count on when it releases the array.
    for (int i = 0; i < rec->numkvs; ++i) {
        if ((rc = evReadString(cur, scratch, "jobStartLog kvs key", &rec->kvs[i].key)) != 0 ||
            (rc = evReadString(cur, scratch, "jobStartLog kvs value", &rec->kvs[i].value)) != 0)
            return rc;
    }
    return 0;
}

// The excluded user groups of 10.108: a count below 1 is none.
int jsReadExcludedGroups(char **cur, jobStartLog *rec, evScratch *scratch) {
    if (!versionAtLeast(10.108))
        return 0;
    int used = 0;
    const int rc = evReadNumbers(cur, "%s offset[%d:%d] numExcludeUsrGroups", 1, "%d%n",
                                 &rec->numExcludeUsrGroups, &used);
    if (rc != 0)
        return rc;
    // Negative counts are brought to 0 here, so they read as an empty list and do not reach the
    // ZJQE_NO_MEM answer of jsReadNames.
    if (rec->numExcludeUsrGroups < 1) {
        rec->numExcludeUsrGroups = 0;
        return 0;
    }
    return jsReadNames(cur, scratch, "excludeUsrGroups", &rec->numExcludeUsrGroups,
                       &rec->excludeUsrGroups);
}

// The reading steps of a start body; the scratch buffer belongs to the caller.
// A line may end after the later numbers or after the storage texts.
int jsRead(char **cur, jobStartLog *rec, evScratch *scratch) {
    // The order of the steps is the order of the fields on the line, since they share one cursor.
    // The first failure ends the chain and leaves the record partly filled, to be released with
    // freeJobStartLog.
    int rc;
    if ((rc = jsReadExecHosts(cur, rec, scratch)) != 0 ||
        (rc = jsReadJobTexts(cur, rec, scratch)) != 0 ||
        (rc = jsReadClusters(cur, rec, scratch)) != 0 ||
        (rc = jsReadNetwork(cur, rec, scratch)) != 0 ||
        (rc = jsReadAllocSlots(cur, rec, scratch)) != 0)
        return rc;
    if (!versionAtLeast(10.1))
        return 0;
    jsReadLaterNumbers(cur, rec);
    // Tested before the storage count so that a line ending here succeeds without touching the
    // remaining fields.
    if (**cur == '\0')
        return 0;
    if (jsOptInt(cur, &rec->numStorageInfo) == 0 && rec->numStorageInfo > 0 &&
        (rc = jsReadStorageInfo(cur, scratch, &rec->numStorageInfo, &rec->storageInfo)) != 0)
        return rc;
    if (**cur == '\0')
        return 0;
    if ((rc = jsReadPairs(cur, rec, scratch)) != 0)
        return rc;
    return jsReadExcludedGroups(cur, rec, scratch);
}

}  // namespace

// Does the work of readJobStart and also reports where reading stopped, so that a record with
// further fields after the start fields can continue from there. *end is set first, which gives it
// a value even when the arguments are refused or the scratch buffer cannot be made.
int readJobStartEnd(char *cursor, jobStartLog *rec, char **end) {
    if (end)
        *end = cursor;
    if (!cursor || !rec)
        return ZJQE_EVENT_FORMAT;
    evScratch scratch{};
    // The buffer is sized from the start of the body, which is what lets jsReadName use it without
    // checking its length. It must not be set up from a later position.
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    char *cur = cursor;
    const int rc = jsRead(&cur, rec, &scratch);
    evScratchFree(&scratch);
    if (end)
        *end = cur;
    return rc;
}

int readJobStart(char *cursor, jobStartLog *rec) {
    return readJobStartEnd(cursor, rec, nullptr);
}

int readJobStartAccept(char *cursor, jobStartAcceptLog *rec) {
    if (!cursor || !rec)
        return ZJQE_EVENT_FORMAT;
    evScratch scratch{};
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    char *cur = cursor;
    char **c = &cur;
    int used = 0;
    long long id = 0;
    // From here each step runs only while rc is 0, in place of early returns, so that the scratch
    // buffer is released at one point below.
    int rc = evReadNumbers(c, "%s offset[%d:%d]: First 3 fields: jobId jobPid jobPGid", 3,
                           "%d%d%d%n", &rec->jobId, &rec->jobPid, &rec->jobPGid, &used);
    if (rc == 0 && versionAbove(3))
        rc = evReadNumbers(c, "%s offset[%d:%d]: idx", 1, "%d%n", &rec->idx, &used);
    if (rc == 0 && versionAtLeast(9.1)) {
        rc = evReadString(c, &scratch, "srcCluster", &rec->srcCluster);
        if (rc == 0)
            rc = evReadNumbers(c, "%s offset[%d:%d] srcJobId", 1, "%lld%n", &id, &used);
        if (rc == 0) {
            rec->srcJobId = id;
            rc = evReadString(c, &scratch, "dstCluster", &rec->dstCluster);
        }
        if (rc == 0)
            rc = evReadNumbers(c, "%s offset[%d:%d] dstJobId", 1, "%lld%n", &id, &used);
        if (rc == 0)
            rec->dstJobId = id;
    }
    // Reached only when the fields before it were read. After a failure the cluster names may
    // still be null, which the release accepts.
    if (rc == 0 && (rc = jsEmpty(&rec->srcCluster)) == 0)
        rc = jsEmpty(&rec->dstCluster);
    if (rc == 0) {
        rec->nextStatusNo = -1;
        if (versionAtLeast(9.11))
            rc = evReadNumbers(c, "%s offset[%d:%d] nextStatusNo", 1, "%d%n", &rec->nextStatusNo,
                               &used);
    }
    evScratchFree(&scratch);
    return rc;
}

namespace {

// Follows the same scheme as jsRead, with version-gated fields in line order and defaults for
// those left out. The caller owns the scratch buffer, so returning early at any step is fine.
int jsExecRead(char **c, jobExecuteLog *rec, evScratch *scratch) {
    int used = 0;
    long long id = 0;
    int rc = evReadNumbers(c, "%s offset[%d:%d]: First 3 fields: jobId execUid jobPGid", 3,
                           "%d%d%d%n", &rec->jobId, &rec->execUid, &rec->jobPGid, &used);
    if (rc != 0)
        return rc;
    // The line carries the working directory before the home directory.
    if ((rc = evReadString(c, scratch, "execCwd", &rec->execCwd)) != 0 ||
        (rc = evReadString(c, scratch, "execHome", &rec->execHome)) != 0 ||
        (rc = evReadString(c, scratch, "execUsername", &rec->execUsername)) != 0)
        return rc;
    if (versionAtLeast(3) &&
        (rc = evReadNumbers(c, "%s offset[%d:%d]: jobPid", 1, "%d%n", &rec->jobPid, &used)) != 0)
        return rc;
    if (versionAbove(3) &&
        (rc = evReadNumbers(c, "%s offset[%d:%d]: idx", 1, "%d%n", &rec->idx, &used)) != 0)
        return rc;
    // The -1 remains for records older than 6, which do not carry this limit.
    rec->SLAscaledRunLimit = -1;
    if (versionAtLeast(6)) {
        if ((rc = evReadString(c, scratch, "additionalInfo", &rec->additionalInfo)) != 0 ||
            (rc = evReadNumbers(c, "%s offset[%d:%d]: SLAscaledRunLimit", 1, "%d%n",
                                &rec->SLAscaledRunLimit, &used)) != 0)
            return rc;
    }
    if ((rc = jsEmpty(&rec->additionalInfo)) != 0)
        return rc;
    // A version 6 record has additionalInfo and the run limit but not execRusage and position,
    // which come with later versions.
    if (versionAbove(6)) {
        if ((rc = evReadString(c, scratch, "execRusage", &rec->execRusage)) != 0 ||
            (rc = evReadNumbers(c, "%s offset[%d:%d]: position", 1, "%d%n", &rec->position,
                                &used)) != 0)
            return rc;
    }
    if ((rc = jsEmpty(&rec->execRusage)) != 0)
        return rc;
    rec->duration4PreemptBackfill = 2147483647;
    if (versionAbove(6.1) &&
        (rc = evReadNumbers(c, "%s offset[%d:%d]: duration4PreemptBackfill", 1, "%d%n",
                            &rec->duration4PreemptBackfill, &used)) != 0)
        return rc;
    if (versionAtLeast(9.1)) {
        if ((rc = evReadString(c, scratch, "srcCluster", &rec->srcCluster)) != 0 ||
            (rc = evReadNumbers(c, "%s offset[%d:%d] srcJobId", 1, "%lld%n", &id, &used)) != 0)
            return rc;
        rec->srcJobId = id;
        if ((rc = evReadString(c, scratch, "dstCluster", &rec->dstCluster)) != 0 ||
            (rc = evReadNumbers(c, "%s offset[%d:%d] dstJobId", 1, "%lld%n", &id, &used)) != 0)
            return rc;
        rec->dstJobId = id;
        if ((rc = evReadString(c, scratch, "outdir", &rec->outdir)) != 0)
            return rc;
    }
    if ((rc = jsEmpty(&rec->srcCluster)) != 0 || (rc = jsEmpty(&rec->dstCluster)) != 0 ||
        (rc = jsEmpty(&rec->outdir)) != 0)
        return rc;
    rec->nextStatusNo = -1;
    if (versionAtLeast(9.11) && (rc = evReadNumbers(c, "%s offset[%d:%d] nextStatusNo", 1, "%d%n",
                                                    &rec->nextStatusNo, &used)) != 0)
        return rc;
    if (!versionAtLeast(10.1))
        return 0;
    // Unlike a damaged text, a missing count is no error: the record is complete without storage
    // texts.
    if (jsOptInt(c, &rec->numStorageInfo) != 0 || rec->numStorageInfo < 1)
        return 0;
    return jsReadStorageInfo(c, scratch, &rec->numStorageInfo, &rec->storageInfo);
}

}  // namespace

int readJobExecute(char *cursor, jobExecuteLog *rec) {
    if (!cursor || !rec)
        return ZJQE_EVENT_FORMAT;
    evScratch scratch{};
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    char *cur = cursor;
    const int rc = jsExecRead(&cur, rec, &scratch);
    evScratchFree(&scratch);
    return rc;
}

// ---- Writers ----

namespace {

// The writer's steps; false at the first failed write.
struct jsOut {
    // Once a write fails, ok stays false and later calls do nothing. The writers can therefore
    // list their fields one after another and test the result once at the end.
    FILE *fp;
    bool ok = true;
    void num(long long v) {
        if (ok && std::fprintf(fp, " %lld", v) < 0)
            ok = false;
    }
    void str(const char *s) {
        // A null text counts as a failed write, so a required field that was never filled makes
        // the writer return ZJQE_SYS_CALL instead of producing a line with a field missing.
        if (ok && (!s || writeQuotedStr(fp, s) != 0))
            ok = false;
    }
    // An absent text is written as an empty one.
    void optStr(const char *s) { str(s ? s : ""); }
    void hosts(int count, char **names) {
        if (!ok)
            return;
        if (count <= 0) {
            num(0);
            return;
        }
        if (writeLogHostList(fp, count, names) != 0)
            ok = false;
    }
};

// Compares position by position, so the same names in another order are different. A null entry
// never counts as equal, even to another null.
bool jsSameNames(int count, char **a, char **b) {
    if (count <= 0)
        return true;
    if (!a || !b)
        return false;
    for (int i = 0; i < count; ++i) {
        if (!a[i] || !b[i] || std::strcmp(a[i], b[i]) != 0)
            return false;
    }
    return true;
}

}  // namespace

int writeJobStart(FILE *fp, const jobStartLog *rec, int eol) {
    if (!fp || !rec)
        return ZJQE_SYS_CALL;
    // The decimal sign printed by %3.1f depends on the locale, and a comma would not be read back
    // by %f. The object lives until the function returns, so it covers both the prefix below and
    // the later fields.
    evCLocale locale;
    jsOut o{fp};
    // hostFactor keeps one decimal, so 2.54 is written as 2.5 and reads back as that.
    if (std::fprintf(fp, " %d %d %d %d %3.1f", rec->jobId, rec->jStatus, rec->jobPid, rec->jobPGid,
                     static_cast<double>(rec->hostFactor)) < 0)
        return ZJQE_SYS_CALL;
    // No version is tested here: the complete layout is written each time, in the order in which
    // jsRead consumes it. A field added or moved here has to be changed in the reader as well.
    o.hosts(rec->numExHosts, rec->execHosts);
    o.str(rec->queuePreCmd);
    o.str(rec->queuePostCmd);
    o.num(rec->jFlags);
    o.str(rec->userGroup);
    o.num(rec->idx);
    o.optStr(rec->additionalInfo);
    o.num(rec->duration4PreemptBackfill);
    o.num(rec->jFlags2);
    o.optStr(rec->effectiveResReq);
    o.str(rec->srcCluster);
    o.num(rec->srcJobId);
    o.str(rec->dstCluster);
    o.num(rec->dstJobId);
    o.num(rec->num_network);
    for (int i = 0; rec->networks && i < rec->num_network; ++i) {
        o.str(rec->networks[i].networkID);
        o.num(rec->networks[i].num_window);
    }
    // The count is already on the line by now, so entries that do not exist make the write fail
    // rather than leave a count with nothing behind it.
    if (rec->num_network > 0 && !rec->networks)
        o.ok = false;
    if (o.ok && rec->affinity) {
        // The returned text belongs to this function and is freed after writing. If the conversion
        // gives null, str marks the write as failed.
        char *text = convertAffinityAlloc2Str(rec->affinity);
        o.str(text);
        std::free(text);
    } else {
        o.str("");
    }
    o.num(rec->nextStatusNo);
    o.num(rec->v912Int);
    // 0 stands for a slot allocation equal to the execution hosts; the
    // reader rebuilds it from them, so only an equal list may be left out.
    if (rec->numAllocSlots == rec->numExHosts &&
        jsSameNames(rec->numAllocSlots, rec->allocSlots, rec->execHosts))
        o.num(0);
    else
        o.hosts(rec->numAllocSlots, rec->allocSlots);
    o.num(rec->v101Int1);
    o.num(rec->v101Int2);
    o.num(rec->v101Int3);
    // The reader scans these three with %d, so the low 32 bits are written as a signed number: 5
    // stays 5, -1 stays -1, and 2147483648 becomes -2147483648.
    o.num(static_cast<std::int32_t>(static_cast<std::uint32_t>(rec->v101Long1)));
    o.num(static_cast<std::int32_t>(static_cast<std::uint32_t>(rec->v101Long2)));
    o.num(static_cast<std::int32_t>(static_cast<std::uint32_t>(rec->v101Long3)));
    o.num(rec->numStorageInfo);
    // A null slot, or a null list, is written as an empty text so that the number of texts matches
    // the count just written.
    for (int i = 0; i < rec->numStorageInfo; ++i)
        o.optStr(rec->storageInfo ? rec->storageInfo[i] : nullptr);
    o.num(rec->numkvs);
    // Keys and values are stricter than the storage texts: a null one fails the write.
    for (int i = 0; i < rec->numkvs; ++i) {
        o.str(rec->kvs ? rec->kvs[i].key : nullptr);
        o.str(rec->kvs ? rec->kvs[i].value : nullptr);
    }
    if (rec->numExcludeUsrGroups > 0) {
        o.num(rec->numExcludeUsrGroups);
        for (int i = 0; i < rec->numExcludeUsrGroups; ++i)
            o.str(rec->excludeUsrGroups ? rec->excludeUsrGroups[i] : nullptr);
    } else {
        o.num(0);
    }
    // With eol at 0 the line stays open, so that a record embedding these fields can add its own
    // after them.
    if (o.ok && eol && std::fputc('\n', fp) == EOF)
        o.ok = false;
    return o.ok ? 0 : ZJQE_SYS_CALL;
}

int writeJobStartFields(FILE *fp, const jobStartLog *rec, int eol) {
    return writeJobStart(fp, rec, eol);
}

int writeJobStartAccept(FILE *fp, const jobStartAcceptLog *rec) {
    if (!fp || !rec)
        return ZJQE_SYS_CALL;
    // No floating-point field occurs in this record, so no locale object is needed as in
    // writeJobStart.
    jsOut o{fp};
    o.num(rec->jobId);
    o.num(rec->jobPid);
    o.num(rec->jobPGid);
    o.num(rec->idx);
    o.str(rec->srcCluster);
    o.num(rec->srcJobId);
    o.str(rec->dstCluster);
    o.num(rec->dstJobId);
    o.num(rec->nextStatusNo);
    if (o.ok && std::fputc('\n', fp) == EOF)
        o.ok = false;
    return o.ok ? 0 : ZJQE_SYS_CALL;
}

int writeJobExecute(FILE *fp, const jobExecuteLog *rec) {
    if (!fp || !rec)
        return ZJQE_SYS_CALL;
    jsOut o{fp};
    o.num(rec->jobId);
    o.num(rec->execUid);
    o.num(rec->jobPGid);
    // The working directory goes before the home directory, as jsExecRead expects. Both are plain
    // strings, so swapping them would go unnoticed when reading.
    o.str(rec->execCwd);
    o.str(rec->execHome);
    o.str(rec->execUsername);
    o.num(rec->jobPid);
    o.num(rec->idx);
    // Here a null additionalInfo fails the write, whereas writeJobStart accepts one as empty;
    // jsExecRead fills it for older records.
    o.str(rec->additionalInfo);
    o.num(rec->SLAscaledRunLimit);
    o.str(rec->execRusage);
    o.num(rec->position);
    o.num(rec->duration4PreemptBackfill);
    o.str(rec->srcCluster);
    o.num(rec->srcJobId);
    o.str(rec->dstCluster);
    o.num(rec->dstJobId);
    o.str(rec->outdir);
    o.num(rec->nextStatusNo);
    o.num(rec->numStorageInfo);
    for (int i = 0; i < rec->numStorageInfo; ++i)
        o.optStr(rec->storageInfo ? rec->storageInfo[i] : nullptr);
    if (o.ok && std::fputc('\n', fp) == EOF)
        o.ok = false;
    return o.ok ? 0 : ZJQE_SYS_CALL;
}

// ---- Release ----

namespace {

// Takes the address of the field so that it can be cleared, which makes a second release of the
// same record harmless.
void jsFreeStr(char **s) {
    std::free(*s);
    *s = nullptr;
}

// The list pointer decides whether there is anything to free; with a null list the count is not
// looked at. Null slots, such as those of empty storage texts, are fine for free.
void jsFreeNames(int count, char ***list) {
    if (!*list)
        return;
    for (int i = 0; i < count; ++i) std::free((*list)[i]);
    std::free(*list);
    *list = nullptr;
}

}  // namespace

// Releases what the record owns but not the record itself, which stays with the caller. It also
// works after a failed read, because the readers keep each count in step with its array.
void freeJobStartLog(jobStartLog *rec) {
    if (!rec)
        return;
    jsFreeNames(rec->numExHosts, &rec->execHosts);
    for (char **s : {&rec->queuePreCmd, &rec->queuePostCmd, &rec->userGroup, &rec->additionalInfo,
                     &rec->effectiveResReq, &rec->srcCluster, &rec->dstCluster})
        jsFreeStr(s);
    if (rec->networks) {
        for (int i = 0; i < rec->num_network; ++i) std::free(rec->networks[i].networkID);
        std::free(rec->networks);
        rec->networks = nullptr;
    }
    rec->num_network = 0;
    // freeAffinityJobData is given the contents first; the structure holding them is a separate
    // allocation and is freed after it.
    if (rec->affinity) {
        freeAffinityJobData(rec->affinity);
        std::free(rec->affinity);
        rec->affinity = nullptr;
    }
    jsFreeNames(rec->numAllocSlots, &rec->allocSlots);
    jsFreeNames(rec->numStorageInfo, &rec->storageInfo);
    rec->numStorageInfo = 0;
    // The pairs are released with the count still in place, then the array itself, and numkvs is
    // cleared last.
    if (rec->kvs) {
        freeKeyValueArray(rec->kvs, rec->numkvs);
        std::free(rec->kvs);
        rec->kvs = nullptr;
    }
    rec->numkvs = 0;
    jsFreeNames(rec->numExcludeUsrGroups, &rec->excludeUsrGroups);
    rec->numExcludeUsrGroups = 0;
}

void freeJobStartAcceptLog(jobStartAcceptLog *rec) {
    if (!rec)
        return;
    jsFreeStr(&rec->srcCluster);
    jsFreeStr(&rec->dstCluster);
}

void freeJobExecuteLog(jobExecuteLog *rec) {
    if (!rec)
        return;
    for (char **s : {&rec->execHome, &rec->execCwd, &rec->execUsername, &rec->additionalInfo,
                     &rec->execRusage, &rec->srcCluster, &rec->dstCluster, &rec->outdir})
        jsFreeStr(s);
    jsFreeNames(rec->numStorageInfo, &rec->storageInfo);
    rec->numStorageInfo = 0;
}

// ---- Entries of the event type and release tables ----

int readJobStartBody(char *cursor, logRec *rec) {
    // The table entries share one signature and choose the body member here, so an entry must be
    // used only with a record of its own event type.
    return readJobStart(cursor, &rec->body.jobStart);
}
int readJobStartAcceptBody(char *cursor, logRec *rec) {
    return readJobStartAccept(cursor, &rec->body.jobStartAccept);
}
int readJobExecuteBody(char *cursor, logRec *rec) {
    return readJobExecute(cursor, &rec->body.jobExecute);
}
int writeJobStartBody(FILE *fp, const logRec *rec) {
    // The 1 ends the line, since a start record written through the table stands alone.
    return writeJobStart(fp, &rec->body.jobStart, 1);
}
int writeJobStartAcceptBody(FILE *fp, const logRec *rec) {
    return writeJobStartAccept(fp, &rec->body.jobStartAccept);
}
int writeJobExecuteBody(FILE *fp, const logRec *rec) {
    return writeJobExecute(fp, &rec->body.jobExecute);
}
void freeJobStartBody(logRec *rec) {
    // Clears the members of the body only; the logRec around it remains the caller's.
    freeJobStartLog(&rec->body.jobStart);
}
void freeJobStartAcceptBody(logRec *rec) {
    freeJobStartAcceptLog(&rec->body.jobStartAccept);
}
void freeJobExecuteBody(logRec *rec) {
    freeJobExecuteLog(&rec->body.jobExecute);
}
