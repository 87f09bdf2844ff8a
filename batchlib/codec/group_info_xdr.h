// Group information messages: the reply to a group query (user groups, host
// groups and compute units with their members, shares, fair-share policies,
// administrators, compute-unit type and priority), also carried inside the
// job query reply head and the host information reply.
#pragma once

#include <rpc/xdr.h>

#include "baselib/xdr/header.h"
#include "batchlib/records/group_info.h"

// Option bits of a group entry that the codec reads.
constexpr int GRP_OPT_CU_TYPE = 0x10;      // a compute unit whose cuType is set
constexpr int GRP_OPT_PRIORITY = 0x20000;  // priority travels (version 34 on)

// The reply: below version 15 nothing travels and numGroups is set to 0 in
// every mode.  Decode allocates every entry and text (the reply's free mode
// releases them, also after a failed decode).
bool_t xdr_groupInfoReply(XDR *xdrs, groupInfoReply *reply, ZQVHeader *hdr);

// One entry, the element routine of the reply (called through
// xdr_arrayElement).
bool_t xdr_groupInfoRec(XDR *xdrs, groupInfoRec *rec, ZQVHeader *hdr);

// One share entry, the element routine of the share list.
bool_t xdr_groupShareEnt(XDR *xdrs, groupShareEnt *ent, ZQVHeader *hdr);

// Upper bound of the encoded reply body; 0 for no reply.
int xdrsize_groupInfoReply(const groupInfoReply *reply);
