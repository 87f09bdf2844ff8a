// Job-array index lists of the command's job arguments, range chains,
// ordering job IDs array by array and compressing index sequences.
#include "cmd/vqshow/array_index.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <vector>

#include "baselib/runtime/expr_scan.h"
#include "baselib/runtime/text.h"
#include "batchlib/records/id_lists.h"

namespace {

// Index and job number of a job ID; the value -1 is job number -1 without
// index.
int indexOf(std::int64_t id) {
    // Stays 0 unless unpackJobId64 stores something, and sortJobIdsByArray reads 0 as "no index".
    int index = 0;
    unpackJobId64(id, nullptr, &index);
    return index;
}

int jobNumberOf(std::int64_t id) {
    return jobIdNumber(id);
}

std::int64_t makeJobId(int jobNumber, int index) {
    std::int64_t id = 0;
    packJobId64(&id, jobNumber, index);
    return id;
}

}  // namespace

// Scans the argument from its first '[' on and hands the resulting chain to the caller. Null has
// two meanings: no bracket at all, which is silent, or a refused list, whose reason is already on
// standard error. A caller that must tell them apart has to look for the '[' itself.
idxRangeNode *parseJobArrayIndex(const char *arg) {
    const char *open = mbStrChr(arg, '[');
    if (open == nullptr)
        return nullptr;

    idxRangeNode *chain = nullptr;
    int limit = 0;
    // The scanner keeps its input outside this function, so it has to be pointed at the bracket
    // before parseIdxExpr runs.
    lexSetInput(open);
    if (parseIdxExpr(&chain, &limit) != 0) {
        // A failed parse may leave nodes behind in chain, so they are freed here. The error kind
        // then decides between the memory message and the bad-list message.
        freeIdxList(chain);
        if (idxParseErrKind == IDX_ERR_NOMEM)
            std::fprintf(stderr, "%s: %s() failed.", "parseJobArrayIndex", "malloc");
        else
            std::fprintf(stderr, "%s: Bad job array index list.\n", arg);
        return nullptr;
    }

    // The grammar already refuses these; a chain that slips through is not
    // walked by the callers.
    for (const idxRangeNode *n = chain; n != nullptr; n = n->next) {
        // The order of the tests picks the message: 7-3 is reported as an invalid range, 0-5 as an
        // index out of range, and 1-9 with step 0 as a bad step. A good node takes the continue,
        // so the code below the chain of tests is reached for a bad node only.
        if (n->end < n->start)
            std::fprintf(stderr, "%d-%d: %s.\n", n->start, n->end, "Job Array index invalid range");
        else if (n->start < 1)
            std::fprintf(stderr, "%d: %s.\n", n->start, "Job Array index out of valid range");
        else if (n->end < 1)
            std::fprintf(stderr, "%d: %s.\n", n->end, "Job Array index out of valid range");
        else if (n->step < 1)
            std::fprintf(stderr, "%d: %s.\n", n->step, "Job Array index step out of valid range");
        else
            continue;
        freeIdxList(chain);
        return nullptr;
    }
    return chain;
}

void freeIdxList(idxRangeNode *list) {
    while (list != nullptr) {
        // The link is read before the node is freed, since it is gone afterwards.
        idxRangeNode *next = list->next;
        std::free(list);
        list = next;
    }
}

