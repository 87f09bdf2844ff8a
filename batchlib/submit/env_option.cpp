// The environment option of a submission in the simplest case.
#include "batchlib/submit/env_option.h"

int processEnvVarRequest(submitJobReq *) {
    return 0;
}

char **getJobEnvVars() {
    return nullptr;
}

void releaseJobEnvTable() {}
