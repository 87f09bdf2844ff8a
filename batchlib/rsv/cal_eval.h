// Calendar evaluation: the ascending list of the days an expression tree
// names inside a window of dates, and a calendar's day-to-day status.
//
// Lists come from the date pool of batchlib/rsv/cal_date_list.h and belong
// to the caller, who gives them back with dateListFree.  For one thread at a
// time.
#pragma once

#include "batchlib/rsv/cal_date_list.h"
#include "batchlib/rsv/cal_expr.h"

// The month (counted from 0) in which a fiscal year starts: fiscal year Y
// runs from 1 August of Y - 1 to 31 July of Y.
constexpr int calFiscalStartMonth = 7;

// A span of dates inside one evaluation: the year or month item kind it came
// from, its first and last date.
struct calRangeNode {
    int kind;
    int first;
    int last;
    calRangeNode *next;
};

// The days of the tree within [first, last]; null when there are none, and
// with calParseErrno 7 when memory ran out.
dateList *calEvalExpr(int first, int last, const calExprNode *tree);
// The number of days of the tree within [first, last], with *dates a new
// ascending int array of them (the caller frees it), or null when there are
// none; 0 with calParseErrno 7 when memory runs out.
int calEvalDates(const calExprNode *tree, int first, int last, int **dates);
// The entry's days in its window, 1 January of the year before today's to
// 31 December two years after it (*first and *last get the window); null
// for an entry of status -1.
dateList *calEvalWindow(calEntry *entry, int *first, int *last);
// Sets the entry's status (1 when today is one of its days, else 0), its
// last active day before today and its next one after today (0 when none)
// from the window of the date's year; nothing for an entry of status -1.
void calUpdateStatus(calEntry *entry, int date);
// Looks for today in the list: *today is today's date number when listed,
// else 0; *lastBefore the latest listed date before today (0: none);
// *nextAfter the first after today (INT_MAX: none).  Returns the last date
// looked at (0 for an empty list).
int calFindToday(const dateList *list, int *lastBefore, int *today, int *nextAfter);

// The entry with one more reference; null for null or an entry of status -1.
calEntry *calEntryRef(calEntry *entry);
// Frees the entry's three texts, its tree and the entry.
void calEntryFree(calEntry *entry);
