// Modifying reservations: new windows, removed slots and hosts, a host's
// new slot limit, the stored parts of a change, and failures that leave
// the table as it was.
#include "batchlib/rsv/rsv_modify.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batchlib/records/zjq_errno.h"
#include "tests/batchlib/rsv/rsv_test_support.h"

namespace {

using rsvtest::AddReq;

const char kModWindow[] = "1735812000-1735819200";  // Thu 2 Jan 2025 10:00-12:00 UTC
const char kModLater[] = "1735826400-1735833600";   // Thu 2 Jan 2025 14:00-16:00 UTC
// These are the hours of kModWindow 604800 seconds later, Thursday 9 January, so it overlaps
// neither of the other windows.
const char kModNextWeek[] = "1736416800-1736424000";

// Entries are made through the normal add path and then changed. Three views have to agree
// afterwards: the entry's rsvHosts, the amounts that most reads from the planners, and the
// planners text, which is taken before a failing call and compared after it.
class RsvModifyTest : public rsvtest::RsvTableTest {
  protected:
    RsvEnt *add(std::vector<std::string> hosts, const char *window, int slots,
                const std::string &unit = "", const char *user = "alice") {
        // The slot count is both minimum and maximum, so the reservation gets exactly that many or
        // is refused with null.
        AddReq req(std::move(hosts), window, slots, slots, 0x1, unit);
        return RsvTimeTbl_addrsvEntry(tbl, &req.req, user, 7);
    }
    static rsvModReq removal(RsvEnt *ent, int min, int max) {
        rsvModReq mod{};
        // The id is borrowed from the entry, so the request must not outlive it and must not free
        // it.
        mod.rsvId = ent->rsvId;
        mod.addReq.procRange = {min, max};
        return mod;
    }
};

TEST_F(RsvModifyTest, WindowChangeChecks) {
    // This entry is in no table: the checks need only its window and state and the clock.
    RsvEnt *ent = RsvEnt_new(0x1, "", "1735700000-1735740000");
    ent->state = 4;  // active since before now
    // The begin already lies in the past, which is accepted because it is unchanged. Once a
    // reservation is active only its end may move, and not to before now, as the 1735730000 below
    // tries.
    EXPECT_EQ(isValidModTimeWindow("1735700000-1735750000", ent, 0), 0);
    EXPECT_EQ(isValidModTimeWindow("1735710000-1735750000", ent, 0), ZJQE_RSV_ACTIVE_START);
    EXPECT_EQ(isValidModTimeWindow("1735700000-1735730000", ent, 0), ZJQE_RSV_END_PAST);
    EXPECT_EQ(isValidModTimeWindow("1735700000", ent, 0), ZJQE_BAD_TIME);
    // From here the reservation has not started, so its begin may move, but only to a time still
    // ahead.
    ent->state = 1;
    std::free(ent->timeWindow);
    ent->timeWindow = strdup("1735740000-1735750000");
    EXPECT_EQ(isValidModTimeWindow("1735700000-1735750000", ent, 0), ZJQE_RSV_BEGIN_PAST);
    // Both times are still ahead but reversed, which has an error of its own, apart from an end in
    // the past.
    EXPECT_EQ(isValidModTimeWindow("1735745000-1735742000", ent, 0), ZJQE_RSV_END_BEFORE_START);
    EXPECT_EQ(isValidModTimeWindow("1735740000-1735760000", ent, 0), 0);
    EXPECT_EQ(isValidModTimeWindow("1735745000-17357x0000", ent, 0), ZJQE_BAD_TIME);
    // Recurring: only an active reservation's start is fixed.
    std::free(ent->timeWindow);
    ent->timeWindow = strdup("1:8:0-1:17:0");
    EXPECT_EQ(isValidModTimeWindow("1:9:0-1:17:0", ent, 1), 0);
    ent->state = 4;
    EXPECT_EQ(isValidModTimeWindow("1:9:0-1:17:0", ent, 1), ZJQE_RSV_ACTIVE_START);
    EXPECT_EQ(isValidModTimeWindow("1:8:0-1:18:0", ent, 1), 0);
    // The request's partial window is completed from the entry's.
    ent->state = 1;
    std::free(ent->timeWindow);
    ent->timeWindow = strdup("1735740000-1735750000");
    rsvModReq mod{};
    // "null" keeps the begin and +10 adds ten minutes to the end: 1735750000 + 600. On success the
    // completed window takes the place of the partial text in the request.
    mod.addReq.timeWindow = strdup("null&+10");
    EXPECT_EQ(RsvMod_updateModReqTimeWindow(&mod, ent), 0);
    EXPECT_STREQ(mod.addReq.timeWindow, "1735740000-1735750600");
    std::free(mod.addReq.timeWindow);
    // Going back 1000 minutes gives 1735680000, which is before the clock's 1735732800. On refusal
    // the request keeps its partial text.
    mod.addReq.timeWindow = strdup("-1000&null");
    EXPECT_EQ(RsvMod_updateModReqTimeWindow(&mod, ent), ZJQE_RSV_BEGIN_PAST);
    EXPECT_STREQ(mod.addReq.timeWindow, "-1000&null");
    std::free(mod.addReq.timeWindow);
    // An empty reservation has no window yet: a one-time window must lie
    // wholly in the future and start before it ends; a recurring one passes.
    std::free(ent->timeWindow);
    ent->timeWindow = strdup("");
    // In the third case the end equals the current time, which already counts as past, and that is
    // reported before the reversed order.
    const struct {
        const char *window;
        int recurring;
        int err;
    } empty[] = {
        {"1735740000-1735750000", 0, 0},
        {"1735700000-1735750000", 0, ZJQE_RSV_BEGIN_PAST},
        {"1735740000-1735732800", 0, ZJQE_RSV_END_PAST},
        {"1735750000-1735740000", 0, ZJQE_RSV_END_BEFORE_START},
        {"17357x-1735750000", 0, ZJQE_BAD_TIME},
        {"1:8:0-1:9:0", 1, 0},
    };
    for (const auto &c : empty)
        EXPECT_EQ(isValidModTimeWindow(c.window, ent, c.recurring), c.err) << c.window;
    RsvEnt_destroy(ent);
    std::free(ent);
}

TEST_F(RsvModifyTest, RemovingSlotsByCount) {
    daemon.addHost("h1", 2);
    daemon.addHost("h2", 4);
    // Six slots are all that the two hosts have, 2 on h1 and 4 on h2.
    RsvEnt *ent = add({"h1", "h2"}, kModWindow, 6);
    ASSERT_NE(ent, nullptr);
    ASSERT_EQ(ent->numRsvHosts, 2);
    // Option 0x2 removes by count. Ten is more than the reservation holds, while exactly six fails
    // with another error, because a reservation may not be emptied this way.
    rsvModReq tooMany = removal(ent, 10, 10);
    EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &tooMany, nullptr, 0x2), -1);
    EXPECT_EQ(zjqerrno, ZJQE_RSV_NO_SLOTS);
    rsvModReq all = removal(ent, 6, 6);
    EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &all, nullptr, 0x2), -1);
    EXPECT_EQ(zjqerrno, ZJQE_RSV_LAST_SLOT);
    // The new array cannot be had: nothing changes.
    const std::string before = planners({"h1", "h2"});
    rsvModReq three = removal(ent, 3, 3);
    // Makes the first allocation under this name fail. The planners text and the host count are
    // then compared with their earlier values, since a failed removal must not be half done.
    daemon.failAllocation(1, "RsvTimeTbl_modEntryWithRmHosts");
    EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &three, nullptr, 0x2), -1);
    EXPECT_EQ(zjqerrno, ZJQE_NO_MEM);
    daemon.failAllocation(0);
    EXPECT_EQ(planners({"h1", "h2"}), before);
    EXPECT_EQ(ent->numRsvHosts, 2);
    // The result is the number of slots removed. Both slots of h1 go first and h1 leaves the
    // array; the third comes from h2, which keeps 3 of its 4.
    EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &three, nullptr, 0x2), 3);
    ASSERT_EQ(ent->numRsvHosts, 1);
    EXPECT_STREQ(ent->rsvHosts[0].resName, "h2");
    EXPECT_EQ(ent->rsvHosts[0].count, 3);
    EXPECT_EQ(most("h1", kModWindow), 0);
    EXPECT_EQ(most("h2", kModWindow), 3);
    rsvModReq unknown = removal(ent, 1, 1);
    unknown.rsvId = const_cast<char *>("nobody#0");
    EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &unknown, nullptr, 0x2), -1);
    EXPECT_EQ(zjqerrno, ZJQE_RSV_MOD_BAD_ID);
}

