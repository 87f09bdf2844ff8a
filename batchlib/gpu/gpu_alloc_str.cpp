// GPU allocation strings (which GPUs each task got, and per GPU its model,
// factor, socket and NVLink connectivity), the JOB_GPU_ALLOC message, and
// their place in the job's per-host GPU usage records.
#include "batchlib/gpu/gpu_alloc_str.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "baselib/comm/host_service.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/gpu/gpu_alloc_compat.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"

// Writer table of one value string.  Positions are ordered so the output is
// stable; readers do not depend on the order.
struct gpuAllocValueTab {
    // value text -> host position -> GPUs {ID, connectivity text}
    std::map<std::string, std::map<int, std::vector<std::pair<int, std::string>>>> values;
    // "ID@pos" of the GPUs already recorded (used in the fifth table only)
    std::set<std::string> seen;
};

namespace {

static const char *const slotNames[GPU_ALLOC_SLOTS] = {
    "GPU_ALLOC", "GPU_MODELS", "GPU_FACTORS", "GPU_SOCKETS", "GPU_NVLINK",
};

constexpr int TAB_MODELS = 0;
constexpr int TAB_FACTORS = 1;
constexpr int TAB_SOCKETS = 2;
constexpr int TAB_NVLINK = 3;
constexpr int TAB_SEEN = 4;
constexpr int TAB_COUNT = 5;

bool gpuLogOn() {
    return logClassFlags[LC2_GPU] != 0;
}

void logCallocFailed(const char *routine, const char *member) {
    logMessage(LOG_ERR, "%s: %s() failed, %s.", routine, "calloc", member);
}

// The host's HOST_NVIDIA_CNT, or -1.
int nvidiaCount(const gpuJobHostData *host) {
    char *value = nullptr;
    if (findKeyValue(host->kvs, host->numkvs, "HOST_NVIDIA_CNT", &value) != 0 || value == nullptr) {
        return -1;
    }
    return std::atoi(value);
}

// The ID as written: IDs from N on are numbered from 0 again.
int loweredId(int id, int n) {
    return n > 0 && id >= n ? id - n : id;
}

// Records one GPU under the ID it is written with.
int saveGpu(gpuAllocValueTab **tables, int pos, int id, const gpuData *gpu) {
    std::string key = std::to_string(id) + "@" + std::to_string(pos);
    if (!tables[TAB_SEEN]->seen.insert(key).second) {
        return 0;
    }
    const gpuBasicData *b = gpu->bdata;
    if (b == nullptr) {
        return -1;
    }
    if (b->model != nullptr) {
        std::string v = std::string(b->model) + "-" + std::to_string(b->mtotal);
        tables[TAB_MODELS]->values[v][pos].emplace_back(id, "");
    }
    if (b->major_factor != 0) {
        std::string v = std::to_string(b->major_factor) + "." + std::to_string(b->minor_factor);
        tables[TAB_FACTORS]->values[v][pos].emplace_back(id, "");
    }
    if (b->socketid != nullptr) {
        tables[TAB_SOCKETS]->values[b->socketid][pos].emplace_back(id, "");
    }
    if (b->nvbits.ngpus != 0) {
        char *bits = nullptr;
        if (encodeNvlinkStringForGPU(&b->nvbits, &bits) != 0) {
            return -1;
        }
        tables[TAB_NVLINK]->values[""][pos].emplace_back(id, bits != nullptr ? bits : "");
        std::free(bits);
    }
    return 0;
}

// A new string or null.
char *gpuAllocStrHeapText(const std::string &s) {
    return strdup(s.c_str());
}

// Writes the strings of alloc; with lower set, IDs are lowered by each
// host's HOST_NVIDIA_CNT as they are written.  The allocation is not changed.
int writeStrings(char ***slots, const gpuAlloc *alloc, int mode, const char *cluster, bool lower) {
    if (slots == nullptr || alloc == nullptr || (alloc->allocFlags & GPU_ALLOC_NO_TEXT_MASK)) {
        return -1;
    }
    if (allocGpuAllocStrings(slots, "generateGPUPersistAllocString") != 0) {
        return -2;
    }
    bool all = mode != GPU_PERSIST_IDS_ONLY;
    gpuAllocValueTab tabs[TAB_COUNT];
    gpuAllocValueTab *tables[TAB_COUNT] = {&tabs[0], &tabs[1], &tabs[2], &tabs[3], &tabs[4]};
    std::string ids;
    bool ok = true;
    for (int p = 0; ok && alloc->hData != nullptr && p < alloc->num_hosts; p++) {
        const gpuJobHostData *host = &alloc->hData[p];
        int n = lower ? nvidiaCount(host) : -1;
        const char *name = host->hostname != nullptr ? host->hostname : "";
        ids += name;
        if (cluster != nullptr && std::strchr(name, '@') == nullptr) {
            ids += std::string("@") + cluster + "{" + std::to_string(host->memrsv) + ":";
        } else {
            ids += "{" + std::to_string(host->memrsv);
        }
        for (int t = 0; ok && host->tdata != nullptr && t < host->num_task; t++) {
            const gpuJobTaskData *task = &host->tdata[t];
            ids += "[" + std::to_string(task->taskid) + ":";
            bool first = true;
            for (int j = 0; ok && task->gdata != nullptr && j < task->ngpus; j++) {
                const gpuData *gpu = task->gdata[j];
                if (gpu == nullptr) {
                    continue;
                }
                int id = loweredId(gpu->id, n);
                ids += (first ? "" : ",") + std::to_string(id);
                first = false;
                if (all && saveGpu(tables, p, id, gpu) != 0) {
                    ok = false;
                }
            }
            ids += "]";
        }
        ids += "}";
    }
    if (ok) {
        (*slots)[GPU_SLOT_ALLOC] = gpuAllocStrHeapText(ids);
        ok = (*slots)[GPU_SLOT_ALLOC] != nullptr;
    }
    for (int s = GPU_SLOT_MODELS; ok && all && s <= GPU_SLOT_NVLINK; s++) {
        const gpuAllocValueTab *tab = tables[s - 1];
        if (!tab->values.empty()) {
            ok =
                generateGPUAllocStringFromTab(&(*slots)[s], tab, s == GPU_SLOT_NVLINK ? 2 : 1) == 0;
        }
    }
    if (!ok) {
        freeGpuAllocStrings(slots);
        return -2;
    }
    return 0;
}

char *convertToMsg(char ***slots, const gpuAlloc *alloc, const char *jobIdText, const char *cluster,
                   bool lower) {
    if (slots == nullptr || alloc == nullptr || alloc->num_hosts <= 0) {
        return nullptr;
    }
    if (writeStrings(slots, alloc, 2, cluster, lower) != 0) {
        if (gpuLogOn()) {
            logMessage(LOG_DEBUG, "%s: Generate GPU ALLOC IDs string failure for job <%s>",
                       "convertGPUAlloc2Msg", jobIdText != nullptr ? jobIdText : "");
        }
        freeGpuAllocStrings(slots);
        return nullptr;
    }
    dumpGpuAllocStrings(*slots);
    char *msg = encodeGPULogMessage(*slots);
    freeGpuAllocStrings(slots);
    return msg;
}

// A full copy of the allocation (flags, slices and pairs included) whose GPU
// IDs are lowered by each host's HOST_NVIDIA_CNT, or null.
gpuAlloc *loweredCopy(const gpuAlloc *src) {
    auto *a = static_cast<gpuAlloc *>(std::calloc(1, sizeof(gpuAlloc)));
    if (a == nullptr) {
        return nullptr;
    }
    bool ok = true;
    auto copyPairs = [&ok](std::int32_t *dn, keyVal **dk, int n, const keyVal *k) {
        if (ok && k != nullptr && n > 0) {
            *dk = copyKeyValuePair(k, n);
            ok = *dk != nullptr;
            if (ok) {
                *dn = n;
            }
        }
    };
    a->allocFlags = src->allocFlags;
    copyPairs(&a->numkvs, &a->kvs, src->numkvs, src->kvs);
    if (ok && src->hData != nullptr && src->num_hosts > 0) {
        a->hData =
            static_cast<gpuJobHostData *>(std::calloc(src->num_hosts, sizeof(gpuJobHostData)));
        ok = a->hData != nullptr;
        if (ok) {
            a->num_hosts = src->num_hosts;
        }
    }
    for (int h = 0; ok && a->hData != nullptr && h < a->num_hosts; h++) {
        const gpuJobHostData *sh = &src->hData[h];
        gpuJobHostData *dh = &a->hData[h];
        int n = nvidiaCount(sh);
        dh->hostname = sh->hostname != nullptr ? strdup(sh->hostname) : nullptr;
        ok = sh->hostname == nullptr || dh->hostname != nullptr;
        dh->flag = sh->flag;
        dh->ngpus = sh->ngpus;
        dh->memrsv = sh->memrsv;
        copyPairs(&dh->numkvs, &dh->kvs, sh->numkvs, sh->kvs);
        if (ok && sh->tdata != nullptr && sh->num_task > 0) {
            dh->tdata =
                static_cast<gpuJobTaskData *>(std::calloc(sh->num_task, sizeof(gpuJobTaskData)));
            ok = dh->tdata != nullptr;
            if (ok) {
                dh->num_task = sh->num_task;
            }
        }
        for (int t = 0; ok && dh->tdata != nullptr && t < dh->num_task; t++) {
            const gpuJobTaskData *st = &sh->tdata[t];
            gpuJobTaskData *dt = &dh->tdata[t];
            dt->taskid = st->taskid;
            copyPairs(&dt->numkvs, &dt->kvs, st->numkvs, st->kvs);
            if (ok && st->gdata != nullptr && st->ngpus > 0) {
                dt->gdata = static_cast<gpuData **>(std::calloc(st->ngpus, sizeof(gpuData *)));
                ok = dt->gdata != nullptr;
                if (ok) {
                    dt->ngpus = st->ngpus;
                }
            }
            for (int j = 0; ok && dt->gdata != nullptr && j < dt->ngpus; j++) {
                if (st->gdata[j] == nullptr) {
                    continue;
                }
                auto *g = static_cast<gpuData *>(std::calloc(1, sizeof(gpuData)));
                ok = g != nullptr && copyGPUData(g, st->gdata[j]) == 0;
                if (!ok) {
                    std::free(g);
                    break;
                }
                g->ref = 0;
                g->id = loweredId(g->id, n);
                dt->gdata[j] = g;
            }
            if (ok && st->migs != nullptr && st->numMigs > 0) {
                dt->migs =
                    static_cast<gpuMigAlloc *>(std::calloc(st->numMigs, sizeof(gpuMigAlloc)));
                ok = dt->migs != nullptr;
                if (ok) {
                    dt->numMigs = st->numMigs;
                }
            }
            for (int k = 0; ok && dt->migs != nullptr && k < dt->numMigs; k++) {
                dt->migs[k] = st->migs[k];
                dt->migs[k].bdata = nullptr;
                if (st->migs[k].bdata != nullptr) {
                    dt->migs[k].bdata = copyGpuBasicData(st->migs[k].bdata);
                    ok = dt->migs[k].bdata != nullptr;
                }
            }
        }
    }
    if (!ok) {
        freeGpuAlloc(a);
        std::free(a);
        return nullptr;
    }
    return a;
}

using Segments = std::vector<gpuAllocSegment>;

// Splits a copy of text into owned segments; false on a format or memory
// failure.
bool split(const std::string &text, int kind, Segments *out) {
    std::string work = text;
    gpuAllocSegment *segs = nullptr;
    int count = 0;
    if (parseGPUAllocSegment(work.data(), kind, &segs, &count) != 0) {
        return false;
    }
    out->assign(segs, segs + count);
    std::free(segs);
    return true;
}

void freeSegments(Segments *segs) {
    for (gpuAllocSegment &s : *segs) {
        std::free(s.prefix);
        std::free(s.content);
    }
    segs->clear();
}

// Owns the segments of one split for the length of a scope.
struct SegmentList {
    Segments segs;
    ~SegmentList() { freeSegments(&segs); }
};

// The GPU ID texts of a "a,b,c" list (empty items are no IDs).
bool gpuIdTexts(const char *content, std::vector<std::string> *ids) {
    SegmentList items;
    if (!split(content != nullptr ? content : "", 3, &items.segs)) {
        return false;
    }
    for (const gpuAllocSegment &s : items.segs) {
        if (s.content != nullptr && s.content[0] != '\0') {
            ids->emplace_back(s.content);
        }
    }
    return true;
}

gpuData *lookupGpu(hTab *table, const std::string &key) {
    hEnt *ent = h_getEnt_(table, key.c_str());
    return ent != nullptr ? static_cast<gpuData *>(ent->data) : nullptr;
}

bool ensureBasic(gpuData *gpu, const char *reader) {
    if (gpu->bdata == nullptr) {
        gpu->bdata = static_cast<gpuBasicData *>(std::calloc(1, sizeof(gpuBasicData)));
        if (gpu->bdata == nullptr) {
            logCallocFailed(reader, "bdata");
            return false;
        }
    }
    return true;
}

enum class ValueKind { Model, Factor, Socket };

// The shared reader of GPU_MODELS, GPU_FACTORS and GPU_SOCKETS.
int decodeValueString(const char *text, int pos, hTab *table, ValueKind kind, const char *reader) {
    if (text == nullptr || table == nullptr) {
        return text == nullptr ? 0 : -1;
    }
    SegmentList values;
    if (!split(text, 1, &values.segs)) {
        return -1;
    }
    for (const gpuAllocSegment &value : values.segs) {
        if (value.prefix == nullptr && kind != ValueKind::Socket) {
            return -1;
        }
        std::string valueText = value.prefix != nullptr ? value.prefix : "";
        SegmentList refs;
        if (!split(value.content != nullptr ? value.content : "", 2, &refs.segs)) {
            return -1;
        }
        for (const gpuAllocSegment &ref : refs.segs) {
            if (ref.prefix == nullptr) {
                return -1;
            }
            if (pos != -1 && std::atoi(ref.prefix) != pos) {
                continue;
            }
            std::vector<std::string> ids;
            if (!gpuIdTexts(ref.content, &ids)) {
                return -1;
            }
            for (const std::string &id : ids) {
                gpuData *gpu = lookupGpu(table, id + "@" + ref.prefix);
                if (gpu == nullptr || !ensureBasic(gpu, reader)) {
                    return -1;
                }
                gpuBasicData *b = gpu->bdata;
                if (kind == ValueKind::Model) {
                    // The writer puts "-" and the total memory after the model,
                    // so the last "-" ends the model name.
                    std::size_t dash = valueText.rfind('-');
                    std::string model = valueText.substr(0, dash);
                    b->mtotal =
                        dash == std::string::npos ? 0 : std::atoi(valueText.c_str() + dash + 1);
                    if (b->model == nullptr && (b->model = gpuAllocStrHeapText(model)) == nullptr) {
                        return -1;
                    }
                } else if (kind == ValueKind::Factor) {
                    std::size_t dot = valueText.find('.');
                    b->major_factor = std::atoi(valueText.c_str());
                    b->minor_factor =
                        dot == std::string::npos ? 0 : std::atoi(valueText.c_str() + dot + 1);
                } else if (b->socketid == nullptr &&
                           (b->socketid = gpuAllocStrHeapText(valueText)) == nullptr) {
                    return -1;
                }
            }
            if (pos != -1) {
                break;  // the rest of this value belongs to other hosts
            }
        }
    }
    return 0;
}

}  // namespace

