// Start-time estimates, job-array index ranges, host-file hosts, affinity
// entries and allocations, resource allocation entries and 64-bit limit
// arrays on the wire.
#include "batchlib/codec/job_pieces_xdr.h"

#include <cstdlib>

#include "baselib/runtime/block_pool.h"
#include "baselib/runtime/log.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"

// ---- Start-time estimate ----

void freeEstResults(estResults *est) {
    if (est == nullptr)
        return;
    poolFree(est->estJobAlloc);
    poolFree(est);
}

bool_t xdrJobEstResults_(XDR *xdrs, estResults **est, ZQVHeader *) {
    static const char *const fn = "xdr_jobInfoReply_estResults";
    if (xdrs == nullptr || est == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    const bool decoding = xdrs->x_op == XDR_DECODE;
    int has = decoding ? 0 : (*est != nullptr ? 1 : 0);
    if (!xdrInt_(xdrs, &has)) {
        logMessage(LOG_ERR, "%s: %s() failed, %s.", fn, "xdr_int", "hasEstResults");
        return FALSE;
    }
    if (decoding) {
        *est = static_cast<estResults *>(poolCalloc(1, sizeof(estResults)));
        if (*est == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed, %s.", fn, "tqc_calloc", "estResults");
            return FALSE;
        }
    }
    if (has != 1)
        return TRUE;
    estResults *e = *est;
    if (!xdrInt_(xdrs, &e->flag)) {
        logMessage(LOG_ERR, "%s: %s() failed, %s.", fn, "xdr_int", "flag");
        return FALSE;
    }
    if (!xdr_time_t(xdrs, &e->estJobStartTime)) {
        logMessage(LOG_ERR, "%s: %s() failed, %s.", fn, "xdr_time_t", "estJobStartTime");
        return FALSE;
    }
    if (!xdr_var_string2(xdrs, &e->estJobAlloc)) {
        logMessage(LOG_ERR, "%s: %s() failed, %s.", fn, "xdr_var_string", "estJobAlloc");
        return FALSE;
    }
    if (!xdr_time_t(xdrs, &e->estStartTime)) {
        logMessage(LOG_ERR, "%s: %s() failed, %s.", fn, "xdr_time_t", "estStartTime");
        return FALSE;
    }
    if (!xdr_time_t(xdrs, &e->estUpdateTime)) {
        logMessage(LOG_ERR, "%s: %s() failed, %s.", fn, "xdr_time_t", "estUpdateTime");
        return FALSE;
    }
    return TRUE;
}

// ---- Job-array index ranges ----

namespace {

bool_t xdrIntElem(XDR *xdrs, int *value, ZQVHeader *) {
    return xdrs->x_op == XDR_FREE ? TRUE : xdrInt_(xdrs, value);
}

bool_t xdrUShortElem(XDR *xdrs, std::uint16_t *value, ZQVHeader *) {
    return xdrs->x_op == XDR_FREE ? TRUE : xdr_u_short(xdrs, value);
}

void freeIndexArrays(jobArrayIndex *idx) {
    std::free(idx->indexRangeStart);
    std::free(idx->indexRangeEnd);
    std::free(idx->indexRangeStep);
    idx->indexRangeStart = nullptr;
    idx->indexRangeEnd = nullptr;
    idx->indexRangeStep = nullptr;
}

}  // namespace

bool_t xdr_jobArrayIndex(XDR *xdrs, jobArrayIndex *idx, ZQVHeader *hdr) {
    static const char *const fn = "xdr_jobArrayIndex";
    if (xdrs == nullptr || idx == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (!xdrInt_(xdrs, &idx->count)) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "xdr_int");
        return FALSE;
    }
    if (decoding) {
        idx->indexRangeStart = idx->indexRangeEnd = idx->indexRangeStep = nullptr;
        // Three elements of eight bytes per range.
        if (idx->count < 0 || !codecCountOk_(xdrs, idx->count, 24)) {
            idx->count = 0;
            return FALSE;
        }
        if (idx->count > 0) {
            bool noMem = false;
            idx->indexRangeStart = codecCallocArray_<int>(xdrs, idx->count, 24, &noMem);
            idx->indexRangeEnd = codecCallocArray_<int>(xdrs, idx->count, 24, &noMem);
            idx->indexRangeStep = codecCallocArray_<int>(xdrs, idx->count, 24, &noMem);
            if (idx->indexRangeStart == nullptr || idx->indexRangeEnd == nullptr ||
                idx->indexRangeStep == nullptr) {
                logMessage(LOG_ERR, "%s: %s() failed.", fn, "calloc");
                freeIndexArrays(idx);
                idx->count = 0;
                return FALSE;
            }
        }
    } else if (idx->count > 0 &&
               (idx->indexRangeStart == nullptr || idx->indexRangeEnd == nullptr ||
                idx->indexRangeStep == nullptr)) {
        return FALSE;
    }
    struct {
        int *values;
        const char *name;
    } parts[] = {{idx->indexRangeStart, "indexRangeStart"},
                 {idx->indexRangeEnd, "indexRangeEnd"},
                 {idx->indexRangeStep, "indexRangeStep"}};
    for (auto &part : parts) {
        for (int i = 0; i < idx->count; i++) {
            if (!xdr_arrayElement(xdrs, &part.values[i], hdr, xdrIntElem)) {
                logMessage(LOG_ERR, "%s: %s() failed, %s.", fn, "xdr_arrayElement", part.name);
                if (decoding) {
                    freeIndexArrays(idx);
                    idx->count = 0;
                }
                return FALSE;
            }
        }
    }
    return TRUE;
}

