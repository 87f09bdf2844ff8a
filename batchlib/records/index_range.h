// Ranges of job-array indexes (first index, last index, step) as event
// records and the command's range conversion hold them.
#pragma once

// Three parallel arrays of indexRangeCnt values; range i is element i of
// each.  A count of 0 or less owns no storage.  The holder decides the
// storage form: three allocations (separate form) or one allocation of
// 3 x indexRangeCnt values with indexRangeEnd and indexRangeStep pointing
// into it (block form, released through indexRangeStart).
struct indexRangeList {
    int indexRangeCnt;
    int *indexRangeStart;
    int *indexRangeEnd;
    int *indexRangeStep;
};
