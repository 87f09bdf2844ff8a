// Pending-reason records of a job record: the referenced reason entries,
// the job record's pending-reason members, and the pending-reason summary
// of the summary query.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>

#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_engine.h"
#include "batchlib/records/pend_reasons.h"

// The count, each entry as a length-prefixed element, then the four ints.
// Free releases the whole record (freePendingReasonInfo).  A failed decode
// releases the entries; the record stays with the caller.
bool_t xdr_pendingReasonInfo(XDR *xdrs, pendingReasonInfo *info, ZQVHeader *hdr);

// The count, the ids, then the three ints.  A failed decode releases the ids.
bool_t xdr_reasonRefEntry(XDR *xdrs, reasonRefEntry *ent, ZQVHeader *hdr);

// The pending-reason members of a job record, from version 34: firstJobId as
// two ints; when it is 0, numPendingReasonInfo and at most one record.  A
// firstJobId of -1 is refused on encode.  The job record's codec calls it
// with its three members (see the template below).
bool_t xdrJobPendingReasons_(XDR *xdrs, std::int64_t *firstJobId, int *numPendingReasonInfo,
                             pendingReasonInfo **info, ZQVHeader *hdr);

// The same on any job record with the members firstJobId,
// numPendingReasonInfo and pendingReasonInfo.
template <class Reply>
bool_t xdr_jobInfoReply_pendingReasonInfo(XDR *xdrs, Reply *reply, ZQVHeader *hdr) {
    if (reply == nullptr)
        return FALSE;
    return xdrJobPendingReasons_(xdrs, &reply->firstJobId, &reply->numPendingReasonInfo,
                                 &reply->pendingReasonInfo, hdr);
}

// Frees the ids of every entry, the entry array, the text and the record.
// Null is ignored.
void freePendingReasonInfo(pendingReasonInfo *info);

// Size bounds: 4 + per entry (its size + 4) + 16; 8 × count + 16 per entry.
// 0 for null.
int xdrsize_pendingReasonInfo(const pendingReasonInfo *info);
int xdrsize_reasonRefEntry(const reasonRefEntry *ent);

// ---- Pending-reason summary (descriptor-driven) ----

struct pendReasonSummaryEnt {
    char *reasonmsg;
    int reasoncategory;
    int pendjobsnum;
    int occurrence;
    int candidateflag;
};

struct pendReasonSummary {
    int nMainreasons;
    pendReasonSummaryEnt *mainreasons;
    int nHostreasons;
    pendReasonSummaryEnt *hostreasons;
    int nCandidaterns;
    pendReasonSummaryEnt *candidaterns;
    int nNoncandidaterns;
    pendReasonSummaryEnt *noncandidaterns;
};

extern const STRUCTINFO pendReasonSummaryEntInfo[];
extern const STRUCTINFO pendReasonSummaryInfo[];

// The summary through the descriptor engine; a list pointer set while its
// count is 0 fails the encode.  Free releases everything and clears it.
bool_t xdr_pendReasonSummary(XDR *xdrs, pendReasonSummary *summary, ZQVHeader *hdr);
// Encoded size; all bits set when the walk fails.
unsigned xdrsize_pendReasonSummary(pendReasonSummary *summary);
