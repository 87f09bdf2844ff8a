// Shared resources of a cluster: the entry and instance records with their
// XDR codecs, and the query that fetches them from the load-information
// daemon (request 14).
#pragma once

#include <rpc/xdr.h>

#include "baselib/xdr/xdr_blocks.h"

// One instance of a shared resource.
struct sharedRsrcInstance {
    char *valueText;   // owned: current value as text
    int hostCount;     // hosts that share the instance
    char **hostNames;  // owned array of hostCount owned names
};

// One shared resource.
struct sharedRsrcEnt {
    char *resName;  // owned
    int instanceCount;
    sharedRsrcInstance *instanceList;  // owned array of instanceCount instances
};

// Longest host name of an instance on the wire.
constexpr int SHARED_RES_HOST_MAX = 64;

// valueText, hostCount, hostCount names of at most 64 bytes.  Decode starts
// empty and allocates; a failing host list leaves no list and count 0.  Free
// mode releases the strings and the array and zeroes the count.
bool_t xdr_sharedRsrcInstance(XDR *xdrs, sharedRsrcInstance *inst, ZQVHeader *hdr);

// resName, instanceCount, each instance as an element.  A failing instance
// leaves the count at the instances decoded before it (so that free mode
// releases them) and fails the entry.
bool_t xdr_sharedRsrcEnt(XDR *xdrs, sharedRsrcEnt *ent, ZQVHeader *hdr);

// Names shorter than this many characters are valid resource names.
constexpr int SHARED_RES_NAME_LIMIT = 39;

// The shared resources named in resources[0 .. *count - 1] (count 0 and no
// names: all), as seen from host (null: any).  Returns the library-owned
// entry array, valid until the next call, with the entry count stored in
// *count; null with qwzerrno set on failure (3 bad arguments, 90 bad resource
// name with *count set to that name's index, 46 bad host name, 23 no memory,
// or the daemon's error).  The names are only read during the call.
sharedRsrcEnt *qwz_sharedresourceinfo(char **resources, int *count, const char *host, int options);
