// Parses the input as a calendar expression and evaluates it, as a
// day:hour:minute text, or as a time-of-day list.  First byte: the parser.
// An expression's payload is cut at NUL bytes: the parts before the last
// (at most four) are calendars of user1 named c0, c1@user1, c2@SYS and c3,
// which the calendar lookup hook finds as a hosting program would (one not
// read yet is found with no days; one that did not parse is invalid), and
// the last part is the expression.  The expression is evaluated over a
// year; each calendar over its window and for its status today, which must
// agree with each other.  Every reference taken must be given back.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "baselib/runtime/expr_scan.h"
#include "batchlib/rsv/cal_dates.h"
#include "batchlib/rsv/cal_eval.h"
#include "batchlib/rsv/cal_expr.h"
#include "fuzz/fuzz_input.h"

namespace {

// 2025-01-15 12:00 UTC, a Wednesday.
std::time_t calFuzzClock() {
    return 1736942400;
}

constexpr int kCalendars = 4;
const char *const kCalendarNames[kCalendars] = {"c0", "c1@user1", "c2@SYS", "c3"};

// The calendars of the current input; those not given are null.
calEntry *calendars[kCalendars];

calEntry *findCalendar(const char *ref) {
    for (calEntry *cal : calendars)
        if (cal != nullptr && std::strcmp(cal->name, ref) == 0)
            return cal;
    return nullptr;
}

void giveBackCalendar(calEntry *cal) {
    if (cal != nullptr)
        --cal->refCount;
}

// An explicit date range far from the window makes the evaluation walk every
// month and week between: correct but slow, so such trees are not evaluated,
// nor trees that reach one through a calendar.
bool calFuzzQuick(const calExprNode *n, int depth = 0) {
    if (n == nullptr || depth > kCalendars)
        return true;
    switch (n->kind) {
        case CAL_NODE_PATTERN: {
            const auto *p = static_cast<const calPattern *>(n->first);
            if (p == nullptr)
                return true;
            for (const calYearItem *y = p->years; y; y = y->next)
                if (y->kind == CAL_YEAR_DATES && y->range && y->range->start < 19000001)
                    return false;
            for (const calDayItem *d = p->days; d; d = d->next)
                if (d->kind == CAL_DAY_CALENDAR && d->cal != nullptr &&
                    !calFuzzQuick(d->cal->tree, depth + 1))
                    return false;
            return true;
        }
        case CAL_NODE_NOT:
            return calFuzzQuick(static_cast<const calExprNode *>(n->first), depth);
        case CAL_NODE_AND:
        case CAL_NODE_OR:
            return calFuzzQuick(static_cast<const calExprNode *>(n->first), depth) &&
                   calFuzzQuick(static_cast<const calExprNode *>(n->second), depth);
        default:
            return true;
    }
}

// A calendar's days over its window, ascending and inside it, and its
// status today as the same days give it.
void checkCalendar(calEntry *cal) {
    int first = 0, last = 0;
    dateList *days = calEvalWindow(cal, &first, &last);
    const int today = calToday();
    int before = 0, after = 0;
    bool listed = false;
    for (const dateList *d = days; d != nullptr; d = d->next) {
        if (d->date < first || d->date > last || (d->next != nullptr && d->next->date <= d->date))
            __builtin_trap();
        if (d->date < today)
            before = d->date;
        listed = listed || d->date == today;
        if (d->date > today && after == 0)
            after = d->date;
    }
    dateListFree(days);
    calUpdateStatus(cal, today);
    if (cal->status != (listed ? 1 : 0) || cal->lastDay != before || cal->nextDay != after)
        __builtin_trap();
}

void evalExpression(const std::string &text) {
    // The calendars, each parsed in turn: a later one is found with no days
    // until it is read.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t cut;
         parts.size() < kCalendars && (cut = text.find('\0', start)) != std::string::npos;
         start = cut + 1)
        parts.push_back(text.substr(start, cut - start));
    const std::string expression = text.substr(start).c_str();
    for (std::size_t i = 0; i < parts.size(); i++) {
        auto *cal = static_cast<calEntry *>(std::calloc(1, sizeof(calEntry)));
        cal->name = strdup(kCalendarNames[i]);
        cal->user = strdup("user1");
        cal->exprText = strdup(parts[i].c_str());
        calendars[i] = cal;
    }
    for (std::size_t i = 0; i < parts.size(); i++) {
        calEntry *cal = calendars[i];
        cal->tree = calParse(cal->exprText, cal->user);
        if (cal->tree == nullptr)
            cal->status = -1;
    }
    calExprNode *tree = calParse(expression.c_str(), "user1");
    if (tree != nullptr && calFuzzQuick(tree)) {
        int *days = nullptr;
        const int n = calEvalDates(tree, 20250001, 20251131, &days);
        for (int i = 1; i < n; ++i)
            if (days[i - 1] >= days[i])
                __builtin_trap();
        std::free(days);
    }
    for (calEntry *cal : calendars)
        if (cal != nullptr && cal->status != -1 && calFuzzQuick(cal->tree))
            checkCalendar(cal);
    // Trees first: they hold references to each other.
    calExprFree(tree);
    for (calEntry *cal : calendars) {
        if (cal == nullptr)
            continue;
        calExprFree(cal->tree);
        cal->tree = nullptr;
    }
    for (calEntry *&cal : calendars) {
        if (cal == nullptr)
            continue;
        if (cal->refCount != 0)
            __builtin_trap();  // a reference taken and never given back
        calEntryFree(cal);
        cal = nullptr;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setenv("TZ", "UTC", 1);
    tzset();
    calSetClock(calFuzzClock);
    calLookupHook = findCalendar;
    calReleaseHook = giveBackCalendar;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const int what = in.take() % 3;
    const std::string text = in.text();
    switch (what) {
        case 0:
            evalExpression(in.text());
            break;
        case 1: {
            std::string copy = text.c_str();
            float minute = 0, hour = 0;
            int day = 0;
            if (parseDayHourMin(copy.data(), &minute, &hour, &day) == 0 &&
                (minute < 0 || minute > 59 || hour < 0 || hour > 23 || day < 0 || day > 7))
                __builtin_trap();
            break;
        }
        case 2: {
            char *name = nullptr;
            int *hours = nullptr, *minutes = nullptr, duration = 0;
            if (parseTimeOfDayList(text.c_str(), &name, &hours, &minutes, &duration) == 0) {
                for (int i = 1; i < hours[0]; ++i)
                    if (hours[i] > hours[i + 1])
                        __builtin_trap();
                std::free(name);
                std::free(hours);
                std::free(minutes);
            }
            break;
        }
    }
    return 0;
}
