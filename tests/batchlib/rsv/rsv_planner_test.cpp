// The planner walk over windows of every shape, reservable slots and the
// host-set changes of host reservations.
#include "batchlib/rsv/rsv_planner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batchlib/records/zjq_errno.h"
#include "batchlib/rsv/rsv_modify.h"
#include "tests/batchlib/rsv/rsv_test_support.h"

namespace {

using rsvtest::AddReq;

// Hands each planner back through ResPlanner_free when its PlannerPtr goes out of scope, so a
// failed ASSERT that leaves a test early still releases it.
struct PlannerFree {
    void operator()(ResPlanner *p) const { ResPlanner_free(p); }
};
using PlannerPtr = std::unique_ptr<ResPlanner, PlannerFree>;

// The marked slots as "day.from-to" runs.
std::string runs(const ResPlanner *p) {
    // Days run from 0 (Sunday) to 6, and a day's 144 slots last ten minutes each, so 10:00 is slot
    // 60 and 22:00 is slot 132. A slot counts as marked when its count is not zero, whatever the
    // amount.
    std::string s;
    for (int d = 0; d < 7; d++) {
        int i = 0;
        while (i < RSV_SLOTS_PER_DAY) {
            if (p->slots[d][i].count == 0) {
                i++;
                continue;
            }
            // The inner loop stops at the end of the day as well as at an empty slot, so a run
            // does not cross midnight: 22:00 to 02:00 prints as 132-143 on one day and 0-11 on the
            // next.
            int j = i;
            while (j < RSV_SLOTS_PER_DAY && p->slots[d][j].count != 0) j++;
            s += std::to_string(d) + "." + std::to_string(i) + "-" + std::to_string(j - 1) + " ";
            i = j;
        }
    }
    return s;
}

class RsvPlannerTest : public rsvtest::RsvTableTest {};

// Starts round down and ends round up to whole slots: 10:05-11:0 begins in slot 60 and ends with
// slot 65, while an end at 10:05 still takes slot 60. Day 7 is Sunday again, so 7:22:0-7:23:0
// marks day 0. An end at midnight takes nothing of the day it names, which is why 6:22:0-0:0:0
// leaves Sunday empty. Equal ends mean the whole week.
TEST_F(RsvPlannerTest, WindowShapes) {
    struct Case {
        const char *window;
        const char *marked;
    };
    const Case cases[] = {
        {"0:0:0-0:0:0", "0.0-143 1.0-143 2.0-143 3.0-143 4.0-143 5.0-143 6.0-143 "},
        {"22:0-2:0",
         "0.0-11 0.132-143 1.0-11 1.132-143 2.0-11 2.132-143 3.0-11 3.132-143 4.0-11 4.132-143 "
         "5.0-11 5.132-143 6.0-11 6.132-143 "},
        {"10:05-11:0", "0.60-65 1.60-65 2.60-65 3.60-65 4.60-65 5.60-65 6.60-65 "},
        {"3:9:0-3:10:05", "3.54-60 "},
        {"5:20:0-1:8:0", "0.0-143 1.0-47 5.120-143 6.0-143 "},
        {"7:22:0-7:23:0", "0.132-137 "},
        {"6:22:0-0:0:0", "6.132-143 "},
        {"0:0:0-7:2:0", "0.0-11 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        // A zeroed week makes the planner undated, so it stands for any week and the walk has no
        // calendar days to compare.
        RsvWeek undated{};
        PlannerPtr p(ResPlanner_new("h", &undated));
        // slotAdd is called on the slots of the window with the amount packed into a pointer, here
        // 1. The null last argument means there is no reservation whose disabled days would have
        // to be left out.
        ResPlanner_walk(p.get(), c.window, slotAdd, intToPtr(1), nullptr);
        EXPECT_EQ(runs(p.get()), c.marked);
    }
}

TEST_F(RsvPlannerTest, DisabledTuesdayLeavesItsNightOut) {
    RsvWeek week{};
    RsvWeek_ofTime(1741046400, &week);  // Tue 4 Mar 2025
    // The week is found from a time in the middle of it: Tuesday the 4th lies between Sunday the
    // 2nd and Saturday the 8th.
    EXPECT_EQ(week.sunday.mday, 2);
    EXPECT_EQ(week.saturday.mday, 8);
    PlannerPtr p(ResPlanner_new("h", &week));
    RsvEnt *ent = RsvEnt_new(0x1 | 0x8, "", "22:0-2:0");
    auto *tuesday = static_cast<RsvDisabledDuration *>(calloc(1, sizeof(RsvDisabledDuration)));
    // The day is written as day of month, weekday, month counted from zero and year, so {4, 2, 2,
    // 2025} is Tuesday 4 March. Start and end are the same day, which disables exactly one.
    tuesday->start = tuesday->end = RsvDay{4, 2, 2, 2025};
    ASSERT_EQ(addDurationToDisabledList(ent, tuesday), 0);
    ResPlanner_walk(p.get(), "22:0-2:0", slotAdd, intToPtr(1), ent);
    // A night belongs to the day it starts on. Disabling Tuesday drops 2.132-143 and also 3.0-11,
    // the part after midnight, but keeps 2.0-11, which is the tail of Monday's night.
    EXPECT_EQ(runs(p.get()),
              "0.0-11 0.132-143 1.0-11 1.132-143 2.0-11 3.132-143 4.0-11 4.132-143 5.0-11 "
              "5.132-143 6.0-11 6.132-143 ");
    // The undated planner knows no dates: nothing is left out.
    RsvWeek undated{};
    PlannerPtr all(ResPlanner_new("h", &undated));
    ResPlanner_walk(all.get(), "22:0-2:0", slotAdd, intToPtr(1), ent);
    EXPECT_NE(runs(all.get()).find("2.132-143 3.0-11"), std::string::npos);
    // A weekly window over Saturday night whose Friday start is disabled
    // keeps the Sunday part of the week before.
    auto *friday = static_cast<RsvDisabledDuration *>(calloc(1, sizeof(RsvDisabledDuration)));
    friday->start = friday->end = RsvDay{7, 5, 2, 2025};
    // The entry now holds both disabled days, Tuesday and Friday; the walk below is decided by
    // Friday, the day its window starts.
    ASSERT_EQ(addDurationToDisabledList(ent, friday), 0);
    PlannerPtr weekly(ResPlanner_new("h", &week));
    ResPlanner_walk(weekly.get(), "5:20:0-1:8:0", slotAdd, intToPtr(1), ent);
    // The window that starts on Friday the 7th would mark 5.120-143 and all of day 6, and both are
    // gone. What remains, Sunday and Monday up to slot 47, belongs to the window that started on
    // Friday 28 February, which is not disabled.
    EXPECT_EQ(runs(weekly.get()), "0.0-143 1.0-47 ");
    // Destroying the entry releases what it holds but not the struct itself, so the struct is
    // freed separately, and in this order.
    RsvEnt_destroy(ent);
    std::free(ent);
}

TEST_F(RsvPlannerTest, OneTimeWindowsTouchTheirWeeks) {
    daemon.addHost("h", 4);
    linkedList *list = RsvTimeTbl_getPlannerList(tbl, "h");
    // A host starts with one planner, the undated one; dated planners join the list as walks need
    // them.
    ASSERT_EQ(list->numEnts, 1);
    // Thu 2 Jan 2025 10:00-12:00: one week.
    EXPECT_EQ(ResPlannerList_walk(list, tbl, "h", "1735812000-1735819200", 0, slotAdd, intToPtr(1),
                                  1, nullptr),
              1);
    // The walk returns the number of weeks it touched, and the list has grown by the one planner
    // made for the week of 2 January.
    EXPECT_EQ(list->numEnts, 2);
    // Sat 4 Jan 22:00 to Sun 5 Jan 02:00: two weeks.
    EXPECT_EQ(ResPlannerList_walk(list, tbl, "h", "1736028000-1736042400", 0, slotAdd, intToPtr(1),
                                  1, nullptr),
              2);
    // Two weeks were touched but one planner was added, because Saturday 4 January falls in the
    // week that already had one.
    ASSERT_EQ(list->numEnts, 3);
    // The list's first entry is the undated planner, so the first dated one is the second entry
    // and the latest week is at the back. The casts rely on the list links standing at the start
    // of ResPlanner.
    const ResPlanner *first = reinterpret_cast<const ResPlanner *>(list->forw->forw);
    const ResPlanner *second = reinterpret_cast<const ResPlanner *>(list->back);
    // Both walks show in this planner: Thursday 10:00-12:00 as slots 60-71 and Saturday from
    // 22:00. The two hours after midnight went to the planner whose week begins on the 5th.
    EXPECT_EQ(runs(first), "4.60-71 6.132-143 ");
    EXPECT_EQ(second->week.sunday.mday, 5);
    EXPECT_EQ(runs(second), "0.0-11 ");
}

TEST_F(RsvPlannerTest, NewDatedPlannersCarryTheRecurringReservations) {
    daemon.addHost("h", 4);
    // A nightly window without dates is booked in the undated planner, so no dated planner exists
    // yet when the one-time walk below asks for its week.
    AddReq nightly({"h"}, "22:0-2:0", 1, 1, 0x1 | 0x8);
    ASSERT_NE(RsvTimeTbl_addrsvEntry(tbl, &nightly.req, "alice", 7), nullptr);
    linkedList *list = RsvTimeTbl_getPlannerList(tbl, "h");
    ASSERT_EQ(ResPlannerList_walk(list, tbl, "h", "1735812000-1735819200", 0, slotAdd, intToPtr(2),
                                  1, nullptr),
              1);
    const ResPlanner *dated = reinterpret_cast<const ResPlanner *>(list->back);
    // Thursday 22:00 holds the nightly reservation's 1, copied when the dated planner was made.
    // Slot 60 holds just the 2 of the walk, since 10:00 lies outside the nightly window.
    EXPECT_EQ(dated->slots[4][132].count, 1);
    EXPECT_EQ(dated->slots[4][60].count, 2);
}

TEST_F(RsvPlannerTest, ReservableAskForAWeekWithoutPlannerAddsNone) {
    daemon.addHost("h", 4);
    daemon.addHost("busy", 4);
    // This host's slot limit is the largest int, so it sets no useful bound; the 6 it offers below
    // comes from the last argument.
    daemon.addHost("cpus", 2147483647, 6);
    AddReq first({"busy"}, "1735812000-1735819200", 3, 3);
    ASSERT_NE(RsvTimeTbl_addrsvEntry(tbl, &first.req, "bob", 8), nullptr);
    // The planners are recorded after the booking on "busy" and before the first ask, so the
    // comparisons below show whether asking changed anything.
    const std::string before = planners({"h", "busy"});
    const int plannersBusy = RsvTimeTbl_getPlannerList(tbl, "busy")->numEnts;
    AddReq ask({"h", "ghost", "busy", "cpus"}, "1735812000-1735819200", 0, 0);
    int n = 0;
    ResAlloc *items = nullptr;
    // With a minimum of 0 each host offers all it has left: 4 on h, 4 - 3 = 1 on busy and 6 on
    // cpus. The unknown host "ghost" is passed over without failing the call, so three items come
    // back in the order asked.
    EXPECT_EQ(RsvTimeTbl_getReservableAlloc(tbl, &ask.req, &n, &items, nullptr), 4 + 1 + 6);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(items[1].resName, "busy");
    EXPECT_EQ(items[1].count, 1);
    EXPECT_EQ(items[2].count, 6);
    // The vector belongs to the caller and must be released before the next ask puts a new one in
    // the same pointer.
    RsvAlloc_freeVector(&items, n);
    EXPECT_EQ(RsvTimeTbl_getPlannerList(tbl, "h")->numEnts, 1);
    EXPECT_EQ(RsvTimeTbl_getPlannerList(tbl, "busy")->numEnts, plannersBusy);
    EXPECT_EQ(planners({"h", "busy"}), before);
    // With a minimum each host offers at most that; a host reservation
    // counts hosts and skips reserved ones; a system one fails on them.
    AddReq two({"h", "busy"}, "1735812000-1735819200", 2, 2);
    // h could give 4 but is held to the 2 asked for, and busy has 1 left, which makes 3.
    EXPECT_EQ(RsvTimeTbl_getReservableAlloc(tbl, &two.req, &n, &items, nullptr), 3);
    RsvAlloc_freeVector(&items, n);
    AddReq hosts({"h", "busy"}, "1735812000-1735819200", 1, 1, 0x1, "HOST");
    EXPECT_EQ(RsvTimeTbl_getReservableAlloc(tbl, &hosts.req, &n, &items, nullptr), 1);
    EXPECT_EQ(n, 1);
    RsvAlloc_freeVector(&items, n);
    AddReq sys({"h", "busy"}, "1735812000-1735819200", 1, 1, 0x4);
    EXPECT_EQ(RsvTimeTbl_getReservableAlloc(tbl, &sys.req, &n, &items, nullptr), -1);
    EXPECT_EQ(zjqerrno, ZJQE_RSV_NO_SLOTS);
    // The refused ask hands back no vector, so there is nothing to release here.
    EXPECT_EQ(items, nullptr);
}

TEST_F(RsvPlannerTest, HostReservationRemovals) {
    daemon.addHost("h1", 4);
    daemon.addHost("h2", 4);
    AddReq add({"h1", "h2"}, "1735812000-1735819200", 2, 2, 0x1, "host");
    RsvEnt *ent = RsvTimeTbl_addrsvEntry(tbl, &add.req, "alice", 7);
    ASSERT_NE(ent, nullptr);
    ASSERT_EQ(ent->numRsvHosts, 2);
    hTab asked{};
    h_initTab(&asked, 7);
    ASSERT_EQ(Rsv_addHostToSet(&asked, "h2"), 0);
    // The refused name leaves the set as it was: it still holds h2 alone, and the removal further
    // down takes just that host.
    EXPECT_EQ(Rsv_addHostToSet(&asked, "nowhere"), -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_HOST);
    rsvModReq mod{};
    // The count of 2 is in force only where option 0x2 is given. The calls below that pass 0x1
    // without 0x2 go by the host set and ignore it.
    mod.addReq.procRange = {2, 2};
    // Removing 2 of 2 hosts would empty the reservation, and at least one host must stay.
    EXPECT_EQ(RsvTimeTbl_modHostARWithRmHosts(tbl, &mod, nullptr, 0x2, ent), -1);
    EXPECT_EQ(zjqerrno, ZJQE_RSV_LAST_HOST);
    ent->rsvHosts[1].usedAmt = 1;
    // h2 has a slot in use, so it cannot be removed even though it is asked for by name.
    EXPECT_EQ(RsvTimeTbl_modHostARWithRmHosts(tbl, &mod, &asked, 0x1, ent), -1);
    EXPECT_EQ(zjqerrno, ZJQE_RSV_OCCUPIED);
    // h2 is still busy here, yet with both the "all" and "allremote" bits set the answer is the
    // last-host error and not the occupied one.
    EXPECT_EQ(RsvTimeTbl_modHostARWithRmHosts(tbl, &mod, &asked, 0x1 | 0x4 | 0x8, ent), -1);
    EXPECT_EQ(zjqerrno, ZJQE_RSV_LAST_HOST);
    ent->rsvHosts[1].usedAmt = 0;
    const std::string before = planners({"h1", "h2"});
    // A new array that cannot be had leaves everything as it was.
    daemon.failAllocation(1, "ResAlloc_new");
    EXPECT_EQ(RsvTimeTbl_modHostARWithRmHosts(tbl, &mod, &asked, 0x1, ent), -1);
    EXPECT_EQ(zjqerrno, ZJQE_NO_MEM);
    // The order to fail stays in force until it is cleared, so it is switched off before the
    // removal that must succeed.
    daemon.failAllocation(0);
    EXPECT_EQ(planners({"h1", "h2"}), before);
    EXPECT_EQ(ent->numRsvHosts, 2);
    // The return value is the number of hosts removed, not 0 for success.
    EXPECT_EQ(RsvTimeTbl_modHostARWithRmHosts(tbl, &mod, &asked, 0x1, ent), 1);
    ASSERT_EQ(ent->numRsvHosts, 1);
    EXPECT_STREQ(ent->rsvHosts[0].resName, "h1");
    // h2's slots are given back over the whole window, while h1 keeps all 4 of its slots, since a
    // host reservation books the full host.
    EXPECT_EQ(most("h2", "1735812000-1735819200"), 0);
    EXPECT_EQ(most("h1", "1735812000-1735819200"), 4);
    EXPECT_EQ(Rsv_rmHosts_checkHostsInRsv(&asked), 0);
    h_releaseTabWith_(&asked, H_KEEP_DATA);
}

// The refusals of host removal, each on the same three-host reservation,
// which every refusal leaves as it was; then removals by "allremote" and by
// count.
TEST_F(RsvPlannerTest, HostReservationRemovalRefusals) {
    for (const char *h : {"h1", "h2", "h3", "h4"}) daemon.addHost(h, 4);
    AddReq add({"h1", "h2", "h3"}, "1735812000-1735819200", 3, 3, 0x1, "host");
    RsvEnt *ent = RsvTimeTbl_addrsvEntry(tbl, &add.req, "alice", 7);
    ASSERT_NE(ent, nullptr);
    ASSERT_EQ(ent->numRsvHosts, 3);
    // A pointer to the daemon's own record of h3: flag changes made through it decide whether the
    // removal code sees h3 as remote.
    RsvHostData *h3 = rsvHostData("h3");
    ASSERT_NE(h3, nullptr);
    struct Case {
        // As the cases use them: 0x1 a host list, 0x2 a count, 0x4 "all", 0x8 "allremote".
        int options;
        int n;
        std::vector<const char *> asked;  // none: no table
        std::vector<int> busy;            // allocations with running slots
        bool h3Remote;
        int err;
    };
    const Case cases[] = {
        // -n above the hosts of -m: 660; above the hosts reserved: 664.
        {0x3, 2, {"h2"}, {}, false, ZJQE_RSV_NO_HOSTS},
        {0x2, 4, {}, {}, false, ZJQE_RSV_LAST_HOST},
        // -n 2 with one free host: fewer marked than asked.
        {0x2, 2, {}, {0, 1}, false, ZJQE_RSV_NO_HOSTS},
        // Every host busy: nothing to remove.
        {0x0, 0, {}, {0, 1, 2}, false, ZJQE_RSV_OCCUPIED},
        // -m names only a host outside the reservation.
        {0x1, 0, {"h4"}, {}, false, ZJQE_RSV_NO_SUCH_HOSTS},
        // "allremote" without a remote host, though h1 is asked.
        {0x1 | 0x8, 0, {"h1"}, {}, false, ZJQE_RSV_NO_SUCH_HOSTS},
        // "all" takes the busy local h1: occupied.
        {0x1 | 0x4, 0, {}, {0}, true, ZJQE_RSV_OCCUPIED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options << " n " << c.n);
        hTab asked{};
        h_initTab(&asked, 7);
        for (const char *h : c.asked) ASSERT_EQ(Rsv_addHostToSet(&asked, h), 0);
        // The indexes are positions in ent->rsvHosts, which here follow the order h1, h2, h3. A
        // used amount of 1 is enough to make a host busy.
        for (int i : c.busy) ent->rsvHosts[i].usedAmt = 1;
        // Both flag words are written for every case, also to zero, so a remote h3 does not carry
        // over into the next one.
        h3->flags2 = c.h3Remote ? 0x20 : 0;
        h3->flags = c.h3Remote ? static_cast<int>(0x80000000u) : 0;
        rsvModReq mod{};
        mod.addReq.procRange = {c.n, c.n};
        const bool list = (c.options & 0x1) != 0;
        EXPECT_EQ(
            RsvTimeTbl_modHostARWithRmHosts(tbl, &mod, list ? &asked : nullptr, c.options, ent),
            -1);
        EXPECT_EQ(zjqerrno, c.err);
        EXPECT_EQ(ent->numRsvHosts, 3);
        // All cases share one reservation, so the busy marks are cleared before the next case sets
        // its own.
        for (int i = 0; i < 3; i++) ent->rsvHosts[i].usedAmt = 0;
        h_releaseTabWith_(&asked, H_KEEP_DATA);
    }
    rsvModReq mod{};
    // Without a reservation entry the call is refused as a bad argument before anything else
    // matters.
    EXPECT_EQ(RsvTimeTbl_modHostARWithRmHosts(tbl, &mod, nullptr, 0x2, nullptr), -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);

    // "allremote" alone removes the remote host.
    h3->flags2 = 0x20;
    h3->flags = static_cast<int>(0x80000000u);
    // The list option is set, so a table is passed, but it is empty: the remote host is picked by
    // the "allremote" bit alone.
    hTab none{};
    h_initTab(&none, 7);
    EXPECT_EQ(RsvTimeTbl_modHostARWithRmHosts(tbl, &mod, &none, 0x1 | 0x8, ent), 1);
    h_releaseTabWith_(&none, H_KEEP_DATA);
    // The hosts that stay keep their order, so h1 is still at index 0 for the step below.
    ASSERT_EQ(ent->numRsvHosts, 2);
    EXPECT_STREQ(ent->rsvHosts[0].resName, "h1");
    EXPECT_STREQ(ent->rsvHosts[1].resName, "h2");
    EXPECT_EQ(most("h3", "1735812000-1735819200"), 0);
    // -n 1 passes over the busy h1 and removes h2.
    ent->rsvHosts[0].usedAmt = 1;
    mod.addReq.procRange = {1, 1};
    EXPECT_EQ(RsvTimeTbl_modHostARWithRmHosts(tbl, &mod, nullptr, 0x2, ent), 1);
    ASSERT_EQ(ent->numRsvHosts, 1);
    EXPECT_STREQ(ent->rsvHosts[0].resName, "h1");
    EXPECT_EQ(most("h2", "1735812000-1735819200"), 0);
    EXPECT_EQ(most("h1", "1735812000-1735819200"), 4);
}

TEST_F(RsvPlannerTest, AddingHostsToASlotReservation) {
    daemon.addHost("h1", 4);
    daemon.addHost("h2", 4);
    daemon.addHost("h3", 4);
    const char *window = "1735812000-1735819200";
    AddReq add({"h1"}, window, 2, 2);
    RsvEnt *ent = RsvTimeTbl_addrsvEntry(tbl, &add.req, "alice", 7);
    ASSERT_NE(ent, nullptr);
    // The request names h1, which is already reserved, and the new host h2, so the test covers
    // both growing an allocation and adding one.
    AddReq more({"h1", "h2"}, window, 4, 4);
    rsvModReq mod{};
    mod.rsvId = ent->rsvId;
    // This copies pointers, not texts or host lists, so the AddReq behind it has to outlive the
    // calls that use mod.
    mod.addReq = more.req;
    const std::string before = planners({"h1", "h2"});
    // Each allocation that fails leaves the reservation and the planners
    // as they were.
    for (const char *tag : {"ResAlloc_new", "ResPlanner_new"}) {
        SCOPED_TRACE(tag);
        // The second of each: the first is the reservable count's.
        daemon.failAllocation(2, tag);
        EXPECT_EQ(RsvTimeTbl_modEntrywithAddHosts(tbl, &mod), -1);
        EXPECT_EQ(zjqerrno, ZJQE_NO_MEM);
        daemon.failAllocation(0);
        EXPECT_EQ(planners({"h1", "h2"}), before);
        ASSERT_EQ(ent->numRsvHosts, 1);
        EXPECT_EQ(ent->rsvHosts[0].count, 2);
    }
    // h1 has 4 - 2 = 2 slots free and gives both, and h2 gives the other 2 of the 4 asked. h1's
    // allocation grows from 2 to 4 instead of appearing a second time.
    ASSERT_EQ(RsvTimeTbl_modEntrywithAddHosts(tbl, &mod), 0);
    ASSERT_EQ(ent->numRsvHosts, 2);
    EXPECT_STREQ(ent->rsvHosts[0].resName, "h1");
    EXPECT_EQ(ent->rsvHosts[0].count, 4);
    EXPECT_STREQ(ent->rsvHosts[1].resName, "h2");
    EXPECT_EQ(ent->rsvHosts[1].count, 2);
    EXPECT_EQ(most("h1", window), 4);
    EXPECT_EQ(most("h2", window), 2);
    AddReq tooMany({"h3"}, window, 9, 9);
    mod.addReq = tooMany.req;
    // h3 has 4 slots and 9 are asked, so the request is refused whole.
    EXPECT_EQ(RsvTimeTbl_modEntrywithAddHosts(tbl, &mod), -1);
    EXPECT_EQ(zjqerrno, ZJQE_RSV_NO_SLOTS);
    mod.rsvId = const_cast<char *>("nobody#1");
    EXPECT_EQ(RsvTimeTbl_modEntrywithAddHosts(tbl, &mod), -1);
    EXPECT_EQ(zjqerrno, ZJQE_RSV_MOD_BAD_ID);
}

}  // namespace
