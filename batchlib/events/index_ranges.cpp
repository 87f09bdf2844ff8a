/*
 * Converts index range lists, and the remote job-control records built on them, between event-line
 * text and memory, and copies both. Reading goes count first, then storage sized from that count,
 * then the numbers, with one cursor moving forward through the line and diagnostics placed
 * relative to eventLineStart. A list's three arrays are either separate allocations or parts of
 * one block owned by indexRangeStart. Nothing in the list records which layout it has, so callers
 * must keep allocation, copy and release to the same one. The entries of range records use
 * separate arrays.
 */
#include "batchlib/events/index_ranges.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// The most ranges the rest of the text can hold: each takes three numbers
// behind a blank, six characters at least.
bool idxRangeCountFits(const char *text, int count) {
    // The cursor may already stand past the first blank, so n ranges need only 6n - 1 characters,
    // and the + 1 makes up for the one lost in the division. "1 2 1" has five characters: 5 / 6 +
    // 1 = 1, so one range is accepted. The count must be positive, as a negative one would turn
    // huge in the cast.
    return static_cast<std::size_t>(count) <= std::strlen(text) / 6 + 1;
}

// Reads the count of a list and, when positive, checks it against the text.
// A count refused for its value is reported where it begins.
int idxRangeReadCount(char **cursor, int *count) {
    int used = 0;
    const char *at = *cursor;
    int rc = evReadNumbers(cursor, "%s offset[%d:%d] indexRangeCnt", 1, "%d%n", count, &used);
    if (rc != 0)
        return rc;
    // Counts of 0 or less pass through as valid; the callers treat them as an empty list.
    if (*count > 0 && !idxRangeCountFits(*cursor, *count)) {
        // The offset is one-based: a count starting at index 40 of the line is reported as 41.
        // This needs the text being read to lie in the line eventLineStart points to.
        eventErrAppend("%s offset[%d:%d] indexRangeCnt", static_cast<int>(at - eventLineStart) + 1,
                       2);
        return ZJQE_EVENT_FORMAT;
    }
    return 0;
}

// Reads the ranges of a list whose storage is allocated.  fmtRange makes the
// diagnostic of range j: its three %d take j, and "%%s offset[%%d:%%d]"
// stands for the group's prefix.
int idxRangeReadRanges(char **cursor, indexRangeList *list, const char *fmtRange) {
    char diag[512];
    // The arrays must hold indexRangeCnt items before this runs. After a failure the ranges
    // already read stay stored and the others keep the zeros of their allocation.
    for (int j = 0; j < list->indexRangeCnt; ++j) {
        // The result is itself a format. For j = 2 it reads "%s offset[%d:%d]: indexRangeStart[2]
        // ...", the doubled percent signs having become single ones for evReadNumbers to fill.
        std::snprintf(diag, sizeof diag, fmtRange, j, j, j);
        int used = 0;
        const int rc = evReadNumbers(cursor, diag, 3, "%d%d%d%n", &list->indexRangeStart[j],
                                     &list->indexRangeEnd[j], &list->indexRangeStep[j], &used);
        if (rc != 0)
            return rc;
    }
    return 0;
}

// The storage to take for count items of a range record, each at least
// perItem characters of the rest of the line: the count itself, or, for a
// count the text cannot hold, one item more than it can.  Reading then stops
// with the diagnostic of the first item that is missing, and nothing is
// allocated beyond what the line could describe.
int rmtRangeRoom(int count, const char *text, std::size_t perItem) {
    // With 12 characters left and perItem 4 the room is 12 / 4 + 2 = 5, so a count of 1000 becomes
    // 5 while a count of 3 stays 3. Callers pass positive counts only, which the unsigned
    // comparison below relies on.
    const std::size_t room = std::strlen(text) / perItem + 2;
    return static_cast<std::size_t>(count) < room ? count : static_cast<int>(room);
}

