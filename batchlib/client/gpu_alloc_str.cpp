// GPU allocation strings and the JOB_GPU_ALLOC message.
#include "batchlib/client/gpu_alloc_str.h"

#include <cstdlib>

int encodeNvlinkStringForGPU(const nvlink *nv, char **text) {
    if (text == nullptr) {
        return -1;
    }
    *text = nullptr;
    (void)nv;
    return 0;
}
