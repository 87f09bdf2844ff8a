// Calendar evaluation: patterns, operators, explicit dates, references and
// their cycles, the window and status of a calendar, and the date lists.
#include "batchlib/rsv/cal_eval.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/expr_scan.h"
#include "batchlib/rsv/cal_dates.h"
#include "tests/fakes/log_capture.h"

namespace {

std::vector<int> datesOf(const dateList *l) {
    std::vector<int> v;
    for (; l != nullptr; l = l->next) v.push_back(l->date);
    return v;
}

// The head can change with each insertion, hence the reassignment. The caller gets the list and
// has to see to its release.
dateList *listOf(std::initializer_list<int> dates) {
    dateList *l = nullptr;
    for (int d : dates) l = dateListInsert(d, l);
    return l;
}

// The days of the expression in [first, last].
std::vector<int> eval(const char *text, int first, int last) {
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void. The
    // parser's message goes into the failure text.
    calExprNode *tree = calParse(text, nullptr);
    EXPECT_NE(tree, nullptr) << text << ": " << calParseErrText;
    int *days = nullptr;
    const int n = calEvalDates(tree, first, last, &days);
    // The array comes back with its length as the return value, is copied here and then released
    // with free; the tree is released separately.
    std::vector<int> out(days, days + n);
    std::free(days);
    calExprFree(tree);
    return out;
}

TEST(CalEval, PatternsOverAWindow) {
    // Expression texts count months from 1, results from 0: 2025/1/5 is 20250005. Leading fields
    // may be left out, so mon equals *:*:mon. A negative index counts from the end: fri(-1) is the
    // last Friday of each month. Fiscal year 2025 begins in August 2024, so its month(1) gives
    // 20240701.
    struct Case {
        // A bare number is a day of the month, while day(n) counts within the enclosing period:
        // quarter(2):1 gives the 1st of April, May and June, quarter(2):day(1) only 1 April. Week
        // 1 is the one holding 1 January, so in 2025 week(2) starts on Sunday the 5th.
        const char *text;
        // Both ends belong to the window, and it cuts the result without shifting the counting:
        // day(1,-1,10) yields 1, 11, 21 and 31, of which the 31st falls outside a window ending on
        // the 30th. Negation is taken within the window as well.
        int first, last;
        // The days are expected ascending and without duplicates, whatever order the expression
        // has: Monday the 6th matches both sides of mon || 6 and appears once.
        std::vector<int> days;
    } cases[] = {
        {"*:*:mon", 20250001, 20250030, {20250006, 20250013, 20250020, 20250027}},
        {"mon", 20250001, 20250030, {20250006, 20250013, 20250020, 20250027}},
        {"*:*:fri(-1)", 20250001, 20250230, {20250031, 20250128, 20250228}},
        {"yy(2024):feb:29", 20230001, 20261131, {20240129}},
        {"yy(2025):feb:29", 20230001, 20261131, {}},
        {"fy(2025):month(1):1", 20240001, 20261131, {20240701}},
        {"*:quarter(2):day(1)", 20250001, 20261131, {20250301, 20260301}},
        {"*:quarter(2):1", 20250001, 20251131, {20250301, 20250401, 20250501}},
        {"*:quarter(-1):day(1)", 20250001, 20251131, {20250901}},
        {"!(*:*:sat || *:*:sun)",
         20250005,
         20250011,
         {20250006, 20250007, 20250008, 20250009, 20250010}},
        {"*:*:mon || *:*:6", 20250001, 20250010, {20250006}},
        {"(2025/1/5, 2025/1/1)", 20240001, 20261131, {20250001, 20250005}},
        {"(2025/1/5, 2025/1/1)", 20250002, 20261131, {20250005}},
        {"2025:jan-mar:1", 20240001, 20261131, {20250001, 20250101, 20250201}},
        {"*:*:1-3 && *:*:mon-wed", 20250001, 20250030, {20250001}},
        {"*:week(2):sun", 20250001, 20251131, {20250005}},
        {"range(2025/1/30,2025/3/2):*:1", 20240001, 20261131, {20250101, 20250201}},
        {"range(2025/1/30,2025/3/2):month(-1):day(1)", 20240001, 20261131, {20250201}},
        {"*:*:day(1,-1,10)", 20250001, 20250030, {20250001, 20250011, 20250021}},
        {"yy(2020,2030,3):jan:1", 20240001, 20261131, {20260001}},
        {"2024-:dec:25", 20240001, 20251131, {20241125, 20251125}},
        {"fy:aug:1", 20250001, 20251131, {20250701}},
        {"range(2025/1/1,2025/12/31):week(2,-1,26):sun", 20240001, 20261131, {20250005, 20250606}},
    };
    for (const Case &c : cases) EXPECT_EQ(eval(c.text, c.first, c.last), c.days) << c.text;
}

TEST(CalEval, StepsBelowOneSelectNothing) {
    // Such texts parse, so the evaluator has to deal with the step itself; adding 0 or a negative
    // number would never reach the end of the span.
    EXPECT_EQ(eval("*:*:day(1,-1,0)", 20250001, 20250030), std::vector<int>{});
    EXPECT_EQ(eval("*:*:mon(1,-1,-2)", 20250001, 20250030), std::vector<int>{});
    EXPECT_EQ(eval("yy(2024,2026,0):*:1", 20240001, 20261131), std::vector<int>{});
    EXPECT_EQ(eval("*:month(1,12,0):1", 20250001, 20251131), std::vector<int>{});
    EXPECT_EQ(eval("*:week(1,9,-1):1", 20250001, 20251131), std::vector<int>{});
    EXPECT_EQ(eval("*:quarter(1,4,0):1", 20250001, 20251131), std::vector<int>{});
}

calEntry *newEntry(const char *name, const char *expr) {
    // The zeroed memory gives status 0, no references and no tree. The caller parses exprText into
    // tree afterwards, once the entries it names can be looked up.
    auto *e = static_cast<calEntry *>(std::calloc(1, sizeof(calEntry)));
    e->name = strdup(name);
    e->user = strdup("bob");
    e->exprText = strdup(expr);
    return e;
}

std::vector<calEntry *> &entries() {
    // The hooks are plain functions without a context argument, so the entries they search live in
    // one list shared by all tests of the fixture.
    static std::vector<calEntry *> all;
    return all;
}
calEntry *lookupEntry(const char *ref) {
    // The entry is handed out without touching refCount; raising it is left to the library.
    for (calEntry *e : entries())
        if (std::strcmp(e->name, ref) == 0)
            return e;
    return nullptr;
}
// Only the count drops here. An entry is not freed at 0, because TearDown releases the entries.
void releaseEntry(calEntry *e) {
    if (e != nullptr)
        --e->refCount;
}

std::time_t midJanuary2025() {
    return 1736942400;  // 2025-01-15 12:00 UTC, a Wednesday
}

class CalEntryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        before_ = calSetClock(midJanuary2025);
        // The hooks must be in place before a test parses an expression that names a calendar.
        calLookupHook = lookupEntry;
        calReleaseHook = releaseEntry;
    }
    void TearDown() override {
        // Trees first: they hold references to each other.
        for (calEntry *e : entries()) {
            calExprFree(e->tree);
            // Cleared so that calEntryFree does not meet a tree that is already released.
            e->tree = nullptr;
        }
        for (calEntry *e : entries()) calEntryFree(e);
        // The list outlives the test; without this the next one would search freed entries.
        entries().clear();
        // The hooks go last, since releasing the trees may still call the release hook.
        calLookupHook = nullptr;
        calReleaseHook = nullptr;
        calSetClock(before_);
    }
    calClockFn before_ = nullptr;
};

