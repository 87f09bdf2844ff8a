// The start of the interactive-job I/O program after an accepted job in the simplest case.
#include "batchlib/submit/qwio_start.h"

int runXpostvetAndStartQwio(submitJobReq *, submitJobReply *, submitReq *, int, std::int64_t) {
    return -1;
}
