// The field-selected job record frame: one job of a field-selected query
// reply, holding only the members behind the requested job-field keys, in
// the request's key order (no keys on the wire).
#pragma once

#include <rpc/xdr.h>

#include "baselib/xdr/header.h"
#include "batchlib/codec/job_field_xdr.h"
#include "batchlib/codec/job_record_xdr.h"

// Flag bits of reserved0 the frame reads.
constexpr unsigned JQR_HDR_EXT = 0x2;         // extension record of an empty key list
constexpr unsigned JQR_HDR_SIG_AGAIN = 0x40;  // signal extension once more at version 34

// The key list of the request: numFields keys, each 0 .. 107.  queryText is
// the request's condition text; the frame carries it for its caller and
// never codes it.  The frame does not own any of it.
struct jobInfoFieldList {
    int numFields;
    int *fields;
    char *queryText;
};

// One field-selected record: the key list and the record it codes.
struct jobInfoQueryReply {
    jobInfoFieldList *fieldList;
    jobInfoReply *reply;
};

// The record by the stream's operation; 1 or 0.
// Non-empty key list: each key's routine in list order (a key listed twice
// is coded twice), the GPU allocation in its descriptor form when
// hdr->reserved0 has 0x200, and from version 35 (34 with 0x40) the signal
// extension once more after the last key.  A key outside 0..107, or key 65,
// fails the record; members decoded before stay for the free mode.
// Empty key list: only reply->ext travels (from version 35, or 34 with 0x2
// on decode; encode sets 0x2 at version 34).
// Decode needs reply->submit for keys that name submission members and
// overwrites the members it decodes without releasing them: release the
// previous record first with freeJobInfoQueryReply (or this routine in free
// mode) over the same key list and header.  Every text a listed key decodes
// belongs to the record, so a caller must not leave its own buffers in those
// members.  Encoding leaves the caller's record as it was.
bool_t xdr_jobInfoQueryReply(XDR *xdrs, jobInfoQueryReply *frame, ZQVHeader *hdr);

// Releases what a decode of the frame allocated in frame->reply, walking
// the same key list with the header of that decode; the reply and its
// submission stay with the caller.  Null is ignored.
void freeJobInfoQueryReply(jobInfoQueryReply *frame, ZQVHeader *hdr);
