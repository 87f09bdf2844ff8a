// Queue information entries and the queue reply with the codec's storage of
// decoded queues, their name buffers and threshold arrays.
#include "batchlib/codec/queue_info_xdr.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/counted_lists.h"
#include "batchlib/codec/job_pieces_xdr.h"
#include "batchlib/codec/list_xdr.h"
#include "batchlib/codec/load_idx_xdr.h"
#include "batchlib/codec/queue_params_pkvps.h"
#include "batchlib/records/id_lists.h"

namespace {

constexpr const char *QUEUE_ENT_FN = "xdr_queueInfoEnt";
constexpr std::size_t QUEUE_NAME_BUF = QUEUE_INFO_NAME_MAX + 1;
// A share account on the wire: its length word, the name's length word and
// seven numbers every version sends.
constexpr unsigned QUEUE_MIN_SHARE_WIRE = 36;
// An APS factor: a name, three numbers and the four texts of its pairs.
constexpr unsigned QUEUE_MIN_APS_WIRE = 32;
// A pair of the IMPT_TASKBKLG list: its length word and two text lengths.
constexpr unsigned QUEUE_MIN_PAIR_WIRE = 12;
// An entry: its length word, the length words of the 24 texts and the 56
// numbers that every version sends.
constexpr unsigned QUEUE_MIN_ENTRY_WIRE = 4 + 4 * 24 + 4 * 56;
constexpr const char *QUEUE_TASKBKLG_KEY = "IMPT_TASKBKLG";

bool_t queueEntFailed(const char *what) {
    logMessage(LOG_ERR, "%s: %s() failed.", QUEUE_ENT_FN, what);
    return FALSE;
}

// True when a field from version gate travels: always for an encoder of a
// row every encoder writes, else from the gate's version on.
bool queueTravels(XDR *xdrs, int version, int gate, bool encodersAlways) {
    if (xdrs->x_op == XDR_ENCODE && encodersAlways)
        return true;
    return version >= gate;
}

// A required text that every encoder writes from version gate on; an older
// peer's entry gets a copy of olderPeer (none for null).
bool queueText(XDR *xdrs, int version, int gate, char **text, const char *olderPeer) {
    if (queueTravels(xdrs, version, gate, true))
        return xdr_dynString(xdrs, text);
    if (olderPeer == nullptr) {
        *text = nullptr;
        return true;
    }
    *text = putstr_(olderPeer);
    return *text != nullptr;
}

// An int every encoder writes from version gate on; an older peer's entry
// gets olderPeer.
bool queueInt(XDR *xdrs, int version, int gate, int *value, int olderPeer) {
    if (queueTravels(xdrs, version, gate, true))
        return xdr_int(xdrs, value);
    *value = olderPeer;
    return true;
}

bool queueInts(XDR *xdrs, int count, int *values) {
    return codecInts_(xdrs, count, values);
}

bool queueTexts(XDR *xdrs, char **const *texts, int count) {
    for (int i = 0; i < count; i++)
        if (!xdr_dynString(xdrs, texts[i]))
            return false;
    return true;
}

// A 64-bit value in its 32-bit form: -1 when it does not fit.
int queueInt32Form(std::int64_t value) {
    return value <= INT_MAX && value >= INT_MIN ? static_cast<int>(value) : -1;
}

// The reply's name buffer into or out of the entry.
bool queueName(XDR *xdrs, char *buf) {
    if (buf == nullptr)
        return false;
    if (xdrs->x_op == XDR_DECODE)
        return xdrDecodeFixedStr_(xdrs, buf, QUEUE_NAME_BUF, QUEUE_INFO_NAME_MAX);
    return xdr_string(xdrs, &buf, QUEUE_INFO_NAME_MAX);
}

// Rows 1 to 8: the names and windows, the 32-bit maximum limits and the
// thresholds over the reply's nIdx indices.
bool queueHead(XDR *xdrs, queueInfoEnt *ent, int n) {
    if (!queueName(xdrs, ent->queue))
        return false;
    char **texts[] = {&ent->description, &ent->userList, &ent->hostList, &ent->runWindow};
    if (!queueTexts(xdrs, texts, 4))
        return false;
    if (xdrs->x_op == XDR_DECODE && ent->hostSpec != nullptr)
        ent->hostSpec[0] = '\0';
    if (!queueName(xdrs, ent->hostSpec) || !queueInts(xdrs, 11, ent->maxLimits))
        return false;
    ent->nIdx = n;
    if (n > 0 && (ent->loadSched == nullptr || ent->loadStop == nullptr))
        return false;
    for (int i = 0; i < n; i++)
        if (!xdr_float(xdrs, &ent->loadSched[i]) || !xdr_float(xdrs, &ent->loadStop[i]))
            return false;
    return true;
}

// Rows 9 to 41, which every version sends.
bool queueFixed(XDR *xdrs, queueInfoEnt *ent) {
    if (!xdr_int(xdrs, &ent->priority) || !xdr_short(xdrs, &ent->nice) ||
        !xdr_int(xdrs, &ent->userJobLimit) || !xdr_float(xdrs, &ent->procJobLimit) ||
        !xdr_int(xdrs, &ent->queueAttributes) || !xdr_int(xdrs, &ent->queueAttributes2) ||
        !xdr_int(xdrs, &ent->maxJobs) || !queueInts(xdrs, 5, ent->figure1to5) ||
        !xdr_int(xdrs, &ent->mig) || !xdr_int(xdrs, &ent->acceptInterval) ||
        !xdr_int(xdrs, &ent->schedDelay))
        return false;
    char **windows[] = {&ent->dispatchWindow, &ent->nqsQueues, &ent->userShares,
                        &ent->defaultHostSpec};
    if (!queueTexts(xdrs, windows, 4) || !xdr_int(xdrs, &ent->procLimit))
        return false;
    char **commands[] = {&ent->admins, &ent->preCmd, &ent->postCmd, &ent->requeueEValues};
    if (!queueTexts(xdrs, commands, 4) || !xdr_int(xdrs, &ent->hostJobLimit) ||
        !xdr_dynString(xdrs, &ent->resReq) || !xdr_int(xdrs, &ent->figure6) ||
        !xdr_int(xdrs, &ent->slotHoldTime) || !xdr_int(xdrs, &ent->maxRschedTime))
        return false;
    char **conds[] = {&ent->resumeCond,   &ent->stopCond,        &ent->sndJobsTo,
                      &ent->rcvJobsFrom,  &ent->jobStarter,      &ent->suspendActCmd,
                      &ent->resumeActCmd, &ent->terminateActCmd, &ent->preemption};
    return queueTexts(xdrs, conds, 9) &&
           queueInts(xdrs, QUEUE_INFO_NSIGNALS - 1, ent->signalActions);
}

void releaseQueueShares(queueInfoEnt *ent) {
    codecFreeElems_(&ent->numShareAccounts, &ent->shareAccounts, xdr_queueCounterEnt, nullptr);
}

// Row 42: the count, then the accounts as length-prefixed elements.
bool queueShares(XDR *xdrs, queueInfoEnt *ent, ZQVHeader *hdr, int version) {
    if (!queueTravels(xdrs, version, 5, true)) {
        ent->numShareAccounts = 0;
        ent->shareAccounts = nullptr;
        return true;
    }
    if (xdrs->x_op == XDR_DECODE)
        ent->shareAccounts = nullptr;
    if (!codecCountedArray_(xdrs, &ent->numShareAccounts, &ent->shareAccounts,
                            QUEUE_MIN_SHARE_WIRE))
        return false;
    return codecElems_(xdrs, hdr, ent->numShareAccounts, ent->shareAccounts, xdr_queueCounterEnt);
}

// Rows 43 to 78.
bool queueMiddle(XDR *xdrs, queueInfoEnt *ent, int v) {
    const bool decode = xdrs->x_op == XDR_DECODE;
    if (queueTravels(xdrs, v, 6, true) &&
        (!xdr_dynString(xdrs, &ent->chkpnt) || !xdr_int(xdrs, &ent->chkpntPeriod)))
        return false;
    if (v >= 7 && !queueInts(xdrs, 11, ent->defaultLimits))
        return false;
    // Row 48 sends MAX_RSCHED_TIME again; the decoder keeps this one.
    if (!queueInt(xdrs, v, 8, &ent->chunkJobSize, 0) ||
        !queueInt(xdrs, v, 8, &ent->imptJobBklg, 0) ||
        !queueInt(xdrs, v, 8, &ent->maxRschedTime, 0))
        return false;
    if (!queueInt(xdrs, v, 9, &ent->minProcLimit, 1) ||
        !queueInt(xdrs, v, 9, &ent->defProcLimit, 1))
        return false;
    if (v >= 9) {
        if (!xdr_int(xdrs, &ent->signalActions[QUEUE_INFO_NSIGNALS - 1]))
            return false;
    } else if (decode) {
        ent->signalActions[QUEUE_INFO_NSIGNALS - 1] = 0;
    }
    if (!queueText(xdrs, v, 11, &ent->fairshareQueues, "") ||
        !queueText(xdrs, v, 12, &ent->defaultExtSched, " ") ||
        !queueText(xdrs, v, 12, &ent->mandatoryExtSched, " ") ||
        !queueInt(xdrs, v, 13, &ent->slotShare, 0) || !queueText(xdrs, v, 13, &ent->slotPool, ""))
        return false;
    if (v >= 13) {
        // Row 57: the index count, then a pair per index from 11 on; pairs
        // of indices this side does not know are read and dropped.
        int count = QUEUE_INFO_NLIMITS;
        if (!xdr_int(xdrs, &count))
            return false;
        if (count > QUEUE_INFO_NLIMITS && !codecCountOk_(xdrs, count - (QUEUE_INFO_NLIMITS - 1), 8))
            return false;
        for (int i = QUEUE_INFO_NLIMITS - 1; i < count; i++) {
            int spareMax = 0, spareDef = 0;
            int *mx = i < QUEUE_INFO_NLIMITS ? &ent->maxLimits[i] : &spareMax;
            int *df = i < QUEUE_INFO_NLIMITS ? &ent->defaultLimits[i] : &spareDef;
            if (!xdr_int(xdrs, mx) || !xdr_int(xdrs, df))
                return false;
        }
        if (!xdr_int(xdrs, &ent->underRunLimit) || !xdr_int(xdrs, &ent->overRunLimit) ||
            !xdr_float(xdrs, &ent->idleFactor) || !queueInts(xdrs, 3, ent->figure7to9))
            return false;
    }
    if (!queueText(xdrs, v, 13, &ent->jobWarningAction, "") ||
        !queueInt(xdrs, v, 13, &ent->jobActionWarningTime, -1))
        return false;
    if (v >= 13) {
        if (!xdr_dynString(xdrs, &ent->textFigure1))
            return queueEntFailed(" xdr_var_string");
    } else if (decode) {
        ent->textFigure1 = nullptr;
    }
    if (!queueText(xdrs, v, 14, &ent->acResReq, "") || !queueText(xdrs, v, 15, &ent->cpuReq, "") ||
        !queueInt(xdrs, v, 15, &ent->lendBorrowFlags, 0) ||
        !queueInt(xdrs, v, 15, &ent->maxCpuLend, 0) ||
        !queueInt(xdrs, v, 15, &ent->hostReallocWaitTime, -1))
        return false;
    for (int &f : ent->figure10to13)
        if (!queueInt(xdrs, v, 15, &f, -1))
            return false;
    int *fifteen[] = {&ent->jobSchedInterval, &ent->taskStopGracePeriod, &ent->minKzm, &ent->maxKzm,
                      &ent->figure14};
    for (int *value : fifteen)
        if (!queueInt(xdrs, v, 15, value, -1))
            return false;
    return queueText(xdrs, v, 15, &ent->serviceInstancePreemption, "") &&
           queueInt(xdrs, v, 15, &ent->figure15, 0) &&
           queueInt(xdrs, v, 15, &ent->interruptibleBackfill, 0);
}

void releaseQueueAps(queueInfoEnt *ent) {
    for (int i = 0; i < ent->numApsFactors; i++) {
        if (ent->apsFactors != nullptr)
            codecFreeText_(&ent->apsFactors[i].name);
        for (keyVal *pairs : {ent->apsFactorPairs1, ent->apsFactorPairs2}) {
            if (pairs == nullptr)
                continue;
            codecFreeText_(&pairs[i].key);
            codecFreeText_(&pairs[i].value);
        }
    }
    codecFreeArray_(&ent->apsFactors);
    codecFreeArray_(&ent->apsFactorPairs1);
    codecFreeArray_(&ent->apsFactorPairs2);
    ent->numApsFactors = 0;
}

// Rows 79 to 82: the factor count, QUEUE_GROUP, the factors, then when
// there are any the two text pairs of each.
bool queueAps(XDR *xdrs, queueInfoEnt *ent, int v) {
    const bool decode = xdrs->x_op == XDR_DECODE;
    if (!queueTravels(xdrs, v, 18, true)) {
        ent->numApsFactors = 0;
        ent->apsFactors = nullptr;
        ent->apsFactorPairs1 = ent->apsFactorPairs2 = nullptr;
        ent->queueGroup = nullptr;
        return true;
    }
    int count = ent->numApsFactors;
    if (!xdr_int(xdrs, &count))
        return false;
    if (decode) {
        ent->numApsFactors = 0;
        ent->apsFactors = nullptr;
        ent->apsFactorPairs1 = ent->apsFactorPairs2 = nullptr;
        if (count < 0 || !codecCountOk_(xdrs, count, QUEUE_MIN_APS_WIRE))
            return false;
        if (count > 0) {
            bool noMem = false;
            ent->apsFactors =
                codecCallocArray_<apsFactorEnt>(xdrs, count, QUEUE_MIN_APS_WIRE, &noMem);
            if (ent->apsFactors != nullptr)
                ent->apsFactorPairs1 = codecCallocArray_<keyVal>(xdrs, count, 16, &noMem);
            if (ent->apsFactorPairs1 != nullptr)
                ent->apsFactorPairs2 = codecCallocArray_<keyVal>(xdrs, count, 16, &noMem);
            if (ent->apsFactorPairs2 == nullptr)
                return false;
        }
        ent->numApsFactors = count;
    } else if (count > 0 && (ent->apsFactors == nullptr || ent->apsFactorPairs1 == nullptr ||
                             ent->apsFactorPairs2 == nullptr)) {
        return false;
    }
    if (!xdr_dynString(xdrs, &ent->queueGroup))
        return false;
    for (int i = 0; i < count; i++) {
        apsFactorEnt &f = ent->apsFactors[i];
        if (!xdr_dynString(xdrs, &f.name) || !xdr_float(xdrs, &f.weight) ||
            !xdr_float(xdrs, &f.limit) || !xdr_int(xdrs, &f.gracePeriod))
            return false;
    }
    for (int i = 0; i < count; i++) {
        keyVal &a = ent->apsFactorPairs1[i];
        keyVal &b = ent->apsFactorPairs2[i];
        char **texts[] = {&a.key, &a.value, &b.key, &b.value};
        if (!queueTexts(xdrs, texts, 4))
            return false;
    }
    return true;
}

// The IMPT_TASKBKLG pair of a version-23 peer's list.
bool_t queueTaskBklgPair(XDR *xdrs, keyVal *pair, ZQVHeader *hdr) {
    return xdr_keyVal(xdrs, pair, hdr);
}

// Row 93: a list of one pair on encode; a decoder applies only the pair
// keyed IMPT_TASKBKLG.  Every pair is released afterwards.
bool queueTaskBklg(XDR *xdrs, queueInfoEnt *ent, ZQVHeader *hdr) {
    keyVal *pairs = nullptr;
    int count = 0;
    if (xdrs->x_op == XDR_ENCODE) {
        char value[16];
        std::snprintf(value, sizeof value, "%d", ent->imptTaskBklg);
        if (appendKeyValue(&pairs, &count, QUEUE_TASKBKLG_KEY, value) != 0)
            return false;
    }
    bool ok = codecCountedArray_(xdrs, &count, &pairs, QUEUE_MIN_PAIR_WIRE);
    for (int i = 0; ok && i < count; i++) {
        if (!xdr_arrayElement(xdrs, &pairs[i], hdr, queueTaskBklgPair)) {
            ok = false;
        } else if (xdrs->x_op == XDR_DECODE && pairs[i].key != nullptr &&
                   std::strcmp(pairs[i].key, QUEUE_TASKBKLG_KEY) == 0 &&
                   pairs[i].value != nullptr) {
            ent->imptTaskBklg = std::atoi(pairs[i].value);
        }
    }
    codecFreeElems_(&count, &pairs, queueTaskBklgPair, hdr);
    return ok;
}

// Rows 83 to 93.
bool queueLate(XDR *xdrs, queueInfoEnt *ent, ZQVHeader *hdr, int v) {
    const bool decode = xdrs->x_op == XDR_DECODE;
    int *twenty[] = {&ent->maxJobPreempt, &ent->maxPreexecRetry, &ent->maxJobRequeue};
    for (int *value : twenty)
        if (!queueInt(xdrs, v, 20, value, INT_MAX))
            return false;
    if (!queueInt(xdrs, v, 20, &ent->usePamCreds, -1))
        return false;
    if (v == 20) {
        if (!xdr_int(xdrs, &ent->absClusterPreference) || !xdr_int(xdrs, &ent->maxRschedTime2))
            return false;
    } else if (decode && v < 20) {
        ent->absClusterPreference = -1;
        ent->maxRschedTime2 = 0;
    }
    if (!queueInt(xdrs, v, 21, &ent->localMaxPreexecRetry, INT_MAX))
        return false;
    if (v >= 22) {
        if (!xdr_int(xdrs, &ent->figure16) || !xdr_var_string2(xdrs, &ent->textFigure2))
            return false;
    } else if (decode) {
        ent->figure16 = -1;
        ent->textFigure2 = nullptr;
    }
    if (queueTravels(xdrs, v, 23, true)) {
        if (!xdr_var_string2(xdrs, &ent->resRsvLimit))
            return false;
    } else {
        ent->resRsvLimit = nullptr;
    }
    const int flags = hdr != nullptr ? static_cast<std::int16_t>(hdr->reserved0) : 0;
    return v != 23 || flags < 2 || queueTaskBklg(xdrs, ent, hdr);
}

// Rows 94 to 106.
bool queueFactors(XDR *xdrs, queueInfoEnt *ent, int v) {
    if (!queueTravels(xdrs, v, 24, true)) {
        for (float *f :
             {&ent->runTimeFactor, &ent->cpuTimeFactor, &ent->runJobFactor, &ent->histHours,
              &ent->committedRunTimeFactor, &ent->fairshareAdjustmentFactor})
            *f = -1.0f;
        ent->runTimeDecay = ent->enableHistRunTime = -1;
        ent->maxSlotsInPool = INT_MAX;
        ent->usePriorityInPool = ent->noPreemptInterval = ent->maxTotalTimePreempt = -1;
        ent->queueAttributes3 = 0;
        return true;
    }
    for (float *f : {&ent->runTimeFactor, &ent->cpuTimeFactor, &ent->runJobFactor, &ent->histHours,
                     &ent->committedRunTimeFactor, &ent->fairshareAdjustmentFactor})
        if (!xdr_float(xdrs, f))
            return false;
    if (xdrs->x_op == XDR_ENCODE)
        ent->queueAttributes3 |= QUEUE_ATTR3_LIMITS64 | QUEUE_ATTR3_DEFRAG64;
    int *ints[] = {&ent->runTimeDecay,      &ent->enableHistRunTime, &ent->maxSlotsInPool,
                   &ent->usePriorityInPool, &ent->noPreemptInterval, &ent->maxTotalTimePreempt,
                   &ent->queueAttributes3};
    for (int *value : ints)
        if (!xdr_int(xdrs, value))
            return false;
    return true;
}

// Rows 108 to 119.
bool queueTail(XDR *xdrs, queueInfoEnt *ent, ZQVHeader *hdr, int v) {
    const bool decode = xdrs->x_op == XDR_DECODE;
    if (!queueTravels(xdrs, v, 27, true)) {
        ent->textFigure3 = putstr_(" ");
        if (ent->textFigure3 == nullptr)
            return false;
    } else if ((ent->queueAttributes & QUEUE_ATTR_TEXT_FIGURE3) != 0 &&
               !xdr_dynString(xdrs, &ent->textFigure3)) {
        return false;
    }
    int mem32 = queueInt32Form(ent->defragMinMemSize);
    if (!queueInt(xdrs, v, 30, &ent->defragTimeout, -1) ||
        !queueInt(xdrs, v, 30, &ent->defragMinPendingTime, -1) ||
        !queueInt(xdrs, v, 30, &mem32, -1) || !queueInt(xdrs, v, 30, &ent->defragOrderBy, -1))
        return false;
    if (decode)
        ent->defragMinMemSize = mem32;
    if (!queueInt(xdrs, v, 34, &ent->relaxJobDispatchOrder, -1) ||
        !queueInt(xdrs, v, 34, &ent->relaxJobDispatchOrder2, -1) ||
        !queueInt(xdrs, v, 34, &ent->acceptIntervalUnit, 0))
        return false;
    if (v < 34)
        return true;
    if (decode)
        ent->queueKvs = queueKVP{};
    if (!xdr_queueKVP(xdrs, &ent->queueKvs))
        return queueEntFailed("xdr_queueKVP");
    if ((ent->queueAttributes3 & QUEUE_ATTR3_LIMITS64) != 0) {
        if (!xdr_long_array(xdrs, hdr, QUEUE_INFO_NLIMITS, ent->maxLimits64) ||
            !xdr_long_array(xdrs, hdr, QUEUE_INFO_NLIMITS, ent->defaultLimits64))
            return queueEntFailed("xdr_long_array");
    }
    if ((ent->queueAttributes3 & QUEUE_ATTR3_DEFRAG64) != 0 &&
        !xdr_int64Pair(xdrs, &ent->defragMinMemSize))
        return queueEntFailed("xdr_ulonglong");
    if ((ent->queueAttributes3 & QUEUE_ATTR3_PAM_CREDS2) != 0 && !xdr_int(xdrs, &ent->usePamCreds2))
        return queueEntFailed("xdr_int");
    return true;
}

bool_t queueEntElem(XDR *xdrs, void *elem, ZQVHeader *hdr, void *extra) {
    return xdr_queueInfoEnt(xdrs, static_cast<queueInfoEnt *>(elem), hdr,
                            static_cast<int *>(extra));
}

// The codec's storage, for the life of the process.
struct QueueStore {
    queueInfoEnt *ents = nullptr;
    int cap = 0;             // entries whose two name buffers exist
    float *sched = nullptr;  // grown by allocLoadIdx
    float *stop = nullptr;
    int loadCount = 0;
};
QueueStore queueSt;

void releaseQueueNames(queueInfoEnt *ent) {
    codecFreeText_(&ent->queue);
    codecFreeText_(&ent->hostSpec);
}

// Allocates a zeroed array of n entries, each with its two name buffers;
// the capacity counts the entries whose buffers exist.
bool growQueueStorage(int n) {
    for (int i = 0; i < queueSt.cap; i++) releaseQueueNames(&queueSt.ents[i]);
    std::free(queueSt.ents);
    queueSt.ents = nullptr;
    queueSt.cap = 0;
    queueSt.ents =
        static_cast<queueInfoEnt *>(std::calloc(static_cast<std::size_t>(n), sizeof(queueInfoEnt)));
    if (queueSt.ents == nullptr)
        return false;
    for (int i = 0; i < n; i++) {
        queueInfoEnt &e = queueSt.ents[i];
        e.queue = static_cast<char *>(std::calloc(1, QUEUE_NAME_BUF));
        e.hostSpec = static_cast<char *>(std::calloc(1, QUEUE_NAME_BUF));
        if (e.queue == nullptr || e.hostSpec == nullptr) {
            releaseQueueNames(&e);
            return false;
        }
        queueSt.cap = i + 1;
    }
    return true;
}

}  // namespace