TEST_F(CalEntryTest, ReferencesEvaluateTheirCalendar) {
    calEntry *mondays = newEntry("mondays", "*:*:mon");
    // Listed before parsing, so that TearDown also frees it when the ASSERT below ends the test
    // early.
    entries().push_back(mondays);
    mondays->tree = calParse(mondays->exprText, "bob");
    ASSERT_NE(mondays->tree, nullptr);

    // Without an enclosing month or year the index counts over the window: its last Monday is the
    // 27th.
    EXPECT_EQ(eval("mondays(-1)", 20250001, 20250030), std::vector<int>{20250027});
    EXPECT_EQ(eval("*:feb:mondays", 20250001, 20251131),
              (std::vector<int>{20250103, 20250110, 20250117, 20250124}));
    // Each eval has freed its tree by now, and with it the reference to mondays.
    EXPECT_EQ(mondays->refCount, 0);

    int first = 0, last = 0;
    // The window covers whole years, from the year before the clock's to two years after it: 2024
    // to 2027 for a clock in 2025.
    dateList *window = calEvalWindow(mondays, &first, &last);
    EXPECT_EQ(first, 20240001);
    EXPECT_EQ(last, 20271131);
    // The four years have 1461 days, that is 208 weeks and 5 days, and begin on a Monday, which
    // makes 209 Mondays.
    EXPECT_EQ(dateListCount(window), 52 + 52 + 52 + 52 + 1);  // 2024 and 2027 have 53
    EXPECT_EQ(window->date, 20240001);
    dateListFree(window);

    calUpdateStatus(mondays, 20250014);
    EXPECT_EQ(mondays->status, 0);
    EXPECT_EQ(mondays->lastDay, 20250013);
    EXPECT_EQ(mondays->nextDay, 20250020);

    calEntry *wednesdays = newEntry("wednesdays", "wed");
    entries().push_back(wednesdays);
    wednesdays->tree = calParse(wednesdays->exprText, "bob");
    calUpdateStatus(wednesdays, 20250014);
    // The clock's day, the 15th, is a Wednesday, so the status is 1; lastDay is the Wednesday
    // before it, not the day itself.
    EXPECT_EQ(wednesdays->status, 1);
    EXPECT_EQ(wednesdays->lastDay, 20250008);

    // Status -1: nothing evaluated, nothing changed.
    wednesdays->status = -1;
    // 7 is no date number, so finding it unchanged shows that nothing was written.
    wednesdays->lastDay = 7;
    calUpdateStatus(wednesdays, 20250014);
    EXPECT_EQ(wednesdays->lastDay, 7);
    EXPECT_EQ(calEvalWindow(wednesdays, &first, &last), nullptr);
    EXPECT_EQ(calEntryRef(wednesdays), nullptr);
    EXPECT_EQ(calEntryRef(nullptr), nullptr);
    // A usable entry comes back with its count raised by one, which the test takes back by hand
    // below; a refused one gives null.
    EXPECT_EQ(calEntryRef(mondays), mondays);
    EXPECT_EQ(mondays->refCount, 1);
    --mondays->refCount;
}

