// The field-selected job record frame: one job of a field-selected query
// reply, holding only the members behind the requested job-field keys, in
// the request's key order (no keys on the wire).
#pragma once

#include <rpc/xdr.h>

#include <cstdint>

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
// is coded twice and the decoder keeps the later copy), the GPU allocation
// in its descriptor form when hdr->reserved0 has 0x200, and from version 35
// (34 with 0x40) the signal extension once more after the last key.  A key
// outside 0..107 fails the record; key 65 has no routine and codes nothing.
// Members decoded before a failure stay for the free mode.
// Empty key list: only reply->ext travels (from version 35, or 34 with 0x2
// on decode; encode sets 0x2 at version 34).
// Decode needs reply->submit for keys that name submission members and
// overwrites the members it decodes without releasing them: release the
// previous record first with freeJobInfoQueryReply (or this routine in free
// mode) over the same key list and header.  Every text, name list and
// record a listed key decodes belongs to the reply, so a caller must not
// leave its own buffers in those members.  Encoding changes the caller's
// record only where the wire form itself does: times above 2147483647 are
// capped, keys 52 and 55 refresh the 32-bit limits from the 64-bit ones,
// and the descriptor form of key 94 attaches an empty GPU record when none
// is there.  A null header stands for a current peer.
bool_t xdr_jobInfoQueryReply(XDR *xdrs, jobInfoQueryReply *frame, ZQVHeader *hdr);

// Releases what a decode of the frame allocated in frame->reply, walking
// the same key list with the header of that decode, and clears those
// members (released lists are left empty); the reply and its submission stay
// with the caller.  Safe to call twice.  Null is ignored.
void freeJobInfoQueryReply(jobInfoQueryReply *frame, ZQVHeader *hdr);

// What a decode of a frame tells its release.
struct jobInfoQueryDecodeNote {
    // The key-list plan whose one pass took the whole record (no key's
    // routine ran, no signal-extension pair came), or 0.
    std::uint64_t plan;
};

// xdr_jobInfoQueryReply on a decode stream, which also writes *note for
// releaseNotedJobInfoQueryReply_.
bool_t decodeJobInfoQueryReplyNoted_(XDR *xdrs, jobInfoQueryReply *frame, ZQVHeader *hdr,
                                     jobInfoQueryDecodeNote *note);

// For a record decoded with the note, over the same key list and header,
// while the plan of that decode is still the bound reader's (a decode with
// a reader bound keeps its key list's plan there, see job_decode_reader.h;
// with none, its plan lasts the call): releases what the
// decode allocated (as freeJobInfoQueryReply) and sets every member it
// wrote to 0 or null, true.  False, nothing done, otherwise: the caller
// then releases with freeJobInfoQueryReply.  A record decoded from a
// cleared reply is cleared again.
bool releaseNotedJobInfoQueryReply_(jobInfoQueryReply *frame, ZQVHeader *hdr,
                                    const jobInfoQueryDecodeNote *note);
