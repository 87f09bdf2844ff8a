// GPU allocation records: release, copies, reference counts of shared GPU
// records, lookups and the host and job name tables.
#include "batchlib/records/gpu_alloc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/tokens.h"
#include "batchlib/records/id_lists.h"

namespace {

// Guards the debug messages in these routines; the LOG_ERR messages are written without asking it.
bool gpuLogOn() {
    return logClassFlags[LC2_GPU] != 0;
}

// Frees key and value of each pair, then the array. The count bounds the loop, so it must still
// match the array on entry; it is zeroed even when the array is already null.
void freeKvs(std::int32_t *count, keyVal **kvs) {
    if (*kvs != nullptr) {
        for (int i = 0; i < *count; i++) {
            std::free((*kvs)[i].key);
            std::free((*kvs)[i].value);
        }
        std::free(*kvs);
        *kvs = nullptr;
    }
    *count = 0;
}

void freeIds(std::int32_t *count, std::int64_t **ids) {
    std::free(*ids);
    *ids = nullptr;
    *count = 0;
}

// A new copy of count job IDs into *dst; false when memory runs out.
bool dupIds(std::int32_t *dstCount, std::int64_t **dst, std::int32_t count,
            const std::int64_t *src) {
    // An empty source counts as success and leaves the destination untouched, so the destination
    // must already be zeroed to read as an empty list.
    if (src == nullptr || count <= 0) {
        return true;
    }
    *dst = static_cast<std::int64_t *>(std::malloc(sizeof(std::int64_t) * count));
    // The count is set only after the copy below, so a failed allocation never leaves a count that
    // promises IDs behind a null pointer.
    if (*dst == nullptr) {
        return false;
    }
    std::memcpy(*dst, src, sizeof(std::int64_t) * count);
    *dstCount = count;
    return true;
}

// Empties the record but does not free it; releaseGpuData frees the block itself afterwards.
// Partly filled records are fine as long as they started zeroed, because null lists are skipped.
void freeGpuExtData(gpuExtData *e) {
    freeIds(&e->numRUN, &e->runJobIDs);
    freeIds(&e->numSUSP, &e->suspJobIDs);
    freeIds(&e->numPEND, &e->pendJobIDs);
    if (e->migJobInfo != nullptr) {
        for (int i = 0; i < e->numMigs; i++) {
            freeGpuMigJobInfo(&e->migJobInfo[i]);
        }
        std::free(e->migJobInfo);
        e->migJobInfo = nullptr;
    }
    e->numMigs = 0;
}

// Drops one slot's reference and frees the record when no slot holds it.
void dropGpuSlot(gpuData **slot) {
    if (*slot == nullptr) {
        return;
    }
    // releaseGpuData lowers the count and, at 0 or below, frees the members but not the record, so
    // ref can still be read on the next line. With ref 2 it drops to 1: the record stays for the
    // other slot and just this slot becomes null. With ref 1 or 0 the record goes too.
    releaseGpuData(*slot);
    if ((*slot)->ref <= 0) {
        std::free(*slot);
    }
    *slot = nullptr;
}

void logCallocFailed(const char *routine, const char *member) {
    logMessage(LOG_ERR, "%s: %s() failed, %s.", routine, "calloc", member);
}

}  // namespace

// ---- Release ----

void enterGpuDataSection() {}
void leaveGpuDataSection() {}

// Frees the three owned blocks and leaves the numbers alone, nvbits.num_seg included; the
// structure stays with the caller, who frees it separately.
void freeGpuBasicData(gpuBasicData *bdata) {
    if (bdata == nullptr) {
        return;
    }
    std::free(bdata->model);
    bdata->model = nullptr;
    std::free(bdata->socketid);
    bdata->socketid = nullptr;
    std::free(bdata->nvbits.mask);
    bdata->nvbits.mask = nullptr;
}

// Unlike freeGpuBasicData, this also frees the bdata block, since the slice entry owns it. The
// entry itself lies inside the task's migs array and goes with that array.
void freeGpuMigAlloc(gpuMigAlloc *mig) {
    if (mig == nullptr || mig->bdata == nullptr) {
        return;
    }
    freeGpuBasicData(mig->bdata);
    std::free(mig->bdata);
    mig->bdata = nullptr;
}

