// GPU records of hosts and jobs on the wire, field by field and through the
// descriptor engine.
#include "batchlib/codec/gpu_records_xdr.h"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <set>

#include "baselib/runtime/block_pool.h"
#include "baselib/runtime/log.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/codec/job_id_xdr.h"
#include "batchlib/codec/job_record_xdr.h"
#include "batchlib/codec/list_xdr.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/nt_log.h"

namespace {

// Logs the step and the member that failed, and hands back FALSE so that a codec can report and
// leave in one return statement. The bool helpers return it too, where it converts to false.
bool_t failed(const char *fn, const char *step, const char *member) {
    logMessage(LOG_ERR, "%s: %s() failed, %s.", fn, step, member);
    return FALSE;
}

bool gpuDecoding(XDR *xdrs) {
    return xdrs->x_op == XDR_DECODE;
}

// Decode: a zero-filled array of count elements (null for 0 or less); false
// when the count cannot fit in the bytes left or memory runs out.
template <class T>
bool allocArray(XDR *xdrs, int count, unsigned minWire, T **out) {
    *out = nullptr;
    // A count of 0 or less succeeds with a null array. Callers can then loop up to the count
    // without a check, since the loop body does not run for a negative count either.
    if (count <= 0)
        return true;
    // Two failures look alike in the null result: a count too large for the bytes left, and
    // exhausted memory. This flag tells them apart, so that zjqerrno is set to ZJQE_NO_MEM just
    // for the second.
    bool noMem = false;
    *out = codecCallocArray_<T>(xdrs, count, minWire, &noMem);
    if (noMem)
        zjqerrno = ZJQE_NO_MEM;
    return *out != nullptr;
}

// A text that may be null on encode (sent as "").
bool optText(XDR *xdrs, char **text) {
    // The old pointer is dropped, not freed, so a decode target must not own a text when it gets
    // here.
    if (gpuDecoding(xdrs))
        *text = nullptr;
    return xdr_var_string2(xdrs, text) != 0;
}

// count job IDs as (job number, array index) pairs.
bool jobIds(XDR *xdrs, const char *fn, const char *what, std::int32_t *count, std::int64_t **ids) {
    // On encode the count goes out as it stands and the array must hold that many IDs. On decode
    // it is the sender's number, so allocArray checks it at 8 bytes an ID, the two words of a
    // pair, before anything is allocated.
    if (!xdr_int(xdrs, count))
        return failed(fn, "xdr_int", what);
    if (gpuDecoding(xdrs) && !allocArray(xdrs, *count, 8, ids)) {
        *count = 0;
        // The count is zeroed before this return so that it does not describe an array that was
        // refused. The release code and the size functions both rely on the count and the array
        // agreeing.
        return failed(fn, "calloc", what);
    }
    for (int i = 0; i < *count; i++) {
        // The halves apart, so that a failure names what was read.
        std::int64_t *id = &(*ids)[i];
        int number = 0;
        // The number must go first, because the index step takes it as input to complete the ID.
        // If the number fails, the index step is not tried.
        const bool numberRead = xdrJobIdNumber_(xdrs, id, &number);
        if (!numberRead || !xdrJobIdIndex_(xdrs, id, number)) {
            int index = 0;
            // On encode the ID is whole, so both halves for the log come from unpacking it. On
            // decode the number is whatever was read and the index stays 0: a failure at the third
            // running job, number 1234, is logged as "runJobIDs[2]:1234:0".
            if (!gpuDecoding(xdrs))
                unpackJobId64(*id, &number, &index);
            char name[64];
            std::snprintf(name, sizeof name, "%s[%d]:%d:%d", what, i, number, index);
            return failed(fn, "xdr_int", name);
        }
    }
    return true;
}

// An in-place text of at most cap characters as an XDR string.  A decoded
// text must fit the array's size bytes with its terminator, else it fails.
bool inPlaceText(XDR *xdrs, char *array, unsigned cap, unsigned size) {
    // Room for the largest cap in use, 1024 characters, plus the terminator. A caller with a
    // larger cap needs a larger buffer here, since the copy below is bounded by cap alone.
    char tmp[1025];
    char *p = tmp;
    // The text lives inside its record, so there is no storage to release and emptying it is
    // enough.
    if (xdrs->x_op == XDR_FREE) {
        array[0] = '\0';
        return true;
    }
    if (!gpuDecoding(xdrs)) {
        // The length is limited to cap, so an array filled to cap without a terminator can still
        // be sent. The copy supplies the terminator that xdr_string needs to find the end, and the
        // caller's array stays unchanged.
        size_t n = strnlen(array, cap);
        std::memcpy(tmp, array, n);
        tmp[n] = '\0';
        return xdr_string(xdrs, &p, cap) != 0;
    }
    // Two limits are passed on: cap is the longest text the wire may carry, size the bytes the
    // array really has.
    return xdrDecodeFixedStr_(xdrs, array, size, cap) != 0;
}

}  // namespace

// ---- Field-by-field form ----

bool_t xdr_nvlink(XDR *xdrs, nvlink *nv, ZQVHeader *hdr) {
    (void)hdr;
    // Wire order: ngpus, num_seg, then num_seg ints of mask. Decode overwrites the whole struct,
    // so nv must not own a mask at that point. When a mask entry fails to decode, the array stays
    // attached to nv and a later XDR_FREE call releases it.
    const char *fn = "xdr_nvlink";
    if (xdrs == nullptr || nv == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        // The count is cleared together with the mask, so a second free or a later encode finds an
        // empty list and not a count without an array.
        nv->num_seg = 0;
        free(nv->mask);
        nv->mask = nullptr;
        return TRUE;
    }
    if (gpuDecoding(xdrs))
        *nv = nvlink{};
    if (!xdr_int(xdrs, &nv->ngpus))
        return failed(fn, "xdr_int", "ngpus");
    if (!xdr_int(xdrs, &nv->num_seg))
        return failed(fn, "xdr_int", "num_seg");
    // One segment needs at least 4 bytes, so a num_seg of 100 is refused unless 400 bytes are left
    // in the stream.
    if (gpuDecoding(xdrs) && !allocArray(xdrs, nv->num_seg, 4, &nv->mask)) {
        nv->num_seg = 0;
        return failed(fn, "calloc", "mask");
    }
    for (int i = 0; i < nv->num_seg; i++) {
        // The null test matters on encode, where a positive num_seg may come with no mask. The
        // call fails there, after the count has already been written.
        if (nv->mask == nullptr || !xdr_int(xdrs, &nv->mask[i])) {
            char name[32];
            std::snprintf(name, sizeof name, "mask[%d]", i);
            return failed(fn, "xdr_int", name);
        }
    }
    return TRUE;
}

