// Allocation failures in the calendar parsers and the evaluation: a parse
// either gives the whole tree or null with calParseErrno 7, a time-of-day
// list 0 or -1 with 7, an evaluation its days or 0 with 7; the references a
// failed parse took are given back and nothing leaks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "baselib/runtime/expr_scan.h"
#include "batchlib/rsv/cal_eval.h"
#include "batchlib/rsv/cal_expr.h"
#include "tests/faults/alloc_countdown.h"

namespace {

calEntry sweepCal{};

calEntry *sweepLookup(const char *ref) {
    return std::strcmp(ref, "hol@SYS") == 0 ? &sweepCal : nullptr;
}
void sweepRelease(calEntry *cal) {
    if (cal != nullptr)
        --cal->refCount;
}

// Takes the pool's nodes away so that a run allocates every node it uses;
// they stay reachable here.
void drainDatePool() {
    // Never destroyed, so the nodes stay reachable up to the leak check at exit.
    static auto *kept = new std::vector<dateList *>;
    if (datePool != nullptr)
        kept->push_back(datePool);
    datePool = nullptr;
}

const char *const sweepExpr =
    "yy(2026),2025:jan-mar,jun:1-3 || *:*:mon(-1) || !(2025/1/5, 2025/1/1) && hol(1) || "
    "fy:quarter(2):day(1,-1,7)";

TEST(CalendarSweep, ParseGivesTheTreeOrNoMemory) {
    calLookupHook = sweepLookup;
    calReleaseHook = sweepRelease;
    faults::sweepAllocations(
        [] {
            drainDatePool();
            calExprNode *t = calParse(sweepExpr, "bob");
            if (t != nullptr) {
                EXPECT_EQ(sweepCal.refCount, 1);
                calExprFree(t);
            } else {
                EXPECT_EQ(calParseErrno, 7);
            }
        },
        [](long n, bool injected) {
            EXPECT_EQ(sweepCal.refCount, 0) << "allocation " << n;
            if (!injected) {
                EXPECT_EQ(calParseErrno, 0);
            }
        });
    calLookupHook = nullptr;
    calReleaseHook = nullptr;
    EXPECT_TRUE(faults::noLeaksSoFar());
}

TEST(CalendarSweep, TimeOfDayListGivesTheListsOrNoMemory) {
    faults::sweepAllocations(
        [] {
            char *name = nullptr;
            int *hours = nullptr, *minutes = nullptr, duration = 0;
            calParseErrno = 0;
            const int rc = parseTimeOfDayList("cal@bob:8,12-14:0,30 'x' 2 h", &name, &hours,
                                              &minutes, &duration);
            if (rc == 0) {
                EXPECT_STREQ(name, "cal@bob");
                EXPECT_EQ(hours[0], 4);
                EXPECT_EQ(minutes[0], 2);
                EXPECT_EQ(duration, 120);
                std::free(name);
                std::free(hours);
                std::free(minutes);
            } else {
                EXPECT_EQ(rc, -1);
                EXPECT_EQ(calParseErrno, 7);
                EXPECT_EQ(hours, nullptr);
            }
        },
        [](long, bool) {});
    EXPECT_TRUE(faults::noLeaksSoFar());
}

TEST(CalendarSweep, EvaluationGivesTheDaysOrNoMemory) {
    calExprNode *tree = calParse(
        "2025:jan-mar:1-3 || !(*:*:sat || *:*:sun) && *:*:mon(-1) || (2025/7/4) || "
        "*:week(2),week(30):day(1)",
        nullptr);
    ASSERT_NE(tree, nullptr) << calParseErrText;
    int *days = nullptr;
    const int want = calEvalDates(tree, 20250001, 20251131, &days);
    ASSERT_GT(want, 0);
    std::vector<int> wantDays(days, days + want);
    std::free(days);
    faults::sweepAllocations(
        [&] {
            drainDatePool();
            int *got = nullptr;
            const int n = calEvalDates(tree, 20250001, 20251131, &got);
            if (calParseErrno == 0) {
                EXPECT_EQ(std::vector<int>(got, got + n), wantDays);
            } else {
                EXPECT_EQ(calParseErrno, 7);
                EXPECT_EQ(n, 0);
                EXPECT_EQ(got, nullptr);
            }
            std::free(got);
        },
        [](long, bool) {});
    calExprFree(tree);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

}  // namespace
