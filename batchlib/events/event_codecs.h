// Field codecs that several event records share: host lists (with repeated
// names joined into "count*name" entries), the remote-cluster job-control
// sub-record, and the occupy-request list entries.
#pragma once

#include <cstdint>
#include <cstdio>

#include "batchlib/records/rmt_job_ctrl.h"

// Most entries an expanded host list may hold: far above any real slot
// count, so that a repeat count from a damaged file cannot exhaust memory.
constexpr int EVENT_HOST_LIST_MAX = 1 << 20;

// Writes " <count>" and each name quoted; with EVENT_LOG_SHORT_HOSTS set in
// eventLogOptions a name that occurs more than once is written once as
// "<n>*<name>", in the order of first occurrence, and the count is that of
// the entries written.  0, or -1 for a missing file, a negative count,
// missing names for a positive count, or a failed write.
int writeLogHostList(FILE *fp, int count, char **names);

// The joined form of a list when joining is on and shortens it, made in one
// pass with a hash of the names; otherwise *resCount 0 and no array.  The
// result belongs to the caller (freeLogStrList).  0, or -1 for bad
// arguments or no memory.
int compressLogHostList(int count, char **names, int *resCount, char ***resArray);

// Frees the first count strings of the array that are not null, then the
// array; a null array is ignored.
void freeLogStrList(int count, char **array);

// Replaces a host list just read by its expansion when the line's version
// is above 5.1: a "<n>*<name>" entry with n above 0 becomes n copies of the
// name, a null entry is dropped (its slot stays, null, at the end), every
// other entry stays.  0, 35 for missing or impossible arguments, 55 when
// memory runs out or the expansion would pass EVENT_HOST_LIST_MAX entries
// (the caller's list is then unchanged).
int expandLogHostList(std::int32_t *count, char ***list);

// Reads one sub-record at *cursor into a cleared record, moving *cursor past
// what it read (also after a failure); 0, 46 (diagnostic appended to
// eventErrMsg) or 55.  What was read stays for freeRmtJobCtrl.
int readRmtJobCtrl(char **cursor, rmtJobCtrlRec *rec);
// Writes the sub-record, each field behind one blank; 0 or 54.
int writeRmtJobCtrl(FILE *fp, const rmtJobCtrlRec *rec);

// One occupy request of a JOB_OCCUPY_REQ or JOB_VACATED body.
struct occupyReqEnt {
    std::int64_t jobId;
    std::int64_t execJid;
    char *execCluster;
    std::int32_t numOccupyHosts;
    char **occupyHosts;
};

// Element destructor of the occupy-request list: the entry's strings, its
// host array and the entry itself.
void freeOccupyReqEnt(void *entry);
// Element matcher of that list; mode (the callback argument) 0: the key is
// an execution job ID carried in the pointer itself, compared by its low 32
// bits; 1: the key is a cluster name.  0 for a match.
int matchOccupyReqEnt(void *key, void *entry, void *mode);