const char kIdxRangeDiag[] =
    "%%s offset[%%d:%%d]: indexRangeStart[%d] indexRangeEnd[%d] indexRangeStep[%d]";

}  // namespace

// Old pointers are overwritten without being freed, so the list must not own arrays when this is
// called. A count of 0 or less returns before the pointers are touched.
int allocIdxRangeArrays(indexRangeList *list) {
    if (list->indexRangeCnt <= 0)
        return 0;
    const std::size_t n = static_cast<std::size_t>(list->indexRangeCnt);
    int *start = static_cast<int *>(std::calloc(n, sizeof(int)));
    int *end = static_cast<int *>(std::calloc(n, sizeof(int)));
    int *step = static_cast<int *>(std::calloc(n, sizeof(int)));
    // Freeing null does nothing, so one branch covers whichever of the three failed. The count is
    // left alone; a caller that must not keep a positive count beside null arrays resets it, as
    // rmtRangeReadEntries does.
    if (!start || !end || !step) {
        std::free(start);
        std::free(end);
        std::free(step);
        list->indexRangeStart = list->indexRangeEnd = list->indexRangeStep = nullptr;
        return ZJQE_NO_MEM;
    }
    list->indexRangeStart = start;
    list->indexRangeEnd = end;
    list->indexRangeStep = step;
    return 0;
}

int allocIdxRangeBlock(indexRangeList *list) {
    if (list->indexRangeCnt <= 0)
        return 0;
    const std::size_t n = static_cast<std::size_t>(list->indexRangeCnt);
    int *block = static_cast<int *>(std::calloc(3 * n, sizeof(int)));
    if (!block) {
        list->indexRangeStart = list->indexRangeEnd = list->indexRangeStep = nullptr;
        return ZJQE_NO_MEM;
    }
    // Only indexRangeStart may be passed to free; the other two point inside its block. For n = 2
    // the starts are items 0 and 1, the ends 2 and 3, the steps 4 and 5.
    list->indexRangeStart = block;
    list->indexRangeEnd = block + n;
    list->indexRangeStep = block + 2 * n;
    return 0;
}

int readIdxRangeList(char **cursor, indexRangeList *list) {
    int count = 0;
    int rc = idxRangeReadCount(cursor, &count);
    if (rc != 0)
        return rc;
    // Stored only after the count was accepted, so a refused count leaves the list unchanged. If a
    // later range fails, the count and arrays stay for the caller to release.
    list->indexRangeCnt = count;
    if (count <= 0)
        return 0;
    rc = allocIdxRangeArrays(list);
    if (rc != 0)
        return rc;
    return idxRangeReadRanges(cursor, list, kIdxRangeDiag);
}

int readIdxRangeListLen(const char *text, indexRangeList *list, int *consumed) {
    *consumed = 0;
    // The shared readers advance a char pointer, so they get a local one and the caller's position
    // does not move.
    char *cursor = const_cast<char *>(text);
    // Every exit after this point goes through finish, so *consumed is also set on failure. For "
    // 1 1 5 1 0" the list takes 8 characters, the cursor stops at 9 behind the blank, and 8 is
    // reported.
    auto finish = [&](int rc) {
        // The conversions move past one blank after each number: the last
        // such blank is not part of the list.
        int n = static_cast<int>(cursor - text);
        // The n > 0 test keeps cursor[-1] from reading before the text. When the last number ends
        // the line there is no blank to give back, and n stays as it is.
        if (n > 0 && !std::isdigit(static_cast<unsigned char>(cursor[-1])))
            --n;
        *consumed = n;
        return rc;
    };
    int count = 0;
    int rc = idxRangeReadCount(&cursor, &count);
    if (rc != 0)
        return finish(rc);
    list->indexRangeCnt = count;
    if (count <= 0)
        return finish(0);
    rc = allocIdxRangeBlock(list);
    if (rc != 0)
        return finish(rc);
    return finish(idxRangeReadRanges(&cursor, list, kIdxRangeDiag));
}

