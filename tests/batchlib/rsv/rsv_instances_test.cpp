// Occurrences of time points, the instances of recurring reservations and
// the disabled-duration texts.
#include "batchlib/rsv/rsv_instances.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "batchlib/records/zjq_errno.h"
#include "batchlib/rsv/rsv_ent.h"
#include "batchlib/rsv/rsv_ids.h"
#include "tests/fakes/rsv_fake_daemon.h"

namespace {

// Checks how time points become absolute seconds, how a recurring window turns into its next or
// current instance once disabled days are taken out, and how disabled-day texts are parsed and
// printed. Expected times are offsets from two fixed moments, a Wednesday and a Sunday, so the
// weekday arithmetic can be followed by hand. Calls that take no base time use the fake clock,
// which SetUp puts at Wednesday noon. Disabled durations are attached to an entry first and then
// steer which instance it reports.
constexpr std::int64_t kInstDay = 86400;
constexpr std::int64_t kWed1045 = 1735728300;  // Wed 1 Jan 2025 10:45 UTC
constexpr std::int64_t kSun0800 = 1736064000;  // Sun 5 Jan 2025 08:00 UTC

class RsvInstancesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        fakes::RsvFakeDaemon::setNow(1735732800);  // Wed 1 Jan 2025 12:00
    }
    fakes::RsvFakeDaemon daemon;
};

TEST_F(RsvInstancesTest, NextOccurrence) {
    struct Case {
        const char *point;
        std::int64_t base;
        int mode;
        std::int64_t expected;
    };
    // Mode 1 finds the next occurrence from the base on, mode 2 skips the base's whole day, and
    // mode 3 stays on that day even if the time has passed. In mode 1 a point equal to the base
    // counts when it names a weekday, but moves to tomorrow when it does not: compare 3:10:45 with
    // 10:45. Days 0 and 7 are both Sunday, and a plain number is already absolute.
    const Case cases[] = {
        {"3:10:45", kWed1045, 1, kWed1045},
        {"3:10:44", kWed1045, 1, kWed1045 + 7 * kInstDay - 60},
        {"3:11:00", kWed1045, 2, kWed1045 + 7 * kInstDay + 15 * 60},
        {"3:10:00", kWed1045, 3, kWed1045 - 45 * 60},
        {"5:8:0", kWed1045, 2, kWed1045 + 2 * kInstDay - 165 * 60},
        {"1:8:0", kWed1045, 1, kWed1045 + 5 * kInstDay - 165 * 60},
        {"10:45", kWed1045, 1, kWed1045 + kInstDay},
        {"10:46", kWed1045, 1, kWed1045 + 60},
        {"10:46", kWed1045, 2, kWed1045 + kInstDay + 60},
        {"9:00", kWed1045, 3, kWed1045 - 105 * 60},
        {"0:9:0", kSun0800, 1, kSun0800 + 3600},
        {"7:9:0", kSun0800, 1, kSun0800 + 3600},
        {"1736150400", kWed1045, 1, 1736150400},
        {"abc", kWed1045, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.point) + " mode " + std::to_string(c.mode));
        EXPECT_EQ(RsvTime_nextOccurrence(c.point, c.base, c.mode), c.expected);
    }
    // Null gives -1, unlike unreadable text, which gives 0.
    EXPECT_EQ(RsvTime_nextOccurrence(nullptr, kWed1045, 1), -1);
    // Sunday is written as 7, and the minutes are not padded.
    EXPECT_STREQ(RsvTime_toDayHourMin(kSun0800), "7:8:0");
}

RsvDisabledDuration *januaryDays(int first, int last) {
    auto *d = static_cast<RsvDisabledDuration *>(calloc(1, sizeof(RsvDisabledDuration)));
    // Months count from 0, so the third value is January; the weekday is left at 0.
    d->start = RsvDay{first, 0, 0, 2025};
    d->end = RsvDay{last, 0, 0, 2025};
    return d;
}

