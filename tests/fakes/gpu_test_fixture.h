// Test tool: builds GPU allocations out of heap pieces, as the decoders do,
// so that the library's own free routines can release them.
#pragma once

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "batchlib/records/gpu_alloc.h"
#include "batchlib/records/id_lists.h"

namespace gpufix {

// Assembles gpuAlloc trees from calloc, malloc, realloc and strdup pieces, the leaves made by gpu
// and basic and then hung under tasks, hosts and an allocation. Zeroed structures leave unset
// pointers null and counts at zero, which the growing and freeing steps rely on. A host has to be
// filled before its tasks, since that step creates the task array. The finished tree is released
// as a whole through freeAlloc.
inline void addPairs(std::int32_t *count, keyVal **kvs,
                     std::initializer_list<std::pair<const char *, const char *>> pairs) {
    for (const auto &p : pairs) {
        appendKeyValue(kvs, count, p.first, p.second);
    }
}

// Basic data; bits is the NVLink connectivity ("1011"), empty for none.
inline gpuBasicData *basic(const char *model, int mtotal, int major, int minor, const char *socket,
                           const std::string &bits = "") {
    auto *b = static_cast<gpuBasicData *>(std::calloc(1, sizeof(gpuBasicData)));
    b->model = model != nullptr ? strdup(model) : nullptr;
    b->socketid = socket != nullptr ? strdup(socket) : nullptr;
    b->mtotal = mtotal;
    b->major_factor = major;
    b->minor_factor = minor;
    b->avail_mem = 1000;
    b->rsv_mem = 10;
    b->gFlag = 7;
    if (!bits.empty()) {
        // Rounds up to whole 32-bit words: 4 characters need (4 + 31) / 32 = 1 word, 33 need 2.
        int words = static_cast<int>((bits.size() + 31) / 32);
        b->nvbits.mask = static_cast<std::int32_t *>(std::calloc(words, sizeof(std::int32_t)));
        b->nvbits.num_seg = words;
        b->nvbits.ngpus = static_cast<int>(bits.size());
        for (std::size_t i = 0; i < bits.size(); i++) {
            if (bits[i] == '1') {
                // Character i becomes bit i, lowest bit first: "1011" sets bits 0, 2 and 3, a mask
                // of 13.
                b->nvbits.mask[i / 32] |= static_cast<std::int32_t>(1u << (i % 32));
            }
        }
    }
    return b;
}

inline gpuData *gpu(int id, gpuBasicData *b = nullptr) {
    auto *g = static_cast<gpuData *>(std::calloc(1, sizeof(gpuData)));
    g->id = id;
    g->bdata = b;
    return g;
}

// Live data with one job of each kind and one slice entry.
inline gpuExtData *ext() {
    auto *e = static_cast<gpuExtData *>(std::calloc(1, sizeof(gpuExtData)));
    e->temp = 55;
    e->ut = 0.5f;
    std::strcpy(e->status, "ok");
    std::strcpy(e->error, "none");
    auto ids = [](std::int32_t *n, std::int64_t **a, std::int64_t v) {
        *a = static_cast<std::int64_t *>(std::malloc(sizeof(std::int64_t)));
        (*a)[0] = v;
        *n = 1;
    };
    ids(&e->numRUN, &e->runJobIDs, 101);
    ids(&e->numSUSP, &e->suspJobIDs, 102);
    ids(&e->numPEND, &e->pendJobIDs, 103);
    e->migJobInfo = static_cast<gpuMigJobInfo *>(std::calloc(1, sizeof(gpuMigJobInfo)));
    e->numMigs = 1;
    ids(&e->migJobInfo[0].numRUN, &e->migJobInfo[0].runJobIDs, 104);
    return e;
}

inline gpuAlloc *alloc(int hosts) {
    auto *a = static_cast<gpuAlloc *>(std::calloc(1, sizeof(gpuAlloc)));
    a->num_hosts = hosts;
    a->hData = static_cast<gpuJobHostData *>(std::calloc(hosts, sizeof(gpuJobHostData)));
    return a;
}

inline void host(gpuJobHostData *h, const char *name, int memrsv, int ntask, int ngpus) {
    h->hostname = strdup(name);
    h->memrsv = memrsv;
    h->ngpus = ngpus;
    h->num_task = ntask;
    h->tdata = static_cast<gpuJobTaskData *>(std::calloc(ntask, sizeof(gpuJobTaskData)));
}

// Stores the pointers themselves, so a gpuData belongs in one task only.
inline void task(gpuJobTaskData *t, int taskid, std::initializer_list<gpuData *> gpus) {
    t->taskid = taskid;
    t->ngpus = static_cast<int>(gpus.size());
    // Asks for at least one slot, because calloc of zero elements may return null or not,
    // depending on the library.
    t->gdata =
        static_cast<gpuData **>(std::calloc(gpus.size() > 0 ? gpus.size() : 1, sizeof(gpuData *)));
    int j = 0;
    for (gpuData *g : gpus) {
        t->gdata[j++] = g;
    }
}

inline void addMig(gpuJobTaskData *t, int gpuId, gpuBasicData *b) {
    // The first call passes a null migs, for which realloc acts as malloc. The array may move on
    // each call, so pointers to earlier entries do not stay valid.
    t->migs = static_cast<gpuMigAlloc *>(
        std::realloc(t->migs, sizeof(gpuMigAlloc) * static_cast<std::size_t>(t->numMigs + 1)));
    gpuMigAlloc &m = t->migs[t->numMigs++];
    m = gpuMigAlloc{gpuId, 1, 3, 2, 4, 5, 2048, b};
}

inline void freeAlloc(gpuAlloc *a) {
    // The members go first, as they are reached through a; the structure itself came from alloc
    // and is freed here.
    freeGpuAlloc(a);
    std::free(a);
}

// The one-host allocation of the documented example: hostA with 1024 KB
// reserved, task 0 on GPUs 0 and 1, task 1 on GPU 2, all of model M with
// 16384 MB.
inline gpuAlloc *exampleAlloc() {
    gpuAlloc *a = alloc(1);
    // The counts are given by hand: 2 task slots, and 3 GPUs for the 2 + 1 that the tasks below
    // hold.
    host(&a->hData[0], "hostA", 1024, 2, 3);
    task(&a->hData[0].tdata[0], 0,
         {gpu(0, basic("M", 16384, 7, 5, "s0")), gpu(1, basic("M", 16384, 7, 5, "s0"))});
    task(&a->hData[0].tdata[1], 1, {gpu(2, basic("M", 16384, 7, 5, "s1"))});
    return a;
}

}  // namespace gpufix
