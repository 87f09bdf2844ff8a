// Release of a job's per-host affinity allocations, whole or for the hosts
// that leave a reservation.
#pragma once

#include "batchlib/codec/job_record_xdr.h"
#include "batchlib/codec/rsv_info_xdr.h"

// One group of reserved hosts: a count and the host records.
struct rsvHostGroup {
    int numHosts;
    rsvAllocEnt *hosts;
};

// The groups whose host names removeJobAffinityHosts looks for.
struct rsvHostGroupList {
    int numGroups;
    rsvHostGroup *groups;
};

// Frees every host's task texts, task array and host name, then the array,
// and sets the count to 0.  Null is ignored.
void freeJobAffinityAllocs(jobInfoReply *job);

// Frees the affinity allocation of every job host named in the groups,
// leaving its slot empty; when every slot is then empty the array is freed
// and the count set to 0.  0, or -1 with zjqerrno 55 (nothing is freed).
int removeJobAffinityHosts(jobInfoReply *job, const rsvHostGroupList *hosts);
