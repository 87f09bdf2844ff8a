// Service-class information: the entry and its goals, the reply's extension
// (a text and two records per class), the guaranteed-pool allocations copied
// into the classes, and the reply decoder that runs them in order.
#pragma once

#include <rpc/xdr.h>

#include "baselib/xdr/header.h"
#include "batchlib/codec/guar_pool_xdr.h"
#include "batchlib/codec/queue_elem_xdr.h"

struct serviceClassGoal {
    int goalType;
};

// One allocation of a guaranteed pool to a service class; every text is
// the class's own copy.
struct guarAllocEnt {
    char *poolName;
    int poolType;
    char *poolText2;  // null when the pool's is null
    int consumerValue3;
    int consumerValue5;
    int consumerValue4;
    char *allocHosts;  // null when the consumer names none
};

// The extension record of a class.  A decoded record's extText is the same
// string as its entry's extText.
struct serviceClassExtRec {
    char *className;  // owned
    char *extText;
    int extValue1;
    int extValue2;
    int extValue3;
    char *extText2;  // owned
};

struct serviceClassEnt {
    char *name;  // owned
    int numGoals;
    serviceClassGoal *goals;  // owned
    int numGuarAllocs;
    guarAllocEnt *guarAllocs;  // owned
    char *extText;             // owned, shared with extRec
    serviceClassExtRec *extRec;
    serviceClassExtRec2 *extRec2;
};

// The service-class reply: the entries point into the decoder's storage,
// which the next decode (or free) releases.
struct serviceClassInfoReply {
    int numServiceClasses;
    serviceClassEnt *serviceClasses;
};

// The name, the goal count and each goal's type as a length-prefixed
// element.  A failed decode releases the name and goals; free releases
// everything the entry owns (freeServiceClassEnt).
bool_t xdr_serviceClassEnt(XDR *xdrs, serviceClassEnt *ent, ZQVHeader *hdr);
bool_t xdr_serviceClassGoal(XDR *xdrs, serviceClassGoal *goal, ZQVHeader *hdr);

// Releases what an entry owns: name, goals, allocations with their texts,
// the extension text once, both extension records.
void freeServiceClassEnt(serviceClassEnt *ent);

// Reads the extension after the entries: nothing below version 17; then a
// class count, per class its name, text, three values and a further text,
// then per class one length-prefixed second record.  Each class's parts go
// to the first entry of its name, replacing (and releasing) what an earlier
// class of that name attached; a name that matches no entry is read and
// dropped.  0, or -1 on a read failure (what was attached stays for the
// entries' release) or no memory (zjqerrno 55).
int decodeServiceClassExt(XDR *xdrs, int numEntries, serviceClassEnt *entries, ZQVHeader *hdr);

// Appends to every class of exactly one goal of type 3 an allocation record
// per consumer of a pool that carries its name (exact comparison), in pool
// order.  Nothing for null arguments or counts of 0 or less.  A record that
// cannot be grown is skipped; a text that cannot be copied stays null.
void attachGuarPoolAllocs(serviceClassEnt *entries, int numEntries, guarPoolEnt *pools,
                          int numPools);

// Decodes the reply: the entry count and entries as length-prefixed
// elements, the extension, then a pool reply whose allocations are attached
// and which is released at once (a pool reply that does not decode leaves
// the entries as they are).  A decode first releases the previous decode's
// entries; a failed one leaves the reply empty.  Free releases the entries.
// The reply is only decoded: encode fails.
bool_t xdr_serviceClassInfoReply(XDR *xdrs, serviceClassInfoReply *reply, ZQVHeader *hdr);
