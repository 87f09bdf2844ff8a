// Reservation modification: window changes, host and slot changes, the
// stored parts of a change and a host's new slot limit.
#include "batchlib/rsv/rsv_modify.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "baselib/runtime/log.h"
#include "baselib/runtime/units.h"
#include "batchlib/codec/rsv_request_xdr.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/rsv/cal_dates.h"
#include "batchlib/rsv/rsv_ent.h"
#include "batchlib/rsv/rsv_ids.h"
#include "batchlib/rsv/rsv_instances.h"
#include "batchlib/rsv/rsv_planner.h"
#include "batchlib/rsv/rsv_time_table.h"

namespace {

// ctime_r ends its text with a newline, which is cut so that the result can stand inside a log
// line. A time that cannot be converted gives an empty string.
std::string rsvModCtime(std::int64_t t) {
    char buf[64];
    const std::time_t tt = static_cast<std::time_t>(t);
    if (ctime_r(&tt, buf) == nullptr)
        return std::string();
    buf[std::strcspn(buf, "\n")] = '\0';
    return buf;
}

// The key bits of the five keys a change can carry.
struct RsvModKeyBit {
    const char *key;
    int bit;
};
const RsvModKeyBit kRsvModKeyBits[] = {
    {"queues", 0x4000000}, {"pre", 0x8000000},       {"pretime", 0x10000000},
    {"post", 0x20000000},  {"posttime", 0x40000000},
};

// Gives 0 for a null key and for a key outside the table, so callers can use the result both as a
// bit to collect and as a test for one of the five keys.
int rsvModKeyBit(const char *key) {
    for (const RsvModKeyBit &k : kRsvModKeyBits)
        if (key != nullptr && std::strcmp(key, k.key) == 0)
            return k.bit;
    return 0;
}

// Must stay the union of the bits in kRsvModKeyBits: RsvEnt_updateWithMod uses the mask to decide
// whether the pairs change at all, and the table to tell which key is meant.
constexpr int kRsvModKeyMask = 0x4000000 | 0x8000000 | 0x10000000 | 0x20000000 | 0x40000000;

// Books the entry's allocation of host i on window (release when book is
// false).
int rsvModBook(RsvTimeTbl *tbl, const RsvEnt *ent, int i, const char *window, bool book,
               int count) {
    // Callers pass a null window when they mean the booking of the entry's current window, and a
    // text when they book or release a new one.
    return rsvBookHost(tbl, ent, ent->rsvHosts[i].resName, count, window, book, 1);
}

}  // namespace

// Returns 0 or a batch error number and leaves zjqerrno alone. Recurring windows are compared as
// texts, one-time windows as numbers of seconds; in both forms the start of an active reservation
// has to stay as it is.
int isValidModTimeWindow(const char *newWindow, const RsvEnt *ent, int recurring) {
    static const char *const fn = "isValidModTimeWindow";
    std::string nb, ne, cb, ce;
    if (ent == nullptr || !rsvSplitAt(newWindow, '-', nb, ne))
        return ZJQE_BAD_TIME;
    // False when the entry has no window that splits at "-"; the checks against the current start
    // and end are then skipped.
    const bool haveCurrent = rsvSplitAt(ent->timeWindow, '-', cb, ce);
    const bool active = Rsv_isActive(ent);
    const std::int64_t now = static_cast<std::int64_t>(calNow());
    if (recurring) {
        if (rsvDebugOn()) {
            // These four occurrences are worked out for the log line only; the decision below does
            // not use them.
            const std::int64_t ns = RsvTime_nextOccurrence(nb.c_str(), now, 2);
            const std::int64_t nx = RsvTime_nextOccurrence(ne.c_str(), now, 2);
            const std::int64_t cs = haveCurrent ? RsvTime_nextOccurrence(cb.c_str(), now, 2) : 0;
            const std::int64_t cx = haveCurrent ? RsvTime_nextOccurrence(ce.c_str(), now, 2) : 0;
            logMessage(LOG_DEBUG,
                       "%s: curr = <%s>, modified <%s > (active = %d) time from <%s - %s> to <%s - "
                       "%s>",
                       fn, rsvModCtime(now).c_str(), ent->rsvId != nullptr ? ent->rsvId : "",
                       active, rsvModCtime(cs).c_str(), rsvModCtime(cx).c_str(),
                       rsvModCtime(ns).c_str(), rsvModCtime(nx).c_str());
        }
        // The starts are compared as written, so the same moment spelled another way, such as
        // "8:0" against "08:0", counts as a changed start.
        if (haveCurrent && active && nb != cb)
            return ZJQE_RSV_ACTIVE_START;
        return 0;
    }
    if (!isDigitStr(nb.c_str()) || !isDigitStr(ne.c_str()))
        return ZJQE_BAD_TIME;
    const std::int64_t ns = std::strtoll(nb.c_str(), nullptr, 10);
    const std::int64_t nx = std::strtoll(ne.c_str(), nullptr, 10);
    // With nothing to compare against, both ends must lie after now and in order. At now = 1000,
    // 900-2000 fails on its start, 1100-1000 on its end, and 1100-1050 because the end comes
    // before the start.
    if (!haveCurrent) {
        if (ns <= now)
            return ZJQE_RSV_BEGIN_PAST;
        if (nx <= now)
            return ZJQE_RSV_END_PAST;
        return ns < nx ? 0 : ZJQE_RSV_END_BEFORE_START;
    }
    if (!isDigitStr(cb.c_str()) || !isDigitStr(ce.c_str()))
        return ZJQE_BAD_TIME;
    const std::int64_t cs = std::strtoll(cb.c_str(), nullptr, 10);
    if (rsvDebugOn())
        logMessage(LOG_DEBUG,
                   "%s: curr = <%s>, modified <%s > (active = %d) time from <%s - %s> to <%s - %s>",
                   fn, rsvModCtime(now).c_str(), ent->rsvId != nullptr ? ent->rsvId : "", active,
                   rsvModCtime(cs).c_str(),
                   rsvModCtime(std::strtoll(ce.c_str(), nullptr, 10)).c_str(),
                   rsvModCtime(ns).c_str(), rsvModCtime(nx).c_str());
    // A running reservation can only have its end moved, and only to a time still ahead. Start
    // before end needs no test of its own here.
    if (active) {
        if (ns != cs)
            return ZJQE_RSV_ACTIVE_START;
        return now < nx ? 0 : ZJQE_RSV_END_PAST;
    }
    // A start that differs from the current one must be in the future, while an unchanged start
    // may be past. At now = 1000 with a current start of 900, 900-1500 is accepted and 950-1500
    // gives ZJQE_RSV_BEGIN_PAST.
    if (now < ns || ns == cs) {
        if (now >= nx)
            return ZJQE_RSV_END_PAST;
        return ns < nx ? 0 : ZJQE_RSV_END_BEFORE_START;
    }
    return ZJQE_RSV_BEGIN_PAST;
}