void releaseQueueInfoEntOwned_(queueInfoEnt *ent) {
    if (ent == nullptr)
        return;
    char **texts[] = {&ent->description,
                      &ent->userList,
                      &ent->hostList,
                      &ent->runWindow,
                      &ent->dispatchWindow,
                      &ent->nqsQueues,
                      &ent->userShares,
                      &ent->defaultHostSpec,
                      &ent->admins,
                      &ent->preCmd,
                      &ent->postCmd,
                      &ent->hostPreExec,
                      &ent->hostPostExec,
                      &ent->requeueEValues,
                      &ent->resReq,
                      &ent->resumeCond,
                      &ent->stopCond,
                      &ent->jobStarter,
                      &ent->sndJobsTo,
                      &ent->rcvJobsFrom,
                      &ent->chkpnt,
                      &ent->textFigure3,
                      &ent->successExitValues,
                      &ent->networkReq,
                      &ent->qhxReq,
                      &ent->fwdUsers,
                      &ent->suspendActCmd,
                      &ent->resumeActCmd,
                      &ent->terminateActCmd,
                      &ent->preemption,
                      &ent->jobWarningAction,
                      &ent->fairshareQueues,
                      &ent->defaultExtSched,
                      &ent->mandatoryExtSched,
                      &ent->slotPool,
                      &ent->textFigure1,
                      &ent->acResReq,
                      &ent->cpuReq,
                      &ent->serviceInstancePreemption,
                      &ent->queueGroup,
                      &ent->textFigure2,
                      &ent->resRsvLimit,
                      &ent->hostsAsWritten,
                      &ent->exclusiveCuType,
                      &ent->gpuReq};
    for (char **text : texts) codecFreeText_(text);
    releaseQueueShares(ent);
    releaseQueueAps(ent);
    codecFreeArray_(&ent->jobSizeList);
    ent->numJobSizeList = 0;
    for (int i = 0; ent->queueKvs.kvs != nullptr && i < ent->queueKvs.numkvs; i++) {
        codecFreeText_(&ent->queueKvs.kvs[i].key);
        codecFreeText_(&ent->queueKvs.kvs[i].value);
    }
    codecFreeArray_(&ent->queueKvs.kvs);
    ent->queueKvs.numkvs = 0;
}

