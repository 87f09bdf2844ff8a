// Weekly planners, the walk over the slots of a time window, reservable
// slots and the host-set changes of a reservation.
#include "batchlib/rsv/rsv_planner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/log.h"
#include "batchlib/codec/rsv_request_xdr.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/rsv_entry.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/rsv/cal_dates.h"
#include "batchlib/rsv/rsv_ent.h"
#include "batchlib/rsv/rsv_ids.h"
#include "batchlib/rsv/rsv_instances.h"
#include "batchlib/rsv/rsv_modify.h"
#include "batchlib/rsv/rsv_time_table.h"

// Keeps one planner per calendar week of a host, made of ten-minute slots, and applies a small
// slot function to the slots a time window covers. ResPlannerList_walk finds or builds the
// planners of the weeks concerned, turns an absolute window into week-relative text and hands both
// to ResPlanner_walk, which calls the function slot by slot. Finding reservable slots and removing
// hosts both use that walk, with slotMax to read and slotClear to release. Host-set changes fill a
// new allocation array and swap it in last, so a refused or failed change leaves the entry's hosts
// as they were.
void slotAdd(ResSlot *slot, std::intptr_t value) {
    slot->count += jobIdNumber(value);
}

void slotSubtract(ResSlot *slot, std::intptr_t value) {
    slot->count -= jobIdNumber(value);
}

// Here the value is the address of an int that the caller sets to 0 first. Since the address stays
// the same for the whole walk, the int ends up as the peak over several weeks: counts 2, 5 and 3
// leave 5.
void slotMax(ResSlot *slot, std::intptr_t value) {
    int *most = reinterpret_cast<int *>(value);
    if (slot->count > *most)
        *most = slot->count;
}

// The value is the address of three ints in the field order of RsvPlannerSummary: free, shared,
// exclusive. The exclusive mark is tested first, so an exclusive slot with a nonzero count is not
// also counted as shared.
void slotSummary(ResSlot *slot, std::intptr_t value) {
    int *sum = reinterpret_cast<int *>(value);
    if (slot->exclusive)
        sum[2] += 1;
    else if (slot->count != 0)
        sum[1] += 1;
    else
        sum[0] += 1;
}

// Replaces the count instead of adding to it, unlike slotAdd.
void slotSetExclusive(ResSlot *slot, std::intptr_t value) {
    slot->count = jobIdNumber(value);
    slot->exclusive = 1;
}

// Resets whatever the slot held, not one reservation's share of it. That suits a host held whole
// by one reservation; for shared slots slotSubtract is the counterpart of slotAdd.
void slotClear(ResSlot *slot, std::intptr_t) {
    slot->count = 0;
    slot->exclusive = 0;
}

// Widens a plain number to the type slot functions take, which otherwise carries an address.
std::intptr_t intToPtr(int value) {
    return static_cast<std::intptr_t>(value);
}

namespace {

void rsvPlannerTrace(const char *fn) {
    if (rsvDebugOn(true))
        logMessage(LOG_DEBUG, "%s: Entering this routine...", fn);
}

// Splits a decimal date number: 20240115 gives day 15, month 1 and year 2024. Months count from 0
// as in std::tm, so this is a day in February.
RsvDay rsvPlannerDayOf(int date, int wday) {
    return RsvDay{date % 100, wday, date / 100 % 100, date / 10000};
}

// Comparing the Sundays is enough, because RsvWeek_ofTime derives both ends of a week from the
// same date.
bool rsvPlannerSameWeek(const RsvWeek &a, const RsvWeek &b) {
    return a.sunday.mday == b.sunday.mday && a.sunday.mon == b.sunday.mon &&
           a.sunday.year == b.sunday.year;
}

// One half of a window: its day (0 none, 1-7 as written) and slot.
struct RsvWalkHalf {
    // An open end is stored as -6, which keeps it apart from a written Saturday and from 0, the
    // sign of a daily window.
    int day;
    // The first slot covered for a start, one past the last for an end.
    int slot;
    float hour;
    float minute;
};

// Reads one side of a window. "0:0:0" is the filler RsvTimeWindow_weekText writes for a side
// outside the week, so it opens the window to the week's edge on that side. Text that cannot be
// parsed returns false and leaves the half untouched.
bool rsvPlannerHalf(const std::string &text, bool isEnd, RsvWalkHalf &half) {
    if (text == "0:0:0") {
        half = isEnd ? RsvWalkHalf{6, RSV_SLOTS_PER_DAY, 24, 0} : RsvWalkHalf{7, 0, 0, 0};
        if (isEnd)
            half.day = -6;  // Saturday, end of the week
        return true;
    }
    // The parser takes a writable char pointer, so it gets a terminated copy and not the caller's
    // text.
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    float minute = 0, hour = 0;
    int day = 0;
    if (parseDayHourMin(buf.data(), &minute, &hour, &day) != 0)
        return false;
    const int h = static_cast<int>(hour), m = static_cast<int>(minute);
    half.day = day;
    half.hour = static_cast<float>(h);
    half.minute = static_cast<float>(m);
    // A start is rounded down to its ten minutes and an end up, so a partly used slot counts as
    // used. Start 9:15 gives 54 + 1 = 55; end 10:15 gives 60 + (24 * 6) / 60 = 62, excluded. An
    // end on the boundary adds nothing: minute 0 gives 54 / 60 = 0.
    half.slot = isEnd ? h * 6 + ((m + 9) * 6) / 60 : h * 6 + (m * 6) / 60;
    return true;
}

// Slot "to" is excluded, and an empty or reversed range does nothing. The slots are clamped but
// the day is not, so callers must pass 0 to 6.
void rsvPlannerSpan(ResPlanner *p, int day, int from, int to, ResSlotFn fn, std::intptr_t value) {
    if (from < 0)
        from = 0;
    if (to > RSV_SLOTS_PER_DAY)
        to = RSV_SLOTS_PER_DAY;
    for (int s = from; s < to; s++) fn(&p->slots[day][s], value);
}

// For planners that are in no list. Those handed over to a list have to be taken out of the vector
// first.
void rsvPlannerFreeWeekPlanners(std::vector<ResPlanner *> &temps) {
    for (ResPlanner *p : temps) ResPlanner_free(p);
    temps.clear();
}

}  // namespace