int writeIdxRangeList(FILE *fp, const indexRangeList *list) {
    if (!fp || !list || std::fprintf(fp, " %d", list->indexRangeCnt) < 0)
        return ZJQE_SYS_CALL;
    // The count is already written by now, so a failure here leaves part of the list in the
    // output. A count of 0 or less is written with no ranges after it.
    for (int j = 0; j < list->indexRangeCnt; ++j) {
        if (!list->indexRangeStart || !list->indexRangeEnd || !list->indexRangeStep ||
            std::fprintf(fp, " %d %d %d", list->indexRangeStart[j], list->indexRangeEnd[j],
                         list->indexRangeStep[j]) < 0)
            return ZJQE_SYS_CALL;
    }
    return 0;
}

int copyIdxRangeList(indexRangeList *dst, const indexRangeList *src) {
    if (!dst || !src)
        return -1;
    dst->indexRangeCnt = src->indexRangeCnt;
    if (src->indexRangeCnt <= 0)
        return 0;
    // A positive count without storage is copied as an empty list and counts as success.
    if (!src->indexRangeStart) {
        dst->indexRangeCnt = 0;
        return 0;
    }
    // dst receives a new block without its old one being freed, so it must not own one on entry.
    const int rc = allocIdxRangeBlock(dst);
    if (rc != 0) {
        dst->indexRangeCnt = 0;
        return rc;
    }
    // One copy moves all three parts because both blocks have the same layout and count: 2 ranges
    // are 6 ints. The source must be in block form, since with separate arrays this would read
    // beyond the first.
    std::memcpy(dst->indexRangeStart, src->indexRangeStart,
                3 * static_cast<std::size_t>(src->indexRangeCnt) * sizeof(int));
    return 0;
}

void freeIdxRangeBlock(indexRangeList *list) {
    if (!list)
        return;
    // The block is freed only while the count is positive, so the count must not be emptied before
    // this call. Clearing the pointers makes a second call harmless.
    if (list->indexRangeCnt > 0 && list->indexRangeStart)
        std::free(list->indexRangeStart);
    list->indexRangeStart = list->indexRangeEnd = list->indexRangeStep = nullptr;
}

