// Calendar evaluation over the date pool.
//
// A selector whose step is below 1 selects nothing, so that no walk over a
// selector can loop.  A calendar that refers to itself, directly or through
// others, is caught while it is under evaluation: its days there are none,
// and the cycle is logged.
#include "batchlib/rsv/cal_eval.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "baselib/runtime/expr_scan.h"
#include "baselib/runtime/log.h"
#include "batchlib/rsv/cal_dates.h"

namespace {

// Set when an allocation failed during the evaluation under way.
bool calEvalNoMem = false;
// The calendars whose trees are under evaluation, innermost last.
std::vector<const calEntry *> calEvalActive;

int calYearOfDate(int date) {
    return date / 10000;
}
// Works for the packed form alone: 20250215 / 100 is 202502, and % 100 leaves 2, which is March
// because months count from 0.
int calMonthOfDate(int date) {
    return date / 100 % 100;
}
int calDayOfDate(int date) {
    return date % 100;
}
int calWeekdayOfDate(int date) {
    return calWeekday(calDayOfDate(date), calMonthOfDate(date), calYearOfDate(date));
}
// The last day of the date's month.
int calMonthEndOf(int date) {
    // For 10 February 2024, 20240110, the month length is 29, so the result is 20240129.
    return calDateNum(calYearOfDate(date), calMonthOfDate(date),
                      calMonthDays(calMonthOfDate(date), calYearOfDate(date)));
}
// The first day of the month k months after the date's month.
int calMonthStartAfter(int date, int k) {
    // Counts months from year 0 in 64 bits, so a large k cannot overflow the sum. December 2025
    // with k = 2 gives 2025 * 12 + 11 + 2 = 24313, which splits into year 2026 and month 1:
    // 20260101, 1 February 2026.
    const std::int64_t m =
        static_cast<std::int64_t>(calYearOfDate(date)) * 12 + calMonthOfDate(date) + k;
    return calDateNum(static_cast<int>(m / 12), static_cast<int>(m % 12), 1);
}

// Appends a date at the tail of a list under construction.
bool calAppendDate(dateList ***tail, int date) {
    // tail points at the slot that the next node goes into: the list head at first, then the next
    // member of the last node. An append therefore needs no walk, and dates keep the order in
    // which they are added.
    dateList *node = dateNodeNew();
    if (node == nullptr) {
        calEvalNoMem = true;
        return false;
    }
    node->date = date;
    **tail = node;
    *tail = &node->next;
    return true;
}

// A failure sets calParseErrno and also calEvalNoMem, because the loops over items and ranges
// watch the flag, not the return value, to stop early.
calRangeNode *calRangeNodeNew(int kind, int first, int last, calRangeNode *next) {
    auto *r = static_cast<calRangeNode *>(std::calloc(1, sizeof(calRangeNode)));
    if (r == nullptr) {
        calParseErrno = 7;
        calEvalNoMem = true;
        return nullptr;
    }
    r->kind = kind;
    r->first = first;
    r->last = last;
    r->next = next;
    return r;
}

void calRangeListFree(calRangeNode *r) {
    while (r != nullptr) {
        calRangeNode *next = r->next;
        std::free(r);
        r = next;
    }
}

// Prepends [first, last] to the list when it is not empty.
void calAddRange(calRangeNode **list, int kind, int first, int last) {
    // Inverted spans are normal input here: a date range that starts after the evaluation window
    // has its end cut to the window's last day and so ends before it starts. A failed allocation
    // drops the span, but calEvalNoMem then makes calEvalExpr discard the whole result.
    if (last < first)
        return;
    calRangeNode *r = calRangeNodeNew(kind, first, last, *list);
    if (r != nullptr)
        *list = r;
}

// Calls f(n) for n = start, start + step, ... up to limit, n >= 1.  A step
// below 1 selects nothing.
template <typename F>
void calForSelected(std::int64_t start, std::int64_t limit, std::int64_t step, F f) {
    // Keeps the division below from dividing by zero and the loop from running without advancing.
    if (step < 1)
        return;
    std::int64_t n = start;
    // Jumps to the first selected n that is at least 1 while staying on the step grid. With start
    // = -4 and step = 3, (1 + 4 + 2) / 3 = 2 steps are added, giving n = 2, the same as walking
    // -4, -1, 2.
    if (n < 1)
        n += ((1 - n + step - 1) / step) * step;
    // The counter is 64 bits wide, so adding a step near INT_MAX cannot wrap round and restart the
    // loop.
    for (; n <= limit && !calEvalNoMem; n += step) f(static_cast<int>(n));
}

// Negative selector values count from the end of n elements.
std::int64_t calFromEnd(int v, int n) {
    // With n = 12, -1 becomes 12 and -12 becomes 1, while -13 becomes 0, which lies before the
    // first element. Callers cut an end beyond n back to n, so an end of INT_MAX means up to the
    // last one.
    return v < 0 ? static_cast<std::int64_t>(v) + n + 1 : v;
}

}  // namespace

