// The daemon's getters and the live-reconfiguration entries of the
// configuration reader.
#include "batchlib/conf/live_entries.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "baselib/conf/cluster_host.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/client/name_lists.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/codec/host_part_xdr.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/group_sections.h"
#include "batchlib/conf/param_texts_lists.h"
#include "batchlib/conf/queues_file.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"

namespace {

int cpuFreqMgmt = 0;

bool sameName(const char *a, const char *b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// True when a host group of the table or of the hosts result holds text as
// its member list.
bool memberTextHeld(const char *text) {
    for (int i = 0; i < readerTabs.numHgroups && i < MAX_GROUPS; i++)
        if (readerTabs.hgroups[i] != nullptr && readerTabs.hgroups[i]->memberList == text)
            return true;
    const hostsFileConf *conf = readerHostsConf;
    for (int i = 0; conf != nullptr && conf->hgroups != nullptr && i < conf->numHgroups; i++)
        if (conf->hgroups[i].memberList == text)
            return true;
    return false;
}

// Points the member list of every host group of that name at text, the
// result's groups too with inResult; then frees each replaced text that no
// host group holds any more, once.
void setHostGroupTexts(const char *name, char *text, bool inResult) {
    std::vector<char *> replaced;
    auto take = [&](groupInfoRec *group) {
        if (group == nullptr || !sameName(group->groupName, name) || group->memberList == text)
            return;
        replaced.push_back(group->memberList);
        group->memberList = text;
    };
    for (int i = 0; i < readerTabs.numHgroups && i < MAX_GROUPS; i++) take(readerTabs.hgroups[i]);
    hostsFileConf *conf = readerHostsConf;
    for (int i = 0; inResult && conf != nullptr && conf->hgroups != nullptr && i < conf->numHgroups;
         i++)
        take(&conf->hgroups[i]);
    for (std::size_t i = 0; i < replaced.size(); i++) {
        char *old = replaced[i];
        bool seen = false;
        for (std::size_t j = 0; j < i && !seen; j++) seen = replaced[j] == old;
        if (!seen && !memberTextHeld(old))
            std::free(old);
    }
}

// The reader's result record, made empty when no read made it yet; null
// when memory runs out (zjqerrno 55).  The tables are left alone.
template <class T>
T *resultRecord(T *&record, const char *fn) {
    if (record == nullptr) {
        record = static_cast<T *>(std::calloc(1, sizeof(T)));
        if (record == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "malloc",
                       static_cast<int>(sizeof(T)));
            zjqerrno = ZJQE_NO_MEM;
        }
    }
    return record;
}

// The result element that shares its members with a table slot, or null.
template <class T>
const T *resultTwin(const T *array, int count, int slot) {
    return array != nullptr && slot >= 0 && slot < count ? &array[slot] : nullptr;
}

}  // namespace

int setCpuFreqMgmtEnabled(int enabled) {
    cpuFreqMgmt = enabled;
    return cpuFreqMgmt;
}

int isCpuFreqMgmtEnabled() {
    return cpuFreqMgmt;
}

int getSchedMetricSamplePeriod() {
    if (readerParamsConf == nullptr || readerParamsConf->param == nullptr)
        return 60;
    return readerParamsConf->param->SCHED_METRIC_SAMPLE_PERIOD;
}

int setEstimatedRuntimeHostSpec() {
    if (estRuntimeHostSpecPending == 0)
        return 0;
    if (readerParamsConf == nullptr || readerParamsConf->param == nullptr) {
        estRuntimeHostSpecPending = 0;
        return 0;
    }
    // A host whose CPU factor is undefined (its model is not listed) is not
    // a candidate: the undefined value is larger than any factor.
    const char *fastest = "";
    float best = 0.0f;
    const hostsFileConf *conf = readerHostsConf;
    for (int i = 0; conf != nullptr && conf->hosts != nullptr && i < conf->numHosts; i++) {
        const hostInfoEnt &host = conf->hosts[i];
        if (host.host != nullptr && host.cpuFactor > best && host.cpuFactor < 2147483648.0f) {
            best = host.cpuFactor;
            fastest = host.host;
        }
    }
    char *copy = strdup(fastest);
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "setEstimatedRuntimeHostSpec", "malloc",
                   static_cast<int>(std::strlen(fastest) + 1));
        zjqerrno = ZJQE_NO_MEM;
        return 0;
    }
    batchParamRec *param = readerParamsConf->param;
    std::free(param->HOSTSPEC_ESTIMATED_RUNTIME);
    param->HOSTSPEC_ESTIMATED_RUNTIME = copy;
    estRuntimeHostSpecPending = 0;
    return 1;
}

