/*
 * Converts shared pieces of event records between text and memory. Host lists are shortened on
 * writing, when the option is set, and expanded again on reading, with the entry form "count*name"
 * as the contract between the two directions. The job-control codec reads its counts before the
 * arrays they size, and its writer keeps the same order. Arrays of strings are built so that
 * freeLogStrList can release them, with null slots allowed, and the occupy-request functions serve
 * as callbacks of a generic list.
 */
#include "batchlib/events/event_codecs.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/text.h"
#include "baselib/runtime/units.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_write.h"
#include "batchlib/records/zjq_errno.h"

// The count must not exceed the slots of the array. A count of 0 or less frees the array alone.
void freeLogStrList(int count, char **array) {
    if (!array)
        return;
    for (int i = 0; i < count; ++i) std::free(array[i]);
    std::free(array);
}

// The outputs are cleared before the arguments are checked, so the caller may look at them after
// any result. A result of 0 without an array means that the original list is to be used.
int compressLogHostList(int count, char **names, int *resCount, char ***resArray) {
    if (resCount)
        *resCount = 0;
    if (resArray)
        *resArray = nullptr;
    if (count < 0 || (count > 0 && !names) || !resCount || !resArray)
        return -1;
    if (count == 0 || !(eventLogOptions & EVENT_LOG_SHORT_HOSTS))
        return 0;
    try {
        // Distinct names in order of first appearance, with their counts.
        std::unordered_map<std::string_view, int> index;
        // The keys are views into the caller's strings, not copies, so the names must stay
        // unchanged while the map is in use.
        index.reserve(static_cast<std::size_t>(count));
        std::vector<std::pair<const char *, int>> distinct;
        for (int i = 0; i < count; ++i) {
            // Null names are left out of the joined list, and this alone makes it shorter than the
            // input.
            if (!names[i])
                continue;
            // The map holds each name's position in distinct, and try_emplace leaves the position
            // of a known name alone. The names a, b, a, a give (a, 3) and (b, 1), written as "3*a"
            // and "b".
            auto [it, added] = index.try_emplace(names[i], static_cast<int>(distinct.size()));
            if (added)
                distinct.emplace_back(names[i], 1);
            else
                ++distinct[static_cast<std::size_t>(it->second)].second;
        }
        // As many distinct names as entries means no repeats and no nulls, so there is nothing to
        // shorten.
        if (static_cast<int>(distinct.size()) == count)
            return 0;
        // The extra slot keeps the size above 0 when all the names were null; the caller then
        // still gets an array, which stands for an empty list.
        auto **array = static_cast<char **>(std::calloc(distinct.size() + 1, sizeof(char *)));
        if (!array)
            return -1;
        for (std::size_t i = 0; i < distinct.size(); ++i) {
            const auto &[name, n] = distinct[i];
            array[i] = n == 1 ? putstr_(name) : strdup(textPrintf("%d*%s", n, name).c_str());
            if (!array[i]) {
                // Only the i strings before the failed one exist. The outputs have not been set
                // yet, so they stay cleared.
                freeLogStrList(static_cast<int>(i), array);
                return -1;
            }
        }
        *resCount = static_cast<int>(distinct.size());
        *resArray = array;
        return 0;
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

int writeLogHostList(FILE *fp, int count, char **names) {
    if (!fp || count < 0 || (count > 0 && !names))
        return -1;
    int joinedCount = 0;
    char **joined = nullptr;
    // A failed joining does not fail the write: the list goes out in its long form.
    if (compressLogHostList(count, names, &joinedCount, &joined) != 0 || !joined)
        joinedCount = 0;
    const int n = joined ? joinedCount : count;
    char **list = joined ? joined : names;
    int rc = std::fprintf(fp, " %d", n) < 0 ? -1 : 0;
    for (int i = 0; rc == 0 && i < n; ++i) rc = writeQuotedStr(fp, list[i]);
    // Frees only the joined list; when there is none the call does nothing, and the caller's names
    // are left alone.
    freeLogStrList(joinedCount, joined);
    return rc;
}

namespace {

// The repeat count of a "<n>*<name>" entry and where its name starts, or 0.
std::int64_t evCodecsRepeat(const char *entry, const char **name) {
    // Works on a copy because the text is cut at the star. The copy holds at most 511 characters,
    // but the returned name points into the entry itself and so is not shortened. For "3*hostA"
    // the copy becomes "3", the result is 3 and the name starts at entry + 2.
    char work[512];
    std::size_t len = std::strlen(entry);
    if (len > sizeof work - 1)
        len = sizeof work - 1;
    std::memcpy(work, entry, len);
    work[len] = '\0';
    char *star = mbStrChr(work, '*');
    // Entries such as "*a" and "3*" have no count or no name and are treated as ordinary names; so
    // are "x*a" and "0*a" by the checks below.
    if (!star || star == work || star[1] == '\0')
        return 0;
    *star = '\0';
    if (!isInt64Str(work))
        return 0;
    const std::int64_t n = strToInt64(work);
    if (n <= 0)
        return 0;
    *name = entry + (star - work) + 1;
    return n;
}

}  // namespace

// Builds the new list completely before giving up the old one, so that a failure can simply
// discard the new one and leave the caller's list and count as they were.
int expandLogHostList(std::int32_t *count, char ***list) {
    if (!count || *count < 0 || !list || (*count > 0 && !*list))
        return ZJQE_BAD_ARG;
    if (*count == 0 || !versionAbove(5.1))
        return 0;
    const int old = *count;
    char **in = *list;
    std::size_t cap = static_cast<std::size_t>(old);
    auto **out = static_cast<char **>(std::calloc(cap, sizeof(char *)));
    if (!out)
        return ZJQE_NO_MEM;
    std::size_t used = 0;
    auto add = [&](const char *name) {
        // The limit is tested for each copy, so an entry "2000000*h" stops after 1048576 names
        // instead of allocating for the full count.
        if (used >= static_cast<std::size_t>(EVENT_HOST_LIST_MAX))
            return false;
        if (used == cap) {
            std::size_t grown = cap * 2;
            if (grown > static_cast<std::size_t>(EVENT_HOST_LIST_MAX))
                grown = EVENT_HOST_LIST_MAX;
            // The result goes into a second pointer, because a failed realloc leaves the old block
            // alive and it still has to be freed through out.
            auto **bigger = static_cast<char **>(std::realloc(out, grown * sizeof(char *)));
            if (!bigger)
                return false;
            // realloc does not clear what it adds, and slots beyond the last name must read as
            // null.
            std::memset(bigger + cap, 0, (grown - cap) * sizeof(char *));
            out = bigger;
            cap = grown;
        }
        out[used] = putstr_(name);
        if (!out[used])
            return false;
        ++used;
        return true;
    };
    for (int i = 0; i < old; ++i) {
        if (!in[i])
            continue;
        const char *name = nullptr;
        const std::int64_t repeat = evCodecsRepeat(in[i], &name);
        bool ok = true;
        if (repeat > 0) {
            // The low 32 bits of the count, read as a signed number.
            const auto copies = static_cast<std::int32_t>(static_cast<std::uint32_t>(repeat));
            for (std::int32_t k = 0; ok && k < copies; ++k) ok = add(name);
        } else {
            ok = add(in[i]);
        }
        if (!ok) {
            // Releases only the names added so far; the input list has not been touched.
            freeLogStrList(static_cast<int>(used), out);
            return ZJQE_NO_MEM;
        }
    }
    // The old strings can go only now, since the names being copied pointed into them. The count
    // never shrinks: a null entry followed by "a" gives one name but keeps the count 2, with a
    // null second slot.
    freeLogStrList(old, in);
    *list = out;
    *count = static_cast<std::int32_t>(used > static_cast<std::size_t>(old) ? used : old);
    return 0;
}

int readRmtJobCtrl(char **cursor, rmtJobCtrlRec *rec) {
    // Starts out empty so that done can free it on every way out, whatever has been read by then.
    evScratch scratch{nullptr, 0};
    auto done = [&](int rc) {
        evScratchFree(&scratch);
        return rc;
    };
    int rc = evReadString(cursor, &scratch, "rmtCluster", &rec->rmtCluster);
    if (rc != 0)
        return done(rc);
    rc = evReadString(cursor, &scratch, "rmtJobCtrlId", &rec->rmtJobCtrlId);
    if (rc != 0)
        return done(rc);
    int used = 0;
    int n = 0;
    rc = evReadNumbers(cursor, "%s offset[%d:%d] numSuccJobId", 1, "%d%n", &n, &used);
    if (rc != 0)
        return done(rc);
    // No more ids can follow than the rest of the line holds (each takes two
    // characters at least): a larger count allocates only that much.
    auto room = [&](std::size_t perItem) { return std::strlen(*cursor) / perItem + 1; };
    rec->numSuccJobId = 0;
    if (n > 0) {
        // With a count of 50 and " 7 8" left on the line, 4 / 2 + 1 = 3 slots are made.
        const std::size_t slots = std::min<std::size_t>(static_cast<std::size_t>(n), room(2));
        rec->succJobIdArray = static_cast<std::int64_t *>(std::calloc(slots, sizeof(std::int64_t)));
        if (!rec->succJobIdArray)
            return done(ZJQE_NO_MEM);
        // Set before the ids are read, so after a failure the count gives the size of the array,
        // and the ids not reached are 0.
        rec->numSuccJobId = static_cast<std::int32_t>(slots);
        char diag[96];
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            std::snprintf(diag, sizeof diag, "%%s offset[%%d:%%d] succJobIdArray[%zu]", i);
            long long id = 0;
            rc = evReadNumbers(cursor, diag, 1, "%lld%n", &id, &used);
            // Whatever code the number reader gave, the caller sees a format error for a bad list
            // element.
            if (rc != 0 || i >= slots)  // the id past the room never reads
                return done(ZJQE_EVENT_FORMAT);
            rec->succJobIdArray[i] = id;
        }
    }
    rc = evReadNumbers(cursor, "%s offset[%d:%d] numFailJobId", 1, "%d%n", &n, &used);
    if (rc != 0)
        return done(rc);
    rec->numFailJobId = 0;
    if (n > 0) {
        // An id and its reason take at least four characters with their blanks, so the remaining
        // text is divided by 4. The text is measured anew here, after the first list.
        const std::size_t slots = std::min<std::size_t>(static_cast<std::size_t>(n), room(4));
        rec->failJobIdArray = static_cast<std::int64_t *>(std::calloc(slots, sizeof(std::int64_t)));
        // Both arrays hang on the record before they are tested, so if just one was allocated, the
        // record's release can still find it.
        rec->failReason = static_cast<std::int32_t *>(std::calloc(slots, sizeof(std::int32_t)));
        if (!rec->failJobIdArray || !rec->failReason)
            return done(ZJQE_NO_MEM);
        rec->numFailJobId = static_cast<std::int32_t>(slots);
        char diag[112];
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            std::snprintf(diag, sizeof diag,
                          "%%s offset[%%d:%%d]: failJobIdArray[%zu] failReason[%zu]", i, i);
            long long id = 0;
            int reason = 0;
            rc = evReadNumbers(cursor, diag, 2, "%lld%d%n", &id, &reason, &used);
            if (rc != 0 || i >= slots)
                return done(ZJQE_EVENT_FORMAT);
            rec->failJobIdArray[i] = id;
            rec->failReason[i] = reason;
        }
    }
    return done(0);
}

