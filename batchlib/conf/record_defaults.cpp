// Defaults, copies and release of the configuration reader's records.
#include "batchlib/conf/record_defaults.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "batchlib/client/queue_info_copy.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/codec/host_part_xdr.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/codec/user_info_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"

namespace {

constexpr float UNDEF_FLOAT = 2147483648.0f;

template <class T>
void freeMember(T **member) {
    std::free(*member);
    *member = nullptr;
}

// A new copy of count floats, or null.
float *dupFloats(const float *from, int count) {
    auto *copy = static_cast<float *>(std::calloc(static_cast<std::size_t>(count), sizeof(float)));
    if (copy != nullptr && from != nullptr)
        std::memcpy(copy, from, static_cast<std::size_t>(count) * sizeof(float));
    return copy;
}

// A new copy of a text that may be null; false only when a copy of a text
// failed.
bool dupOptional(const char *from, char **to) {
    *to = from != nullptr ? strdup(from) : nullptr;
    return from == nullptr || *to != nullptr;
}

// The "default" host that assignHostDefaultValue keeps; null when none.
hostInfoEnt *defaultHost = nullptr;

void forgetDefaultHost() {
    freeHostInfoEnt(defaultHost);
    freeMember(&defaultHost);
}

}  // namespace

void initUserInfoEnt(userInfoEnt *user) {
    if (user == nullptr)
        return;
    *user = userInfoEnt{};
    user->procJobLimit = UNDEF_FLOAT;
    for (int *limit :
         {&user->maxJobs, &user->stat1, &user->stat2, &user->stat3, &user->stat4, &user->stat5,
          &user->stat6, &user->stat7, &user->maxPendJobs, &user->maxPendSlots})
        *limit = INT_MAX;
}

void freeUserInfoEnt(userInfoEnt *user) {
    if (user != nullptr)
        freeMember(&user->user);
}

void freeUserInfoEntPtr(userInfoEnt *user) {
    freeUserInfoEnt(user);
    std::free(user);
}

void initGroupInfoRec(groupInfoRec *group) {
    if (group != nullptr)
        *group = groupInfoRec{};
}

void destroyGroupInfoRec(groupInfoRec *group) {
    if (group == nullptr)
        return;
    freeMember(&group->groupName);
    freeMember(&group->memberList);
    freeMember(&group->groupAdmin);
    freeMember(&group->memberText);
    for (int i = 0; group->userShares != nullptr && i < group->numUserShares; i++)
        std::free(group->userShares[i].shareUser);
    freeMember(&group->userShares);
    group->numUserShares = 0;
    freeMember(&group->patternIncluded);
    freeMember(&group->patternExcluded);
    for (int i = 0; group->fsPolicies != nullptr && i < group->numFsPolicies; i++)
        std::free(group->fsPolicies[i]);
    freeMember(&group->fsPolicies);
    group->numFsPolicies = 0;
}

void initHostInfoEnt(hostInfoEnt *host) {
    if (host == nullptr)
        return;
    *host = hostInfoEnt{};
    host->cpuFactor = UNDEF_FLOAT;
    for (int *limit : {&host->maxUserJobs, &host->maxJobs, &host->figure1, &host->figure2,
                       &host->figure3, &host->figure4, &host->migThreshold, &host->attr})
        *limit = INT_MAX;
    host->exitRate = UNDEF_FLOAT;
}

