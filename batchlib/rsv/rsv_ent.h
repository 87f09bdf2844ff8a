// The reservation entry: creation, release, its one-line text form, its
// user list and copies of its host allocations.
#pragma once

#include "batchlib/records/rsv_entry.h"
#include "batchlib/rsv/rsv_hooks.h"
#include "batchlib/rsv/rsv_planner.h"

struct RsvTimeTbl;

// One element of an entry's job list: the key the job lookup hook takes.
struct RsvJobEnt {
    listEntry links;
    std::int64_t jobId;
};

// Batch error numbers of the entry.
constexpr int ZJQE_RSV_LIMIT = 192;
constexpr int ZJQE_RSV_NO_USER = 659;
constexpr int ZJQE_RSV_NOT_USER = 663;

// The format version every entry carries.
extern const char *const RSV_VERSION;

// A new entry (null with zjqerrno 55).
RsvEnt *RsvEnt_new(int options, const char *name, const char *timeWindow);
// Frees what the entry owns; the caller frees the entry block.
void RsvEnt_destroy(RsvEnt *ent);
// The text form line without a line end, new, or null.
char *RsvEnt_ToString(RsvEnt *ent);
// A new entry from a text form line, or null.
RsvEnt *RsvEnt_newByString(const char *line);
// Adds and removes user and group names (blank or tab separated): 0, or 35,
// 55, 192, 659 or 663.
int RsvEnt_setUser(RsvTimeTbl *tbl, const char *add, const char *remove, RsvEnt *ent);
// A copy of the host allocations, or null (no hosts, no memory).
ResAlloc *RsvEnt_DupAllocVector(const RsvEnt *ent);
// Frees the names and the array and clears *vec; null is ignored.
void RsvAlloc_freeVector(ResAlloc **vec, int count);
