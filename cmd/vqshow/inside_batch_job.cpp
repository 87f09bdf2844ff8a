// Whether vqshow runs inside a non-interactive batch job, from the
// environment the job's execution sets.
#include "cmd/vqshow/inside_batch_job.h"

#include <strings.h>

#include <cstdlib>

int isInsideBatchJob() {
    if (std::getenv("ZJQ_JOBID") == nullptr)
        return 0;
    const char *interactive = std::getenv("ZJQ_INTERACTIVE");
    return interactive != nullptr && strcasecmp(interactive, "y") == 0 ? 0 : 1;
}