// Combines the entry's window with the one in the request and puts the result into the request, so
// later steps see a complete window. On an error the request keeps its own text.
int RsvMod_updateModReqTimeWindow(rsvModReq *req, const RsvEnt *ent) {
    if (req == nullptr || ent == nullptr || req->addReq.timeWindow == nullptr)
        return ZJQE_INTERNAL;
    char *window = RsvMod_buildTimeWindow(ent->timeWindow, req->addReq.timeWindow);
    if (window == nullptr)
        return ZJQE_INTERNAL;
    // Recurring is passed as 0, so both sides of the combined window must be plain digits to get
    // through.
    const int rc = isValidModTimeWindow(window, ent, 0);
    if (rc != 0) {
        std::free(window);
        return rc;
    }
    // The request owns its window text: the old one is freed only after the new one has been
    // accepted, and the new one then belongs to the request.
    std::free(req->addReq.timeWindow);
    req->addReq.timeWindow = window;
    return 0;
}

// Adds one host's figures to the summary, so a caller can total several hosts and must zero the
// structure before the first call. Any early return leaves the summary untouched.
void Rsv_getPlannerSummary(RsvTimeTbl *tbl, const char *host, const char *window, int recurring,
                           const RsvEnt *ent, RsvPlannerSummary *summary) {
    static const char *const fn = "Rsv_getPlannerSummary";
    const bool dbg = rsvDebugOn(true);
    if (dbg)
        logMessage(LOG_DEBUG, "%s: Entering for host <%s>", fn, host != nullptr ? host : "");
    if (tbl == nullptr || host == nullptr || window == nullptr || summary == nullptr ||
        rsvHostData(host) == nullptr)
        return;
    char *official = rsvOfficialName(host);
    if (official == nullptr)
        return;
    // Filled by the slotSummary visitor in the order free, reserved non-exclusively, reserved
    // exclusively; the additions below depend on that order.
    int sum[3] = {0, 0, 0};
    // The visitor takes its result area as an integer, hence the cast of the array's address.
    ResPlannerList_walk(RsvTimeTbl_getPlannerList(tbl, official), tbl, official, window, recurring,
                        slotSummary, reinterpret_cast<std::intptr_t>(sum), 0, ent);
    std::free(official);
    summary->numFree += sum[0];
    summary->numNonExclReserved += sum[1];
    summary->numExclReserved += sum[2];
    if (dbg)
        logMessage(
            LOG_DEBUG,
            "%s: leaving. summary: numExclReserved <%d> numNonExclReserved <%d> numFree <%d>", fn,
            summary->numExclReserved, summary->numNonExclReserved, summary->numFree);
}

// Host slots less the peak that the slotMax walk finds in the window: 16 slots with a peak of 10
// give 6. The result is negative if the peak exceeds the slots, and 0 also stands for an unknown
// host. The name is looked up as passed, without first turning it into the official one.
int Rsv_getMaxAvailonHost(RsvTimeTbl *tbl, const char *host, const char *window, int recurring,
                          const RsvEnt *ent) {
    const RsvHostData *hd = rsvHostData(host);
    if (tbl == nullptr || host == nullptr || hd == nullptr)
        return 0;
    int most = 0;
    ResPlannerList_walk(RsvTimeTbl_getPlannerList(tbl, host), tbl, host, window, recurring, slotMax,
                        reinterpret_cast<std::intptr_t>(&most), 0, ent);
    return rsvHostSlots(hd) - most;
}

