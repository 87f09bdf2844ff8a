// Restart of a checkpointed job from its checkpoint log in the simplest case.
#include "batchlib/submit/restart_submit.h"

#include "batchlib/records/zjq_errno.h"

std::int64_t subRestart(submitJobReq *, submitReq *, submitJobReply *, zqvAuth *, int, int) {
    zjqerrno = ZJQE_BAD_CHKLOG;
    return -1;
}
