// The advance-reservation information messages: the reservation reply
// (opcode 47), the reservation-policy reply (opcode 48) and the timeline
// reply, with the size estimates of their records and of the daemon-side
// reservation entry.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>
#include <ctime>

#include "baselib/conf/pkvps.h"
#include "baselib/xdr/header.h"
#include "batchlib/records/rsv_entry.h"
#include "batchlib/records/rsv_records.h"

struct ResAlloc;

// One reserved host.
struct rsvAllocEnt {
    char *hostName;  // owned; "lost_and_found" for a host the daemon lost
    int numCPUs;     // from the host's own record
    int maxJobs;     // the host's slot limit
    int numRsvSlots;
    int numUsedSlots;  // used and suspended together
    int numRsvJobs;    // the reservation's jobs on the host
};

// One reservation.  Every text, array and the parameter list are owned.
struct rsvInfoEnt {
    int options;
    char *rsvId;
    char *name;  // the users, ':'-joined
    int numRsvHosts;
    rsvAllocEnt *rsvHosts;
    char *timeWindow;
    int numRsvJobs;
    std::int64_t *jobIds;
    int *jobStatus;            // one bit word per job
    char **disabledDurations;  // null-terminated
    char *desc;
    int state;
    char *nextInstance;
    char *rsvName;
    char *rsvUnit;  // "Slot", "Host" or ""
    PKVPs *kvs;
};

struct rsvInfoReply {
    int numRsvs;
    rsvInfoEnt *rsvInfo;  // owned
};

struct rsvNameInfoReply {
    int position;  // the first asked name that matches no policy
    int numPolicies;
    rsvPolicyInfoEnt *policies;  // owned
};

struct intTimePair {
    int value;
    time_t time;
};

struct namedTimelineEnt {
    char *name;  // owned
    int values[8];
    int numPairs;
    intTimePair *pairs;  // owned
    int extraValue;      // travels from version 24
};

struct timelineRsvReply {
    time_t timeStamp;
    int numTimelines;
    namedTimelineEnt *timelines;  // owned
    int numRsvs;
    rsvInfoEnt *rsvs;  // owned
};

// Host name, reserved slots, jobs on the host, the two host values, and from
// version 20 the used slots (0 from an older peer).  Decode allocates the
// name; free releases it.
bool_t xdr_rsvAllocEnt(XDR *xdrs, rsvAllocEnt *ent, ZQVHeader *hdr);

// One reservation: the fields of every version, the jobs from 15, the
// disabled periods, texts, value and name from 20, the unit from 30 ("" from
// an older peer), the parameters from 35 or at 34 with bit 0x1 of reserved0,
// which the encoder sets (without them decode stores an empty list).  Decode
// clears the entry first; a failed decode releases what it took.  Free
// releases every member.
bool_t xdr_rsvInfoEnt(XDR *xdrs, rsvInfoEnt *ent, ZQVHeader *hdr);

// The count, then each entry in a length-prefixed element.  A failed decode
// releases the entries read and the array, leaving count 0.
bool_t xdr_rsvInfoReply(XDR *xdrs, rsvInfoReply *reply, ZQVHeader *hdr);

// Four strings.  Decode clears the entry; free is freeRsvPolicyInfoEnt.
bool_t xdr_rsvPolicyInfoEnt(XDR *xdrs, rsvPolicyInfoEnt *ent, ZQVHeader *hdr);

// The count, the position, then each entry in a length-prefixed element.
bool_t xdr_rsvNameInfoReply(XDR *xdrs, rsvNameInfoReply *reply, ZQVHeader *hdr);

bool_t xdr_intTimePair(XDR *xdrs, intTimePair *pair, ZQVHeader *hdr);

// Name, the eight values, the pairs (each length-prefixed) and from version
// 24 the further value.
bool_t xdr_namedTimelineEnt(XDR *xdrs, namedTimelineEnt *ent, ZQVHeader *hdr);

// The time, the timelines and the reservations, each list a count and its
// length-prefixed entries.
bool_t xdr_timelineRsvReply(XDR *xdrs, timelineRsvReply *reply, ZQVHeader *hdr);

// Upper bounds of the encoded lengths; 0 for null.
int xdrsize_rsvAllocEnt(const rsvAllocEnt *ent);
int xdrsize_rsvInfoEnt(const rsvInfoEnt *ent);
int xdrsize_rsvInfoReply(const rsvInfoReply *reply);
int xdrsize_rsvNameInfoReply(const rsvNameInfoReply *reply);
int xdrsize_intTimePair(const intTimePair *pair);
int xdrsize_namedTimelineEnt(const namedTimelineEnt *ent);
int xdrsize_timelineRsvReply(const timelineRsvReply *reply);
int xdrsize_ResAlloc(const ResAlloc *res);
int xdrsize_RsvEnt(const RsvEnt *ent);
int xdrsize_RsvEntList(int count, const RsvEnt *const *ents);
