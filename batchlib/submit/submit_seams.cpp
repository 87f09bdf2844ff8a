// The seams of the submission driver in their simplest case.
#include "batchlib/submit/submit_seams.h"

#include "batchlib/records/zjq_errno.h"

std::int64_t subRestart(submitJobReq *, submitReq *, submitJobReply *, zqvAuth *, int, int) {
    zjqerrno = ZJQE_BAD_CHKLOG;
    return -1;
}

int processEnvVarRequest(submitJobReq *) {
    return 0;
}

char **getJobEnvVars() {
    return nullptr;
}

void releaseJobEnvTable() {}

char **copyFileToSpool(const char *, int) {
    zjqerrno = ZJQE_QWZ_LIB;
    return nullptr;
}

const char *getSpoolHostBySpoolFile(const char *) {
    return nullptr;
}

int removeSpoolFile(const char *, const char *) {
    return -1;
}

int isEligibleRemoteTask(const char *, char **resReq, int) {
    if (resReq != nullptr)
        *resReq = nullptr;
    return 0;
}

void exportArmParentCorrelator(submitJobReq *) {}

int runXpostvetAndStartQwio(submitJobReq *, submitJobReply *, submitReq *, int, std::int64_t) {
    return -1;
}
