// Debug dumps of a job's GPU allocation.
#include "batchlib/gpu/gpu_alloc_dump.h"

#include <cstdlib>

#include "baselib/runtime/log.h"
#include "batchlib/gpu/gpu_alloc_str.h"
#include "batchlib/records/id_lists.h"

void dumpGPUData(const gpuData *gpu) {
    if (gpu == nullptr) {
        return;
    }
    if (gpu->bdata != nullptr) {
        const gpuBasicData *b = gpu->bdata;
        char *bits = nullptr;
        encodeNvlinkStringForGPU(&b->nvbits, &bits);
        logMessage(LOG_DEBUG2,
                   "[ID:%d, REF: %d, MODEL:%s, MTOTAL:%d MB, FACTOR: %d.%d, AVAILMEM: %d KB, "
                   "RSV: %d KB, SOCKET: %s, NVLINK: %s",
                   gpu->id, gpu->ref, b->model != nullptr ? b->model : "", b->mtotal,
                   b->major_factor, b->minor_factor, b->avail_mem, b->rsv_mem,
                   b->socketid != nullptr ? b->socketid : "", bits != nullptr ? bits : "-");
        std::free(bits);
        return;
    }
    logMessage(LOG_DEBUG2,
               "[ID:%d, REF: %d, MODEL:-, MTOTAL:-, FACTOR: -, AVAILMEM: -, RSV: -, SOCKET: -, "
               "NVLINK: -",
               gpu->id, gpu->ref);
    if (gpu->edata != nullptr) {
        const gpuExtData *e = gpu->edata;
        logMessage(LOG_DEBUG2,
                   "[ID:%d, REF: %d, TEMP: %d, ECC: %d, PSTATE: %d, UT: %.2f, MUT: %.2f, "
                   "status: %s, error: %s]",
                   gpu->id, gpu->ref, e->temp, e->ecc, e->pstate, e->ut, e->mut, e->status,
                   e->error);
    }
}

void dumpGPUJobHostData(const gpuJobHostData *host) {
    if (host == nullptr) {
        return;
    }
    logMessage(LOG_DEBUG2, "%s: [Host: %s, %d GPUs, %d Tasks, %d KB memrsv]", "dumpGPUJobHostData",
               host->hostname != nullptr ? host->hostname : "", host->ngpus, host->num_task,
               host->memrsv);
    for (int t = 0; t < host->num_task && host->tdata != nullptr; t++) {
        const gpuJobTaskData *task = &host->tdata[t];
        logMessage(LOG_DEBUG2, "%s: \t[Task %d: %d GPUs]", "dumpGPUJobHostData", task->taskid,
                   task->ngpus);
        for (int j = 0; j < task->ngpus && task->gdata != nullptr; j++) {
            dumpGPUData(task->gdata[j]);
        }
    }
}

void dumpGPUJobData(const gpuAlloc *alloc, std::int64_t jobId) {
    char id[JOBID_STR_LEN];
    jobIdToStrBuf(jobId, id);
    if (alloc == nullptr) {
        logMessage(LOG_DEBUG2, "%s: =====Job <%s> GPU ALLOC[NA]=====", "dumpGPUJobData", id);
        return;
    }
    logMessage(LOG_DEBUG2, "%s: =====Job <%s> GPU ALLOC[%d hosts]=====", "dumpGPUJobData", id,
               alloc->num_hosts);
    for (int h = 0; h < alloc->num_hosts && alloc->hData != nullptr; h++) {
        dumpGPUJobHostData(&alloc->hData[h]);
    }
    logMessage(LOG_DEBUG2, "%s: =====End of GPU ALLOC=====", "dumpGPUJobData");
}