int copyHostInfo(hostInfoEnt *target, const hostInfoEnt *source) {
    if (target == nullptr || source == nullptr)
        return -1;
    *target = *source;
    const char *name = source->host != nullptr ? source->host : "";
    target->host = strdup(name);
    target->loadSched = target->loadStop = nullptr;
    target->windows = target->textFigure = target->affinity = nullptr;
    // What the copy does not take: the master's per-index figures, the
    // network entries, the topology, GPU data and attributes.
    target->busySched = target->busyStop = nullptr;
    target->figureA = target->figureB = nullptr;
    target->numNetwork = 0;
    target->networkInfoArray = nullptr;
    target->topology = nullptr;
    target->gpuInfo = nullptr;
    target->hostAttrInfo = {};
    if (target->host == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "copyHostInfo", "malloc",
                   static_cast<int>(std::strlen(name) + 1));
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    bool ok = true;
    if (source->numLoadIndices > 0) {
        target->loadSched = dupFloats(source->loadSched, source->numLoadIndices);
        target->loadStop = dupFloats(source->loadStop, source->numLoadIndices);
        ok = target->loadSched != nullptr && target->loadStop != nullptr;
    }
    ok = dupOptional(source->windows, &target->windows) && ok;
    ok = dupOptional(source->textFigure, &target->textFigure) && ok;
    ok = dupOptional(source->affinity, &target->affinity) && ok;
    if (!ok) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "copyHostInfo", "malloc");
        freeHostInfoEnt(target);
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    return 0;
}

void freeHostInfoEnt(hostInfoEnt *host) {
    if (host == nullptr)
        return;
    freeMember(&host->host);
    freeMember(&host->textFigure);
    freeMember(&host->loadSched);
    freeMember(&host->loadStop);
    freeMember(&host->windows);
    for (int i = 0; host->networkInfoArray != nullptr && i < host->numNetwork; i++)
        freeMember(&host->networkInfoArray[i].netName);
    freeMember(&host->networkInfoArray);
    host->numNetwork = 0;
    freeMember(&host->affinity);
}

void initHpartRec(hostPartitionRec *hpart) {
    if (hpart != nullptr)
        *hpart = hostPartitionRec{};
}

void freeHpartRec(hostPartitionRec *hpart) {
    if (hpart == nullptr)
        return;
    freeMember(&hpart->hostList);
    for (int i = 0; hpart->users != nullptr && i < hpart->numUsers; i++)
        std::free(hpart->users[i].name);
    freeMember(&hpart->users);
    hpart->numUsers = 0;
    freeMember(&hpart->hostsAsWritten);
}

void initQueueInfoEnt(queueInfoEnt *queue) {
    if (queue == nullptr)
        return;
    *queue = queueInfoEnt{};
    queue->nice = 32767;
    for (int i = 0; i < QUEUE_INFO_NLIMITS; i++) {
        queue->maxLimits[i] = queue->defaultLimits[i] = INT_MAX;
        queue->maxLimits64[i] = queue->defaultLimits64[i] = INT64_MAX;
    }
    int *const undefined[] = {&queue->priority,
                              &queue->userJobLimit,
                              &queue->maxJobs,
                              &queue->figure1to5[0],
                              &queue->figure1to5[1],
                              &queue->figure1to5[2],
                              &queue->figure1to5[3],
                              &queue->figure1to5[4],
                              &queue->mig,
                              &queue->schedDelay,
                              &queue->acceptInterval,
                              &queue->hostJobLimit,
                              &queue->figure6,
                              &queue->slotHoldTime,
                              &queue->underRunLimit,
                              &queue->overRunLimit,
                              &queue->sjobLimit,
                              &queue->maxCpuLend,
                              &queue->jobSchedInterval,
                              &queue->maxJobPreempt,
                              &queue->maxPreexecRetry,
                              &queue->localMaxPreexecRetry,
                              &queue->maxJobRequeue,
                              &queue->maxSlotsInPool,
                              &queue->procLimit,
                              &queue->minProcLimit,
                              &queue->defProcLimit};
    for (int *member : undefined) *member = INT_MAX;
    queue->procJobLimit = queue->idleFactor = UNDEF_FLOAT;
    int *const notGiven[] = {&queue->imptJobBklg,
                             &queue->imptTaskBklg,
                             &queue->maxRschedTime2,
                             &queue->usePamCreds,
                             &queue->absClusterPreference,
                             &queue->enableHistRunTime,
                             &queue->runTimeDecay,
                             &queue->usePriorityInPool,
                             &queue->noPreemptInterval,
                             &queue->maxTotalTimePreempt,
                             &queue->preemptDelay,
                             &queue->maxProtocolInstances,
                             &queue->localMaxPreexecRetryAction,
                             &queue->estimatedRuntime};
    for (int *member : notGiven) *member = -1;
    for (float *factor :
         {&queue->runTimeFactor, &queue->cpuTimeFactor, &queue->runJobFactor, &queue->histHours,
          &queue->committedRunTimeFactor, &queue->fairshareAdjustmentFactor,
          &queue->fwdPendJobFactor, &queue->fwdJobFactor})
        *factor = -1.0f;
    queue->defragTimeout = queue->defragMinPendingTime = queue->defragOrderBy = -2;
    queue->defragMinMemSize = -2;
    queue->hostReallocWaitTime = 60;
    queue->taskStopGracePeriod = 250;
}

