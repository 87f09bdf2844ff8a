// The live-reconfiguration requests: one change (opcode 136) and a list of
// changes (opcode 137), with their size estimates.
#pragma once

#include <rpc/xdr.h>

#include "baselib/xdr/header.h"

// One configuration change.
struct liveConfReq {
    int actions;      // add, create, delete, update, set, addmember, ...
    int object_type;  // user, user group, host, queue, limit, ...
    char *identity;   // the object's name, owned
    char *key_value;  // KEY=value pairs separated by ';', owned
    char *comments;   // owned
    int seqNumber;
};

struct liveConfReqList {
    int count;
    liveConfReq *reqs;  // owned, count entries
};

// The two codes, the three texts ("" for null; decode allocates each) and
// the sequence number.  A failed decode releases the texts it took.
bool_t xdr_liveConfReq(XDR *xdrs, liveConfReq *req, ZQVHeader *hdr);

// The count, then each change in a length-prefixed element.  Decode
// allocates the entries (zjqerrno 55 when memory runs out); a failed decode
// releases the entries read and leaves count 0 and no array.  Free releases
// every entry and the array.
bool_t xdr_liveConfReqList(XDR *xdrs, liveConfReqList *list, ZQVHeader *hdr);

// Upper bounds of the encoded lengths; 0 for null.
int xdrsize_liveConfReq(const liveConfReq *req);
int xdrsize_liveConfReqList(const liveConfReqList *list);
