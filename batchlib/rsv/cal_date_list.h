// Ascending lists of date numbers over one process-wide pool of nodes.
//
// Nodes come from the pool (dateNodeNew) and go back to it (dateListFree);
// the pool never gives them back to the system.  For one thread at a time.
// Every routine that takes a list and returns one consumes the list it was
// given: the caller keeps only the result.
#pragma once

// One date of a list.
struct dateList {
    int date;
    dateList *next;
};

// The pool's free nodes.
extern dateList *datePool;

// A zero-filled node from the pool (allocated when the pool is empty), or
// null when memory runs out.
dateList *dateNodeNew();
// Puts every node of the list back on the pool.
void dateListFree(dateList *list);

// The union of a and b, each date once; b's nodes are taken into the result
// or go back to the pool.  Never fails.
dateList *dateListUnion(dateList *a, dateList *b);
// The dates of a that are also in b; b and a's removed nodes go to the pool.
dateList *dateListIntersect(dateList *a, dateList *b);
// The dates of a that are not in b; b and a's removed nodes go to the pool.
dateList *dateListDiff(dateList *a, dateList *b);
// The list with the date in its place (unchanged when present); null when
// memory runs out, and the list is then still the caller's.
dateList *dateListInsert(int date, dateList *list);
// The list without the date.
dateList *dateListRemove(int date, dateList *list);
// The part of the list within [first, last]; the rest goes to the pool.
dateList *dateListClip(int first, int last, dateList *list);
// A copy of the list (the list stays the caller's); null for an empty list
// and, with calParseErrno 7, when memory runs out.
dateList *dateListCopy(const dateList *list);
// The number of dates.
int dateListCount(const dateList *list);
// The n-th date counted from 1; 0 when n < 1 or beyond the end.
int dateListNth(const dateList *list, int n);
// 1 when both lists hold the same dates in the same order, else 0.
int dateListEqual(const dateList *a, const dateList *b);
