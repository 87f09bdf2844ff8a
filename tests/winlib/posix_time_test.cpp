// Clock calls and the conversions of 100-nanosecond counts.
#include "winlib/posix_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace {

constexpr std::uint64_t kEpoch = 116444736000000000ull;  // 1970-01-01 in 1601 units

TEST(TimesTest, ZeroesAllFields) {
    nt::tms buffer{11, 22, 33, 44};
    EXPECT_EQ(nt::times(&buffer), 0);
    EXPECT_EQ(buffer.tms_utime, 0);
    EXPECT_EQ(buffer.tms_stime, 0);
    EXPECT_EQ(buffer.tms_cutime, 0);
    EXPECT_EQ(buffer.tms_cstime, 0);
}

TEST(SystemTimeTest, CountsSince1601AsUnixTime) {
    struct Case {
        std::uint64_t count;
        std::int32_t sec;
        std::int32_t usec;
    };
    const Case cases[] = {
        {kEpoch, 0, 0},
        {kEpoch + 5000000, 0, 500000},                          // 1970-01-01 00:00:00.5
        {kEpoch + 12500009, 1, 250000},                         // below a microsecond is dropped
        {kEpoch + 2147483647ull * 10000000ull, 2147483647, 0},  // 2038-01-19 03:14:07
    };
    for (const Case &c : cases) {
        nt::timeval tv{-1, -1};
        timevalFromSystemTime(c.count, &tv);
        EXPECT_EQ(tv.tv_sec, c.sec) << c.count;
        EXPECT_EQ(tv.tv_usec, c.usec) << c.count;
    }
}

TEST(GettimeofdayTest, ReadsTheSystemClock) {
    nt::timeval tv{0, -1};
    std::time_t before = std::time(nullptr);
    EXPECT_EQ(nt::gettimeofday(&tv, nullptr), 0);
    std::time_t after = std::time(nullptr);
    EXPECT_GE(tv.tv_sec, before);
    EXPECT_LE(tv.tv_sec, after);
    EXPECT_GE(tv.tv_usec, 0);
    EXPECT_LT(tv.tv_usec, 1000000);
    EXPECT_EQ(nt::gettimeofday(nullptr, nullptr), 0);
}

TEST(GettimeofdayTest, ZoneBiasAndState) {
    struct Case {
        const char *tz;
        std::int32_t bias;
        std::int32_t state;
    };
    // Zones without daylight rules, so the answer does not depend on the date.
    const Case cases[] = {
        {"UTC0", 0, 1},
        {"<+02>-2", -120, 1},  // local is UTC+2: UTC = local - 120 minutes
        {"<-0530>5:30", 330, 1},
    };
    for (const Case &c : cases) {
        setenv("TZ", c.tz, 1);
        tzset();
        nt::timezone zone{99, 99};
        EXPECT_EQ(nt::gettimeofday(nullptr, &zone), 0);
        EXPECT_EQ(zone.tz_minuteswest, c.bias) << c.tz;
        EXPECT_EQ(zone.tz_dsttime, c.state) << c.tz;
    }
    unsetenv("TZ");
    tzset();
}

TEST(SleepTest, SuspendsForTheSeconds) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(nt::sleep(1), 0u);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(1000));
    EXPECT_LT(elapsed, std::chrono::milliseconds(3000));
    EXPECT_EQ(nt::sleep(0), 0u);
}

TEST(FileTimeTest, CountsAsSecondsAndTimevals) {
    struct Case {
        std::uint32_t low;
        std::uint32_t high;
        double seconds;
        std::int32_t sec;
        std::int32_t usec;
    };
    const Case cases[] = {
        {0, 0, 0.0, 0, 0},
        {10000000, 0, 1.0, 1, 0},
        {15000000, 0, 1.5, 1, 500000},
        {12345678, 0, 1.2345678, 1, 234567},
        {0, 1, 429.4967296, 429, 496729},  // the high half counts 2^32 units
    };
    for (const Case &c : cases) {
        win::FILETIME count{c.low, c.high};
        double seconds = -1;
        fileTimeToSeconds(&seconds, &count);
        EXPECT_DOUBLE_EQ(seconds, c.seconds);
        nt::timeval tv{-1, -1};
        timevalFromFileTime(&tv, &count);
        EXPECT_EQ(tv.tv_sec, c.sec);
        EXPECT_EQ(tv.tv_usec, c.usec);
    }
}

#ifndef NDEBUG
TEST(FileTimeDeathTest, NullPointersAreRefused) {
    win::FILETIME count{1, 0};
    nt::timeval tv;
    EXPECT_DEATH(timevalFromFileTime(nullptr, &count), "result != NULL");
    EXPECT_DEATH(timevalFromFileTime(&tv, nullptr), "src != NULL");
}
#endif

}  // namespace
