// Free and copy routines of host information records that the caller owns:
// a copy made by copyHostInfoEnt, or a record the caller built.  A reply
// decoded by xdr_hostInfoEntReply points into storage the codec owns (its
// per-index arrays are slices of shared blocks): it is released by that
// codec's free mode, never by these routines.
#pragma once

#include "batchlib/codec/host_info_xdr.h"

// The host name, the two mark sets, the four per-index float arrays, the
// window text and the text figure; each pointer set null, so a second call
// releases nothing.  Null is ignored.
void freeHostInfoEntMembers(hostInfoEnt *ent);

// Each entry with freeHostInfoEntMembers, then the entry array; count 0.
void freeHostInfoEntReply(hostInfoEntReply *reply);

// dst gets src's numbers and owned copies of the host name, the window text
// and the text figure (a null text becomes ""), of the two mark sets
// (numLoadIndices / 32 + 1 words each) and of the four per-index float
// arrays.  The members the copy does not duplicate (network entries,
// affinity, topology, GPU data, attributes) are left empty rather than
// shared with src.  -1 when either record is null or a duplicate is missing
// (a host with no load indices among them; the partial copy is not
// released), else 0.
int copyHostInfoEnt(hostInfoEnt *dst, const hostInfoEnt *src);
