// Release and deep copy of caller-owned queue information records.
#include "batchlib/client/queue_info_copy.h"

#include <cstdlib>

#include "baselib/runtime/str_util.h"
#include "batchlib/records/free_copy.h"

namespace {

template <class T>
void freeQueueMember(T **member) {
    std::free(*member);
    *member = nullptr;
}

// A new array of count entries copied whole, then fixed by dupTexts, which
// duplicates the entry's texts and is false when memory runs out; on a
// failure every copy made is released.
template <class T, class Dup, class Release>
T *dupQueueEntries(int count, const T *array, Dup dupTexts, Release release) {
    if (count <= 0 || array == nullptr)
        return nullptr;
    auto *copy = static_cast<T *>(std::calloc(static_cast<std::size_t>(count), sizeof(T)));
    if (copy == nullptr)
        return nullptr;
    for (int i = 0; i < count; i++) {
        copy[i] = array[i];
        if (!dupTexts(&copy[i], array[i])) {
            for (int j = 0; j <= i; j++) release(&copy[j]);
            std::free(copy);
            return nullptr;
        }
    }
    return copy;
}

}  // namespace

queueCounterEnt *dupStrSevenIntArray(int count, const queueCounterEnt *array) {
    return dupQueueEntries(
        count, array,
        [](queueCounterEnt *to, const queueCounterEnt &from) {
            to->name = putstr_(from.name);
            return to->name != nullptr;
        },
        [](queueCounterEnt *ent) { freeQueueMember(&ent->name); });
}

apsFactorEnt *dupStrNumArray(int count, const apsFactorEnt *array) {
    return dupQueueEntries(
        count, array,
        [](apsFactorEnt *to, const apsFactorEnt &from) {
            to->name = putstr_(from.name);
            return to->name != nullptr;
        },
        [](apsFactorEnt *ent) { freeQueueMember(&ent->name); });
}

keyVal *dupKvPairArray(int count, const keyVal *array) {
    return dupQueueEntries(
        count, array,
        [](keyVal *to, const keyVal &from) {
            to->key = putstr_(from.key);
            to->value = putstr_(from.value);
            return to->key != nullptr && to->value != nullptr;
        },
        [](keyVal *pair) {
            freeQueueMember(&pair->key);
            freeQueueMember(&pair->value);
        });
}

void freeQueueInfoEntMembers(queueInfoEnt *ent) {
    if (ent == nullptr)
        return;
    releaseQueueInfoEntOwned_(ent);
    freeQueueMember(&ent->queue);
    freeQueueMember(&ent->hostSpec);
    freeQueueMember(&ent->loadSched);
    freeQueueMember(&ent->loadStop);
}

void freeQueueInfoReply(queueInfoReply *reply) {
    if (reply == nullptr)
        return;
    for (int i = 0; reply->queues != nullptr && i < reply->numQueues; i++)
        freeQueueInfoEntMembers(&reply->queues[i]);
    freeQueueMember(&reply->queues);
    reply->numQueues = 0;
}

int copyQueueInfoEnt(queueInfoEnt *dst, const queueInfoEnt *src) {
    if (dst == nullptr || src == nullptr)
        return -1;
    *dst = *src;
    char *queueInfoEnt::*const texts[] = {
        &queueInfoEnt::queue,           &queueInfoEnt::description,
        &queueInfoEnt::userList,        &queueInfoEnt::hostList,
        &queueInfoEnt::runWindow,       &queueInfoEnt::hostSpec,
        &queueInfoEnt::dispatchWindow,  &queueInfoEnt::nqsQueues,
        &queueInfoEnt::userShares,      &queueInfoEnt::defaultHostSpec,
        &queueInfoEnt::admins,          &queueInfoEnt::preCmd,
        &queueInfoEnt::postCmd,         &queueInfoEnt::requeueEValues,
        &queueInfoEnt::resReq,          &queueInfoEnt::resumeCond,
        &queueInfoEnt::stopCond,        &queueInfoEnt::sndJobsTo,
        &queueInfoEnt::rcvJobsFrom,     &queueInfoEnt::jobStarter,
        &queueInfoEnt::suspendActCmd,   &queueInfoEnt::resumeActCmd,
        &queueInfoEnt::terminateActCmd, &queueInfoEnt::preemption,
        &queueInfoEnt::chkpnt,          &queueInfoEnt::fairshareQueues,
        &queueInfoEnt::defaultExtSched, &queueInfoEnt::mandatoryExtSched,
        &queueInfoEnt::slotPool,        &queueInfoEnt::jobWarningAction,
        &queueInfoEnt::textFigure1,     &queueInfoEnt::acResReq,
        &queueInfoEnt::cpuReq,          &queueInfoEnt::serviceInstancePreemption,
        &queueInfoEnt::queueGroup,      &queueInfoEnt::textFigure2,
        &queueInfoEnt::resRsvLimit,     &queueInfoEnt::successExitValues,
        &queueInfoEnt::networkReq,      &queueInfoEnt::hostPreExec,
        &queueInfoEnt::hostPostExec,    &queueInfoEnt::qhxReq,
        &queueInfoEnt::fwdUsers,        &queueInfoEnt::textFigure3,
        &queueInfoEnt::hostsAsWritten,  &queueInfoEnt::exclusiveCuType,
        &queueInfoEnt::gpuReq};
    for (char *queueInfoEnt::*text : texts) dst->*text = putstr_(src->*text);
    dst->loadSched = dupFloatArray(src->nIdx, src->loadSched);
    dst->loadStop = dupFloatArray(src->nIdx, src->loadStop);
    dst->shareAccounts = dupStrSevenIntArray(src->numShareAccounts, src->shareAccounts);
    if (dst->shareAccounts == nullptr)
        dst->numShareAccounts = 0;
    dst->apsFactors = dupStrNumArray(src->numApsFactors, src->apsFactors);
    dst->apsFactorPairs1 = dupKvPairArray(src->numApsFactors, src->apsFactorPairs1);
    dst->apsFactorPairs2 = dupKvPairArray(src->numApsFactors, src->apsFactorPairs2);
    if (dst->apsFactors == nullptr || dst->apsFactorPairs1 == nullptr ||
        dst->apsFactorPairs2 == nullptr) {
        // The three tables are parallel: keep all or none.
        queueInfoEnt partial{};
        partial.numApsFactors = src->numApsFactors;
        partial.apsFactors = dst->apsFactors;
        partial.apsFactorPairs1 = dst->apsFactorPairs1;
        partial.apsFactorPairs2 = dst->apsFactorPairs2;
        releaseQueueInfoEntOwned_(&partial);
        dst->apsFactors = nullptr;
        dst->apsFactorPairs1 = dst->apsFactorPairs2 = nullptr;
        dst->numApsFactors = 0;
    }
    dst->jobSizeList =
        src->jobSizeList != nullptr ? dupIntArray(src->numJobSizeList, src->jobSizeList) : nullptr;
    kvsList from{src->queueKvs.numkvs, src->queueKvs.kvs};
    const kvsList kvs = copyKvsList(&from);
    dst->queueKvs = queueKVP{kvs.numkvs, kvs.kvs};
    return 0;
}