// ---- Slots ----

const char *gpuAllocSlotName(int slot) {
    return slot >= 0 && slot < GPU_ALLOC_SLOTS ? slotNames[slot] : nullptr;
}

int allocGpuAllocStrings(char ***slots, const char *caller) {
    if (slots == nullptr) {
        return -1;
    }
    *slots = static_cast<char **>(std::calloc(GPU_ALLOC_SLOTS, sizeof(char *)));
    if (*slots == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", caller != nullptr ? caller : "", "calloc");
        return -1;
    }
    return 0;
}

int freeGpuAllocStrings(char ***slots) {
    if (slots == nullptr || *slots == nullptr) {
        return 0;
    }
    for (int i = 0; i < GPU_ALLOC_SLOTS; i++) {
        std::free((*slots)[i]);
    }
    std::free(*slots);
    *slots = nullptr;
    return 0;
}

void dumpGpuAllocStrings(char **slots) {
    if (slots == nullptr) {
        return;
    }
    for (int i = 0; i < GPU_ALLOC_SLOTS; i++) {
        logMessage(LOG_DEBUG2, "[%s: %s]", slotNames[i], slots[i] != nullptr ? slots[i] : "-");
    }
}

// ---- Writing ----

int generateGPUPersistAllocString(char ***slots, const gpuAlloc *alloc, int mode,
                                  const char *cluster) {
    return writeStrings(slots, alloc, mode, cluster, true);
}