TEST_F(RsvInstancesTest, NextInstanceSkipsBackToBackDisabledDurations) {
    RsvEnt *ent = RsvEnt_new(0x1 | 0x8, "", "3:10:0-3:12:0");
    ASSERT_EQ(ent->duration, 2 * 3600);
    std::int64_t start = 0, end = 0;
    // This Wednesday's window opened at 10:00, before the clock's noon, so the next instance is a
    // week later.
    RsvEnt_getNextInstance(ent, 1, &start, &end);
    EXPECT_EQ(start, 1736330400);  // Wed 8 Jan 10:00
    // 6-10 and 11-17 January: the first moves the start to the 15th, the
    // second past it; the second is written first but the list is sorted.
    ASSERT_EQ(addDurationToDisabledList(ent, januaryDays(11, 17)), 0);
    ASSERT_EQ(addDurationToDisabledList(ent, januaryDays(6, 10)), 0);
    // Back to back durations are merged; put them apart again by hand to
    // see the walk pass both.
    ASSERT_EQ(ent->disabledDurations->numEnts, 1);
    // The single merged duration covers 6 to 17. Shortening it and appending 11-17 straight to the
    // list avoids addDurationToDisabledList, which would join the two again, and keeps the list in
    // date order.
    auto *merged = reinterpret_cast<RsvDisabledDuration *>(ent->disabledDurations->forw);
    merged->end.mday = 10;
    RsvDisabledDuration *second = januaryDays(11, 17);
    listInsertEntryAtBack(ent->disabledDurations, &second->links);
    RsvEnt_getNextInstance(ent, 1, &start, &end);
    EXPECT_EQ(start, 1737540000);  // Wed 22 Jan 10:00
    EXPECT_EQ(end, start + 2 * 3600);
    // With 0 the disabled days are ignored, so 8 January is the answer again.
    RsvEnt_getNextInstance(ent, 0, &start, &end);
    EXPECT_EQ(start, 1736330400);
    // The current instance at a time inside one, and the days of the next.
    RsvEnt_getCurrentInstance(ent, 0, 1736332200, &start, &end);
    // The time asked for is 10:30 on 8 January, inside the window from 10:00 to 12:00.
    EXPECT_EQ(start, 1736330400);
    RsvDisabledDuration *days = RsvEnt_nextInstanceDays(ent);
    ASSERT_NE(days, nullptr);
    // The window opens and closes on the same day, so both ends are the 22nd.
    EXPECT_EQ(days->start.mday, 22);
    EXPECT_EQ(days->end.mday, 22);
    std::free(days);
    // The window ends on Wednesdays at 12:00, which is now.
    EXPECT_EQ(RsvEnt_secondsToWindowEnd(ent), 0);
    RsvEnt_setNextInstance(ent, 1737540000, 1737547200);
    EXPECT_STREQ(ent->nextInstance, "Wed Jan 22 10:00:00 2025 - Wed Jan 22 12:00:00 2025");
    RsvEnt_destroy(ent);
    std::free(ent);
}

TEST_F(RsvInstancesTest, DisabledDurationParsingAndTexts) {
    struct Case {
        const char *text;
        int kind;  // Rsv_disabledDurationTexts' result
        const char *start, *end, *window;
    };
    // A range gives 2, a single day 1 and a refusal -1. Both sides of a range must name the same
    // parts, which 2025:3:1-3:5 does not, and must be in order. A single day is repeated on both
    // sides of the window text, with the year filled in.
    const Case cases[] = {
        {"2025:3:1-2025:3:3", 2, "Sat Mar 1 2025", "Mon Mar 3 2025", "2025:3:1-2025:3:3"},
        {"3:10", 1, "Mon Mar 10 2025", "Mon Mar 10 2025", "2025:3:10-2025:3:10"},
        {"2025:3:1-3:5", -1, nullptr, nullptr, nullptr},
        {"3:10-3:5", -1, nullptr, nullptr, nullptr},
        {"2025:2:29", -1, nullptr, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        char *s = nullptr, *e = nullptr, *w = nullptr;
        zjqerrno = 0;
        EXPECT_EQ(Rsv_disabledDurationTexts(c.text, &s, &e, &w), c.kind);
        if (c.kind < 0) {
            EXPECT_EQ(zjqerrno, ZJQE_RSV_BAD_DISABLE);
            // A refusal leaves the output unset, so there is nothing to free before moving on.
            EXPECT_EQ(s, nullptr);
            continue;
        }
        EXPECT_STREQ(s, c.start);
        EXPECT_STREQ(e, c.end);
        EXPECT_STREQ(w, c.window);
        std::free(s);
        std::free(e);
        std::free(w);
    }
    EXPECT_EQ(Rsv_parseDisabledDuration(nullptr, 0), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    // With the past check a day before today is refused.
    EXPECT_EQ(Rsv_parseDisabledDuration("2024:12:30", 1), nullptr);
    // The past day is reported as a bad duration here, while parseDisableDate by itself sets
    // ZJQE_RSV_DISABLE_PAST.
    EXPECT_EQ(zjqerrno, ZJQE_RSV_BAD_DISABLE);
    char *text = nullptr;
    const RsvDay a{1, 4, 6, 1993}, b{3, 6, 6, 1993};
    Rsv_disabledDurationText(&a, &b, &text);
    EXPECT_STREQ(text, "Thu Jul 1 1993 - Sat Jul 3 1993");
    // Equal ends are written as one date, without the dash.
    Rsv_disabledDurationText(&a, &a, &text);
    EXPECT_STREQ(text, "Thu Jul 1 1993");
    std::free(text);
    EXPECT_TRUE(RsvDay_before(&a, &b, 0));
    EXPECT_FALSE(RsvDay_before(&a, &a, 0));
    // The last argument decides whether equal days count as before.
    EXPECT_TRUE(RsvDay_before(&a, &a, 1));
}

TEST_F(RsvInstancesTest, WindowCheckPicksTheKind) {
    EXPECT_EQ(Rsv_checkTimeWindow("1:8:0-1:17:0", 1), 0);
    // The second argument picks the check, so a weekday window fails where absolute seconds are
    // expected.
    EXPECT_EQ(Rsv_checkTimeWindow("1:8:0-1:17:0", 0), ZJQE_BAD_TIME);
    EXPECT_EQ(Rsv_checkTimeWindow("1735740000-1735750000", 0), 0);
    EXPECT_EQ(Rsv_checkTimeWindow(nullptr, 0), ZJQE_BAD_TIME);
    // The split is not told the buffer sizes, so each must have room for its half.
    char start[512], end[512];
    RsvTimeWindow_split("1:8:0-1:17:0", start, end);
    EXPECT_STREQ(start, "1:8:0");
    EXPECT_STREQ(end, "1:17:0");
}

}  // namespace