int xdrsize_jobArrayIndex(const jobArrayIndex *idx) {
    if (idx == nullptr)
        return 0;
    return 24 * idx->count + 4;
}

// ---- Host-file hosts ----

bool_t xdr_hostFileInfo(XDR *xdrs, allocHostInfo **info, ZQVHeader *) {
    static const char *const fn = "xdr_hostFileInfo";
    if (xdrs == nullptr || info == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    if (xdrs->x_op == XDR_ENCODE) {
        allocHostInfo *rec = *info;
        int count = rec != nullptr ? rec->count : 0;
        if (count < 0)
            count = 0;
        if (!xdrInt_(xdrs, &count))
            return FALSE;
        if (count == 0)
            return TRUE;
        if (rec->allocHosts == nullptr || rec->numSlots == nullptr)
            return FALSE;
        for (int i = 0; i < count; i++) {
            if (!xdr_dynString(xdrs, &rec->allocHosts[i]))
                return FALSE;
        }
        return xdr_vector(xdrs, reinterpret_cast<char *>(rec->numSlots), static_cast<u_int>(count),
                          sizeof(int), reinterpret_cast<xdrproc_t>(xdr_int));
    }

    *info = nullptr;
    int count = 0;
    if (!xdrInt_(xdrs, &count))
        return FALSE;
    if (count <= 0)
        return TRUE;
    // Each host takes at least a name length word and a slot number.
    if (!codecCountOk_(xdrs, count, 8))
        return FALSE;
    auto *rec = static_cast<allocHostInfo *>(std::calloc(1, sizeof(allocHostInfo)));
    if (rec != nullptr) {
        rec->allocHosts = static_cast<char **>(std::calloc(count, sizeof(char *)));
        rec->numSlots = static_cast<int *>(std::calloc(count, sizeof(int)));
    }
    if (rec == nullptr || rec->allocHosts == nullptr || rec->numSlots == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "calloc");
        freeAllocHostInfo(&rec);
        return FALSE;
    }
    rec->count = count;
    bool ok = true;
    for (int i = 0; ok && i < count; i++) {
        ok = xdr_dynString(xdrs, &rec->allocHosts[i]);
    }
    ok = ok && xdr_vector(xdrs, reinterpret_cast<char *>(rec->numSlots), static_cast<u_int>(count),
                          sizeof(int), reinterpret_cast<xdrproc_t>(xdr_int));
    if (!ok) {
        freeAllocHostInfo(&rec);
        return FALSE;
    }
    *info = rec;
    return TRUE;
}

bool_t xdr_allocHostInfo(XDR *xdrs, allocHostInfo **info, ZQVHeader *hdr) {
    return xdr_hostFileInfo(xdrs, info, hdr);
}

// ---- Affinity host entries ----

