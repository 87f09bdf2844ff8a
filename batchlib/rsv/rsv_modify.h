// Modification of a reservation: a new time window, added or removed hosts
// and slots, the stored parts of a change and a host's new slot limit.
#pragma once

#include "baselib/runtime/hash_table.h"
#include "batchlib/codec/job_pieces_xdr.h"

struct RsvEnt;
struct RsvTimeTbl;
struct rsvModReq;

// Batch error numbers of modifications.
constexpr int ZJQE_RSV_MOD_BAD_ID = 311;
constexpr int ZJQE_RSV_LAST_SLOT = 317;
constexpr int ZJQE_RSV_ACTIVE_START = 323;
constexpr int ZJQE_RSV_NO_SUCH_HOSTS = 327;
constexpr int ZJQE_RSV_OCCUPIED = 330;
constexpr int ZJQE_RSV_END_BEFORE_START = 385;
constexpr int ZJQE_RSV_HOSTS_TAKEN = 661;
constexpr int ZJQE_RSV_LAST_HOST = 664;

// Ten-minute slots of a window on one host.
struct RsvPlannerSummary {
    int numFree;
    int numNonExclReserved;
    int numExclReserved;
};

// The new window against the current one and now: 0, or 36, 247, 248, 323
// or 385.
int isValidModTimeWindow(const char *newWindow, const RsvEnt *ent, int recurring);
// Completes the request's partial one-time window from the entry's and
// stores it when valid: 0 or the check's number (52 for missing parts).
int RsvMod_updateModReqTimeWindow(rsvModReq *req, const RsvEnt *ent);
// Checks (apply 0) or checks and books (apply 1) the new window on every
// host of the entry; on failure every booking is as it was.  0, or -1 with
// zjqerrno.
int Rsv_chkupdRsv4NewTimeWindow(RsvTimeTbl *tbl, RsvEnt *ent, const char *newWindow, int apply);
// Adds the window's free, shared and exclusive slots on the host to the
// summary; the slots still free on the host in every ten minutes of it.
void Rsv_getPlannerSummary(RsvTimeTbl *tbl, const char *host, const char *window, int recurring,
                           const RsvEnt *ent, RsvPlannerSummary *summary);
int Rsv_getMaxAvailonHost(RsvTimeTbl *tbl, const char *host, const char *window, int recurring,
                          const RsvEnt *ent);
// Adds the request's hosts and slots: 0, or -1 with zjqerrno; removes
// hosts or slots: the slots removed with -n, else 0, or -1 with zjqerrno.
// A failure leaves the reservation and the planners as they were.
int RsvTimeTbl_modEntrywithAddHosts(RsvTimeTbl *tbl, rsvModReq *req);
int RsvTimeTbl_modEntryWithRmHosts(RsvTimeTbl *tbl, rsvModReq *req, hTab *askedHosts, int options);
// Stores the option bits, key/value pairs, window, state and description
// a change carries; cleanOptFlag clears the slot-limit mark 0x2.
void RsvEnt_updateWithMod(RsvEnt *ent, const rsvModReq *req);
void RsvEnt_cleanModOptFlag(RsvEnt *ent);
// Stores and books a host reservation's new count on the host.
void Rsv_updateAlloc4HostAR(RsvTimeTbl *tbl, RsvEnt *ent, ResAlloc *alloc, int count);
// Enters the host's official name with marker 1: 0, or -1 with zjqerrno
// 23 (unknown host) or 55.
int Rsv_addHostToSet(hTab *askedHosts, const char *host);
