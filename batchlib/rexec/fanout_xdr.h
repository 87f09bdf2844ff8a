// The task fan-out record on the wire: the task affinity specification and a
// host's fan-out information, the elements that exist only from a header
// version on, and the encoded-size estimates.
#pragma once

#include <rpc/xdr.h>

#include <cstddef>
#include <cstdint>

#include "baselib/xdr/header.h"
#include "batchlib/rexec/fanout_record.h"

// Five ints (memory policy, memory node, the two thread factors, the count),
// then, for a positive count, the CPU ids as 2 x count bytes of fixed-length
// opaque data, each id little-endian, padded to a multiple of 4.  A decode
// allocates the ids (none for a count of 0 or less) and on failure leaves
// none; free releases them.  1 or 0.
bool_t _xdr_taskAffSpec(XDR *xdrs, taskAffSpec *spec, ZQVHeader *hdr);

// Three ints (number of specifications, the carried number, number of
// pairs), each specification as a length-framed element, each pair as
// xdr_keyVal.  A decode refuses negative counts and counts the bytes left
// cannot hold, allocates both arrays, and releases the whole record when a
// part fails; free releases it.  1 or 0.
bool_t _xdr_fanoutInfo(XDR *xdrs, fanoutInfo *info, ZQVHeader *hdr);

// An element that messages carry from a header version on.
struct xdrVersionedElemDesc {
    int minVersion;    // the lowest header version that carries it
    std::size_t size;  // its size in memory
    void (*freeProc)(void *elem);
    bool_t (*xdrProc)(XDR *xdrs, void *elem, ZQVHeader *hdr);
};

// The header version from which the three elements below travel.
constexpr int FANOUT_ELEM_MIN_VERSION = 27;

// A 64-bit job ID (two ints: job number, array index); frees nothing.
extern const xdrVersionedElemDesc jobIdVersionedElem;
// A fanoutInfo; freeing releases it.
extern const xdrVersionedElemDesc fanoutInfoVersionedElem;
// A taskAffSpec; freeing releases its CPU ids.
extern const xdrVersionedElemDesc taskAffSpecVersionedElem;

// Free mode runs the descriptor's free routine; a decode under a header
// older than the descriptor's version zero-fills the element and reads
// nothing; everything else runs its XDR routine.  1 or 0.
bool_t xdrVersionedElement(XDR *xdrs, void *elem, ZQVHeader *hdr, const xdrVersionedElemDesc *desc);

// Encoded sizes, multiples of 4; 0 for null.  taskAffSpec: 20 + 2 x count;
// fanoutInfo: 12, each specification's size + 4, each pair's; a host
// specification: its name's string size + 8 and the same two sums; a job ID
// element: 8.
int xdrsize_taskAffSpec(const taskAffSpec *spec);
int xdrsize_fanoutInfo(const fanoutInfo *info);
int xdrsize_fanoutHostSpec(const fanoutHostSpec *spec);
int xdrsize_jobIdElement(const std::int64_t *jobId);