namespace {

// Reads the entries of one side of a range record into a new array; side
// names it in the diagnostics ("succJobIdArray" or "failJobIdArray").
int rmtRangeReadEntries(char **cursor, const char *side, int count, rangeJobId **out,
                        std::int32_t **reasons) {
    *out =
        static_cast<rangeJobId *>(std::calloc(static_cast<std::size_t>(count), sizeof(rangeJobId)));
    // Only the failed side passes reasons; its array runs parallel to the entries, item i
    // belonging to entry i.
    if (reasons)
        *reasons = static_cast<std::int32_t *>(
            std::calloc(static_cast<std::size_t>(count), sizeof(std::int32_t)));
    // Both results are already stored through the caller's pointers, so whichever allocation
    // succeeded stays with the record.
    if (!*out || (reasons && !*reasons))
        return ZJQE_NO_MEM;
    char diag[512];
    char rangeDiag[512];
    for (int i = 0; i < count; ++i) {
        rangeJobId &ent = (*out)[i];
        std::snprintf(diag, sizeof diag,
                      "%%s offset[%%d:%%d]: outRecord->%s[%d].baseID "
                      "outRecord->%s[%d].arrayIndex.indexRangeCnt",
                      side, i, side, i);
        int used = 0;
        const char *at = *cursor;
        int rc = evReadNumbers(cursor, diag, 2, "%d%d%n", &ent.baseID,
                               &ent.arrayIndex.indexRangeCnt, &used);
        if (rc != 0)
            return rc;
        const int ranges = ent.arrayIndex.indexRangeCnt;
        // The count is lowered to the storage that will be taken, while ranges keeps the number
        // from the line. A claim of 500 ranges with 20 characters left becomes 20 / 6 + 2 = 5.
        if (ranges > 0)
            ent.arrayIndex.indexRangeCnt = rmtRangeRoom(ranges, *cursor, 6);
        rc = allocIdxRangeArrays(&ent.arrayIndex);
        if (rc != 0) {
            // Keeps the entry consistent: no arrays, therefore no ranges to walk.
            ent.arrayIndex.indexRangeCnt = 0;
            return rc;
        }
        // The range names carry the entry index and then the range index.
        std::snprintf(
            rangeDiag, sizeof rangeDiag,
            "%%%%s offset[%%%%d:%%%%d]: outRecord->%s[%d].arrayIndex.indexRangeStart[%%d] "
            "outRecord->%s[%d].arrayIndex.indexRangeEnd[%%d] "
            "outRecord->%s[%d].arrayIndex.indexRangeStep[%%d]",
            side, i, side, i, side, i);
        // rangeDiag still goes through two formattings: its "%%s" becomes "%s" when the range
        // index is filled in, and evReadNumbers fills the rest.
        rc = idxRangeReadRanges(cursor, &ent.arrayIndex, rangeDiag);
        if (rc != 0)
            return rc;
        if (ent.arrayIndex.indexRangeCnt < ranges) {  // never reached: the room is too large
            eventErrAppend(diag, static_cast<int>(at - eventLineStart) + 1, 2);
            return ZJQE_EVENT_FORMAT;
        }
        // The reason stands after the entry's ranges on the line, so it can only be read once they
        // are consumed. diag is reused here, after its last use for the entry's own numbers.
        if (reasons) {
            std::snprintf(diag, sizeof diag, "%%s offset[%%d:%%d] failReason[%d]", i);
            rc = evReadNumbers(cursor, diag, 1, "%d%n", &(*reasons)[i], &used);
            if (rc != 0)
                return rc;
        }
    }
    return 0;
}

}  // namespace

int readRmtJobCtrlRange(char **cursor, rmtJobCtrlRangeRec *rec) {
    evScratch scratch{nullptr, 0, nullptr, nullptr};
    int rc = evReadString(cursor, &scratch, "rmtCluster", &rec->rmtCluster);
    if (rc == 0)
        rc = evReadString(cursor, &scratch, "rmtJobCtrlId", &rec->rmtJobCtrlId);
    // Runs before the result is tested, so the scratch shared by both strings is released on
    // failure too.
    evScratchFree(&scratch);
    if (rc != 0)
        return rc;
    int used = 0;
    int n = 0;
    const char *at = *cursor;
    rc = evReadNumbers(cursor, "%s offset[%d:%d] numSuccJobId", 1, "%d%n", &n, &used);
    if (rc != 0)
        return rc;
    // An entry takes two numbers at least, four characters with its blank.
    rec->numSuccJobId = n > 0 ? rmtRangeRoom(n, *cursor, 4) : n;
    // n keeps the number from the line and numSuccJobId the number of entries allocated: 900 with
    // 30 characters left gives 30 / 4 + 2 = 9.
    if (n > 0) {
        rc = rmtRangeReadEntries(cursor, "succJobIdArray", rec->numSuccJobId, &rec->succJobIdArray,
                                 nullptr);
        if (rc != 0) {
            // The count survives a failure halfway, because the entries not reached are zeroed and
            // can be walked like the others. Only a missing array forces it to 0.
            if (!rec->succJobIdArray)
                rec->numSuccJobId = 0;
            return rc;
        }
        if (rec->numSuccJobId < n) {  // never reached: the room is too large
            eventErrAppend("%s offset[%d:%d] numSuccJobId",
                           static_cast<int>(at - eventLineStart) + 1, 2);
            return ZJQE_EVENT_FORMAT;
        }
    }
    at = *cursor;
    // The failed count is read even when there were no succeeded entries, as the line carries both
    // counts.
    rc = evReadNumbers(cursor, "%s offset[%d:%d] numFailJobId", 1, "%d%n", &n, &used);
    if (rc != 0)
        return rc;
    // A failed entry adds its reason: three numbers, six characters.
    rec->numFailJobId = n > 0 ? rmtRangeRoom(n, *cursor, 6) : n;
    if (n > 0) {
        rc = rmtRangeReadEntries(cursor, "failJobIdArray", rec->numFailJobId, &rec->failJobIdArray,
                                 &rec->failReason);
        // Both parallel arrays must exist for the count to stand; a failure while reading the
        // entries keeps it.
        if (rc != 0 && (!rec->failJobIdArray || !rec->failReason))
            rec->numFailJobId = 0;
        if (rc == 0 && rec->numFailJobId < n) {  // never reached: the room is too large
            eventErrAppend("%s offset[%d:%d] numFailJobId",
                           static_cast<int>(at - eventLineStart) + 1, 2);
            return ZJQE_EVENT_FORMAT;
        }
        return rc;
    }
    return 0;
}

