// Reservation ids and the id file, time windows and their checks, and the
// disabled durations of an entry.
#include "batchlib/rsv/rsv_ids.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "batchlib/codec/rsv_request_xdr.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/rsv/rsv_ent.h"
#include "batchlib/rsv/rsv_time_table.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/rsv_fake_daemon.h"

namespace {

// Runs the id counters, the id file, the window checks and the disabled-day lists against a table
// whose files live in a fresh temporary directory. The counters belong to the process and not to
// the table, so they are emptied both before and after each test. New ids depend on two things,
// the counter for a prefix and the entries already stored, and the tests set these separately
// through RsvId_setCur and hold. Dates rest on UTC and on the fake daemon's clock.
class RsvIdsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        freeRsvIdTbl();
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a literal.
        char dirTemplate[] = "/tmp/rsvidsXXXXXX";
        ASSERT_NE(mkdtemp(dirTemplate), nullptr);
        dir = dirTemplate;
        tbl = RsvTimeTbl_new((dir + "/lsb.rsv").c_str());
    }
    void TearDown() override {
        RsvTimeTbl_destroy(tbl);
        freeRsvIdTbl();
        std::system(("rm -rf " + dir).c_str());
    }
    // A stored entry holding only its id.
    void hold(const std::string &id) {
        // Skips the normal add path, so no host is needed; storing under the id as key is enough
        // for RsvId_new to find that number taken.
        RsvEnt *ent = RsvEnt_new(0x1, "", "");
        ent->rsvId = strdup(id.c_str());
        h_addEnt_(&tbl->rsvTab, id.c_str(), nullptr)->data = ent;
    }
    std::string newId(int options, const char *prefix) {
        rsvAddReq req{};
        req.options = options;
        char *id = RsvId_new(tbl, &req, prefix);
        // A null id becomes the text "<null>", so that a refusal can be compared like any other
        // result. The id is the caller's to free.
        std::string s = id != nullptr ? id : "<null>";
        std::free(id);
        return s;
    }
    static std::string slurp(const std::string &path) {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // As a member it exists before SetUp and outlives TearDown, so the table has its daemon for
    // its whole life.
    fakes::RsvFakeDaemon daemon;
    std::string dir;
    RsvTimeTbl *tbl = nullptr;
};

TEST_F(RsvIdsTest, SystemIdsSkipTakenNumbersAndRunOut) {
    hold("system#0");
    // Option 0x4 uses the prefix "system" whatever name is passed. Number 0 is held, so 1 is
    // handed out, but no entry is stored for it, which is why the loop below starts at 1.
    EXPECT_EQ(newId(0x4, "alice"), "system#1");
    for (int i = 1; i < 100; i++) hold("system#" + std::to_string(i));
    // With 0 to 99 all held there is no number left and the result is null. The failed search
    // leaves the counter at 1, the last number handed out.
    EXPECT_EQ(newId(0x4, nullptr), "<null>");
    EXPECT_EQ(RsvId_getCur("system"), 1);
}

TEST_F(RsvIdsTest, RestoredIdsSetTheCounter) {
    // After 5 and then 9 the counter stands at 9, so the next candidate is 10; that one is held,
    // and user1 gets 11. A prefix without a counter, such as user2, starts at 0.
    RsvId_setCur("user1#5");
    RsvId_setCur("user1#9");
    hold("user1#10");
    EXPECT_EQ(newId(0x1, "user1"), "user1#11");
    EXPECT_EQ(newId(0x1, "user2"), "user2#0");
    EXPECT_EQ(newId(0x1, nullptr), "<null>");
    rsvAddReq named{};
    // Option 0x80000 takes rsvName as the whole id: no number is added and the prefix is not used.
    named.options = 0x80000;
    char name[] = "night_run";
    named.rsvName = name;
    char *id = RsvId_new(tbl, &named, "user1");
    EXPECT_STREQ(id, "night_run");
    std::free(id);
    // Without a '#' there is no number to restore, so no counter is made and the lookup gives -1.
    RsvId_setCur("no-hash");
    EXPECT_EQ(RsvId_getCur("no-hash"), -1);
}

TEST_F(RsvIdsTest, IdFileWritesAndReadsBack) {
    // The id file sits beside the reservation file, with lsb.ids in place of lsb.rsv.
    EXPECT_EQ(std::string(tbl->idFile), dir + "/lsb.ids");
    RsvId_setCur("system#12");
    RsvTimeTbl_logId(tbl);
    // After the first line come the number of counters and one line for each, which ends in a
    // space.
    EXPECT_EQ(slurp(tbl->idFile), "10.108\n1\nsystem 12 \n");
    // Emptying the counters first proves that the 12 is read from the file.
    freeRsvIdTbl();
    initRsvIdTbl(tbl->idFile);
    EXPECT_EQ(RsvId_getCur("system"), 12);
}

