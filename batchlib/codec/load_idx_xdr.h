// Load-threshold arrays of the information replies, the network entries of
// a host, named counter entries and the two-word counter form.
#pragma once

#include <rpc/xdr.h>

#include "baselib/xdr/header.h"

// Frees *first and *second, sets *count to 0, allocates two zeroed arrays of
// n floats; on success *count = n and 0, else -1 (an array allocated before
// the failure stays in place, the count stays 0).  The caller frees both.
int allocLoadIdx(float **first, float **second, int *count, int n);

// One network entry of a host.
struct networkInfo {
    char *netName;  // owned
    int netValue1;
    int netValue2;
    int netValue3;
};

// Free releases netName.
bool_t xdr_networkInfo(XDR *xdrs, networkInfo *net, ZQVHeader *hdr);

struct namedCounterEnt {
    char *name;  // owned
    int counter1;
    float value1;
    int counter2;
    float value2;
    int counter3;
    int counter4;
    float value3;
    float value4;
};

// Free releases the name.
bool_t xdr_namedCounterEnt(XDR *xdrs, namedCounterEnt *ent, ZQVHeader *hdr);

// A 32-bit counter as two words (value, value); decode ORs them.
bool_t xdr_int32AsPair(XDR *xdrs, int *counter, ZQVHeader *hdr);
