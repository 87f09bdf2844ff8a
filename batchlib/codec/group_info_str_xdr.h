// The group information reply with a text: the reply body of a group query
// sent with option 0x1000, a text followed by the group entries.
#pragma once

#include <rpc/xdr.h>

#include "baselib/xdr/header.h"
#include "batchlib/records/group_info.h"

struct groupInfoStrReply {
    groupInfoReply *reply;  // supplied by the caller, filled on decode
    char *text;             // owned, may be null
};

// From version 22 the text ("" for null; decode allocates) and the reply as
// one length-prefixed element; an older peer sends nothing, and the entry
// count is set to 0.  Free releases the text and the group entries.
bool_t xdr_groupInfoStrReply(XDR *xdrs, groupInfoStrReply *rec, ZQVHeader *hdr);

// 16 + the text's estimate + 4 + the reply's estimate, rounded down to a
// multiple of 4, plus 4.
int xdrsize_groupInfoStrReply(const groupInfoStrReply *rec);