TEST_F(RsvIdsTest, IdFileWithFewerLinesOrBadOnes) {
    const std::string path = dir + "/short.ids";
    // The unnamed stream closes at the end of this statement, so the text is on disk before it is
    // read.
    std::ofstream(path) << "10.108\n3\nalice 4 \nbad\nbob 7\n";
    LogCapture log;
    initRsvIdTbl(path.c_str());
    EXPECT_EQ(RsvId_getCur("alice"), 4);
    EXPECT_EQ(RsvId_getCur("bob"), 7);
    // Lines are counted from the top of the file, so the third line after the first is number 4.
    // Reading goes on after it, and bob is still restored, even without the trailing space.
    EXPECT_TRUE(LogCapture::saw("failed to convert line 4 <bad>, skip the line"));
    freeRsvIdTbl();
    std::ofstream(path) << "10.108\n3\nalice 4 \nbob 7 \n";
    initRsvIdTbl(path.c_str());
    RsvTimeTbl_logId(tbl);
    // The file promised three counters but held two. The count written back is that of the
    // counters in memory, not the 3 that was read.
    EXPECT_NE(slurp(tbl->idFile).find("10.108\n2\n"), std::string::npos);
    initRsvIdTbl((dir + "/none.ids").c_str());
    EXPECT_TRUE(LogCapture::saw("file doesn't exist"));
}

TEST_F(RsvIdsTest, BuildTimeWindow) {
    struct Case {
        const char *current, *mod, *expected;
    };
    // A signed number is a shift in minutes: +10 turns 1000 into 1600, and -1 turns 2000 into
    // 1940. Text that starts with "null" keeps the old side, an unsigned number replaces it, and a
    // change without '&' is refused.
    const Case cases[] = {
        {"1000-2000", "+10&null", "1600-2000"},
        {"1000-2000", "null&-1", "1000-1940"},
        {"1000-2000", "nullify&3000", "1000-3000"},
        {"", "1000&2000", "1000-2000"},
        {"1000-2000", "1000", nullptr},
        {"", "1000-2000", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.current) + " with " + c.mod);
        char *w = RsvMod_buildTimeWindow(c.current, c.mod);
        if (c.expected == nullptr) {
            EXPECT_EQ(w, nullptr);
        } else {
            EXPECT_STREQ(w, c.expected);
        }
        std::free(w);
    }
    EXPECT_EQ(RsvMod_buildTimeWindow(nullptr, "1&2"), nullptr);
}

TEST_F(RsvIdsTest, WindowChecks) {
    // The clock stands at 1735732800.
    struct Case {
        const char *window;
        bool recurring;
        int expected;
    };
    // Recurring windows may wrap: 22:0-6:0 crosses midnight and 5:20:0-1:8:0 crosses the weekend.
    // On one named day, however, the end must follow the begin, and a day must be given on both
    // sides or on neither. One-time windows are compared with the clock.
    const Case cases[] = {
        {"1:8:0-1:17:0", true, 0},
        {"22:0-6:0", true, 0},
        {"5:20:0-1:8:0", true, 0},
        {"1:8:0-8:0", true, ZJQE_RSV_DAY_BOTH},
        {"8:0-8:0", true, ZJQE_RSV_END_PAST},
        {"1:17:0-1:8:0", true, ZJQE_RSV_END_PAST},
        {"1:8:0", true, ZJQE_BAD_TIME},
        {"25:0-26:0", true, ZJQE_BAD_TIME},
        {"1735740000-1735750000", false, 0},
        {"1735700000-1735750000", false, ZJQE_RSV_BEGIN_PAST},
        {"1735740000-1735700000", false, ZJQE_RSV_END_PAST},
        {"17357x0000-1735750000", false, ZJQE_BAD_TIME},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        EXPECT_EQ(c.recurring ? isRecValidTimeWindow(c.window) : isNonRecValidTimeWindow(c.window),
                  c.expected);
    }
    EXPECT_EQ(isRecValidTimeWindow(nullptr), ZJQE_BAD_TIME);
    EXPECT_EQ(isNonRecValidTimeWindow(nullptr), ZJQE_BAD_TIME);
}

TEST_F(RsvIdsTest, Durations) {
    EXPECT_EQ(RsvTimeWindow_duration("1735740000-1735750000"), 10000);
    EXPECT_EQ(RsvTimeWindow_duration("22:0-6:0"), 8 * 3600);
    // Friday 20:00 to Monday 8:00 is 4 + 48 + 8 hours.
    EXPECT_EQ(RsvTimeWindow_duration("5:20:0-1:8:0"), 60 * 3600);
    EXPECT_EQ(RsvTimeWindow_duration("8:0"), 0);
}