int LiC_updateNewHost(const char *host) {
    static const char fn[] = "LiC_updateNewHost";
    if (host == nullptr)
        return 0;
    char *official = generateHostOfficialName(host);
    if (official == nullptr) {
        if (logClassFlags[LC2_LIVECONF] != 0)
            logMessage(LOG_DEBUG, "%s: Cannot get canonical host name for host <%s>.", fn, host);
        return 0;
    }
    clusterHostEntry *entry = nullptr;
    for (int i = 0; readerClusterConf.hosts != nullptr && i < readerClusterConf.numHosts; i++) {
        if (equalHostName_(readerClusterConf.hosts[i].hostName, official)) {
            entry = &readerClusterConf.hosts[i];
            break;
        }
    }
    std::free(official);
    if (entry == nullptr)
        return 0;
    hostsFileConf *conf = resultRecord(readerHostsConf, fn);
    if (conf == nullptr)
        return -1;
    hostInfoEnt record;
    initHostInfoEnt(&record);
    record.host = strdup(entry->hostName);
    if (record.host == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "malloc",
                   static_cast<int>(std::strlen(entry->hostName) + 1));
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    const int before = readerTabs.numHosts;
    const int added = addHost(&record, entry, 0);
    freeHostInfoEnt(&record);
    if (added == 0 || readerTabs.numHosts == before)
        return 1;
    const int count = readerTabs.numHosts;
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(hostInfoEnt);
    auto *hosts = static_cast<hostInfoEnt *>(std::realloc(conf->hosts, bytes));
    if (hosts == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "malloc", static_cast<int>(bytes));
        zjqerrno = ZJQE_NO_MEM;
        // The table gives the host up again, so that table and result stay
        // alike and a later call can add it.
        forgetHostKeys();
        hostInfoEnt *last = readerTabs.hosts[--readerTabs.numHosts];
        freeHostInfoEnt(last);
        std::free(last);
        readerTabs.hosts[readerTabs.numHosts] = nullptr;
        return -1;
    }
    conf->hosts = hosts;
    // Every table record the result does not mirror yet joins it, so that
    // the result keeps sharing each table record's members (a table filled
    // by setDefaultHost has no result elements at all).
    for (int i = conf->numHosts; i < count; i++) {
        initHostInfoEnt(&hosts[i]);
        hosts[i] = *readerTabs.hosts[i];
    }
    conf->numHosts = count;
    return 0;
}

groupInfoRec *LiC_addGroupInfoEnt(const char *name) {
    static const char fn[] = "LiC_addGroupInfoEnt";
    if (groupInfoRec *known = findUgroupConf(name); known != nullptr) {
        known->options &= ~GROUP_REMOVED;
        return known;
    }
    if (name == nullptr)
        return nullptr;
    usersFileConf *conf = resultRecord(readerUsersConf, fn);
    if (conf == nullptr)
        return nullptr;
    // A group refused for another reason than memory (a full table) gives
    // no record: the last group of the table is not the one asked for.
    groupInfoRec *added = addGroup(readerTabs.ugroups, name, &readerTabs.numUgroups, 0);
    if (added == nullptr)
        return nullptr;
    const int count = conf->numUgroups + 1;
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(groupInfoRec);
    auto *groups = static_cast<groupInfoRec *>(std::realloc(conf->ugroups, bytes));
    if (groups == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "malloc", static_cast<int>(bytes));
        zjqerrno = ZJQE_NO_MEM;
        // The table gives the group up again.
        groupInfoRec *&last = readerTabs.ugroups[--readerTabs.numUgroups];
        destroyGroupInfoRec(last);
        std::free(last);
        last = nullptr;
        return nullptr;
    }
    conf->ugroups = groups;
    initGroupInfoRec(&groups[count - 1]);
    groups[count - 1] = *added;
    conf->numUgroups = count;
    return &groups[count - 1];
}