// A positive count with a missing array gives 54, but the count and the fields before it have been
// written by then.
int writeRmtJobCtrl(FILE *fp, const rmtJobCtrlRec *rec) {
    if (!fp || !rec || writeQuotedStr(fp, rec->rmtCluster) != 0 ||
        writeQuotedStr(fp, rec->rmtJobCtrlId) != 0 ||
        std::fprintf(fp, " %d", rec->numSuccJobId) < 0)
        return ZJQE_SYS_CALL;
    for (int i = 0; i < rec->numSuccJobId; ++i)
        if (!rec->succJobIdArray ||
            std::fprintf(fp, " %lld", static_cast<long long>(rec->succJobIdArray[i])) < 0)
            return ZJQE_SYS_CALL;
    if (std::fprintf(fp, " %d", rec->numFailJobId) < 0)
        return ZJQE_SYS_CALL;
    for (int i = 0; i < rec->numFailJobId; ++i)
        if (!rec->failJobIdArray || !rec->failReason ||
            std::fprintf(fp, " %lld %d", static_cast<long long>(rec->failJobIdArray[i]),
                         rec->failReason[i]) < 0)
            return ZJQE_SYS_CALL;
    return 0;
}

void freeOccupyReqEnt(void *entry) {
    auto *e = static_cast<occupyReqEnt *>(entry);
    if (!e)
        return;
    std::free(e->execCluster);
    freeLogStrList(e->numOccupyHosts, e->occupyHosts);
    std::free(e);
}

// Both the mode and, in mode 0, the key are numbers carried in pointers and must not be
// dereferenced. The result follows strcmp, with 0 for a match, so a missing entry or cluster name
// answers 1.
int matchOccupyReqEnt(void *key, void *entry, void *mode) {
    const auto *e = static_cast<const occupyReqEnt *>(entry);
    switch (reinterpret_cast<std::intptr_t>(mode)) {
        case 0: {
            if (!e)
                return 1;
            const auto low = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key)));
            return e->execJid == low ? 0 : 1;
        }
        case 1:
            if (!e || !e->execCluster || !key)
                return 1;
            return std::strcmp(static_cast<const char *>(key), e->execCluster);
        default:
            return 1;
    }
}
