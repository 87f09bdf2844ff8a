// User information messages: one entry per user or user group with its job
// limits and the figures the master keeps, the extension record newer peers
// append to each entry, and the reply that carries the entries.
#pragma once

#include <rpc/xdr.h>

#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_engine.h"

// Longest user or group name an entry carries; a decoded name needs one byte
// more for its terminator.
constexpr int USER_INFO_NAME_MAX = 512;
// Names of this length or longer travel in the reply's second list.
constexpr int USER_INFO_LONG_NAME = 60;
// Header flag bit: the entries carry MAX_PEND_JOBS and the extension record.
constexpr unsigned USER_INFO_HDR_EXT = 0x1;
// What a decoder stores for a figure an older peer does not send.
constexpr int USER_INFO_NOT_SENT = -2147483647;

struct userInfoEnt {
    char *user;          // a buffer of USER_INFO_NAME_MAX + 1 bytes the reply provides
    float procJobLimit;  // JL/P; 2147483648.0 when not configured
    int maxJobs;         // MAX_JOBS; 2147483647 when not configured
    int stat1;           // stat1 to stat7: figures the master fills
    int stat2;
    int stat3;
    int stat4;
    int stat5;
    int stat6;
    int stat7;
    int maxPendJobs;   // MAX_PEND_JOBS
    int maxPendSlots;  // MAX_PEND_SLOTS
    int numPendJobs;
    int priority;  // PRIORITY
    int ngpus;
    int ngpus_excl;
    int ngpus_shared;
    int ngpus_shared_jexcl;
    int nmigs;
    int nmigs_shared;
    int nmigs_shared_jexcl;
};

// The extension record of an entry, coded by the descriptor engine.  The
// entry codec fills one from the entry's members and copies a decoded one
// back; it is never kept.
struct userInfoEntExt {
    int maxPendSlots;
    int numPendJobs;
    int ngpus;
    int ngpus_excl;
    int ngpus_shared;
    int ngpus_shared_jexcl;
    int nmigs;
    int nmigs_shared;
    int nmigs_shared_jexcl;
};
extern const STRUCTINFO userInfoEntExtInfo[];

struct userInfoReply {
    int statusWord;  // carried unchanged
    int numUsers;
    userInfoEnt *users;  // a decoded reply points into the codec's storage
};

// One entry.  From version 34 with USER_INFO_HDR_EXT set in reserved0 (set by
// whoever encodes the message) MAX_PEND_JOBS and the extension follow the
// figures; otherwise MAX_PEND_SLOTS alone.  Decode needs the name buffer;
// the entry owns nothing, so free mode does nothing.
bool_t xdr_userInfoEnt(XDR *xdrs, userInfoEnt *ent, ZQVHeader *hdr);

// The reply.  Encode reorders the caller's entries, short names first (a
// peer below version 22 never receives the long ones).  Decode points users
// at storage the codec keeps until the next decode; every reused entry is
// cleared first, so an entry shows only what this reply carries.  Free mode
// releases nothing.
bool_t xdr_userInfoReply(XDR *xdrs, userInfoReply *reply, ZQVHeader *hdr);

// The engine's encoded size of an extension record, and its release.
int xdrsize_userInfoEntExt(userInfoEntExt *ext);
void freeUserInfoEntExt(userInfoEntExt *ext);
