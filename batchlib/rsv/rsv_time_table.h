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

// A new empty table writing logFile (null: none) and the id file beside it
// (the text after the last "." replaced by "ids"); null with zjqerrno 55.
RsvTimeTbl *RsvTimeTbl_new(const char *logFile);
// Frees the table with its entries and planners.
void RsvTimeTbl_destroy(RsvTimeTbl *tbl);
// Frees a duplicate table: its planner list copies and entry copies.
void RsvTimeTbl_freeDup(RsvTimeTbl *dup);
// Books and stores a new reservation for the requester and rewrites the
// files: the entry, or null with zjqerrno (nothing stays booked).
RsvEnt *RsvTimeTbl_addrsvEntry(RsvTimeTbl *tbl, rsvAddReq *req, const char *user, int uid);
// The reservation of the id, or null.
RsvEnt *RsvTimeTbl_findEntry(RsvTimeTbl *tbl, const char *rsvId);
// Stores ent under the id in place of the entry there (freed): 0, or -1.
int RsvTimeTbl_replaceEntry(RsvTimeTbl *tbl, const char *rsvId, RsvEnt *ent);
// Releases, drops and frees the reservation and rewrites the files: 0, or
// 191 for an unknown id.
int RsvTimeTbl_removeEntry(RsvTimeTbl *tbl, const char *rsvId);
// Books and stores an entry read from the reservation file; the table takes
// the entry over (one it does not keep, without hosts or with an id it
// already holds, is freed).
void RsvTimeTbl_restoreEntry(RsvTimeTbl *tbl, RsvEnt *ent);
// Warns when the host has more slots reserved in some ten minutes of the
// week than its slot limit; checkEntries also warns of reserved hosts the
// daemon no longer has, then checks every host.
void RsvTimeTbl_checkHost(RsvTimeTbl *tbl, const char *host);
void RsvTimeTbl_checkEntries(RsvTimeTbl *tbl);
// Rewrites the reservation file (one line per local reservation) and the
// id file; nothing in the estimator process.
void RsvTimeTbl_logStat(RsvTimeTbl *tbl);
// The host's planner list, made with its undated planner on first use;
// null when memory runs out.
linkedList *RsvTimeTbl_getPlannerList(RsvTimeTbl *tbl, const char *host);
// Drops the disabled durations that ended before the Sunday that begins
// the previous week.
void RsvTimeTbl_cleanDisabledDurations(RsvTimeTbl *tbl);
// Adds a disabled duration (taken over) to a recurring reservation and
// books it again without the disabled days: 0, or -1 with zjqerrno.
int RsvTimeTbl_addDurationToDisabledList(RsvTimeTbl *tbl, RsvEnt *ent, RsvDisabledDuration *dur);
// Fills the reply with one query entry per reservation: 0, or 55 (the
// entries filled so far stay for RsvInfoEnt_freeArray).
int RsvTimeTbl_ToRsvInfoReply(RsvTimeTbl *tbl, rsvInfoReply *reply);
// Frees one query entry's members, or the entries and the array.
void RsvInfoEnt_destroy(rsvInfoEnt *ent);
void RsvInfoEnt_freeArray(int count, rsvInfoEnt *ents);
// The daemon's name table: a name entry per id; removal keeps an entry
// that jobs still refer to (0, or 191 for an unknown id).
void RsvTimeTbl_addNameEntry(hTab *nameTbl, const char *rsvId);
int RsvTimeTbl_removeNameEntry(hTab *nameTbl, const char *rsvId);
// Copies the entry and its hosts' planner lists into dup: 0, or -1.
int Rsv_dupTimeTbl4CurrRsv(RsvTimeTbl *tbl, const RsvEnt *ent, RsvTimeTbl *dup);
// Book the request's slots (whole hosts) on the candidates in order: the
// host count and a new *result, or -1 with zjqerrno 55 and nothing booked.
int Rsv_alloc(RsvTimeTbl *tbl, int numCand, const ResAlloc *cand, const rsvAddReq *req,
              ResAlloc **result);
int Rsv_allocHost(RsvTimeTbl *tbl, int numCand, const ResAlloc *cand, const rsvAddReq *req,
                  ResAlloc **result);
// Releases every host's booking of the entry.
void Rsv_freeSlots(RsvTimeTbl *tbl, const RsvEnt *ent);
// State 4 (active) or 1, with the active time set or cleared (the files
// rewritten when it changes).
void Rsv_setActive(RsvTimeTbl *tbl, RsvEnt *ent);
void Rsv_setInactive(RsvTimeTbl *tbl, RsvEnt *ent);
bool Rsv_isActive(const RsvEnt *ent);
// Sets bit 0x1 (flag 0) or 0x2 in the job's reservation mark: the new
// word, or 0 for an unknown job.
int Rsv_markJob(std::int64_t jobId, int flag);

// Books (book set) or releases one host's allocation of the entry over
// window (the entry's own when null) with the operation of its kind; the
// walk's result.
int rsvBookHost(RsvTimeTbl *tbl, const RsvEnt *ent, const char *host, int count, const char *window,
                bool book, int insert);
