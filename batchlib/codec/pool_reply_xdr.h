// Two decode-only reply readers that keep their entries in process storage
// until their next call: the four-text entry reply and the resource-pool
// reply with its sub-entries, extra records and guaranteed-pool figures.
#pragma once

#include <rpc/xdr.h>

#include "baselib/xdr/header.h"
#include "batchlib/codec/guar_pool_xdr.h"

struct fourTextEnt {
    char *text2;  // owned, as are the other texts
    char *text1;
    char *text4;
    char *text3;
    int values[14];
    int value15;
};

struct poolSubEnt {
    char *subName;  // owned
    int subType;
    int subValue1;
    int subValue2;
    int subValue3;
    int subValue4;
    int subValue5;
};

// The extra record a newer peer sends for a pool entry: the name it
// carries.
struct poolEntExtra {
    char *name;  // owned
};

// The integer figures of the guaranteed pool of the same name: its six
// values, then poolValue6, poolValue7 and poolValue8.
constexpr int POOL_GUAR_FIGURES = 9;

struct poolEnt {
    char *name;  // owned, as are the other texts
    float float1;
    int numSubs;
    poolSubEnt *subs;  // owned
    char *text2;
    char *text3;
    char *text4;
    float float2;
    int values[14];
    poolEntExtra *extra;  // owned; the last extra record of this name
    int numGuarFigures;   // POOL_GUAR_FIGURES once merged, else 0
    int guarFigures[POOL_GUAR_FIGURES];
    char *text5;
    int value;
};

// Both readers release the previous call's entries first, close the stream
// on every path and return the entries (owned by the reader until its next
// call), or NULL with *count 0: zjqerrno 0 for an empty reply, 55 when
// memory runs out, 61 for a field that does not decode.  count may be null.
fourTextEnt *xdr_fourTextEntReply(XDR *xdrs, int *count, ZQVHeader *hdr);
poolEnt *xdr_poolEntReply(XDR *xdrs, int *count, ZQVHeader *hdr);

// The extra records after the pool entries, from version 17: a count, then
// per record the pool name it carries.  A record goes to the first entry of
// that name (replacing an earlier one); a name that matches none is read and
// dropped.  0, or -1 on a read failure or no memory (zjqerrno 55).
int xdr_poolEntExtra(XDR *xdrs, int numEntries, poolEnt *entries, ZQVHeader *hdr);

// Copies the figures of the guaranteed pool named like each entry whose
// only sub-entry has type 3 into the entry's guarFigures.  Nothing for null
// arguments or counts of 0 or less.
void mergeGuarPoolEnts(poolEnt *entries, int numEntries, const guarPoolEnt *pools, int numPools);