bool_t xdr_queueInfoEnt(XDR *xdrs, queueInfoEnt *ent, ZQVHeader *hdr, int *nIdx) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseQueueShares(ent);
        codecFreeText_(&ent->chkpnt);
        codecFreeText_(&ent->textFigure2);
        codecFreeText_(&ent->resRsvLimit);
        return TRUE;
    }
    if (nIdx == nullptr || *nIdx < 0)
        return FALSE;
    const int v = codecVersion_(hdr);
    if (xdrs->x_op == XDR_DECODE) {
        if (ent->queue == nullptr || ent->hostSpec == nullptr)
            return FALSE;
        ent->queue[0] = '\0';
        ent->suspendActCmd = ent->resumeActCmd = ent->terminateActCmd = nullptr;
        ent->jobWarningAction = nullptr;
        ent->jobActionWarningTime = -1;
    } else {
        for (int i = 0; i < QUEUE_INFO_NLIMITS; i++) {
            ent->maxLimits[i] = queueInt32Form(ent->maxLimits64[i]);
            ent->defaultLimits[i] = queueInt32Form(ent->defaultLimits64[i]);
        }
    }
    if (!queueHead(xdrs, ent, *nIdx) || !queueFixed(xdrs, ent) || !queueShares(xdrs, ent, hdr, v) ||
        !queueMiddle(xdrs, ent, v) || !queueAps(xdrs, ent, v) || !queueLate(xdrs, ent, hdr, v) ||
        !queueFactors(xdrs, ent, v) || !xdr_postZQV80_queueInfoEnt(xdrs, ent, hdr))
        return FALSE;
    return queueTail(xdrs, ent, hdr, v);
}