TEST_F(CalEntryTest, ACycleOfCalendarsGivesNoDaysAndIsLogged) {
    calEntry *a = newEntry("a", "b || *:*:1");
    calEntry *b = newEntry("b", "a");
    entries().push_back(a);
    entries().push_back(b);
    // b is parsed first with a not yet valid, so it refers to a by hand.
    a->tree = nullptr;
    b->status = 0;
    // b has no tree yet, but its entry can be found, and that is enough for parsing. The trees are
    // followed at evaluation, where the cycle shows.
    a->tree = calParse(a->exprText, nullptr);
    ASSERT_NE(a->tree, nullptr) << calParseErrText;
    b->tree = calParse(b->exprText, nullptr);
    ASSERT_NE(b->tree, nullptr) << calParseErrText;

    LogCapture capture;
    // Evaluating a leads to b and back to a, where the recursion is cut with no days. The other
    // side of a, the 1st of each month, still counts.
    EXPECT_EQ(eval("a", 20250001, 20250130), (std::vector<int>{20250001, 20250101}));
    EXPECT_TRUE(LogCapture::saw("refers to itself"));

    int first = 0, last = 0;
    dateList *days = calEvalWindow(a, &first, &last);
    EXPECT_EQ(dateListCount(days), 48);  // the 1st of each month, four years
    dateListFree(days);
}

