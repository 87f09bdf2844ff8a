// Free and copy routines of the records that batch replies and requests
// hand across the library boundary.
#include "batchlib/records/free_copy.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "baselib/runtime/log.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_subrecords.h"

namespace {

// Releases and duplicates the heap data inside batch records, using the malloc family throughout
// so that either side can free what the other made. The free routines accept null, release what a
// record holds but not the record itself, and reset the pointers and counts, so a second call
// finds nothing to free. The copy routines build texts and lists of their own, so source and copy
// can be freed independently. Copies that return a pointer give null both for nothing to copy and
// for no memory; callers that care compare with the source count.
void freeField(char *&field) {
    std::free(field);
    field = nullptr;
}

template <class T>
T *dupPlainArray(int count, const T *array) {
    // The elements are copied byte by byte, so T must be a plain type that owns no memory; a
    // pointer inside it would end up shared by both arrays.
    if (count <= 0 || array == nullptr)
        return nullptr;
    auto *copy = static_cast<T *>(std::malloc(sizeof(T) * static_cast<std::size_t>(count)));
    if (copy != nullptr)
        std::memcpy(copy, array, sizeof(T) * static_cast<std::size_t>(count));
    return copy;
}

void freeRangeList(int count, rangeJobId *&ranges) {
    if (ranges != nullptr) {
        // The three index arrays belong to each entry and must go before the block that holds the
        // entries.
        for (int i = 0; i < count; i++) {
            rangeJobId &r = ranges[i];
            std::free(r.arrayIndex.indexRangeStart);
            std::free(r.arrayIndex.indexRangeEnd);
            std::free(r.arrayIndex.indexRangeStep);
            r.arrayIndex.indexRangeStart = r.arrayIndex.indexRangeEnd =
                r.arrayIndex.indexRangeStep = nullptr;
            r.baseID = 0;
            r.arrayIndex.indexRangeCnt = 0;
        }
    }
    // The count came by value, so the callers set their own count to 0 after this.
    std::free(ranges);
    ranges = nullptr;
}

// Appends the IDs of every range of the entries to a growing array (100
// slots at a time).  0, or -1 for a step of 0 or less or no memory.
int expandRanges(int count, const rangeJobId *ranges, std::int64_t **ids, int *numIds) {
    // The result is built directly in the caller's fields. On failure the IDs made so far stay
    // there with their count, and the caller has to free them; expandRmtJobCtrlRange does so
    // through freeRmtJobCtrl.
    constexpr int kGrow = 100;
    int capacity = 0;
    *ids = nullptr;
    *numIds = 0;
    for (int e = 0; ranges != nullptr && e < count; e++) {
        const rangeJobId &ent = ranges[e];
        for (int r = 0; r < ent.arrayIndex.indexRangeCnt; r++) {
            if (ent.arrayIndex.indexRangeStart == nullptr ||
                ent.arrayIndex.indexRangeEnd == nullptr || ent.arrayIndex.indexRangeStep == nullptr)
                return -1;
            const std::int32_t step = ent.arrayIndex.indexRangeStep[r];
            if (step <= 0) {
                // A step that does not move would never reach the end.
                return -1;
            }
            // The end is included: start 1, end 10, step 4 gives 1, 5 and 9. The counter is 64
            // bits wide so that stepping past an end near the 32-bit maximum does not overflow and
            // restart the range. A start above the end gives no IDs.
            for (std::int64_t idx = ent.arrayIndex.indexRangeStart[r];
                 idx <= ent.arrayIndex.indexRangeEnd[r]; idx += step) {
                if (*numIds == capacity) {
                    if (capacity > INT_MAX - kGrow)
                        return -1;  // more IDs than a count can hold
                    // The result goes to a separate pointer because a failed realloc leaves the
                    // old block allocated, and *ids must still refer to it. 250 IDs take three
                    // calls and end with room for 300.
                    auto *grown = static_cast<std::int64_t *>(std::realloc(
                        *ids, sizeof(std::int64_t) * static_cast<std::size_t>(capacity + kGrow)));
                    if (grown == nullptr)
                        return -1;
                    *ids = grown;
                    capacity += kGrow;
                }
                // Each ID combines the entry's base ID with one index, so the ranges of one entry
                // share their base.
                packJobId64(&(*ids)[*numIds], ent.baseID, static_cast<int>(idx));
                (*numIds)++;
            }
        }
    }
    if (*numIds == 0) {
        std::free(*ids);
        *ids = nullptr;
    }
    return 0;
}

}  // namespace