TEST_F(RsvModifyTest, RemovingAnOccupiedHost) {
    daemon.addHost("hostA", 2);
    daemon.addHost("hostB", 2);
    RsvEnt *ent = add({"hostA", "hostB"}, kModWindow, 4);
    ASSERT_NE(ent, nullptr);
    // Stands for one slot in use by a job, which is enough to keep the whole host from being
    // removed.
    ent->rsvHosts[1].usedAmt = 1;
    hTab asked{};
    h_initTab(&asked, 7);
    ASSERT_EQ(Rsv_addHostToSet(&asked, "hostB"), 0);
    rsvModReq mod = removal(ent, 0, 0);
    EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &mod, &asked, 0x1), -1);
    EXPECT_EQ(zjqerrno, ZJQE_RSV_OCCUPIED);
    ent->rsvHosts[1].usedAmt = 0;
    // Removing named hosts returns 0 on success, whereas removal by count returns the number
    // removed.
    EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &mod, &asked, 0x1), 0);
    ASSERT_EQ(ent->numRsvHosts, 1);
    EXPECT_STREQ(ent->rsvHosts[0].resName, "hostA");
    h_releaseTabWith_(&asked, H_KEEP_DATA);
    h_initTab(&asked, 7);
    ASSERT_EQ(Rsv_addHostToSet(&asked, "hostB"), 0);
    // hostB has already left the reservation, so the same request now matches no host.
    EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &mod, &asked, 0x1), -1);
    EXPECT_EQ(zjqerrno, ZJQE_RSV_NO_SUCH_HOSTS);
    h_releaseTabWith_(&asked, H_KEEP_DATA);
}