// Groups the IDs by job number, then writes them back over the input. For example 12[3], 7, 12[1],
// 12 becomes 7, 12, 12[1], 12[3]. Duplicates survive, because plain IDs are counted and indexes
// are all kept. A null array or a count of 0 or less is a success with nothing done.
int sortJobIdsByArray(std::int64_t *ids, int count) {
    if (ids == nullptr || count <= 0)
        return 0;
    try {
        // Per job number: how often it came without index, and its indexes.
        struct jobGroup {
            int plain = 0;
            std::vector<int> indexes;
        };
        // The ordered map yields job numbers ascending, so only the indexes need a sort of their
        // own.
        std::map<int, jobGroup> jobs;
        for (int i = 0; i < count; i++) {
            jobGroup &g = jobs[jobNumberOf(ids[i])];
            int index = indexOf(ids[i]);
            if (index == 0)
                g.plain++;
            else
                g.indexes.push_back(index);
        }
        // A job given both plain and as elements keeps its plain IDs first,
        // so the result holds exactly the input's IDs.
        int out = 0;
        for (auto &[jobNumber, g] : jobs) {
            // The value -1 is written back literally rather than packed again from job number -1.
            for (int k = 0; k < g.plain; k++)
                ids[out++] = jobNumber == -1 ? -1 : makeJobId(jobNumber, 0);
            std::sort(g.indexes.begin(), g.indexes.end());
            for (int index : g.indexes) ids[out++] = makeJobId(jobNumber, index);
        }
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

namespace {

// Adds a one-index range at the back of the list, which then holds the entry. Null means no
// memory, already reported.
idxRangeEntry *appendIdxRange(linkedList *list, int index) {
    auto *ent = static_cast<idxRangeEntry *>(std::calloc(1, sizeof(idxRangeEntry)));
    if (ent == nullptr) {
        std::perror("calloc");
        return nullptr;
    }
    ent->start = ent->end = index;
    ent->step = 1;
    listInsertEntryAtBack(list, &ent->links);
    return ent;
}

}  // namespace

// Compresses greedily, looking at the last range only. Indexes 1, 3, 5, 6 give 1-1, then 1-3:2,
// then 1-5:2, and 6 starts a new range because 7 was expected. A repeated or smaller index also
// starts a new range.
int addJobIdToRangeList(std::int64_t jobId, linkedList **list) {
    int index = indexOf(jobId);
    if (*list == nullptr) {
        *list = listCreate("Array index range List");
        if (*list == nullptr) {
            std::perror("calloc");
            return -1;
        }
    }
    listEntry *back = listGetBackEntry(*list);
    if (back == nullptr)
        return appendIdxRange(*list, index) ? 0 : -1;

    // The cast holds because links is the first member of idxRangeEntry.
    auto *last = reinterpret_cast<idxRangeEntry *>(back);
    // A single index has no step yet, so the second index fixes it: 4 followed by 9 becomes 4-9
    // with step 5.
    if (last->start == last->end && index > last->end) {
        last->step = index - last->start;
        last->end = index;
        return 0;
    }
    // The sum is formed in long long so that an end near the int maximum cannot overflow.
    if (last->start != last->end && static_cast<long long>(last->end) + last->step == index) {
        last->end = index;
        return 0;
    }
    return appendIdxRange(*list, index) ? 0 : -1;
}

int rangeListToIndexRangeList(indexRangeList *rec, linkedList *list) {
    // The record is emptied first, so an empty list and a failed allocation both leave it with
    // count 0 and null arrays.
    rec->indexRangeCnt = 0;
    rec->indexRangeStart = rec->indexRangeEnd = rec->indexRangeStep = nullptr;
    int count = list ? list->numEnts : 0;
    if (count <= 0)
        return 0;
    int *start = static_cast<int *>(std::calloc(count, sizeof(int)));
    int *end = static_cast<int *>(std::calloc(count, sizeof(int)));
    int *step = static_cast<int *>(std::calloc(count, sizeof(int)));
    if (start == nullptr || end == nullptr || step == nullptr) {
        std::free(start);
        std::free(end);
        std::free(step);
        return -1;
    }
    int i = 0;
    // The list is circular and its header ends the walk. The test on i keeps the writes inside the
    // arrays should numEnts be smaller than the real length.
    for (listEntry *e = list->forw; e != reinterpret_cast<listEntry *>(list) && i < count;
         e = e->forw, i++) {
        auto *r = reinterpret_cast<idxRangeEntry *>(e);
        start[i] = r->start;
        end[i] = r->end;
        step[i] = r->step;
    }
    rec->indexRangeCnt = i;
    rec->indexRangeStart = start;
    rec->indexRangeEnd = end;
    rec->indexRangeStep = step;
    return 0;
}