// Works in three stages: release each host's current booking and test the new window there, then
// book the new window on all hosts, then store changed counts. With apply zero it stops after the
// first stage and puts the bookings back. ent->timeWindow is not changed here, so after a
// successful apply the planners are ahead of the entry until RsvEnt_updateWithMod stores the text.
int Rsv_chkupdRsv4NewTimeWindow(RsvTimeTbl *tbl, RsvEnt *ent, const char *newWindow, int apply) {
    static const char *const fn = "Rsv_chkupdRsv4NewTimeWindow";
    if (tbl == nullptr || ent == nullptr || newWindow == nullptr) {
        zjqerrno = ZJQE_INTERNAL;
        return -1;
    }
    const bool dbg = rsvDebugOn();
    const bool hostRsv = rsvIsHostRsv(ent);
    // Whether the window recurs is taken from the entry, so newWindow must be of the same kind as
    // the current one.
    const int recurring = ent->options & 0x8;
    // Hosts whose booking of the current window was released so far.
    int released = 0;
    // On any failure the released bookings are put back, so the planners are
    // as they were before the call.
    auto restore = [&](int err) {
        // The counts in the entry are still the ones that were released, because they are not
        // overwritten until no further step can fail.
        for (int i = 0; i < released; i++)
            rsvModBook(tbl, ent, i, nullptr, true, ent->rsvHosts[i].count);
        zjqerrno = err;
        if (dbg)
            logMessage(LOG_DEBUG, "%s: leave...", fn);
        return -1;
    };
    for (int i = 0; i < ent->numRsvHosts; i++) {
        const ResAlloc &a = ent->rsvHosts[i];
        // The entry's own booking goes first; otherwise a new window overlapping the old one would
        // find the reservation's own slots in its way.
        if (rsvModBook(tbl, ent, i, nullptr, false, a.count) < 0)
            return restore(ZJQE_NO_MEM);
        // Raised before the tests on this host, so that a refusal below puts this host back as
        // well. A release that itself failed is not counted.
        released = i + 1;
        if (dbg)
            logMessage(
                LOG_DEBUG1,
                "%s: clear reservation <%s> reserved slots on host <%s> in time window <%s> ", fn,
                ent->rsvId, a.resName, ent->timeWindow);
        const RsvHostData *hd = rsvHostData(a.resName);
        if (hd == nullptr) {
            if (dbg)
                logMessage(LOG_DEBUG, "%s: failed to get hData for host <%s>", fn, a.resName);
            return restore(ZJQE_BAD_HOST);
        }
        RsvPlannerSummary sum{};
        Rsv_getPlannerSummary(tbl, a.resName, newWindow, recurring, ent, &sum);
        // A whole-host reservation tolerates no other reservation on the host in the new window,
        // whether exclusive or not; slot counts do not matter to it.
        if (hostRsv) {
            if (sum.numExclReserved > 0 || sum.numNonExclReserved > 0) {
                if (dbg)
                    logMessage(LOG_DEBUG,
                               "%s: host <%s> cannot be entirely reserved in time window <%s>: "
                               "numNonExclReserved <%d> numExclReserved <%d> numFree <%d>",
                               fn, a.resName, newWindow, sum.numNonExclReserved,
                               sum.numExclReserved, sum.numFree);
                return restore(ZJQE_RSV_HOSTS_TAKEN);
            }
            continue;
        }
        if (sum.numExclReserved > 0) {
            if (dbg)
                logMessage(LOG_DEBUG,
                           "%s: host <%s> is entirely reserved in the specified time window <%s>",
                           fn, a.resName, newWindow);
            return restore(ZJQE_RSV_NO_SLOTS);
        }
        // Peak number of slots reserved on this host in the new window, now without the entry's
        // own booking.
        int most = 0;
        ResPlannerList_walk(RsvTimeTbl_getPlannerList(tbl, a.resName), tbl, a.resName, newWindow,
                            recurring, slotMax, reinterpret_cast<std::intptr_t>(&most), 0, ent);
        const bool system = (ent->options & 0x4) != 0;
        // Without option 0x4 the host must have enough slots beside the peak: 8 slots and a peak
        // of 3 leave room for 5, so a count of 5 passes and 6 is refused. With 0x4 any peak above
        // zero is a refusal, however many slots are left.
        if ((most == 0 || !system) ? rsvHostSlots(hd) - most < a.count : true) {
            if (dbg)
                logMessage(LOG_DEBUG,
                           "%s: host <%s> hData.maxJobs <%d> maxRsv <%d> alloc.count <%d> , less "
                           "than what I want and modification failed",
                           fn, a.resName, rsvHostSlots(hd), most, a.count);
            return restore(ZJQE_RSV_NO_SLOTS);
        }
    }
    if (!apply) {
        // A check only: the current bookings are put back.
        restore(0);
        // The restore call has set zjqerrno to 0, and its own -1 is dropped because the check
        // succeeded.
        return 0;
    }
    // The new counts first, then the bookings; a booking that fails undoes
    // those made before it.
    std::vector<int> counts(static_cast<std::size_t>(ent->numRsvHosts));
    // A whole-host reservation takes the slots the host has now, which may differ from the stored
    // count. Looking them all up before booking means a host that has gone needs only the old
    // bookings put back.
    for (int i = 0; i < ent->numRsvHosts; i++) {
        const RsvHostData *hd = rsvHostData(ent->rsvHosts[i].resName);
        if (hd == nullptr)
            return restore(ZJQE_BAD_HOST);
        counts[static_cast<std::size_t>(i)] = hostRsv ? rsvHostSlots(hd) : ent->rsvHosts[i].count;
    }
    for (int i = 0; i < ent->numRsvHosts; i++) {
        // On failure the new bookings made so far are released with the same counts they were made
        // with, and only then are the old ones restored; the planners would otherwise hold both
        // windows.
        if (rsvModBook(tbl, ent, i, newWindow, true, counts[static_cast<std::size_t>(i)]) < 0) {
            for (int j = 0; j < i; j++)
                rsvModBook(tbl, ent, j, newWindow, false, counts[static_cast<std::size_t>(j)]);
            return restore(ZJQE_NO_MEM);
        }
    }
    // Nothing can fail from here on, so the stored counts may change.
    for (int i = 0; i < ent->numRsvHosts; i++) {
        ResAlloc &a = ent->rsvHosts[i];
        const int count = counts[static_cast<std::size_t>(i)];
        if (hostRsv) {
            if (dbg)
                logMessage(LOG_DEBUG,
                           "%s: update plannerList to reserve <%d> slots on host <%s> for host AR "
                           "<%s>",
                           fn, count, a.resName, ent->rsvId);
            if (count != a.count) {
                if (dbg)
                    logMessage(LOG_DEBUG,
                               "%s: host <%s> MXJ change. Update reservation <%s> on this host "
                               "from <%d> to <%d>",
                               fn, a.resName, ent->rsvId, a.count, count);
                a.count = count;
                // Records that a count in the entry differs from before; RsvEnt_cleanModOptFlag
                // clears the mark.
                ent->modFlags |= 0x2;
            }
        } else if (dbg) {
            logMessage(LOG_DEBUG,
                       "%s: update plannerList to reserve <%d> slots on host <%s> for AR <%s>", fn,
                       count, a.resName, ent->rsvId);
        }
    }
    if (dbg)
        logMessage(LOG_DEBUG, "%s: leave...", fn);
    return 0;
}

