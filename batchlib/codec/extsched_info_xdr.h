// The external-scheduler information messages (opcode 80): the request, a
// counted list of selection strings, and the reply, a counted list of
// per-job external-scheduler records, with their size estimates.
#pragma once

#include <rpc/xdr.h>

#include "baselib/xdr/header.h"
#include "batchlib/codec/batch_structs_xdr.h"

struct jobExtschInfoReq {
    int count;
    char **strings;  // owned texts and array
};

// The count, then each string (required) in a length-prefixed element.
// Decode clears the request first; a failed decode releases the strings
// and the array and leaves count 0.  Free releases them.  0 when the
// stream, the request or the header is null.
bool_t xdr_jobExtschInfoReq(XDR *xdrs, jobExtschInfoReq *req, ZQVHeader *hdr);
// The count, then each record in a length-prefixed element.  Decode clears
// the reply first and allocates each record; a failed decode releases every
// record and the array and leaves count 0.  Free is freeJobExtschInfoReply.
bool_t xdr_jobExtschInfoReply(XDR *xdrs, jobExtschInfoReply *reply, ZQVHeader *hdr);

// Upper bounds of the encoded lengths; 0 for null.
int xdrsize_jobExtschInfoReq(const jobExtschInfoReq *req);
int xdrsize_jobExtschInfoReply(const jobExtschInfoReply *reply);
