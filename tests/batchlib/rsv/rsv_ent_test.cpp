// The reservation entry's text form against lines written by hand, the
// older line forms, cut lines, and the user list.
#include "batchlib/rsv/rsv_ent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "batchlib/records/zjq_errno.h"
#include "batchlib/rsv/rsv_time_table.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/rsv_fake_daemon.h"

namespace {

struct EntFree {
    void operator()(RsvEnt *ent) const {
        RsvEnt_destroy(ent);
        std::free(ent);
    }
};
using EntPtr = std::unique_ptr<RsvEnt, EntFree>;

std::string toLine(RsvEnt *ent) {
    char *line = RsvEnt_ToString(ent);
    if (line == nullptr)
        return "<null>";
    std::string s = line;
    std::free(line);
    return s;
}

class RsvEntTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        daemon.addHost("hostA", 4);
        daemon.addHost("hostB", 2);
        daemon.addAlias("hostA.example", "hostA");
    }
    fakes::RsvFakeDaemon daemon;
};

// Every field of the line, in order: version, creation time, options, id,
// first user, window, host count, uid, hosts, creator, description (a
// doubled quote inside), two disabled durations, active time, unit, users,
// one key with its value.
const char kGolden[] =
    "10.108 1735689600 9 alice#3 alice 1:8:0-1:17:0 2 1001 hostA 4 hostB 2 alice "
    "\"lab \"\"night\"\" run\" 2 1 6 2 2025 3 1 2 2025 10 1 2 2025 12 3 2 2025 1735700000 "
    "\"host\" \"alice bob\" 1 queues \"normal night\"";

TEST_F(RsvEntTest, GoldenLineReadsIntoEveryFieldAndWritesBackByteForByte) {
    EntPtr ent(RsvEnt_newByString(kGolden));
    ASSERT_NE(ent, nullptr);
    EXPECT_STREQ(ent->version, "10.108");
    EXPECT_EQ(ent->rsvReqTime, 1735689600);
    EXPECT_EQ(ent->options, 9);
    EXPECT_STREQ(ent->rsvId, "alice#3");
    EXPECT_STREQ(ent->name, "alice");
    EXPECT_STREQ(ent->timeWindow, "1:8:0-1:17:0");
    EXPECT_EQ(ent->duration, 9 * 3600);
    ASSERT_EQ(ent->numRsvHosts, 2);
    EXPECT_STREQ(ent->rsvHosts[1].resName, "hostB");
    EXPECT_EQ(ent->rsvHosts[0].count, 4);
    EXPECT_EQ(ent->uid, 1001);
    EXPECT_STREQ(ent->creator, "alice");
    EXPECT_STREQ(ent->desc, "lab \"night\" run");
    ASSERT_NE(ent->disabledDurations, nullptr);
    ASSERT_EQ(ent->disabledDurations->numEnts, 2);
    const auto *d = reinterpret_cast<const RsvDisabledDuration *>(ent->disabledDurations->back);
    EXPECT_EQ(d->start.mday, 10);
    EXPECT_EQ(d->end.wday, 3);
    EXPECT_EQ(d->end.year, 2025);
    EXPECT_EQ(ent->activeTime, 1735700000);
    EXPECT_STREQ(ent->rsvUnit, "host");
    ASSERT_EQ(ent->numUsers, 2);
    EXPECT_STREQ(ent->users[1], "bob");
    ASSERT_EQ(ent->kvs.count, 1);
    EXPECT_STREQ(ent->kvs.entries[0].key, "queues");
    EXPECT_STREQ(ent->kvs.entries[0].value, "normal night");
    EXPECT_EQ(toLine(ent.get()), kGolden);
}

TEST_F(RsvEntTest, HostNamesBecomeOfficialUnlessTheDaemonDoesNotKnowThem) {
    EntPtr ent(
        RsvEnt_newByString("10.108 1 1 a#1 a - 2 0 hostA.example 1 ghost 2 a \"\" 0 0 "
                           "\"\" \"a\" 0"));
    ASSERT_NE(ent, nullptr);
    EXPECT_STREQ(ent->rsvHosts[0].resName, "hostA");
    EXPECT_STREQ(ent->rsvHosts[1].resName, "ghost");
    // "-" is the empty window.
    EXPECT_STREQ(ent->timeWindow, "");
    EXPECT_EQ(toLine(ent.get()), "10.108 1 1 a#1 a - 2 0 hostA 1 ghost 2 a \"\" 0 0 \"\" \"a\" 0");
}