bool_t xdr_namedFloatListEnt(XDR *xdrs, namedFloatListEnt *ent, ZQVHeader *) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        std::free(ent->text);
        ent->text = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE)
        ent->text = nullptr;
    return xdr_dynString(xdrs, &ent->text) && xdrInt_(xdrs, &ent->number) &&
           xdrInt_(xdrs, &ent->exclusive) && xdrInt_(xdrs, &ent->memPolicy) &&
           xdrInt_(xdrs, &ent->numaNode) && xdrInt_(xdrs, &ent->bindLevel);
}

namespace {

void freeNamedFloatList(namedFloatList *list) {
    std::free(list->name);
    list->name = nullptr;
    if (list->array != nullptr) {
        for (int i = 0; i < list->count; i++) {
            std::free(list->array[i].text);
        }
        std::free(list->array);
        list->array = nullptr;
    }
    list->count = 0;
}

}  // namespace

bool_t xdr_namedFloatList(XDR *xdrs, namedFloatList *list, ZQVHeader *hdr) {
    if (xdrs == nullptr || list == nullptr || hdr == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeNamedFloatList(list);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    auto fail = [&] {
        if (decoding)
            freeNamedFloatList(list);
        return FALSE;
    };
    int count = list->count;
    if (decoding) {
        list->name = nullptr;
        list->array = nullptr;
        list->count = 0;
    }
    if (!xdr_dynString(xdrs, &list->name) || !xdrInt_(xdrs, &count) ||
        !xdr_float(xdrs, &list->value))
        return fail();
    if (decoding) {
        // An element holds its length word, a text and five ints.
        if (count < 0 || !codecCountOk_(xdrs, count, 28))
            return fail();
        bool noMem = false;
        list->array = codecCallocArray_<namedFloatListEnt>(xdrs, count, 28, &noMem);
        if (count > 0 && list->array == nullptr)
            return fail();
        list->count = count;
    } else if (count > 0 && list->array == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < count; i++) {
        if (!xdr_arrayElement(xdrs, &list->array[i], hdr, xdr_namedFloatListEnt))
            return fail();
    }
    return TRUE;
}

// ---- Affinity allocation ----

namespace {

// The array of the level below: decode allocates it zero-filled, free
// releases each entry and the array, and a failing entry releases it all.
template <class T>
bool codeLevel(XDR *xdrs, ZQVHeader *hdr, int *count, T **array,
               bool_t (*proc)(XDR *, T *, ZQVHeader *), const char *fn, unsigned minBytes) {
    auto release = [&] {
        if (*array != nullptr) {
            XDR freeStream{};
            freeStream.x_op = XDR_FREE;
            for (int i = 0; i < *count; i++) {
                proc(&freeStream, &(*array)[i], hdr);
            }
            std::free(*array);
            *array = nullptr;
        }
        *count = 0;
    };
    if (xdrs->x_op == XDR_FREE) {
        release();
        return true;
    }
    if (xdrs->x_op == XDR_DECODE) {
        *array = nullptr;
        const int n = *count;
        *count = 0;
        if (n < 0 || !codecCountOk_(xdrs, n, minBytes))
            return false;
        bool noMem = false;
        *array = codecCallocArray_<T>(xdrs, n, minBytes, &noMem);
        if (n > 0 && *array == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "calloc");
            return false;
        }
        *count = n;
    } else if (*count > 0 && *array == nullptr) {
        return false;
    }
    for (int i = 0; i < *count; i++) {
        if (!xdr_arrayElement(xdrs, &(*array)[i], hdr, proc)) {
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "xdr_arrayElement");
            if (xdrs->x_op == XDR_DECODE)
                release();
            return false;
        }
    }
    return true;
}

}  // namespace

bool_t xdr_affinityAlloc4PU(XDR *xdrs, affinityAlloc4PU *pu, ZQVHeader *hdr) {
    static const char *const fn = "xdr_affinityAlloc4PU";
    if (xdrs == nullptr || pu == nullptr)
        return FALSE;
    if (xdrs->x_op != XDR_FREE && !xdrInt_(xdrs, &pu->numIds)) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "xdr_int");
        return FALSE;
    }
    return codeLevel(xdrs, hdr, &pu->numIds, &pu->ids, xdrUShortElem, fn, 8);
}

