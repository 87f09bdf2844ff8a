// The daemon-side reservation entry: one advance reservation as the
// reservation tables hold it.  Its codec lives with the daemon; the batch
// library only estimates its encoded size.
#pragma once

#include <cstdint>

#include "baselib/conf/pkvps.h"

struct ResAlloc;
struct linkedList;
struct rsvExecCmd;

// Every text is owned by the entry.
struct RsvEnt {
    std::int64_t rsvReqTime;  // creation time
    std::int64_t activeTime;  // start of the active instance, 0 when inactive
    char *version;            // format version text
    int options;              // reservation option bits
    int uid;                  // requester's user ID
    char *rsvId;
    char *name;  // first name of the user list
    int numRsvHosts;
    ResAlloc *rsvHosts;  // numRsvHosts host allocations
    char *timeWindow;
    std::int64_t duration;  // seconds of one instance
    char creator[40];
    int numRsvJobs;
    linkedList *rsvJobs;  // attached jobs
    int state;            // 0 new, 1 inactive, 4 active
    rsvExecCmd *execCmd;  // or null
    char *desc;           // or null
    char *nextInstance;
    linkedList *disabledDurations;  // or null; each entry a start and end date
    char *rsvUnit;                  // "host" for a reservation of whole hosts
    int numUsers;
    char **users;
    int modFlags;
    PKVPs kvs;  // extra key/value pairs
};