// The refusals of slot removal, each on the same reservation of h1 (2
// slots, local) and h2 (4 slots, remote), which every refusal leaves as it
// was; then a removal of the asked h1 alone.
TEST_F(RsvModifyTest, SlotRemovalRefusals) {
    daemon.addHost("h1", 2);
    daemon.addHost("h2", 4).flags2 = 0x20;
    RsvEnt *ent = add({"h1", "h2"}, kModWindow, 6);
    ASSERT_NE(ent, nullptr);
    ASSERT_EQ(ent->numRsvHosts, 2);
    struct Case {
        int options;
        int min, max;
        std::vector<const char *> asked;
        int used[2];
        int err;
    };
    const Case cases[] = {
        // -n asking for no slot: not enough processors.
        {0x2, 0, 0, {}, {0, 0}, ZJQE_RSV_NO_SLOTS},
        // -n 2 with every slot running: occupied.
        {0x2, 2, 2, {}, {2, 4}, ZJQE_RSV_OCCUPIED},
        // "all" with "allremote": the last slot would go.
        {0x1 | 0x4 | 0x8, 0, 0, {}, {0, 0}, ZJQE_RSV_LAST_SLOT},
        // Both hosts asked: none would remain.
        {0x1, 0, 0, {"h1", "h2"}, {0, 0}, ZJQE_RSV_LAST_SLOT},
        // "all" takes only local hosts; the asked remote h2 is busy.
        {0x1 | 0x4, 0, 0, {"h2"}, {0, 1}, ZJQE_RSV_OCCUPIED},
    };
    // Each case builds its own host set, and the used amounts are put back to 0 at its end, so no
    // case depends on the one before.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options << " min " << c.min);
        hTab asked{};
        h_initTab(&asked, 7);
        for (const char *h : c.asked) ASSERT_EQ(Rsv_addHostToSet(&asked, h), 0);
        for (int i = 0; i < 2; i++) ent->rsvHosts[i].usedAmt = c.used[i];
        rsvModReq mod = removal(ent, c.min, c.max);
        EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &mod, &asked, c.options), -1);
        EXPECT_EQ(zjqerrno, c.err);
        // Checked after every refusal: neither host may have been dropped before the error was
        // found.
        EXPECT_EQ(ent->numRsvHosts, 2);
        for (int i = 0; i < 2; i++) ent->rsvHosts[i].usedAmt = 0;
        h_releaseTabWith_(&asked, H_KEEP_DATA);
    }
    rsvModReq mod = removal(ent, 0, 0);
    // A missing request is an internal error, not a bad id.
    EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, nullptr, nullptr, 0x2), -1);
    EXPECT_EQ(zjqerrno, ZJQE_INTERNAL);
    // An entry without allocations: 327 when it is an empty reservation,
    // else 311.
    const int numHosts = ent->numRsvHosts;
    // Only the count is cleared. The host array stays in place, so restoring the count below
    // brings the entry back whole.
    ent->numRsvHosts = 0;
    EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &mod, nullptr, 0x2), -1);
    EXPECT_EQ(zjqerrno, ZJQE_RSV_MOD_BAD_ID);
    ent->options |= 0x800000;
    EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &mod, nullptr, 0x2), -1);
    EXPECT_EQ(zjqerrno, ZJQE_RSV_NO_SUCH_HOSTS);
    // The mark and the count must be back before the last removal, which needs the real hosts.
    ent->options &= ~0x800000;
    ent->numRsvHosts = numHosts;

    // -m h1: h2, not asked, keeps its slots.
    hTab asked{};
    h_initTab(&asked, 7);
    ASSERT_EQ(Rsv_addHostToSet(&asked, "h1"), 0);
    EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &mod, &asked, 0x1), 0);
    h_releaseTabWith_(&asked, H_KEEP_DATA);
    ASSERT_EQ(ent->numRsvHosts, 1);
    EXPECT_STREQ(ent->rsvHosts[0].resName, "h2");
    EXPECT_EQ(ent->rsvHosts[0].count, 4);
    EXPECT_EQ(most("h1", kModWindow), 0);
    EXPECT_EQ(most("h2", kModWindow), 4);
}