// Looks for further hosts or slots that are reservable in the entry's window and joins them to the
// entry. Returns 0, or -1 on failure.
int RsvTimeTbl_modEntrywithAddHosts(RsvTimeTbl *tbl, rsvModReq *req) {
    static const char *const fn = "RsvTimeTbl_modEntrywithAddHosts";
    if (tbl == nullptr || req == nullptr || req->rsvId == nullptr) {
        zjqerrno = ZJQE_INTERNAL;
        return -1;
    }
    RsvEnt *ent = RsvTimeTbl_findEntry(tbl, req->rsvId);
    if (ent == nullptr) {
        if (rsvDebugOn())
            logMessage(LOG_DEBUG, "%s: reservation <%s> is not found", fn, req->rsvId);
        zjqerrno = ZJQE_RSV_MOD_BAD_ID;
        return -1;
    }
    // A shallow copy, so the request itself is not altered. Its window may be borrowed from the
    // entry, which is why nothing in the copy is freed.
    rsvAddReq body = req->addReq;
    if (body.timeWindow == nullptr || body.timeWindow[0] == '\0')
        body.timeWindow = ent->timeWindow;
    // The recurring bit follows the entry, not the request, because the search must read the
    // window in the form the reservation uses.
    body.options = (body.options & ~0x8) | (ent->options & 0x8);
    int numItems = 0;
    ResAlloc *items = nullptr;
    const int n = RsvTimeTbl_getReservableAlloc(tbl, &body, &numItems, &items, ent);
    if (n < 0)
        return -1;
    int rc = 0;
    // At least the requested minimum and at least one must be found: a minimum of 0 with nothing
    // found still fails, and a minimum of 4 fails with 3.
    if (n >= req->addReq.procRange.min && n > 0) {
        const int before = ent->numRsvHosts;
        const int after = Rsv_reallocwithAddHosts(tbl, numItems, items, req, ent);
        if (after == before && zjqerrno == ZJQE_NO_MEM)
            rc = -1;
    } else {
        // The error tells a whole-host reservation that hosts are lacking and a slot reservation
        // that slots are.
        zjqerrno = rsvIsHostRsv(ent) ? ZJQE_RSV_NO_HOSTS : ZJQE_RSV_NO_SLOTS;
        rc = -1;
    }
    RsvAlloc_freeVector(&items, numItems);
    return rc;
}

namespace {

// What removing hosts or slots does to one host allocation of a slot
// reservation.
struct RsvRmHostRec {
    // The allocation disappears from the entry altogether.
    bool gone;
    // Slots that stay with the reservation on this host.
    int count;
    // Slots to release from the host's planner.
    int removed;
};

// The outcome of going through the allocations once.
struct RsvRmScan {
    // One record per allocation, in the order of ent->rsvHosts; the same index is used for both.
    std::vector<RsvRmHostRec> recs;
    int u = 0;  // slots still to remove with -n
    // The first two are slot totals over the hosts gone through by count: all their reserved
    // slots, and those used or suspended. The third counts the allocations marked gone.
    int considered = 0, occupied = 0, removedHosts = 0;
    // The first two say whether the reservation has local and remote hosts at all; the last is set
    // when a host to be removed whole has slots in use.
    bool localSeen = false, remoteSeen = false, occupiedHost = false;
};

}  // namespace