// Every date of [a, b], built backwards from b so it comes out ascending.
static dateList *calAllDates(int a, int b) {
    dateList *list = nullptr;
    // Steps with calAddDays because date numbers have gaps: the day before 20250101 (1 February)
    // is 20250031 (31 January), not 20250100. When b is before a the result is null without an
    // error.
    for (int d = b; d >= a; d = calAddDays(d, -1)) {
        dateList *node = dateNodeNew();
        if (node == nullptr) {
            calEvalNoMem = true;
            dateListFree(list);
            return nullptr;
        }
        node->date = d;
        node->next = list;
        list = node;
    }
    return list;
}

// The selected elements of the list, counted from 1.
static dateList *calApplySelector(dateList *list, const calRange *sel) {
    // Takes over the list: kept nodes are relinked into the result and the others are given back,
    // so the caller must go on with the returned pointer. Without a selector the list passes
    // through unchanged.
    if (sel == nullptr)
        return list;
    // The length has to be known before the walk, since negative positions count from the end. On
    // five days, a selector from -2 to -1 becomes positions 4 to 5.
    const int n = dateListCount(list);
    const std::int64_t start = calFromEnd(sel->start, n);
    const std::int64_t end = calFromEnd(sel->end, n);
    const std::int64_t limit = end < n ? end : n;
    dateList head{0, nullptr};
    dateList *tail = &head;
    int i = 1;
    while (list != nullptr) {
        dateList *node = list;
        list = list->next;
        // The step test comes first so that the remainder is not taken by zero. A selector 1 to
        // INT_MAX with step 2 keeps positions 1, 3 and 5 of five days.
        const bool keep =
            sel->step >= 1 && i >= start && i <= limit && (i - start) % sel->step == 0;
        ++i;
        if (keep) {
            tail->next = node;
            tail = node;
        } else {
            // Cut off from its successors before it is freed, because dateListFree takes a whole
            // list and the rest is still to be walked.
            node->next = nullptr;
            dateListFree(node);
        }
    }
    // The last kept node may still point at a node that has just been freed, so the end of the
    // result must be set here.
    tail->next = nullptr;
    return head.next;
}

// Declared ahead because evaluation is mutually recursive: a day item may name a calendar, whose
// tree is evaluated by calEvalNode, which comes back to day items through calEvalPattern.
static dateList *calEvalNode(int first, int last, const calExprNode *tree);

