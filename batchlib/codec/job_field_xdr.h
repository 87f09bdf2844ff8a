// The job-field codec table of the field-selected job query: one routine per
// requestable job field (keys 0 to 107), each coding one member, or a small
// fixed group of members, of a jobInfoReply or of the submission behind it.
#pragma once

#include <rpc/xdr.h>

#include "baselib/xdr/header.h"
#include "batchlib/codec/job_record_xdr.h"

// Number of job-field keys (0 .. JOBINFO_FIELD_MAX_KEY).
constexpr int JOBINFO_NUM_FIELDS = 108;
constexpr int JOBINFO_FIELD_MAX_KEY = JOBINFO_NUM_FIELDS - 1;

// Keys the frame treats specially.
constexpr int JOBINFO_FIELD_GPU_ALLOC = 94;  // replaced by the descriptor form
constexpr int JOBINFO_FIELD_SIG_EXT = 95;    // may travel once more after the list
constexpr int JOBINFO_FIELD_SUBMIT = 3;      // the submission, whole below version 24

// A key's routine: (stream, reply, header) -> 1/0 by the stream's operation.
// Decode allocates the texts, lists and records of the member and does not
// release an earlier value (the caller runs free mode first); free mode
// releases what a decode of the same key allocated and clears the pointers.
// Keys that name a submission member need reply->submit on encode and
// decode (free mode without one has nothing to release).  Free mode also
// empties the lists it releases and drops the extension values a key
// decoded, so it may run twice.
using jobInfoFieldProc = bool_t (*)(XDR *xdrs, jobInfoReply *reply, ZQVHeader *hdr);

struct jobInfoFieldCodec {
    int key;
    jobInfoFieldProc proc;
};

// The 108 entries: every key 0 to 107 but 65, and key 97 twice (both
// entries name the same routine).  Look an entry up with
// getJobInfoFieldIndex; positions are not keys.
extern const jobInfoFieldCodec jobInfoFieldCodecs[JOBINFO_NUM_FIELDS];

// The position in jobInfoFieldCodecs of the first entry with the key, or -1
// (key 65, or a key outside 0..107).  Constant time.
int getJobInfoFieldIndex(int key);

// The routine of a key, or null when the key has none.
jobInfoFieldProc jobInfoFieldProcOf(int key);

// True when the key's routine codes a member of the submission (key 3
// itself excluded): the keys that need reply->submit.
bool jobInfoFieldInSubmission_(int key);

// True when the key's routine codes numbers only, so that its free mode
// releases nothing and touches no member (and a release may pass it over).
bool jobInfoFieldFreesNothing_(int key);
