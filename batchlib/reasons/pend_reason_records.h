// The pending reasons of one job as records: every reason word worded singly,
// the main reason, and the reasons of the candidate and non-candidate hosts.
#pragma once

#include "batchlib/records/job_info.h"
#include "batchlib/records/job_query_head.h"
#include "batchlib/records/pend_reasons.h"

// One reason with its wording.
struct reasonMessage {
    int reason;     // reason number; -1 after freeReasonMessage
    char *message;  // owned
    char *objects;  // owned, may be null
    char *host;     // owned, may be null
};

// The pending reasons of a job; all arrays are library storage.
struct allLevelReasons {
    int numReasons;  // one per reason word
    reasonMessage *reasons;
    reasonMessage mainReason;
    int numCandReasons;
    reasonMessage *candReasons;  // null for 0
    int numNonCandReasons;
    reasonMessage *nonCandReasons;  // null for 0
};

// The reasons of a job; head (or null) gives the host names and the
// detailed information's strings.  The result and everything it points to
// belong to the library and are replaced by the next call.  Null for a null
// job or when memory runs out.
allLevelReasons *zjq_getAllLevelReason(jobInfoRec *job, const jobInfoHead *head);

// The wording of entry i of the information: reason, message, objects (the
// text inside the parentheses) and host name (null when the entries carry
// their host in their objects).  Static storage reused by the next call;
// null for bad arguments or failures.
const reasonMessage *getReasonEntryMessage(const jobInfoHead *head, const pendingReasonInfo *info,
                                           int i);

// Frees the record's texts (set to null) and sets its reason to -1.  0, or
// -1 for null.
int freeReasonMessage(reasonMessage *msg);
// Sets target's reason and gives it copies of src's non-null texts (a copy
// that fails leaves that text null).  Target's old texts are not freed.  0,
// or -1 for a null argument.
int copyReasonMessage(reasonMessage *target, const reasonMessage *src);