// Returns a planner owned by the caller, or null when either allocation fails; the half-built
// planner is released then. Without a week no dates are set, and ResPlanner_walk skips disabled
// days for a planner whose Sunday has year 0.
ResPlanner *ResPlanner_new(const char *host, const RsvWeek *week) {
    ResPlanner *p = static_cast<ResPlanner *>(rsvAlloc(1, sizeof(ResPlanner), "ResPlanner_new"));
    if (p == nullptr)
        return nullptr;
    const std::string name =
        std::string("Resource Weekly Planner for host <") + (host != nullptr ? host : "") + ">";
    p->name = rsvStrDup(name.c_str());
    if (p->name == nullptr) {
        std::free(p);
        return nullptr;
    }
    if (week != nullptr)
        p->week = *week;
    return p;
}

// Does not unlink the planner, so it must not be in a list any more.
void ResPlanner_free(ResPlanner *planner) {
    if (planner == nullptr)
        return;
    std::free(planner->name);
    std::free(planner);
}

void ResPlannerList_destroyCopy(linkedList *list) {
    if (list != nullptr)
        listDestroy(list, nullptr);
}

// Null means either a count of zero or less or a failed allocation. Callers that report null as
// lack of memory have to rule out an empty count beforehand.
ResAlloc *ResAlloc_new(int count) {
    if (count <= 0)
        return nullptr;
    return static_cast<ResAlloc *>(
        rsvAlloc(static_cast<std::size_t>(count), sizeof(ResAlloc), "ResAlloc_new"));
}

// Copies the weeks of the planners in the list into an array the caller frees. A null result has
// two meanings told apart by the count: 0 for an empty list, -1 for a failed allocation.
RsvWeek *ResPlannerList_getWeeks(linkedList *list, int *count) {
    *count = 0;
    if (list == nullptr || list->numEnts <= 0)
        return nullptr;
    RsvWeek *weeks = static_cast<RsvWeek *>(rsvAlloc(static_cast<std::size_t>(list->numEnts),
                                                     sizeof(RsvWeek), "ResPlannerList_getWeeks"));
    if (weeks == nullptr) {
        *count = -1;
        return nullptr;
    }
    int n = 0;
    // The list head doubles as the end marker of the ring, hence the cast in the loop test. The
    // links are the start of a planner, so an entry can be read as one.
    for (listEntry *e = list->forw; e != reinterpret_cast<listEntry *>(list); e = e->forw)
        weeks[n++] = reinterpret_cast<ResPlanner *>(e)->week;
    *count = n;
    return weeks;
}

// Uses local time. With tm_wday 3, a Wednesday, Sunday is three days back and Saturday three days
// ahead; calendar arithmetic carries this over month and year ends.
void RsvWeek_ofTime(std::int64_t t, RsvWeek *week) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    const int date = calDateNum(tm.tm_year + 1900, tm.tm_mon, tm.tm_mday);
    week->sunday = rsvPlannerDayOf(calAddDays(date, -tm.tm_wday), 0);
    week->saturday = rsvPlannerDayOf(calAddDays(date, 6 - tm.tm_wday), 6);
}

// Takes an absolute window, two times in seconds joined by a dash, and returns the weeks it
// touches in order. The count tells a null result apart as in ResPlannerList_getWeeks: 0 for a
// window without weeks or a dash, -1 for no memory.
RsvWeek *RsvTimeWindow_getWeeks(const char *window, int *count) {
    *count = 0;
    const char *dash = window != nullptr ? std::strchr(window, '-') : nullptr;
    if (dash == nullptr)
        return nullptr;
    const std::int64_t b = std::strtoll(window, nullptr, 10);
    const std::int64_t e = std::strtoll(dash + 1, nullptr, 10);
    const int n = calWeeksSpanned(calDateOfTime(static_cast<std::time_t>(b)),
                                  calDateOfTime(static_cast<std::time_t>(e)));
    if (n <= 0)
        return nullptr;
    RsvWeek *weeks = static_cast<RsvWeek *>(
        rsvAlloc(static_cast<std::size_t>(n), sizeof(RsvWeek), "RsvTimeWindow_getWeeks"));
    if (weeks == nullptr) {
        *count = -1;
        return nullptr;
    }
    // 604800 seconds are seven days, so week i is the one holding the moment i weeks after the
    // start.
    for (int i = 0; i < n; i++)
        RsvWeek_ofTime(b + static_cast<std::int64_t>(i) * 604800, &weeks[i]);
    *count = n;
    return weeks;
}

// Cuts an absolute window down to one week as day:hour:minute text, which the caller frees. A
// window from Wednesday of week 1 to Tuesday of week 3 has a real start and an open end in week 1,
// is "0:0:0-0:0:0" in week 2, and has an open start and a real end in week 3.
char *RsvTimeWindow_weekText(const RsvWeek *week, const char *window) {
    const char *dash = window != nullptr ? std::strchr(window, '-') : nullptr;
    if (week == nullptr || dash == nullptr)
        return nullptr;
    const int sun = RsvDay_num(&week->sunday), sat = RsvDay_num(&week->saturday);
    auto half = [&](std::int64_t t) {
        const int d = calDateOfTime(static_cast<std::time_t>(t));
        return d >= sun && d <= sat ? std::string(RsvTime_toDayHourMin(t)) : std::string("0:0:0");
    };
    const std::string text =
        half(std::strtoll(window, nullptr, 10)) + "-" + half(std::strtoll(dash + 1, nullptr, 10));
    return rsvStrDup(text.c_str());
}