// The days of one day item on [a, b].
static dateList *calEvalDayItem(const calDayItem *item, int a, int b) {
    if (b < a)
        return nullptr;
    if (item->kind == CAL_DAY_CALENDAR) {
        const calEntry *cal = item->cal;
        if (cal == nullptr)
            return nullptr;
        // The stack holds the calendars entered through references. calEvalExpr is given a bare
        // tree, so the calendar that owns that tree joins the stack when a reference inside first
        // leads back to it, and the next reference to it is stopped here.
        for (const calEntry *active : calEvalActive) {
            if (active == cal) {
                logMessage(LOG_ERR, "%s: calendar <%s> refers to itself; it names no days here",
                           "calEvalDayItem", item->refText ? item->refText : "");
                return nullptr;
            }
        }
        calEvalActive.push_back(cal);
        dateList *days = calEvalNode(a, b, cal->tree);
        // Popped at once, so the same calendar can be named twice side by side in one expression
        // without counting as a cycle. An empty stack also tells calEvalExpr that its call is the
        // outermost.
        calEvalActive.pop_back();
        // The selector counts the calendar's days inside [a, b], so within a month part a selector
        // of 1 takes the calendar's first day of that month.
        return calApplySelector(days, item->range);
    }
    dateList *list = nullptr;
    dateList **tail = &list;
    // The weekday is computed once and then moved on by one modulo 7 in step with d, which spares
    // a weekday calculation per day.
    int w = calWeekdayOfDate(a);
    for (int d = a; d <= b; d = calAddDays(d, 1), w = (w + 1) % 7) {
        bool take = false;
        // Kinds 0 to 6 are the weekday itself, Sunday being 0. Weekday ranges count from 1
        // instead, hence w + 1 further down: Monday to Friday is stored as 2 to 6.
        if (item->kind >= 0 && item->kind <= 6)
            take = w == item->kind;
        else if (item->kind == CAL_DAY_MONTHDAYS)
            take = item->range && calDayOfDate(d) >= item->range->start &&
                   calDayOfDate(d) <= item->range->end;
        else if (item->kind == CAL_DAY_WEEKDAYS)
            take = item->range && w + 1 >= item->range->start && w + 1 <= item->range->end;
        else if (item->kind == CAL_DAY_DAY || item->kind == CAL_DAY_EVERY)
            take = true;
        if (take && !calAppendDate(&tail, d)) {
            dateListFree(list);
            return nullptr;
        }
    }
    // For these kinds the range has already served as the day test and must not be applied again
    // as a position. Days 10-15 of a month give six dates, and positions 10 to 15 of six would
    // leave nothing.
    if (item->kind == CAL_DAY_MONTHDAYS || item->kind == CAL_DAY_WEEKDAYS ||
        item->kind == CAL_DAY_EVERY)
        return list;
    // Here the range is a position among the days found. Monday with selector 2 on March 2025
    // finds the 3rd, 10th, 17th, 24th and 31st and keeps the 10th.
    return calApplySelector(list, item->range);
}

// The year ranges of the year items (in no particular order).
static calRangeNode *calYearRanges(const calYearItem *items, int first, int last) {
    calRangeNode *ranges = nullptr;
    // One year past the window's last, because a fiscal year begins in the calendar year before
    // its own: a window ending in December 2026 already holds days of fiscal 2027.
    const int lastYear = calYearOfDate(last) + 1;
    auto addYear = [&](int kind, int y, bool fiscal) {
        // Ranges stay whole years even where they stick out of the window, so that month, week and
        // day positions count from the true start of the year; calEvalNode clips the dates later.
        // Fiscal 2025 is 20240701 to 20250631, calendar 2025 is 20250001 to 20251131.
        const int a = fiscal ? calDateNum(y - 1, calFiscalStartMonth, 1) : calDateNum(y, 0, 1);
        const int b = fiscal ? calDateNum(y, calFiscalStartMonth - 1, 31) : calDateNum(y, 11, 31);
        // A year wholly outside the window names no day of it.
        if (b >= first && a <= last)
            calAddRange(&ranges, kind, a, b);
    };
    for (const calYearItem *y = items; y != nullptr && !calEvalNoMem; y = y->next) {
        switch (y->kind) {
            case CAL_YEAR_DATES:
                // The start is kept even when it lies before the window, since weeks and months
                // are counted from it. The end is cut to the window, which also bounds an open
                // range whose end is INT_MAX.
                if (y->range != nullptr)
                    calAddRange(&ranges, y->kind, y->range->start,
                                y->range->end < last ? y->range->end : last);
                break;
            case CAL_YEAR_EVERY:
            case CAL_YEAR_EVERY_FISCAL:
                for (int year = calYearOfDate(first); year <= lastYear && !calEvalNoMem; ++year)
                    addYear(y->kind, year, y->kind == CAL_YEAR_EVERY_FISCAL);
                break;
            case CAL_YEAR_RANGE:
            case CAL_YEAR_FISCAL_RANGE:
                // The limit of lastYear keeps an open range such as "2024-", stored with the end
                // INT_MAX, from walking through billions of years.
                if (y->range != nullptr)
                    calForSelected(y->range->start,
                                   y->range->end < lastYear ? y->range->end : lastYear,
                                   y->range->step, [&](int year) {
                                       addYear(y->kind, year, y->kind == CAL_YEAR_FISCAL_RANGE);
                                   });
                break;
            default:
                break;
        }
    }
    return ranges;
}