int generateGPUAllocStringFromTab(char **slot, const gpuAllocValueTab *table, int wrapping) {
    if (slot == nullptr || table == nullptr) {
        return -1;
    }
    std::string out = *slot != nullptr ? *slot : "";
    for (const auto &[value, hosts] : table->values) {
        if (wrapping == 1) {
            out += value + "{";
        }
        for (const auto &[pos, gpus] : hosts) {
            if (gpus.empty()) {
                continue;
            }
            out += std::to_string(pos) + "[";
            for (std::size_t i = 0; i < gpus.size(); i++) {
                out += (i > 0 ? "," : "") + std::to_string(gpus[i].first);
                if (!gpus[i].second.empty()) {
                    out += "#" + gpus[i].second;
                }
            }
            out += "]";
        }
        if (wrapping == 1) {
            out += "}";
        }
    }
    char *text = gpuAllocStrHeapText(out);
    if (text == nullptr) {
        return -1;
    }
    std::free(*slot);
    *slot = text;
    return 0;
}

int saveGPUAllocTmpInfo(gpuAllocValueTab **tables, int, int, int pos, const gpuData *gpu) {
    // Each host's lists grow with the GPUs recorded, whatever its ngpus says.
    if (tables == nullptr || gpu == nullptr) {
        return -1;
    }
    for (int i = 0; i < TAB_COUNT; i++) {
        if (tables[i] == nullptr) {
            return -1;
        }
    }
    return saveGpu(tables, pos, gpu->id, gpu);
}