TEST_F(RsvEntTest, UsersAreWrittenSortedWithTheFirstAsName) {
    EntPtr ent(RsvEnt_new(0x1, "bob", "1000-2000"));
    ASSERT_NE(ent, nullptr);
    ent->rsvId = strdup("bob#0");
    ASSERT_EQ(RsvEnt_setUser(nullptr, "bob", nullptr, ent.get()), 0);
    ASSERT_EQ(RsvEnt_setUser(nullptr, "alice", nullptr, ent.get()), 0);
    // Put them back in the order bob, alice.
    std::swap(ent->users[0], ent->users[1]);
    const std::string line = toLine(ent.get());
    EXPECT_EQ(line.substr(0, 30), "10.108 1735732800 1 bob#0 alic");
    EXPECT_NE(line.find(" \"alice bob\" "), std::string::npos) << line;
}

TEST_F(RsvEntTest, OlderAndBrokenLines) {
    struct Case {
        const char *what;
        const char *line;
        bool accepted;
        const char *logged;
        const char *writtenBack;  // null: not checked
    };
    const Case cases[] = {
        {"seven leading fields: the old form", "6.0 1735689600 1 bob#1 bob 1000-2000 1 hostA 2 bob",
         true, "has the old format",
         "10.108 1735689600 1 bob#1 bob 1000-2000 1 0 hostA 2 bob \"\" 0 0 \"\" \"bob\" 0"},
        {"six leading fields", "10.108 1735689600 1 bob#1 bob 1000-2000", false,
         "has the wrong format", nullptr},
        {"version 7.0: the later fields take their defaults",
         "7.0 1735689600 1 bob#1 bob 1000-2000 1 500 hostA 2 bob", true, nullptr,
         "10.108 1735689600 1 bob#1 bob 1000-2000 1 500 hostA 2 bob \"\" 0 0 \"\" \"bob\" 0"},
        {"cut inside the description",
         "10.108 1735689600 9 alice#3 alice 1:8:0-1:17:0 1 1001 hostA 4 alice \"lab night", true,
         "missing data for reservation <alice#3>",
         "10.108 1735689600 9 alice#3 alice 1:8:0-1:17:0 1 1001 hostA 4 alice \"\" 0 0 \"\" \"\" "
         "0"},
        {"version 9.2 is above 9.13 as a number: unit and users are read",
         "9.2 1 1 a#1 a - 0 0 a \"d\" 0 0 \"host\" \"b c\" 0", true, nullptr,
         "10.108 1 1 a#1 b - 0 0 a \"d\" 0 0 \"host\" \"b c\" 0"},
        {"version 9.1: no unit, the name field is the user", "9.1 1 1 a#1 a - 0 0 a \"d\" 0 5",
         true, nullptr, "10.108 1 1 a#1 a - 0 0 a \"d\" 0 5 \"\" \"a\" 0"},
        {"a host pair that does not scan", "10.108 1 1 a#1 a - 2 0 hostA 1 hostB x a", false,
         "has the wrong format", nullptr},
        {"a duration group cut short", "10.108 1 9 a#1 a - 0 0 a \"\" 1 1 6 2 2025 3 1", false,
         "has the wrong format", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EntPtr ent(RsvEnt_newByString(c.line));
        EXPECT_EQ(ent != nullptr, c.accepted);
        if (c.logged != nullptr) {
            EXPECT_TRUE(LogCapture::saw(c.logged));
        }
        if (ent != nullptr && c.writtenBack != nullptr) {
            EXPECT_EQ(toLine(ent.get()), c.writtenBack);
        }
    }
}

TEST_F(RsvEntTest, VersionSevenLineHasNoLaterFields) {
    EntPtr ent(RsvEnt_newByString("7.0 1735689600 1 bob#1 bob 1000-2000 1 500 hostA 2 bob"));
    ASSERT_NE(ent, nullptr);
    EXPECT_EQ(ent->desc, nullptr);
    EXPECT_EQ(ent->disabledDurations, nullptr);
    EXPECT_EQ(ent->activeTime, 0);
    EXPECT_STREQ(ent->rsvUnit, "");
    ASSERT_EQ(ent->numUsers, 1);
    EXPECT_STREQ(ent->users[0], "bob");
    EXPECT_STREQ(ent->version, "10.108");
}

TEST_F(RsvEntTest, SetUserResults) {
    EntPtr ent(RsvEnt_new(0x1, "", ""));
    ASSERT_NE(ent, nullptr);
    ASSERT_EQ(RsvEnt_setUser(nullptr, "carol\talice  bob", nullptr, ent.get()), 0);
    ASSERT_EQ(ent->numUsers, 3);
    EXPECT_STREQ(ent->name, "alice");
    char **before = ent->users;
    EXPECT_EQ(RsvEnt_setUser(nullptr, "bob alice", nullptr, ent.get()), 0);
    EXPECT_EQ(ent->users, before);  // unchanged
    EXPECT_EQ(RsvEnt_setUser(nullptr, nullptr, "dave", ent.get()), ZJQE_RSV_NOT_USER);
    EXPECT_EQ(ent->numUsers, 3);
    EXPECT_EQ(RsvEnt_setUser(nullptr, nullptr, "alice carol", ent.get()), 0);
    ASSERT_EQ(ent->numUsers, 1);
    EXPECT_STREQ(ent->name, "bob");
    EXPECT_EQ(RsvEnt_setUser(nullptr, nullptr, "bob", ent.get()), ZJQE_RSV_NO_USER);
    EXPECT_EQ(ent->numUsers, 1);
    EXPECT_EQ(RsvEnt_setUser(nullptr, nullptr, nullptr, ent.get()), 0);
    EXPECT_EQ(RsvEnt_setUser(nullptr, "x", nullptr, nullptr), ZJQE_BAD_ARG);
}

TEST_F(RsvEntTest, SetUserRefusesANameAtTheReservationLimit) {
    daemon.limit = 2;
    RsvTimeTbl *tbl = RsvTimeTbl_new(nullptr);
    for (const char *id : {"r1", "r2", "x@remote"}) {
        RsvEnt *held = RsvEnt_new(0x1, "", "");
        held->rsvId = strdup(id);
        RsvEnt_setUser(nullptr, "alice", nullptr, held);
        h_addEnt_(&tbl->rsvTab, id, nullptr)->data = held;
    }
    EntPtr ent(RsvEnt_new(0x1, "", ""));
    LogCapture log;
    EXPECT_EQ(RsvEnt_setUser(tbl, "bob alice", nullptr, ent.get()), ZJQE_RSV_LIMIT);
    EXPECT_TRUE(LogCapture::saw("Too many reservations for <alice>"));
    EXPECT_EQ(ent->numUsers, 0);
    EXPECT_EQ(RsvEnt_setUser(tbl, "bob", nullptr, ent.get()), 0);
    RsvTimeTbl_destroy(tbl);
}

TEST_F(RsvEntTest, FailedAllocationsGiveNullAndLeaveNothing) {
    daemon.failAllocation(1, "RsvEnt_ToString");
    EntPtr ent(RsvEnt_newByString(kGolden));
    ASSERT_NE(ent, nullptr);
    {
        LogCapture log;
        EXPECT_EQ(RsvEnt_ToString(ent.get()), nullptr);
        EXPECT_TRUE(LogCapture::saw("failed to allocate memory"));
    }
    daemon.failAllocation(0);
    daemon.failAllocation(1, "RsvEnt_newByString");
    EXPECT_EQ(RsvEnt_newByString(kGolden), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_NO_MEM);
    daemon.failAllocation(0);
    daemon.failStrDup(1);
    EXPECT_EQ(RsvEnt_new(0, "a", ""), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_NO_MEM);
    daemon.failStrDup(0);
}

TEST_F(RsvEntTest, AllocationVectorCopies) {
    EntPtr ent(RsvEnt_newByString(kGolden));
    ResAlloc *copy = RsvEnt_DupAllocVector(ent.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy[1].resName, "hostB");
    EXPECT_NE(copy[1].resName, ent->rsvHosts[1].resName);
    EXPECT_EQ(copy[0].count, 4);
    RsvAlloc_freeVector(&copy, 2);
    EXPECT_EQ(copy, nullptr);
    RsvAlloc_freeVector(&copy, 2);
    EntPtr empty(RsvEnt_new(0, "", ""));
    EXPECT_EQ(RsvEnt_DupAllocVector(empty.get()), nullptr);
}

}  // namespace
