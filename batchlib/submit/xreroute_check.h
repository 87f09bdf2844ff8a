// The job-switch check: the external check exchange run for a job that is to
// move to another queue, and the method text of the switch command.
#pragma once

#include <cstdint>

#include "batchlib/records/index_range.h"

// A job switch as the caller gives it: the job, its array index ranges or
// null, and the destination queue.
struct jobSwitchReq {
    std::int64_t jobId;
    indexRangeList *ranges;
    char *queue;
};

// 1 when no check is needed, 0 after a completed check with *queue a new
// copy of the destination queue as the check left it (the caller frees it),
// -1 when the check failed or refused the switch (zjqerrno set).
int runXrerouteCheck(const jobSwitchReq *req, char **queue);
// Checks the method text of the switch command and keeps it as the
// additional text (and ZJQ_SWITCH_ADDITIONAL).  0, or -1 with the message in
// a new text stored in *errMsg (the caller frees it) or, without errMsg,
// written to standard error.
int setXrerouteArgs(const char *text, char **errMsg);
// 1 when xreroute is in ZQV_SERVERDIR, else 0.
int xrerouteProgramExists();
// The job with its index ranges as "1234[1-10:2, 15]": a new text, or null
// for null or when memory runs out.
char *rangeJobIdToStr(const jobSwitchReq *req);
// The additional text kept by setXrerouteArgs, or null.
const char *xrerouteAdditionalText();
// Forgets the additional text, as at the start of a process.
void resetXrerouteArgs();