void freeQueueInfoEnt(queueInfoEnt *queue) {
    freeQueueInfoEntMembers(queue);
}

int assignHostDefaultValue(hostInfoEnt *host, int mode) {
    if (mode != 0) {
        if (defaultHost != nullptr) {
            freeHostInfoEnt(defaultHost);
        } else {
            defaultHost = static_cast<hostInfoEnt *>(std::malloc(sizeof(hostInfoEnt)));
            if (defaultHost == nullptr) {
                logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "addHost", "malloc",
                           static_cast<int>(sizeof(hostInfoEnt)));
                zjqerrno = ZJQE_NO_MEM;
                return -1;
            }
        }
        if (host == nullptr) {
            freeMember(&defaultHost);
            return 0;
        }
        initHostInfoEnt(defaultHost);
        if (copyHostInfo(defaultHost, host) != 0) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", "assignHostDefaultValue", "copyHostInfo");
            freeMember(&defaultHost);
            return -1;
        }
        return 0;
    }
    if (defaultHost == nullptr)
        return -1;
    if (host == nullptr)
        return 0;
    if (copyHostInfo(host, defaultHost) != 0) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "assignHostDefaultValue", "copyHostInfo");
        forgetDefaultHost();
        return -1;
    }
    return 0;
}

void initUsersFileConf(usersFileConf *conf) {
    if (conf != nullptr)
        *conf = usersFileConf{};
}

void initHostsFileConf(hostsFileConf *conf) {
    if (conf != nullptr)
        *conf = hostsFileConf{};
}

void freeUsersFileConf(usersFileConf *conf, int withMembers) {
    if (conf == nullptr)
        return;
    if (withMembers != 0) {
        for (int i = 0; conf->ugroups != nullptr && i < conf->numUgroups; i++)
            destroyGroupInfoRec(&conf->ugroups[i]);
        for (int i = 0; conf->users != nullptr && i < conf->numUsers; i++)
            freeUserInfoEnt(&conf->users[i]);
        for (int i = 0; conf->spareNames != nullptr && i < conf->numSpareNames; i++)
            std::free(conf->spareNames[i]);
        for (int i = 0; conf->userMapping != nullptr && i < conf->numUserMapping; i++) {
            freeMember(&conf->userMapping[i].local);
            freeMember(&conf->userMapping[i].remote);
            freeMember(&conf->userMapping[i].direction);
        }
    }
    freeMember(&conf->ugroups);
    freeMember(&conf->users);
    freeMember(&conf->spareNames);
    freeMember(&conf->userMapping);
    conf->numUgroups = conf->numUsers = conf->numSpareNames = conf->numUserMapping = 0;
}

void freeHostsFileConf(hostsFileConf *conf, int withMembers) {
    if (conf == nullptr)
        return;
    if (withMembers != 0) {
        for (int i = 0; conf->hosts != nullptr && i < conf->numHosts; i++)
            freeHostInfoEnt(&conf->hosts[i]);
        for (int i = 0; conf->hparts != nullptr && i < conf->numHparts; i++)
            freeHpartRec(&conf->hparts[i]);
        for (int i = 0; conf->hgroups != nullptr && i < conf->numHgroups; i++)
            destroyGroupInfoRec(&conf->hgroups[i]);
    }
    freeMember(&conf->hosts);
    freeMember(&conf->hparts);
    freeMember(&conf->hgroups);
    conf->numHosts = conf->numHparts = conf->numHgroups = 0;
}