void freeGpuMigJobInfo(gpuMigJobInfo *info) {
    if (info == nullptr) {
        return;
    }
    std::free(info->runJobIDs);
    std::free(info->suspJobIDs);
    std::free(info->pendJobIDs);
    // Clearing the whole entry resets the pointers and counts together, so a second release, as
    // happens after a failed copyGpuMigJobInfo, finds nothing to free.
    std::memset(info, 0, sizeof *info);
}

// Gives up one reference and empties the record once none is left. The record itself is never
// freed here, because it may be embedded or still needed as a copy target; dropGpuSlot frees the
// heap ones.
void releaseGpuData(gpuData *gpu) {
    if (gpu == nullptr) {
        return;
    }
    // The count is lowered before the test, so a zeroed record (ref 0, now -1) is emptied just
    // like one with a single holder (ref 1, now 0). It is not reset afterwards and may stay
    // negative.
    gpu->ref--;
    if (gpu->ref > 0) {
        return;
    }
    gpu->id = 0;
    if (gpu->bdata != nullptr) {
        gpu->bdata->nvbits.ngpus = 0;
        gpu->bdata->nvbits.num_seg = 0;
        freeGpuBasicData(gpu->bdata);
        std::free(gpu->bdata);
        gpu->bdata = nullptr;
    }
    if (gpu->edata != nullptr) {
        freeGpuExtData(gpu->edata);
        std::free(gpu->edata);
        gpu->edata = nullptr;
    }
    freeKvs(&gpu->numkvs, &gpu->kvs);
}

// Empties one task entry in place. Its GPU records may be shared with other slots, so they are
// dropped by reference, while the MIG entries belong to this task alone and are released outright.
void freeGpuJobTaskData(gpuJobTaskData *task) {
    if (task == nullptr) {
        return;
    }
    if (task->gdata != nullptr) {
        // ngpus must still hold the slot count here, which is why it is zeroed after the loop;
        // null slots are skipped by dropGpuSlot.
        for (int j = 0; j < task->ngpus; j++) {
            dropGpuSlot(&task->gdata[j]);
        }
        std::free(task->gdata);
        task->gdata = nullptr;
    }
    task->ngpus = 0;
    freeKvs(&task->numkvs, &task->kvs);
    if (task->migs != nullptr) {
        for (int k = 0; k < task->numMigs; k++) {
            freeGpuMigAlloc(&task->migs[k]);
        }
        std::free(task->migs);
        task->migs = nullptr;
    }
    task->numMigs = 0;
}

// Releases the tasks before the array that holds them, then clears the totals. The entry itself
// stays, as it normally sits in the hData array of an allocation.
void freeGpuJobHostData(gpuJobHostData *host) {
    if (host == nullptr) {
        return;
    }
    std::free(host->hostname);
    host->hostname = nullptr;
    if (host->tdata != nullptr) {
        for (int t = 0; t < host->num_task; t++) {
            freeGpuJobTaskData(&host->tdata[t]);
        }
        std::free(host->tdata);
        host->tdata = nullptr;
    }
    host->num_task = 0;
    host->ngpus = 0;
    host->memrsv = 0;
    freeKvs(&host->numkvs, &host->kvs);
}

// Works down from hosts to tasks to GPU slots. The gpuAlloc structure is left to the caller, so a
// heap record needs a further free, as copyGPUJobData does.
void freeGpuAlloc(gpuAlloc *alloc) {
    if (alloc == nullptr) {
        return;
    }
    if (alloc->hData != nullptr) {
        for (int h = 0; h < alloc->num_hosts; h++) {
            freeGpuJobHostData(&alloc->hData[h]);
        }
        std::free(alloc->hData);
        alloc->hData = nullptr;
    }
    alloc->num_hosts = 0;
    freeKvs(&alloc->numkvs, &alloc->kvs);
}