// The n1-th to n2-th months of r (counted from r's first month) as one span;
// nothing when r has fewer than n1 months.
static void calNthMonths(calRangeNode **out, int kind, const calRangeNode *r, int months, int n1,
                         int n2) {
    // A last quarter may be short: with 8 months, quarter 3 asks for months 7 to 9 and gets 7 to
    // 8.
    if (n1 < 1 || n1 > months)
        return;
    if (n2 > months)
        n2 = months;
    // The span covers whole calendar months, so for a range starting on 15 March month 1 begins on
    // 1 March. calEvalPattern clips the days before the range's own start.
    const int a = calMonthStartAfter(r->first, n1 - 1);
    const int b = calMonthEndOf(calMonthStartAfter(r->first, n2 - 1));
    calAddRange(out, kind, a, b);
}

// The month ranges of the month items inside one year range.
static calRangeNode *calMonthRanges(const calMonthItem *items, const calRangeNode *r) {
    calRangeNode *out = nullptr;
    // Calendar and fiscal years have fixed counts, so month -1 is the 12th and week -1 the 53rd.
    // Only explicit date ranges have to be measured.
    const int months = r->kind == CAL_YEAR_DATES ? calMonthsSpanned(r->first, r->last) : 12;
    const int weeks = r->kind == CAL_YEAR_DATES ? calWeeksSpanned(r->first, r->last) : 53;
    for (const calMonthItem *m = items; m != nullptr && !calEvalNoMem; m = m->next) {
        const calRange *sel = m->range;
        switch (m->kind) {
            case CAL_MONTH_EVERY:
            case CAL_MONTH_RANGE:
                // Whole calendar months of r whose first day is not after its end.
                for (int k = 0; k < months && !calEvalNoMem; ++k) {
                    const int a = calMonthStartAfter(r->first, k);
                    if (a > r->last)
                        break;
                    bool take = m->kind == CAL_MONTH_EVERY;
                    // Matches the calendar month number, not the position in r. In fiscal 2025,
                    // January is number 1 although it is the sixth month (k = 5), while
                    // CAL_MONTH_MONTHS with selector 1 takes August there.
                    if (!take && sel != nullptr && sel->step >= 1) {
                        const int number = calMonthOfDate(a) + 1;
                        const int limit = sel->end < 12 ? sel->end : 12;
                        take = number >= sel->start && number <= limit &&
                               (number - sel->start) % sel->step == 0;
                    }
                    if (take)
                        calAddRange(&out, m->kind, a, calMonthEndOf(a));
                }
                break;
            case CAL_MONTH_MONTHS: {
                const calRange all{1, months, 1};
                if (sel == nullptr)
                    sel = &all;
                const std::int64_t end = calFromEnd(sel->end, months);
                calForSelected(calFromEnd(sel->start, months), end < months ? end : months,
                               sel->step,
                               [&](int n) { calNthMonths(&out, m->kind, r, months, n, n); });
                break;
            }
            case CAL_MONTH_WEEKS: {
                const calRange all{1, weeks, 1};
                if (sel == nullptr)
                    sel = &all;
                // Week 1 starts on the Sunday on or before r's first day. 1 January 2025 is a
                // Wednesday, so the week starts three days earlier, on 29 December 2024. weekStart
                // and weekNumber move together and must stay a matching pair.
                int weekStart = calAddDays(r->first, -calWeekdayOfDate(r->first));
                int weekNumber = 1;
                const std::int64_t end = calFromEnd(sel->end, weeks);
                calForSelected(calFromEnd(sel->start, weeks), end < weeks ? end : weeks, sel->step,
                               [&](int n) {
                                   // Stepped on from the week before, so a long
                                   // span costs one walk over its days.
                                   weekStart = calAddDays(weekStart, 7 * (n - weekNumber));
                                   weekNumber = n;
                                   calAddRange(&out, m->kind, weekStart, calAddDays(weekStart, 6));
                               });
                break;
            }
            case CAL_MONTH_QUARTERS: {
                // Rounds up so that leftover months form a short last quarter: 12 months give 4, 8
                // months give 3.
                const int quarters = (months + 2) / 3;
                const calRange all{1, quarters, 1};
                if (sel == nullptr)
                    sel = &all;
                const std::int64_t end = calFromEnd(sel->end, quarters);
                calForSelected(
                    calFromEnd(sel->start, quarters), end < quarters ? end : quarters, sel->step,
                    [&](int q) { calNthMonths(&out, m->kind, r, months, 3 * q - 2, 3 * q); });
                break;
            }
            default:
                break;
        }
    }
    return out;
}

