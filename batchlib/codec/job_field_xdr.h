// The job-field codec table of the field-selected job query: one routine per
// requestable job field (keys 0 to 107), each coding one member, or a small
// fixed group of members, of a jobInfoReply or of the submission behind it.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>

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

// ---- One pass over a memory stream ----
//
// A listing decodes record after record with one key list, mostly from a
// memory stream: each key of the list becomes a step worked out once (what
// the key's routine does, as a kind and a member offset), and the steps of
// a record run through one cursor over the stream instead of a routine and
// an XDR call per field.  A step the pass does not take, or whose bytes it
// cannot take whole, runs the key's routine on the stream instead, so the
// record, the error and the stream's position are those of the routines.

struct jobInfoFieldStep {
    std::uint8_t kind;     // what the pass does (see job_field_xdr.cpp)
    std::uint8_t listing;  // first step only: the steps are a key list the pass knows by heart
    std::uint32_t at;      // offset of the member in jobInfoReply or submitReq
    int key;
    jobInfoFieldProc proc;  // the key's routine (null for a key without one)
};

// The step of a key whose routine (under the list's header) is proc.
jobInfoFieldStep jobInfoFieldStepOf_(int key, jobInfoFieldProc proc);

// Marks steps[0].listing when the n steps are those of a key list the pass
// has a decoder of its own for (the default listing's), each step the one
// of its key's table routine.
void jobInfoFieldsMarkListing_(jobInfoFieldStep *steps, int n);

// Decodes the steps in order, as the routines would one after the other
// (the list must be one whose routines may run back to back: no member
// written twice).  Any stream: a stream that is not a memory decode stream
// runs the routines.  1 or 0.
bool_t jobInfoFieldsDecode_(XDR *xdrs, const jobInfoFieldStep *steps, int n, jobInfoReply *reply,
                            ZQVHeader *hdr);

// As jobInfoFieldsDecode_; *passOnly is set to false when a key's routine
// ran for a step (or the stream is not a memory decode stream), and is left
// alone when the pass took every step itself.
bool_t jobInfoFieldsDecodeNoted_(XDR *xdrs, const jobInfoFieldStep *steps, int n,
                                 jobInfoReply *reply, ZQVHeader *hdr, bool *passOnly);

// The release of a record whose decode of the steps the pass took whole
// (no key's routine ran), worked out once from the steps: the members
// those steps write, by offset and width, and the ones written as a group.
constexpr int JOBINFO_CLEAR_MAX = 128;
struct jobInfoFieldClear {
    // Ends in at of its runs: reply words, reply 8-byte members, reply
    // texts, then the same three of the submission.
    int ends[6];
    unsigned groups;  // the groups the steps write (see job_field_xdr.cpp)
    bool listing;     // the steps are the key list the pass knows by heart
    std::uint32_t at[JOBINFO_CLEAR_MAX];
};

// The release of the steps; false (for more than JOBINFO_CLEAR_MAX steps, or
// a step the pass never takes) when there is none.
bool jobInfoFieldsClearOf_(const jobInfoFieldStep *steps, int n, jobInfoFieldClear *clear);

// Releases what a decode of the clear's steps left when the pass took it
// whole, as jobInfoFieldsRelease_ does, and sets every member those steps
// wrote to 0 or null (the submission's fromHost back to the storage it
// had, as the short form's free mode leaves it).  Texts of the open
// record-text arena go by a range check; any other block (a host-group
// copy in a host slot) is given back.
void jobInfoFieldsClear_(const jobInfoFieldClear *clear, jobInfoReply *reply);

// Releases what a decode of the steps left, as each key's routine in free
// mode would: texts of the open record-text arena by a range check, the
// keys that own nothing at the moment without a call.
void jobInfoFieldsRelease_(const jobInfoFieldStep *steps, int n, jobInfoReply *reply,
                           ZQVHeader *hdr);
