// Defaults, copies and release of the reader's records.  Only the host
// record's calls that the host-type tables need are here so far; the rest
// is completed later.
#pragma once

#include "batchlib/codec/host_info_xdr.h"

// Sets the host record's defaults: no name, limits and marks INT_MAX, the
// CPU factor and EXIT_RATE 2147483648.0, no thresholds.  Null is ignored.
void initHostInfoEnt(hostInfoEnt *host);

// Makes target a copy of source with its own name (a null name becomes
// ""), thresholds, window, text figure and AFFINITY texts; the network
// entries, marks, figures, topology and GPU data are not copied.  0, or -1
// with zjqerrno 55 (target then holds nothing of its own).
int copyHostInfo(hostInfoEnt *target, const hostInfoEnt *source);

// Frees what copyHostInfo gave a record and nulls each member.
void freeHostInfoEnt(hostInfoEnt *host);