// The number of slots -n asks to remove, from the request's range and the c
// slots the reservation holds; false with zjqerrno when it holds too few.
static bool rsvRmSlotsWanted(const rsvModReq *req, int c, bool dbg, int *wanted) {
    static const char *const fn = "RsvTimeTbl_modEntryWithRmHosts";
    // With 10 slots held, min 2 and no max asks for 2, min 2 with max 4 asks for 4, and max 20 is
    // cut down to 10. A min of 12 is refused.
    const int min = req->addReq.procRange.min, max = req->addReq.procRange.max;
    int g = 0;
    if (min > 0 && c < min) {
        if (dbg)
            logMessage(LOG_DEBUG,
                       "%s: rsvId <%s> has <%d> slots while requested to remove minNumProcs <%d>",
                       fn, req->rsvId, c, min);
        zjqerrno = ZJQE_RSV_NO_SLOTS;
        return false;
    }
    // A maximum below 1 means none was given, so the minimum is the number to remove.
    if (max < 1) {
        g = min;
    } else if (c < max) {
        if (dbg)
            logMessage(LOG_DEBUG,
                       "%s: rsvId <%s> has <%d> slots while requested to remove maxNumProcs <%d>",
                       fn, req->rsvId, c, max);
        g = c;
    } else {
        g = max;
    }
    if (dbg)
        logMessage(LOG_DEBUG, "%s: rsvId <%s> min <%d> max <%d> nRequested <%d> nReserved <%d>", fn,
                   req->rsvId, min, max, g, c);
    *wanted = g;
    return true;
}

// Decides, host by host, what is removed: by count (no -m, or -n given) or
// whole free hosts (-m alone); marks the asked hosts that were met.
static void rsvRmScanHosts(const RsvEnt *ent, hTab *askedHosts, int options, bool dbg,
                           RsvRmScan &scan) {
    static const char *const fn = "RsvTimeTbl_modEntryWithRmHosts";
    // Bit 0x1 says that hosts were named and 0x2 that a slot count was given; 0x4 and 0x8 ask for
    // all local and all remote hosts.
    const bool list = (options & 0x1) != 0, counted = (options & 0x2) != 0;
    const bool all = (options & 0x4) != 0, allRemote = (options & 0x8) != 0;
    int &u = scan.u;
    scan.recs.assign(static_cast<std::size_t>(ent->numRsvHosts), RsvRmHostRec{});
    for (int i = 0; i < ent->numRsvHosts; i++) {
        const ResAlloc &a = ent->rsvHosts[i];
        RsvRmHostRec &r = scan.recs[static_cast<std::size_t>(i)];
        // Starts as "nothing changes", so each continue below leaves the host with its full count.
        r = RsvRmHostRec{false, a.count, 0};
        const RsvHostData *hd = rsvHostData(a.resName);
        if (hd == nullptr) {
            logMessage(LOG_ERR,
                       "%s: host <%s> reserved by reservation <%s> no longer exists. Configuration "
                       "changed?",
                       fn, a.resName, ent->rsvId);
            continue;
        }
        if (list) {
            // Rsv_addHostToSet stored 1; changing it to 2 shows that the reservation has this
            // host. It must happen before the test for u, or a named host reached after the count
            // was used up would look as if it were not reserved.
            hEnt *h = askedHosts != nullptr ? h_getEnt_(askedHosts, a.resName) : nullptr;
            if (h != nullptr)
                h->data = reinterpret_cast<void *>(intToPtr(2));
            const bool remote = (hd->flags2 & 0x20) != 0;
            if (remote)
                scan.remoteSeen = true;
            else
                scan.localSeen = true;
            // A host that was not named still qualifies when all hosts of its kind were asked for.
            if (h == nullptr && !(remote ? allRemote : all)) {
                if (dbg)
                    logMessage(LOG_DEBUG, "%s: skipping host <%s>, not requested", fn, a.resName);
                continue;
            }
        }
        // The count has been met. The remaining hosts stay as they are and do not enter the
        // considered and occupied totals.
        if (counted && u == 0)
            continue;
        if (!list || counted) {
            // Only slots neither used nor suspended can go. With 8 reserved, 2 used and 1
            // suspended, 5 are free: asked for 3, the host keeps 5; asked for 7, it gives 5, keeps
            // 3 and leaves 2 for the next hosts.
            const int free = a.count - a.usedAmt - a.suspAmt;
            scan.considered += a.count;
            scan.occupied += a.usedAmt + a.suspAmt;
            if (free > 0) {
                const int take = free < u ? free : u;
                r.removed = take;
                r.count = a.count - take;
                u -= take;
                if (r.count <= 0)
                    r.gone = true;
            }
        } else if (a.usedAmt > 0 || a.suspAmt > 0) {
            // A named host in use is not reduced to its free slots; the flag makes rsvRmCheckScan
            // refuse the whole request.
            scan.occupiedHost = true;
        } else {
            r.removed = a.count - a.usedAmt - a.suspAmt;
            r.count = 0;
            r.gone = true;
        }
        if (r.gone)
            scan.removedHosts++;
    }
}