// ---- Free routines ----

void freeJobInfoSubmitPart(submitJobReq *submit) {
    if (submit == nullptr)
        return;
    // The member table also drives copyJobInfoSubmitPart, so a text listed there is both copied
    // and freed. An owned text that is not in the table would be missed by both.
    for (const submitReqText &text : kSubmitReqTexts) freeField(submit->*text.member);
    freeStrArray(&submit->askedHosts, &submit->numAskedHosts);
    freeStrArray(&submit->askedClusters, &submit->numAskedClusters);
    freeStrArray(&submit->excludeUsrGroups, &submit->numExcludeUsrGroups);
    // The file names in each entry must be freed while the array and its count are still there.
    if (submit->xf != nullptr) {
        for (int i = 0; i < submit->nxf; i++) {
            freeField(submit->xf[i].subFn);
            freeField(submit->xf[i].execFn);
        }
    }
    std::free(submit->xf);
    submit->xf = nullptr;
    submit->nxf = 0;
    freeIdValueList(&submit->submitExt);
}

void freeJRusageArrays(jRusage *ru) {
    if (ru == nullptr)
        return;
    // Releases the process and process group lists only; the key-value pairs need freeJRusagePairs
    // as well.
    std::free(ru->pidInfo);
    ru->pidInfo = nullptr;
    ru->npids = 0;
    std::free(ru->pgid);
    ru->pgid = nullptr;
    ru->npgids = 0;
}

void freeJRusagePairs(jRusage *ru) {
    if (ru == nullptr)
        return;
    // The record keeps its pairs as two separate fields, so they are wrapped in a local list for
    // kvsFree. The record's own fields still hold the old values afterwards and are reset by hand.
    kvsList pairs{ru->numKVP, ru->kvps};
    kvsFree(&pairs);
    ru->kvps = nullptr;
    ru->numKVP = 0;
}

void freeStrField(char **field) {
    if (field != nullptr)
        freeField(*field);
}

void freeRmtJobCtrl(rmtJobCtrlRec *rec) {
    if (rec == nullptr)
        return;
    // Also used to clean up a partly built record, so it must cope with fields that are still
    // null, which free ignores.
    freeField(rec->rmtCluster);
    freeField(rec->rmtJobCtrlId);
    std::free(rec->succJobIdArray);
    rec->succJobIdArray = nullptr;
    rec->numSuccJobId = 0;
    std::free(rec->failJobIdArray);
    rec->failJobIdArray = nullptr;
    rec->numFailJobId = 0;
    std::free(rec->failReason);
    rec->failReason = nullptr;
}

void freeRmtJobCtrlRange(rmtJobCtrlRangeRec *rec) {
    if (rec == nullptr)
        return;
    freeField(rec->rmtCluster);
    freeField(rec->rmtJobCtrlId);
    // Here the lists hold ranges that own index arrays, so freeing the outer block alone, as
    // freeRmtJobCtrl does with its plain IDs, would leak them.
    freeRangeList(rec->numSuccJobId, rec->succJobIdArray);
    rec->numSuccJobId = 0;
    freeRangeList(rec->numFailJobId, rec->failJobIdArray);
    rec->numFailJobId = 0;
    std::free(rec->failReason);
    rec->failReason = nullptr;
}

// ---- Records of texts and lists ----

void freeStrKvsRecord(strKvsRecord *rec) {
    if (rec == nullptr)
        return;
    for (char *&text : rec->text) freeField(text);
    if (rec->kvs != nullptr) {
        // kvsFree releases the contents of the list; the list header is a separate allocation here
        // and is freed after it.
        kvsFree(rec->kvs);
        std::free(rec->kvs);
        rec->kvs = nullptr;
    }
}

void freeStrListRecord(strListRecord *rec) {
    if (rec == nullptr)
        return;
    freeField(rec->name);
    freeField(rec->text);
    freeStrArray(&rec->items, &rec->numItems);
}

void freeTwoStrListRecord(twoStrListRecord *rec) {
    if (rec == nullptr)
        return;
    freeStrArray(&rec->first, &rec->numFirst);
    freeStrArray(&rec->second, &rec->numSecond);
    freeField(rec->text);
}

