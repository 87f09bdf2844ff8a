// Tests of the kept local hour of the listings' time stamps: every time
// gives localtime_r's broken-down time, in zones with whole-hour,
// half-hour and odd-second offsets, across their changes of offset, and
// when TZ changes between two times of one hour; the short stamp of the
// lists is getTimeText's style 4; and every minute of the days of a change
// of daylight-saving time gives strftime's texts.
#include "cmd/vqshow/output/column_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "baselib/runtime/text.h"
#include "batchlib/transport/init.h"

namespace {

void useZone(const char *tz) {
    setenv("TZ", tz, 1);
    tzset();
}

std::string brokenDown(const tm &t) {
    char text[160];
    std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d wday %d yday %d dst %d off %ld", t.tm_year,
                  t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday, t.tm_yday,
                  t.tm_isdst, static_cast<long>(t.tm_gmtoff));
    return text;
}

std::string expected(std::int64_t t) {
    const time_t when = static_cast<time_t>(t);
    tm want{};
    if (localtime_r(&when, &want) == nullptr)
        return "failed";
    return brokenDown(want);
}

std::string fromKeptHour(std::int64_t t) {
    tm got{};
    if (!listLocalTime(t, &got))
        return "failed";
    return brokenDown(got);
}

TEST(ListLocalTime, EveryTimeIsLocaltimesAcrossOffsetChanges) {
    struct Case {
        const char *zone;
        std::int64_t from;  // walked in steps of 7 minutes 13 seconds
        int hours;
    } cases[] = {
        {"UTC", 1700000000, 30},
        {"America/New_York", 1699164000 - 4 * 3600, 10},     // back to standard time
        {"America/New_York", 1710054000 - 4 * 3600, 10},     // on to summer time
        {"Asia/Kolkata", 1700000000, 30},                    // half-hour offset
        {"Australia/Lord_Howe", 1712415600 - 3 * 3600, 8},   // half-hour change
        {"Europe/Amsterdam", -2450000000LL, 30},             // offset of odd seconds
        {"Europe/Amsterdam", -1025745572LL - 4 * 3600, 10},  // 1937: +00:19:32 to +00:20
        // Changes inside a local hour: at 02:30 and at 01:15.
        {"AAA3BBB,M3.2.0/2:30,M11.1.0/1:15", 1710048600 - 4 * 3600, 8},
        {"AAA3BBB,M3.2.0/2:30,M11.1.0/1:15", 1730603700 - 4 * 3600, 8},
    };
    for (const Case &c : cases) {
        useZone(c.zone);
        for (std::int64_t t = c.from; t < c.from + c.hours * 3600; t += 433) {
            ASSERT_EQ(fromKeptHour(t), expected(t)) << c.zone << " at " << t;
            // Back and forth within the hour kept.
            ASSERT_EQ(fromKeptHour(t - 433), expected(t - 433)) << c.zone << " at " << t - 433;
        }
    }
    useZone("UTC");
}

TEST(ListLocalTime, ChangedTimeZoneVariableIsFollowed) {
    const std::int64_t t = 1700000000;
    useZone("UTC");
    EXPECT_EQ(fromKeptHour(t), expected(t));
    useZone("Asia/Kolkata");
    EXPECT_EQ(fromKeptHour(t + 60), expected(t + 60));
    unsetenv("TZ");
    tzset();
    EXPECT_EQ(fromKeptHour(t + 120), expected(t + 120));
    useZone("UTC");
    EXPECT_EQ(fromKeptHour(t + 180), expected(t + 180));
}

// The stamps read TZ from the environment's entries themselves: entries
// whose names only start like it are not it, and an entry changed in place
// (a putenv buffer) is followed as getenv would follow it.
TEST(ListLocalTime, ZoneIsTheEnvironmentsTzEntry) {
    const std::int64_t t = 1700000000;
    static char decoyLonger[] = "TZZ=Asia/Kolkata";
    static char decoyShort[] = "T=Asia/Kolkata";
    static char zone[] = "TZ=UTC\0Asia/Kolkata";  // room for the longer zone
    unsetenv("TZ");
    ASSERT_EQ(putenv(decoyLonger), 0);
    ASSERT_EQ(putenv(decoyShort), 0);
    tzset();
    EXPECT_EQ(fromKeptHour(t), expected(t));
    ASSERT_EQ(putenv(zone), 0);
    tzset();
    EXPECT_EQ(fromKeptHour(t + 60), expected(t + 60));
    std::memcpy(zone + 3, "Asia/Kolkata", sizeof "Asia/Kolkata");
    tzset();
    EXPECT_EQ(fromKeptHour(t + 120), expected(t + 120));
    EXPECT_EQ(shortTimeStamp(t + 180), std::string("Nov 15 03:46"));  // +05:30
    unsetenv("TZZ");
    unsetenv("T");
    useZone("UTC");
    EXPECT_EQ(fromKeptHour(t + 240), expected(t + 240));
}

TEST(ShortTimeStamp, IsTheFourthTimeStyle) {
    useZone("America/New_York");
    for (std::int64_t t : {0LL, 1700000000LL, 1700000059LL, 1699164000LL, 1710054000LL + 60,
                           253402300799LL /* 9999 */, 253402300800LL /* 10000 */}) {
        const time_t when = static_cast<time_t>(t);
        const std::string want = getTimeText(0, 4, &when);
        EXPECT_EQ(shortTimeStamp(t), want) << t;
    }
    useZone("UTC");
}