// Sends the model, five ints, the socket ID and the nested link record, in that order. Each
// failure is logged with its member name, and a failure inside xdr_nvlink is logged twice, first
// by the inner codec and then here.
bool_t xdr_gpuBasicData(XDR *xdrs, gpuBasicData *bd, ZQVHeader *hdr) {
    const char *fn = "xdr_gpuBasicData";
    if (xdrs == nullptr || bd == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free(bd->model);
        free(bd->socketid);
        bd->model = bd->socketid = nullptr;
        // The stream is still in XDR_FREE mode, so this call releases the nested mask instead of
        // transferring it.
        return xdr_nvlink(xdrs, &bd->nvbits, hdr);
    }
    if (gpuDecoding(xdrs)) {
        // gFlag does not travel in this form. It is saved across the reset so that a decode keeps
        // the caller's value; the descriptor form sends it as its row 10.
        std::int32_t flag = bd->gFlag;
        *bd = gpuBasicData{};
        bd->gFlag = flag;
    }
    if (!optText(xdrs, &bd->model))
        return failed(fn, "xdr_var_string", "model");
    if (!xdr_int(xdrs, &bd->mtotal))
        return failed(fn, "xdr_int", "mtotal");
    if (!xdr_int(xdrs, &bd->major_factor))
        return failed(fn, "xdr_int", "major_factor");
    if (!xdr_int(xdrs, &bd->minor_factor))
        return failed(fn, "xdr_int", "minor_factor");
    if (!xdr_int(xdrs, &bd->avail_mem))
        return failed(fn, "xdr_int", "avail_mem");
    if (!xdr_int(xdrs, &bd->rsv_mem))
        return failed(fn, "xdr_int", "rsv_mem");
    if (!optText(xdrs, &bd->socketid))
        return failed(fn, "xdr_var_string", "socketid");
    if (!xdr_nvlink(xdrs, &bd->nvbits, hdr))
        return failed(fn, "xdr_nvlink", "nvbits");
    return TRUE;
}

// Sends five ints, two floats, the two in-place texts and three job ID lists. The numMigs and
// migJobInfo members are not part of this form, and a decode leaves them zero; they travel in the
// descriptor form.
bool_t xdr_gpuExtData(XDR *xdrs, gpuExtData *ed, ZQVHeader *hdr) {
    (void)hdr;
    const char *fn = "xdr_gpuExtData";
    if (xdrs == nullptr || ed == nullptr)
        return FALSE;
    // Shared by the free path and a failed decode. Pointers and counts are reset together, so
    // running it twice is harmless, and free accepts the lists that were not reached.
    auto releaseIds = [&] {
        free(ed->runJobIDs);
        free(ed->suspJobIDs);
        free(ed->pendJobIDs);
        ed->runJobIDs = ed->suspJobIDs = ed->pendJobIDs = nullptr;
        ed->numRUN = ed->numSUSP = ed->numPEND = 0;
    };
    if (xdrs->x_op == XDR_FREE) {
        ed->status[0] = '\0';
        ed->error[0] = '\0';
        releaseIds();
        return TRUE;
    }
    // The reset must come before any read, because releaseIds frees all three list pointers even
    // when the first list is the one that fails.
    if (gpuDecoding(xdrs))
        *ed = gpuExtData{};
    if (!xdr_int(xdrs, &ed->jexcl))
        return failed(fn, "xdr_int", "jexcl");
    if (!xdr_int(xdrs, &ed->mode))
        return failed(fn, "xdr_int", "mode");
    if (!xdr_int(xdrs, &ed->temp))
        return failed(fn, "xdr_int", "temp");
    if (!xdr_int(xdrs, &ed->ecc))
        return failed(fn, "xdr_int", "ecc");
    if (!xdr_int(xdrs, &ed->pstate))
        return failed(fn, "xdr_int", "pstate");
    if (!xdr_float(xdrs, &ed->ut))
        return failed(fn, "xdr_float", "ut");
    if (!xdr_float(xdrs, &ed->mut))
        return failed(fn, "xdr_float", "mut");
    if (!inPlaceText(xdrs, ed->status, 20, sizeof ed->status))
        return failed(fn, "xdr_string", "status");
    if (!inPlaceText(xdrs, ed->error, 1024, sizeof ed->error))
        return failed(fn, "xdr_string", "error");
    // The lists are read in wire order and the chain stops at the first failure. jobIds has
    // already logged the reason, so nothing is logged again here.
    if (!jobIds(xdrs, fn, "runJobIDs", &ed->numRUN, &ed->runJobIDs) ||
        !jobIds(xdrs, fn, "suspJobIDs", &ed->numSUSP, &ed->suspJobIDs) ||
        !jobIds(xdrs, fn, "pendJobIDs", &ed->numPEND, &ed->pendJobIDs)) {
        // On encode the lists belong to the caller and stay untouched. On decode the earlier lists
        // are released: if suspJobIDs fails, runJobIDs is already allocated and would otherwise
        // leak.
        if (gpuDecoding(xdrs))
            releaseIds();
        return FALSE;
    }
    return TRUE;
}

