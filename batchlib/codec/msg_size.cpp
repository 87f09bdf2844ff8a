// Message size estimates that stand apart from the codecs, and the peer
// version encoders aim at.
#include "batchlib/codec/msg_size.h"

#include <climits>
#include <cstring>

#include "baselib/xdr/auth_xdr.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/codec/queue_params_pkvps.h"
#include "batchlib/records/id_lists.h"

int peerProtocolVersion = -1;

ZQVHeader replyPeerHeader{};

void setXdrEncodePeerVersion(int version) {
    peerProtocolVersion = version;
}

int setPeerProtocolVersion(std::int32_t version) {
    peerProtocolVersion = version;
    return peerProtocolVersion;
}

int xdrsize_idValueList(const idValueList *list) {
    if (list == nullptr)
        return 0;
    int sum = 0;
    for (int i = 0; i < list->count; i++)
        sum += 4 + codecStrCost_(list->values != nullptr ? list->values[i] : nullptr);
    return (sum & ~3) + 4;
}

int xdrsize_jobId(const void *rec) {
    (void)rec;
    return 8;
}

int xdrsize_jRusageItem(const jRusageItem *item) {
    if (item == nullptr)
        return 0;
    return codecStrCost_(item->hostName) + 96 + (xdrsize_PKVPs(&item->params) & ~3) + 8;
}

namespace {

const char *firstString(const void *rec) {
    const char *text = nullptr;
    if (rec != nullptr)
        std::memcpy(&text, rec, sizeof text);
    return text;
}

}  // namespace

int xdrsize_namedRecA(const void *rec) {
    return codecStrCost_(firstString(rec)) + 12;
}

int xdrsize_namedRecB(const void *rec) {
    return codecStrCost_(firstString(rec)) + 20;
}

namespace {

// The texts one queue entry sends, each at its exact XDR length.
long long queueEntTexts(const queueInfoEnt &e) {
    const char *texts[] = {e.queue,           e.description,
                           e.userList,        e.hostList,
                           e.runWindow,       e.hostSpec,
                           e.dispatchWindow,  e.nqsQueues,
                           e.userShares,      e.defaultHostSpec,
                           e.admins,          e.preCmd,
                           e.postCmd,         e.requeueEValues,
                           e.resReq,          e.resumeCond,
                           e.stopCond,        e.sndJobsTo,
                           e.rcvJobsFrom,     e.jobStarter,
                           e.suspendActCmd,   e.resumeActCmd,
                           e.terminateActCmd, e.preemption,
                           e.chkpnt,          e.fairshareQueues,
                           e.defaultExtSched, e.mandatoryExtSched,
                           e.slotPool,        e.jobWarningAction,
                           e.textFigure1,     e.acResReq,
                           e.cpuReq,          e.serviceInstancePreemption,
                           e.queueGroup,      e.textFigure2,
                           e.resRsvLimit,     e.textFigure3};
    long long sum = 0;
    for (const char *text : texts) sum += xdrsize_string(text);
    return sum;
}

}  // namespace

int xdrsize_queueInfoReply(const queueInfoReply *reply) {
    if (reply == nullptr)
        return 0;
    const long long n = reply->numQueues > 0 ? reply->numQueues : 0;
    const long long nIdx = reply->nIdx > 0 ? reply->nIdx : 0;
    long long total = 28 + 4 * n + 4 * n * (337 + 2 * nIdx);
    for (long long i = 0; reply->queues != nullptr && i < n; i++) {
        queueInfoEnt &e = reply->queues[i];
        total += queueEntTexts(e);
        for (int s = 0; e.shareAccounts != nullptr && s < e.numShareAccounts; s++)
            total += 64 + xdrsize_string(e.shareAccounts[s].name);
        for (int f = 0; f < e.numApsFactors; f++) {
            total += 68;
            if (e.apsFactors != nullptr)
                total += xdrsize_string(e.apsFactors[f].name);
            for (const keyVal *pairs : {e.apsFactorPairs1, e.apsFactorPairs2})
                if (pairs != nullptr)
                    total += xdrsize_string(pairs[f].key) + xdrsize_string(pairs[f].value);
        }
        total += xdrsize_postZQV80_queueInfoEnt(&e);
        total += codecStrCost_("IMPT_TASKBKLG") + codecStrCost_("2147483647") + 4 + 16;
        const unsigned kvs = xdrsize_queueKVP(&e.queueKvs);
        if (kvs != static_cast<unsigned>(-1))
            total += kvs;
    }
    return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}
