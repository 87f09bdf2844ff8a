// The part of a submission request that does not depend on the submitting
// host: names, limits, times, groups, scheduling options, the network
// requirement and the extension list, checked as they are copied into the
// wire request.
#pragma once

#include <cstdint>

#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/submit_job_req.h"

// Converts the request's common part into the wire request.  0, or -1 with
// zjqerrno set (or left at the caller's preset for a refusal without a
// number of its own); the reply's errorItem names a refused asked host.  A
// null request or reply gives -1 at once.  The wire's texts point into the
// request (or at an empty text); only dataGrp is allocated (the caller frees
// it).
int getCommonParams(submitJobReq *req, submitReq *wire, submitJobReply *reply);
// The client-side check of a dependency condition: every condition is taken.
int checkDependCond(char *dependCond);
// The user's shell limits: this platform has none to take; 0.
int getUserShellLimits(std::int32_t rLimits[12], std::int64_t rLimits64[12]);
