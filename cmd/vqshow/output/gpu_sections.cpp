// The GPU sections of the long job display.
#include "cmd/vqshow/output/gpu_sections.h"

// Completed later.
void prtGPUAllocation(const jobInfoRec *, int) {}

// Completed later.
void prtJobGPUUsage(const char *, const char *, double *) {}

// Completed later.
void prtGPUReq(const jobInfoRec *) {}

// Completed later.
const char *gpuNvlinkText(const gpuData *, const gpuJobHostData *) {
    return "-";
}