// A host reservation loses whole hosts: -n 1 removes one of its two hosts.
TEST_F(RsvModifyTest, HostReservationRemovesWholeHosts) {
    daemon.addHost("h1", 4);
    daemon.addHost("h2", 4);
    RsvEnt *ent = add({"h1", "h2"}, kModWindow, 2, "host");
    ASSERT_NE(ent, nullptr);
    ASSERT_EQ(ent->numRsvHosts, 2);
    rsvModReq mod = removal(ent, 1, 1);
    // Both the request and the result count hosts: 1, not the 4 slots that go with it.
    EXPECT_EQ(RsvTimeTbl_modEntryWithRmHosts(tbl, &mod, nullptr, 0x2), 1);
    EXPECT_EQ(ent->numRsvHosts, 1);
}

TEST_F(RsvModifyTest, HostReservationFollowsANewSlotLimit) {
    RsvHostData &hd = daemon.addHost("h1", 4);
    RsvEnt *ent = add({"h1"}, kModWindow, 1, "host");
    ASSERT_NE(ent, nullptr);
    // One host was asked for, and the booked amount is its whole slot limit.
    EXPECT_EQ(ent->rsvHosts[0].count, 4);
    // hd refers to the fake daemon's own record, so the table sees the new limit at its next look.
    hd.maxJobs = 8;
    // The final 1 applies the move. The amount is worked out again from the current limit, so 4
    // slots in the old window become 8 in the new one, and modFlags records that the allocation
    // changed.
    ASSERT_EQ(Rsv_chkupdRsv4NewTimeWindow(tbl, ent, kModLater, 1), 0);
    EXPECT_EQ(ent->rsvHosts[0].count, 8);
    EXPECT_EQ(ent->modFlags & 0x2, 0x2);
    EXPECT_EQ(most("h1", kModWindow), 0);
    EXPECT_EQ(most("h1", kModLater), 8);
    RsvEnt_cleanModOptFlag(ent);
    EXPECT_EQ(ent->modFlags, 0);
    Rsv_updateAlloc4HostAR(tbl, ent, &ent->rsvHosts[0], 5);
    EXPECT_EQ(ent->rsvHosts[0].count, 5);
    // A negative limit is ignored and the amount stays at 5.
    Rsv_updateAlloc4HostAR(tbl, ent, &ent->rsvHosts[0], -1);
    EXPECT_EQ(ent->rsvHosts[0].count, 5);
}

