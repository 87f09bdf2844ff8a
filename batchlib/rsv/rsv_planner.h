// Weekly planners: one week of a host cut into ten-minute slots, each
// holding how many of the host's job slots reservations take then, the walk
// that applies an operation to every slot a time window covers, the
// reservable slots of given hosts in a window, and the host-set changes of
// an existing reservation.
#pragma once

#include <cstdint>

#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/linked_list.h"
#include "batchlib/codec/job_pieces_xdr.h"

struct RsvEnt;
struct RsvTimeTbl;
struct rsvAddReq;
struct rsvModReq;

constexpr int RSV_SLOTS_PER_DAY = 144;

struct ResSlot {
    int count;      // job slots reservations hold in these ten minutes
    int exclusive;  // set when a host reservation holds the whole host
};

// A calendar day.  Compared by year, then month, then day.
struct RsvDay {
    int mday;
    int wday;  // 0 Sunday
    int mon;   // 0-11
    int year;  // four digits
};

// The Sunday that starts a week and the Saturday that ends it; the all-zero
// record is the undated week.
struct RsvWeek {
    RsvDay sunday;
    RsvDay saturday;
};

// One element of a reservation's disabled durations: both days included.
struct RsvDisabledDuration {
    listEntry links;
    RsvDay start;
    RsvDay end;
};

// One week of one host; an entry of the host's planner list.
struct ResPlanner {
    listEntry links;
    char *name;  // "Resource Weekly Planner for host <%s>"
    RsvWeek week;
    ResSlot slots[7][RSV_SLOTS_PER_DAY];  // day 0 Sunday
};

// A slot operation and its value word.
using ResSlotFn = void (*)(ResSlot *slot, std::intptr_t value);
void slotAdd(ResSlot *slot, std::intptr_t value);
void slotSubtract(ResSlot *slot, std::intptr_t value);
void slotMax(ResSlot *slot, std::intptr_t value);      // value: int *
void slotSummary(ResSlot *slot, std::intptr_t value);  // value: int[3] free, non-excl, excl
void slotSetExclusive(ResSlot *slot, std::intptr_t value);
void slotClear(ResSlot *slot, std::intptr_t value);
// The int as a pointer-sized word of the same value.
std::intptr_t intToPtr(int value);

// A zeroed planner named for the host holding a copy of the week, or null.
ResPlanner *ResPlanner_new(const char *host, const RsvWeek *week);
void ResPlanner_free(ResPlanner *planner);
// Destroys a list copied by a duplicate table: the blocks, not the names.
void ResPlannerList_destroyCopy(linkedList *list);
// A zeroed array of count allocations, or null.
ResAlloc *ResAlloc_new(int count);

// The weeks of the list's planners in list order (null and 0 when empty;
// null and -1 when memory runs out).
RsvWeek *ResPlannerList_getWeeks(linkedList *list, int *count);
// The weeks from the start's week to the end's week of a one-time window
// (null and -1 when memory runs out).
RsvWeek *RsvTimeWindow_getWeeks(const char *window, int *count);
void RsvWeek_ofTime(std::int64_t t, RsvWeek *week);
// The part of a one-time window inside the week, as day:hour:minute texts
// ("0:0:0" for a half outside it); a new text, or null.
char *RsvTimeWindow_weekText(const RsvWeek *week, const char *window);
// The disabled days of the week (mask[0] Sunday) by the sorted durations.
void RsvWeek_disabledDays(const RsvWeek *week, linkedList *durations, int mask[7]);
// The same for the week before.
void RsvWeek_prevDisabledDays(const RsvWeek *week, linkedList *durations, int mask[7]);

// Applies fn to every slot of the list's planners that the window covers.
// A week without a planner gets a new one filled with the recurring
// reservations of the table; it is kept when insert is set, else used for
// this walk only.  The walk applies to all weeks or to none: the number of
// weeks, or -1 (zjqerrno 55) when a planner cannot be made.
int ResPlannerList_walk(linkedList *list, RsvTimeTbl *tbl, const char *host, const char *window,
                        int recurring, ResSlotFn fn, std::intptr_t value, int insert,
                        const RsvEnt *ent);
void ResPlanner_walk(ResPlanner *planner, const char *window, ResSlotFn fn, std::intptr_t value,
                     const RsvEnt *ent);
// Adds each recurring reservation's count on the host to the new planner.
void ResPlanner_addRecurring(ResPlanner *planner, RsvTimeTbl *tbl, const char *host);

// The reservable slots (hosts, for a host reservation) on the request's
// hosts in its window: *numHosts elements in *alloc (the caller frees them
// with RsvAlloc_freeVector); -1 with zjqerrno 52, 55 or 190.
int RsvTimeTbl_getReservableAlloc(RsvTimeTbl *tbl, const rsvAddReq *req, int *numHosts,
                                  ResAlloc **alloc, const RsvEnt *ent);
// Rebuilds the reservation's allocations with the candidates added; the new
// host count.  On failure the allocations and the planners stay as they
// were and the old host count is returned with zjqerrno 55.
int Rsv_reallocwithAddHosts(RsvTimeTbl *tbl, int numItems, ResAlloc *items, rsvModReq *req,
                            RsvEnt *ent);
// Removes hosts from a host reservation (options: 1 -m, 2 -n, 4 "all",
// 8 "allremote"): the number removed, or -1 with zjqerrno.
int RsvTimeTbl_modHostARWithRmHosts(RsvTimeTbl *tbl, rsvModReq *req, hTab *askedHosts, int options,
                                    RsvEnt *ent);
// -1 when no asked host belongs to the reservation (marker 2), else 0.
int Rsv_rmHosts_checkHostsInRsv(hTab *askedHosts);
int Rsv_getNumSlotsReserved(const RsvEnt *ent);