TEST(CalFindToday, SplitsAListAroundToday) {
    setenv("TZ", "UTC", 1);
    tzset();
    calClockFn before = calSetClock(midJanuary2025);
    struct Case {
        std::vector<int> dates;
        // looked is the return value, the date at which the search ends: the first one after today
        // (20250020, not 20250025), else the last in the list, else 0. A missing earlier date or
        // today is 0, a missing later date INT_MAX.
        int lastBefore, today, nextAfter, looked;
    } cases[] = {
        {{}, 0, 0, INT_MAX, 0},
        {{20250010, 20250015, 20250020, 20250025}, 20250010, 20250015, 20250020, 20250020},
        {{20250001, 20250010}, 20250010, 0, INT_MAX, 20250010},
        {{20250020}, 0, 0, 20250020, 20250020},
    };
    for (const Case &c : cases) {
        dateList *l = nullptr;
        for (int d : c.dates) l = dateListInsert(d, l);
        // No case expects -1, so an output left unset would show.
        int lastBefore = -1, today = -1, nextAfter = -1;
        EXPECT_EQ(calFindToday(l, &lastBefore, &today, &nextAfter), c.looked);
        EXPECT_EQ(lastBefore, c.lastBefore);
        EXPECT_EQ(today, c.today);
        EXPECT_EQ(nextAfter, c.nextAfter);
        dateListFree(l);
    }
    calSetClock(before);
}

TEST(DateList, SetOperations) {
    // The operands are temporaries to which the test keeps no pointer; only the result is released
    // here.
    dateList *u = dateListUnion(listOf({1, 3, 5}), listOf({2, 3, 6}));
    EXPECT_EQ(datesOf(u), (std::vector<int>{1, 2, 3, 5, 6}));
    dateListFree(u);
    dateList *i = dateListIntersect(listOf({1, 3, 5, 7}), listOf({3, 4, 7}));
    EXPECT_EQ(datesOf(i), (std::vector<int>{3, 7}));
    dateListFree(i);
    // The order of the operands matters: dates of the first that are not in the second. The 4,
    // found only in the second, has no effect.
    dateList *d = dateListDiff(listOf({1, 3, 5, 7}), listOf({3, 4, 7}));
    EXPECT_EQ(datesOf(d), (std::vector<int>{1, 5}));
    dateListFree(d);
    EXPECT_EQ(dateListUnion(nullptr, nullptr), nullptr);
    dateList *one = dateListUnion(listOf({4}), nullptr);
    EXPECT_EQ(datesOf(one), std::vector<int>{4});
    dateListFree(one);
}

TEST(DateList, InsertRemoveClipAndQueries) {
    dateList *l = listOf({5, 1, 3, 3, 9});
    EXPECT_EQ(datesOf(l), (std::vector<int>{1, 3, 5, 9}));
    // The head is reassigned because the removed node may be the first. Removing 4, which is not
    // in the list, changes nothing.
    l = dateListRemove(3, l);
    l = dateListRemove(4, l);
    EXPECT_EQ(datesOf(l), (std::vector<int>{1, 5, 9}));
    EXPECT_EQ(dateListCount(l), 3);
    // Positions count from 1; one outside the list gives 0, which is no date.
    EXPECT_EQ(dateListNth(l, 1), 1);
    EXPECT_EQ(dateListNth(l, 3), 9);
    EXPECT_EQ(dateListNth(l, 0), 0);
    EXPECT_EQ(dateListNth(l, 4), 0);
    dateList *c = dateListCopy(l);
    EXPECT_TRUE(dateListEqual(c, l));
    c = dateListRemove(9, c);
    EXPECT_FALSE(dateListEqual(c, l));
    dateListFree(c);
    // Both bounds are inclusive, so 9 stays. A copy is clipped because l is still needed below.
    dateList *k = dateListClip(2, 9, dateListCopy(l));
    EXPECT_EQ(datesOf(k), (std::vector<int>{5, 9}));
    dateListFree(k);
    EXPECT_EQ(dateListClip(9, 2, dateListCopy(l)), nullptr);
    EXPECT_EQ(dateListClip(10, 20, dateListCopy(l)), nullptr);
    dateListFree(l);

    // Nodes go back to the pool and come out of it again.
    dateList *n = dateNodeNew();
    dateListFree(n);
    // The freed node is at the head of the pool, so the next dateNodeNew returns the same address.
    // From then on the test owns it again and may free it a second time.
    EXPECT_EQ(datePool, n);
    EXPECT_EQ(dateNodeNew(), n);
    dateListFree(n);
}

}  // namespace
