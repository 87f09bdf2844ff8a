// Filling the finished-reservation event record.
#include "batchlib/rsv/rsv_finish_fill.h"

#include <cstdlib>

#include "batchlib/events/rsv_finish_record.h"
#include "batchlib/records/rsv_entry.h"
#include "batchlib/rsv/cal_dates.h"
#include "batchlib/rsv/rsv_hooks.h"
#include "batchlib/rsv/rsv_ids.h"
#include "batchlib/rsv/rsv_instances.h"
#include "batchlib/rsv/rsv_time_table.h"

// Builds the log record of a finished reservation from its table entry, which is looked up by id.
// Strings and the host array are duplicated through the allocation helpers, so the record does not
// lean on the entry afterwards. The entry's user list is sorted in place first, because both the
// record's name and its joined user text follow that order. The later string copies are tested
// together at the end, so a failure there still leaves the other fields filled.
int fillRsvFinishLog(adrsvFinishLog *rec, RsvTimeTbl *tbl, const char *rsvId) {
    static const char *const fn = "fillRsvFinishLog";
    if (rec == nullptr || tbl == nullptr || rsvId == nullptr)
        return -1;
    RsvEnt *ent = RsvTimeTbl_findEntry(tbl, rsvId);
    if (ent == nullptr)
        return -1;
    if (ent->numUsers > 1)
        std::qsort(ent->users, static_cast<std::size_t>(ent->numUsers), sizeof(char *),
                   compareNamePtrs);
    rec->numReses = ent->numRsvHosts;
    if (ent->numRsvHosts > 0) {
        rec->alloc = static_cast<rsvFinishAllocEnt *>(
            rsvAlloc(static_cast<std::size_t>(ent->numRsvHosts), sizeof(rsvFinishAllocEnt), fn));
        if (rec->alloc == nullptr) {
            // Without an array the count must drop to zero, or code walking alloc by numReses
            // would go through a null pointer.
            rec->numReses = 0;
            return -1;
        }
        for (int i = 0; i < ent->numRsvHosts; i++) {
            rec->alloc[i].resName = rsvStrDup(ent->rsvHosts[i].resName);
            rec->alloc[i].count = ent->rsvHosts[i].count;
            // The array came zero-filled, so the names after a failed copy are null while numReses
            // keeps the full count.
            if (rec->alloc[i].resName == nullptr)
                return -1;
        }
    }
    rec->rsvReqTime = ent->rsvReqTime;
    rec->options = ent->options;
    rec->uid = ent->uid;
    rec->rsvId = rsvStrDup(rsvId);
    // After the sort users[0] is the first name in strcmp order: "bob" and "al" give "al". The
    // entry's own name serves only when there are no users.
    rec->name =
        rsvStrDup(ent->numUsers > 0 ? ent->users[0] : (ent->name != nullptr ? ent->name : ""));
    rec->timeWindow = rsvStrDup(ent->timeWindow != nullptr ? ent->timeWindow : "");
    rec->duration = 0;
    if (ent->activeTime > 0) {
        std::int64_t start = 0, end = 0;
        RsvEnt_getCurrentInstance(ent, 1, ent->activeTime, &start, &end);
        const std::int64_t now = static_cast<std::int64_t>(calNow());
        // The time is cut at now if the instance has not ended: active at 1000 with an end of 4600
        // gives 1800 at time 2800, and 3600 at time 5000.
        rec->duration = (end < now ? end : now) - ent->activeTime;
    }
    rec->creator = rsvStrDup(ent->creator);
    rec->rsvUnit = rsvStrDup(ent->rsvUnit != nullptr ? ent->rsvUnit : "");
    rec->users = RsvEnt_getUserNameAsString(ent);
    if (rec->users == nullptr)
        rec->users = rsvStrDup("");
    if (rec->rsvId == nullptr || rec->name == nullptr || rec->timeWindow == nullptr ||
        rec->creator == nullptr || rec->rsvUnit == nullptr || rec->users == nullptr)
        return -1;
    return 0;
}