// Drops the host's reference to each GPU, so a record that is still counted elsewhere survives.
// The result is 0 in every case, a null host included.
int freeGpuHostData(gpuHostData *host) {
    if (host == nullptr) {
        return 0;
    }
    enterGpuDataSection();
    host->avail_shared_ngpus = 0;
    host->avail_excl_ngpus = 0;
    host->alloc_jsexcl_ngpus = 0;
    if (host->gdata != nullptr) {
        for (int i = 0; i < host->ngpus; i++) {
            dropGpuSlot(&host->gdata[i]);
        }
        std::free(host->gdata);
        host->gdata = nullptr;
    }
    freeKvs(&host->numkvs, &host->kvs);
    host->ngpus = 0;
    leaveGpuDataSection();
    return 0;
}

// Frees the array together with the host name and key/value pairs of each entry, and nulls the
// caller's pointer.
void freeGRusageArray(gpuRusage **array, int *count) {
    if (array == nullptr || *array == nullptr) {
        if (count != nullptr) {
            *count = 0;
        }
        return;
    }
    // The length is known only through count, so pass it whenever the entries own memory: with a
    // null count n is 0 and just the array block is freed.
    int n = count != nullptr ? *count : 0;
    for (int i = 0; i < n; i++) {
        std::free((*array)[i].hostname);
        freeKvs(&(*array)[i].numkvs, &(*array)[i].kvs);
    }
    std::free(*array);
    *array = nullptr;
    if (count != nullptr) {
        *count = 0;
    }
}

// ---- Copies ----

gpuBasicData *copyGpuBasicData(const gpuBasicData *src) {
    if (src == nullptr) {
        return nullptr;
    }
    // Zero-filled, so that the failure path below can hand a half-built copy to freeGpuBasicData,
    // which then meets valid pointers or nulls.
    auto *dst = static_cast<gpuBasicData *>(std::calloc(1, sizeof(gpuBasicData)));
    if (dst == nullptr) {
        return nullptr;
    }
    dst->model = putstr_(src->model);
    dst->socketid = putstr_(src->socketid);
    dst->mtotal = src->mtotal;
    dst->major_factor = src->major_factor;
    dst->minor_factor = src->minor_factor;
    dst->avail_mem = src->avail_mem;
    dst->rsv_mem = src->rsv_mem;
    dst->gFlag = src->gFlag;
    dst->nvbits.ngpus = src->nvbits.ngpus;
    // A null from putstr_ is taken as lack of memory and makes the whole copy fail.
    bool ok = dst->model != nullptr && dst->socketid != nullptr;
    if (ok && src->nvbits.mask != nullptr && src->nvbits.num_seg > 0) {
        // The mask holds one 32-bit word per segment, so num_seg 3 copies 12 bytes. num_seg is set
        // only once the mask exists; a source without a mask gives a copy with num_seg 0.
        std::size_t bytes = sizeof(std::int32_t) * src->nvbits.num_seg;
        dst->nvbits.mask = static_cast<std::int32_t *>(std::malloc(bytes));
        ok = dst->nvbits.mask != nullptr;
        if (ok) {
            std::memcpy(dst->nvbits.mask, src->nvbits.mask, bytes);
            dst->nvbits.num_seg = src->nvbits.num_seg;
        }
    }
    if (!ok) {
        freeGpuBasicData(dst);
        std::free(dst);
        return nullptr;
    }
    return dst;
}

// Expects a zeroed dst: old ID lists would be overwritten without being freed, and lists that are
// empty in src are not written at all. When an allocation fails, dst is cleared completely before
// -1 is returned; null arguments leave it untouched.
int copyGpuMigJobInfo(gpuMigJobInfo *dst, const gpuMigJobInfo *src) {
    if (dst == nullptr || src == nullptr) {
        return -1;
    }
    dst->giIdSize = src->giIdSize;
    dst->ciIdSize = src->ciIdSize;
    dst->migMem = src->migMem;
    if (!dupIds(&dst->numRUN, &dst->runJobIDs, src->numRUN, src->runJobIDs) ||
        !dupIds(&dst->numSUSP, &dst->suspJobIDs, src->numSUSP, src->suspJobIDs) ||
        !dupIds(&dst->numPEND, &dst->pendJobIDs, src->numPEND, src->pendJobIDs)) {
        freeGpuMigJobInfo(dst);
        return -1;
    }
    return 0;
}

