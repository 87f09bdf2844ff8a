// The "not given" state of a job-submission request.
#include "batchlib/records/submit_job_req.h"

#include <cstring>

void initSubmitJobReq(submitJobReq *req) {
    if (req == nullptr)
        return;
    std::memset(req, 0, sizeof(*req));
    for (int i = 0; i < ZQV_RLIM_NLIMITS; i++) {
        req->rLimits[i] = SUB_LIMIT_NOT_SET;
        req->rLimits64[i] = SUB_LIMIT_NOT_SET;
    }
}