void freeStrListGroups(strListGroups *rec) {
    if (rec == nullptr)
        return;
    freeField(rec->name);
    freeStrArray(&rec->items, &rec->numItems);
    if (rec->groupLists != nullptr) {
        for (int i = 0; i < rec->numGroups; i++) {
            // A missing count array is read as zero for every group. The count is a local copy
            // because freeStrArray takes it by address.
            int count = rec->groupCounts != nullptr ? rec->groupCounts[i] : 0;
            freeStrArray(&rec->groupLists[i], &count);
        }
    }
    std::free(rec->groupLists);
    rec->groupLists = nullptr;
    std::free(rec->groupCounts);
    rec->groupCounts = nullptr;
    // numGroups belongs to the group names and the group lists alike, so the names go last, after
    // the loop that needs the count.
    freeStrArray(&rec->groupNames, &rec->numGroups);
}

void freeSevenStrRecord(sevenStrRecord *rec) {
    if (rec == nullptr)
        return;
    for (char *&text : rec->text) freeField(text);
}

// Returns the pointer it was given, null included, with the record itself still allocated, so the
// caller can pass the result straight on.
strPairRecord *freeStrPairRecord(strPairRecord *rec) {
    if (rec != nullptr) {
        freeField(rec->first);
        freeField(rec->second);
    }
    return rec;
}

void freeFourListRecord(fourListRecord *rec) {
    if (rec == nullptr)
        return;
    freeField(rec->name);
    freeStrArray(&rec->items, &rec->numItems);
    for (int k = 0; k < 4; k++) {
        if (rec->entries[k] != nullptr) {
            // The names are freed before numEntries[k] is cleared below, since that count bounds
            // the loop.
            for (int i = 0; i < rec->numEntries[k]; i++) freeField(rec->entries[k][i].name);
        }
        std::free(rec->entries[k]);
        rec->entries[k] = nullptr;
        rec->numEntries[k] = 0;
    }
}

// ---- Copies of arrays ----

float *dupFloatArray(int count, const float *array) {
    return dupPlainArray(count, array);
}

std::int32_t *dupIntArray(int count, const std::int32_t *array) {
    return dupPlainArray(count, array);
}

pidInfoEnt *dupPidInfoArray(int count, const pidInfoEnt *array) {
    return dupPlainArray(count, array);
}

char **dupStrArray(int count, char *const *array) {
    if (count <= 0 || array == nullptr)
        return nullptr;
    auto *copy = static_cast<char **>(std::calloc(static_cast<std::size_t>(count), sizeof(char *)));
    if (copy == nullptr)
        return nullptr;
    for (int i = 0; i < count; i++) {
        copy[i] = putstr_(array[i]);
        if (copy[i] == nullptr) {
            // Entry i is the one that failed and is null, so only the i texts before it are
            // counted for freeing.
            int made = i;
            freeStrArray(&copy, &made);
            return nullptr;
        }
    }
    return copy;
}

xfRequest *dupStrStrIntArray(int count, const xfRequest *array) {
    if (count <= 0 || array == nullptr)
        return nullptr;
    auto *copy =
        static_cast<xfRequest *>(std::calloc(static_cast<std::size_t>(count), sizeof(xfRequest)));
    if (copy == nullptr)
        return nullptr;
    for (int i = 0; i < count; i++) {
        copy[i].subFn = putstr_(array[i].subFn);
        copy[i].execFn = putstr_(array[i].execFn);
        copy[i].options = array[i].options;
        if (copy[i].subFn == nullptr || copy[i].execFn == nullptr) {
            // Entry i is included because one of its two texts may have been made; the zeroed
            // block guarantees that the other is null.
            for (int j = 0; j <= i; j++) {
                std::free(copy[j].subFn);
                std::free(copy[j].execFn);
            }
            std::free(copy);
            return nullptr;
        }
    }
    return copy;
}