TEST_F(RsvIdsTest, DisableDates) {
    struct Case {
        const char *text;
        int colons, past;
        int rc, err;
        RsvDay day;
    };
    // The colon count tells which parts are present: two for year, month and day, one for month
    // and day, none for a day of the current month. Missing parts come from the clock. Months are
    // stored from 0, so March is 2.
    const Case cases[] = {
        {"2025:3:10", 2, 0, 0, 0, {10, 1, 2, 2025}},
        {"3:10", 1, 0, 0, 0, {10, 1, 2, 2025}},
        {"15", 0, 0, 0, 0, {15, 3, 0, 2025}},
        {"2025:2:30", 2, 0, -1, ZJQE_RSV_BAD_DISABLE, {}},
        {"1899:1:1", 2, 0, -1, ZJQE_RSV_BAD_DISABLE, {}},
        {"3:x", 1, 0, -1, ZJQE_RSV_BAD_DISABLE, {}},
        {"2024:12:31", 2, 1, -1, ZJQE_RSV_DISABLE_PAST, {}},
        {"1", 3, 0, -1, ZJQE_RSV_BAD_DISABLE, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        RsvDay day{};
        // Cleared so that an error left by an earlier case cannot satisfy the check.
        zjqerrno = 0;
        EXPECT_EQ(parseDisableDate(text.data(), &day, c.colons, c.past), c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(RsvDay_num(&day), RsvDay_num(&c.day));
            EXPECT_EQ(day.wday, c.day.wday);
        } else {
            EXPECT_EQ(zjqerrno, c.err);
        }
    }
}

RsvDisabledDuration *marchDays(int first, int last) {
    auto *d = static_cast<RsvDisabledDuration *>(calloc(1, sizeof(RsvDisabledDuration)));
    // The weekday is left at 0 because the merging goes by date alone.
    d->start = RsvDay{first, 0, 2, 2025};
    d->end = RsvDay{last, 0, 2, 2025};
    return d;
}

std::string durationsOf(const RsvEnt *ent) {
    std::string s;
    // The list is circular and its header marks the end, so an empty list yields an empty string.
    for (listEntry *e = ent->disabledDurations->forw;
         e != reinterpret_cast<listEntry *>(ent->disabledDurations); e = e->forw) {
        const auto *d = reinterpret_cast<const RsvDisabledDuration *>(e);
        s += std::to_string(d->start.mday) + "-" + std::to_string(d->end.mday) + " ";
    }
    return s;
}

TEST_F(RsvIdsTest, DisabledDurationsMergeAndRefuseContainedOnes) {
    RsvEnt *ent = RsvEnt_new(0x1 | 0x8, "", "1:8:0-1:17:0");
    ASSERT_EQ(addDurationToDisabledList(ent, marchDays(10, 12)), 0);
    ASSERT_EQ(addDurationToDisabledList(ent, marchDays(1, 3)), 0);
    ASSERT_EQ(addDurationToDisabledList(ent, marchDays(20, 22)), 0);
    EXPECT_EQ(durationsOf(ent), "1-3 10-12 20-22 ");
    // The days 4 to 9 touch both neighbours, 3 and 10, so three durations become one.
    ASSERT_EQ(addDurationToDisabledList(ent, marchDays(4, 9)), 0);
    EXPECT_EQ(durationsOf(ent), "1-12 20-22 ");
    // A duration already covered is refused and the list stays as it was, while one that encloses
    // an old duration, as 15-25 does 20-22, takes its place.
    EXPECT_EQ(addDurationToDisabledList(ent, marchDays(2, 3)), -1);
    EXPECT_EQ(zjqerrno, ZJQE_RSV_DISABLED);
    EXPECT_EQ(durationsOf(ent), "1-12 20-22 ");
    ASSERT_EQ(addDurationToDisabledList(ent, marchDays(15, 25)), 0);
    EXPECT_EQ(durationsOf(ent), "1-12 15-25 ");
    // Without option 0x8 the entry is not recurring and cannot have disabled days.
    RsvEnt *once = RsvEnt_new(0x1, "", "1-2");
    EXPECT_EQ(addDurationToDisabledList(once, marchDays(1, 2)), -1);
    EXPECT_EQ(zjqerrno, ZJQE_INTERNAL);
    for (RsvEnt *e : {ent, once}) {
        RsvEnt_destroy(e);
        // RsvEnt_destroy releases what the entry holds, not the entry itself.
        std::free(e);
    }
}

TEST_F(RsvIdsTest, UserNameText) {
    RsvEnt *ent = RsvEnt_new(0x1, "", "");
    // No users gives null, not an empty string.
    EXPECT_EQ(RsvEnt_getUserNameAsString(ent), nullptr);
    RsvEnt_setUser(nullptr, "bob alice", nullptr, ent);
    char *text = RsvEnt_getUserNameAsString(ent);
    EXPECT_STREQ(text, "alice bob");
    std::free(text);
    RsvEnt_destroy(ent);
    std::free(ent);
}

}  // namespace