bool_t xdr_queueInfoReply(XDR *xdrs, queueInfoReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    const bool decode = xdrs->x_op == XDR_DECODE;
    if (decode || xdrs->x_op == XDR_FREE) {
        for (int i = 0; i < queueSt.cap; i++) releaseQueueInfoEntOwned_(&queueSt.ents[i]);
    }
    if (xdrs->x_op == XDR_FREE) {
        for (int i = 0; i < queueSt.cap; i++) releaseQueueNames(&queueSt.ents[i]);
        std::free(queueSt.ents);
        std::free(queueSt.sched);
        std::free(queueSt.stop);
        queueSt = QueueStore{};
        reply->queues = nullptr;
        return TRUE;
    }
    if (!xdr_int(xdrs, &reply->numQueues) || !xdr_int(xdrs, &reply->statusWord) ||
        !xdr_int(xdrs, &reply->nIdx))
        return FALSE;
    if (reply->numQueues < 0 || reply->nIdx < 0)
        return FALSE;
    if (decode) {
        // Every queue carries two floats per load index: both counts must
        // fit in what the stream still holds before anything is allocated.
        if (reply->numQueues > 0 &&
            (!codecCountOk_(xdrs, reply->nIdx, 8) ||
             !codecCountOk_(xdrs, reply->numQueues,
                            QUEUE_MIN_ENTRY_WIRE + 8u * static_cast<unsigned>(reply->nIdx))))
            return FALSE;
        if (reply->numQueues > queueSt.cap && !growQueueStorage(reply->numQueues)) {
            zjqerrno = ZJQE_NO_MEM;
            return FALSE;
        }
        reply->queues = queueSt.ents;
        const long long values = static_cast<long long>(reply->numQueues) * reply->nIdx;
        if (values > INT_MAX)
            return FALSE;
        if (reply->numQueues > 0 && values > queueSt.loadCount &&
            allocLoadIdx(&queueSt.sched, &queueSt.stop, &queueSt.loadCount,
                         static_cast<int>(values)) != 0)
            return FALSE;
    } else if (reply->numQueues > 0 && reply->queues == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < reply->numQueues; i++) {
        queueInfoEnt &e = reply->queues[i];
        if (decode) {
            // Clear what an earlier reply left, so members this peer does
            // not send read 0 or their older-peer values.
            char *name = e.queue, *spec = e.hostSpec;
            e = queueInfoEnt{};
            e.queue = name;
            e.hostSpec = spec;
            const std::size_t at =
                static_cast<std::size_t>(i) * static_cast<std::size_t>(reply->nIdx);
            e.loadSched = queueSt.sched + at;
            e.loadStop = queueSt.stop + at;
        }
        if (!xdr_arrayElement(xdrs, &e, hdr, queueEntElem, &reply->nIdx))
            return FALSE;
    }
    return TRUE;
}
