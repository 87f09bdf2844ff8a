// The library's job record (jobInfoRec) filled from one decoded job, and the
// release of what the decoder allocated for it, shared by the classic query
// (whose packets carry the whole record) and the selected-field query (whose
// packets carry only the keys the caller asked for).
//
// Threads.  Once the query's tables are built (the host-group table of
// buildHostGroupTab, the batch parameters, the limit unit and the
// large-cluster switch: all set on one thread before any job is read, and
// not changed while jobs are filled), attachRecordBuffers, fillJobRecord
// (with its submission fill, fillSubmitFromWire, and its host-group
// condensing, replaceHostsByGroups) and releaseDecodedJob may run on
// several threads at once, each call on a reader of its own: they write
// only the reader, the record's own decoded storage and the calling
// thread's block pool, and only read the tables.  Two calls on one reader
// are never concurrent.  The one shared write left is the library's error
// number when memory runs out: the five-argument fillJobRecord writes the
// caller's instead.  (The pending-reason cache of keepReasonInfoCopy is
// the query's table: it stays on the query's thread.)
#pragma once

#include <cstdint>

#include "baselib/runtime/block_pool.h"
#include "baselib/xdr/header.h"
#include "batchlib/client/network_req.h"
#include "batchlib/codec/job_decode_reader.h"
#include "batchlib/codec/job_query_reply_xdr.h"
#include "batchlib/codec/job_record_xdr.h"
#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/job_info.h"

struct hTab;
struct jobInfoHeadGrpReply;
struct pendingReasonInfo;

// Caller storage of the whole-record decoder: the owner's name and the
// submission's fixed-size texts, reused for every job.
struct WholeRecordBuffers {
    char user[JOBREC_USER_LEN + 1];
    char hostSpec[SUBREQ_HOST_LEN + 1];
    char fromHost[SUBREQ_HOST_LEN + 1];
    char paths[8][SUBREQ_PATH_LEN + 1];
    char chkpntDir[SUBREQ_CHKDIR_LEN + 1];
};

// A selected record's fill planned for one key list: the members its keys
// reach, and the record as the list's first fill left it.  Every other
// member of a record of the list is what it was in that first record, since
// the decode of the list writes no member behind them.
struct JobFillPlan {
    // The decode's plan of the key list (jobInfoQueryDecodeNote), 0 for none.
    std::uint64_t codecPlan = 0;
    std::uint64_t reached = 0;  // the fill's groups the keys reach
    bool primed = false;        // filled holds the first record
    jobInfoRec filled;
};

// One query kind's job record and what stands behind it from one read to
// the next: the decoded record, the usage lists carried from job to job and
// the library's own copies the record points to.
struct JobRecordReader {
    jobInfoRec rec{};      // the record the query hands out
    jobInfoReply reply{};  // what the codec decoded
    submitReq submit{};    // its submission part
    bool decoded = false;  // reply and submit hold what a decode allocated
    jRusage usage{};       // process lists carried from job to job
    jobEstimation est{};
    char network[NETWORK_REQ_STR_LEN] = "";  // the formatted network requirement
    char *forceRunUser = nullptr;            // whole records: from the force-run marker
    futureAllocRsrc *allocRsrc = nullptr;    // selected records: copy of the planned resources
    int numAllocRsrc = 0;
    WholeRecordBuffers *buffers = nullptr;  // whole records: the decoder's storage
    // The record's texts, decoded, completed and released inside scopes of
    // this arena (PoolRecordTexts).
    PoolTextArena texts;
    // The codecs' state from one record to the next (plan, kept records,
    // the note of a record taken whole), bound while a record is decoded
    // and released.
    jobDecodeReader codec{};
    // Selected records of one key list: the first record's fill, where the
    // next records of the list start (see fillNotedJobRecord).
    JobFillPlan plan{};
};

// Points the whole-record decoder's storage members of reader->reply at
// reader->buffers (once; later calls only restore the two top pointers).
void attachRecordBuffers(JobRecordReader *reader);