// Checks the scan against the request: 0, or the error number of the
// refusal. g is the number of slots asked with -n, min the request's minimum
// and c the slots the reservation holds.
static int rsvRmCheckScan(const RsvRmScan &scan, hTab *askedHosts, int options, int g, int min,
                          int c, bool dbg) {
    static const char *const fn = "RsvTimeTbl_modEntryWithRmHosts";
    const bool list = (options & 0x1) != 0, counted = (options & 0x2) != 0;
    const bool all = (options & 0x4) != 0, allRemote = (options & 0x8) != 0;
    if (list) {
        // Problems with the named hosts come before problems with counts: a named host outside the
        // reservation, or "all" of a kind the reservation does not have.
        if (Rsv_rmHosts_checkHostsInRsv(askedHosts) != 0 || (allRemote && !scan.remoteSeen) ||
            (all && !scan.localSeen))
            return ZJQE_RSV_NO_SUCH_HOSTS;
        if (!counted) {
            // All local and all remote hosts together are the entire reservation, which cannot be
            // emptied this way.
            if (all && allRemote)
                return ZJQE_RSV_LAST_SLOT;
            if (scan.occupiedHost)
                return ZJQE_RSV_OCCUPIED;
            if (scan.removedHosts == 0)
                return ZJQE_RSV_NO_SUCH_HOSTS;
        }
    }
    // What the scan managed to remove: the number asked for less what was still open at the end.
    const int u = scan.u, d = g - u;
    if (counted) {
        // The hosts held enough slots, but some are in use. Asking for 6 from hosts with 8
        // reserved and 4 in use removes only 4, so the refusal says occupied, not too few.
        if (scan.occupied > 0 && scan.considered >= g && d < g)
            return ZJQE_RSV_OCCUPIED;
        // A shortfall is accepted once the minimum is reached: with 6 asked for, a minimum of 4
        // and hosts holding just 5 free slots, removing 5 passes; with a minimum of 6 it does not.
        if (d <= 0 || (u > 0 && min > 0 && d < min)) {
            if (dbg)
                logMessage(LOG_DEBUG, "%s: Not enough processors", fn);
            return ZJQE_RSV_NO_SLOTS;
        }
        // At least one slot must remain in the reservation.
        if (d >= c)
            return ZJQE_RSV_LAST_SLOT;
    }
    return 0;
}

