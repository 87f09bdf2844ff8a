// The job host-list request (opcode 37): one job, a list of hosts each with
// an optional positive count folded into its name as "name#count", and an
// option word.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>

#include "baselib/xdr/header.h"

// Option bits of jobHostListReq::options (a call turns 0 into 0x1).
constexpr int JOB_HOST_LIST_OPT_1 = 0x1;
constexpr int JOB_HOST_LIST_OPT_2 = 0x2;

struct jobHostListReq {
    std::int64_t jobId;  // array index in the high half
    int numHosts;
    char **hostNames;  // numHosts owned names
    int options;
    int *hostCounts;  // numHosts counts or null; 0 or less: the host has no count
};

// Encode, decode or free by the stream's operation; 1 or 0.  Wire order: host
// count, job number, options, each name ("%s#%d" when it has a positive
// count), array index (read only from header version 8; 0 before).  Decode
// allocates the name and count arrays and splits each name at its last '#';
// names decoded before a failure stay in the record for the free mode.  A
// null name fails the encode.  Free releases the names and both arrays and
// sets the count to 0.
bool_t xdr_jobHostListReq(XDR *xdrs, jobHostListReq *req, ZQVHeader *hdr);