// Sets mask[d] to 1 for days, Sunday first, that lie in a disabled duration, with both its first
// and last day included. A duration from Monday to Tuesday gives 0 1 1 0 0 0 0.
void RsvWeek_disabledDays(const RsvWeek *week, linkedList *durations, int mask[7]) {
    for (int i = 0; i < 7; i++) mask[i] = 0;
    if (week == nullptr || durations == nullptr)
        return;
    const int sun = RsvDay_num(&week->sunday);
    listEntry *e = durations->forw;
    for (int i = 0; i < 7; i++) {
        const int day = calAddDays(sun, i);
        // The list is sorted by start: durations that end before the day are
        // passed for good.
        while (e != reinterpret_cast<listEntry *>(durations) &&
               RsvDay_num(&reinterpret_cast<RsvDisabledDuration *>(e)->end) < day)
            e = e->forw;
        // One duration is enough to look at: those before it have ended, and those after it start
        // no earlier.
        if (e != reinterpret_cast<listEntry *>(durations) &&
            RsvDay_num(&reinterpret_cast<RsvDisabledDuration *>(e)->start) <= day)
            mask[i] = 1;
    }
}

// The mask of the week before, needed because a window that began last week may run on into this
// one.
void RsvWeek_prevDisabledDays(const RsvWeek *week, linkedList *durations, int mask[7]) {
    for (int i = 0; i < 7; i++) mask[i] = 0;
    if (week == nullptr)
        return;
    std::tm tm{};
    tm.tm_mday = week->sunday.mday;
    tm.tm_mon = week->sunday.mon;
    tm.tm_year = week->sunday.year - 1900;
    // Lets mktime decide whether daylight saving time applies on that day.
    tm.tm_isdst = -1;
    const std::time_t sunday = std::mktime(&tm);
    RsvWeek prev{};
    // 10080 seconds are 2 hours 48 minutes, so from Sunday 0:00 this goes back to Saturday
    // evening, which is enough to land in the previous week.
    RsvWeek_ofTime(static_cast<std::int64_t>(sunday) - 10080, &prev);
    RsvWeek_disabledDays(&prev, durations, mask);
}

// Applies fn to the slots of one week that the window covers. Without days on either side the
// window repeats daily; with days it runs once, possibly past Saturday into Sunday. Text that does
// not parse changes nothing. The entry matters only for its disabled days and may be null.
void ResPlanner_walk(ResPlanner *p, const char *window, ResSlotFn fn, std::intptr_t value,
                     const RsvEnt *ent) {
    const char *dash = window != nullptr ? std::strchr(window, '-') : nullptr;
    if (p == nullptr || dash == nullptr || fn == nullptr)
        return;
    RsvWalkHalf s{}, e{};
    if (std::strcmp(window, "0:0:0-0:0:0") == 0) {
        s = RsvWalkHalf{7, 0, 0, 0};
        e = RsvWalkHalf{-6, RSV_SLOTS_PER_DAY, 24, 0};
    } else if (!rsvPlannerHalf(std::string(window, static_cast<std::size_t>(dash - window)), false,
                               s) ||
               !rsvPlannerHalf(dash + 1, true, e)) {
        return;
    }
    // Day 0 means no day; the whole-week halves stand for Sunday 0:00 and
    // the end of Saturday.
    const bool daily = s.day == 0 && e.day == 0;
    int dis[7] = {0}, prevDis[7] = {0};
    // Disabled days need real dates to compare with, so a planner with Sunday year 0 ignores them,
    // as does an entry without option 0x8. Both masks then stay zero and the tests below let every
    // day through.
    if (p->week.sunday.year != 0 && ent != nullptr && (ent->options & 0x8) &&
        ent->disabledDurations != nullptr && ent->disabledDurations->numEnts > 0) {
        RsvWeek_disabledDays(&p->week, ent->disabledDurations, dis);
        RsvWeek_prevDisabledDays(&p->week, ent->disabledDurations, prevDis);
    }
    if (daily) {
        // The end lies before the start, so the window passes midnight: 22:00 to 6:00 covers slot
        // 132 to the end of the day, then slots 0 to 35.
        const bool wrap = s.hour > e.hour || (s.hour == e.hour && s.minute > e.minute);
        int endSlot = e.slot;
        // Rounding can make the two parts overlap. 10:05 to 10:01 starts at slot 60 and ends at
        // 61, so slot 60 would be visited twice and slotAdd would count it double; the cut to 60
        // prevents that.
        if (wrap && endSlot > s.slot)
            endSlot = s.slot;
        for (int d = 0; d < 7; d++) {
            if (!wrap) {
                if (!dis[d])
                    rsvPlannerSpan(p, d, s.slot, endSlot, fn, value);
                continue;
            }
            if (!dis[d])
                rsvPlannerSpan(p, d, s.slot, RSV_SLOTS_PER_DAY, fn, value);
            // The early-morning part belongs to the window that began the day before, so it
            // depends on that day's mark. For Sunday that is last week's Saturday.
            const bool dayBeforeOff = d == 0 ? prevDis[6] != 0 : dis[d - 1] != 0;
            if (!dayBeforeOff)
                rsvPlannerSpan(p, d, 0, endSlot, fn, value);
        }
        return;
    }
    // Sunday may be written as 7 but has index 0 in the planner.
    const int sd = s.day == 7 ? 0 : s.day;
    const int ed = e.day == -6 ? 6 : (e.day == 7 ? 0 : e.day);
    // The parser gives days 0-7 only; anything else would index past the
    // week's arrays.
    if (sd < 0 || sd > 6 || ed < 0 || ed > 6)
        return;
    // The window passes the end of the week. From Friday 22:00 to Monday 6:00 it covers Friday
    // from slot 132, all of Saturday, then Sunday and Monday up to slot 35, the last two being the
    // tail of the window that began last week.
    if (ed < sd) {
        // If the start day is disabled this week, the part up to Saturday is dropped and the walk
        // begins at Sunday with last week's tail. Here sd is at least 1, so d is 0 only in that
        // case.
        int d = dis[sd] ? 0 : sd;
        // Last week's start day was disabled too, so there is no tail either.
        if (d == 0 && prevDis[sd])
            return;
        for (;;) {
            const int from = d == sd ? s.slot : 0;
            const int to = d == ed ? e.slot : RSV_SLOTS_PER_DAY;
            rsvPlannerSpan(p, d, from, to, fn, value);
            if (d == ed)
                break;
            d = (d + 1) % 7;
            // The step from Saturday to Sunday enters last week's tail, which does not exist if
            // its start day was disabled.
            if (d == 0 && prevDis[sd])
                break;
        }
        return;
    }
    // The start day decides for the whole window: Monday to Wednesday is skipped when Monday is
    // disabled, while a disabled Tuesday alone changes nothing.
    if (dis[sd])
        return;
    // Monday 9:00 to Wednesday 17:00 covers Monday from slot 54, Tuesday in full and Wednesday up
    // to slot 101.
    for (int d = sd; d <= ed; d++)
        rsvPlannerSpan(p, d, d == sd ? s.slot : 0, d == ed ? e.slot : RSV_SLOTS_PER_DAY, fn, value);
}