namespace {

int rmtRangeWriteEntry(FILE *fp, const rangeJobId &ent) {
    if (std::fprintf(fp, " %d %d", ent.baseID, ent.arrayIndex.indexRangeCnt) < 0)
        return ZJQE_SYS_CALL;
    const indexRangeList &r = ent.arrayIndex;
    for (int j = 0; j < r.indexRangeCnt; ++j) {
        if (!r.indexRangeStart || !r.indexRangeEnd || !r.indexRangeStep ||
            std::fprintf(fp, " %d %d %d", r.indexRangeStart[j], r.indexRangeEnd[j],
                         r.indexRangeStep[j]) < 0)
            return ZJQE_SYS_CALL;
    }
    return 0;
}

}  // namespace

int writeRmtJobCtrlRange(FILE *fp, const rmtJobCtrlRangeRec *rec) {
    // The order of the conditions is the order of the fields on the line, and the first failure
    // stops the writing. No line end is written by this function.
    if (!fp || !rec || writeQuotedStr(fp, rec->rmtCluster) != 0 ||
        writeQuotedStr(fp, rec->rmtJobCtrlId) != 0 ||
        std::fprintf(fp, " %d", rec->numSuccJobId) < 0)
        return ZJQE_SYS_CALL;
    for (int i = 0; i < rec->numSuccJobId; ++i)
        if (!rec->succJobIdArray || rmtRangeWriteEntry(fp, rec->succJobIdArray[i]) != 0)
            return ZJQE_SYS_CALL;
    if (std::fprintf(fp, " %d", rec->numFailJobId) < 0)
        return ZJQE_SYS_CALL;
    // Each reason directly follows its entry's ranges, matching the order in which
    // rmtRangeReadEntries takes them.
    for (int i = 0; i < rec->numFailJobId; ++i)
        if (!rec->failJobIdArray || !rec->failReason ||
            rmtRangeWriteEntry(fp, rec->failJobIdArray[i]) != 0 ||
            std::fprintf(fp, " %d", rec->failReason[i]) < 0)
            return ZJQE_SYS_CALL;
    return 0;
}

