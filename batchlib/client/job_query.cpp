// Classic job-information query.
#include "batchlib/client/job_query.h"

#include "batchlib/client/zjq_errno.h"

// Completed later with the query exchange; until then no job is found.
jobInfoHead *zjq_openjobinfo(std::int64_t, const char *, const char *, const char *, const char *,
                             int) {
    zjqerrno = ZJQE_NO_JOB;
    return nullptr;
}

// Completed later with the query exchange; until then no job is found.
jobInfoHead *zjq_openjobinfo_req(jobQueryReq *) {
    zjqerrno = ZJQE_NO_JOB;
    return nullptr;
}

// Completed later with the query exchange; no query is open until then.
jobInfoRec *zjq_readjobinfo(int *more) {
    if (more != nullptr)
        *more = 0;
    zjqerrno = ZJQE_EOF;
    return nullptr;
}

// Completed later with the query exchange; nothing is open until then.
void zjq_closejobinfo() {}