extMsgEnt **dupExternalMsgArray(int count, extMsgEnt *const *array) {
    if (count <= 0 || array == nullptr)
        return nullptr;
    auto *copy = static_cast<extMsgEnt **>(
        std::calloc(static_cast<std::size_t>(count), sizeof(extMsgEnt *)));
    if (copy == nullptr)
        return nullptr;
    for (int i = 0; i < count; i++) {
        auto *msg = static_cast<extMsgEnt *>(std::calloc(1, sizeof(extMsgEnt)));
        bool ok = msg != nullptr;
        if (ok) {
            // This also copies the source's text pointers. Both are replaced before the check
            // below, so the cleanup cannot free a text that belongs to the source. A null source
            // entry gives a zeroed message.
            if (array[i] != nullptr)
                *msg = *array[i];
            msg->desc = putstr_(array[i] != nullptr ? array[i]->desc : nullptr);
            msg->userName = putstr_(array[i] != nullptr ? array[i]->userName : nullptr);
            ok = msg->desc != nullptr && msg->userName != nullptr;
        }
        // Stored before the check so that the cleanup loop also reaches a message that is only
        // half made.
        copy[i] = msg;
        if (!ok) {
            for (int j = 0; j <= i; j++) {
                if (copy[j] != nullptr) {
                    std::free(copy[j]->desc);
                    std::free(copy[j]->userName);
                    std::free(copy[j]);
                }
            }
            std::free(copy);
            return nullptr;
        }
    }
    return copy;
}

rsvResEnt *dupRsvResourceArray(int count, const rsvResEnt *array) {
    if (count <= 0 || array == nullptr)
        return nullptr;
    auto *copy =
        static_cast<rsvResEnt *>(std::calloc(static_cast<std::size_t>(count), sizeof(rsvResEnt)));
    if (copy == nullptr)
        return nullptr;
    for (int i = 0; i < count; i++) {
        copy[i] = array[i];
        // The assignment above left the source's pointers in the copy. Both are overwritten before
        // any check, so that a failure frees nothing of the source's.
        copy[i].resName = putstr_(array[i].resName);
        copy[i].amounts = dupFloatArray(array[i].numHosts, array[i].amounts);
        // No amounts to copy gives an empty list; amounts that could not be
        // copied fail the whole copy, which must not come back without them.
        const bool hasAmounts = array[i].numHosts > 0 && array[i].amounts != nullptr;
        // Keeps count and array in step: a source with 4 hosts but no amounts array becomes an
        // entry with 0 hosts and is no failure.
        if (copy[i].amounts == nullptr)
            copy[i].numHosts = 0;
        if (copy[i].resName == nullptr || (hasAmounts && copy[i].amounts == nullptr)) {
            for (int j = 0; j <= i; j++) {
                std::free(copy[j].resName);
                std::free(copy[j].amounts);
            }
            std::free(copy);
            return nullptr;
        }
    }
    return copy;
}

// ---- Copies of records ----

void copyJRusage(jRusage *dst, const jRusage *src) {
    if (dst == nullptr || src == nullptr)
        return;
    // Whatever lists dst held are overwritten without being freed, so it must not own any on
    // entry. Its power and key-value pairs are not touched and must be set by the caller.
    dst->mem = src->mem;
    dst->swap = src->swap;
    dst->utime = src->utime;
    dst->stime = src->stime;
    dst->pidInfo = dupPidInfoArray(src->npids, src->pidInfo);
    // A list that could not be copied is shown as empty, so the count does not promise entries
    // that are not there. No error is reported.
    dst->npids = dst->pidInfo != nullptr ? src->npids : 0;
    dst->pgid = dupIntArray(src->npgids, src->pgid);
    dst->npgids = dst->pgid != nullptr ? src->npgids : 0;
    dst->nthreads = src->nthreads;
}