bool_t xdr_affinityAlloc4SubtaskData(XDR *xdrs, affinityAlloc4SubtaskData *sub, ZQVHeader *hdr) {
    static const char *const fn = "xdr_affinityAlloc4SubtaskData";
    if (xdrs == nullptr || sub == nullptr)
        return FALSE;
    if (xdrs->x_op != XDR_FREE &&
        (!xdrInt_(xdrs, &sub->puType) || !xdrInt_(xdrs, &sub->exclLevel) ||
         !xdrInt_(xdrs, &sub->subtaskValue) || !xdrInt_(xdrs, &sub->numPUs))) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "xdr_int");
        return FALSE;
    }
    return codeLevel(xdrs, hdr, &sub->numPUs, &sub->pus, xdr_affinityAlloc4PU, fn, 8);
}

bool_t xdr_affinityAlloc4TaskData(XDR *xdrs, affinityAlloc4TaskData *task, ZQVHeader *hdr) {
    static const char *const fn = "xdr_affinityAlloc4TaskData";
    if (xdrs == nullptr || task == nullptr)
        return FALSE;
    if (xdrs->x_op != XDR_FREE &&
        (!xdrInt_(xdrs, &task->numaNode) || !xdrInt_(xdrs, &task->numSubtasks))) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "xdr_int");
        return FALSE;
    }
    return codeLevel(xdrs, hdr, &task->numSubtasks, &task->subtasks, xdr_affinityAlloc4SubtaskData,
                     fn, 20);
}

bool_t xdr_affinityAlloc4HostData(XDR *xdrs, affinityAlloc4HostData *host, ZQVHeader *hdr) {
    static const char *const fn = "xdr_affinityAlloc4HostData";
    if (xdrs == nullptr || host == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        std::free(host->hostName);
        host->hostName = nullptr;
    } else {
        if (xdrs->x_op == XDR_DECODE)
            host->hostName = nullptr;
        if (!xdr_dynString(xdrs, &host->hostName)) {
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "xdr_string");
            return FALSE;
        }
        if (!xdrInt_(xdrs, &host->numTasks) || !xdr_float(xdrs, &host->memSize)) {
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "xdr_int | xdr_float");
            return FALSE;
        }
    }
    return codeLevel(xdrs, hdr, &host->numTasks, &host->tasks, xdr_affinityAlloc4TaskData, fn, 12);
}

// ---- Resource allocation entry ----

bool_t xdr_ResAlloc(XDR *xdrs, ResAlloc *res, ZQVHeader *hdr) {
    static const char *const fn = "xdr_ResAlloc";
    if (xdrs == nullptr || res == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        std::free(res->resName);
        res->resName = nullptr;
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        res->resName = nullptr;
    auto fail = [&](const char *what) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, what);
        if (decoding) {
            std::free(res->resName);
            res->resName = nullptr;
        }
        return FALSE;
    };
    if (!xdr_dynString(xdrs, &res->resName) || !xdrInt_(xdrs, &res->count) ||
        !xdrInt_(xdrs, &res->usedAmt))
        return fail("resName/count/usedAmt");
    if (codecVersion_(hdr) >= 20) {
        if (!xdrInt_(xdrs, &res->suspAmt))
            return fail("suspAmt");
    } else if (decoding) {
        res->suspAmt = 0;
    }
    return TRUE;
}

// ---- 64-bit limit arrays ----

bool_t xdr_long_array(XDR *xdrs, ZQVHeader *, int length, std::int64_t *array) {
    if (xdrs == nullptr || length < 0 || (length > 0 && array == nullptr))
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    int count = length;
    if (!xdrInt_(xdrs, &count))
        return FALSE;
    if (xdrs->x_op == XDR_ENCODE) {
        for (int i = 0; i < length; i++) {
            if (!xdr_int64Pair(xdrs, &array[i]))
                return FALSE;
        }
        return TRUE;
    }
    if (count < 0 || !codecCountOk_(xdrs, count, 8))
        return FALSE;
    for (int i = 0; i < count; i++) {
        std::int64_t value = 0;
        if (!xdr_int64Pair(xdrs, &value))
            return FALSE;
        if (i < length)
            array[i] = value;
    }
    for (int i = count; i < length; i++) {
        array[i] = -1;
    }
    return TRUE;
}