// Sends a count and then each pair in a length-prefixed element. XDR_FREE succeeds without
// releasing the pairs, so the owner of the list has to free them by its own release routine.
bool_t xdr_kvs(XDR *xdrs, std::int32_t *count, keyVal **kvs, ZQVHeader *hdr) {
    const char *fn = "xdr_kvs";
    if (xdrs == nullptr || count == nullptr || kvs == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    if (!gpuDecoding(xdrs)) {
        // The count sent is made to match what can be sent: a count of 3 with a null array goes
        // out as 0, and so does a negative count. The reader therefore does not wait for pairs
        // that do not follow.
        std::int32_t n = *kvs != nullptr ? *count : 0;
        if (n < 0)
            n = 0;
        if (!xdr_int(xdrs, &n))
            return failed(fn, "xdr_int", "numkvs");
        for (int i = 0; i < n; i++) {
            if (!xdr_arrayElement(xdrs, &(*kvs)[i], hdr, xdr_keyVal)) {
                char name[32];
                std::snprintf(name, sizeof name, "kvs[%d]", i);
                return failed(fn, "xdr_arrayElement", name);
            }
        }
        return TRUE;
    }
    // Decode works on local variables and stores the results at the end. On failure *count and
    // *kvs keep what they held before, so the enclosing record must have been zeroed if its
    // release routine is to be run afterwards.
    std::int32_t n = 0;
    if (!xdr_int(xdrs, &n))
        return failed(fn, "xdr_int", "numkvs");
    keyVal *pairs = nullptr;
    // An element is taken to need at least 12 bytes, so a count of 1000 is refused unless 12000
    // bytes remain.
    if (!allocArray(xdrs, n, 12, &pairs))
        return failed(fn, "calloc", "kvs");
    for (int i = 0; i < n; i++) {
        if (!xdr_arrayElement(xdrs, &pairs[i], hdr, xdr_keyVal)) {
            // The loop includes pair i, which may hold one text from its half-finished read. The
            // zero-filled array makes the members that were not read null.
            for (int j = 0; j <= i; j++) xdr_freeWith_(xdr_keyVal, &pairs[j], hdr);
            free(pairs);
            char name[32];
            std::snprintf(name, sizeof name, "kvs[%d]", i);
            return failed(fn, "xdr_arrayElement", name);
        }
    }
    *count = n;
    *kvs = pairs;
    return TRUE;
}

// Wire order: id, two presence flags, the basic record if flagged, the extended record if flagged,
// then the pairs. XDR_FREE releases nothing here. A failed decode leaves the parts read so far
// attached to gpu, for the owner to release.
bool_t xdr_gpuData(XDR *xdrs, gpuData *gpu, ZQVHeader *hdr) {
    const char *fn = "xdr_gpuData";
    if (xdrs == nullptr || gpu == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    // Just these two members are reset. The pointers and the pair count are expected to be zero
    // already, which the callers here ensure by taking the record from calloc. ref is not sent in
    // this form.
    if (gpuDecoding(xdrs)) {
        gpu->id = 0;
        gpu->ref = 0;
    }
    // On encode the flags come from the pointers. On decode the reads below overwrite them, and a
    // value other than 1 counts as absent, so no bytes are then read for that part.
    int hasB = gpu->bdata != nullptr ? 1 : 0;
    int hasE = gpu->edata != nullptr ? 1 : 0;
    if (!xdr_int(xdrs, &gpu->id))
        return failed(fn, "xdr_int", "id");
    if (!xdr_int(xdrs, &hasB))
        return failed(fn, "xdr_int", "hasBData");
    if (!xdr_int(xdrs, &hasE))
        return failed(fn, "xdr_int", "hasEData");
    if (hasB == 1) {
        if (gpuDecoding(xdrs)) {
            // The part is attached before it is filled, so that whatever a failed read leaves in
            // it can still be reached through gpu.
            gpu->bdata = static_cast<gpuBasicData *>(calloc(1, sizeof(gpuBasicData)));
            if (gpu->bdata == nullptr) {
                zjqerrno = ZJQE_NO_MEM;
                return failed(fn, "calloc", "bdata");
            }
        }
        if (!xdr_gpuBasicData(xdrs, gpu->bdata, hdr))
            return failed(fn, "xdr_gpuBasicData", "bdata");
    }
    if (hasE == 1) {
        if (gpuDecoding(xdrs)) {
            gpu->edata = static_cast<gpuExtData *>(calloc(1, sizeof(gpuExtData)));
            if (gpu->edata == nullptr) {
                zjqerrno = ZJQE_NO_MEM;
                return failed(fn, "calloc", "edata");
            }
        }
        if (!xdr_gpuExtData(xdrs, gpu->edata, hdr))
            return failed(fn, "xdr_gpuExtData", "edata");
    }
    if (!xdr_kvs(xdrs, &gpu->numkvs, &gpu->kvs, hdr))
        return failed(fn, "xdr_kvs", "kvs");
    return TRUE;
}

// Sends the number of GPUs, three availability counters, the GPU records and the host's pairs. A
// failed decode leaves a partly filled host, which the caller must release.
bool_t xdr_gpuHostData(XDR *xdrs, gpuHostData *host, ZQVHeader *hdr) {
    const char *fn = "xdr_gpuHostData";
    if (xdrs == nullptr || host == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        for (int i = 0; host->gdata != nullptr && i < host->ngpus; i++)
            if (host->gdata[i] != nullptr)
                xdr_gpuData(xdrs, host->gdata[i], hdr);
        return TRUE;
    }
    const bool dec = gpuDecoding(xdrs);
    if (dec) {
        host->ngpus = host->avail_shared_ngpus = host->avail_excl_ngpus = host->alloc_jsexcl_ngpus =
            0;
        host->gdata = nullptr;
    }
    // The count sent covers just the non-null entries, since the loop that writes the records
    // skips null ones. With ngpus 4 and one null entry, 3 is sent and three records follow.
    int count = 0;
    for (int i = 0; !dec && host->gdata != nullptr && i < host->ngpus; i++)
        count += host->gdata[i] != nullptr ? 1 : 0;
    if (!xdr_int(xdrs, &count))
        return failed(fn, "xdr_int", "ngpus");
    if (!xdr_int(xdrs, &host->avail_shared_ngpus))
        return failed(fn, "xdr_int", "avail_shared_ngpus");
    if (!xdr_int(xdrs, &host->avail_excl_ngpus))
        return failed(fn, "xdr_int", "avail_excl_ngpus");
    if (!xdr_int(xdrs, &host->alloc_jsexcl_ngpus))
        return failed(fn, "xdr_int", "alloc_jsexcl_ngpus");
    if (dec) {
        // The least a GPU takes on the wire is 16 bytes: its id, two flags and the count of its
        // pairs.
        if (!allocArray(xdrs, count, 16, &host->gdata))
            return failed(fn, "calloc", "gdata");
        // ngpus is set before the records are allocated. If one allocation fails, a release that
        // walks ngpus entries finds the earlier records and null for the rest, because the array
        // starts zero-filled.
        host->ngpus = count > 0 ? count : 0;
        for (int i = 0; i < host->ngpus; i++) {
            host->gdata[i] = static_cast<gpuData *>(calloc(1, sizeof(gpuData)));
            if (host->gdata[i] == nullptr) {
                zjqerrno = ZJQE_NO_MEM;
                return failed(fn, "calloc", "gdata");
            }
        }
    }
    for (int i = 0; host->gdata != nullptr && i < host->ngpus; i++) {
        if (host->gdata[i] == nullptr)
            continue;
        if (!xdr_gpuData(xdrs, host->gdata[i], hdr)) {
            char name[32];
            std::snprintf(name, sizeof name, "gdata[%d]", i);
            return failed(fn, "xdr_gpuData", name);
        }
    }
    if (!xdr_kvs(xdrs, &host->numkvs, &host->kvs, hdr))
        return failed(fn, "xdr_kvs", "kvs");
    return TRUE;
}

// Sets each host's ngpus to the number of different GPU ids its tasks hold, so a GPU shared by
// tasks counts once. Task 0 on GPUs 0 and 1 and task 1 on GPUs 1 and 2 give 3, not 4. A host
// without tasks gets 0.
void setGpuAllocHostNgpus(gpuAlloc *alloc) {
    if (alloc == nullptr || alloc->hData == nullptr)
        return;
    for (int h = 0; h < alloc->num_hosts; h++) {
        gpuJobHostData &host = alloc->hData[h];
        std::set<int> ids;
        for (int t = 0; host.tdata != nullptr && t < host.num_task; t++) {
            const gpuJobTaskData &task = host.tdata[t];
            for (int g = 0; task.gdata != nullptr && g < task.ngpus; g++)
                if (task.gdata[g] != nullptr)
                    ids.insert(task.gdata[g]->id);
        }
        host.ngpus = static_cast<std::int32_t>(ids.size());
    }
}

namespace {

// The hosts and tasks of an allocation; false after logging the member.
bool gpuAllocBody(XDR *xdrs, gpuAlloc *alloc, ZQVHeader *hdr) {
    // Works for encode and decode; xdr_gpuAlloc handles XDR_FREE itself. Nothing is released here
    // on failure. Every array is attached to its parent as soon as it exists, so that xdr_gpuAlloc
    // can release the partial tree from the top.
    const char *fn = "xdr_gpuAlloc";
    const bool dec = gpuDecoding(xdrs);
    // A host takes at least six words, 24 bytes: the length of its name, flag, ngpus, memrsv, the
    // pair count and num_task.
    if (dec && !allocArray(xdrs, alloc->num_hosts, 24, &alloc->hData)) {
        alloc->num_hosts = 0;
        return failed(fn, "calloc", "hData");
    }
    for (int h = 0; h < alloc->num_hosts; h++) {
        gpuJobHostData &host = alloc->hData[h];
        if (!optText(xdrs, &host.hostname))
            return failed(fn, "xdr_var_string", "hostname");
        if (!xdr_int(xdrs, &host.flag))
            return failed(fn, "xdr_int", "flag");
        if (!xdr_int(xdrs, &host.ngpus))
            return failed(fn, "xdr_int", "ngpus");
        if (!xdr_int(xdrs, &host.memrsv))
            return failed(fn, "xdr_int", "memrsv");
        // The pairs come before the tasks in this form, while gpuJobHostDataInfo places them last.
        // The two forms therefore differ on the wire, and data written by one cannot be read by
        // the other.
        if (!xdr_kvs(xdrs, &host.numkvs, &host.kvs, hdr))
            return failed(fn, "xdr_kvs", "kvs");
        if (!xdr_int(xdrs, &host.num_task))
            return failed(fn, "xdr_int", "num_task");
        // A task takes at least 12 bytes: taskid, the pair count and ngpus.
        if (dec && !allocArray(xdrs, host.num_task, 12, &host.tdata)) {
            host.num_task = 0;
            return failed(fn, "calloc", "tdata");
        }
        for (int t = 0; t < host.num_task; t++) {
            gpuJobTaskData &task = host.tdata[t];
            if (!xdr_int(xdrs, &task.taskid))
                return failed(fn, "xdr_int", "taskid");
            if (!xdr_kvs(xdrs, &task.numkvs, &task.kvs, hdr))
                return failed(fn, "xdr_kvs", "kvs");
            if (!xdr_int(xdrs, &task.ngpus))
                return failed(fn, "xdr_int", "ngpus");
            if (dec) {
                if (!allocArray(xdrs, task.ngpus, 16, &task.gdata)) {
                    task.ngpus = 0;
                    return failed(fn, "calloc", "gdata");
                }
                // All the records of the task are allocated before the first is read. A failure
                // part-way leaves null entries behind, not undefined ones.
                for (int g = 0; g < task.ngpus; g++) {
                    task.gdata[g] = static_cast<gpuData *>(calloc(1, sizeof(gpuData)));
                    if (task.gdata[g] == nullptr) {
                        zjqerrno = ZJQE_NO_MEM;
                        return failed(fn, "calloc", "gdata");
                    }
                }
            }
            for (int g = 0; g < task.ngpus; g++) {
                // A null entry is an error here, whereas xdr_gpuHostData skips it. task.ngpus has
                // already been sent unadjusted, so a skipped record would make the reader take the
                // following bytes for it.
                if (task.gdata == nullptr || task.gdata[g] == nullptr ||
                    !xdr_gpuData(xdrs, task.gdata[g], hdr))
                    return failed(fn, "xdr_gpuData", "gdata");
            }
        }
    }
    return true;
}

}  // namespace

// Ownership depends on the operation. XDR_FREE releases the contents and leaves the record itself
// to the caller. A failed decode gives up the record as well, so the caller must forget its
// pointer. A failed encode releases nothing.
bool_t xdr_gpuAlloc(XDR *xdrs, gpuAlloc *alloc, ZQVHeader *hdr) {
    if (xdrs == nullptr || alloc == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        enterGpuDataSection();
        freeGpuAlloc(alloc);
        leaveGpuDataSection();
        return TRUE;
    }
    // Clears a leftover pointer so that a failure before the host array is allocated does not
    // release an array this call did not make.
    if (gpuDecoding(xdrs))
        alloc->hData = nullptr;
    if (!xdr_int(xdrs, &alloc->num_hosts)) {
        // An empty allocation ends after its count, so the body is skipped and hData stays null
        // after a decode.
        failed("xdr_gpuAlloc", "xdr_int", "num_hosts");
    } else if (alloc->num_hosts == 0 || gpuAllocBody(xdrs, alloc, hdr)) {
        // The per-host GPU numbers that were read are replaced by a fresh count from the decoded
        // tasks. Encode sends the stored numbers as they are.
        if (gpuDecoding(xdrs))
            setGpuAllocHostNgpus(alloc);
        return TRUE;
    }
    if (gpuDecoding(xdrs)) {
        enterGpuDataSection();
        freeGpuAlloc(alloc);
        free(alloc);
        leaveGpuDataSection();
    }
    return FALSE;
}

// Sends a presence flag and, if it is 1, the allocation. Decode attaches a record even when the
// flag is 0, so readers must look at num_hosts and not at the pointer to tell whether a job has
// GPUs.
bool_t xdr_jobInfoReply_gpuAlloc(XDR *xdrs, jobInfoReply *rec, ZQVHeader *hdr) {
    const char *fn = "xdr_jobInfoReply_gpuAlloc";
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    gpuAlloc **slot = &rec->ext.gpuAlloc;
    if (xdrs->x_op == XDR_FREE) {
        // Each decode attaches a fresh record; releasing it here keeps a
        // reader of many jobs from leaking one per job.
        if (*slot != nullptr) {
            // Two steps are needed, since xdr_gpuAlloc empties the record in free mode but does
            // not release the record itself.
            xdr_gpuAlloc(xdrs, *slot, hdr);
            poolFree(*slot);
            *slot = nullptr;
        }
        return TRUE;
    }
    int has = *slot != nullptr ? 1 : 0;
    if (!xdr_int(xdrs, &has))
        return failed(fn, "xdr_int", "hasGpuAlloc");
    if (gpuDecoding(xdrs)) {
        *slot = static_cast<gpuAlloc *>(poolCalloc(1, sizeof(gpuAlloc)));
        if (*slot == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            return failed(fn, "calloc", "gpuAlloc");
        }
    }
    // On a failed decode the record is already gone, so the slot must be cleared or a later
    // XDR_FREE would release it again. After a failed encode the slot keeps the caller's record.
    if (has == 1 && !xdr_gpuAlloc(xdrs, *slot, hdr)) {
        if (gpuDecoding(xdrs))
            *slot = nullptr;  // released by xdr_gpuAlloc
        return FALSE;
    }
    return TRUE;
}

// Follows the same flag scheme as the job's allocation. Decode attaches a zeroed record even
// without GPU data. Unlike xdr_gpuAlloc, a failed xdr_gpuHostData does not release the record: it
// stays on ent until XDR_FREE.
bool_t xdr_hostInfoEnt_gpuData(XDR *xdrs, hostInfoEnt *ent, ZQVHeader *hdr) {
    const char *fn = "xdr_hostInfoEnt_gpuData";
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        if (ent->gpuInfo != nullptr) {
            freeGpuHostData(ent->gpuInfo);
            free(ent->gpuInfo);
            ent->gpuInfo = nullptr;
        }
        return TRUE;
    }
    int has = ent->gpuInfo != nullptr ? 1 : 0;
    if (!xdr_int(xdrs, &has))
        return failed(fn, "xdr_int", "hasGpuData");
    if (gpuDecoding(xdrs)) {
        ent->gpuInfo = static_cast<gpuHostData *>(calloc(1, sizeof(gpuHostData)));
        if (ent->gpuInfo == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            return failed(fn, "tqc_calloc", "gpuData");
        }
    }
    // With a flag other than 1 nothing more is on the wire, and the call succeeds.
    return has != 1 || xdr_gpuHostData(xdrs, ent->gpuInfo, hdr);
}

// Descriptor form of the job's allocation. It has no presence flag, so the record is always
// written, and a job without one is sent as an empty allocation.
bool_t xdr_jobInfoReply_gpuAllocComplex(XDR *xdrs, jobInfoReply *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (rec->ext.gpuAlloc == nullptr) {
        if (xdrs->x_op == XDR_FREE)
            return TRUE;
        // Reached on encode as well as decode, because the engine needs a struct to walk. Encoding
        // a job without an allocation thus changes rec, which owns the new empty record
        // afterwards.
        rec->ext.gpuAlloc = static_cast<gpuAlloc *>(calloc(1, sizeof(gpuAlloc)));
        if (rec->ext.gpuAlloc == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            return FALSE;
        }
    }
    if (!xdr_complex_gpuAlloc(xdrs, rec->ext.gpuAlloc, hdr))
        return FALSE;
    // The engine was given the record to release what hangs from it; the record itself goes here,
    // and the pointer is cleared against a second free.
    if (xdrs->x_op == XDR_FREE) {
        free(rec->ext.gpuAlloc);
        rec->ext.gpuAlloc = nullptr;
    }
    return TRUE;
}

// ---- Sizes ----

int xdrsize_nvlink(const nvlink *nv) {
    // The 8 bytes are ngpus and num_seg, followed by 4 for each segment: four segments give 24.
    return nv == nullptr ? 0 : 4 * nv->num_seg + 8;
}

int xdrsize_gpuBasicData(const gpuBasicData *bd) {
    if (bd == nullptr)
        return 0;
    // The 20 bytes are the five ints from mtotal to rsv_mem. gFlag is not counted, as this form
    // does not send it.
    return codecStrCost_(bd->model) + codecStrCost_(bd->socketid) + xdrsize_nvlink(&bd->nvbits) +
           20;
}

int xdrsize_gpuExtData(const gpuExtData *ed) {
    if (ed == nullptr)
        return 0;
    // Each job ID costs 8 bytes, its two words. The constant does not depend on how long the texts
    // are, so three running and one pending job give 8 * 4 + 1084 = 1116.
    return 8 * (ed->numRUN + ed->numSUSP + ed->numPEND) + 1084;
}

int xdrsize_kvs(std::int32_t count, const keyVal *kvs) {
    if (count <= 0 || kvs == nullptr)
        return 0;
    // The count word comes first, and each pair adds 4 for the length prefix of its element. Two
    // pairs of 20 and 24 bytes give 4 + 24 + 28 = 56.
    int n = 4;
    for (int i = 0; i < count; i++) n += xdrsize_keyVal(&kvs[i]) + 4;
    return n;
}

int xdrsize_gpuData(const gpuData *gpu) {
    if (gpu == nullptr)
        return 0;
    // The 16 bytes are the id, the two flags and the count word of the pairs, which is sent even
    // for an empty list. A missing part adds 0, because its size function returns 0 for null.
    return xdrsize_gpuBasicData(gpu->bdata) + xdrsize_gpuExtData(gpu->edata) +
           xdrsize_kvs(gpu->numkvs, gpu->kvs) + 16;
}

int xdrsize_gpuHostData(const gpuHostData *host) {
    if (host == nullptr)
        return 0;
    int n = 16;
    // Null entries are left out, just as the encoder leaves them out.
    for (int i = 0; host->gdata != nullptr && i < host->ngpus; i++)
        if (host->gdata[i] != nullptr)
            n += xdrsize_gpuData(host->gdata[i]);
    return n + xdrsize_kvs(host->numkvs, host->kvs);
}

// ---- Descriptor form ----

bool_t xdr_char20(XDR *xdrs, void *array) {
    // Wraps inPlaceText in the two-argument form a field type needs. The array must be a
    // gpuExtData status or one of equal size, since the size passed is taken from that member.
    return xdrs != nullptr && array != nullptr &&
           inPlaceText(xdrs, static_cast<char *>(array), 20, sizeof gpuExtData{}.status);
}

bool_t xdr_char1024(XDR *xdrs, void *array) {
    return xdrs != nullptr && array != nullptr &&
           inPlaceText(xdrs, static_cast<char *>(array), 1024, sizeof gpuExtData{}.error);
}

int xdrsize_char20(const void *array) {
    // Covers the length word and the padded text, sometimes with 4 bytes to spare. Five characters
    // give (6 & ~3) + 8 = 12, the exact length; twenty give 28 where 24 are used. strnlen keeps
    // the scan within 20 characters.
    return ((static_cast<int>(strnlen(static_cast<const char *>(array), 20)) + 1) & ~3) + 8;
}

int xdrsize_char1024(const void *array) {
    return ((static_cast<int>(strnlen(static_cast<const char *>(array), 1024)) + 1) & ~3) + 8;
}

namespace {

// Adapts the typed pair codec to the untyped pointer of a field type. Job IDs are sent here as two
// halves of the 64-bit value, not as the number and index that jobIds sends.
bool_t codecInt64(XDR *xdrs, void *v) {
    return xdr_int64Pair(xdrs, static_cast<std::int64_t *>(v));
}

// 64-bit job IDs of the descriptor form: two words, low first.
const fieldTypeInfo gpuJobIdType = {"int64", 8, codecInt64, 8, nullptr, nullptr};

}  // namespace

// The text is held inside the struct, so the memory size is that of the member, while the wire
// size varies and comes from the size function.
const fieldTypeInfo gpuChar20Type = {"20char",       static_cast<int>(sizeof gpuExtData{}.status),
                                     xdr_char20,     FIELDWIRE_VARIABLE,
                                     xdrsize_char20, nullptr};
const fieldTypeInfo gpuChar1024Type = {
    "1024char",       static_cast<int>(sizeof gpuExtData{}.error),
    xdr_char1024,     FIELDWIRE_VARIABLE,
    xdrsize_char1024, nullptr};

#define OFF(type, member) static_cast<int>(offsetof(type, member))
// The fourth column says how the field is held: FIELDTYPE_ELEM for one value in place,
// FIELDTYPE_PTR for a pointer to one struct, or, for an array, the id of the row that holds its
// length.
#define INT_ROW(id, name, type, member) \
    { id, name, OFF(type, member), FIELDTYPE_ELEM, &fieldTypeTable[FTI_INT], nullptr }
#define FLT_ROW(id, name, type, member) \
    { id, name, OFF(type, member), FIELDTYPE_ELEM, &fieldTypeTable[FTI_FLOAT], nullptr }
#define STR_ROW(id, name, type, member) \
    { id, name, OFF(type, member), FIELDTYPE_ELEM, &fieldTypeTable[FTI_STRING], nullptr }
// countId is a row id in the same table. In these tables the count row stands before its array, so
// a decode in row order knows the length by then. Inserting or renumbering a row means adjusting
// the countId values too.
#define IDS_ROW(id, name, type, member, countId) \
    { id, name, OFF(type, member), countId, &gpuJobIdType, nullptr }
#define PTR_ROW(id, name, type, member, target) \
    { id, name, OFF(type, member), FIELDTYPE_PTR, nullptr, target }
#define ARR_ROW(id, name, type, member, countId, target) \
    { id, name, OFF(type, member), countId, nullptr, target }
// Closes a table with id -1. The offset column holds the size of the whole struct here, not the
// position of a member.
#define END_ROW(type) \
    { -1, nullptr, static_cast<int>(sizeof(type)), FIELDTYPE_END, nullptr, nullptr }

// The nested nvbits members are listed as rows of the outer struct, with offsets taken through it.
// The mask is written out by hand because it is an array of ints whose length is in row 8.
const STRUCTINFO gpuBasicDataInfo[] = {
    STR_ROW(0, "model", gpuBasicData, model),
    INT_ROW(1, "mtotal", gpuBasicData, mtotal),
    INT_ROW(2, "major_factor", gpuBasicData, major_factor),
    INT_ROW(3, "minor_factor", gpuBasicData, minor_factor),
    INT_ROW(4, "avail_mem", gpuBasicData, avail_mem),
    INT_ROW(5, "rsv_mem", gpuBasicData, rsv_mem),
    STR_ROW(6, "socketid", gpuBasicData, socketid),
    INT_ROW(7, "nvbits.ngpus", gpuBasicData, nvbits.ngpus),
    INT_ROW(8, "nvbits.num_seg", gpuBasicData, nvbits.num_seg),
    {9, "nvbits.mask", OFF(gpuBasicData, nvbits.mask), 8, &fieldTypeTable[FTI_INT], nullptr},
    INT_ROW(10, "gFlag", gpuBasicData, gFlag),
    END_ROW(gpuBasicData),
};

const STRUCTINFO gpuMigJobInfoInfo[] = {
    INT_ROW(0, "giIdSize", gpuMigJobInfo, giIdSize),
    INT_ROW(1, "ciIdSize", gpuMigJobInfo, ciIdSize),
    INT_ROW(2, "migMem", gpuMigJobInfo, migMem),
    INT_ROW(3, "numRUN", gpuMigJobInfo, numRUN),
    IDS_ROW(4, "runJobIDs", gpuMigJobInfo, runJobIDs, 3),
    INT_ROW(5, "numSUSP", gpuMigJobInfo, numSUSP),
    IDS_ROW(6, "suspJobIDs", gpuMigJobInfo, suspJobIDs, 5),
    INT_ROW(7, "numPEND", gpuMigJobInfo, numPEND),
    IDS_ROW(8, "pendJobIDs", gpuMigJobInfo, pendJobIDs, 7),
    END_ROW(gpuMigJobInfo),
};

// Beyond the fields that xdr_gpuExtData sends, this table carries the MIG list in rows 15 and 16,
// each entry with its own three job ID lists.
const STRUCTINFO gpuExtDataInfo[] = {
    INT_ROW(0, "jexcl", gpuExtData, jexcl),
    INT_ROW(1, "mode", gpuExtData, mode),
    INT_ROW(2, "temp", gpuExtData, temp),
    INT_ROW(3, "ecc", gpuExtData, ecc),
    INT_ROW(4, "pstate", gpuExtData, pstate),
    FLT_ROW(5, "ut", gpuExtData, ut),
    FLT_ROW(6, "mut", gpuExtData, mut),
    {7, "status", OFF(gpuExtData, status), FIELDTYPE_ELEM, &gpuChar20Type, nullptr},
    {8, "error", OFF(gpuExtData, error), FIELDTYPE_ELEM, &gpuChar1024Type, nullptr},
    INT_ROW(9, "numRUN", gpuExtData, numRUN),
    IDS_ROW(10, "runJobIDs", gpuExtData, runJobIDs, 9),
    INT_ROW(11, "numSUSP", gpuExtData, numSUSP),
    IDS_ROW(12, "suspJobIDs", gpuExtData, suspJobIDs, 11),
    INT_ROW(13, "numPEND", gpuExtData, numPEND),
    IDS_ROW(14, "pendJobIDs", gpuExtData, pendJobIDs, 13),
    INT_ROW(15, "numMigs", gpuExtData, numMigs),
    ARR_ROW(16, "migJobInfo", gpuExtData, migJobInfo, 15, gpuMigJobInfoInfo),
    END_ROW(gpuExtData),
};

// The two parts are pointer rows, so either may be absent. ref travels here, while the
// field-by-field form resets it to 0 on decode.
const STRUCTINFO gpuDataInfo[] = {
    INT_ROW(0, "id", gpuData, id),
    PTR_ROW(1, "bdata", gpuData, bdata, gpuBasicDataInfo),
    PTR_ROW(2, "edata", gpuData, edata, gpuExtDataInfo),
    INT_ROW(3, "numkvs", gpuData, numkvs),
    ARR_ROW(4, "kvs", gpuData, kvs, 3, keyValInfo),
    INT_ROW(5, "ref", gpuData, ref),
    END_ROW(gpuData),
};

// An array of pointers to gpuData: the element is one pointer.
static const STRUCTINFO gpuDataPtrInfo[] = {
    {0, "gpu", 0, FIELDTYPE_PTR, nullptr, gpuDataInfo},
    END_ROW(gpuData *),
};

// gdata is an array of pointers, so it goes through gpuDataPtrInfo: row 0 gives the number of
// pointers, and each of them leads to one gpuData.
const STRUCTINFO gpuHostDataInfo[] = {
    INT_ROW(0, "ngpus", gpuHostData, ngpus),
    INT_ROW(1, "avail_shared_ngpus", gpuHostData, avail_shared_ngpus),
    INT_ROW(2, "avail_excl_ngpus", gpuHostData, avail_excl_ngpus),
    INT_ROW(3, "alloc_jsexcl_ngpus", gpuHostData, alloc_jsexcl_ngpus),
    ARR_ROW(4, "gdata", gpuHostData, gdata, 0, gpuDataPtrInfo),
    INT_ROW(5, "numkvs", gpuHostData, numkvs),
    ARR_ROW(6, "kvs", gpuHostData, kvs, 5, keyValInfo),
    END_ROW(gpuHostData),
};

const STRUCTINFO gpuMigAllocInfo[] = {
    INT_ROW(0, "gpuId", gpuMigAlloc, gpuId),
    INT_ROW(1, "allocType", gpuMigAlloc, allocType),
    INT_ROW(2, "giIdSize", gpuMigAlloc, giIdSize),
    INT_ROW(3, "ciIdSize", gpuMigAlloc, ciIdSize),
    INT_ROW(4, "giStaticId", gpuMigAlloc, giStaticId),
    INT_ROW(5, "ciStaticId", gpuMigAlloc, ciStaticId),
    INT_ROW(6, "migMem", gpuMigAlloc, migMem),
    PTR_ROW(7, "bdata", gpuMigAlloc, bdata, gpuBasicDataInfo),
    END_ROW(gpuMigAlloc),
};

// Carries the task's MIG allocations in rows 5 and 6, which the field-by-field form does not send.
const STRUCTINFO gpuJobTaskDataInfo[] = {
    INT_ROW(0, "taskid", gpuJobTaskData, taskid),
    INT_ROW(1, "ngpus", gpuJobTaskData, ngpus),
    ARR_ROW(2, "gdata", gpuJobTaskData, gdata, 1, gpuDataPtrInfo),
    INT_ROW(3, "numkvs", gpuJobTaskData, numkvs),
    ARR_ROW(4, "kvs", gpuJobTaskData, kvs, 3, keyValInfo),
    INT_ROW(5, "numMigs", gpuJobTaskData, numMigs),
    ARR_ROW(6, "migs", gpuJobTaskData, migs, 5, gpuMigAllocInfo),
    END_ROW(gpuJobTaskData),
};

const STRUCTINFO gpuJobHostDataInfo[] = {
    STR_ROW(0, "hostname", gpuJobHostData, hostname),
    INT_ROW(1, "flag", gpuJobHostData, flag),
    INT_ROW(2, "ngpus", gpuJobHostData, ngpus),
    INT_ROW(3, "memrsv", gpuJobHostData, memrsv),
    INT_ROW(4, "num_task", gpuJobHostData, num_task),
    ARR_ROW(5, "tdata", gpuJobHostData, tdata, 4, gpuJobTaskDataInfo),
    INT_ROW(6, "numkvs", gpuJobHostData, numkvs),
    ARR_ROW(7, "kvs", gpuJobHostData, kvs, 6, keyValInfo),
    END_ROW(gpuJobHostData),
};

// Root of the allocation tree: hosts, then their tasks, then the tasks' GPUs and MIG allocations.
// A change to a table below this one changes the wire layout of xdr_complex_gpuAlloc too.
const STRUCTINFO gpuAllocInfo[] = {
    INT_ROW(0, "num_hosts", gpuAlloc, num_hosts),
    ARR_ROW(1, "hData", gpuAlloc, hData, 0, gpuJobHostDataInfo),
    END_ROW(gpuAlloc),
};

// The table drives encode, decode and free alike, so there is no branch on the operation. The
// header is accepted to match the other codecs and is not used.
bool_t xdr_complex_gpuHostData(XDR *xdrs, gpuHostData *host, ZQVHeader *hdr) {
    (void)hdr;
    return xdrs != nullptr && host != nullptr && xdr_complex(xdrs, host, gpuHostDataInfo);
}

bool_t xdr_complex_gpuAlloc(XDR *xdrs, gpuAlloc *alloc, ZQVHeader *hdr) {
    (void)hdr;
    return xdrs != nullptr && alloc != nullptr && xdr_complex(xdrs, alloc, gpuAllocInfo);
}

bool_t xdr_gpuMigAlloc(XDR *xdrs, gpuMigAlloc *mig, ZQVHeader *hdr) {
    (void)hdr;
    return xdrs != nullptr && mig != nullptr && xdr_complex(xdrs, mig, gpuMigAllocInfo);
}

// Null is measured as an all-zero record, so the result is the size of an empty host and not the 0
// that xdrsize_gpuHostData returns.
int xdrsize_complex_gpuHostData(const gpuHostData *host) {
    gpuHostData zero{};
    return xdrsize_complex(const_cast<gpuHostData *>(host != nullptr ? host : &zero),
                           gpuHostDataInfo);
}

// The same rule suits xdr_jobInfoReply_gpuAllocComplex, which sends an empty allocation when the
// job has none.
int xdrsize_complex_gpuAlloc(const gpuAlloc *alloc) {
    gpuAlloc zero{};
    return xdrsize_complex(const_cast<gpuAlloc *>(alloc != nullptr ? alloc : &zero), gpuAllocInfo);
}

int xdrsize_gpuMigAlloc(const gpuMigAlloc *mig) {
    gpuMigAlloc zero{};
    return xdrsize_complex(const_cast<gpuMigAlloc *>(mig != nullptr ? mig : &zero),
                           gpuMigAllocInfo);
}

void free_complex_gpuHostData(gpuHostData *host) {
    if (host != nullptr)
        freeComplex(host, gpuHostDataInfo);
}

// Walks the same table as the codec, so a member added to the struct is released just when it also
// has a row there. Null is accepted and does nothing.
void free_complex_gpuAlloc(gpuAlloc *alloc) {
    if (alloc != nullptr)
        freeComplex(alloc, gpuAllocInfo);
}

void free_gpuMigAlloc(gpuMigAlloc *mig) {
    if (mig != nullptr)
        freeComplex(mig, gpuMigAllocInfo);
}
