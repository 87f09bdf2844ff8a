// Tests of the time specifications, with the clock at 10 June 2026, 12:00
// local time.
#include "batchlib/records/time_specs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>

namespace {

std::int64_t localAt(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

std::time_t tenJuneNoon() {
    return static_cast<std::time_t>(localAt(2026, 6, 10, 12, 0));
}

class TimeSpecs : public testing::Test {
  protected:
    void SetUp() override { setTimeSpecClock(tenJuneNoon); }
    void TearDown() override { setTimeSpecClock(nullptr); }
};

using Parser = int (*)(char *, std::int64_t *);

struct TimeCase {
    const char *text;
    int rc;
    std::int64_t when;  // for rc 0
};

void runCases(Parser parse, const TimeCase *cases, std::size_t n) {
    const std::int64_t now = tenJuneNoon();
    for (std::size_t i = 0; i < n; i++) {
        const TimeCase &c = cases[i];
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        std::int64_t when = 12345;
        EXPECT_EQ(parse(text.data(), &when), c.rc);
        // A bad text leaves the current time in the out value.
        EXPECT_EQ(when, c.rc == 0 ? c.when : now);
    }
}

TEST_F(TimeSpecs, TimeOfDayWithOptionalMonthAndDay) {
    const TimeCase cases[] = {
        {"11:30", 0, localAt(2026, 6, 10, 11, 30)},  // today, even in the past
        {"12:00", 0, localAt(2026, 6, 10, 12, 0)},
        {"13:05", 0, localAt(2026, 6, 10, 13, 5)},
        {"9:11:30", 0, localAt(2026, 7, 9, 11, 30)},
        {"10:13:00", 0, localAt(2026, 6, 10, 13, 0)},
        {"10:11:59", 0, localAt(2026, 7, 10, 11, 59)},
        {"31:8:00", 0, localAt(2026, 7, 1, 8, 0)},  // 31 June is 1 July
        {"5:1:0:0", 0, localAt(2027, 5, 1, 0, 0)},
        {"6:10:12:00", 0, localAt(2026, 6, 10, 12, 0)},
        {"6:10:11:59", 0, localAt(2027, 6, 10, 11, 59)},
        {"12:24:18:00", 0, localAt(2026, 12, 24, 18, 0)},
        {"0:1:0:0", 0, localAt(2026, 12, 1, 0, 0)},  // month 0 passes, as it always has
        {"-0:30", 0, localAt(2026, 6, 10, 0, 30)},
        {"24:00", -1, 0},
        {"12:60", -1, 0},
        {"-1:00", -1, 0},
        {"0:12:00", -1, 0},
        {"32:12:00", -1, 0},
        {"13:1:0:0", -1, 0},
        {"12", -1, 0},
        {"", -1, 0},
        {"a:10", -1, 0},
        {"12:", -1, 0},
        {"1:2:3:4:5", -1, 0},
    };
    runCases(parseTimeSpec, cases, std::size(cases));
}

TEST_F(TimeSpecs, AheadMovesAPastTimeToTomorrow) {
    const TimeCase cases[] = {
        {"11:30", 0, localAt(2026, 6, 11, 11, 30)},
        {"12:00", 0, localAt(2026, 6, 10, 12, 0)},
        {"9:11:30", 0, localAt(2026, 7, 9, 11, 30)},
        {"24:00", -1, 0},
    };
    runCases(parseTimeSpecAhead, cases, std::size(cases));
}

TEST_F(TimeSpecs, DateTimeWithOptionalYear) {
    const TimeCase cases[] = {
        {"11:30", 0, localAt(2026, 6, 11, 11, 30)},
        {"12:00", 0, localAt(2026, 6, 10, 12, 0)},
        {"9:11:30", 0, localAt(2026, 7, 9, 11, 30)},
        {"10:13:00", 0, localAt(2026, 6, 10, 13, 0)},
        {"5:1:0:0", 0, localAt(2027, 5, 1, 0, 0)},
        {"6:10:12:00", 0, localAt(2026, 6, 10, 12, 0)},
        {"2030:1:1:0:0", 0, localAt(2030, 1, 1, 0, 0)},
        {"2020:1:1:0:0", 0, localAt(2020, 1, 1, 0, 0)},  // a whole date may be past
        {"2030:0:1:0:0", 0, localAt(2029, 12, 1, 0, 0)},
        {"-0:30", 0, localAt(2026, 6, 11, 0, 30)},
        {"1969:1:1:0:0", -1, 0},
        {"2100:1:1:0:0", -2, 0},
        {"24:00", -1, 0},
        {"12:60", -1, 0},
        {"0:12:00", -1, 0},
        {"12", -1, 0},
        {"a:10", -1, 0},
        {"1:2:3:4:5:6", -1, 0},
    };
    runCases(parseDateTimeSpec, cases, std::size(cases));
}

TEST_F(TimeSpecs, TextIsCutAtItsColons) {
    char text[] = "9:11:30";
    std::int64_t when = 0;
    ASSERT_EQ(parseTimeSpec(text, &when), 0);
    EXPECT_STREQ(text, "9");
    EXPECT_EQ(parseTimeSpec(nullptr, &when), -1);
    EXPECT_EQ(parseDateTimeSpec(nullptr, &when), -1);
}

}  // namespace