int encodeNvlinkStringForGPU(const nvlink *nv, char **text) {
    if (text == nullptr) {
        return -1;
    }
    *text = nullptr;
    if (nv == nullptr || nv->ngpus <= 0 || nv->num_seg <= 0 || nv->mask == nullptr) {
        return 0;
    }
    int size = 32;
    // No more bits than the mask holds.
    long long bits = std::min<long long>(nv->ngpus, 32LL * nv->num_seg);
    for (long long i = 0; i < bits; i++) {
        std::uint32_t word = static_cast<std::uint32_t>(nv->mask[i / 32]);
        const char *piece = (word >> (i % 32)) & 1u ? "1" : "0";
        if (addGPUPersistAllocString(text, &size, piece, 1, "encodeNvlinkStringForGPU") != 0) {
            std::free(*text);
            *text = nullptr;
            return -1;
        }
    }
    return 0;
}

int addGPUPersistAllocString(char **text, int *size, const char *piece, int len,
                             const char *caller) {
    if (text == nullptr || size == nullptr || piece == nullptr || len < 0 || *size <= 0) {
        return -1;
    }
    if (*text == nullptr) {
        *text = static_cast<char *>(std::calloc(*size, 1));
        if (*text == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed, %s.", "addGPUPersistAllocString", "calloc",
                       caller != nullptr ? caller : "");
            return -1;
        }
    }
    int cur = static_cast<int>(std::strlen(*text));
    if (len + cur >= *size) {
        int grown = len + cur + 512;
        char *bigger = static_cast<char *>(std::realloc(*text, grown));
        if (bigger == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed, %s.", "addGPUPersistAllocString", "realloc",
                       caller != nullptr ? caller : "");
            return -1;
        }
        *text = bigger;
        *size = grown;
    }
    std::memcpy(*text + cur, piece, static_cast<std::size_t>(len));
    (*text)[cur + len] = '\0';
    return 0;
}

