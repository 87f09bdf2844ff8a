// Cluster-level questions to the load-information daemon: the known-cluster
// list, the cluster records, the cluster definitions and their dynamic
// resources, the master's name, and the builders that turn masks and bit
// arrays into lists of names of the shared name table.
//
// State is process-wide and single-threaded.  Results are library-owned and
// stay valid until the next call of the same kind; name pointers taken from
// a name table stay valid only until the next reply to request 6, 9 or 24 is
// decoded.
#pragma once

#include "baselib/conf/shared_file.h"

// One cluster as qwz_clusterinfo returns it.
struct clusterInfoRec {
    char clusterName[40];
    int status;  // bit 0: the cluster can be used
    char masterHost[64];
    char extName[40];
    int extInt1;
    int extInt2;
    int extInt3;
    int resCount;
    char **resList;  // owned array; the names point into the name storage
    int typeCount;
    char **typeList;  // same
    int modelCount;
    char **modelList;  // same
    int adminCount;
    int *adminIdList;  // owned, adminCount IDs
    char **adminList;  // owned, adminCount owned names
    int extInt4;
    char extText[512];
    char extName2[40];
    char extName3[40];
};

// 1 when the name is a cluster that the daemon knows (exact, case-sensitive),
// 0 when it is not or is null, -1 when the list cannot be fetched.  The list
// is fetched (request 12) by the first call that needs it and then kept.
int qwz_isknowncluster(const char *name);

// The records of the listed clusters (listSize 0: all) that satisfy the
// resource requirement (null: none).  Library-owned array, valid until the
// next call; *count (when given) receives the number of records.  Null with
// qwzerrno set (3 a size without a list, 51 an unknown name, 23 memory, or
// the call layer's error).
clusterInfoRec *qwz_clusterinfo(const char *resReq, int *count, char **clusterList, int listSize,
                                int options);

// The cluster definitions (request 8) in a library-owned record refilled by
// each call, or null with qwzerrno set.
qwzInfo *qwz_info();

// The resource items of info (null: qwz_info's) that are both dynamic and
// global, in table order, as a null-terminated library-owned array replaced
// by the next call; null with qwzerrno set.
resourceEntry **qwz_getdynres(qwzInfo *info);

// Stores in *out a new array (the caller frees the array, not the names) of
// the names whose bit of mask is set, bit 0 first, skipping bits at or above
// nameCount; null when none.  The number taken, or -1 with qwzerrno 23.
int maskToNameList(char ***out, int mask, char **names, int nameCount);

// Takes name j (j < count) when bit j % 32 of bits[j / 32] is set; a null
// name is never taken.  With at least one name the new array (freed as
// above) goes to *out, with none *out is null.  Count 0 or no bits: 0 and
// *out untouched.  The number taken, or -1 with qwzerrno 23.
int bitsToNameList(char ***out, int count, const int *bits, char **names);

// The master host's name in a library-owned 64-byte buffer that the next
// call overwrites, or null.  Asks the daemon at every call.
const char *qwz_getmastername();

// Empties the known-cluster list; the next qwz_isknowncluster fetches it
// again.
void freeKnownClusters_();