// Releases the removed slots from the planners and replaces the entry's
// allocations by the left remaining ones; -1 with zjqerrno leaves both as
// they were.
static int rsvRmReplaceAllocs(RsvTimeTbl *tbl, RsvEnt *ent, const std::vector<RsvRmHostRec> &recs,
                              int left) {
    static const char *const fn = "RsvTimeTbl_modEntryWithRmHosts";
    // The new array is built before any planner changes, so a failure
    // leaves the allocations and the planners as they were.
    ResAlloc *fresh =
        static_cast<ResAlloc *>(rsvAlloc(static_cast<std::size_t>(left), sizeof(ResAlloc), fn));
    if (fresh == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "calloc");
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    // The new array has room for exactly left elements, so left must equal the number of records
    // not marked gone.
    int k = 0;
    for (int i = 0; i < ent->numRsvHosts; i++) {
        const RsvRmHostRec &r = recs[static_cast<std::size_t>(i)];
        if (r.gone)
            continue;
        fresh[k] = ent->rsvHosts[i];
        fresh[k].count = r.count;
        // The structure copy above still points at the old array's name. Each array needs its own,
        // since the old one is freed at the end.
        fresh[k].resName = rsvStrDup(ent->rsvHosts[i].resName);
        k++;
        // Tested after k has been raised, so that the cleanup also covers the element just filled
        // in.
        if (fresh[k - 1].resName == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "calloc");
            RsvAlloc_freeVector(&fresh, k);
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
    }
    for (int i = 0; i < ent->numRsvHosts; i++) {
        const RsvRmHostRec &r = recs[static_cast<std::size_t>(i)];
        if (r.removed <= 0)
            continue;
        // Only the removed slots are released; those that remain stay booked without a gap.
        if (rsvModBook(tbl, ent, i, nullptr, false, r.removed) < 0) {
            for (int j = 0; j < i; j++)
                if (recs[static_cast<std::size_t>(j)].removed > 0)
                    rsvModBook(tbl, ent, j, nullptr, true,
                               recs[static_cast<std::size_t>(j)].removed);
            RsvAlloc_freeVector(&fresh, k);
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
    }
    // The swap comes last because the planner calls above still read host names from the old
    // array. The entry owns the new one from here.
    RsvAlloc_freeVector(&ent->rsvHosts, ent->numRsvHosts);
    ent->rsvHosts = fresh;
    ent->numRsvHosts = left;
    return 0;
}

// Scans and checks first and changes the entry and planners only when the whole request is
// acceptable. Returns the slots removed when a count was given, 0 when whole hosts were removed,
// and -1 with zjqerrno on refusal.
int RsvTimeTbl_modEntryWithRmHosts(RsvTimeTbl *tbl, rsvModReq *req, hTab *askedHosts, int options) {
    static const char *const fn = "RsvTimeTbl_modEntryWithRmHosts";
    if (tbl == nullptr || req == nullptr || req->rsvId == nullptr) {
        zjqerrno = ZJQE_INTERNAL;
        return -1;
    }
    const bool dbg = rsvDebugOn();
    RsvEnt *ent = RsvTimeTbl_findEntry(tbl, req->rsvId);
    if (ent == nullptr) {
        if (dbg)
            logMessage(LOG_DEBUG, "%s: rsvId <%s>  not found", fn, req->rsvId);
        zjqerrno = ZJQE_RSV_MOD_BAD_ID;
        return -1;
    }
    // Whole-host reservations have their own removal; everything below deals with slot
    // reservations.
    if (rsvIsHostRsv(ent))
        return RsvTimeTbl_modHostARWithRmHosts(tbl, req, askedHosts, options, ent);
    if (ent->numRsvHosts <= 0 || ent->rsvHosts == nullptr) {
        // Option 0x800000 marks an entry that may lack hosts, so having none is an answer about
        // the hosts and not about the id. RsvEnt_updateWithMod clears it once the entry has a
        // window and hosts.
        if (ent->options & 0x800000) {
            zjqerrno = ZJQE_RSV_NO_SUCH_HOSTS;
        } else {
            if (dbg)
                logMessage(LOG_DEBUG, "%s: rsvId <%s> has no allocation", fn, req->rsvId);
            zjqerrno = ZJQE_RSV_MOD_BAD_ID;
        }
        return -1;
    }
    const bool counted = (options & 0x2) != 0;
    const int c = Rsv_getNumSlotsReserved(ent);
    int g = 0;
    if (counted && !rsvRmSlotsWanted(req, c, dbg, &g))
        return -1;
    RsvRmScan scan;
    // The scan counts u down from the number asked for; without a count it starts at 0.
    scan.u = g;
    rsvRmScanHosts(ent, askedHosts, options, dbg, scan);
    const int err = rsvRmCheckScan(scan, askedHosts, options, g, req->addReq.procRange.min, c, dbg);
    if (err != 0) {
        zjqerrno = err;
        return -1;
    }
    // A host reduced but not emptied still counts as remaining.
    const int left = ent->numRsvHosts - scan.removedHosts;
    if (left < 1) {
        zjqerrno = ZJQE_RSV_LAST_SLOT;
        return -1;
    }
    if (rsvRmReplaceAllocs(tbl, ent, scan.recs, left) != 0)
        return -1;
    return counted ? g - scan.u : 0;
}

// Copies into the entry those parts of an accepted change that the request's option bits mark.
// Planners and allocations are not touched here.
void RsvEnt_updateWithMod(RsvEnt *ent, const rsvModReq *req) {
    static const char *const fn = "RsvEnt_updateWithMod";
    if (ent == nullptr || req == nullptr)
        return;
    if (rsvDebugOn(true))
        logMessage(LOG_DEBUG, "%s: Entering...", fn);
    const rsvAddReq &r = req->addReq;
    const int o = r.options;
    if (o & 0x40000) {
        ent->options |= 0x40000;
        // The two low bits are replaced as a pair, since adding the new ones to the old could
        // leave both set.
        ent->options &= ~0x3;
        ent->options |= o & 0x3;
    } else {
        ent->options &= ~0x40000;
    }
    // Builds a complete new list and swaps it in only if every copy succeeded; on a failed
    // allocation the entry keeps its old pairs and key bits.
    if (r.kvs != nullptr && (o & kRsvModKeyMask)) {
        PKVPs fresh{};
        std::vector<PKVP> pairs;
        bool ok = true;
        auto add = [&](const PKVP &p) {
            PKVP copy{};
            copy.key = rsvStrDup(p.key);
            copy.value = rsvStrDup(p.value);
            copy.extra = rsvStrDup(p.extra);
            if ((p.key != nullptr && copy.key == nullptr) ||
                (p.value != nullptr && copy.value == nullptr) ||
                (p.extra != nullptr && copy.extra == nullptr))
                ok = false;
            // Stored even when a copy failed, so the cleanup below finds the parts that were
            // allocated.
            pairs.push_back(copy);
        };
        int met = 0;
        for (int i = 0; i < r.kvs->count && r.kvs->entries != nullptr; i++) {
            add(r.kvs->entries[i]);
            // Collects the keys for which the request brings a pair, as opposed to those its
            // options merely mention.
            met |= rsvModKeyBit(r.kvs->entries[i].key);
        }
        for (int i = 0; i < ent->kvs.count && ent->kvs.entries != nullptr; i++) {
            const int bit = rsvModKeyBit(ent->kvs.entries[i].key);
            // Of the entry's pairs, those with one of the five keys stay if the request does not
            // mention that key. Pairs with other keys are not carried over.
            if (bit != 0 && (o & bit) == 0)
                add(ent->kvs.entries[i]);
        }
        fresh.text = rsvStrDup("");
        // Asks for at least one element, so that an empty list still has an array and null can
        // only mean failure.
        fresh.entries =
            static_cast<PKVP *>(rsvAlloc(pairs.size() > 0 ? pairs.size() : 1, sizeof(PKVP), fn));
        if (fresh.text == nullptr || fresh.entries == nullptr)
            ok = false;
        if (fresh.entries != nullptr)
            for (std::size_t i = 0; i < pairs.size(); i++) fresh.entries[i] = pairs[i];
        fresh.count = static_cast<int>(pairs.size());
        if (!ok) {
            // Without the array the copies are known only to the vector, so they are freed one by
            // one; otherwise fresh owns them.
            if (fresh.entries == nullptr)
                for (PKVP &p : pairs) {
                    std::free(p.key);
                    std::free(p.value);
                    std::free(p.extra);
                }
            freePKVPs(&fresh);
        } else {
            ent->options |= met;
            // A key mentioned without a pair is removed. If the options name "queues" and "pre"
            // but only "queues" has a pair, the "queues" bit is set, the "pre" bit is cleared, and
            // the old "pre" pair has been left out above.
            ent->options &= ~(o & kRsvModKeyMask & ~met);
            freePKVPs(&ent->kvs);
            ent->kvs = fresh;
        }
    }
    // The two bits exclude each other, with 0x2000000 winning if both are requested. If neither
    // is, the entry keeps its setting.
    if (o & 0x2000000) {
        ent->options &= ~0x1000000;
        ent->options |= 0x2000000;
    } else if (o & 0x1000000) {
        ent->options &= ~0x2000000;
        ent->options |= 0x1000000;
    }
    if (o & 0x10000) {
        // The duration is derived from the window text, so it is recomputed only when the new text
        // was stored.
        if (rsvSetText(&ent->timeWindow, r.timeWindow != nullptr ? r.timeWindow : ""))
            ent->duration = RsvTimeWindow_duration(ent->timeWindow);
        ent->options |= 0x10000;
    } else {
        ent->options &= ~0x10000;
    }
    if (o & 0x20000) {
        ent->options |= 0x20000;
        // 0x100 and 0x40 are alternatives: setting one clears the other. Without 0x20000 in the
        // request neither is changed.
        if (o & 0x100) {
            ent->options &= ~0x40;
            ent->options |= 0x100;
        } else {
            ent->options &= ~0x100;
            ent->options |= 0x40;
        }
    } else {
        ent->options &= ~0x20000;
    }
    if (o & 0x8000)
        rsvSetText(&ent->desc, r.desc);
    // These three follow the request in both directions: a bit missing there is cleared in the
    // entry.
    for (int bit : {0x1000, 0x2000, 0x4000}) {
        if (o & bit)
            ent->options |= bit;
        else
            ent->options &= ~bit;
    }
    // Comes after the window update, so a window that arrives with this very change already
    // counts.
    if ((ent->options & 0x800000) && ent->timeWindow != nullptr && ent->timeWindow[0] != '\0' &&
        ent->numRsvHosts > 0)
        ent->options &= ~0x800000;
}

void RsvEnt_cleanModOptFlag(RsvEnt *ent) {
    // Clears the mark that Rsv_chkupdRsv4NewTimeWindow sets when a host's count changes.
    if (ent != nullptr)
        ent->modFlags &= ~0x2;
}

// Gives a whole-host reservation a new slot count on one host, first in the allocation and then in
// the planners over the entry's current window. A count of 0 is accepted; a negative one changes
// nothing.
void Rsv_updateAlloc4HostAR(RsvTimeTbl *tbl, RsvEnt *ent, ResAlloc *alloc, int count) {
    if (tbl == nullptr || ent == nullptr || alloc == nullptr)
        return;
    if (count < 0) {
        if (rsvDebugOn())
            logMessage(LOG_DEBUG, "%s: new amount <%d> seems invalid. Don't update",
                       "Rsv_updateAlloc4HostAR", count);
        return;
    }
    alloc->count = count;
    // The count itself travels in the visitor's argument, not an address as in the walks that
    // gather results.
    ResPlannerList_walk(RsvTimeTbl_getPlannerList(tbl, alloc->resName), tbl, alloc->resName,
                        ent->timeWindow, ent->options & 0x8, slotSetExclusive, intToPtr(count), 0,
                        ent);
}

int Rsv_addHostToSet(hTab *askedHosts, const char *host) {
    if (askedHosts == nullptr || host == nullptr) {
        zjqerrno = ZJQE_BAD_HOST;
        return -1;
    }
    // The set is keyed by official names because the removal scan looks hosts up by the names in
    // the allocations; an alias would otherwise find no match.
    char *official = rsvOfficialName(host);
    if (official == nullptr) {
        zjqerrno = ZJQE_BAD_HOST;
        return -1;
    }
    hEnt *h = h_addEnt_(askedHosts, official, nullptr);
    // The name is freed straight after the insertion, so this relies on the table holding its own
    // copy of the key.
    std::free(official);
    if (h == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    // 1 means asked for but not yet met; rsvRmScanHosts raises it to 2. Adding a host again sets
    // it back to 1, so the set must be filled before the scan.
    h->data = reinterpret_cast<void *>(intToPtr(1));
    return 0;
}