// The union over the day items on [a, b].
static dateList *calDayItemsOn(const calDayItem *days, int a, int b) {
    // Each item's selector is applied on [a, b] before the merge, so one item's selection does not
    // shift the positions in another.
    dateList *u = nullptr;
    for (const calDayItem *d = days; d != nullptr && !calEvalNoMem; d = d->next)
        u = dateListUnion(u, calEvalDayItem(d, a, b));
    return u;
}

static dateList *calEvalPattern(int first, int last, const calPattern *p) {
    // Without a year part the whole window acts as a single range, so day positions are counted
    // from the window's first day.
    calRangeNode *years = p->years != nullptr
                              ? calYearRanges(p->years, first, last)
                              : calRangeNodeNew(CAL_YEAR_EVERY, first, last, nullptr);
    dateList *result = nullptr;
    for (const calRangeNode *r = years; r != nullptr && !calEvalNoMem; r = r->next) {
        // Without a month part, day positions count over the whole year range, so "day" with
        // selector -1 is the last day of the year and not of a month.
        if (p->months == nullptr) {
            result = dateListUnion(result, calDayItemsOn(p->days, r->first, r->last));
            continue;
        }
        calRangeNode *months = calMonthRanges(p->months, r);
        dateList *inYear = nullptr;
        for (const calRangeNode *m = months; m != nullptr && !calEvalNoMem; m = m->next)
            inYear = dateListUnion(inYear, calDayItemsOn(p->days, m->first, m->last));
        calRangeListFree(months);
        // Month and week spans may reach outside the year range, as week 1 of 2025 does into
        // December 2024, and those days must go before the years are merged.
        result = dateListUnion(result, dateListClip(r->first, r->last, inYear));
    }
    calRangeListFree(years);
    return result;
}

// Returns a list that the caller owns, with all its dates inside [first, last]. After a memory
// failure it returns null straight away, and calEvalExpr throws away whatever was built.
static dateList *calEvalNode(int first, int last, const calExprNode *tree) {
    if (tree == nullptr || calEvalNoMem)
        return nullptr;
    switch (tree->kind) {
        case CAL_NODE_PATTERN:
            if (tree->first == nullptr)
                return nullptr;
            return dateListClip(
                first, last,
                calEvalPattern(first, last, static_cast<const calPattern *>(tree->first)));
        case CAL_NODE_NOT: {
            // The complement is taken against the window, so '!' names the days of [first, last]
            // that the operand does not.
            dateList *all = calAllDates(first, last);
            return dateListDiff(
                all, calEvalNode(first, last, static_cast<const calExprNode *>(tree->first)));
        }
        case CAL_NODE_AND: {
            dateList *a = calEvalNode(first, last, static_cast<const calExprNode *>(tree->first));
            return dateListIntersect(
                a, calEvalNode(first, last, static_cast<const calExprNode *>(tree->second)));
        }
        case CAL_NODE_OR: {
            dateList *a = calEvalNode(first, last, static_cast<const calExprNode *>(tree->first));
            return dateListUnion(
                a, calEvalNode(first, last, static_cast<const calExprNode *>(tree->second)));
        }
        case CAL_NODE_DATES: {
            // Copied because the result is handed to the caller to relink and free, while the tree
            // must keep its own dates for the next evaluation.
            dateList *copy = dateListCopy(static_cast<const dateList *>(tree->first));
            if (copy == nullptr && tree->first != nullptr)
                calEvalNoMem = true;
            return dateListClip(first, last, copy);
        }
        default:
            return nullptr;
    }
}

