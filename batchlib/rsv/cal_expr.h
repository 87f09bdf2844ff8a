// Calendar expressions: the parse tree, the parser and its checks, and the
// time-of-day lists ("8,12:0,30", with an optional calendar name and
// duration).
//
// An expression names a set of days: patterns year:month:day
// ("2025:jan-mar:1", "*:*:fri(-1)", "mon,wed"), explicit dates
// ("(2025/1/5, 2025/1/1)"), references to other calendars, joined by "&&",
// "||" and '!'.  The three operators have one precedence and group to the
// right: a && b || c is a && (b || c) and !a && b is !(a && b).
//
// Not reentrant: the parser runs over the shared expression scanner of
// baselib/runtime/expr_scan.h, one parse at a time in a process.  Errors go to
// calParseErrno and calParseErrText there.
#pragma once

#include "batchlib/rsv/cal_date_list.h"

// A range record: a range of values, or a selector (the n-th to the m-th
// element, every k-th; negative values count from the end).  INT_MAX marks
// an open end or '*'.
struct calRange {
    int start;
    int end;
    int step;
};

// Year item kinds.
constexpr int CAL_YEAR_FISCAL_RANGE = 1;
constexpr int CAL_YEAR_RANGE = 2;
constexpr int CAL_YEAR_EVERY = 3;
constexpr int CAL_YEAR_EVERY_FISCAL = 4;
constexpr int CAL_YEAR_DATES = 5;  // range start and end are date numbers

// Month item kinds.
constexpr int CAL_MONTH_WEEKS = 12;
constexpr int CAL_MONTH_MONTHS = 13;
constexpr int CAL_MONTH_RANGE = 14;  // values 1 to 12
constexpr int CAL_MONTH_EVERY = 15;
constexpr int CAL_MONTH_QUARTERS = 16;

// Day item kinds: 0 (Sunday) to 6 (Saturday) are the weekdays.
constexpr int CAL_DAY_MONTHDAYS = 7;  // days of the month
constexpr int CAL_DAY_WEEKDAYS = 8;   // weekdays 1 (Sunday) to 7 (Saturday)
constexpr int CAL_DAY_DAY = 9;
constexpr int CAL_DAY_EVERY = 10;
constexpr int CAL_DAY_CALENDAR = 11;

// Expression node kinds.
constexpr int CAL_NODE_PATTERN = 0;
constexpr int CAL_NODE_NOT = 1;
constexpr int CAL_NODE_AND = 2;
constexpr int CAL_NODE_OR = 3;
constexpr int CAL_NODE_DATES = 5;

// The room of the parser's state stack: deeper nesting fails with "yacc
// stack overflow".
constexpr int CAL_PARSE_STACK_MAX = 300;

struct calYearItem {
    int kind;
    calRange *range;  // null when the item has none
    calYearItem *next;
};

struct calMonthItem {
    int kind;
    calRange *range;  // null: no selector
    calMonthItem *next;
};

struct calEntry;

struct calDayItem {
    int kind;
    calEntry *cal;    // kind 11: the calendar referred to (one reference held), or null
    char *refText;    // kind 11: the reference as written
    calRange *range;  // range or selector; null: no selector
    calDayItem *next;
};

// A pattern: any of the three may be missing (no years: the whole window,
// no months: the whole of each year).
struct calPattern {
    calYearItem *years;
    calMonthItem *months;
    calDayItem *days;
};

// Kind 0: first is the calPattern; 1: first is the operand; 2 and 3: first
// and second are the operands; 5: first is an ascending dateList.
struct calExprNode {
    int kind;
    void *first;
    void *second;
};

// A calendar of the hosting program.  The library reads it and counts its
// references; the hosting program owns it.
struct calEntry {
    char *name;
    char *user;
    char *exprText;
    int status;   // -1 invalid, 1 today is one of its days, 0 not
    int lastDay;  // the last active day before today (0: none)
    int nextDay;  // the next active day after today (0: none)
    calExprNode *tree;
    int refCount;
};

// Set by the hosting program: finds a calendar by its reference text, and
// takes back a reference (called with null for a reference not resolved).
extern calEntry *(*calLookupHook)(const char *ref);
extern void (*calReleaseHook)(calEntry *cal);

// Parses an expression; user is the name references are also tried with
// ("%s@%s"), may be null.  The tree (free it with calExprFree), or null with
// calParseErrno and calParseErrText set: 1 year, 2 month, 3 day, 4 calendar
// reference, 5 syntax or range error, 7 no memory.
calExprNode *calParse(const char *text, const char *user);
// Frees a tree: references go back through calReleaseHook, date lists to
// the date pool.
void calExprFree(calExprNode *tree);

// The calendar parser over the scanner's input: 0 with the tree in *tree,
// 1 on failure (reported through calParseError, every node freed).
int calExprParse(calExprNode **tree);

// Constructors of the calendar parse: memory of the parse's allocation list;
// null with calParseErrno 7 when it runs out.
calExprNode *calExprNodeNew(int kind, void *first, void *second);
calPattern *calPatternNew(calYearItem *years, calMonthItem *months, calDayItem *days);
calYearItem *calYearItemNew(int kind, calRange *range);
calMonthItem *calMonthItemNew(int kind, calRange *range);
calDayItem *calDayItemNew(int kind, calEntry *cal, char *refText, calRange *range);
calRange *calRangeNew(int start, int end, int step);

// The temporary list of number ranges a number list is read into.
struct calNumRange {
    int start;
    int end;
    calNumRange *next;
};
// One item per range with the checks of their place (linked in reverse
// order); the temporary list is freed.  Null when memory runs out (errno 7).
calDayItem *calDayNumberItems(calNumRange *list);
calMonthItem *calMonthNumberItems(calNumRange *list);
calYearItem *calYearNumberItems(calNumRange *list);
void calFreeTempList(calNumRange *list);

// ---- Time-of-day lists ----

// Most values a list of hours or minutes holds.
constexpr int CAL_TIME_LIST_MAX = 200;

// What the time-of-day parser reads: element 0 of a list is its count, and
// a count of INT_MAX means every value ('*').
struct calTimeList {
    char *name;  // the calendar reference, or null
    int hours[CAL_TIME_LIST_MAX + 1];
    int minutes[CAL_TIME_LIST_MAX + 1];
    int duration;  // minutes
};

// Reads "[calendar:]hours:minutes [\"text\" number [m|h]]".  0 with the
// calendar name (or null), the sorted hour and minute lists (new int arrays,
// element 0 the count) and the duration in minutes (1 without the tail);
// the caller frees the three.  -1 on failure (calParseErrno 7 when memory
// ran out), with the four outputs null and 0.
int parseTimeOfDayList(const char *text, char **name, int **hours, int **minutes, int *duration);
// The time-of-day parser over the scanner's input: 0 with *result filled,
// 1 on failure (reported through calSyntaxError).
int timeListParse(calTimeList *result);
// Copies the counted list src into dest; a count of INT_MAX becomes the n
// values 0 to n - 1.  dest has room for the larger of the two.
void expandTimeList(int *dest, const int *src, int n);