void updateJRusage(jRusage *dst, const jRusage *src) {
    // Source and destination must differ, because the old lists of dst are freed while src is
    // still being read.
    if (dst == nullptr || src == nullptr || dst == src)
        return;
    dst->mem = src->mem;
    dst->swap = src->swap;
    dst->utime = src->utime;
    dst->stime = src->stime;
    dst->nthreads = src->nthreads;
    dst->power = src->power;

    // The new list is made before the old one is freed, so dst keeps a usable list when memory
    // runs out. The routine then returns at once, with the plain numbers already updated and the
    // later lists unchanged.
    if (src->npids > 0 && src->pidInfo != nullptr) {
        pidInfoEnt *pids = dupPidInfoArray(src->npids, src->pidInfo);
        if (pids == nullptr)
            return;
        std::free(dst->pidInfo);
        dst->pidInfo = pids;
        dst->npids = src->npids;
    } else {
        // An empty source list clears the destination's list, unlike the key-value pairs further
        // down.
        std::free(dst->pidInfo);
        dst->pidInfo = nullptr;
        dst->npids = 0;
    }

    if (src->npgids > 0 && src->pgid != nullptr) {
        std::int32_t *pgids = dupIntArray(src->npgids, src->pgid);
        if (pgids == nullptr)
            return;
        std::free(dst->pgid);
        dst->pgid = pgids;
        dst->npgids = src->npgids;
    } else {
        std::free(dst->pgid);
        dst->pgid = nullptr;
        dst->npgids = 0;
    }

    // A source without pairs leaves the destination's in place.
    if (src->numKVP > 0 && src->kvps != nullptr) {
        const kvsList from{src->numKVP, src->kvps};
        const kvsList copy = copyKvsList(&from);
        if (copy.kvs == nullptr)
            return;
        // Frees the old pairs only now that the copy exists; the new array then passes to dst,
        // which owns it from here on.
        freeJRusagePairs(dst);
        dst->numKVP = copy.numkvs;
        dst->kvps = copy.kvs;
    }
}

int mergeJUsage(jRusage *dst, const jRusage *src) {
    if (dst == nullptr || src == nullptr)
        return 0;
    // Counts read first: merging a record into itself adds nothing to its
    // lists, and the sums are taken from the values before the merge.
    const int srcPgids = src->npgids;
    const int srcPids = src->npids;
    const jRusage before = *src;

    // Builds a union: groups 10 and 20 merged with 20 and 30 give 10, 20 and 30. Each source entry
    // is also compared with those just added, so duplicates within the source are added once.
    for (int i = 0; i < srcPgids && src->pgid != nullptr; i++) {
        const std::int32_t pg = src->pgid[i];
        bool found = false;
        for (int j = 0; j < dst->npgids && !found; j++) found = dst->pgid[j] == pg;
        if (found)
            continue;
        auto *grown = static_cast<std::int32_t *>(std::realloc(
            dst->pgid, sizeof(std::int32_t) * static_cast<std::size_t>(dst->npgids + 1)));
        // The old list is still in dst. Groups added before the failure stay, but the sums below
        // have not been changed.
        if (grown == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", "mergeJUsage", "realloc");
            return -1;
        }
        dst->pgid = grown;
        dst->pgid[dst->npgids++] = pg;
    }

    for (int i = 0; i < srcPids && src->pidInfo != nullptr; i++) {
        const pidInfoEnt ent = src->pidInfo[i];
        bool found = false;
        // Entries are matched by pid alone. For a process both records know, the entry in dst is
        // kept and the source's other fields are ignored.
        for (int j = 0; j < dst->npids && !found; j++) found = dst->pidInfo[j].pid == ent.pid;
        if (found)
            continue;
        auto *grown = static_cast<pidInfoEnt *>(std::realloc(
            dst->pidInfo, sizeof(pidInfoEnt) * static_cast<std::size_t>(dst->npids + 1)));
        if (grown == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", "mergeJUsage", "realloc");
            return -1;
        }
        dst->pidInfo = grown;
        dst->pidInfo[dst->npids++] = ent;
    }

    // Done last, after both lists have succeeded, so a return of -1 means that no usage was added.
    // Merging a record into itself doubles these numbers.
    dst->mem += before.mem;
    dst->swap += before.swap;
    dst->utime += before.utime;
    dst->stime += before.stime;
    dst->nthreads += before.nthreads;
    return 0;
}

kvsList copyKvsList(const kvsList *src) {
    kvsList copy{0, nullptr};
    if (src == nullptr || src->numkvs <= 0 || src->kvs == nullptr)
        return copy;
    copy.kvs =
        static_cast<keyVal *>(std::calloc(static_cast<std::size_t>(src->numkvs), sizeof(keyVal)));
    if (copy.kvs == nullptr)
        return copy;
    // The count is set before the texts are copied so that kvsFree covers the whole array on
    // failure; entries not yet reached are zeroed.
    copy.numkvs = src->numkvs;
    for (int i = 0; i < src->numkvs; i++) {
        copy.kvs[i].key = putstr_(src->kvs[i].key);
        copy.kvs[i].value = putstr_(src->kvs[i].value);
        if (copy.kvs[i].key == nullptr || copy.kvs[i].value == nullptr) {
            kvsFree(&copy);
            return kvsList{0, nullptr};
        }
    }
    return copy;
}

