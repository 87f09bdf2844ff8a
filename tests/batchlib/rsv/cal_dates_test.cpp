// Date numbers, day stepping, weekdays, spans, date texts and the
// day:hour:minute parser.
#include "batchlib/rsv/cal_dates.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// 1 March is day 1 of month 2: 20240201 (the stepping rule makes the day 1).
TEST(CalDates, AddDaysCrossesMonthsYearsAndLeapDays) {
    // A date number is year * 10000 + month * 100 + day with January as month 0, so 20250001 is 1
    // January 2025 and one day back is 20241131, 31 December 2024. Plain integer arithmetic on
    // these numbers does not step days.
    struct Case {
        int date, n, want;
    } cases[] = {
        {20240128, 1, 20240129}, {20240128, 2, 20240201},   {20250001, -1, 20241131},
        {20250128, 1, 20250201}, {20251131, 1, 20260001},   {20240201, -1, 20240129},
        {20250215, 0, 20250215}, {20240001, 366, 20250001}, {20250001, -365, 20240002},
        {19000128, 1, 19000201}, {20000128, 1, 20000129},   {17000128, 1, 17000129},
    };
    for (const Case &c : cases) EXPECT_EQ(calAddDays(c.date, c.n), c.want) << c.date << " " << c.n;
}

TEST(CalDates, LeapYearsFollowJulianRuleUpTo1752) {
    EXPECT_FALSE(calIsLeapYear(1900));
    EXPECT_FALSE(calIsLeapYear(1800));
    EXPECT_TRUE(calIsLeapYear(2000));
    // 1700 divides by 100 but not by 400, and still counts as a leap year; 1800 and 1900 do not.
    EXPECT_TRUE(calIsLeapYear(1700));
    EXPECT_TRUE(calIsLeapYear(2024));
    EXPECT_FALSE(calIsLeapYear(2025));
    // September 1752 keeps its full 30 days. Month 12 is past December, which is 11, and gives 0
    // days.
    EXPECT_EQ(calMonthDays(8, 1752), 30);
    EXPECT_EQ(calMonthDays(12, 2024), 0);
}

TEST(CalDates, WeekdaysAndDaysOfYear) {
    // The arguments are day, zero-based month, year; the result counts from Sunday as 0.
    EXPECT_EQ(calWeekday(1, 0, 2024), 1);  // Monday
    EXPECT_EQ(calWeekday(1, 2, 2000), 3);  // Wednesday
    EXPECT_EQ(calWeekday(6, 0, 2025), 1);
    EXPECT_EQ(calWeekday(25, 11, 2026), 5);
    EXPECT_EQ(calDayOfYear(1, 0, 2024), 1);
    // 31 days of January + 29 of February + 1 = 61.
    EXPECT_EQ(calDayOfYear(1, 2, 2024), 61);
    EXPECT_EQ(calDayOfYear(31, 11, 2025), 365);
}

TEST(CalDates, WeeksAndMonthsSpanned) {
    // Weeks run from Sunday to Saturday and are counted when merely touched: Sunday the 5th lies
    // between the two dates, so six days span 2 weeks. A reversed span gives 0.
    EXPECT_EQ(calWeeksSpanned(20250001, 20250006), 2);  // Wednesday to the next Monday
    EXPECT_EQ(calWeeksSpanned(20250005, 20250011), 1);  // Sunday to Saturday
    EXPECT_EQ(calWeeksSpanned(20250005, 20250005), 1);
    EXPECT_EQ(calWeeksSpanned(20250006, 20250005), 0);
    // Months are counted by touch too: 31 January to 1 March is 30 days at most, yet touches
    // January, February and March.
    EXPECT_EQ(calMonthsSpanned(20250031, 20250201), 3);
    EXPECT_EQ(calMonthsSpanned(20251101, 20260001), 2);
    EXPECT_EQ(calMonthsSpanned(20250201, 20250031), 0);
}

TEST(CalDates, DateTextIsOneStaticBuffer) {
    EXPECT_STREQ(calDateText(20240001), "Mon Jan  1 2024");
    EXPECT_STREQ(calDateText(20251125), "Thu Dec 25 2025");
    // Each call overwrites the text of the one before, so a caller that needs two dates at once
    // must copy the first.
    const char *a = calDateText(0);
    // 0 and INT_MAX stand for no date and give a filler as wide as a real date text, 15
    // characters, which keeps columns aligned.
    EXPECT_STREQ(a, "    -          ");
    const char *b = calDateText(INT_MAX);
    EXPECT_STREQ(b, "    -          ");
    EXPECT_EQ(a, b);
}