TEST_F(RsvModifyTest, AFailedWindowMoveLeavesEveryBooking) {
    daemon.addHost("h1", 4);
    daemon.addHost("h2", 4);
    RsvEnt *ent = add({"h1", "h2"}, kModWindow, 6);
    ASSERT_NE(ent, nullptr);
    // Another reservation takes h2 whole in the later window.
    ASSERT_NE(add({"h2"}, kModLater, 1, "host", "bob"), nullptr);
    // Taken after the second reservation is added, so that its booking is part of the state to be
    // kept.
    const std::string before = planners({"h1", "h2"});
    EXPECT_EQ(Rsv_chkupdRsv4NewTimeWindow(tbl, ent, kModLater, 1), -1);
    EXPECT_EQ(zjqerrno, ZJQE_RSV_NO_SLOTS);
    EXPECT_EQ(planners({"h1", "h2"}), before);
    // A check alone leaves the bookings too.
    EXPECT_EQ(Rsv_chkupdRsv4NewTimeWindow(tbl, ent, kModNextWeek, 0), 0);
    // Taken afresh, so that the next comparison starts from whatever planner text the check left
    // behind.
    const std::string checked = planners({"h1", "h2"});
    // A booking that cannot make its planner: everything as it was.
    daemon.failAllocation(1, "ResPlanner_new");
    // A week after kModNextWeek, in a window no earlier call has used, so booking it needs a new
    // planner.
    EXPECT_EQ(Rsv_chkupdRsv4NewTimeWindow(tbl, ent, "1737021600-1737028800", 1), -1);
    EXPECT_EQ(zjqerrno, ZJQE_NO_MEM);
    daemon.failAllocation(0);
    EXPECT_EQ(planners({"h1", "h2"}), checked);
    // The sum is compared because only the total of 6 matters here, not how it is split between
    // the hosts.
    EXPECT_EQ(most("h1", kModWindow) + most("h2", kModWindow), 6);
    ASSERT_EQ(Rsv_chkupdRsv4NewTimeWindow(tbl, ent, kModNextWeek, 1), 0);
    // The move has to release the old window as well as book the new one, or the slots would be
    // held twice.
    EXPECT_EQ(most("h1", kModWindow) + most("h2", kModWindow), 0);
    EXPECT_EQ(most("h1", kModNextWeek) + most("h2", kModNextWeek), 6);
    daemon.removeHost("h2");
    // With h2 unknown to the daemon the whole move fails, and h1 keeps its 4 slots in next week's
    // window although it could have moved alone.
    EXPECT_EQ(Rsv_chkupdRsv4NewTimeWindow(tbl, ent, kModWindow, 1), -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_HOST);
    EXPECT_EQ(most("h1", kModNextWeek), 4);
}

