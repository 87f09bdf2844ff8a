// A job's energy and storage-I/O figures from the analytics service.
#include "cmd/vqshow/output/vtg_figures.h"

#include <cstdlib>
#include <cstring>

#include "batchlib/client/job_info.h"

jobEnergyInfo *currentJobEnergy = nullptr;
jobIOInfo *currentJobIO = nullptr;

// Completed later with the service exchange; no figures until then.
jobEnergyInfo *getJobEnergy(const jobInfoRec *, const char *, int, const char *) {
    return nullptr;
}

// Completed later with the service exchange; no figures until then.
jobIOInfo *getJobStorageIO(const jobInfoRec *, char *, int *, char *) {
    return nullptr;
}

void freeJobIOInfo(jobIOInfo *info) {
    if (info == nullptr)
        return;
    for (int i = 0; i < info->numPools; ++i) std::free(info->pools[i].storage_pool);
    std::free(info->pools);
    std::free(info);
}

namespace {
// 1 when text holds first and, somewhere after it, then.
bool holdsInOrder(const char *text, const char *first, const char *then) {
    const char *p = std::strstr(text, first);
    return p != nullptr && std::strstr(p + std::strlen(first), then) != nullptr;
}
}  // namespace

int isExclusiveJob(const jobInfoRec *job) {
    if (job == nullptr)
        return 0;
    if (job->submit.options & 0x40)
        return 1;
    const char *text = nullptr;
    if (job->effectiveResReq != nullptr && std::strcmp(job->effectiveResReq, "-") != 0)
        text = job->effectiveResReq;
    else if (job->combinedResReq != nullptr)
        text = job->combinedResReq;
    if (text == nullptr)
        return 0;
    return holdsInOrder(text, "cu", "excl") || holdsInOrder(text, "exclusive", "alljobs") ? 1 : 0;
}