namespace {

// dst (fresh) gets copies of src's live data; false when memory runs out.
bool copyExtInto(gpuExtData *dst, const gpuExtData *src) {
    dst->jexcl = src->jexcl;
    dst->mode = src->mode;
    dst->temp = src->temp;
    dst->ecc = src->ecc;
    dst->pstate = src->pstate;
    dst->ut = src->ut;
    dst->mut = src->mut;
    std::memcpy(dst->status, src->status, sizeof dst->status);
    // The fixed-size texts are copied whole and the last byte is forced to zero, so the copy ends
    // within its array even if the source text fills it.
    dst->status[sizeof dst->status - 1] = '\0';
    std::memcpy(dst->error, src->error, sizeof dst->error);
    dst->error[sizeof dst->error - 1] = '\0';
    if (!dupIds(&dst->numRUN, &dst->runJobIDs, src->numRUN, src->runJobIDs) ||
        !dupIds(&dst->numSUSP, &dst->suspJobIDs, src->numSUSP, src->suspJobIDs) ||
        !dupIds(&dst->numPEND, &dst->pendJobIDs, src->numPEND, src->pendJobIDs)) {
        // The lists copied so far stay in dst; copyGPUData releases them through releaseGpuData.
        return false;
    }
    if (src->migJobInfo != nullptr && src->numMigs > 0) {
        dst->migJobInfo =
            static_cast<gpuMigJobInfo *>(std::calloc(src->numMigs, sizeof(gpuMigJobInfo)));
        if (dst->migJobInfo == nullptr) {
            return false;
        }
        // Set before the entries are filled, so that a release after a failure walks the whole
        // array. Entries not reached yet are still zero from calloc and cost nothing to release.
        dst->numMigs = src->numMigs;
        for (int i = 0; i < src->numMigs; i++) {
            if (copyGpuMigJobInfo(&dst->migJobInfo[i], &src->migJobInfo[i]) != 0) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Replaces the contents of dst with a deep copy of src. dst must be zeroed or a valid record with
// no other holder, and must not be src itself, because it is emptied before src is read. On
// failure after the argument check dst is left empty.
int copyGPUData(gpuData *dst, const gpuData *src) {
    if (dst == nullptr || src == nullptr) {
        return -1;
    }
    releaseGpuData(dst);
    if (src->bdata != nullptr) {
        dst->bdata = copyGpuBasicData(src->bdata);
        if (dst->bdata == nullptr) {
            logCallocFailed("copyGPUData", "dst->bdata");
            // The release at the top already brought ref to 0 or below, so this one is sure to
            // pass the count test and free whatever has been copied.
            releaseGpuData(dst);
            return -1;
        }
    }
    if (src->edata != nullptr) {
        dst->edata = static_cast<gpuExtData *>(std::calloc(1, sizeof(gpuExtData)));
        if (dst->edata == nullptr) {
            logCallocFailed("copyGPUData", "dst->edata");
            releaseGpuData(dst);
            return -1;
        }
        if (!copyExtInto(dst->edata, src->edata)) {
            releaseGpuData(dst);
            return -1;
        }
    }
    if (src->kvs != nullptr && src->numkvs > 0) {
        dst->kvs = copyKeyValuePair(src->kvs, src->numkvs);
        if (dst->kvs == nullptr) {
            releaseGpuData(dst);
            return -1;
        }
        // The count follows the pairs, so releaseGpuData never walks a null array with a positive
        // count.
        dst->numkvs = src->numkvs;
    }
    // ref is deliberately absent from the copied members, since it counts the slots of one
    // particular record. A zeroed dst ends with -1, which still releases at the first drop;
    // mergeGpuData4Job sets counts for the records of an allocation.
    dst->id = src->id;
    return 0;
}

namespace {

// A new unshared copy of one GPU record, or null.
gpuData *newGpuCopy(const gpuData *src) {
    auto *g = static_cast<gpuData *>(std::calloc(1, sizeof(gpuData)));
    if (g == nullptr) {
        return nullptr;
    }
    if (copyGPUData(g, src) != 0) {
        // copyGPUData has already released the members, so freeing the bare record is enough.
        std::free(g);
        return nullptr;
    }
    return g;
}

// Copies into a zeroed task entry. A record shared by two source slots becomes two separate
// records here, since each slot is copied on its own. On false the partial copy stays in dst for
// copyGPUJobHostData to release.
bool copyTaskGpus(gpuJobTaskData *dst, const gpuJobTaskData *src) {
    dst->taskid = src->taskid;
    if (src->gdata != nullptr && src->ngpus > 0) {
        dst->gdata = static_cast<gpuData **>(std::calloc(src->ngpus, sizeof(gpuData *)));
        if (dst->gdata == nullptr) {
            logCallocFailed("copyGPUJobHostData", "gdata");
            return false;
        }
        // Set before the slots are filled so that freeGpuJobTaskData can reach the copies made
        // before a failure; the remaining slots are null and are skipped.
        dst->ngpus = src->ngpus;
        for (int j = 0; j < src->ngpus; j++) {
            // Empty slots stay empty at the same index, unlike in copyGpuHostData, which closes
            // the gaps.
            if (src->gdata[j] == nullptr) {
                continue;
            }
            auto *g = static_cast<gpuData *>(std::calloc(1, sizeof(gpuData)));
            if (g == nullptr) {
                logCallocFailed("copyGPUJobHostData", "gdata[j]");
                return false;
            }
            if (copyGPUData(g, src->gdata[j]) != 0) {
                std::free(g);
                return false;
            }
            dst->gdata[j] = g;
        }
    }
    if (src->kvs != nullptr && src->numkvs > 0) {
        dst->kvs = copyKeyValuePair(src->kvs, src->numkvs);
        if (dst->kvs == nullptr) {
            return false;
        }
        dst->numkvs = src->numkvs;
    }
    return true;
}

}  // namespace

// Builds the copy in a dst that must own nothing yet, since its pointers are overwritten. A source
// host without a name or without tasks is refused with -1 and dst untouched; a later failure
// leaves dst emptied.
int copyGPUJobHostData(gpuJobHostData *dst, const gpuJobHostData *src) {
    if (dst == nullptr || src == nullptr || src->hostname == nullptr || src->num_task <= 0 ||
        src->tdata == nullptr) {
        return -1;
    }
    dst->tdata = static_cast<gpuJobTaskData *>(std::calloc(src->num_task, sizeof(gpuJobTaskData)));
    if (dst->tdata == nullptr) {
        logCallocFailed("copyGPUJobHostData", "dst->tdata");
        return -1;
    }
    // With the full count set over zeroed entries, freeGpuJobHostData can clean up whichever task
    // the copy stops at.
    dst->num_task = src->num_task;
    dst->hostname = putstr_(src->hostname);
    dst->ngpus = src->ngpus;
    dst->memrsv = src->memrsv;
    bool ok = dst->hostname != nullptr;
    for (int t = 0; ok && t < src->num_task; t++) {
        ok = copyTaskGpus(&dst->tdata[t], &src->tdata[t]);
    }
    if (ok && src->kvs != nullptr && src->numkvs > 0) {
        dst->kvs = copyKeyValuePair(src->kvs, src->numkvs);
        ok = dst->kvs != nullptr;
        if (ok) {
            dst->numkvs = src->numkvs;
        }
    }
    if (!ok) {
        freeGpuJobHostData(dst);
        return -1;
    }
    return 0;
}

// Replaces *dst, which must be null or a heap record and must not be src. The old record is freed
// first, so a later failure does not bring it back. After -1, *dst may be a non-null, empty record
// that the caller still has to free.
int copyGPUJobData(gpuAlloc **dst, const gpuAlloc *src) {
    if (dst == nullptr || src == nullptr || src->num_hosts <= 0 || src->hData == nullptr) {
        return -1;
    }
    if (*dst != nullptr) {
        enterGpuDataSection();
        freeGpuAlloc(*dst);
        std::free(*dst);
        *dst = nullptr;
        leaveGpuDataSection();
    }
    *dst = static_cast<gpuAlloc *>(std::calloc(1, sizeof(gpuAlloc)));
    if (*dst == nullptr) {
        return -1;
    }
    gpuAlloc *a = *dst;
    a->hData = static_cast<gpuJobHostData *>(std::calloc(src->num_hosts, sizeof(gpuJobHostData)));
    if (a->hData == nullptr) {
        logCallocFailed("copyGPUJobData", "hData");
        return -1;
    }
    a->num_hosts = src->num_hosts;
    for (int h = 0; h < src->num_hosts; h++) {
        if (copyGPUJobHostData(&a->hData[h], &src->hData[h]) != 0) {
            // Host h was already emptied by the failed copyGPUJobHostData, so only the ones before
            // it need releasing: a failure at h = 2 frees hosts 0 and 1.
            for (int k = 0; k < h; k++) {
                freeGpuJobHostData(&a->hData[k]);
            }
            std::free(a->hData);
            a->hData = nullptr;
            a->num_hosts = 0;
            return -1;
        }
    }
    return 0;
}

// Expects a dst that owns nothing. If it returns -1 after the slot array was allocated, the
// partial copy stays in dst, with ngpus set, and the caller releases it with freeGpuHostData.
int copyGpuHostData(gpuHostData *dst, const gpuHostData *src) {
    if (dst == nullptr || src == nullptr || src->ngpus <= 0 || src->gdata == nullptr) {
        return -1;
    }
    dst->gdata = static_cast<gpuData **>(std::calloc(src->ngpus, sizeof(gpuData *)));
    if (dst->gdata == nullptr) {
        return -1;
    }
    dst->ngpus = src->ngpus;
    dst->avail_shared_ngpus = src->avail_shared_ngpus;
    dst->avail_excl_ngpus = src->avail_excl_ngpus;
    dst->alloc_jsexcl_ngpus = src->alloc_jsexcl_ngpus;
    int next = 0;
    for (int i = 0; i < src->ngpus; i++) {
        if (src->gdata[i] == nullptr) {
            continue;
        }
        gpuData *g = newGpuCopy(src->gdata[i]);
        if (g == nullptr) {
            return -1;
        }
        // Copies are packed to the front while ngpus keeps the source count. Slots {A, null, B}
        // become {A, B, null} with ngpus 3, so readers must expect null slots at the end and must
        // not rely on source positions.
        dst->gdata[next++] = g;
    }
    if (src->kvs != nullptr && src->numkvs > 0) {
        dst->kvs = copyKeyValuePair(src->kvs, src->numkvs);
        if (dst->kvs == nullptr) {
            return -1;
        }
        dst->numkvs = src->numkvs;
    }
    return 0;
}

// ---- Reference counts ----

int mergeGpuData4Job(gpuAlloc *alloc, int) {
    if (alloc == nullptr) {
        if (gpuLogOn()) {
            logMessage(LOG_DEBUG3, "%s: gjdata is NULL. ", "mergeGpuData4Job");
        }
        return -1;
    }
    // The table lives for this call only and tells whether a GPU has been met before.
    hTab tab{};
    h_initTab(&tab, 97);
    // The key is built to the length of the host name, however long.
    std::string key;
    for (int h = 0; h < alloc->num_hosts && alloc->hData != nullptr; h++) {
        gpuJobHostData *host = &alloc->hData[h];
        for (int t = 0; t < host->num_task && host->tdata != nullptr; t++) {
            gpuJobTaskData *task = &host->tdata[t];
            for (int j = 0; j < task->ngpus && task->gdata != nullptr; j++) {
                gpuData *gpu = task->gdata[j];
                if (gpu == nullptr) {
                    continue;
                }
                // The id alone would mix up GPUs of different hosts, so the host name is part of
                // the key: GPU 2 on hostA becomes "2@hostA". A missing host name counts as an
                // empty one.
                key = std::to_string(gpu->id);
                key += '@';
                key += host->hostname != nullptr ? host->hostname : "";
                int isNew = 0;
                hEnt *ent = h_addEnt_(&tab, key.c_str(), &isNew);
                // The first meeting sets ref to 1, whatever a copy or an earlier run left there,
                // and later ones add 1. A record held by three slots thus ends with 3, and
                // dropGpuSlot frees it when the third slot lets go.
                if (ent != nullptr && !isNew) {
                    gpu->ref++;
                } else {
                    if (ent != nullptr) {
                        ent->data = gpu;
                    }
                    gpu->ref = 1;
                }
            }
        }
    }
    // The entries point at records the allocation still owns, so the table must be released
    // without its data.
    h_releaseTabKeepData_(&tab);
    return 0;
}

// ---- Lookups ----

gpuJobHostData *findGpuJobHostData(gpuAlloc *alloc, const char *host) {
    // The result points into alloc and is not a copy: it is valid until the allocation is
    // released, and the caller must not free it. The first matching host wins.
    if (alloc == nullptr || host == nullptr || alloc->hData == nullptr) {
        return nullptr;
    }
    for (int h = 0; h < alloc->num_hosts; h++) {
        if (equalHostName_(alloc->hData[h].hostname, host)) {
            return &alloc->hData[h];
        }
    }
    return nullptr;
}

// Looks up a GPU of the first host entry by its number, in the MIG entries when mig is nonzero and
// in the GPU slots otherwise. The returned socket text is a new string that the caller frees.
char *getGpuSocketFromAlloc(const char *idText, const gpuAlloc *alloc, int mig) {
    if (idText == nullptr || alloc == nullptr || alloc->num_hosts <= 0 || alloc->hData == nullptr) {
        return nullptr;
    }
    // atoi gives 0 for text that does not start with a number, so such text searches for GPU 0.
    int id = std::atoi(idText);
    const gpuJobHostData *host = &alloc->hData[0];
    const gpuBasicData *found = nullptr;
    // Kept apart from found because a matching GPU may have no basic data: the search stops at
    // that match and the result is null.
    bool matched = false;
    for (int t = 0; !matched && t < host->num_task && host->tdata != nullptr; t++) {
        const gpuJobTaskData *task = &host->tdata[t];
        if (mig) {
            for (int k = 0; !matched && k < task->numMigs && task->migs != nullptr; k++) {
                if (task->migs[k].gpuId == id) {
                    matched = true;
                    found = task->migs[k].bdata;
                }
            }
        } else {
            for (int j = 0; !matched && j < task->ngpus && task->gdata != nullptr; j++) {
                if (task->gdata[j] != nullptr && task->gdata[j]->id == id) {
                    matched = true;
                    found = task->gdata[j]->bdata;
                }
            }
        }
    }
    if (found == nullptr || found->socketid == nullptr) {
        return nullptr;
    }
    return strdup(found->socketid);
}

// ---- Name tables ----

namespace {

// The official name of the host, or the name itself when it is unknown.
const char *officialName(const char *name, char *buf, int size) {
    // The result may lie in buf or be name itself, so it must not be used after either is gone.
    const char *official = ns_getHostNameByName_(name, buf, size);
    return official != nullptr ? official : name;
}

}  // namespace

// Files a record under its host's official name, so that aliases of one host meet in one entry. A
// host already in the table gives -1 and keeps its first record.
int add2GPUHDataTab(void *record, hTab *table) {
    if (record == nullptr || table == nullptr) {
        return -1;
    }
    // The record is untyped, so it must begin with its char * host name; a type with another first
    // member cannot be passed here.
    const char *name = *static_cast<char **>(record);
    if (name == nullptr) {
        return -1;
    }
    char buf[1025];
    const char *key = officialName(name, buf, sizeof buf);
    if (h_getEnt_(table, key) != nullptr) {
        return -1;
    }
    // The entry holds a small heap cell with the record's address rather than the record. Freeing
    // the entry's data therefore frees the cell and leaves the record with its owner.
    auto *cell = static_cast<void **>(std::malloc(sizeof(void *)));
    if (cell == nullptr) {
        return -1;
    }
    *cell = record;
    hEnt *ent = h_addEnt_(table, key, nullptr);
    if (ent == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", "add2GPUHDataTab", "h_addEnt_");
        // The cell is not attached to an entry yet, so nothing else would free it.
        std::free(cell);
        return -1;
    }
    ent->data = cell;
    return 0;
}

void *getGPUHDataFromTab(const char *host, hTab *table) {
    if (host == nullptr || table == nullptr) {
        return nullptr;
    }
    char buf[1025];
    // The same name conversion as in add2GPUHDataTab; a different key form here would miss entries
    // that exist.
    const char *key = officialName(host, buf, sizeof buf);
    hEnt *ent = h_getEnt_(table, key);
    if (ent == nullptr || ent->data == nullptr) {
        if (gpuLogOn()) {
            logMessage(LOG_DEBUG, "%s: cannot find the gpu data on host <%s>", "getGPUHDataFromTab",
                       key);
        }
        return nullptr;
    }
    // Reads the record's address out of the cell. The record is not copied and stays with its
    // owner.
    return *static_cast<void **>(ent->data);
}

// Uses the table as a set: the job ID's text is the key and no data is attached. Adding an ID that
// is already present is no error, as only a null entry fails.
int add2GPUJobTab(std::int64_t jobId, hTab *table) {
    if (table == nullptr || jobId <= 0) {
        return -1;
    }
    char key[JOBID_STR_LEN];
    jobIdToStrBuf(jobId, key);
    if (h_addEnt_(table, key, nullptr) == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", "add2GPUJobTab", "h_addEnt_");
        return -1;
    }
    return 0;
}

int removeFromGPUJobTab(std::int64_t jobId, hTab *table) {
    if (table == nullptr || jobId <= 0) {
        return -1;
    }
    char key[JOBID_STR_LEN];
    jobIdToStrBuf(jobId, key);
    if (gpuLogOn()) {
        logMessage(LOG_DEBUG, "%s: remove job <%s> from gpu job table", "removeFromGPUJobTab", key);
    }
    // A job that is not in the table is no error and also returns 0. Entries made by add2GPUJobTab
    // carry no data, so there is nothing to free with them.
    if (hEnt *ent = h_getEnt_(table, key); ent != nullptr) {
        h_removeEntKeepData_(table, ent);
    }
    return 0;
}

// ---- Small helpers ----

void freeStrPairList(strPairWordList *list) {
    // Frees the list record as well as its contents, unlike the GPU release routines above, so the
    // caller's pointer is invalid afterwards.
    if (list == nullptr) {
        return;
    }
    if (list->entries != nullptr) {
        for (int i = 0; i < list->count; i++) {
            std::free(list->entries[i].first);
            std::free(list->entries[i].second);
        }
        std::free(list->entries);
    }
    std::free(list);
}

// Frees the array as one block and then the holder itself; anything the array's elements point to
// is not released.
void freeArrayHolder(arrayHolder *holder) {
    if (holder == nullptr) {
        return;
    }
    std::free(holder->array);
    std::free(holder);
}

char *fourNumToStr(const fourNum *rec) {
    if (rec == nullptr) {
        return nullptr;
    }
    // Two 64-bit and two 32-bit numbers take at most 20 + 11 + 20 + 11 characters with signs, plus
    // three colons, so 65 characters and the terminator fit.
    char buf[128];
    std::snprintf(buf, sizeof buf, "%lld:%d:%ld:%d", static_cast<long long>(rec->first),
                  rec->second, static_cast<long>(rec->third), rec->fourth);
    return strdup(buf);
}

// Reads back the form fourNumToStr writes: "7:2:100:0" gives 7, 2, 100 and 0. The result is a new
// record the caller frees, or null for null text, too few fields or no memory.
fourNum *strToFourNum(const char *text) {
    if (text == nullptr) {
        return nullptr;
    }
    char *copy = strdup(text);
    if (copy == nullptr) {
        return nullptr;
    }
    int count = 0;
    char **words = splitString(copy, ':', &count);
    fourNum *rec = nullptr;
    // Fields past the fourth are ignored, and a field that is not a number reads as 0 instead of
    // failing.
    if (words != nullptr && count >= 4) {
        rec = static_cast<fourNum *>(std::calloc(1, sizeof(fourNum)));
        if (rec != nullptr) {
            rec->first = std::atol(words[0]);
            rec->second = std::atoi(words[1]);
            rec->third = std::atol(words[2]);
            rec->fourth = std::atoi(words[3]);
        }
    }
    // Both blocks are freed only now, after the numbers have been read from the words; this also
    // covers the paths where no record was made.
    std::free(words);
    std::free(copy);
    return rec;
}