namespace {

int rmtRangeCopyEntries(int count, const rangeJobId *src, rangeJobId **dst) {
    // *dst is not touched here, so it must already be null. The caller settles the count for an
    // absent source beforehand, since this reports success for it.
    if (count <= 0 || !src)
        return 0;
    *dst =
        static_cast<rangeJobId *>(std::calloc(static_cast<std::size_t>(count), sizeof(rangeJobId)));
    if (!*dst)
        return ZJQE_NO_MEM;
    for (int i = 0; i < count; ++i) {
        rangeJobId &to = (*dst)[i];
        const rangeJobId &from = src[i];
        to.baseID = from.baseID;
        to.arrayIndex.indexRangeCnt = from.arrayIndex.indexRangeCnt;
        if (to.arrayIndex.indexRangeCnt <= 0)
            continue;
        // An entry with incomplete arrays keeps its baseID and is copied without ranges.
        if (!from.arrayIndex.indexRangeStart || !from.arrayIndex.indexRangeEnd ||
            !from.arrayIndex.indexRangeStep) {
            to.arrayIndex.indexRangeCnt = 0;
            continue;
        }
        if (allocIdxRangeArrays(&to.arrayIndex) != 0) {
            // The entries after this one are still zeroed, so the partly filled array can be
            // walked to its full count.
            to.arrayIndex.indexRangeCnt = 0;
            return ZJQE_NO_MEM;
        }
        // Each array is copied through its own pointer, so the source entry may have either
        // layout.
        const std::size_t bytes =
            static_cast<std::size_t>(to.arrayIndex.indexRangeCnt) * sizeof(int);
        std::memcpy(to.arrayIndex.indexRangeStart, from.arrayIndex.indexRangeStart, bytes);
        std::memcpy(to.arrayIndex.indexRangeEnd, from.arrayIndex.indexRangeEnd, bytes);
        std::memcpy(to.arrayIndex.indexRangeStep, from.arrayIndex.indexRangeStep, bytes);
    }
    return 0;
}

}  // namespace

int copyRmtJobCtrlRange(rmtJobCtrlRangeRec *dst, const rmtJobCtrlRangeRec *src) {
    // A missing record means nothing to copy and gives 0, unlike copyIdxRangeList, which returns
    // -1.
    if (!dst || !src)
        return 0;
    dst->rmtCluster = putstr_(src->rmtCluster ? src->rmtCluster : "");
    dst->rmtJobCtrlId = putstr_(src->rmtJobCtrlId ? src->rmtJobCtrlId : "");
    if (!dst->rmtCluster || !dst->rmtJobCtrlId)
        return ZJQE_NO_MEM;
    // A positive count without its arrays copies as no entries.
    dst->numSuccJobId = src->numSuccJobId > 0 && !src->succJobIdArray ? 0 : src->numSuccJobId;
    if (rmtRangeCopyEntries(dst->numSuccJobId, src->succJobIdArray, &dst->succJobIdArray) != 0) {
        // A partly copied array keeps its count so that its entries can still be released.
        if (!dst->succJobIdArray)
            dst->numSuccJobId = 0;
        return ZJQE_NO_MEM;
    }
    const bool failPresent = src->failJobIdArray && src->failReason;
    // A failed side lacking either array is dropped whole: 3 entries without reasons become 0.
    // Counts of 0 or less are copied unchanged.
    dst->numFailJobId = src->numFailJobId > 0 && !failPresent ? 0 : src->numFailJobId;
    if (dst->numFailJobId <= 0)
        return 0;
    dst->failReason = static_cast<std::int32_t *>(
        std::calloc(static_cast<std::size_t>(dst->numFailJobId), sizeof(std::int32_t)));
    if (!dst->failReason ||
        rmtRangeCopyEntries(dst->numFailJobId, src->failJobIdArray, &dst->failJobIdArray) != 0) {
        // Without an entry array the reasons are given up too, so the two exist together or not at
        // all. This also covers a failed reason allocation, as the destination began zeroed and
        // freeing null does nothing.
        if (!dst->failJobIdArray) {
            std::free(dst->failReason);
            dst->failReason = nullptr;
            dst->numFailJobId = 0;
        }
        return ZJQE_NO_MEM;
    }
    // Reached only when all entries were copied; after a failure halfway the reasons kept in dst
    // are zeros.
    std::memcpy(dst->failReason, src->failReason,
                static_cast<std::size_t>(dst->numFailJobId) * sizeof(std::int32_t));
    return 0;
}
