// The affinity allocation of one resource requirement: the binding of its
// tasks on every execution host, and its size estimate.
#pragma once

#include <rpc/xdr.h>

#include "baselib/xdr/header.h"
#include "batchlib/codec/job_pieces_xdr.h"

struct affinityAlloc4ResreqData {
    int cpuBindLevel;   // CPU binding level code, 0 for none
    int memBindPolicy;  // 1 local, 2 preferred, else none
    int numHosts;
    affinityAlloc4HostData *hosts;  // owned, numHosts records
};

// numHosts; when it is not 0, the binding level and policy and each host in
// a length-prefixed element.  A null record travels as numHosts 0, and a
// decode into a null record reads and drops that int.  Decode allocates the
// host array; a failed decode releases it.  Free releases the hosts.
// Failures are logged.
bool_t xdr_affinityAlloc4ResreqData(XDR *xdrs, affinityAlloc4ResreqData *data, ZQVHeader *hdr);

// Upper bound of the encoded length; 0 for null.
int xdrsize_affinityAlloc4ResreqData(const affinityAlloc4ResreqData *data);
