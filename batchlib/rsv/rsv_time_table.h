// The reservation time table: the daemon's reservations by id with the
// per-host weekly planners in which their slots are booked, the reservation
// file, the query reply and the reservation name table.
#pragma once

#include <cstdint>

#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/linked_list.h"
#include "batchlib/codec/job_pieces_xdr.h"
#include "batchlib/codec/rsv_info_xdr.h"
#include "batchlib/codec/rsv_request_xdr.h"

struct RsvEnt;
struct RsvDisabledDuration;

// Batch error numbers of the table.
constexpr int ZJQE_RSV_NO_SLOTS = 190;
constexpr int ZJQE_RSV_NO_HOSTS = 660;

struct RsvTimeTbl {
    hTab rsvTab;      // rsvId -> RsvEnt, owned
    hTab plannerTab;  // host name -> planner list
    char *logFile;    // reservation file, "" for none
    char *idFile;     // id file, "" when logFile has no "."
};

RsvTimeTbl *RsvTimeTbl_new(const char *logFile);
// Frees the table with its entries and planners.
void RsvTimeTbl_destroy(RsvTimeTbl *tbl);
void RsvTimeTbl_freeDup(RsvTimeTbl *dup);
RsvEnt *RsvTimeTbl_addrsvEntry(RsvTimeTbl *tbl, rsvAddReq *req, const char *user, int uid);
RsvEnt *RsvTimeTbl_findEntry(RsvTimeTbl *tbl, const char *rsvId);
int RsvTimeTbl_replaceEntry(RsvTimeTbl *tbl, const char *rsvId, RsvEnt *ent);
int RsvTimeTbl_removeEntry(RsvTimeTbl *tbl, const char *rsvId);
void RsvTimeTbl_restoreEntry(RsvTimeTbl *tbl, RsvEnt *ent);
void RsvTimeTbl_checkHost(RsvTimeTbl *tbl, const char *host);
void RsvTimeTbl_checkEntries(RsvTimeTbl *tbl);
void RsvTimeTbl_logStat(RsvTimeTbl *tbl);
linkedList *RsvTimeTbl_getPlannerList(RsvTimeTbl *tbl, const char *host);
void RsvTimeTbl_cleanDisabledDurations(RsvTimeTbl *tbl);
int RsvTimeTbl_addDurationToDisabledList(RsvTimeTbl *tbl, RsvEnt *ent, RsvDisabledDuration *dur);
int RsvTimeTbl_ToRsvInfoReply(RsvTimeTbl *tbl, rsvInfoReply *reply);
void RsvInfoEnt_destroy(rsvInfoEnt *ent);
void RsvInfoEnt_freeArray(int count, rsvInfoEnt *ents);
void RsvTimeTbl_addNameEntry(hTab *nameTbl, const char *rsvId);
int RsvTimeTbl_removeNameEntry(hTab *nameTbl, const char *rsvId);
int Rsv_dupTimeTbl4CurrRsv(RsvTimeTbl *tbl, const RsvEnt *ent, RsvTimeTbl *dup);
int Rsv_alloc(RsvTimeTbl *tbl, int numCand, const ResAlloc *cand, const rsvAddReq *req,
              ResAlloc **result);
int Rsv_allocHost(RsvTimeTbl *tbl, int numCand, const ResAlloc *cand, const rsvAddReq *req,
                  ResAlloc **result);
void Rsv_freeSlots(RsvTimeTbl *tbl, const RsvEnt *ent);
void Rsv_setActive(RsvTimeTbl *tbl, RsvEnt *ent);
void Rsv_setInactive(RsvTimeTbl *tbl, RsvEnt *ent);
bool Rsv_isActive(const RsvEnt *ent);
int Rsv_markJob(std::int64_t jobId, int flag);

// Books (book set) or releases one host's allocation of the entry over
// window (the entry's own when null) with the operation of its kind; the
// walk's result.
int rsvBookHost(RsvTimeTbl *tbl, const RsvEnt *ent, const char *host, int count, const char *window,
                bool book, int insert);
