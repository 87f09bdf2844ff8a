// The reservation table over the fake daemon: paths, booking, adding,
// removing, restoring, the over-reservation check, the reservation file and
// the query reply.
#include "batchlib/rsv/rsv_time_table.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "baselib/runtime/proc_state.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/rsv/rsv_requests.h"
#include "tests/batchlib/rsv/rsv_test_support.h"
#include "tests/fakes/log_capture.h"

namespace {

using rsvtest::AddReq;

const char kTblWindow[] = "1735812000-1735819200";  // Thu 2 Jan 2025 10:00-12:00 UTC

std::string tblSlurp(const std::string &path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class RsvTimeTblTest : public rsvtest::RsvTableTest {};

TEST_F(RsvTimeTblTest, IdFilePaths) {
    struct Case {
        const char *log, *ids;
    };
    const Case cases[] = {
        {"d/name.rsv", "d/name.ids"}, {"d.x/name", "d.ids"}, {"noext", ""}, {nullptr, ""}};
    for (const Case &c : cases) {
        RsvTimeTbl *t = RsvTimeTbl_new(c.log);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->idFile, c.ids);
        EXPECT_STREQ(t->logFile, c.log != nullptr ? c.log : "");
        RsvTimeTbl_destroy(t);
    }
}

TEST_F(RsvTimeTblTest, SlotAllocationStopsAtTheMinimum) {
    for (const char *h : {"h1", "h2", "h3", "h4"}) daemon.addHost(h, 8);
    char names[4][3] = {"h1", "h2", "h3", "h4"};
    ResAlloc cand[4] = {
        {names[0], 2, 0, 0}, {names[1], 0, 0, 0}, {names[2], 2, 0, 0}, {names[3], 4, 0, 0}};
    AddReq add({}, kTblWindow, 3, 5);
    ResAlloc *got = nullptr;
    ASSERT_EQ(Rsv_alloc(tbl, 4, cand, &add.req, &got), 2);
    EXPECT_STREQ(got[0].resName, "h1");
    EXPECT_EQ(got[0].count, 2);
    EXPECT_STREQ(got[1].resName, "h3");
    EXPECT_EQ(got[1].count, 2);
    EXPECT_EQ(most("h1", kTblWindow), 2);
    EXPECT_EQ(most("h3", kTblWindow), 2);
    EXPECT_EQ(most("h4", kTblWindow), 0);
    RsvAlloc_freeVector(&got, 2);
    // Whole hosts: the first two of three, exclusive.
    AddReq hosts({}, "1735898400-1735905600", 2, 2, 0x1, "host");
    ASSERT_EQ(Rsv_allocHost(tbl, 3, &cand[1], &hosts.req, &got), 2);
    EXPECT_STREQ(got[0].resName, "h2");
    EXPECT_STREQ(got[1].resName, "h3");
    EXPECT_NE(slotsOf("h2").find("=0x"), std::string::npos);
    EXPECT_NE(slotsOf("h3").find("=2x"), std::string::npos);
    EXPECT_EQ(slotsOf("h4"), "[0]");
    RsvAlloc_freeVector(&got, 2);
}

TEST_F(RsvTimeTblTest, AddBooksStoresAndWritesTheFiles) {
    daemon.addHost("h1", 4);
    daemon.addHost("h2", 4);
    AddReq add({"h1", "h2"}, kTblWindow, 6, 6);
    add.userText = "carol bob";
    add.req.name = add.userText.data();
    RsvEnt *ent = RsvTimeTbl_addrsvEntry(tbl, &add.req, "carol", 1003);
    ASSERT_NE(ent, nullptr);
    EXPECT_STREQ(ent->rsvId, "carol#0");
    EXPECT_STREQ(ent->name, "bob");
    EXPECT_STREQ(ent->creator, "carol");
    EXPECT_EQ(ent->uid, 1003);
    EXPECT_STREQ(ent->desc, "the desc");
    ASSERT_EQ(ent->numRsvHosts, 2);
    EXPECT_EQ(ent->rsvHosts[0].count + ent->rsvHosts[1].count, 6);
    EXPECT_EQ(RsvTimeTbl_findEntry(tbl, "carol#0"), ent);
    EXPECT_EQ(tblSlurp(tbl->logFile),
              "10.108 1735732800 1 carol#0 bob 1735812000-1735819200 2 1003 h1 4 h2 2 carol "
              "\"the desc\" 0 0 \"\" \"bob carol\" 0\n");
    EXPECT_EQ(tblSlurp(tbl->idFile), "10.108\n1\ncarol 0 \n");
    // Not enough slots, or hosts: nothing is booked.
    const std::string before = planners({"h1", "h2"});
    AddReq more({"h1", "h2"}, kTblWindow, 3, 3);
    EXPECT_EQ(RsvTimeTbl_addrsvEntry(tbl, &more.req, "dave", 1004), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_RSV_NO_SLOTS);
    AddReq host({"h1", "h2"}, kTblWindow, 1, 1, 0x1, "host");
    EXPECT_EQ(RsvTimeTbl_addrsvEntry(tbl, &host.req, "dave", 1004), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_RSV_NO_HOSTS);
    EXPECT_EQ(planners({"h1", "h2"}), before);
}

TEST_F(RsvTimeTblTest, SystemReservationTakesAllItCanAndReadsBack) {
    daemon.addHost("h1", 4);
    daemon.addHost("h2", 2);
    AddReq add({"h1", "h2"}, kTblWindow, 0, 0, 0x4);
    add.req.name = nullptr;
    RsvEnt *ent = RsvTimeTbl_addrsvEntry(tbl, &add.req, "root", 0);
    ASSERT_NE(ent, nullptr);
    EXPECT_STREQ(ent->rsvId, "system#0");
    EXPECT_EQ(Rsv_getNumSlotsReserved(ent), 6);
    char *line = RsvEnt_ToString(ent);
    RsvEnt *back = RsvEnt_newByString(line);
    ASSERT_NE(back, nullptr) << line;
    EXPECT_STREQ(back->name, "system");
    EXPECT_EQ(back->numRsvHosts, 2);
    std::free(line);
    RsvEnt_destroy(back);
    std::free(back);
}

TEST_F(RsvTimeTblTest, AnAddThatFailsAfterBookingReleasesItsSlots) {
    daemon.addHost("h1", 4);
    AddReq add({"h1"}, kTblWindow, 2, 2);
    daemon.failStrDupOf("the desc");
    EXPECT_EQ(RsvTimeTbl_addrsvEntry(tbl, &add.req, "alice", 7), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_NO_MEM);
    daemon.failStrDupOf("");
    EXPECT_EQ(most("h1", kTblWindow), 0);
    EXPECT_EQ(tbl->rsvTab.count, 0);
    // A booking that cannot make its planner (in a week that has none; the
    // first planner made is the reservable count's) fails with nothing
    // booked.
    AddReq nextWeek({"h1"}, "1736416800-1736424000", 2, 2);
    const std::string held = planners({"h1"});
    daemon.failAllocation(2, "ResPlanner_new");
    EXPECT_EQ(RsvTimeTbl_addrsvEntry(tbl, &nextWeek.req, "alice", 7), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_NO_MEM);
    daemon.failAllocation(0);
    EXPECT_EQ(planners({"h1"}), held);
    EXPECT_NE(RsvTimeTbl_addrsvEntry(tbl, &nextWeek.req, "alice", 7), nullptr);
    EXPECT_EQ(most("h1", "1736416800-1736424000"), 2);
}

TEST_F(RsvTimeTblTest, RemovingReleasesAndRewrites) {
    daemon.addHost("h1", 4);
    AddReq add({"h1"}, kTblWindow, 2, 2);
    RsvEnt *ent = RsvTimeTbl_addrsvEntry(tbl, &add.req, "alice", 7);
    ASSERT_NE(ent, nullptr);
    RsvTimeTbl_addNameEntry(&daemon.nameTable, "alice#0");
    EXPECT_EQ(RsvTimeTbl_removeNameEntry(&daemon.nameTable, "nobody"), ZJQE_RSV_BAD_ID);
    std::remove(tbl->logFile);
    EXPECT_EQ(RsvTimeTbl_removeEntry(tbl, "alice#9"), ZJQE_RSV_BAD_ID);
    EXPECT_EQ(access(tbl->logFile, F_OK), -1);
    // The estimator process writes no files.
    setProcRunMode(1);
    EXPECT_EQ(RsvTimeTbl_removeEntry(tbl, "alice#0"), 0);
    setProcRunMode(0);
    EXPECT_EQ(access(tbl->logFile, F_OK), -1);
    EXPECT_EQ(most("h1", kTblWindow), 0);
    EXPECT_EQ(daemon.nameTable.count, 0);
    // A name that jobs still refer to stays in the name table.
    RsvTimeTbl_addNameEntry(&daemon.nameTable, "bob#1");
    hEnt *named = h_getEnt_(&daemon.nameTable, "bob#1");
    ASSERT_NE(named, nullptr);
    static_cast<RsvEnt *>(named->data)->numRsvJobs = 1;
    EXPECT_EQ(RsvTimeTbl_removeNameEntry(&daemon.nameTable, "bob#1"), 0);
    EXPECT_EQ(h_getEnt_(&daemon.nameTable, "bob#1"), named);
    static_cast<RsvEnt *>(named->data)->numRsvJobs = 0;
    EXPECT_EQ(RsvTimeTbl_removeNameEntry(&daemon.nameTable, "bob#1"), 0);
    EXPECT_EQ(daemon.nameTable.count, 0);
    RsvTimeTbl_logStat(tbl);
    EXPECT_EQ(tblSlurp(tbl->logFile), "");
}

TEST_F(RsvTimeTblTest, RestoreFollowsANewSlotLimit) {
    daemon.addHost("h1", 8);
    RsvEnt *ent = RsvEnt_newByString(
        "10.108 1735689600 1 alice#4 alice 1735812000-1735819200 1 7 h1 4 alice \"\" 0 0 "
        "\"host\" \"alice\" 0");
    ASSERT_NE(ent, nullptr);
    RsvTimeTbl_restoreEntry(tbl, ent);
    EXPECT_EQ(ent->rsvHosts[0].count, 8);
    EXPECT_NE(slotsOf("h1").find("=8x"), std::string::npos);
    EXPECT_EQ(RsvTimeTbl_findEntry(tbl, "alice#4"), ent);
    EXPECT_EQ(RsvId_getCur("alice"), 4);
    // Slot reservations keep their count; one without hosts is not kept.
    RsvEnt *slots = RsvEnt_newByString(
        "10.108 1735689600 1 bob#2 bob 1735812000-1735819200 1 7 h1 3 bob \"\" 0 0 \"\" \"bob\" 0");
    RsvTimeTbl_restoreEntry(tbl, slots);
    EXPECT_EQ(slots->rsvHosts[0].count, 3);
    RsvEnt *bare = RsvEnt_newByString("10.108 1 1 bob#3 bob - 0 7 bob \"\" 0 0 \"\" \"bob\" 0");
    RsvTimeTbl_restoreEntry(tbl, bare);
    EXPECT_EQ(RsvTimeTbl_findEntry(tbl, "bob#3"), nullptr);
    EXPECT_EQ(tbl->rsvTab.count, 2);
}

TEST_F(RsvTimeTblTest, OverReservationIsSeenAllWeekLong) {
    RsvHostData &hd = daemon.addHost("h1", 8);
    // Saturday 4 Jan 2025 23:50-23:59, the last slot of the week.
    AddReq late({"h1"}, "1736034600-1736035140", 6, 6);
    ASSERT_NE(RsvTimeTbl_addrsvEntry(tbl, &late.req, "alice", 7), nullptr);
    {
        LogCapture log;
        RsvTimeTbl_checkHost(tbl, "h1");
        EXPECT_FALSE(LogCapture::saw("over-reserved"));
    }
    hd.maxJobs = 4;
    {
        LogCapture log;
        RsvTimeTbl_checkHost(tbl, "h1");
        EXPECT_TRUE(LogCapture::saw("host <h1> has been over-reserved by advance reservations"));
    }
    hd.hStatus = 0x10000;
    {
        LogCapture log;
        RsvTimeTbl_checkEntries(tbl);
        EXPECT_TRUE(
            LogCapture::saw("status is UNAVAIL. Current MXJ is <4> and the number of "
                            "reserved slots is <6>"));
    }
    daemon.removeHost("h1");
    {
        LogCapture log;
        RsvTimeTbl_checkEntries(tbl);
        EXPECT_TRUE(
            LogCapture::saw("host <h1> reserved by reservation <alice#0> not longer exists"));
    }
}

TEST_F(RsvTimeTblTest, QueryReply) {
    daemon.addHost("h1", 4, 16);
    daemon.addHost("h2", 4, 2);
    daemon.queues = {"normal"};
    AddReq add({"h1", "h2"}, kTblWindow, 6, 6);
    PKVP pair{0, strdup("queues"), strdup("normal gone night gone"), nullptr};
    add.kvs.count = 1;
    add.kvs.entries = &pair;
    RsvEnt *ent = RsvTimeTbl_addrsvEntry(tbl, &add.req, "alice", 7);
    ASSERT_NE(ent, nullptr);
    std::free(pair.key);
    std::free(pair.value);
    ent->rsvJobs = listCreate("jobs");
    for (std::int64_t id : {101, 102}) {
        auto *j = static_cast<RsvJobEnt *>(calloc(1, sizeof(RsvJobEnt)));
        j->jobId = id;
        listInsertEntryAtBack(ent->rsvJobs, &j->links);
    }
    ent->numRsvJobs = 2;
    RsvJobData &running = daemon.addJob(101, 0x4);
    RsvHostData *onH2 = &daemon.hosts["h2"];
    running.numExecHosts = 1;
    running.execHosts = &onH2;
    daemon.addJob(102, 0x1);
    ent->rsvHosts[0].usedAmt = 1;
    ent->rsvHosts[0].suspAmt = 1;
    daemon.removeHost("h1");
    rsvInfoReply reply{};
    ASSERT_EQ(RsvTimeTbl_ToRsvInfoReply(tbl, &reply), 0);
    ASSERT_EQ(reply.numRsvs, 1);
    const rsvInfoEnt &r = reply.rsvInfo[0];
    EXPECT_STREQ(r.rsvId, "alice#0");
    EXPECT_STREQ(r.name, "alice");
    ASSERT_EQ(r.numRsvHosts, 2);
    EXPECT_STREQ(r.rsvHosts[0].hostName, "lost_and_found");
    EXPECT_EQ(r.rsvHosts[0].numCPUs, 0);
    EXPECT_EQ(r.rsvHosts[0].numUsedSlots, 2);
    EXPECT_STREQ(r.rsvHosts[1].hostName, "h2");
    EXPECT_EQ(r.rsvHosts[1].numCPUs, 2);
    EXPECT_EQ(r.rsvHosts[1].numRsvJobs, 1);
    ASSERT_EQ(r.numRsvJobs, 2);
    EXPECT_EQ(r.jobIds[1], 102);
    EXPECT_EQ(r.jobStatus[0], 0x4);
    EXPECT_EQ(r.disabledDurations[0], nullptr);
    EXPECT_STREQ(r.rsvUnit, "Slot");
    EXPECT_STREQ(r.rsvName, "alice");
    ASSERT_EQ(r.kvs->count, 1);
    EXPECT_STREQ(r.kvs->entries[0].value, "normal lost_and_found ");
    RsvInfoEnt_freeArray(reply.numRsvs, reply.rsvInfo);
    // A reservation kept for another cluster: no jobs, its own host names,
    // and never in the file.
    RsvEnt *remote = RsvTimeTbl_findEntry(tbl, "alice#0");
    h_removeEntKeepData_(&tbl->rsvTab, h_getEnt_(&tbl->rsvTab, "alice#0"));
    std::free(remote->rsvId);
    remote->rsvId = strdup("alice#0@far");
    h_addEnt_(&tbl->rsvTab, remote->rsvId, nullptr)->data = remote;
    ASSERT_EQ(RsvTimeTbl_ToRsvInfoReply(tbl, &reply), 0);
    EXPECT_EQ(reply.rsvInfo[0].numRsvJobs, 0);
    EXPECT_STREQ(reply.rsvInfo[0].rsvHosts[0].hostName, "h1");
    RsvInfoEnt_freeArray(reply.numRsvs, reply.rsvInfo);
    RsvTimeTbl_logStat(tbl);
    EXPECT_EQ(tblSlurp(tbl->logFile), "");
    // A failed allocation reports 55 and leaves the filled part for the
    // caller.
    daemon.failAllocation(1, "RsvTimeTbl_ToRsvInfoReply");
    EXPECT_EQ(RsvTimeTbl_ToRsvInfoReply(tbl, &reply), ZJQE_NO_MEM);
    daemon.failAllocation(0);
}

TEST_F(RsvTimeTblTest, CleaningKeepsDurationsFromThePreviousWeeksSunday) {
    // Today Wed 1 Jan 2025: the previous week begins on Sun 22 Dec 2024.
    RsvEnt *ent = RsvEnt_new(0x1 | 0x8, "", "1:8:0-1:17:0");
    ent->rsvId = strdup("alice#1");
    for (int day : {21, 22}) {
        auto *d = static_cast<RsvDisabledDuration *>(calloc(1, sizeof(RsvDisabledDuration)));
        d->start = d->end = RsvDay{day, 0, 11, 2024};
        ASSERT_EQ(addDurationToDisabledList(ent, d), 0);
    }
    ASSERT_EQ(ent->disabledDurations->numEnts, 1);  // merged: 21-22 Dec
    auto *far = static_cast<RsvDisabledDuration *>(calloc(1, sizeof(RsvDisabledDuration)));
    far->start = far->end = RsvDay{10, 0, 10, 2024};
    listInsertEntryAtFront(ent->disabledDurations, &far->links);
    h_addEnt_(&tbl->rsvTab, "alice#1", nullptr)->data = ent;
    RsvTimeTbl_cleanDisabledDurations(tbl);
    ASSERT_NE(ent->disabledDurations, nullptr);
    EXPECT_EQ(ent->disabledDurations->numEnts, 1);
    auto *kept = reinterpret_cast<RsvDisabledDuration *>(ent->disabledDurations->forw);
    EXPECT_EQ(kept->end.mday, 22);
    kept->end.mday = 21;
    RsvTimeTbl_cleanDisabledDurations(tbl);
    EXPECT_EQ(ent->disabledDurations, nullptr);
}

TEST_F(RsvTimeTblTest, ActiveStateAndJobMarks) {
    RsvEnt *ent = RsvEnt_new(0x1, "", kTblWindow);
    ent->rsvId = strdup("a#1");
    h_addEnt_(&tbl->rsvTab, "a#1", nullptr)->data = ent;
    Rsv_setActive(tbl, ent);
    EXPECT_TRUE(Rsv_isActive(ent));
    EXPECT_EQ(ent->activeTime, rsvtest::kNow);
    EXPECT_NE(tblSlurp(tbl->logFile).find(" 1735732800 \"\""), std::string::npos);
    Rsv_setInactive(tbl, ent);
    EXPECT_EQ(ent->state, 1);
    EXPECT_EQ(ent->activeTime, 0);
    daemon.addJob(5, 0x4);
    EXPECT_EQ(Rsv_markJob(5, 0), 0x1);
    EXPECT_EQ(Rsv_markJob(5, 1), 0x3);
    EXPECT_EQ(Rsv_markJob(6, 1), 0);
}

TEST_F(RsvTimeTblTest, DuplicateTableForOneReservation) {
    daemon.addHost("h1", 4);
    AddReq add({"h1"}, kTblWindow, 2, 2);
    RsvEnt *ent = RsvTimeTbl_addrsvEntry(tbl, &add.req, "alice", 7);
    ASSERT_NE(ent, nullptr);
    RsvTimeTbl *dup = RsvTimeTbl_new(nullptr);
    ASSERT_EQ(Rsv_dupTimeTbl4CurrRsv(tbl, ent, dup), 0);
    EXPECT_EQ(Rsv_dupTimeTbl4CurrRsv(tbl, ent, dup), -1);
    linkedList *copy = static_cast<linkedList *>(h_getEnt_(&dup->plannerTab, "h1")->data);
    EXPECT_EQ(copy->numEnts, RsvTimeTbl_getPlannerList(tbl, "h1")->numEnts);
    RsvTimeTbl_freeDup(dup);
    EXPECT_EQ(most("h1", kTblWindow), 2);
}

}  // namespace
