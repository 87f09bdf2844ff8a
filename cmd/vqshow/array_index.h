// Job-array index lists of the command's job arguments ("1234[1-10:2,15]"),
// range chains, ordering job IDs array by array and compressing index
// sequences into ranges.
#pragma once

#include <cstdint>

#include "baselib/runtime/idx_expr.h"
#include "baselib/runtime/linked_list.h"
#include "batchlib/events/index_ranges.h"

// One range of a range list built by addJobIdToRangeList.
struct idxRangeEntry {
    listEntry links;  // first, so the list links it
    int start;
    int end;
    int step;
};

// The bracketed index list of a job argument, from its first '['.  Null
// without a '[' (no message), or null after printing the reason on standard
// error: "<arg>: Bad job array index list.\n" for a list the grammar refuses,
// a range message for a node out of range.  The chain belongs to the caller
// (freeIdxList).  A "%limit" after the brackets is ignored.  This is the
// command's form; the batch library's job-name check has its own arguments.
idxRangeNode *parseJobArrayIndex(const char *arg);

// Frees every node of a chain; null is allowed.
void freeIdxList(idxRangeNode *list);

// Reorders ids in place: job numbers ascending and, within an array, indexes
// ascending.  0, or -1 when memory runs out (the array may then be partly
// rewritten).  The value -1 counts as job number -1 without index.
int sortJobIdsByArray(std::int64_t *ids, int count);

// Adds the index of a job ID to the range list *list ("Array index range
// List", made on first use; the caller frees it with listDestroy).  Indexes
// are expected ascending.  0, or -1 when memory runs out ("calloc" reported
// with perror).
int addJobIdToRangeList(std::int64_t jobId, linkedList **list);

// Fills rec from a range list: indexRangeCnt and three arrays that the caller
// frees.  Returns 0 (-1 when memory runs out; the record is then empty).
int rangeListToIndexRangeList(indexRangeList *rec, linkedList *list);