// Fills a newly made week with the counts of the recurring reservations on the host, since those
// hold slots in weeks that had no planner so far. Passing the entry leaves out the days disabled
// in this particular week.
void ResPlanner_addRecurring(ResPlanner *planner, RsvTimeTbl *tbl, const char *host) {
    if (planner == nullptr || tbl == nullptr || host == nullptr)
        return;
    hWalk walk{};
    for (hEnt *h = h_iterFirst_(&tbl->rsvTab, &walk); h != nullptr; h = h_iterNext_(&walk)) {
        const RsvEnt *ent = static_cast<const RsvEnt *>(h->data);
        if (ent == nullptr || (ent->options & 0x8) == 0)
            continue;
        for (int i = 0; i < ent->numRsvHosts; i++) {
            if (ent->rsvHosts[i].resName != nullptr &&
                std::strcmp(ent->rsvHosts[i].resName, host) == 0)
                ResPlanner_walk(planner, ent->timeWindow, slotAdd, intToPtr(ent->rsvHosts[i].count),
                                ent);
        }
    }
}

// Walks the window in the weeks it concerns and returns their number, 0 when there is nothing to
// walk, or -1 with zjqerrno set. With insert, planners made on the way join the list, as a booking
// needs; without it they are temporary, so changes made to them are lost at the end.
int ResPlannerList_walk(linkedList *list, RsvTimeTbl *tbl, const char *host, const char *window,
                        int recurring, ResSlotFn fn, std::intptr_t value, int insert,
                        const RsvEnt *ent) {
    if (list == nullptr || window == nullptr)
        return 0;
    int numWeeks = 0;
    // A recurring window applies to the weeks already in the list, so it finds a planner for each
    // of them. A one-time window names its own weeks, and planners may have to be made.
    RsvWeek *weeks = recurring ? ResPlannerList_getWeeks(list, &numWeeks)
                               : RsvTimeWindow_getWeeks(window, &numWeeks);
    if (weeks == nullptr) {
        if (numWeeks < 0)
            zjqerrno = ZJQE_NO_MEM;
        return numWeeks < 0 ? -1 : 0;
    }
    // Find or make every week's planner first, so that the walk applies to
    // all weeks or to none.
    std::vector<ResPlanner *> planners(static_cast<std::size_t>(numWeeks), nullptr);
    std::vector<ResPlanner *> temps;
    for (int i = 0; i < numWeeks; i++) {
        for (listEntry *e = list->forw; e != reinterpret_cast<listEntry *>(list); e = e->forw) {
            ResPlanner *p = reinterpret_cast<ResPlanner *>(e);
            if (rsvPlannerSameWeek(p->week, weeks[i])) {
                planners[static_cast<std::size_t>(i)] = p;
                break;
            }
        }
        if (planners[static_cast<std::size_t>(i)] != nullptr)
            continue;
        ResPlanner *p = ResPlanner_new(host, &weeks[i]);
        // No slot has been changed yet, so releasing the planners made so far restores the former
        // state.
        if (p == nullptr) {
            rsvPlannerFreeWeekPlanners(temps);
            std::free(weeks);
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
        ResPlanner_addRecurring(p, tbl, host);
        temps.push_back(p);
        planners[static_cast<std::size_t>(i)] = p;
    }
    if (insert) {
        // The list owns the new planners from here on. Clearing the vector keeps the clean-up at
        // the end from freeing them.
        for (ResPlanner *p : temps) listInsertEntryAtBack(list, &p->links);
        temps.clear();
    }
    for (int i = 0; i < numWeeks; i++) {
        // A recurring window is already week-relative; a one-time window is first cut to the week
        // at hand.
        if (recurring) {
            ResPlanner_walk(planners[static_cast<std::size_t>(i)], window, fn, value, ent);
            continue;
        }
        char *text = RsvTimeWindow_weekText(&weeks[i], window);
        if (text != nullptr)
            ResPlanner_walk(planners[static_cast<std::size_t>(i)], text, fn, value, ent);
        std::free(text);
    }
    rsvPlannerFreeWeekPlanners(temps);
    std::free(weeks);
    return numWeeks;
}

// Finds what the asked hosts can still give in the window, without booking. The result is the
// number of hosts for a host reservation, else the sum of slots, or -1 with zjqerrno. The caller
// owns the array, which holds the usable hosts packed at its front.
int RsvTimeTbl_getReservableAlloc(RsvTimeTbl *tbl, const rsvAddReq *req, int *numHosts,
                                  ResAlloc **alloc, const RsvEnt *ent) {
    static const char *const fn = "RsvTimeTbl_getReservableAlloc";
    rsvPlannerTrace(fn);
    if (numHosts != nullptr)
        *numHosts = 0;
    if (alloc != nullptr)
        *alloc = nullptr;
    if (tbl == nullptr || req == nullptr || numHosts == nullptr || alloc == nullptr) {
        zjqerrno = ZJQE_INTERNAL;
        return -1;
    }
    ResAlloc *items = nullptr;
    if (req->numAskedHosts > 0 && req->askedHosts != nullptr) {
        items = ResAlloc_new(req->numAskedHosts);
        if (items == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
    }
    const bool hostRsv = ent != nullptr ? rsvIsHostRsv(ent) : rsvReqIsHostRsv(req);
    int kept = 0, total = 0;
    for (int i = 0; items != nullptr && i < req->numAskedHosts; i++) {
        const char *asked = req->askedHosts[i];
        // Refers to the next free place, not to place i: a skipped host leaves kept unchanged and
        // its place is used again. That is why a skip frees the name and resets the item.
        ResAlloc &item = items[kept];
        char *official = rsvOfficialName(asked);
        item.resName = official != nullptr ? official : rsvStrDup(asked);
        RsvHostData *hd = rsvHostData(item.resName);
        if (hd == nullptr) {
            if (rsvDebugOn())
                logMessage(LOG_DEBUG, "%s: Cannot get hData for host <%s>", fn,
                           asked != nullptr ? asked : "");
            std::free(item.resName);
            item = ResAlloc{};
            continue;
        }
        linkedList *list = RsvTimeTbl_getPlannerList(tbl, item.resName);
        const int eligible = rsvHostSlots(hd);
        int reserved = 0;
        // slotMax turns the walk into a query for the highest count in any slot of the window.
        // Insert is 0, so asking adds no planners to the host's list.
        if (list == nullptr ||
            ResPlannerList_walk(list, tbl, item.resName, req->timeWindow, req->options & 0x8,
                                slotMax, reinterpret_cast<std::intptr_t>(&reserved), 0, ent) < 0) {
            // The current item already owns its name but is not counted yet, hence kept + 1.
            RsvAlloc_freeVector(&items, kept + 1);
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
        // With option 0x4 a single reserved slot on one host refuses the whole request, where a
        // host reservation just passes over that host.
        if (reserved > 0 && (req->options & 0x4)) {
            RsvAlloc_freeVector(&items, kept + 1);
            zjqerrno = ZJQE_RSV_NO_SLOTS;
            return -1;
        }
        if (reserved > 0 && hostRsv) {
            if (rsvDebugOn())
                logMessage(LOG_DEBUG,
                           "%s: host <%s> nReservedSlots <%d> nEligibleSlots <%d> skip "
                           "for host AR",
                           fn, item.resName, reserved, eligible);
            std::free(item.resName);
            item = ResAlloc{};
            continue;
        }
        if (hostRsv) {
            item.count = eligible;
            total += 1;
        } else {
            // More may be reserved than the host offers; such a host is skipped so that the count
            // cannot go negative.
            if (eligible < reserved) {
                std::free(item.resName);
                item = ResAlloc{};
                continue;
            }
            // With 8 slots and a peak of 3 reserved, 5 remain, and a minimum of 4 cuts that to 4.
            // A fully reserved host is kept with count 0, so users of the array have to pass over
            // zero counts.
            item.count = eligible - reserved;
            if (req->procRange.min > 0 && item.count > req->procRange.min)
                item.count = req->procRange.min;
            total += item.count;
        }
        kept++;
    }
    if (kept == 0)
        RsvAlloc_freeVector(&items, 0);
    *numHosts = kept;
    *alloc = items;
    return total;
}

namespace {

// The window a host change books on: the request's, else the entry's.
const char *rsvPlannerModWindow(const rsvModReq *req, const RsvEnt *ent) {
    // An empty window text counts as none given.
    const char *w = req->addReq.timeWindow;
    return w != nullptr && w[0] != '\0' ? w : ent->timeWindow;
}

// One booking or release in a change. The host name is borrowed from an allocation array, which
// must outlive the step and its undoing.
struct RsvPlannerStep {
    const char *host;
    int count;
    bool book;
};

// Applies the steps in order; when one fails, undoes those done and
// returns false.
bool rsvPlannerApplySteps(RsvTimeTbl *tbl, const RsvEnt *ent, const char *window,
                          const std::vector<RsvPlannerStep> &steps) {
    for (std::size_t i = 0; i < steps.size(); i++) {
        if (rsvBookHost(tbl, ent, steps[i].host, steps[i].count, window, steps[i].book, 1) < 0) {
            // Undoes in reverse order, starting before the step that failed: a failure at step 2
            // reverts 1, then 0, and a failure at step 0 reverts nothing. The decrement inside the
            // test keeps the unsigned index from wrapping.
            for (std::size_t j = i; j-- > 0;)
                rsvBookHost(tbl, ent, steps[j].host, steps[j].count, window, !steps[j].book, 1);
            return false;
        }
    }
    return true;
}

}  // namespace

// Adds candidate hosts or slots to the entry and returns its host count. On failure the old count
// comes back and the entry keeps its array. The old count is also the result when only hosts it
// already had gained slots.
int Rsv_reallocwithAddHosts(RsvTimeTbl *tbl, int numItems, ResAlloc *items, rsvModReq *req,
                            RsvEnt *ent) {
    static const char *const fn = "Rsv_reallocwithAddHosts";
    rsvPlannerTrace(fn);
    if (tbl == nullptr || req == nullptr || ent == nullptr)
        return ent != nullptr ? ent->numRsvHosts : 0;
    const int old = ent->numRsvHosts;
    const char *window = rsvPlannerModWindow(req, ent);
    if (rsvIsHostRsv(ent)) {
        ResAlloc *added = nullptr;
        const int k = Rsv_allocHost(tbl, numItems, items, &req->addReq, &added);
        if (k <= 0)
            return old;
        ResAlloc *grown = ResAlloc_new(old + k);
        if (grown == nullptr) {
            // The hosts just allocated are already booked, so their bookings are released before
            // they are dropped.
            for (int i = 0; i < k; i++)
                rsvBookHost(tbl, ent, added[i].resName, added[i].count, req->addReq.timeWindow,
                            false, 1);
            RsvAlloc_freeVector(&added, k);
            zjqerrno = ZJQE_NO_MEM;
            return old;
        }
        // The elements move over together with their names, so afterwards the two old arrays are
        // freed alone; freeing the names too would leave dangling pointers in the grown array.
        for (int i = 0; i < old; i++) grown[i] = ent->rsvHosts[i];
        for (int i = 0; i < k; i++) grown[old + i] = added[i];
        std::free(ent->rsvHosts);
        std::free(added);
        ent->rsvHosts = grown;
        ent->numRsvHosts = old + k;
        return old + k;
    }
    // Which candidates count, and which of the reservation's hosts they are.
    std::vector<int> indexOf(static_cast<std::size_t>(numItems), -1);
    std::vector<bool> used(static_cast<std::size_t>(numItems), false);
    int total = 0, newHosts = 0;
    // Takes candidates in order until the minimum is reached. With counts 3, 4, 2 and a minimum of
    // 5, the first two are used and total is 7.
    for (int i = 0; i < numItems && total < req->addReq.procRange.min; i++) {
        if (items[i].count <= 0)
            continue;
        used[static_cast<std::size_t>(i)] = true;
        for (int j = 0; j < old; j++) {
            if (std::strcmp(ent->rsvHosts[j].resName, items[i].resName) == 0) {
                indexOf[static_cast<std::size_t>(i)] = j;
                break;
            }
        }
        total += items[i].count;
        if (indexOf[static_cast<std::size_t>(i)] < 0)
            newHosts++;
    }
    // Caps what is handed out: a maximum of 6 turns that total of 7 into 6, and the second host
    // then gives 3 of its 4 slots.
    if (req->addReq.procRange.max > 0 && total > req->addReq.procRange.max)
        total = req->addReq.procRange.max;
    // Every allocation is made before a planner changes.
    ResAlloc *fresh = ResAlloc_new(newHosts + old);
    if (fresh == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return old;
    }
    std::vector<bool> matched(static_cast<std::size_t>(old), false);
    std::vector<RsvPlannerStep> steps;
    int n = 0, placed = 0;
    for (int i = 0; i < numItems && placed < total; i++) {
        if (!used[static_cast<std::size_t>(i)])
            continue;
        const int take = items[i].count < total - placed ? items[i].count : total - placed;
        placed += take;
        const int j = indexOf[static_cast<std::size_t>(i)];
        ResAlloc &el = fresh[n];
        if (j < 0) {
            el.resName = rsvStrDup(items[i].resName);
            el.count = take;
        } else {
            // Copies the other fields of the host's allocation along with the count, but
            // duplicates the name, as the old array stays alive until the change has succeeded.
            el = ent->rsvHosts[j];
            el.resName = rsvStrDup(ent->rsvHosts[j].resName);
            el.count = ent->rsvHosts[j].count + take;
            matched[static_cast<std::size_t>(j)] = true;
            // Releases precede the bookings queued later, so a host going from 4 to 7 slots gives
            // up 4 and then books 7, not 7 on top of 4. The name stays valid because the old array
            // is freed after the steps have run.
            steps.push_back({ent->rsvHosts[j].resName, ent->rsvHosts[j].count, false});
        }
        // Counted before the name is checked, so that a failure frees this element as well.
        n++;
        if (el.resName == nullptr) {
            RsvAlloc_freeVector(&fresh, n);
            zjqerrno = ZJQE_NO_MEM;
            return old;
        }
    }
    // Elements before this index are new or grown and need booking. Those after it are unchanged
    // hosts whose present bookings stay.
    const int firstOld = n;
    for (int j = 0; j < old; j++) {
        if (matched[static_cast<std::size_t>(j)])
            continue;
        fresh[n] = ent->rsvHosts[j];
        fresh[n].resName = rsvStrDup(ent->rsvHosts[j].resName);
        n++;
        if (fresh[n - 1].resName == nullptr) {
            RsvAlloc_freeVector(&fresh, n);
            zjqerrno = ZJQE_NO_MEM;
            return old;
        }
    }
    for (int i = 0; i < firstOld; i++) steps.push_back({fresh[i].resName, fresh[i].count, true});
    // A failed step has undone the earlier ones, so only the new array has to go.
    if (!rsvPlannerApplySteps(tbl, ent, window, steps)) {
        RsvAlloc_freeVector(&fresh, n);
        zjqerrno = ZJQE_NO_MEM;
        return old;
    }
    RsvAlloc_freeVector(&ent->rsvHosts, old);
    ent->rsvHosts = fresh;
    ent->numRsvHosts = n;
    return n;
}

// Looks for marker 2, which rsvHostRmMark puts on asked hosts that belong to the reservation. One
// such host, or an empty table, gives 0; -1 means that none of the asked hosts was found.
int Rsv_rmHosts_checkHostsInRsv(hTab *askedHosts) {
    if (askedHosts == nullptr || h_tabEmpty_(askedHosts)) {
        if (rsvDebugOn())
            logMessage(LOG_DEBUG, "%s: empty task tab", "Rsv_rmHosts_checkHostsInRsv");
        return 0;
    }
    hWalk walk{};
    for (hEnt *e = h_iterFirst_(askedHosts, &walk); e != nullptr; e = h_iterNext_(&walk)) {
        if (reinterpret_cast<std::intptr_t>(e->data) == 2)
            return 0;
    }
    return -1;
}

// A null entry counts as 0 slots.
int Rsv_getNumSlotsReserved(const RsvEnt *ent) {
    rsvPlannerTrace("Rsv_getNumSlotsReserved");
    int sum = 0;
    for (int i = 0; ent != nullptr && i < ent->numRsvHosts; i++) sum += ent->rsvHosts[i].count;
    return sum;
}

namespace {

// What the pass over a host reservation's hosts found.
struct RsvHostRmScan {
    // Occupied hosts count here too, which lets rsvHostRmCheck tell "none of them is in the
    // reservation" from "they are in use".
    int inSet = 0;   // hosts of the reservation asked with -m
    int marked = 0;  // hosts to remove
    // Set for hosts that qualify, even if they turn out occupied; needed to check "all" and
    // "allremote".
    bool localSeen = false, remoteSeen = false;
};

}  // namespace

// The request's own limits, before any host is looked at: 0 or the error
// number. n is the host count of -n.
static int rsvHostRmPrecheck(const RsvEnt *ent, hTab *askedHosts, int options, int n, bool dbg) {
    static const char *const fn = "RsvTimeTbl_modHostARWithRmHosts";
    // Option bits: 0x1 for a -m list, 0x2 for a -n count, 0x4 for "all" and 0x8 for "allremote" in
    // the list.
    const bool list = (options & 0x1) != 0, counted = (options & 0x2) != 0;
    const bool all = (options & 0x4) != 0, allRemote = (options & 0x8) != 0;
    const int numAsked = askedHosts != nullptr ? askedHosts->count : 0;
    if (counted) {
        // Three hosts cannot be chosen from two named ones. The check is left out with "all" or
        // "allremote", which reach beyond the names in the table.
        if (list && !all && !allRemote && n > numAsked) {
            if (dbg)
                logMessage(LOG_DEBUG, "%s: -n <%d> -m has <%d> hosts.", fn, n, numAsked);
            return ZJQE_RSV_NO_HOSTS;
        }
        // A count equal to the number of hosts passes here; rsvHostRmCheck refuses it if that many
        // could be marked.
        if (n > ent->numRsvHosts) {
            if (dbg)
                logMessage(LOG_DEBUG, "%s: -n <%d> nReserve <%d>. Remove more than reserved", fn, n,
                           ent->numRsvHosts);
            return ZJQE_RSV_LAST_HOST;
        }
    } else if (all && allRemote) {
        if (dbg)
            logMessage(LOG_DEBUG,
                       "%s: both 'all' and 'allremote' are specified in -m. Reject request", fn);
        return ZJQE_RSV_LAST_HOST;
    }
    return 0;
}

// Marks the hosts to remove: free hosts, with -m only those asked (or
// covered by "all" and "allremote"), with -n no more than n of them. 0, or
// the error number when a host asked without -n is occupied.
static int rsvHostRmMark(const RsvEnt *ent, hTab *askedHosts, int options, int n, bool dbg,
                         int *marks, RsvHostRmScan &scan) {
    static const char *const fn = "RsvTimeTbl_modHostARWithRmHosts";
    const bool list = (options & 0x1) != 0, counted = (options & 0x2) != 0;
    const bool all = (options & 0x4) != 0, allRemote = (options & 0x8) != 0;
    // With -n the pass ends as soon as n hosts are marked, so the first suitable ones in the
    // entry's order are taken.
    for (int i = 0; i < ent->numRsvHosts && !(counted && scan.marked >= n); i++) {
        const ResAlloc &a = ent->rsvHosts[i];
        RsvHostData *hd = rsvHostData(a.resName);
        // A host that no longer exists is logged but not skipped. It counts as neither local nor
        // remote, so under -m it qualifies by name alone.
        if (hd == nullptr)
            logMessage(LOG_ERR,
                       "%s: host <%s> reserved by reservation <%s> no longer exists. "
                       "Configuration changed?",
                       fn, a.resName, ent->rsvId);
        // Suspended jobs keep a host occupied just as running ones do.
        const bool busy = a.usedAmt > 0 || a.suspAmt > 0;
        if (list) {
            hEnt *h = askedHosts != nullptr ? h_getEnt_(askedHosts, a.resName) : nullptr;
            bool qualifies = h != nullptr;
            // Marked before the occupancy test, so Rsv_rmHosts_checkHostsInRsv recognizes the host
            // even when it cannot be removed.
            if (h != nullptr)
                h->data = reinterpret_cast<void *>(intToPtr(2));
            // The two tests read different flag words, so a host need not pass either of them.
            const bool local = hd != nullptr && (hd->flags & static_cast<int>(0x80000000u)) == 0;
            const bool remote = hd != nullptr && (hd->flags2 & 0x20) != 0;
            if (!qualifies && ((all && local) || (allRemote && remote)))
                qualifies = true;
            if (qualifies) {
                scan.localSeen = scan.localSeen || local;
                scan.remoteSeen = scan.remoteSeen || remote;
            }
            if (!qualifies) {
                if (dbg)
                    logMessage(LOG_DEBUG1, "%s: skip host <%s> since it is not in -m list", fn,
                               a.resName);
                continue;
            }
            scan.inSet++;
            // With -n another host can take the place of an occupied one, so it is passed over.
            // Without -n the hosts were asked for outright, and one occupied host refuses the
            // request before anything is released.
            if (busy) {
                if (counted) {
                    if (dbg)
                        logMessage(LOG_DEBUG1,
                                   "%s: skip host <%s> since there are running/suspend jobs on it "
                                   "and -n is specified",
                                   fn, a.resName);
                    continue;
                }
                if (dbg)
                    logMessage(LOG_DEBUG1,
                               "%s: host <%s> in -m but cannot be removed since there are "
                               "running/suspend jobs on it",
                               fn, a.resName);
                return ZJQE_RSV_OCCUPIED;
            }
            if (dbg)
                logMessage(LOG_DEBUG1, "%s: host <%s> is in -m list and ok to be removed", fn,
                           a.resName);
        } else {
            if (busy) {
                if (dbg)
                    logMessage(LOG_DEBUG1, "%s: skip host <%s> since it is used", fn, a.resName);
                continue;
            }
            if (dbg)
                logMessage(LOG_DEBUG1, "%s: host <%s> can be removed", fn, a.resName);
        }
        marks[i] = 1;
        scan.marked++;
    }
    if (dbg)
        logMessage(LOG_DEBUG1, "%s: nRsvHostInAskedHostSet <%d> nRsvHostToBeRemove <%d> -n <%d>",
                   fn, scan.inSet, scan.marked, n);
    return 0;
}

// Checks what the pass found: 0, or the error number of the refusal.
static int rsvHostRmCheck(const RsvHostRmScan &scan, int options, int n, int numRsvHosts) {
    const bool list = (options & 0x1) != 0, counted = (options & 0x2) != 0;
    const bool all = (options & 0x4) != 0, allRemote = (options & 0x8) != 0;
    // Without -n, "all" has to have met a local host and "allremote" a remote one, even if other
    // names in the list matched.
    if (list && !counted && ((all && !scan.localSeen) || (allRemote && !scan.remoteSeen)))
        return ZJQE_RSV_NO_SUCH_HOSTS;
    if (list && scan.inSet == 0)
        return ZJQE_RSV_NO_SUCH_HOSTS;
    // With a list, some asked host was found at this point, so no marks means that the hosts are
    // in use.
    if (scan.marked == 0)
        return ZJQE_RSV_OCCUPIED;
    // With -n 2 and a single free host, marked is 1 and the request is refused instead of partly
    // done.
    if (counted && scan.marked < n)
        return ZJQE_RSV_NO_HOSTS;
    // A reservation keeps at least one host. This also ensures that rsvHostRmApply asks for an
    // array of one element or more, since ResAlloc_new returns null for 0.
    if (scan.marked == numRsvHosts)
        return ZJQE_RSV_LAST_HOST;
    return 0;
}

// Releases the marked hosts from their planners and keeps the others as the
// entry's allocations; false when the new array cannot be had (logged).
static bool rsvHostRmApply(RsvTimeTbl *tbl, RsvEnt *ent, const int *marks, int marked) {
    static const char *const fn = "RsvTimeTbl_modHostARWithRmHosts";
    const int left = ent->numRsvHosts - marked;
    // Allocated before a planner or name is touched, so a failure here changes nothing.
    ResAlloc *fresh = ResAlloc_new(left);
    if (fresh == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "calloc/newAlloc");
        return false;
    }
    int k = 0;
    for (int i = 0; i < ent->numRsvHosts; i++) {
        if (marks[i]) {
            // Has to come before the name is freed, as the walk still uses it. Clearing the slots
            // whole fits a host reservation, which takes hosts with nothing else reserved in its
            // window.
            ResPlannerList_walk(RsvTimeTbl_getPlannerList(tbl, ent->rsvHosts[i].resName), tbl,
                                ent->rsvHosts[i].resName, ent->timeWindow, ent->options & 0x8,
                                slotClear, 0, 0, ent);
            std::free(ent->rsvHosts[i].resName);
        } else {
            // The name moves along with the element, so below only the old array itself is freed.
            fresh[k++] = ent->rsvHosts[i];
        }
    }
    std::free(ent->rsvHosts);
    ent->rsvHosts = fresh;
    ent->numRsvHosts = left;
    return true;
}

// Removes hosts from a host reservation in four stages: limits of the request, marking, checking
// the marks, applying them. The first three leave hosts and planners alone, so a refusal has
// nothing to undo. Returns the number of hosts removed, or -1 with zjqerrno.
int RsvTimeTbl_modHostARWithRmHosts(RsvTimeTbl *tbl, rsvModReq *req, hTab *askedHosts, int options,
                                    RsvEnt *ent) {
    static const char *const fn = "RsvTimeTbl_modHostARWithRmHosts";
    const bool trace = rsvDebugOn(true);
    if (trace)
        logMessage(LOG_DEBUG, "%s: Entering... options = %d", fn, options);
    if (ent == nullptr || req == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        if (trace)
            logMessage(LOG_DEBUG, "%s: leaving with bad args", fn);
        return -1;
    }
    auto fail = [&](int err) {
        zjqerrno = err;
        if (trace)
            logMessage(LOG_DEBUG, "%s: leaving with error <%d>", fn, zjqerrno);
        return -1;
    };
    const bool counted = (options & 0x2) != 0;
    // Without -n the count is 0 and the later stages do not use it as a limit.
    const int n = counted ? req->addReq.procRange.min : 0;
    const bool dbg = rsvDebugOn();
    if (const int err = rsvHostRmPrecheck(ent, askedHosts, options, n, dbg); err != 0)
        return fail(err);
    // One mark per host, with room for at least one so that an empty reservation does not ask for
    // zero bytes. The marks have to start at 0, because rsvHostRmMark writes nothing for hosts
    // that stay.
    int *marks = static_cast<int *>(rsvAlloc(
        static_cast<std::size_t>(ent->numRsvHosts > 0 ? ent->numRsvHosts : 1), sizeof(int), fn));
    if (marks == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "calloc/rsvMap");
        return fail(ZJQE_NO_MEM);
    }
    RsvHostRmScan scan;
    // A stage runs only if the one before it gave no error, and the marks are freed in one place
    // whatever the outcome.
    int err = rsvHostRmMark(ent, askedHosts, options, n, dbg, marks, scan);
    if (err == 0)
        err = rsvHostRmCheck(scan, options, n, ent->numRsvHosts);
    if (err == 0 && !rsvHostRmApply(tbl, ent, marks, scan.marked))
        err = ZJQE_NO_MEM;
    std::free(marks);
    if (err != 0)
        return fail(err);
    return scan.marked;
}