// ---- Reading ----

int parseGPUAllocSegment(char *text, int kind, gpuAllocSegment **segs, int *count) {
    if (segs == nullptr || count == nullptr) {
        return -1;
    }
    *segs = nullptr;
    *count = 0;
    if (text == nullptr) {
        return 0;
    }
    static const char openers[] = {'{', '[', ':'};
    static const char closers[] = {'}', ']', ','};
    if (kind < 1 || kind > 3) {
        return -1;
    }
    char open = openers[kind - 1];
    char close = closers[kind - 1];
    int n = 0;
    const char *last = text;
    for (const char *p = text; *p != '\0'; p++) {
        if (*p == close) {
            n++;
            last = p + 1;
        }
    }
    if (*last != '\0') {
        n++;
    }
    if (n == 0) {
        return 0;
    }
    auto *out = static_cast<gpuAllocSegment *>(std::calloc(n, sizeof(gpuAllocSegment)));
    if (out == nullptr) {
        logCallocFailed("parseGPUAllocSegment", "prefix");
        return -1;
    }
    char *cur = text;
    int found = 0;
    while (found < n && *cur != '\0') {
        char *end = std::strchr(cur, close);
        char *next = end != nullptr ? end + 1 : cur + std::strlen(cur);
        if (end != nullptr) {
            *end = '\0';  // cut in place
        }
        char *opener = std::strchr(cur, open);
        gpuAllocSegment &seg = out[found];
        if (opener != nullptr) {
            *opener = '\0';
            seg.prefix = strdup(cur);
            seg.content = strdup(opener + 1);
            if (seg.prefix == nullptr) {
                logCallocFailed("parseGPUAllocSegment", "prefix");
            }
        } else {
            seg.content = strdup(cur);
        }
        if (seg.content == nullptr || (opener != nullptr && seg.prefix == nullptr)) {
            if (seg.content == nullptr) {
                logCallocFailed("parseGPUAllocSegment", "content");
            }
            freeGPUAllocSegments(out, found + 1);
            return -1;
        }
        found++;
        cur = next;
    }
    if (found < n) {
        freeGPUAllocSegments(out, found);
        return -1;
    }
    *segs = out;
    *count = n;
    return 0;
}

void freeGPUAllocSegments(gpuAllocSegment *segs, int count) {
    if (segs == nullptr) {
        return;
    }
    for (int i = 0; i < count; i++) {
        std::free(segs[i].prefix);
        std::free(segs[i].content);
    }
    std::free(segs);
}

gpuData *addGPU2JobAlloc(int pos, int id, hTab *table) {
    if (table == nullptr) {
        return nullptr;
    }
    std::string key = std::to_string(id) + "@" + std::to_string(pos);
    int isNew = 0;
    hEnt *ent = h_addEnt_(table, key.c_str(), &isNew);
    if (ent == nullptr) {
        return nullptr;
    }
    if (!isNew && ent->data != nullptr) {
        auto *gpu = static_cast<gpuData *>(ent->data);
        gpu->ref++;
        return gpu;
    }
    auto *gpu = static_cast<gpuData *>(std::calloc(1, sizeof(gpuData)));
    if (gpu == nullptr) {
        logCallocFailed("addGPU2JobAlloc", "gdata");
        h_removeEntKeepData_(table, ent);
        return nullptr;
    }
    gpu->id = id;
    gpu->ref = 1;
    ent->data = gpu;
    return gpu;
}