std::string plainShortStamp(std::int64_t t) {
    const time_t when = static_cast<time_t>(t);
    return getTimeText(0, 4, &when);
}

// The stamp kept for its minute is the plain one on both sides of a minute's
// ends, of a year's end and of a change of offset, also where a zone's
// offset of odd seconds moves the local minute off the clock's, and in
// whatever order the times come.
TEST(ShortTimeStamp, KeptMinuteIsThePlainStampAroundItsEnds) {
    const struct {
        const char *zone;
        std::int64_t at;  // a local minute's or year's start
    } cases[] = {
        {"UTC", 1700000040},                  // Nov 14 22:14
        {"UTC", 1704067200},                  // 2024 begins
        {"America/New_York", 1704085200},     // 2024 begins there
        {"America/New_York", 1699164000},     // back to standard time
        {"Asia/Kolkata", 1700000000 - 20},    // half-hour offset
        {"Europe/Amsterdam", -1025745572LL},  // 1937, +00:19:32 to +00:20
        {"Europe/Amsterdam", -2450000000LL},
    };
    for (const auto &c : cases) {
        useZone(c.zone);
        for (std::int64_t d : {0, 1, 59, 60, -1, -60, -61, 0, 30, 119, 120, -3600, 3599, 3600}) {
            const std::int64_t t = c.at + d;
            std::size_t length = 0;
            const std::string got = shortTimeStamp(t, &length);
            ASSERT_EQ(got, plainShortStamp(t)) << c.zone << " at " << t;
            EXPECT_EQ(length, got.size());
        }
    }
    useZone("UTC");
}

// A change of the environment's TZ entry within one minute is followed:
// setenv over it, unsetenv of it and of an entry before it, a putenv
// buffer changed in place, TZ given when it was absent.
TEST(ShortTimeStamp, ChangedTimeZoneEntryWithinAMinuteIsFollowed) {
    const std::int64_t t = 1700000040;
    static char before[] = "ZQVBEFORETZ=1";
    static char zone[] = "TZ=UTC\0Asia/Kolkata";  // room for the longer zone
    unsetenv("TZ");
    ASSERT_EQ(putenv(before), 0);
    ASSERT_EQ(putenv(zone), 0);
    tzset();
    const auto check = [&](std::int64_t at, const char *what) {
        EXPECT_EQ(std::string(shortTimeStamp(at)), plainShortStamp(at)) << what;
    };
    check(t, "UTC");
    std::memcpy(zone + 3, "Asia/Kolkata", sizeof "Asia/Kolkata");
    tzset();
    check(t + 1, "changed in place");
    std::memcpy(zone + 3, "UTC", sizeof "UTC");
    tzset();
    check(t + 2, "changed back in place");
    setenv("TZ", "America/New_York", 1);
    tzset();
    check(t + 3, "setenv");
    unsetenv("ZQVBEFORETZ");  // the TZ entry moves to another slot
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    check(t + 4, "after an entry before it left");
    unsetenv("TZ");
    tzset();
    check(t + 5, "unset");
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    check(t + 6, "set again");
    useZone("UTC");
    check(t + 7, "UTC again");
}

// The local day of each change of daylight-saving time in Europe/Berlin in
// 2026, walked minute by minute (three seconds of each minute, forwards and
// then backwards): the row stamps, with and without the year, and the short
// lists' stamp are strftime's texts of localtime_r, across the hour that is
// skipped in March and the one that comes twice in October.
TEST(TimeTexts, EveryMinuteOfTheChangeDaysIsStrftimes) {
    const struct {
        const char *what;
        std::int64_t from;  // local midnight, in UTC seconds
        std::int64_t to;    // the next local midnight
    } days[] = {
        {"2026-03-29, 23 hours", 1774738800, 1774821600},
        {"2026-10-25, 25 hours", 1792879200, 1792969200},
    };
    useZone("Europe/Berlin");
    const int savedYear = displayYear;
    const auto want = [](std::int64_t t, const char *format) {
        const time_t when = static_cast<time_t>(t);
        tm local{};
        char text[64] = "";
        if (localtime_r(&when, &local) != nullptr)
            std::strftime(text, sizeof text, format, &local);
        return std::string(text);
    };
    for (const auto &day : days) {
        EXPECT_EQ((day.to - day.from) % 3600, 0);
        for (const bool backwards : {false, true}) {
            for (std::int64_t i = 0; i < day.to - day.from; i += 60) {
                const std::int64_t minute = backwards ? day.to - 60 - i : day.from + i;
                for (const int second : {0, 29, 59}) {
                    const std::int64_t t = minute + second;
                    const std::string shortText = want(t, "%b %e %H:%M");
                    const std::string yearText = want(t, "%b %e %H:%M:%S %Y");
                    std::size_t length = 0;
                    ASSERT_EQ(std::string(shortTimeStamp(t, &length)), shortText)
                        << day.what << " at " << t;
                    ASSERT_EQ(length, shortText.size());
                    for (const int year : {0, 1}) {
                        displayYear = year;
                        const std::string &text = year != 0 ? yearText : shortText;
                        ASSERT_EQ(std::string(jobTimeText(t, &length)), text)
                            << day.what << " at " << t << " year " << year;
                        ASSERT_EQ(length, text.size());
                        ASSERT_EQ(std::string(formatJobTime(t)), text)
                            << day.what << " at " << t << " year " << year;
                    }
                }
            }
        }
    }
    displayYear = savedYear;
    useZone("UTC");
}

}  // namespace
