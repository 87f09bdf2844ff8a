// Small records carried inside job records, job queries and submissions:
// the start-time estimate, job-array index ranges, host-file hosts, per-host
// affinity entries, the four-level affinity allocation, resource allocation
// entries and 64-bit limit arrays.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>
#include <ctime>

#include "baselib/xdr/header.h"
#include "batchlib/records/id_lists.h"

// Start-time estimate of a job.
struct estResults {
    int flag;
    time_t estJobStartTime;
    char *estJobAlloc;  // owned
    time_t estStartTime;
    time_t estUpdateTime;
};

// hasEstResults, then the estimate when it is 1.  Decode always attaches a
// fresh zeroed estimate to *est (the previous one belongs to the record's
// owner, who releases it).  Free does nothing.
bool_t xdrJobEstResults_(XDR *xdrs, estResults **est, ZQVHeader *hdr);

// The same on any job record with the member estResults.
template <class Reply>
bool_t xdr_jobInfoReply_estResults(XDR *xdrs, Reply *reply, ZQVHeader *hdr) {
    if (reply == nullptr)
        return FALSE;
    return xdrJobEstResults_(xdrs, &reply->estResults, hdr);
}

// Releases estJobAlloc and the record; null is ignored.
void freeEstResults(estResults *est);

// Index ranges of a job array.
struct jobArrayIndex {
    int count;
    int *indexRangeStart;  // owned arrays of count each
    int *indexRangeEnd;
    int *indexRangeStep;
};

// The count, then all starts, all ends, all steps, each value one
// length-prefixed element.  Free walks the values and releases nothing.
bool_t xdr_jobArrayIndex(XDR *xdrs, jobArrayIndex *idx, ZQVHeader *hdr);
// 24 × count + 4.
int xdrsize_jobArrayIndex(const jobArrayIndex *idx);

// The hosts of a host file: the count (0 for no record), the names, the
// slot numbers.  Decode stores a complete record in *info, or null (count 0
// or less, or failure).  Free does nothing.
bool_t xdr_hostFileInfo(XDR *xdrs, allocHostInfo **info, ZQVHeader *hdr);
// The same codec under its record's name.
bool_t xdr_allocHostInfo(XDR *xdrs, allocHostInfo **info, ZQVHeader *hdr);

// One task allocation of an affinity host entry.
struct namedFloatListEnt {
    int number;  // binding type
    char *text;  // processor-unit IDs, comma-separated (owned)
    int exclusive;
    int memPolicy;
    int numaNode;
    int bindLevel;
};

// One host entry of a job's affinity list.
struct namedFloatList {
    char *name;  // owned
    int count;
    float value;               // memory per task, MB
    namedFloatListEnt *array;  // owned array of count
};

bool_t xdr_namedFloatList(XDR *xdrs, namedFloatList *list, ZQVHeader *hdr);
bool_t xdr_namedFloatListEnt(XDR *xdrs, namedFloatListEnt *ent, ZQVHeader *hdr);

// Affinity allocation of a job, four levels.  The reserved members travel
// neither in the messages nor in the event-log text.
struct affinityAlloc4PU {
    int numIds;
    std::uint16_t *ids;  // owned: the unit's path, outermost level first
};

struct affinityAlloc4SubtaskData {
    int puType;  // 2 NUMA node, 3 socket, 4 core, 5 thread
    int numPUs;
    affinityAlloc4PU *pus;  // owned
    int exclLevel;          // exclusive binding level, 0 for none
    int subtaskValue;       // carried unchanged
};

struct affinityAlloc4TaskData {
    int numaNode;  // NUMA node of the memory binding, -1 for none
    int reservedInt;
    void *reservedBuf;  // owned, never copied
    int numSubtasks;
    affinityAlloc4SubtaskData *subtasks;  // owned
};

struct affinityAlloc4HostData {
    char *hostName;  // owned
    std::int64_t reserved64;
    float memSize;  // MB per task on its NUMA node
    int numTasks;
    affinityAlloc4TaskData *tasks;  // owned
};

// Each level is a list-element routine of the level above.  Decode allocates
// the level below; free releases it.
bool_t xdr_affinityAlloc4HostData(XDR *xdrs, affinityAlloc4HostData *host, ZQVHeader *hdr);
bool_t xdr_affinityAlloc4TaskData(XDR *xdrs, affinityAlloc4TaskData *task, ZQVHeader *hdr);
bool_t xdr_affinityAlloc4SubtaskData(XDR *xdrs, affinityAlloc4SubtaskData *sub, ZQVHeader *hdr);
bool_t xdr_affinityAlloc4PU(XDR *xdrs, affinityAlloc4PU *pu, ZQVHeader *hdr);

// One resource allocation entry.
struct ResAlloc {
    char *resName;  // owned
    int count;
    int usedAmt;
    int suspAmt;
};

bool_t xdr_ResAlloc(XDR *xdrs, ResAlloc *res, ZQVHeader *hdr);

// A count, then 64-bit values: the first length into array, further ones
// dropped; entries the peer did not send are set to -1.
bool_t xdr_long_array(XDR *xdrs, ZQVHeader *hdr, int length, std::int64_t *array);