int decodeGPUAllocString(const char *text, gpuAlloc *alloc, const char *hostFilter,
                         int *filteredPos, hTab *table) {
    if (filteredPos != nullptr) {
        *filteredPos = -1;
    }
    if (text == nullptr || alloc == nullptr || table == nullptr) {
        return -1;
    }
    SegmentList hosts;
    if (!split(text, 1, &hosts.segs)) {
        return -1;
    }
    if (alloc->hData == nullptr) {
        int n = hostFilter != nullptr ? 1 : static_cast<int>(hosts.segs.size());
        if (n > 0) {
            alloc->hData = static_cast<gpuJobHostData *>(std::calloc(n, sizeof(gpuJobHostData)));
            if (alloc->hData == nullptr) {
                logCallocFailed("decodeGPUAllocString", "hData");
                return -1;
            }
        }
        alloc->num_hosts = n;
    }
    std::string filter;
    if (hostFilter != nullptr) {
        filter = hostFilter;
        cutDomain_(filter.data());
        filter.resize(std::strlen(filter.c_str()));
    }
    int next = 0;
    for (int p = 0; p < static_cast<int>(hosts.segs.size()); p++) {
        const gpuAllocSegment &seg = hosts.segs[p];
        if (seg.prefix == nullptr || seg.prefix[0] == '\0') {
            return -1;  // a host part needs a name
        }
        if (hostFilter != nullptr) {
            std::string name = seg.prefix;
            cutDomain_(name.data());
            if (std::strcmp(name.c_str(), filter.c_str()) != 0) {
                continue;
            }
        }
        if (next >= alloc->num_hosts) {
            return -1;
        }
        gpuJobHostData *host = &alloc->hData[next++];
        SegmentList tasks;
        if (!split(seg.content != nullptr ? seg.content : "", 2, &tasks.segs)) {
            return -1;
        }
        host->hostname = strdup(seg.prefix);
        if (host->hostname == nullptr) {
            return -1;
        }
        // A host without tasks is written as its reserved memory alone.
        bool noTasks = tasks.segs.empty() || tasks.segs[0].prefix == nullptr;
        if (noTasks) {
            host->memrsv = seg.content != nullptr ? std::atoi(seg.content) : 0;
        } else {
            host->memrsv = std::atoi(tasks.segs[0].prefix);
            host->tdata = static_cast<gpuJobTaskData *>(
                std::calloc(tasks.segs.size(), sizeof(gpuJobTaskData)));
            if (host->tdata == nullptr) {
                logCallocFailed("decodeGPUAllocString", "tData");
                return -1;
            }
            host->num_task = static_cast<int>(tasks.segs.size());
        }
        int before = table->count;
        for (int t = 0; !noTasks && t < host->num_task; t++) {
            gpuJobTaskData *task = &host->tdata[t];
            SegmentList items;
            const char *content = tasks.segs[t].content;
            if (!split(content != nullptr ? content : "", 3, &items.segs)) {
                return -1;
            }
            if (!items.segs.empty() && items.segs[0].prefix != nullptr) {
                task->taskid = std::atoi(items.segs[0].prefix);
            }
            std::vector<int> ids;
            for (const gpuAllocSegment &item : items.segs) {
                if (item.content != nullptr && item.content[0] != '\0') {
                    ids.push_back(std::atoi(item.content));
                }
            }
            if (ids.empty()) {
                continue;
            }
            task->gdata = static_cast<gpuData **>(std::calloc(ids.size(), sizeof(gpuData *)));
            if (task->gdata == nullptr) {
                logCallocFailed("decodeGPUAllocString", "gdata");
                return -1;
            }
            task->ngpus = static_cast<int>(ids.size());
            for (std::size_t j = 0; j < ids.size(); j++) {
                task->gdata[j] = addGPU2JobAlloc(p, ids[j], table);
                if (task->gdata[j] == nullptr) {
                    return -1;
                }
            }
        }
        host->ngpus = table->count - before;
        if (hostFilter != nullptr) {
            if (filteredPos != nullptr) {
                *filteredPos = p;
            }
            break;
        }
    }
    return 0;
}

int decodeGPUModelString(const char *text, int pos, hTab *table) {
    return decodeValueString(text, pos, table, ValueKind::Model, "decodeGPUModelString");
}

int decodeGPUFactorString(const char *text, int pos, hTab *table) {
    return decodeValueString(text, pos, table, ValueKind::Factor, "decodeGPUFactorString");
}

int decodeGPUSocketString(const char *text, int pos, hTab *table) {
    return decodeValueString(text, pos, table, ValueKind::Socket, "decodeGPUSocketString");
}

int parseGPUNvlinkString(const char *item, int *id, char **nvinfo) {
    if (item == nullptr || id == nullptr || nvinfo == nullptr) {
        return -1;
    }
    const char *hash = std::strchr(item, '#');
    *id = std::atoi(item);
    *nvinfo = strdup(hash != nullptr ? hash + 1 : "");
    if (*nvinfo == nullptr) {
        logCallocFailed("parseGPUNvlinkString", "nvinfo");
        return -1;
    }
    return 0;
}

int decodeGPUNVLinkString(const char *text, int pos, hTab *table) {
    if (text == nullptr) {
        return 0;
    }
    if (table == nullptr) {
        return -1;
    }
    SegmentList refs;
    if (!split(text, 2, &refs.segs)) {
        return -1;
    }
    for (const gpuAllocSegment &ref : refs.segs) {
        if (ref.prefix == nullptr) {
            return -1;
        }
        if (pos != -1 && std::atoi(ref.prefix) != pos) {
            continue;
        }
        std::vector<std::string> items;
        if (!gpuIdTexts(ref.content, &items)) {
            return -1;
        }
        for (const std::string &item : items) {
            int id = 0;
            char *bits = nullptr;
            if (parseGPUNvlinkString(item.c_str(), &id, &bits) != 0) {
                return -1;
            }
            std::string bitText = bits;
            std::free(bits);
            gpuData *gpu = lookupGpu(table, std::to_string(id) + "@" + ref.prefix);
            if (gpu == nullptr) {
                return -1;
            }
            if (gpu->bdata != nullptr && gpu->bdata->nvbits.num_seg > 0) {
                continue;
            }
            if (!ensureBasic(gpu, "decodeGPUNVLinkString")) {
                return -1;
            }
            nvlink &nv = gpu->bdata->nvbits;
            int words = static_cast<int>((bitText.size() + 31) / 32);
            words = words < 1 ? 1 : words;
            nv.mask = static_cast<std::int32_t *>(std::calloc(words, sizeof(std::int32_t)));
            if (nv.mask == nullptr) {
                logCallocFailed("decodeGPUNVLinkString", "nvbits.mask");
                return -1;
            }
            nv.num_seg = words;
            for (std::size_t i = 0; i < bitText.size(); i++) {
                if (bitText[i] == '1') {
                    nv.mask[i / 32] = static_cast<std::int32_t>(
                        static_cast<std::uint32_t>(nv.mask[i / 32]) | (1u << (i % 32)));
                }
            }
            nv.ngpus = static_cast<int>(bitText.size());
        }
        if (pos != -1) {
            break;
        }
    }
    return 0;
}

