// The reservation time table: adding, removing and restoring reservations,
// booking their slots, the reservation file, the query reply and the name
// table.
#include "batchlib/rsv/rsv_time_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "baselib/runtime/log.h"
#include "baselib/runtime/proc_state.h"
#include "batchlib/records/free_copy.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/rsv/cal_dates.h"
#include "batchlib/rsv/rsv_ent.h"
#include "batchlib/rsv/rsv_ids.h"
#include "batchlib/rsv/rsv_instances.h"
#include "batchlib/rsv/rsv_planner.h"
#include "batchlib/rsv/rsv_requests.h"

namespace {

// Longer log file names are cut to this many characters before the id file's name is derived from
// them.
constexpr std::size_t kRsvTblPathMax = 1024;

// The list hands back the address of the planner's links member, so this cast holds only while
// links stays the first member of ResPlanner.
void rsvTblFreePlanner(listEntry *e) {
    ResPlanner_free(reinterpret_cast<ResPlanner *>(e));
}

void rsvTblDestroyPlannerList(void *list) {
    listDestroy(static_cast<linkedList *>(list), rsvTblFreePlanner);
}

// Entries come from plain allocation, so the members are released first and the block itself is
// freed afterwards.
void rsvTblDestroyEntry(void *data) {
    RsvEnt *ent = static_cast<RsvEnt *>(data);
    RsvEnt_destroy(ent);
    std::free(ent);
}

// Used for the planner lists of a duplicate table, which listDup makes; the lists of the main
// table go through rsvTblDestroyPlannerList instead.
void rsvTblDestroyCopyList(void *list) {
    ResPlannerList_destroyCopy(static_cast<linkedList *>(list));
}

// One host's walk with the operation of the reservation's kind.
int rsvTblWalk(RsvTimeTbl *tbl, const char *host, const char *window, int recurring, bool hostRsv,
               bool book, int count, int insert, const RsvEnt *ent) {
    // The lookup creates the host's list when there is none, so a null here is reported as memory
    // shortage.
    linkedList *list = RsvTimeTbl_getPlannerList(tbl, host);
    if (list == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    // Booking and unbooking must use matching operations: slotSetExclusive is undone by slotClear
    // for a host reservation, slotAdd by slotSubtract for a slot reservation. Undoing with the
    // other kind's operation would leave the planners wrong.
    const ResSlotFn fn =
        book ? (hostRsv ? slotSetExclusive : slotAdd) : (hostRsv ? slotClear : slotSubtract);
    return ResPlannerList_walk(list, tbl, host, window, recurring, fn, intToPtr(count), insert,
                               ent);
}

bool rsvTblTextEmpty(const char *text) {
    return text == nullptr || text[0] == '\0';
}

}  // namespace

// Books (book true) or unbooks count slots of one host for an existing reservation. A null window
// means the reservation's own; passing another one limits the change to that time. The kind of
// reservation and its recurring bit 0x8 are taken from the entry, so these must not change between
// booking and unbooking.
int rsvBookHost(RsvTimeTbl *tbl, const RsvEnt *ent, const char *host, int count, const char *window,
                bool book, int insert) {
    if (tbl == nullptr || ent == nullptr || host == nullptr)
        return -1;
    return rsvTblWalk(tbl, host, window != nullptr ? window : ent->timeWindow, ent->options & 0x8,
                      rsvIsHostRsv(ent), book, count, insert, ent);
}

// Makes an empty table and derives the id file's name from the log file's by replacing what
// follows the last dot: "rsv.log" gives "rsv.ids". A name without a dot, or a null one, gives an
// empty id file name. Null with zjqerrno set when memory runs out.
RsvTimeTbl *RsvTimeTbl_new(const char *logFile) {
    static const char *const fn = "RsvTimeTbl_new";
    RsvTimeTbl *tbl = static_cast<RsvTimeTbl *>(rsvAlloc(1, sizeof(RsvTimeTbl), fn));
    if (tbl == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    std::string log = logFile != nullptr ? logFile : "";
    if (log.size() > kRsvTblPathMax)
        log.resize(kRsvTblPathMax);
    std::string ids;
    const std::size_t dot = log.rfind('.');
    if (dot != std::string::npos)
        ids = log.substr(0, dot + 1) + "ids";
    tbl->logFile = rsvStrDup(log.c_str());
    tbl->idFile = rsvStrDup(ids.c_str());
    // Either copy may have failed; freeing the null one does nothing, so one branch serves both
    // cases.
    if (tbl->logFile == nullptr || tbl->idFile == nullptr) {
        std::free(tbl->logFile);
        std::free(tbl->idFile);
        std::free(tbl);
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    h_initTab(&tbl->rsvTab, 37);
    h_initTab(&tbl->plannerTab, 37);
    return tbl;
}

// Releases the table with everything it owns. Slots are not unbooked entry by entry, since the
// planners that hold the bookings are destroyed right after.
void RsvTimeTbl_destroy(RsvTimeTbl *tbl) {
    if (tbl == nullptr)
        return;
    h_releaseTabWith_(&tbl->rsvTab, rsvTblDestroyEntry);
    h_releaseTabWith_(&tbl->plannerTab, rsvTblDestroyPlannerList);
    std::free(tbl->logFile);
    std::free(tbl->idFile);
    std::free(tbl);
}

// Releases a table filled by Rsv_dupTimeTbl4CurrRsv. Its reservation entries are flat copies whose
// texts and host arrays still belong to the original table, so they must not go through
// rsvTblDestroyEntry, which would free that shared data.
void RsvTimeTbl_freeDup(RsvTimeTbl *dup) {
    if (dup == nullptr)
        return;
    h_releaseTabWith_(&dup->plannerTab, rsvTblDestroyCopyList);
    h_releaseTab_(&dup->rsvTab);
    std::free(dup->logFile);
    std::free(dup->idFile);
    std::free(dup);
}

// Returns the host's planner list, creating it on first use. A new list starts with one planner
// built from an all-zero week, so a walk has a planner to begin with. The table owns the list;
// null means bad input or no memory.
linkedList *RsvTimeTbl_getPlannerList(RsvTimeTbl *tbl, const char *host) {
    if (tbl == nullptr || host == nullptr)
        return nullptr;
    hEnt *e = h_getEnt_(&tbl->plannerTab, host);
    if (e != nullptr)
        return static_cast<linkedList *>(e->data);
    const std::string name = std::string("Planner list for host <") + host + ">";
    linkedList *list = listCreate(name.c_str());
    if (list == nullptr)
        return nullptr;
    const RsvWeek undated{};
    ResPlanner *p = ResPlanner_new(host, &undated);
    if (p == nullptr) {
        // The list is still empty here, so no entry destroyer is needed; after the insertion below
        // the planner has to be released along with the list.
        listDestroy(list, nullptr);
        return nullptr;
    }
    listInsertEntryAtBack(list, &p->links);
    e = h_addEnt_(&tbl->plannerTab, host, nullptr);
    if (e == nullptr) {
        rsvTblDestroyPlannerList(list);
        return nullptr;
    }
    e->data = list;
    return list;
}

// Books slots for a slot reservation, taking candidates in their given order until their sum
// reaches the minimum. With a minimum of 10 and counts 4, 0, 8, 5 it stops at 12 on two hosts. A
// maximum of 10 then cuts this to 4 and 6, while a maximum of 0 sets no limit and books 4 and 8.
// Returns the number of hosts in *result, 0 when no candidate has slots, or -1 with nothing handed
// out.
int Rsv_alloc(RsvTimeTbl *tbl, int numCand, const ResAlloc *cand, const rsvAddReq *req,
              ResAlloc **result) {
    static const char *const fn = "Rsv_alloc";
    if (tbl == nullptr || req == nullptr || result == nullptr || (numCand > 0 && cand == nullptr)) {
        zjqerrno = ZJQE_INTERNAL;
        return -1;
    }
    *result = nullptr;
    int sum = 0, hosts = 0;
    for (int i = 0; i < numCand; i++) {
        if (cand[i].count <= 0)
            continue;
        sum += cand[i].count;
        hosts++;
        if (sum >= req->procRange.min)
            break;
    }
    if (hosts == 0)
        return 0;
    int toBook = sum;
    if (req->procRange.max > 0 && req->procRange.max < toBook)
        toBook = req->procRange.max;
    ResAlloc *alloc =
        static_cast<ResAlloc *>(rsvAlloc(static_cast<std::size_t>(hosts), sizeof(ResAlloc), fn));
    if (alloc == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    // Every name is copied before the first slot is booked.
    int n = 0;
    // Candidates without slots are skipped just as in the counting pass, so n stays within the
    // hosts entries allocated. The test on toBook ends the loop early when the maximum is used up
    // before the last counted host.
    for (int i = 0; i < numCand && n < hosts && toBook > 0; i++) {
        if (cand[i].count <= 0)
            continue;
        alloc[n].resName = rsvStrDup(cand[i].resName);
        alloc[n].count = cand[i].count < toBook ? cand[i].count : toBook;
        toBook -= alloc[n].count;
        n++;
        if (alloc[n - 1].resName == nullptr) {
            // n has already been raised, so the release also covers the entry whose name could not
            // be copied.
            RsvAlloc_freeVector(&alloc, n);
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
    }
    for (int i = 0; i < n; i++) {
        if (rsvTblWalk(tbl, alloc[i].resName, req->timeWindow, req->options & 0x8, false, true,
                       alloc[i].count, 1, nullptr) < 0) {
            // The hosts before the failing one are unbooked with the same window and counts;
            // otherwise their slots would stay taken with no reservation to release them.
            for (int j = 0; j < i; j++)
                rsvTblWalk(tbl, alloc[j].resName, req->timeWindow, req->options & 0x8, false, false,
                           alloc[j].count, 1, nullptr);
            RsvAlloc_freeVector(&alloc, n);
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
    }
    *result = alloc;
    // The hosts that got slots: all counted ones unless the maximum is below
    // the minimum.
    return n;
}

// Books whole hosts for a host reservation. Here the minimum of the range counts hosts, and the
// maximum is not read: with a minimum of 3 and five candidates the first three are taken, with two
// candidates both are. The order of the candidates therefore decides which hosts are reserved.
int Rsv_allocHost(RsvTimeTbl *tbl, int numCand, const ResAlloc *cand, const rsvAddReq *req,
                  ResAlloc **result) {
    static const char *const fn = "Rsv_allocHost";
    if (tbl == nullptr || req == nullptr || result == nullptr || (numCand > 0 && cand == nullptr)) {
        zjqerrno = ZJQE_INTERNAL;
        return -1;
    }
    *result = nullptr;
    const int k = numCand < req->procRange.min ? numCand : req->procRange.min;
    if (k <= 0)
        return 0;
    ResAlloc *alloc =
        static_cast<ResAlloc *>(rsvAlloc(static_cast<std::size_t>(k), sizeof(ResAlloc), fn));
    if (alloc == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    for (int i = 0; i < k; i++) {
        alloc[i].resName = rsvStrDup(cand[i].resName);
        // The candidate's full count is recorded, because a host reservation takes the host as a
        // whole.
        alloc[i].count = cand[i].count;
        if (alloc[i].resName == nullptr) {
            RsvAlloc_freeVector(&alloc, i + 1);
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
    }
    // As in Rsv_alloc, booking starts only when all names are copied, so a failed copy needs no
    // unbooking.
    for (int i = 0; i < k; i++) {
        if (rsvTblWalk(tbl, alloc[i].resName, req->timeWindow, req->options & 0x8, true, true,
                       alloc[i].count, 1, nullptr) < 0) {
            for (int j = 0; j < i; j++)
                rsvTblWalk(tbl, alloc[j].resName, req->timeWindow, req->options & 0x8, true, false,
                           alloc[j].count, 1, nullptr);
            RsvAlloc_freeVector(&alloc, k);
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
    }
    *result = alloc;
    return k;
}

// Unbooks every host of the reservation, using the counts, window and options the entry holds now.
// Call it before changing any of these or destroying the entry, or the slots taken out will differ
// from those put in.
void Rsv_freeSlots(RsvTimeTbl *tbl, const RsvEnt *ent) {
    if (tbl == nullptr || ent == nullptr)
        return;
    for (int i = 0; i < ent->numRsvHosts; i++)
        rsvBookHost(tbl, ent, ent->rsvHosts[i].resName, ent->rsvHosts[i].count, nullptr, false, 0);
}

// Creates a reservation from a request: find candidates, build the entry, settle its id, book the
// hosts, copy the remaining texts, enter it in the table and rewrite the reservation file. The
// table owns the returned entry. Null with zjqerrno on failure, after everything done so far has
// been undone.
RsvEnt *RsvTimeTbl_addrsvEntry(RsvTimeTbl *tbl, rsvAddReq *reqIn, const char *user, int uid) {
    static const char *const fn = "RsvTimeTbl_addrsvEntry";
    if (tbl == nullptr || reqIn == nullptr) {
        zjqerrno = ZJQE_INTERNAL;
        return nullptr;
    }
    // The range may be rewritten below, so work goes on in a copy and the caller's request keeps
    // its values. The texts are still the caller's and are duplicated where the entry needs them.
    rsvAddReq req = *reqIn;
    // Option 0x800000 asks for a reservation without hosts: the candidate search and the booking
    // are both skipped.
    const bool empty = (req.options & 0x800000) != 0;
    const bool hostRsv = rsvReqIsHostRsv(&req);
    int numCand = 0;
    ResAlloc *cand = nullptr;
    if (!empty) {
        const int n = RsvTimeTbl_getReservableAlloc(tbl, &req, &numCand, &cand, nullptr);
        if (n < 0)
            return nullptr;
        // The test comes before the entry exists and before anything is booked, so only the
        // candidates need releasing. The error number tells whether hosts or slots were short.
        if (n == 0 || n < req.procRange.min) {
            RsvAlloc_freeVector(&cand, numCand);
            zjqerrno = hostRsv ? ZJQE_RSV_NO_HOSTS : ZJQE_RSV_NO_SLOTS;
            return nullptr;
        }
        // A system reservation takes all that was found: with n at 12 the range becomes 12 to 12,
        // so the allocation neither stops early nor cuts the last host.
        if (req.options & 0x4)
            req.procRange.min = req.procRange.max = n;
    }
    // A system reservation names no users: its owner stands in the name so
    // that its line in the reservation file has every field.
    RsvEnt *ent =
        RsvEnt_new(req.options, (req.options & 0x4) && rsvTblTextEmpty(req.name) ? "system" : "",
                   req.timeWindow);
    // Set once the entry holds its booked hosts. Until then a failure must not unbook anything;
    // the allocation functions undo their own partial work.
    bool booked = false;
    // The common way out for failures from here on. An err of 0 keeps the zjqerrno that the called
    // function has already set.
    auto fail = [&](int err) -> RsvEnt * {
        if (ent != nullptr) {
            if (booked)
                Rsv_freeSlots(tbl, ent);
            RsvEnt_destroy(ent);
            std::free(ent);
        }
        RsvAlloc_freeVector(&cand, numCand);
        if (err != 0)
            zjqerrno = err;
        return nullptr;
    };
    if (ent == nullptr)
        return fail(ZJQE_NO_MEM);
    ent->uid = uid;
    std::snprintf(ent->creator, sizeof ent->creator, "%s", user != nullptr ? user : "");
    if (!rsvSetText(&ent->rsvUnit, req.rsvUnit))
        return fail(ZJQE_NO_MEM);
    if (RsvEnt_setUser(tbl, req.name, nullptr, ent) != 0)
        return fail(ZJQE_RSV_LIMIT);
    // With option 0x80000 and a name given, that name serves as the id; otherwise an id is
    // generated from the request and the user.
    if ((req.options & 0x80000) && !rsvTblTextEmpty(req.rsvName))
        ent->rsvId = rsvStrDup(req.rsvName);
    else
        ent->rsvId = RsvId_new(tbl, &req, user);
    if (ent->rsvId == nullptr)
        return fail(ZJQE_RSV_LIMIT);
    if (!empty) {
        ResAlloc *alloc = nullptr;
        const int k = hostRsv ? Rsv_allocHost(tbl, numCand, cand, &req, &alloc)
                              : Rsv_alloc(tbl, numCand, cand, &req, &alloc);
        if (k < 0)
            return fail(0);
        // The entry owns the allocation from here on, so destroying the entry releases it, and
        // Rsv_freeSlots can find the hosts to unbook.
        ent->rsvHosts = alloc;
        ent->numRsvHosts = k;
        booked = true;
    }
    if (!rsvTblTextEmpty(req.desc) && (ent->desc = rsvStrDup(req.desc)) == nullptr)
        return fail(ZJQE_NO_MEM);
    if (req.kvs != nullptr && !copyRsvExtInfo(&ent->kvs, req.kvs))
        return fail(ZJQE_NO_MEM);
    // The entry goes into the table as the last step that can fail, so the earlier failure paths
    // have no table entry to take back.
    hEnt *h = h_addEnt_(&tbl->rsvTab, ent->rsvId, nullptr);
    if (h == nullptr)
        return fail(ZJQE_NO_MEM);
    if (rsvDebugOn())
        logMessage(LOG_DEBUG, "%s: reservation <%s> added", fn, ent->rsvId);
    h->data = ent;
    RsvAlloc_freeVector(&cand, numCand);
    RsvTimeTbl_logStat(tbl);
    return ent;
}

// The entry returned stays the table's property and is valid until it is removed or replaced.
RsvEnt *RsvTimeTbl_findEntry(RsvTimeTbl *tbl, const char *rsvId) {
    if (tbl == nullptr || rsvId == nullptr)
        return nullptr;
    hEnt *e = h_getEnt_(&tbl->rsvTab, rsvId);
    return e != nullptr ? static_cast<RsvEnt *>(e->data) : nullptr;
}

// Puts ent in place of the stored entry and takes it over. No slots are booked or unbooked here,
// so the caller has to bring the planners in line. Returns -1, without taking ent, when the id is
// not in the table.
int RsvTimeTbl_replaceEntry(RsvTimeTbl *tbl, const char *rsvId, RsvEnt *ent) {
    hEnt *e = tbl != nullptr && rsvId != nullptr ? h_getEnt_(&tbl->rsvTab, rsvId) : nullptr;
    if (e == nullptr)
        return -1;
    // An entry that was changed in place may be passed in again; without this test it would be
    // destroyed and then stored.
    if (e->data != ent)
        rsvTblDestroyEntry(e->data);
    e->data = ent;
    return 0;
}

// Removes a reservation and returns 0 or the error number itself, not -1. The slots are freed
// while the entry still has its hosts, and the destruction comes after the last use of rsvId,
// which may point into the entry. The file is rewritten last so that it no longer lists the
// reservation.
int RsvTimeTbl_removeEntry(RsvTimeTbl *tbl, const char *rsvId) {
    hEnt *e = tbl != nullptr && rsvId != nullptr ? h_getEnt_(&tbl->rsvTab, rsvId) : nullptr;
    if (e == nullptr)
        return ZJQE_RSV_BAD_ID;
    RsvEnt *ent = static_cast<RsvEnt *>(e->data);
    Rsv_freeSlots(tbl, ent);
    const RsvHooks *hooks = Rsv_getHooks();
    if (hooks->nameTable != nullptr)
        RsvTimeTbl_removeNameEntry(hooks->nameTable(), rsvId);
    h_removeEntKeepData_(&tbl->rsvTab, e);
    rsvTblDestroyEntry(ent);
    RsvTimeTbl_logStat(tbl);
    return 0;
}

// Books an already built entry and puts it in the table. Once past the null check the function
// owns ent: it is either stored or destroyed, so the caller must not use it afterwards without
// looking it up.
void RsvTimeTbl_restoreEntry(RsvTimeTbl *tbl, RsvEnt *ent) {
    static const char *const fn = "RsvTimeTbl_restoreEntry";
    if (tbl == nullptr || ent == nullptr) {
        if (rsvDebugOn())
            logMessage(LOG_DEBUG, "%s: input parameters are NULL", fn);
        return;
    }
    const bool hostRsv = rsvIsHostRsv(ent);
    for (int i = 0; i < ent->numRsvHosts; i++) {
        ResAlloc &a = ent->rsvHosts[i];
        // A slot reservation keeps its recorded count. So does a host reservation when no hook for
        // host data is installed, as the present size of the host cannot then be asked.
        if (Rsv_getHooks()->getHostData == nullptr || !hostRsv) {
            rsvTblWalk(tbl, a.resName, ent->timeWindow, ent->options & 0x8, false, true, a.count, 1,
                       ent);
            continue;
        }
        const RsvHostData *hd = rsvHostData(a.resName);
        // A host reservation follows the host's present size: recorded with 4 slots on a host that
        // now has 8, it is booked with 8. An unknown host keeps the recorded count. The entry is
        // updated before booking so that a later Rsv_freeSlots takes out the same number.
        const int slots = hd != nullptr ? rsvHostSlots(hd) : a.count;
        if (slots != a.count) {
            if (rsvDebugOn())
                logMessage(LOG_DEBUG,
                           "%s: host <%s> MXJ changed. Update AR <%s> alloc on this host from <%d> "
                           "slots to new number <%d>",
                           fn, a.resName, ent->rsvId, a.count, slots);
            a.count = slots;
        }
        rsvTblWalk(tbl, a.resName, ent->timeWindow, ent->options & 0x8, true, true, a.count, 1,
                   ent);
    }
    hEnt *h = nullptr;
    // An entry is kept only if it has hosts or is meant to have none (0x800000), has an id, and
    // that id is not yet in the table. The first entry of a duplicated id wins.
    if ((ent->numRsvHosts > 0 || (ent->options & 0x800000)) && ent->rsvId != nullptr &&
        h_getEnt_(&tbl->rsvTab, ent->rsvId) == nullptr)
        h = h_addEnt_(&tbl->rsvTab, ent->rsvId, nullptr);
    if (h == nullptr) {
        // Not kept: its bookings go, and the entry with them.
        Rsv_freeSlots(tbl, ent);
        rsvTblDestroyEntry(ent);
        return;
    }
    h->data = ent;
    RsvId_setCur(ent->rsvId);
}

// Logs a warning when more slots are booked on the host than it has; it changes no booking. The
// planner list is looked up directly, not through RsvTimeTbl_getPlannerList, which would create
// one for a host without reservations.
void RsvTimeTbl_checkHost(RsvTimeTbl *tbl, const char *host) {
    static const char *const fn = "RsvTimeTbl_checkHost";
    const RsvHostData *hd = rsvHostData(host);
    hEnt *e = tbl != nullptr && hd != nullptr ? h_getEnt_(&tbl->plannerTab, host) : nullptr;
    if (e == nullptr)
        return;
    // The walk gets this variable's address as its integer argument and slotMax leaves the highest
    // booked count there. On a host with 4 slots a result of 4 is silent and 6 gives a warning.
    int most = 0;
    // The whole week of every planner of the host.
    ResPlannerList_walk(static_cast<linkedList *>(e->data), tbl, host, "0:0:0-0:0:0", 1, slotMax,
                        reinterpret_cast<std::intptr_t>(&most), 0, nullptr);
    const int slots = rsvHostSlots(hd);
    if (most <= slots)
        return;
    // The status bits only choose the message: a host that is unavailable explains the shortage,
    // any other is reported as over-reserved.
    if ((hd->hStatus & 0x10000) || (hd->flags & 0x40))
        logMessage(LOG_WARNING,
                   "%s: More slots reserved in advance reservation than are available because the "
                   "host <%s> status is UNAVAIL. Current MXJ is <%d> and the number of reserved "
                   "slots is <%d> \n",
                   fn, host, slots, most);
    else
        logMessage(
            LOG_WARNING,
            "%s: host <%s> has been over-reserved by advance reservations, some jobs may not "
            "be able to start.  Use vqbookings(1) command to check the reservations\n",
            fn, host);
}

// Goes through the table twice: first the reservations, logging each host that is no longer known,
// then the planner lists, checking the bookings of each host. It only logs; entries with unknown
// hosts stay as they are.
void RsvTimeTbl_checkEntries(RsvTimeTbl *tbl) {
    if (tbl == nullptr)
        return;
    hWalk walk{};
    for (hEnt *h = h_iterFirst_(&tbl->rsvTab, &walk); h != nullptr; h = h_iterNext_(&walk)) {
        const RsvEnt *ent = static_cast<const RsvEnt *>(h->data);
        for (int i = 0; i < ent->numRsvHosts; i++) {
            if (rsvHostData(ent->rsvHosts[i].resName) == nullptr)
                logMessage(LOG_ERR,
                           "%s: host <%s> reserved by reservation <%s> not longer exists. "
                           "Configuration changed?",
                           "RsvTimeTbl_checkEntries", ent->rsvHosts[i].resName, ent->rsvId);
        }
    }
    for (hEnt *h = h_iterFirst_(&tbl->plannerTab, &walk); h != nullptr; h = h_iterNext_(&walk))
        RsvTimeTbl_checkHost(tbl, h->key);
}

// Writes the reservation file anew from the whole table, then the id file. Changes to the table
// call it so that the file follows the state in memory. With a nonzero run mode nothing is
// written, so an estimator run leaves the daemon's file alone.
void RsvTimeTbl_logStat(RsvTimeTbl *tbl) {
    static const char *const fn = "RsvTimeTbl_logStat";
    if (tbl == nullptr)
        return;
    if (getProcRunMode() != 0) {
        if (rsvDebugOn())
            logMessage(LOG_DEBUG, "%s: disable rsv log in ZQV estimator", fn);
        return;
    }
    FILE *fp = std::fopen(tbl->logFile, "w");
    if (fp == nullptr) {
        logMessage(LOG_ERR, "%s: failed to open %s for writing", fn, tbl->logFile);
        return;
    }
    hWalk walk{};
    for (hEnt *h = h_iterFirst_(&tbl->rsvTab, &walk); h != nullptr; h = h_iterNext_(&walk)) {
        RsvEnt *ent = static_cast<RsvEnt *>(h->data);
        // Remote reservations are left out, so the file holds local ones only.
        if (rsvIdIsRemote(ent->rsvId))
            continue;
        char *line = RsvEnt_ToString(ent);
        if (line == nullptr)
            continue;
        std::fprintf(fp, "%s\n", line);
        // Flushing after each line hands it to the system at once, so finished lines are not lost
        // in the buffer if the process ends here.
        std::fflush(fp);
        std::free(line);
    }
    std::fclose(fp);
    RsvTimeTbl_logId(tbl);
}

// Marks the reservation active (state 4). The start time is set only when it is 0, so repeated
// calls keep the first time and do not rewrite the file.
void Rsv_setActive(RsvTimeTbl *tbl, RsvEnt *ent) {
    if (ent == nullptr)
        return;
    ent->state = 4;
    if (ent->activeTime == 0) {
        ent->activeTime = static_cast<std::int64_t>(calNow());
        RsvTimeTbl_logStat(tbl);
    }
}

// The counterpart of Rsv_setActive: state 1 and start time 0, which lets the next activation
// record a new time. The file is rewritten only if a time was set.
void Rsv_setInactive(RsvTimeTbl *tbl, RsvEnt *ent) {
    if (ent == nullptr)
        return;
    ent->state = 1;
    if (ent->activeTime != 0) {
        ent->activeTime = 0;
        RsvTimeTbl_logStat(tbl);
    }
}

bool Rsv_isActive(const RsvEnt *ent) {
    return ent != nullptr && ent->state == 4;
}

// Adds a mark to the job and returns all its marks; flag 0 sets bit 0x1, any other value bit 0x2.
// Starting from no marks, calls with 0 and then 1 return 1 and then 3. An unknown job gives 0.
int Rsv_markJob(std::int64_t jobId, int flag) {
    RsvJobData *job = rsvJobData(jobId);
    if (job == nullptr)
        return 0;
    job->rsvMark |= flag == 0 ? 0x1 : 0x2;
    return job->rsvMark;
}

// Adds a disabled duration to a recurring reservation (option 0x8) and adjusts its bookings. The
// function takes over dur in every case and frees it when the input is refused, so the caller must
// not release it.
int RsvTimeTbl_addDurationToDisabledList(RsvTimeTbl *tbl, RsvEnt *ent, RsvDisabledDuration *dur) {
    if (tbl == nullptr || ent == nullptr || (ent->options & 0x8) == 0 || dur == nullptr) {
        std::free(dur);
        zjqerrno = ZJQE_INTERNAL;
        return -1;
    }
    // The walk is given the entry itself, so the old bookings must come out while the disabled
    // list is still the one they were made with. They are then made again with the new list, also
    // when the addition failed, so that the reservation does not lose its slots.
    Rsv_freeSlots(tbl, ent);
    const int rc = addDurationToDisabledList(ent, dur);
    for (int i = 0; i < ent->numRsvHosts; i++)
        rsvBookHost(tbl, ent, ent->rsvHosts[i].resName, ent->rsvHosts[i].count, nullptr, true, 1);
    return rc;
}

// Drops disabled durations that ended before the Sunday of the previous week, in every reservation
// of the table. Bookings and the reservation file are not touched.
void RsvTimeTbl_cleanDisabledDurations(RsvTimeTbl *tbl) {
    if (tbl == nullptr) {
        if (rsvDebugOn())
            logMessage(LOG_DEBUG, "%s: function called with NULL input",
                       "RsvTimeTbl_cleanDisabledDurations");
        return;
    }
    const int today = calToday();
    // The day number holds year, month and day as decimal digits, so the remainder by 100 is the
    // day, the next two digits are the month and the rest is the year.
    const int wday = calWeekday(today % 100, today / 100 % 100, today / 10000);
    // Going back by the weekday reaches this week's Sunday, and 7 more the one before: on weekday
    // 3 the limit lies 10 days back. A duration ending on the limit itself is kept.
    const int prevSunday = calAddDays(today, -wday - 7);
    hWalk walk{};
    for (hEnt *h = h_iterFirst_(&tbl->rsvTab, &walk); h != nullptr; h = h_iterNext_(&walk)) {
        RsvEnt *ent = static_cast<RsvEnt *>(h->data);
        linkedList *list = ent->disabledDurations;
        if (list == nullptr)
            continue;
        listEntry *e = list->forw;
        // The list is a ring closed by its own head, so reaching the head ends the loop. The
        // successor is read first because the entry may be freed.
        while (e != reinterpret_cast<listEntry *>(list)) {
            listEntry *next = e->forw;
            if (RsvDay_num(&reinterpret_cast<RsvDisabledDuration *>(e)->end) < prevSunday) {
                listRemoveEntry(list, e);
                std::free(e);
            }
            e = next;
        }
        // An emptied list is removed altogether, so a null pointer again stands for no disabled
        // durations.
        if (list->numEnts == 0) {
            listDestroy(list, nullptr);
            ent->disabledDurations = nullptr;
        }
    }
}

// Releases what a query entry holds, but not the entry itself, which may be an array element. It
// also accepts entries filled only in part. The final reset makes a second call harmless.
void RsvInfoEnt_destroy(rsvInfoEnt *ent) {
    if (ent == nullptr)
        return;
    std::free(ent->rsvId);
    std::free(ent->name);
    for (int i = 0; ent->rsvHosts != nullptr && i < ent->numRsvHosts; i++)
        std::free(ent->rsvHosts[i].hostName);
    std::free(ent->rsvHosts);
    std::free(ent->timeWindow);
    std::free(ent->jobIds);
    std::free(ent->jobStatus);
    // This array carries no count; its end is marked by a null pointer.
    for (int i = 0; ent->disabledDurations != nullptr && ent->disabledDurations[i] != nullptr; i++)
        std::free(ent->disabledDurations[i]);
    std::free(ent->disabledDurations);
    std::free(ent->desc);
    std::free(ent->nextInstance);
    std::free(ent->rsvName);
    std::free(ent->rsvUnit);
    if (ent->kvs != nullptr) {
        freePKVPs(ent->kvs);
        std::free(ent->kvs);
    }
    *ent = rsvInfoEnt{};
}

void RsvInfoEnt_freeArray(int count, rsvInfoEnt *ents) {
    if (ents == nullptr)
        return;
    for (int i = 0; i < count; i++) {
        // The job arrays are freed here and set to null, so that RsvInfoEnt_destroy does not free
        // them a second time.
        std::free(ents[i].jobIds);
        std::free(ents[i].jobStatus);
        ents[i].jobIds = nullptr;
        ents[i].jobStatus = nullptr;
        RsvInfoEnt_destroy(&ents[i]);
    }
    std::free(ents);
}

namespace {

// Replaces the queues the daemon does not know by "lost_and_found" in the
// first "queues" pair; false when memory runs out.
bool rsvTblCheckQueues(PKVPs *kvs) {
    const RsvHooks *hooks = Rsv_getHooks();
    for (int i = 0; i < kvs->count; i++) {
        PKVP &p = kvs->entries[i];
        if (p.key == nullptr || std::strcmp(p.key, "queues") != 0)
            continue;
        // Without a value, or without a hook to ask about queues, the pair is left as it is.
        if (p.value == nullptr || hooks->queueExists == nullptr)
            return true;
        std::vector<std::string> names;
        bool replaced = false;
        const char *s = p.value;
        while (*s != '\0') {
            while (*s == ' ' || *s == '\t') ++s;
            const char *start = s;
            while (*s != '\0' && *s != ' ' && *s != '\t') ++s;
            if (s == start)
                break;
            std::string q(start, static_cast<std::size_t>(s - start));
            if (!hooks->queueExists(q.c_str())) {
                q = "lost_and_found";
                replaced = true;
            }
            names.push_back(q);
        }
        // If all queues are known the text stays exactly as written, including its spacing and
        // repeated names.
        if (!replaced)
            return true;
        std::string value;
        // Several unknown queues collapse into one name, in order of first appearance. If only
        // "night" is known, "night q1 q2" becomes "night lost_and_found " with a blank after each
        // name.
        std::set<std::string> seen;
        for (const std::string &q : names)
            if (seen.insert(q).second)
                value += q + " ";
        // The new text is made before the old one is freed, so a failure leaves the pair intact.
        char *copy = rsvStrDup(value.c_str());
        if (copy == nullptr)
            return false;
        std::free(p.value);
        p.value = copy;
        return true;
    }
    return true;
}

// Fills one query entry from a reservation; false when memory runs out.
bool rsvTblFillInfo(RsvEnt *ent, rsvInfoEnt *out) {
    static const char *const fn = "RsvTimeTbl_ToRsvInfoReply";
    // This sorts the reservation's own user array in place, not a copy, so the order of its users
    // changes with the query.
    if (ent->numUsers > 1)
        std::qsort(ent->users, static_cast<std::size_t>(ent->numUsers), sizeof(char *),
                   compareNamePtrs);
    // The users are joined by colons after sorting, such as "ann:bob"; a reservation without users
    // shows its stored name instead.
    std::string name;
    for (int i = 0; i < ent->numUsers; i++) {
        if (i > 0)
            name += ':';
        name += ent->users[i];
    }
    if (ent->numUsers == 0 && ent->name != nullptr)
        name = ent->name;
    const bool remote = rsvIdIsRemote(ent->rsvId);
    out->options = ent->options;
    out->rsvId = rsvStrDup(ent->rsvId != nullptr ? ent->rsvId : "");
    out->name = rsvStrDup(name.c_str());
    if (out->rsvId == nullptr || out->name == nullptr)
        return false;
    // The host data found here is kept by position, so the job loop below can match execution
    // hosts by pointer without looking up names again.
    std::vector<RsvHostData *> hostData(static_cast<std::size_t>(ent->numRsvHosts), nullptr);
    if (ent->numRsvHosts > 0) {
        out->rsvHosts = static_cast<rsvAllocEnt *>(
            rsvAlloc(static_cast<std::size_t>(ent->numRsvHosts), sizeof(rsvAllocEnt), fn));
        if (out->rsvHosts == nullptr)
            return false;
        for (int i = 0; i < ent->numRsvHosts; i++) {
            const ResAlloc &a = ent->rsvHosts[i];
            rsvAllocEnt &h = out->rsvHosts[i];
            RsvHostData *hd = rsvHostData(a.resName);
            hostData[static_cast<std::size_t>(i)] = hd;
            // A local reservation shows an unknown host as "lost_and_found". A remote one keeps
            // the name, since its hosts need not be known here.
            h.hostName = rsvStrDup(hd != nullptr || remote ? a.resName : "lost_and_found");
            // The count grows with each host, so a failure midway leaves RsvInfoEnt_destroy with
            // exactly the entries that were reached.
            out->numRsvHosts = i + 1;
            if (h.hostName == nullptr)
                return false;
            h.numCPUs = hd != nullptr ? hd->numCPUs : 0;
            h.maxJobs = hd != nullptr ? hd->maxJobs : 0;
            h.numRsvSlots = a.count;
            h.numUsedSlots = a.usedAmt + a.suspAmt;
        }
    }
    // Jobs of a remote reservation are not reported.
    out->numRsvJobs = remote ? 0 : ent->numRsvJobs;
    if (out->numRsvJobs > 0) {
        out->jobIds = static_cast<std::int64_t *>(
            rsvAlloc(static_cast<std::size_t>(ent->numRsvJobs), sizeof(std::int64_t), fn));
        out->jobStatus = static_cast<int *>(
            rsvAlloc(static_cast<std::size_t>(ent->numRsvJobs), sizeof(int), fn));
        if (out->jobIds == nullptr || out->jobStatus == nullptr)
            return false;
        int k = 0;
        // The list and the job count both bound the loop, because the two arrays are sized by the
        // count.
        for (listEntry *e = ent->rsvJobs != nullptr ? ent->rsvJobs->forw : nullptr;
             e != nullptr && e != reinterpret_cast<listEntry *>(ent->rsvJobs) &&
             k < ent->numRsvJobs;
             e = e->forw, k++) {
            const std::int64_t id = reinterpret_cast<RsvJobEnt *>(e)->jobId;
            out->jobIds[k] = id;
            const RsvJobData *job = rsvJobData(id);
            // An unknown job stays in the reply with its id but gets no status and is not counted
            // on any host.
            if (job == nullptr)
                continue;
            out->jobStatus[k] = job->jStatus;
            // Only jobs with one of these four status bits count towards the hosts' job numbers.
            if ((job->jStatus & (0x2 | 0x4 | 0x8 | 0x10)) == 0)
                continue;
            // Each execution host item counts separately: a job that lists the same host twice
            // adds 2 to that host's numRsvJobs.
            for (int x = 0; x < job->numExecHosts; x++) {
                for (int i = 0; i < ent->numRsvHosts; i++) {
                    if (hostData[static_cast<std::size_t>(i)] != nullptr &&
                        hostData[static_cast<std::size_t>(i)] == job->execHosts[x])
                        out->rsvHosts[i].numRsvJobs++;
                }
            }
        }
    }
    out->timeWindow = rsvStrDup(ent->timeWindow != nullptr ? ent->timeWindow : "");
    if (out->timeWindow == nullptr)
        return false;
    const int numDur = ent->disabledDurations != nullptr ? ent->disabledDurations->numEnts : 0;
    // One element more than there are durations, so that a null pointer ends the array; with no
    // durations it holds just that pointer.
    out->disabledDurations =
        static_cast<char **>(rsvAlloc(static_cast<std::size_t>(numDur) + 1, sizeof(char *), fn));
    if (out->disabledDurations == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "calloc");
        return false;
    }
    int d = 0;
    for (listEntry *e = numDur > 0 ? ent->disabledDurations->forw : nullptr;
         e != nullptr && e != reinterpret_cast<listEntry *>(ent->disabledDurations); e = e->forw) {
        const auto *dur = reinterpret_cast<const RsvDisabledDuration *>(e);
        Rsv_disabledDurationText(&dur->start, &dur->end, &out->disabledDurations[d]);
        if (out->disabledDurations[d] == nullptr)
            return false;
        d++;
    }
    if (ent->desc != nullptr && (out->desc = rsvStrDup(ent->desc)) == nullptr)
        return false;
    out->nextInstance = rsvStrDup(ent->nextInstance != nullptr ? ent->nextInstance : "");
    out->state = ent->state;
    // The reply's rsvName carries the creator, not the name under which the reservation was
    // requested.
    out->rsvName = rsvStrDup(ent->creator);
    // The unit is worked out from the options and the kind, not copied from the entry: empty for a
    // system reservation, otherwise "Host" or "Slot".
    out->rsvUnit = rsvStrDup((ent->options & 0x4) ? "" : rsvIsHostRsv(ent) ? "Host" : "Slot");
    if (out->nextInstance == nullptr || out->rsvName == nullptr || out->rsvUnit == nullptr)
        return false;
    out->kvs = static_cast<PKVPs *>(rsvAlloc(1, sizeof(PKVPs), fn));
    // The pairs are copied first and the queue names replaced in the copy, so the reservation
    // keeps its original queue list.
    if (out->kvs == nullptr || !copyRsvExtInfo(out->kvs, &ent->kvs) ||
        !rsvTblCheckQueues(out->kvs)) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "calloc");
        return false;
    }
    return true;
}

}  // namespace

// Builds the query reply with one entry for each reservation in the table. Returns 0 or an error
// number. When filling fails, the array stays in the reply with its full count, the unreached
// entries blank, for release with RsvInfoEnt_freeArray.
int RsvTimeTbl_ToRsvInfoReply(RsvTimeTbl *tbl, rsvInfoReply *reply) {
    if (tbl == nullptr || reply == nullptr)
        return ZJQE_INTERNAL;
    reply->numRsvs = tbl->rsvTab.count;
    reply->rsvInfo = nullptr;
    if (reply->numRsvs <= 0)
        return 0;
    reply->rsvInfo = static_cast<rsvInfoEnt *>(rsvAlloc(
        static_cast<std::size_t>(reply->numRsvs), sizeof(rsvInfoEnt), "RsvTimeTbl_ToRsvInfoReply"));
    if (reply->rsvInfo == nullptr) {
        reply->numRsvs = 0;
        return ZJQE_NO_MEM;
    }
    hWalk walk{};
    int i = 0;
    for (hEnt *h = h_iterFirst_(&tbl->rsvTab, &walk); h != nullptr && i < reply->numRsvs;
         h = h_iterNext_(&walk), i++) {
        if (!rsvTblFillInfo(static_cast<RsvEnt *>(h->data), &reply->rsvInfo[i]))
            return ZJQE_NO_MEM;
    }
    return 0;
}

// Records a reservation id in the name table with a small entry that has no hosts and an empty
// window, so no slots are involved. An id already present is left alone, and a failure leaves the
// table without the entry and is not reported.
void RsvTimeTbl_addNameEntry(hTab *nameTbl, const char *rsvId) {
    static const char *const fn = "RsvTimeTbl_addNameEntry";
    if (rsvDebugOn())
        logMessage(LOG_DEBUG, "%s: Entering this routine... ( rsvId: <%s> )", fn,
                   rsvId != nullptr ? rsvId : "NULL");
    if (nameTbl == nullptr || rsvId == nullptr || h_getEnt_(nameTbl, rsvId) != nullptr)
        return;
    RsvEnt *ent = RsvEnt_new(0x80000, rsvId, "");
    if (ent == nullptr)
        return;
    ent->rsvId = rsvStrDup(rsvId);
    hEnt *h = ent->rsvId != nullptr ? h_addEnt_(nameTbl, rsvId, nullptr) : nullptr;
    if (h == nullptr) {
        rsvTblDestroyEntry(ent);
        return;
    }
    h->data = ent;
}

// Removes an id from the name table. Returns 0 when there is nothing to search and ZJQE_RSV_BAD_ID
// when the id is missing.
int RsvTimeTbl_removeNameEntry(hTab *nameTbl, const char *rsvId) {
    if (nameTbl == nullptr || h_tabEmpty_(nameTbl) || rsvId == nullptr)
        return 0;
    if (rsvDebugOn())
        logMessage(LOG_DEBUG, "%s: remove rsvId <%s> from rsvNameTbl", "RsvTimeTbl_removeNameEntry",
                   rsvId);
    hEnt *h = h_getEnt_(nameTbl, rsvId);
    if (h == nullptr)
        return ZJQE_RSV_BAD_ID;
    RsvEnt *ent = static_cast<RsvEnt *>(h->data);
    // An entry that still has jobs attached is kept, and the result is 0 all the same, so 0 does
    // not prove that the name is gone.
    if (ent == nullptr || ent->numRsvJobs == 0) {
        h_removeEntKeepData_(nameTbl, h);
        if (ent != nullptr)
            rsvTblDestroyEntry(ent);
    }
    return 0;
}

// Copies one reservation and the planner lists of its hosts into dup, so that bookings can be
// tried there. On -1 the parts already copied may remain in dup; RsvTimeTbl_freeDup releases them.
int Rsv_dupTimeTbl4CurrRsv(RsvTimeTbl *tbl, const RsvEnt *ent, RsvTimeTbl *dup) {
    static const char *const fn = "Rsv_dupTimeTbl4CurrRsv";
    if (tbl == nullptr || ent == nullptr || dup == nullptr || ent->rsvId == nullptr)
        return -1;
    const bool dbg = rsvDebugOn();
    if (h_getEnt_(&dup->rsvTab, ent->rsvId) != nullptr) {
        if (dbg)
            logMessage(LOG_DEBUG, "%s: The rsvID <%s> is already in duplicated TimeTable", fn,
                       ent->rsvId);
        return -1;
    }
    RsvEnt *copy = static_cast<RsvEnt *>(rsvAlloc(1, sizeof(RsvEnt), fn));
    // The entry is copied flat, so its texts, hosts and lists are shared with the original, which
    // has to outlive dup and must not be changed through it.
    if (copy == nullptr)
        return -1;
    *copy = *ent;
    hEnt *h = h_addEnt_(&dup->rsvTab, ent->rsvId, nullptr);
    if (h == nullptr) {
        std::free(copy);
        return -1;
    }
    h->data = copy;
    for (int i = 0; i < ent->numRsvHosts; i++) {
        const char *host = ent->rsvHosts[i].resName;
        // A host may enter dup only once: a list already there, from this or an earlier
        // reservation, ends the copying with -1.
        if (h_getEnt_(&dup->plannerTab, host) != nullptr) {
            if (dbg)
                logMessage(LOG_DEBUG, "%s: cannot find the planner list of <%s>", fn, host);
            return -1;
        }
        // The lookup in the original table creates a planner list there if the host has none yet.
        linkedList *list = RsvTimeTbl_getPlannerList(tbl, host);
        linkedList *listCopy = list != nullptr ? listDup(list, sizeof(ResPlanner)) : nullptr;
        hEnt *p = listCopy != nullptr ? h_addEnt_(&dup->plannerTab, host, nullptr) : nullptr;
        if (p == nullptr) {
            // The copied list is not in the table yet, so RsvTimeTbl_freeDup would not find it and
            // it has to be released here.
            if (listCopy != nullptr)
                ResPlannerList_destroyCopy(listCopy);
            if (dbg)
                logMessage(LOG_DEBUG, "%s: cannot duplicate the planner list of  <%s>", fn, host);
            return -1;
        }
        p->data = listCopy;
    }
    return 0;
}