int copyJobInfoSubmitPart(submitJobReq *dst, const submitJobReq *src) {
    if (dst == nullptr || src == nullptr)
        return -1;
    // Numbers, option words and the two limit arrays as they stand; every
    // pointer is then replaced by a copy of its own (or null).
    *dst = *src;
    // A failure is noted but does not stop the copying. Returning early would leave pointers of
    // src in dst, and freeing dst would then free the source's data. After -1 the caller can
    // release the partial copy with freeJobInfoSubmitPart.
    bool ok = true;
    for (const submitReqText &text : kSubmitReqTexts) {
        const char *from = src->*text.member;
        char *&to = dst->*text.member;
        switch (text.inJobRecord) {
            case submitTextCopy::orEmpty:
                to = putstr_(from);
                ok = ok && to != nullptr;
                break;
            // An unset text stays null and counts as success; only a set text that could not be
            // copied is a failure.
            case submitTextCopy::whenSet:
                to = from != nullptr ? putstr_(from) : nullptr;
                ok = ok && (from == nullptr || to != nullptr);
                break;
            // The pointer taken over by the assignment above must be cleared, or both records
            // would hold the same text.
            case submitTextCopy::heldApart:
                to = nullptr;
                break;
        }
    }

    dst->askedHosts = dupStrArray(src->numAskedHosts, src->askedHosts);
    dst->numAskedHosts = dst->askedHosts != nullptr ? src->numAskedHosts : 0;
    // A null copy is a failure only when there was something to copy: 3 hosts and a null result
    // clear ok, while 0 hosts do not. The lists below follow the same rule.
    ok =
        ok && (dst->askedHosts != nullptr || src->numAskedHosts <= 0 || src->askedHosts == nullptr);

    dst->askedClusters = dupStrArray(src->numAskedClusters, src->askedClusters);
    dst->numAskedClusters = dst->askedClusters != nullptr ? src->numAskedClusters : 0;
    ok = ok && (dst->askedClusters != nullptr || src->numAskedClusters <= 0 ||
                src->askedClusters == nullptr);

    dst->excludeUsrGroups = dupStrArray(src->numExcludeUsrGroups, src->excludeUsrGroups);
    dst->numExcludeUsrGroups = dst->excludeUsrGroups != nullptr ? src->numExcludeUsrGroups : 0;
    ok = ok && (dst->excludeUsrGroups != nullptr || src->numExcludeUsrGroups <= 0 ||
                src->excludeUsrGroups == nullptr);

    dst->xf = dupStrStrIntArray(src->nxf, src->xf);
    dst->nxf = dst->xf != nullptr ? src->nxf : 0;
    ok = ok && (dst->xf != nullptr || src->nxf <= 0 || src->xf == nullptr);

    dst->submitExt = copyIdValueList(src->submitExt);
    // This list has no count to consult, so a null result for a source that is set is the sign of
    // failure.
    ok = ok && (dst->submitExt != nullptr || src->submitExt == nullptr);
    return ok ? 0 : -1;
}

void copyStinFile(stinFile **dst, const stinFile *src, int count) {
    if (dst == nullptr)
        return;
    *dst = nullptr;
    if (count <= 0 || src == nullptr)
        return;
    auto *copy =
        static_cast<stinFile *>(std::calloc(static_cast<std::size_t>(count), sizeof(stinFile)));
    if (copy == nullptr) {
        // The routine returns nothing, so a caller sees this failure only as a null *dst.
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "copyStinFile", "calloc");
        return;
    }
    for (int i = 0; i < count; i++) {
        copy[i] = src[i];
        copy[i].host = putstr_(src[i].host);
        copy[i].name = putstr_(src[i].name);
        copy[i].hash = putstr_(src[i].hash);
    }
    *dst = copy;
}