int parseGPUPersistAllocString(char **slots, gpuAlloc *alloc, const char *hostFilter) {
    if (slots == nullptr || slots[GPU_SLOT_ALLOC] == nullptr || alloc == nullptr) {
        return -1;
    }
    if ((logClassMask & LC_TRACE) && gpuLogOn()) {
        logMessage(LOG_DEBUG, "%s: Entering ...", "parseGPUPersistAllocString");
        dumpGpuAllocStrings(slots);
    }
    hTab table{};
    h_initTab(&table, 11);
    int pos = -1;
    int rc = decodeGPUAllocString(slots[GPU_SLOT_ALLOC], alloc, hostFilter, &pos, &table);
    if (rc == 0) {
        rc = decodeGPUModelString(slots[GPU_SLOT_MODELS], pos, &table);
    }
    if (rc == 0) {
        rc = decodeGPUFactorString(slots[GPU_SLOT_FACTORS], pos, &table);
    }
    if (rc == 0) {
        rc = decodeGPUSocketString(slots[GPU_SLOT_SOCKETS], pos, &table);
    }
    if (rc == 0) {
        rc = decodeGPUNVLinkString(slots[GPU_SLOT_NVLINK], pos, &table);
    }
    // The records belong to the allocation.
    h_releaseTabKeepData_(&table);
    if (rc != 0) {
        enterGpuDataSection();
        freeGpuAlloc(alloc);
        std::free(alloc);
        leaveGpuDataSection();
        return -2;
    }
    return 0;
}

// ---- The message ----

char *encodeGPULogMessage(char **slots) {
    if (slots == nullptr) {
        return nullptr;
    }
    std::string msg;
    for (int i = 0; i < GPU_ALLOC_SLOTS; i++) {
        if (slots[i] != nullptr) {
            msg += std::string(slotNames[i]) + "=\"" + slots[i] + "\"";
        }
    }
    char *text = gpuAllocStrHeapText(msg);
    if (text == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", "encodeGPULogMessage", "malloc");
    }
    return text;
}

int decodeGPULogMessage(char ***slots, const char *message) {
    if (slots == nullptr || message == nullptr || *message == '\0') {
        return -1;
    }
    if (allocGpuAllocStrings(slots, "decodeGPULogMessage") != 0) {
        return -1;
    }
    std::string work = message;
    const char *cur = work.c_str();
    auto fail = [slots]() {
        freeGpuAllocStrings(slots);
        return -1;
    };
    while (true) {
        const char *eq = std::strchr(cur, '=');
        if (eq == nullptr) {
            return 0;
        }
        std::string key(cur, static_cast<std::size_t>(eq - cur));
        int slot = -1;
        for (int i = 0; i < GPU_ALLOC_SLOTS; i++) {
            if (key == slotNames[i]) {
                slot = i;
            }
        }
        if (slot < 0) {
            if (gpuLogOn()) {
                logMessage(LOG_DEBUG, "%s: GPU allocation message <%s> format error",
                           "decodeGPULogMessage", key.c_str());
            }
            return fail();
        }
        // The character after "=" is the opening quote.
        const char *value = eq[1] != '\0' ? eq + 2 : eq + 1;
        const char *close = std::strchr(value, '"');
        if (close == nullptr) {
            if (gpuLogOn()) {
                logMessage(LOG_DEBUG, "%s: fail to get the end of allocation string <%s>",
                           "decodeGPULogMessage", value);
            }
            return fail();
        }
        char *copy = strndup(value, static_cast<std::size_t>(close - value));
        if (copy == nullptr) {
            return fail();
        }
        std::free((*slots)[slot]);
        (*slots)[slot] = copy;
        cur = close + 1;
    }
}

char *convertGPUAlloc2Msg(char ***slots, const gpuAlloc *alloc, const char *jobIdText,
                          const char *cluster) {
    return convertToMsg(slots, alloc, jobIdText, cluster, true);
}

// ---- Usage records ----