// Fills reader->rec from reader->reply and reader->submit, decoded from a
// packet with header hdr (its protocol version, and at version 34 the flag
// of a complete GPU allocation).  fields is the key list of a selected-field
// decode, null for a whole record.  The members the query fills from caches
// of its own (the pending reasons, the application and queue texts) are the
// caller's.  groups (may be null) condenses the host lists into host groups.
// A whole record's texts are completed in place (force-run marker cut out,
// "-" as the priority detail of older masters).  False with the error
// number set when memory runs out: in *error when error is not null (a
// worker thread's own), leaving zjqerrno alone, else in zjqerrno.
bool fillJobRecord(JobRecordReader *reader, const ZQVHeader &hdr, const jobInfoFieldList *fields,
                   const jobInfoHeadGrpReply *groups, int *error);
// As above, the error number in zjqerrno.
inline bool fillJobRecord(JobRecordReader *reader, const ZQVHeader &hdr,
                          const jobInfoFieldList *fields, const jobInfoHeadGrpReply *groups) {
    return fillJobRecord(reader, hdr, fields, groups, nullptr);
}
// fillJobRecord for a selected record decoded with
// decodeJobInfoQueryReplyNoted_ (note: what that decode wrote, may be
// null), the error number in zjqerrno.  When every key of the list is one
// the fill plans, a record the one pass took whole starts as the list's
// first record did after its fill and only the members its keys reach are
// filled: the same record, whatever the caller wrote into it, but for the
// members the caller fills itself, which read as that first record's (the
// caller sets them after this call).  The record must have been readied by
// a release before that decode.
bool fillNotedJobRecord(JobRecordReader *reader, const ZQVHeader &hdr,
                        const jobInfoFieldList &fields, const jobInfoHeadGrpReply *groups,
                        const jobInfoQueryDecodeNote *note);
// Whether the fill of records from masters of version 34 on copies the
// runs of members that lie alike in the decoded and the filled record as
// blocks (the same record as the member-by-member fill); on unless a test
// compares the two.
extern bool jobRecordFillInRuns;

// Keeps a library copy of a job's pending-reason information in the query's
// table under key (an earlier copy under the key goes) and gives it in *out.
// False when memory runs out; a failed allocation is logged in the name of
// caller.
bool keepReasonInfoCopy(hTab *tab, const char *key, const pendingReasonInfo *info,
                        const char *caller, pendingReasonInfo **out);

// Releases what the decoder allocated for the previous job (fields: its key
// list, null for a whole record; hdr: the header it is released under) and
// the library's copies made for it, then readies the decoded record for the
// next decode: a whole record's storage members point at the buffers again,
// a selected record reads 0 or null wherever no key of the next list lands
// (resource limits -1).
void releaseDecodedJob(JobRecordReader *reader, const jobInfoFieldList *fields, ZQVHeader *hdr);
// Gives back the reader's copy of a selected record's planned resources.
void releaseAllocCopy(JobRecordReader *reader);
// The same for a selected record decoded with decodeJobInfoQueryReplyNoted_
// (note: what that decode wrote, may be null): a record the one pass took
// whole is cleared member by member instead of walked and cleared whole.
// The record must have been readied by a release before that decode, and
// nothing but the fill's host-group copies (in the host slots) may have
// changed it since.  Inline: a listing releases every record so.
inline void releaseDecodedJob(JobRecordReader *rd, const jobInfoFieldList *fields, ZQVHeader *hdr,
                              const jobInfoQueryDecodeNote *note) {
    if (rd->decoded && fields != nullptr && note != nullptr && note->plan != 0) {
        codecReaderScope_ bound(&rd->codec);
        PoolRecordTexts texts(&rd->texts, false);
        jobInfoFieldList list = *fields;
        jobInfoQueryReply frame{&list, &rd->reply};
        // The record reads as the release below leaves it: what the decode
        // wrote is all that was not 0, the extension it left empty.
        if (releaseNotedJobInfoQueryReply_(&frame, hdr, note)) {
            poolResetRecordTexts(&rd->texts);
            rd->decoded = false;
            // Few records plan resources: most have no copy to release.
            if (rd->allocRsrc != nullptr || rd->numAllocRsrc != 0)
                releaseAllocCopy(rd);
            return;
        }
    }
    releaseDecodedJob(rd, fields, hdr);
}
