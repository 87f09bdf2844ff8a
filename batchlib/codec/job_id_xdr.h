// A 64-bit job ID on the wire: its job number and its array index as two
// ints, the number first.  Encode splits the ID (unpackJobId64), decode packs
// what it read (packJobId64), free does nothing.  Messages that carry other
// fields between the two halves code them apart.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>

#include "baselib/xdr/header.h"

// When the array index travels.
enum JobIdIndexRule {
    JOBID_INDEX_ALWAYS,  // at every version
    JOBID_INDEX_FROM_8,  // from version 8; with older peers the number alone
    // Read from version 8 but written at every version: the messages whose
    // older peers ignore the trailing index.
    JOBID_INDEX_SENT_FROM_8,
};

// True when the index travels under the rule in this direction.
bool jobIdIndexTravels_(XDR *xdrs, const ZQVHeader *hdr, JobIdIndexRule rule);

// The number, then the index when it travels; a decode without the index
// stores index 0.  A failed decode leaves *jobId as it was.
bool_t xdrJobId_(XDR *xdrs, std::int64_t *jobId, const ZQVHeader *hdr = nullptr,
                 JobIdIndexRule rule = JOBID_INDEX_ALWAYS);

// The halves apart, for messages with other fields between them.  The
// number alone: encode writes the number of *jobId, decode reads it into
// *number and leaves *jobId alone, so that a decode failing before the index
// leaves no half of an ID behind.
bool_t xdrJobIdNumber_(XDR *xdrs, const std::int64_t *jobId, int *number);
// The index, after xdrJobIdNumber_ on the same ID: decode stores the number
// read there with the index read now (0 when it does not travel) in *jobId.
bool_t xdrJobIdIndex_(XDR *xdrs, std::int64_t *jobId, int number, const ZQVHeader *hdr = nullptr,
                      JobIdIndexRule rule = JOBID_INDEX_ALWAYS);