int setHostGroupHostsText(const char *name, char *text) {
    setHostGroupTexts(name, text, false);
    return 1;
}

int updateHostGroupHostsText(const char *name, char *text) {
    setHostGroupTexts(name, text, true);
    return 1;
}

int replaceUgroupRec(const groupInfoRec *group) {
    if (group == nullptr)
        return 0;
    for (int i = 0; i < readerTabs.numUgroups && i < MAX_GROUPS; i++) {
        groupInfoRec *slot = readerTabs.ugroups[i];
        if (slot == nullptr || !sameName(slot->groupName, group->groupName))
            continue;
        // The record may be the slot itself or share members with it: the
        // copy is taken first, and only what neither the new record nor the
        // result element holds is freed.
        const groupInfoRec copy = *group;
        const usersFileConf *conf = readerUsersConf;
        const groupInfoRec *twin =
            conf != nullptr ? resultTwin(conf->ugroups, conf->numUgroups, i) : nullptr;
        freeUnsharedGroup(slot, &copy, twin);
        *slot = copy;
        break;
    }
    return 0;
}

int replaceHpartRec(const hostPartitionRec *hpart) {
    if (hpart == nullptr)
        return 0;
    for (int i = 0; readerTabs.hparts != nullptr && i < readerTabs.numHparts; i++) {
        hostPartitionRec *slot = readerTabs.hparts[i];
        if (slot == nullptr || std::strcmp(slot->hostPart, hpart->hostPart) != 0)
            continue;
        const hostPartitionRec copy = *hpart;
        const hostsFileConf *conf = readerHostsConf;
        const hostPartitionRec *twin =
            conf != nullptr ? resultTwin(conf->hparts, conf->numHparts, i) : nullptr;
        freeUnsharedHpart(slot, &copy, twin);
        *slot = copy;
        break;
    }
    return 0;
}

void setAdminsTextOfQueue(const char *queue, char *text) {
    queuesFileConf *conf = readerQueuesConf;
    if (queue == nullptr || conf == nullptr || conf->queues == nullptr)
        return;
    for (int i = 0; i < conf->numQueues; i++) {
        queueInfoEnt *q = &conf->queues[i];
        if (!sameName(q->queue, queue))
            continue;
        char *old = q->admins;
        if (old == text)
            return;
        q->admins = text;
        // The queue table's record shares the configuration's texts: it
        // follows, so that the replaced text is freed once.
        for (int t = 0; readerTabs.queues != nullptr && t < readerTabs.numQueues; t++)
            if (readerTabs.queues[t] != nullptr && readerTabs.queues[t]->admins == old)
                readerTabs.queues[t]->admins = text;
        std::free(old);
        return;
    }
}

groupInfoRec *findUgroupConf(const char *name) {
    usersFileConf *conf = readerUsersConf;
    if (name == nullptr || conf == nullptr || conf->ugroups == nullptr)
        return nullptr;
    for (int i = conf->numUgroups - 1; i >= 0; i--)
        if (sameName(conf->ugroups[i].groupName, name))
            return &conf->ugroups[i];
    return nullptr;
}

groupInfoRec *findActiveUgroupConf(const char *name) {
    groupInfoRec *group = findUgroupConf(name);
    return group != nullptr && (group->options & GROUP_REMOVED) == 0 ? group : nullptr;
}

hostPartitionRec *findHpartConf(const char *name) {
    hostsFileConf *conf = readerHostsConf;
    if (name == nullptr || conf == nullptr || conf->hparts == nullptr)
        return nullptr;
    for (int i = 0; i < conf->numHparts; i++)
        if (std::strcmp(conf->hparts[i].hostPart, name) == 0)
            return &conf->hparts[i];
    return nullptr;
}
