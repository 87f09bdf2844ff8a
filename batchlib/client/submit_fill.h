// The submission part of a job record filled from a decoded submission
// record, as both job queries (classic and selected-field) deliver it.
#pragma once

#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/submit_job_req.h"

// Where the two queries differ in what an older master's record carries.
struct submitFillRules {
    int notifyCmdFrom;    // protocol version from which the notify command is taken
    bool dataGrpFrom30;   // the data user group only from version 30 (else always)
    bool hostFileFrom30;  // the host file only from version 30 (else always)
    bool scaleOldLimits;  // masters before version 5 count size limits in KB
};

// Sets every member of s: the members of d that a master of protocol
// version v carries, 0 or null the others.  The texts point into d; the
// network requirement is formatted into netBuf (netSize bytes), which s
// then points to.
void fillSubmitFromWire(submitJobReq *s, const submitReq &d, int v, const submitFillRules &rules,
                        char *netBuf, int netSize);
