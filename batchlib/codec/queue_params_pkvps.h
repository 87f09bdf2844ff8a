// The newer members of a queue entry as one keyword/value list: its codec,
// the builder with its encoded size, and their unset values.
#pragma once

#include <rpc/xdr.h>

#include "baselib/conf/pkvps.h"
#include "baselib/xdr/header.h"
#include "batchlib/codec/queue_info_xdr.h"

// The most job sizes a peer's KEY_NUM_JOB_SIZE_LIST may ask for; a larger
// count fails the decode as an allocation failure does.
constexpr int QUEUE_JOB_SIZE_LIST_MAX = 1 << 16;

// From version 24 the list travels.  Below it (unless the peer is at
// version 23 with reserved0 2 or more, which carries IMPT_TASKBKLG on its
// own) a decoder stores the unset values.  Decode resets the members, then
// stores each pair whose key is a keyword (a later pair wins; a replaced
// text or job-size array is released).  Free does nothing.  1, or 0 when
// the list cannot be built or coded, or the job-size array not allocated.
bool_t xdr_postZQV80_queueInfoEnt(XDR *xdrs, queueInfoEnt *ent, ZQVHeader *hdr);

// Builds the 22-pair list into *list when list is given (the caller frees
// it with freePKVPs) and stores its encoded size into *size when size is
// given.  1; 0 with zjqerrno 35 for a null entry, 55 when memory runs out
// (a list begun is released).
int translatePost80_queueParamsToPKVPs(const queueInfoEnt *ent, PKVPs *list, int *size);
// The builder without the size.
int convertPost80_queueParamsToPKVPs(const queueInfoEnt *ent, PKVPs *list);
// The encoded size of the list the builder makes; 0 when it fails (logged).
int xdrsize_postZQV80_queueInfoEnt(const queueInfoEnt *ent);

// Stores the unset value of every keyword member that has one (and of the
// three members no keyword carries); a text or the job-size array it resets
// is released.  Null is ignored.
void initPost80_queueParams(queueInfoEnt *ent);
