// Free and copy routines of host information records that the caller owns:
// a copy made by copyHostInfoEnt, or a record the caller built.  A reply
// decoded by xdr_hostInfoEntReply points into storage the codec owns (its
// per-index arrays are slices of shared blocks): it is released by that
// codec's free mode, never by these routines.
#pragma once

#include "batchlib/codec/host_info_xdr.h"

// The host name, the two mark sets, the four per-index float arrays, the
// window text and the text figure, and the members freeHostInfoEntOwned
// releases; each pointer set null, so a second call releases nothing.  Null
// is ignored.
void freeHostInfoEntMembers(hostInfoEnt *ent);

// The network entries, the AFFINITY text, the topology tree, the GPU data
// and the attributes of a caller-owned record, each emptied.  Null is
// ignored.
void freeHostInfoEntOwned(hostInfoEnt *ent);

// dst's network entries, AFFINITY text, topology tree, GPU data and
// attributes become copies of src's, owned by dst (what dst held there is
// overwritten, not released).  -1 when a copy could not be made: what was
// copied stays for freeHostInfoEntOwned, the rest is empty.  0 otherwise.
int copyHostInfoEntOwned(hostInfoEnt *dst, const hostInfoEnt *src);

// Each entry with freeHostInfoEntMembers, then the entry array; count 0.
void freeHostInfoEntReply(hostInfoEntReply *reply);

// dst gets src's numbers and owned copies of the host name, the window text
// and the text figure (a null text becomes ""), of the two mark sets
// (numLoadIndices / 32 + 1 words each), of the four per-index float arrays
// and of the members copyHostInfoEntOwned copies; nothing is shared with
// src, so each record is released once with freeHostInfoEntMembers.  -1
// when either record is null or a duplicate is missing (a host with no load
// indices among them; the partial copy is not released), else 0.
int copyHostInfoEnt(hostInfoEnt *dst, const hostInfoEnt *src);
