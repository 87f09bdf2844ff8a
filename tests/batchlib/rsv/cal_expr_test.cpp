// The calendar expression parser: trees, checks and their messages, calendar
// references, the stack limit, and the time-of-day lists.
#include "batchlib/rsv/cal_expr.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "baselib/runtime/expr_scan.h"
#include "batchlib/rsv/cal_eval.h"

namespace {

// Calendars the lookup hook finds, by reference text.
std::map<std::string, calEntry *> &knownCals() {
    static std::map<std::string, calEntry *> cals;
    return cals;
}
std::vector<std::string> &lookups() {
    static std::vector<std::string> asked;
    return asked;
}
calEntry *findCal(const char *ref) {
    lookups().push_back(ref);
    auto it = knownCals().find(ref);
    return it == knownCals().end() ? nullptr : it->second;
}
void releaseCal(calEntry *cal) {
    if (cal != nullptr)
        --cal->refCount;
}

class CalExprTest : public ::testing::Test {
  protected:
    void SetUp() override {
        calLookupHook = findCal;
        calReleaseHook = releaseCal;
        knownCals().clear();
        lookups().clear();
    }
    void TearDown() override {
        calLookupHook = nullptr;
        calReleaseHook = nullptr;
    }
    static calPattern *patternOf(calExprNode *n) {
        EXPECT_NE(n, nullptr);
        EXPECT_EQ(n->kind, CAL_NODE_PATTERN);
        return static_cast<calPattern *>(n->first);
    }
};

std::string rangeText(const calRange *r) {
    if (r == nullptr)
        return "-";
    auto v = [](int x) { return x == INT_MAX ? std::string("*") : std::to_string(x); };
    return "{" + v(r->start) + "," + v(r->end) + "," + v(r->step) + "}";
}

// The items of a pattern as text: "years|months|days", each item kind{range}.
std::string describe(const calPattern *p) {
    std::string out;
    for (const calYearItem *y = p->years; y; y = y->next)
        out += std::to_string(y->kind) + rangeText(y->range) + " ";
    out += "|";
    for (const calMonthItem *m = p->months; m; m = m->next)
        out += " " + std::to_string(m->kind) + rangeText(m->range);
    out += " |";
    for (const calDayItem *d = p->days; d; d = d->next)
        out += " " + std::to_string(d->kind) + rangeText(d->range);
    return out;
}

TEST_F(CalExprTest, PatternsBuildTheirItems) {
    struct Case {
        const char *text, *items;
    } cases[] = {
        {"2025:jan-mar:1", "2{2025,2025,1} | 14{1,3,1} | 7{1,1,1}"},
        {"*:*:fri(-1)", "3- | 15- | 5{-1,-1,1}"},
        {"mon,wed", "| | 1- 3-"},
        {"*:jan-dec:*", "3- | 14{1,12,1} | 10-"},
        {"*:12:1-15", "3- | 14{12,12,1} | 7{1,15,1}"},
        {"yy(2020,*,2):mon", "2{2020,*,2} | | 1-"},
        {"fy(2025):month(1):1", "1{2025,2025,1} | 13{1,1,1} | 7{1,1,1}"},
        {"fy:quarter:day(1,-1,7)", "4- | 16- | 9{1,-1,7}"},
        {"yy(*):week(2),week:sat-", "3- | 12{2,2,1} 12- | 8{7,7,1}"},
        {"*:*:mon-fri", "3- | 15- | 8{2,6,1}"},
        {"2024-2026:*:sun", "2{2024,2026,1} | 15- | 0-"},
        {"*,2030:feb:29", "3- 2{2030,2030,1} | 14{2,2,1} | 7{29,29,1}"},
        {"range(2025/1/1,2025/6/30):*:1", "5{20250001,20250530,1} | 15- | 7{1,1,1}"},
        {"jan-", "| | "},  // not a pattern: a syntax error below
    };
    for (const Case &c : cases) {
        calExprNode *tree = calParse(c.text, "bob");
        if (std::strcmp(c.text, "jan-") == 0) {
            EXPECT_EQ(tree, nullptr);
            EXPECT_EQ(calParseErrno, 5);
            continue;
        }
        ASSERT_NE(tree, nullptr) << c.text << ": " << calParseErrText;
        EXPECT_EQ(describe(patternOf(tree)), c.items) << c.text;
        calExprFree(tree);
    }
}

TEST_F(CalExprTest, OperatorsGroupToTheRight) {
    // a && b || c is a && (b || c); !a && b is !(a && b).
    calExprNode *t = calParse("mon && tue || wed", nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, CAL_NODE_AND);
    auto *right = static_cast<calExprNode *>(t->second);
    EXPECT_EQ(right->kind, CAL_NODE_OR);
    EXPECT_EQ(static_cast<calExprNode *>(t->first)->kind, CAL_NODE_PATTERN);
    calExprFree(t);

    t = calParse("!mon && tue", nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, CAL_NODE_NOT);
    EXPECT_EQ(static_cast<calExprNode *>(t->first)->kind, CAL_NODE_AND);
    calExprFree(t);

    t = calParse("(mon && tue) || !(wed)", nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, CAL_NODE_OR);
    EXPECT_EQ(static_cast<calExprNode *>(t->first)->kind, CAL_NODE_AND);
    EXPECT_EQ(static_cast<calExprNode *>(t->second)->kind, CAL_NODE_NOT);
    calExprFree(t);
}

TEST_F(CalExprTest, DateListsAreAscendingAndUnique) {
    struct Case {
        const char *text;
        std::vector<int> dates;
    } cases[] = {
        {"(2025/1/5, 2025/1/1)", {20250001, 20250005}},
        {"(99/12/31)", {19991131}},
        {"(2025/2/30)", {20250130}},
        {"(2025/3/1,2025/3/1,2024/12/31)", {20241131, 20250201}},
    };
    for (const Case &c : cases) {
        calExprNode *t = calParse(c.text, nullptr);
        ASSERT_NE(t, nullptr) << c.text << ": " << calParseErrText;
        ASSERT_EQ(t->kind, CAL_NODE_DATES);
        std::vector<int> got;
        for (const dateList *d = static_cast<dateList *>(t->first); d; d = d->next)
            got.push_back(d->date);
        EXPECT_EQ(got, c.dates) << c.text;
        calExprFree(t);
    }
}

TEST_F(CalExprTest, ChecksReportTheLastBadPart) {
    struct Case {
        const char *text;
        int err;
        const char *msg;
    } cases[] = {
        {"yy(1899):*:1", 1, "Invalid Year spec 1899 "},
        {"yy(2000,1800,1):*:1", 1, "Invalid Year spec 1800 "},
        {"1800-2000:*:1", 1, "Invalid Year spec 1800-2000 \n"},
        {"*:dec-jan:1", 2, " month error <11-0>"},
        {"*:0:1", 2, " month error <0>"},
        {"*:13:1", 2, " month error <13>"},
        {"*:3-:1", 2, " month error <3-2147483647>"},
        {"*:*:15-1", 3, " day error <15-1>"},
        {"*:*:32", 3, " day error <32>"},
        {"15-1", 3, " day error <15-1>"},
        {"sat-sun", 3, " week day error <6-0>"},
        {"2026-2025:*:1", 5, " range error <2026-2025>"},
        {"(2025/13/1)", 2, " month error <13>"},
        {"(2025/1/0)", 3, " day error <0>"},
        {"*:*:32 || *:0:1", 2, " month error <0>"},
        {"\x01", 3, " day error <0>"},
        {"nosuch", 4, "calendar invalid/non-exist <nosuch>"},
        {"mine@alice(2)", 4, "calendar invalid/non-exist <mine@alice>"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(calParse(c.text, "bob"), nullptr) << c.text;
        EXPECT_EQ(calParseErrno, c.err) << c.text;
        EXPECT_STREQ(calParseErrText, c.msg) << c.text;
    }
}

TEST_F(CalExprTest, SyntaxErrorsNameThePlace) {
    for (const char *text : {"", "mon,", "*:*:*:*", "(mon", "mon)", "mon &&", "1,mon", "mon,1",
                             "2025,*:*:1", "yy(1", "range(2025/1/1):", "*:jan:"}) {
        EXPECT_EQ(calParse(text, nullptr), nullptr) << text;
        EXPECT_EQ(calParseErrno, 5) << text;
        EXPECT_EQ(std::strncmp(calParseErrText, "[error 1] ", 10), 0) << calParseErrText;
        EXPECT_NE(std::strstr(calParseErrText, "syntax error"), nullptr) << text;
    }
    EXPECT_EQ(calParse("mon &&\n tue tue2", nullptr), nullptr);
    EXPECT_STREQ(calParseErrText, "[error 1]  line 2 near \"tue2\":  syntax error");
}

TEST_F(CalExprTest, ReferencesAreLookedUpAsWrittenThenForTheUserThenSys) {
    calEntry holidays{};
    calEntry broken{};
    broken.status = -1;
    knownCals()["holidays@SYS"] = &holidays;
    knownCals()["bad"] = &broken;

    calExprNode *t = calParse("holidays(1) || *:*:mon", "bob");
    ASSERT_NE(t, nullptr) << calParseErrText;
    EXPECT_EQ(lookups(), (std::vector<std::string>{"holidays", "holidays@bob", "holidays@SYS"}));
    EXPECT_EQ(holidays.refCount, 1);
    const calDayItem *d = patternOf(static_cast<calExprNode *>(t->first))->days;
    EXPECT_EQ(d->kind, CAL_DAY_CALENDAR);
    EXPECT_EQ(d->cal, &holidays);
    EXPECT_STREQ(d->refText, "holidays");
    EXPECT_EQ(rangeText(d->range), "{1,1,1}");
    calExprFree(t);
    EXPECT_EQ(holidays.refCount, 0);

    // A calendar of status -1 is as good as none.
    EXPECT_EQ(calParse("bad", "bob"), nullptr);
    EXPECT_EQ(calParseErrno, 4);
    EXPECT_EQ(broken.refCount, 0);

    // A failed parse gives back the references it took.
    EXPECT_EQ(calParse("holidays || (", "bob"), nullptr);
    EXPECT_EQ(holidays.refCount, 0);
    EXPECT_EQ(calParse("holidays || *:0:1", "bob"), nullptr);
    EXPECT_EQ(holidays.refCount, 0);

    // Without a hook every reference fails.
    calLookupHook = nullptr;
    EXPECT_EQ(calParse("holidays", "bob"), nullptr);
    EXPECT_EQ(calParseErrno, 4);
}

TEST_F(CalExprTest, KeywordTokensShareNumbersWithCharacters) {
    // "dates" is '(' and "==" is '!'.
    calExprNode *t = calParse("== dates mon zzzz", nullptr);
    ASSERT_NE(t, nullptr) << calParseErrText;
    EXPECT_EQ(t->kind, CAL_NODE_NOT);
    calExprFree(t);
}

std::string nested(int n, const char *inner) {
    return std::string(n, '(') + inner + std::string(n, ')');
}

TEST_F(CalExprTest, DeepNestingOverflowsTheStackNotTheProcess) {
    calExprNode *t = calParse(nested(297, "mon").c_str(), nullptr);
    ASSERT_NE(t, nullptr) << calParseErrText;
    calExprFree(t);

    for (const std::string &text : {nested(298, "mon"), nested(100000, "mon"),
                                    std::string(100000, '!') + "mon", nested(400, "(2025/1/1)")}) {
        EXPECT_EQ(calParse(text.c_str(), nullptr), nullptr);
        EXPECT_EQ(calParseErrno, 5);
        EXPECT_NE(std::strstr(calParseErrText, "yacc stack overflow"), nullptr) << calParseErrText;
    }
    // A long list stays on the stack too: two states an element.
    std::string days = "1";
    for (int i = 2; i <= 200; ++i) days += "," + std::to_string(i % 28 + 1);
    EXPECT_EQ(calParse(days.c_str(), nullptr), nullptr);
    EXPECT_NE(std::strstr(calParseErrText, "yacc stack overflow"), nullptr);
}

TEST_F(CalExprTest, TimeOfDayLists) {
    struct Case {
        const char *text;
        int rc;
        const char *name;
        std::vector<int> hours, minutes;
        int duration;
    } cases[] = {
        {"8,12:0,30", 0, nullptr, {2, 8, 12}, {2, 0, 30}, 1},
        {"9:0 \"x\" 2 h", 0, nullptr, {1, 9}, {1, 0}, 120},
        {"9:0 'x' 45 m", 0, nullptr, {1, 9}, {1, 0}, 45},
        {"9:0 'x' 45", 0, nullptr, {1, 9}, {1, 0}, 45},
        {"cal@bob:17-15,3:5-7,*", 0, "cal@bob", {1, 3}, {}, 1},
        {"24:60", 0, nullptr, {1, 24}, {1, 60}, 1},
        {"25:0", -1, nullptr, {}, {}, 0},
        {"1:61", -1, nullptr, {}, {}, 0},
        {"1", -1, nullptr, {}, {}, 0},
        {"1:2:3", -1, nullptr, {}, {}, 0},
        {"9:0 'x'", -1, nullptr, {}, {}, 0},
        {"9:0 'x' 99999999999 h", 0, nullptr, {1, 9}, {1, 0}, INT_MAX},
    };
    for (const Case &c : cases) {
        char *name = nullptr;
        int *hours = nullptr, *minutes = nullptr, duration = -1;
        ASSERT_EQ(parseTimeOfDayList(c.text, &name, &hours, &minutes, &duration), c.rc) << c.text;
        if (c.rc != 0) {
            EXPECT_EQ(hours, nullptr);
            continue;
        }
        EXPECT_STREQ(name, c.name) << c.text;
        EXPECT_EQ(std::vector<int>(hours, hours + hours[0] + 1), c.hours) << c.text;
        if (!c.minutes.empty())
            EXPECT_EQ(std::vector<int>(minutes, minutes + minutes[0] + 1), c.minutes) << c.text;
        else
            EXPECT_EQ(minutes[0], 60) << c.text;
        EXPECT_EQ(duration, c.duration) << c.text;
        std::free(name);
        std::free(hours);
        std::free(minutes);
    }

    char *name = nullptr;
    int *hours = nullptr, *minutes = nullptr, duration = 0;
    ASSERT_EQ(parseTimeOfDayList("cal1:*:0", &name, &hours, &minutes, &duration), 0);
    EXPECT_STREQ(name, "cal1");
    EXPECT_EQ(hours[0], 24);
    EXPECT_EQ(hours[24], 23);
    EXPECT_EQ(minutes[0], 1);
    EXPECT_EQ(minutes[1], 0);
    std::free(name);
    std::free(hours);
    std::free(minutes);

    // A long range is cut at 200 values; a reversed one gives none.
    ASSERT_EQ(parseTimeOfDayList("0-1000,3:2-1", &name, &hours, &minutes, &duration), -1);
    ASSERT_EQ(parseTimeOfDayList("1:2-1", &name, &hours, &minutes, &duration), 0);
    EXPECT_EQ(minutes[0], 0);
    std::free(hours);
    std::free(minutes);

    EXPECT_EQ(parseTimeOfDayList("8,:0", &name, &hours, &minutes, &duration), -1);
    EXPECT_EQ(calParseErrno, 5);
    EXPECT_NE(std::strstr(calParseErrText, "syntax error"), nullptr);
}

TEST_F(CalExprTest, ExpandTimeList) {
    int all[] = {INT_MAX};
    int dest[61] = {};
    expandTimeList(dest, all, 5);
    EXPECT_EQ(std::vector<int>(dest, dest + 6), (std::vector<int>{5, 0, 1, 2, 3, 4}));
    int some[] = {2, 7, 3};
    expandTimeList(dest, some, 60);
    EXPECT_EQ(std::vector<int>(dest, dest + 3), (std::vector<int>{2, 7, 3}));
}

}  // namespace
