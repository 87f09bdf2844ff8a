// The affinity allocation of a resource requirement on the wire.
#include "batchlib/codec/affinity_alloc_xdr.h"

#include "baselib/runtime/log.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/counted_lists.h"

namespace {

// The log lines name the codec through this constant, so it has to follow a renaming of the
// function.
const char *const AFFINITY_RESREQ_FN = "xdr_affinityAlloc4ResreqData";

// The least wire bytes of a host element: its length word, the name's
// length, the task count and the memory figure.
constexpr unsigned AFFINITY_HOST_ELEM_MIN = 16;

bool_t affinityIntFailed() {
    logMessage(LOG_ERR, "%s: %s() failed.", AFFINITY_RESREQ_FN, "xdr_int");
    return FALSE;
}

}  // namespace

bool_t xdr_affinityAlloc4ResreqData(XDR *xdrs, affinityAlloc4ResreqData *data, ZQVHeader *hdr) {
    if (xdrs == nullptr)
        return FALSE;
    if (data == nullptr) {
        // Encoding sends this zero as the host count. Decoding reads the sender's count into it
        // and drops it, and freeing touches nothing.
        int none = 0;
        return xdrs->x_op == XDR_FREE || xdr_int(xdrs, &none) ? TRUE : affinityIntFailed();
    }
    if (xdrs->x_op == XDR_FREE) {
        codecFreeElems_(&data->numHosts, &data->hosts, xdr_affinityAlloc4HostData, hdr);
        return TRUE;
    }
    const bool decode = xdrs->x_op == XDR_DECODE;
    // The count is decoded into a local so that an unchecked number from the wire never lands in
    // the record.
    int n = data->numHosts;
    if (!xdr_int(xdrs, &n))
        return affinityIntFailed();
    if (n == 0) {
        // With no hosts the binding level and policy don't travel, so both directions must stop
        // here.
        data->numHosts = 0;
        return TRUE;
    }
    if (!xdr_int(xdrs, &data->cpuBindLevel) || !xdr_int(xdrs, &data->memBindPolicy))
        return affinityIntFailed();
    if (decode) {
        // The record is emptied before the count check, so a refused count leaves no hosts behind.
        data->numHosts = 0;
        data->hosts = nullptr;
        if (!codecCountOk_(xdrs, n, AFFINITY_HOST_ELEM_MIN))
            return affinityIntFailed();
        bool noMem = false;
        data->hosts =
            codecCallocArray_<affinityAlloc4HostData>(xdrs, n, AFFINITY_HOST_ELEM_MIN, &noMem);
        if (data->hosts == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed.", AFFINITY_RESREQ_FN, "calloc");
            zjqerrno = ZJQE_NO_MEM;
            return FALSE;
        }
        // The count is set only once the array exists, which gives the cleanup below a matching
        // pair.
        data->numHosts = n;
    } else if (n < 0 || data->hosts == nullptr) {
        // This branch is for encoding: a negative count or a missing array is refused without a
        // log line.
        return FALSE;
    }
    if (!codecElems_(xdrs, hdr, n, data->hosts, xdr_affinityAlloc4HostData)) {
        logMessage(LOG_ERR, "%s: %s() failed, %s.", AFFINITY_RESREQ_FN, "xdr_arrayElement",
                   "xdr_affinityAlloc4HostData");
        // Only decoding owns the array at this point; a failed encode leaves the caller's hosts
        // alone.
        if (decode)
            codecFreeElems_(&data->numHosts, &data->hosts, xdr_affinityAlloc4HostData, hdr);
        return FALSE;
    }
    return TRUE;
}

int xdrsize_affinityAlloc4ResreqData(const affinityAlloc4ResreqData *data) {
    if (data == nullptr)
        return 0;
    // One host with one task, one subtask and one PU of two ids costs 28 + 36 + 36 + 28 + 20 + 16
    // = 164, plus the cost of the host name.
    int size = 28 + 36 * data->numHosts;
    for (int h = 0; data->hosts != nullptr && h < data->numHosts; h++) {
        const affinityAlloc4HostData &host = data->hosts[h];
        // Tasks are charged by their count even when the array is null; the loop below then adds
        // nothing for them.
        size += codecStrCost_(host.hostName) + 36 * host.numTasks;
        for (int t = 0; host.tasks != nullptr && t < host.numTasks; t++) {
            const affinityAlloc4TaskData &task = host.tasks[t];
            size += 28 * task.numSubtasks;
            for (int s = 0; task.subtasks != nullptr && s < task.numSubtasks; s++) {
                const affinityAlloc4SubtaskData &sub = task.subtasks[s];
                size += 20 * sub.numPUs;
                for (int p = 0; sub.pus != nullptr && p < sub.numPUs; p++)
                    size += 8 * sub.pus[p].numIds;
            }
        }
    }
    return size;
}
