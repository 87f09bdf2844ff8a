// Task lists in the simplest case.
#include "batchlib/submit/task_lists.h"

int isEligibleRemoteTask(const char *, char **resReq, int) {
    if (resReq != nullptr)
        *resReq = nullptr;
    return 0;
}
