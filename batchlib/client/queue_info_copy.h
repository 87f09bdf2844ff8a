// Free and copy routines of queue information records that the caller
// owns: a copy made by copyQueueInfoEnt, or a record the caller built.  A
// reply decoded by xdr_queueInfoReply points into storage the codec owns
// (its name buffers and threshold arrays are slices of shared blocks): it is
// released by that codec's free mode, never by these routines.
#pragma once

#include "batchlib/codec/queue_info_xdr.h"

// Every text (the queue name and host specification included), the two
// threshold arrays, the share accounts, the APS tables, the job-size list
// and the queue key/value list; each pointer set null and each count 0, so
// a second call releases nothing.  Null is ignored.
void freeQueueInfoEntMembers(queueInfoEnt *ent);

// Each entry with freeQueueInfoEntMembers, then the entry array; count 0.
void freeQueueInfoReply(queueInfoReply *reply);

// dst gets src's numbers and fixed arrays and owned copies of every text (a
// null text becomes ""), of the two threshold arrays (nIdx floats each), of
// the share accounts, the APS tables, the job-size list and the key/value
// list.  A table that cannot be copied is left empty with its count 0.
// 0, or -1 when either record is null.
int copyQueueInfoEnt(queueInfoEnt *dst, const queueInfoEnt *src);

// New arrays of count entries, each name or text duplicated (null gives
// ""); null for a count of 0 or less, a null source, or no memory.
queueCounterEnt *dupStrSevenIntArray(int count, const queueCounterEnt *array);
apsFactorEnt *dupStrNumArray(int count, const apsFactorEnt *array);
keyVal *dupKvPairArray(int count, const keyVal *array);