int dupStinFileArray(stinFile **dst, const stinFile *src, int count) {
    if (dst == nullptr || src == nullptr || count < 0)
        return -1;
    // *dst is not written for an empty list or on failure, so the caller must set it beforehand if
    // it reads it afterwards.
    if (count == 0)
        return 0;
    auto *copy =
        static_cast<stinFile *>(std::calloc(static_cast<std::size_t>(count), sizeof(stinFile)));
    if (copy == nullptr)
        return -1;
    for (int i = 0; i < count; i++) {
        copy[i].options = src[i].options;
        copy[i].size = src[i].size;
        copy[i].modifyTime = src[i].modifyTime;
        copy[i].host = putstr_(src[i].host);
        copy[i].name = putstr_(src[i].name);
        copy[i].hash = putstr_(src[i].hash);
        // All or nothing: one missing text discards every entry made so far, including the
        // half-made entry i. The zeroed block makes freeing its missing texts harmless.
        if (copy[i].host == nullptr || copy[i].name == nullptr || copy[i].hash == nullptr) {
            for (int j = 0; j <= i; j++) {
                std::free(copy[j].host);
                std::free(copy[j].name);
                std::free(copy[j].hash);
            }
            std::free(copy);
            return -1;
        }
    }
    *dst = copy;
    return count;
}

int expandRmtJobCtrlRange(rmtJobCtrlRec *dst, const rmtJobCtrlRangeRec *src) {
    if (dst == nullptr || src == nullptr)
        return -1;
    // Cleared first so that freeRmtJobCtrl can run after a failure at any point. Anything dst
    // owned before is lost, so it must come in empty.
    std::memset(dst, 0, sizeof(*dst));
    dst->rmtCluster = putstr_(src->rmtCluster);
    dst->rmtJobCtrlId = putstr_(src->rmtJobCtrlId);
    // The tests run from left to right and stop at the first failure; lists not yet expanded are
    // still null when the record is freed.
    if (dst->rmtCluster == nullptr || dst->rmtJobCtrlId == nullptr ||
        expandRanges(src->numSuccJobId, src->succJobIdArray, &dst->succJobIdArray,
                     &dst->numSuccJobId) != 0 ||
        expandRanges(src->numFailJobId, src->failJobIdArray, &dst->failJobIdArray,
                     &dst->numFailJobId) != 0) {
        freeRmtJobCtrl(dst);
        return -1;
    }
    // One zeroed slot for each failed ID after expansion, not for each range: a single entry
    // covering 1 to 5 with step 1 gives 5 slots.
    if (dst->numFailJobId > 0) {
        dst->failReason = static_cast<std::int32_t *>(
            std::calloc(static_cast<std::size_t>(dst->numFailJobId), sizeof(std::int32_t)));
        if (dst->failReason == nullptr) {
            freeRmtJobCtrl(dst);
            return -1;
        }
    }
    return 0;
}

// ---- Reservation extension lists ----

namespace {

// A copy of a text that may be null; false when memory runs out.
bool dupOptionalText(const char *text, char **out) {
    *out = text != nullptr ? strdup(text) : nullptr;
    // A null text counts as a successful copy, so false means only that strdup failed.
    return text == nullptr || *out != nullptr;
}

}  // namespace

int copyRsvExtInfo(PKVPs *dst, const PKVPs *src) {
    if (dst == nullptr || src == nullptr)
        return 0;
    // Frees what dst holds, so dst must be initialized and must not be the same record as src. The
    // result is 1 for success and 0 for failure, unlike the 0 and -1 of the other record copies.
    freePKVPs(dst);
    time_t now = time(nullptr);
    char stamp[64];
    if (ctime_r(&now, stamp) == nullptr)
        stamp[0] = '\0';
    // ctime_r ends its text with a newline, which is cut off here. The text stored in dst is the
    // time of this copy; the source's own text is not carried over.
    stamp[std::strcspn(stamp, "\n")] = '\0';
    dst->text = strdup(stamp);
    if (dst->text == nullptr)
        return 0;
    // A source without entries still succeeds, with the time stamp as the only content.
    if (src->count <= 0 || src->entries == nullptr)
        return 1;
    dst->entries =
        static_cast<PKVP *>(std::calloc(static_cast<std::size_t>(src->count), sizeof(PKVP)));
    if (dst->entries == nullptr) {
        freePKVPs(dst);
        return 0;
    }
    // Set before the loop so that freePKVPs releases the entries already filled when a later text
    // fails; the rest are null from calloc.
    dst->count = src->count;
    for (int i = 0; i < src->count; i++) {
        const PKVP &from = src->entries[i];
        PKVP &to = dst->entries[i];
        if (!dupOptionalText(from.key, &to.key) || !dupOptionalText(from.value, &to.value) ||
            !dupOptionalText(from.extra, &to.extra)) {
            freePKVPs(dst);
            return 0;
        }
    }
    return 1;
}