TEST_F(RsvModifyTest, SummariesAndFreeSlots) {
    daemon.addHost("h1", 4);
    ASSERT_NE(add({"h1"}, kModWindow, 3), nullptr);
    RsvPlannerSummary sum{};
    // The window asked about opens at 9:30, half an hour before the reservation, so it takes in
    // both unreserved and reserved time.
    Rsv_getPlannerSummary(tbl, "h1", "1735810200-1735819200", 0, nullptr, &sum);
    EXPECT_EQ(sum.numNonExclReserved, 12);
    EXPECT_EQ(sum.numFree, 3);
    EXPECT_EQ(sum.numExclReserved, 0);
    // Three of the four slots are reserved, which leaves 1. An unknown host has 0 available.
    EXPECT_EQ(Rsv_getMaxAvailonHost(tbl, "h1", kModWindow, 0, nullptr), 1);
    EXPECT_EQ(Rsv_getMaxAvailonHost(tbl, "ghost", kModWindow, 0, nullptr), 0);
}

TEST_F(RsvModifyTest, StoringAChange) {
    RsvEnt *ent = RsvEnt_new(0x1 | 0x40 | 0x800000, "", "");
    // The pairs are heap copies because the entry owns them and RsvEnt_destroy releases them.
    ent->kvs.entries = static_cast<PKVP *>(calloc(3, sizeof(PKVP)));
    ent->kvs.count = 3;
    const char *const old[3][2] = {{"pre", "/bin/old"}, {"post", "/bin/post"}, {"other", "x"}};
    for (int i = 0; i < 3; i++) {
        ent->kvs.entries[i].key = strdup(old[i][0]);
        ent->kvs.entries[i].value = strdup(old[i][1]);
    }
    ent->options |= 0x8000000 | 0x20000000;
    ent->rsvHosts = ResAlloc_new(1);
    ent->rsvHosts[0].resName = strdup("h1");
    ent->numRsvHosts = 1;
    AddReq body({}, kModWindow, 1, 1);
    // The request's pair points at literals, so the entry has to store copies of its own.
    PKVP pair{0, const_cast<char *>("pre"), const_cast<char *>("/bin/new"), nullptr};
    PKVPs kvs{1, const_cast<char *>(""), &pair};
    rsvModReq mod{};
    mod.addReq = body.req;
    mod.addReq.kvs = &kvs;
    mod.addReq.options = 0x2 | 0x40000 | 0x10000 | 0x20000 | 0x100 | 0x8000 | 0x2000 | 0x8000000 |
                         0x4000000 | 0x1000000;
    RsvEnt_updateWithMod(ent, &mod);
    // The request's 0x2 replaces the 0x1 the entry was made with, and further down 0x100 replaces
    // 0x40 in the same way.
    EXPECT_EQ(ent->options & 0x3, 0x2);
    EXPECT_STREQ(ent->timeWindow, kModWindow);
    // The entry had no window, so its duration is worked out from the new one: two hours.
    EXPECT_EQ(ent->duration, 7200);
    EXPECT_EQ(ent->options & (0x40 | 0x100), 0x100);
    EXPECT_STREQ(ent->desc, "the desc");
    EXPECT_EQ(ent->options & 0x2000, 0x2000);
    EXPECT_EQ(ent->options & 0x1000000, 0x1000000);
    EXPECT_EQ(ent->options & 0x800000, 0);
    // The request's pairs first, then the old pairs of keys it left alone.
    ASSERT_EQ(ent->kvs.count, 2);
    EXPECT_STREQ(ent->kvs.entries[0].value, "/bin/new");
    EXPECT_STREQ(ent->kvs.entries[1].key, "post");
    // The request's 0x4000000 is not copied to the entry, while the two bits set on the entry
    // before the change remain.
    EXPECT_EQ(ent->options & (0x4000000 | 0x8000000 | 0x20000000), 0x8000000 | 0x20000000);
    RsvEnt_destroy(ent);
    std::free(ent);
}

}  // namespace