TEST(CalDates, DateNumberSaturatesInsteadOfOverflowing) {
    EXPECT_EQ(calDateNum(2025, 2, 15), 20250215);
    // INT_MAX * 10000 does not fit an int; the result stays at INT_MAX, which still sorts after
    // every real date.
    EXPECT_EQ(calDateNum(INT_MAX, 0, 1), INT_MAX);
    EXPECT_EQ(calHourMin(23, 59), 2359);
}

std::time_t fixedNoon() {
    return 1735732800;  // 2025-01-01 12:00:00 UTC
}

TEST(CalDates, TodayAndTimesFollowTheClockSeam) {
    // The expected dates hold in UTC only; tzset makes the C library take up the new TZ.
    setenv("TZ", "UTC", 1);
    tzset();
    // calSetClock returns the clock it replaces, which is put back at the end so that later tests
    // do not run on the fixed time.
    calClockFn before = calSetClock(fixedNoon);
    EXPECT_EQ(calToday(), 20250001);
    // 13 hours before noon is 23:00 on the previous day, here also in the previous month and year.
    EXPECT_EQ(calDateOfTime(fixedNoon() - 13 * 3600), 20241131);
    EXPECT_EQ(calTimeOfDay(fixedNoon() + 90 * 60), 1330);
    calSetClock(before);
}

TEST(CalDates, ParseDayHourMin) {
    // Fields are read from the right: two are hour:minute, one is an hour. Day 0 comes out as 7,
    // which leaves 0 free to mean that no day was given.
    struct Case {
        const char *text;
        int rc, day;
        float hour, minute;
    } cases[] = {
        {"7:23:59", 0, 7, 23, 59}, {"0:8:30", 0, 7, 8, 30}, {"8:30", 0, 0, 8, 30},
        {"8", 0, 0, 8, 0},         {"1:0:0", 0, 1, 0, 0},   {"24:00", -1, 0, 0, 0},
        {"1:2:60", -1, 0, 0, 0},   {"8:", -1, 0, 0, 0},     {"-1:0:0", -1, 0, 0, 0},
        {"8:0:0", -1, 0, 0, 0},    {"", -1, 0, 0, 0},       {"a:1", -1, 0, 0, 0},
        {"1:2:3:4", -1, 0, 0, 0},  {"08:05", 0, 0, 8, 5},
    };
    for (const Case &c : cases) {
        std::string copy = c.text;
        float minute = -5, hour = -5;
        int day = -5;
        EXPECT_EQ(parseDayHourMin(copy.data(), &minute, &hour, &day), c.rc) << c.text;
        // The outputs are compared on success only; nothing is promised about them after a
        // refusal.
        if (c.rc == 0) {
            EXPECT_EQ(day, c.day) << c.text;
            EXPECT_EQ(hour, c.hour) << c.text;
            EXPECT_EQ(minute, c.minute) << c.text;
        }
    }
    std::string t = "2:10:30";
    float hours = 0;
    int day = 0;
    EXPECT_EQ(dayHourMinToHours(t.data(), &hours, &day), 0);
    // 30 minutes are 30 / 60 of an hour: 10 + 0.5.
    EXPECT_FLOAT_EQ(hours, 10.5f);
    EXPECT_EQ(day, 2);
    std::string u = "9:45";
    double hoursD = 0;
    EXPECT_EQ(dayHourMinToHoursD(u.data(), &hoursD, &day), 0);
    EXPECT_DOUBLE_EQ(hoursD, 9.75);
    // day held 2 from the call before, so the 0 shows that a text without a day overwrites it.
    EXPECT_EQ(day, 0);
}

TEST(CalDates, SortIntListAndConcatNodeList) {
    // The first element is the count: 5 numbers follow it and are sorted, and it stays in place.
    int list[] = {5, 9, 3, 7, 3, 1, 99};
    sortIntList(list);
    EXPECT_EQ(list[0], 5);
    EXPECT_EQ((std::vector<int>{list[1], list[2], list[3], list[4], list[5]}),
              (std::vector<int>{1, 3, 3, 7, 9}));
    EXPECT_EQ(list[6], 99);  // beyond the count: untouched

    // The list function hands back void * and knows nothing of Node, so the link stands first in
    // the struct, at the node's own address.
    struct Node {
        Node *next;
        int v;
    };
    Node a2{nullptr, 4}, a1{&a2, 3}, b2{nullptr, 2}, b1{&b2, 1};
    EXPECT_EQ(concatNodeList(&a1, nullptr), &a1);
    EXPECT_EQ(concatNodeList(nullptr, &b1), &b1);
    Node *all = static_cast<Node *>(concatNodeList(&a1, &b1));
    std::vector<int> seen;
    for (Node *n = all; n; n = n->next) seen.push_back(n->v);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