dateList *calEvalExpr(int first, int last, const calExprNode *tree) {
    // Only an outermost call clears the memory flag; clearing it in a nested one would hide a
    // failure that has already shortened a list.
    const bool outer = calEvalActive.empty();
    if (outer)
        calEvalNoMem = false;
    dateList *days = calEvalNode(first, last, tree);
    // A list cut short by lack of memory looks like a valid one, so it is given back and the error
    // number set instead.
    if (outer && calEvalNoMem) {
        dateListFree(days);
        calParseErrno = 7;
        return nullptr;
    }
    return days;
}

int calEvalDates(const calExprNode *tree, int first, int last, int **dates) {
    *dates = nullptr;
    // Cleared first so that a 7 found after the evaluation belongs to this call. A return of 0
    // with the number still 0 means that the tree names no day in the window.
    calParseErrno = 0;
    dateList *days = calEvalExpr(first, last, tree);
    if (calParseErrno == 7)
        return 0;
    const int n = dateListCount(days);
    if (n == 0)
        return 0;
    int *out = static_cast<int *>(std::malloc(sizeof(int) * static_cast<std::size_t>(n)));
    if (out == nullptr) {
        dateListFree(days);
        calParseErrno = 7;
        return 0;
    }
    int i = 0;
    for (const dateList *d = days; d != nullptr; d = d->next) out[i++] = d->date;
    dateListFree(days);
    *dates = out;
    return n;
}

namespace {

// The window of the year of a date: 1 January of the year before to
// 31 December two years after.
void calWindowOf(int date, int *first, int *last) {
    // For a date in 2025 the base is 20250000; minus 9999 is 20240001, 1 January 2024, and plus
    // 21131 is 20271131, 31 December 2027.
    const int base = calYearOfDate(date) * 10000;
    *first = base - 9999;
    *last = base + 21131;
}

}  // namespace

dateList *calEvalWindow(calEntry *entry, int *first, int *last) {
    // The window is filled in before the entry is looked at, so the caller gets it even when the
    // result is null.
    calWindowOf(calToday(), first, last);
    if (entry == nullptr || entry->status == -1)
        return nullptr;
    return calEvalExpr(*first, *last, entry->tree);
}

// Relies on ascending order to stop at the first date after today. With 10, 15 and 20 March listed
// and today the 15th, it sets the 10th, 15th and 20th and returns the 20th.
int calFindToday(const dateList *list, int *lastBefore, int *today, int *nextAfter) {
    const int now = calToday();
    *lastBefore = 0;
    *today = 0;
    *nextAfter = INT_MAX;
    int looked = 0;
    for (; list != nullptr; list = list->next) {
        looked = list->date;
        if (list->date < now) {
            *lastBefore = list->date;
        } else if (list->date == now) {
            *today = now;
        } else {
            *nextAfter = list->date;
            break;
        }
    }
    return looked;
}

// The date argument chooses the window and nothing else; whether a day counts as today is decided
// by calFindToday from calToday.
void calUpdateStatus(calEntry *entry, int date) {
    if (entry == nullptr || entry->status == -1)
        return;
    int first = 0, last = 0;
    calWindowOf(date, &first, &last);
    dateList *days = calEvalExpr(first, last, entry->tree);
    int lastBefore = 0, today = 0, nextAfter = 0;
    calFindToday(days, &lastBefore, &today, &nextAfter);
    entry->status = today != 0 ? 1 : 0;
    entry->lastDay = lastBefore;
    // calFindToday marks a missing next day with INT_MAX, while the entry stores 0 for it.
    entry->nextDay = nextAfter == INT_MAX ? 0 : nextAfter;
    dateListFree(days);
}

// The count is raised for the reference handed out, so a null result leaves nothing to release.
calEntry *calEntryRef(calEntry *entry) {
    if (entry == nullptr || entry->status == -1)
        return nullptr;
    ++entry->refCount;
    return entry;
}

// Frees at once without looking at refCount, so references must be settled before the call.
// Freeing the tree also releases the calendars it refers to, through calReleaseHook.
void calEntryFree(calEntry *entry) {
    if (entry == nullptr)
        return;
    std::free(entry->name);
    std::free(entry->user);
    std::free(entry->exprText);
    calExprFree(entry->tree);
    std::free(entry);
}
