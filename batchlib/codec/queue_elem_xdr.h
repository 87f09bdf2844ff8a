// Queue counter entries, the requeue exit values of a submission, the
// service-class extension record and the modification part of a
// reservation change.
#pragma once

#include <rpc/xdr.h>

#include "baselib/xdr/header.h"
#include "batchlib/codec/batch_structs_xdr.h"

// One named counter entry of a queue entry.
struct queueCounterEnt {
    char *name;  // owned
    int counter1;
    float value1;
    int counter2;
    float value2;
    int counter3;
    int counter4;
    float value3;
    int counter5;
    float value4;
    int counter6;
    int counter7;  // does not travel
    float value5;
};

// Element codec of the queue entry's counter list.  Free releases the name.
bool_t xdr_queueCounterEnt(XDR *xdrs, queueCounterEnt *ent, ZQVHeader *hdr);

struct serviceClassExtRec2 {
    int ext2Value1;
    int ext2Value2;
    char *ext2Text;  // owned
};

// The two ints from version 18, the text from version 30; below a gate the
// members keep what they hold.
bool_t xdr_serviceClassExtRec2(XDR *xdrs, serviceClassExtRec2 *rec, ZQVHeader *hdr);

// The parsed requeue exit values of a submission.
struct requeueExitValues {
    int numValues;
    requeueExitValue *values;  // owned
};

// The count, then each value as a length-prefixed element.  Decode
// allocates the array (bounded by the stream); a failed decode releases it.
// Free releases the array.
bool_t xdr_requeue(XDR *xdrs, requeueExitValues *list, ZQVHeader *hdr);

struct rsvModReq;

// The first element of a modify-reservation request: its modification text
// then its reservation ID ("" for null on encode).  Free releases both.
bool_t xdr_rsvModPart(XDR *xdrs, rsvModReq *rec, ZQVHeader *hdr);
