// The Host section of a cluster file: the host entries it appends to
// clusterConfRec, the section's key table (shared with the batch library's
// Host and Queue sections) and the entry helpers.
//
// The key table and its row-index array are process-wide and replaced by
// each do_Hosts call; one thread reads configuration at a time.
#pragma once

#include <cstdio>

#include "baselib/conf/section.h"
#include "baselib/conf/shared_file.h"

struct xtree_t;

constexpr int HOST_NAME_SIZE = 64;

// One host of the Host section (288 bytes; the bytes not named are zero).
struct clusterHostEntry {
    char hostName[HOST_NAME_SIZE];  // official name, or as written for a virtual node
    char *hostType;                 // owned
    char *hostModel;                // owned
    int nDisks;                     // 2147483647 without an ND column
    int nRes;
    char **resList;        // owned boolean resources as written ("!" kept)
    char *windows;         // owned normalised RUNWINDOW, or null
    int nIndx;             // numIndx of the shared information
    float *busyThreshold;  // owned, nIndx entries
    char isServer;         // 1 by default
    int rexPriority;
    xtree_t *topology;  // owned; released by freeHostEntry
    unsigned char reserved[148];
    int nodeFlags;  // non-zero for a virtual node
};
static_assert(sizeof(clusterHostEntry) == 288, "a host entry is 288 bytes");

// Keys that follow the load-index names in the Host section's table.
constexpr int HOST_SECTION_EXTRA_KEYS = 11;

// Names the leading keys of a Host-style key table after the load indices:
// clears value and column of the first clearCount keys, empties the names of
// the first leading - 1 keys, then names the load-index keys from info's
// resource table (dynamic numeric rows, at most numIndx; their row indexes
// into rowIndex when given), or from the built-in load indices without info.
void initHostSectionKeys(sectKey *keys, int *rowIndex, int leading, int clearCount,
                         const qwzInfo *info);

// Frees every value of the table and sets it to null.
void freeKeyValues(sectKey *keys);

// Reads a Host section body into clusterConfRec->hosts: 1 at the End line or
// end of file after the keyword line, 0 when refused or out of memory, 255
// when a resource instance could not be recorded for lack of memory.
unsigned char do_Hosts(FILE *fp, const char *path, int *lineNum, qwzInfo *info);

// Stores threshold index of the entry: def for column -1 or an empty value,
// else the number the value starts with (0 when none).
void setHostThreshold(int index, clusterHostEntry *entry, int column, const char *value, float def);

// Appends a copy of the entry to clusterConfRec->hosts (the entry's owned
// fields pass to the copy); false, with a warning and the entry's contents
// released, when a host of that name exists or memory runs out.
bool addHost(clusterHostEntry *entry, const char *path, int *lineNum);

// Zeroes the entry; frees what the entry owns (fields set to null).
void clearHostEntry(clusterHostEntry *entry);
void freeHostEntry(clusterHostEntry *entry);

// Releases an entry's topology tree (xtreeFree_ of the cluster folder, which
// registers it when the program starts; a tree only exists once that folder
// has built one).  Returns the previous routine.
using TopologyRelease = void (*)(xtree_t *node);
TopologyRelease setTopologyRelease(TopologyRelease release);