int fillGPUAllocForPersistence(const char *host, int *count, gpuRusage **records,
                               const gpuAlloc *alloc, const char *jobIdText) {
    if (count == nullptr || records == nullptr) {
        return 0;
    }
    char *msg = nullptr;
    char *compat = nullptr;
    // Both texts come from one copy with lowered IDs, so they agree.
    if (alloc != nullptr) {
        gpuAlloc *copy = loweredCopy(alloc);
        if (copy != nullptr) {
            char **slots = nullptr;
            msg = convertToMsg(&slots, copy, jobIdText, nullptr, false);
            compat = generateGpuAllocCompat(copy);
            freeGpuAlloc(copy);
            std::free(copy);
        }
    }
    if (msg == nullptr && compat == nullptr) {
        return -1;
    }
    bool created = false;
    bool failed = false;
    if (*count <= 0 || *records == nullptr) {
        *records = static_cast<gpuRusage *>(std::calloc(1, sizeof(gpuRusage)));
        if (*records == nullptr || ((*records)->hostname = putstr_(host)) == nullptr) {
            std::free(*records);
            *records = nullptr;
            *count = 0;
            std::free(msg);
            std::free(compat);
            return -1;
        }
        *count = 1;
        created = true;
    }
    gpuRusage *first = &(*records)[0];
    if (compat != nullptr &&
        appendKeyValue(&first->kvs, &first->numkvs, "GPU_ALLOC_COMPAT", compat) != 0) {
        failed = true;
    }
    if (msg != nullptr && appendKeyValue(&first->kvs, &first->numkvs, "JOB_GPU_ALLOC", msg) != 0) {
        failed = true;
        if (gpuLogOn()) {
            logMessage(LOG_DEBUG,
                       "                        %s: Fail to add GPU allocation to key/val pair "
                       "for job <%s>",
                       "fillGPUAllocForPersistence", jobIdText != nullptr ? jobIdText : "");
        }
    }
    if (failed && created) {
        freeGRusageArray(records, count);
    }
    std::free(msg);
    std::free(compat);
    return failed ? -1 : 0;
}

int fillJobGpuAllocFromEventMsg(const char *message, jobInfoRec *job) {
    if (message == nullptr) {
        return 0;
    }
    if (job == nullptr) {
        return -1;
    }
    char id[JOBID_STR_LEN];
    jobIdToStrBuf(job->jobId, id);
    char **slots = nullptr;
    if (decodeGPULogMessage(&slots, message) != 0) {
        if (gpuLogOn()) {
            logMessage(LOG_DEBUG, "%s: fail to decode the GPU allocation message for job <%s>",
                       "fillJobGpuAllocFromEventMsg", id);
        }
        return -1;
    }
    auto *alloc = static_cast<gpuAlloc *>(std::calloc(1, sizeof(gpuAlloc)));
    if (alloc == nullptr) {
        freeGpuAllocStrings(&slots);
        return -1;
    }
    if (parseGPUPersistAllocString(slots, alloc, nullptr) != 0) {
        // A failing read (not a null argument) has already freed alloc.
        if (slots[GPU_SLOT_ALLOC] == nullptr) {
            std::free(alloc);
        }
        if (gpuLogOn()) {
            logMessage(LOG_DEBUG, "%s: fail to parse the GPU allocation strings for job <%s>",
                       "fillJobGpuAllocFromEventMsg", id);
        }
        freeGpuAllocStrings(&slots);
        return -1;
    }
    enterGpuDataSection();
    if (job->ext.gpuAlloc != nullptr) {
        freeGpuAlloc(job->ext.gpuAlloc);
        std::free(job->ext.gpuAlloc);
    }
    job->ext.gpuAlloc = alloc;
    leaveGpuDataSection();
    freeGpuAllocStrings(&slots);
    return 0;
}

int parsePersistenceLogToGPUAlloc(const gpuRusage *record, jobInfoRec *job) {
    if (record == nullptr) {
        return 0;
    }
    if (fillJobGpuAllocFromCompat(job, record->numkvs, record->kvs) == 0) {
        return 0;
    }
    for (int i = 0; record->kvs != nullptr && i < record->numkvs; i++) {
        if (record->kvs[i].key != nullptr &&
            std::strcmp(record->kvs[i].key, "JOB_GPU_ALLOC") == 0) {
            if (fillJobGpuAllocFromEventMsg(record->kvs[i].value, job) != 0) {
                if (gpuLogOn()) {
                    logMessage(LOG_DEBUG, "%s: fillJobGpuAllocFromEventMsg() failed ",
                               "parsePersistenceLogToGPUAlloc");
                }
                return -1;
            }
            return 0;
        }
    }
    if (gpuLogOn()) {
        char id[JOBID_STR_LEN];
        jobIdToStrBuf(job != nullptr ? job->jobId : 0, id);
        logMessage(LOG_DEBUG,
                   "%s: Not find JOB_GPU_ALLOC or GPU_ALLOC_COMPAT in gpuRusage kvs for job <%s>",
                   "parsePersistenceLogToGPUAlloc", id);
    }
    return -2;
}
