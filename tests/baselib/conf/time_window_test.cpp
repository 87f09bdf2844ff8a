// Tests of the time windows: syntax checks, zone lookup and the conversion of
// zone windows into the local time of the host (TZ is set per test).
#include "baselib/conf/time_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "tests/baselib/conf/conf_test_files.h"
#include "winlib/qwz_errno.h"

namespace {

// Runs the test with the host's clock at a fixed offset without daylight
// saving (POSIX TZ: "<+01>-1" is one hour east of UTC).
void setHostZone(const char *tz) {
    setenv("TZ", tz, 1);
    tzset();
}

std::string window(const char *text, int line = 7) {
    std::unique_ptr<char, decltype(&std::free)> out(
        validWindow(text, "zqv.cluster.c1", &line, "Host"), &std::free);
    return out ? out.get() : "(null)";
}

TEST(TimeWindow, ConvertsZoneWindowsToLocalTime) {
    struct Case {
        const char *hostZone;
        const char *text;
        const char *expected;
    } cases[] = {
        {"<+01>-1", "8:30-17:00 EST", "14:30-23:00"},
        {"EST5", "8:00-17:00 EST", "8-17"},  // same offset: short form, no minutes
        {"<+02>-2", "5:22:00-1:06:00 UTC", "6:00:00-1:08:00"},  // start moves into day 6
        {"<+01>-1", "8:30-17:00 est", "14:30-23:00"},           // any case
        {"UTC0", "1:0:00-7:23:00 UTC", "1:00:00-7:23:00"},
        {"UTC0", "8-17 AOE", "20-5"},
        {"UTC0", "6:23:00-7:01:00 CHST", "6:13:00-6:15:00"},
        {"UTC0", "10-12 WEZ", "10-12"},
        {"UTC0", "10-12 ACDT", "23:21-1:21"},  // the table's own +639
        // A shift of more than a day (26 hours) still gives hours 0..23.
        {"<+14>-14", "23:00-23:30 AOE", "1:00-1:30"},
        {"<+14>-14", "1:23:00-1:23:30 AOE", "3:01:00-3:01:30"},
        // Day 7 plus a shift past midnight wraps to day 1.
        {"<+02>-2", "7:23:00-7:23:30 UTC", "1:01:00-1:01:30"},
    };
    for (const Case &c : cases) {
        setHostZone(c.hostZone);
        EXPECT_EQ(window(c.text), c.expected) << c.text << " on " << c.hostZone;
    }
}

TEST(TimeWindow, AcceptsPlainWindowsAsWritten) {
    setHostZone("<+01>-1");
    qwzerrno = QWZE_NO_ERR;
    EXPECT_EQ(window("22-6"), "22-6");
    EXPECT_EQ(window("8:00-17:00  5:18:00-1:8:00"), "8:00-17:00 5:18:00-1:8:00");
    EXPECT_EQ(qwzerrno, QWZE_NO_ERR);
    EXPECT_EQ(validWindow(nullptr, "f", nullptr, "Host"), nullptr);
}

TEST(TimeWindow, RefusesBadWindowsAndKeepsTheOthers) {
    setHostZone("UTC0");
    struct Case {
        const char *text;
        const char *expected;
        const char *message;
    } cases[] = {
        {"5:8:00-17:00", "(null)", "Ambiguous time in Host"},
        {"24:00-25:00", "(null)", "Bad time expression in Host"},
        {"8:60-9:00", "(null)", "Bad time expression in Host"},
        {"8:8:00-8:9:00", "(null)", "Bad time expression in Host"},
        {"8", "(null)", "Bad time expression in Host"},
        {"8-x7 10-12", "10-12", "Bad time expression <8-x7>; ignored."},
        {"8-17 XYZ", "(null)",
         "File zqv.cluster.c1 section Host at line 7: Invalid time zone <XYZ>; ignored."},
        // Zone form: 9-10 is the zone of 8-17, and EST is then read as a window.
        {"8-17 9-10 EST", "(null)", "Bad time expression <EST>; ignored."},
        {"8-17 9-10 EST", "(null)", "Invalid time zone <9-10>"},
        {"8-17 XYZ 10-12 UTC", "10-12", "Invalid time zone <XYZ>"},
    };
    for (const Case &c : cases) {
        ConsoleLogCapture log;
        qwzerrno = QWZE_NO_ERR;
        EXPECT_EQ(window(c.text), c.expected) << c.text;
        EXPECT_EQ(qwzerrno, QWZE_CONF_SYNTAX) << c.text;
        std::string text = log.take();
        EXPECT_LOGGED(log, text, c.message);
    }
}

TEST(TimeWindow, ParsesTimePoints) {
    struct Case {
        const char *text;
        int rc, day, hour, minute;
    } cases[] = {
        {"8", 0, 0, 8, 0},     {"8:30", 0, 0, 8, 30},    {"0:23:59", 0, 7, 23, 59},
        {"7:0:0", 0, 7, 0, 0}, {"1:2:3:4", -1, 0, 0, 0}, {"", -1, 0, 0, 0},
        {"8:", -1, 0, 0, 0},   {"23:59", 0, 0, 23, 59},
    };
    for (const Case &c : cases) {
        std::string text(c.text);
        int d = -9, h = -9, m = -9;
        ASSERT_EQ(parseTimePoint(text.data(), &d, &h, &m), c.rc) << c.text;
        if (c.rc == 0) {
            EXPECT_EQ(d, c.day) << c.text;
            EXPECT_EQ(h, c.hour) << c.text;
            EXPECT_EQ(m, c.minute) << c.text;
        }
    }
    std::string half("2:8:30");
    float hours = 0;
    int day = 0;
    ASSERT_EQ(parseTimePointHours(half.data(), &hours, &day), 0);
    EXPECT_FLOAT_EQ(hours, 8.5f);
    EXPECT_EQ(day, 2);
}

TEST(TimeWindow, LooksUpEveryZoneOfTheTable) {
    struct Case {
        const char *abbr;
        int offset;
    } cases[] = {
        {"ACDT", 639},  {"AOE", -720}, {"CHST", 600}, {"WEZ", 0},   {"YEKT", 300},  {"ACST", 570},
        {"CST", 480},   {"IST", 330},  {"BST", 60},   {"CT", -360}, {"nzdt", 780},  {"NDT", -150},
        {"MART", -570}, {"UTC", 0},    {"XYZ", 1440}, {"", 1440},   {"ESTX", 1440},
    };
    for (const Case &c : cases) EXPECT_EQ(getTimeZoneOffset(c.abbr), c.offset) << c.abbr;
}

}  // namespace
