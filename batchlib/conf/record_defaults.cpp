// Defaults, copies and release of the configuration reader's records.
#include "batchlib/conf/record_defaults.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/shared_file.h"
#include "baselib/runtime/log.h"
#include "batchlib/client/host_info_copy.h"
#include "batchlib/client/queue_info_copy.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/codec/host_part_xdr.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/codec/user_info_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/hosts_accessors.h"
#include "batchlib/conf/queues_file.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/user_mappings.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// This is 2 to the power 31, which a float holds exactly. INT_MAX, 2147483647, converted to float
// rounds up to this same value, so it serves the float members as INT_MAX serves the int ones.
constexpr float UNDEF_FLOAT = 2147483648.0f;

// Takes the address of the pointer so that it can null it as well. Since free ignores null,
// releasing the same member a second time then does nothing.
template <class T>
void freeMember(T **member) {
    std::free(*member);
    *member = nullptr;
}

// A new copy of count floats, or null.
float *dupFloats(const float *from, int count) {
    // count must be positive: a negative one would turn into a huge size_t. calloc zeroes the
    // block, so a null from with count 3 gives three 0.0 values, and a null result can only mean
    // that memory ran out.
    auto *copy = static_cast<float *>(std::calloc(static_cast<std::size_t>(count), sizeof(float)));
    if (copy != nullptr && from != nullptr)
        std::memcpy(copy, from, static_cast<std::size_t>(count) * sizeof(float));
    return copy;
}

// A new copy of a text that may be null; false only when a copy of a text
// failed.
bool dupOptional(const char *from, char **to) {
    *to = from != nullptr ? strdup(from) : nullptr;
    // A null from is a success with a null copy, so callers must test this answer and not *to.
    return from == nullptr || *to != nullptr;
}

// The "default" host that assignHostDefaultValue keeps; null when none.
hostInfoEnt *defaultHost = nullptr;

// The members go before the block that holds their pointers. With no host kept both calls meet
// null and do nothing.
void forgetDefaultHost() {
    freeHostInfoEnt(defaultHost);
    freeMember(&defaultHost);
}

// Frees a text of a record unless one of the other records holds the same
// pointer; the member is nulled either way.
void dropText(char **member, const char *keepA, const char *keepB) {
    // The comparison is of addresses, not of text: two equal texts in separate blocks count as
    // unshared, and the member's block is freed. A null member needs no test of its own, because
    // free accepts it.
    if (*member != keepA && *member != keepB)
        std::free(*member);
    *member = nullptr;
}

// Replaces a missing record by an empty one, so that the callers can compare members without
// testing for null each time. The null members of the empty record never equal a pointer that
// needs freeing.
template <class T>
const T *memberOf(const T *record, const T *fallback) {
    return record != nullptr ? record : fallback;
}

}  // namespace

void freeUnsharedUser(userInfoEnt *user, const userInfoEnt *a, const userInfoEnt *b) {
    // a and b may point at this local below, so it has to live until the last comparison. The
    // other freeUnshared routines use the same arrangement.
    const userInfoEnt none{};
    a = memberOf(a, &none);
    b = memberOf(b, &none);
    dropText(&user->user, a->user, b->user);
}

void freeUnsharedGroup(groupInfoRec *group, const groupInfoRec *a, const groupInfoRec *b) {
    const groupInfoRec none{};
    a = memberOf(a, &none);
    b = memberOf(b, &none);
    dropText(&group->groupName, a->groupName, b->groupName);
    dropText(&group->memberList, a->memberList, b->memberList);
    dropText(&group->groupAdmin, a->groupAdmin, b->groupAdmin);
    dropText(&group->memberText, a->memberText, b->memberText);
    dropText(&group->patternIncluded, a->patternIncluded, b->patternIncluded);
    dropText(&group->patternExcluded, a->patternExcluded, b->patternExcluded);
    // Sharing is decided by the address of the array alone: a record that holds the same array
    // also holds the names in it, so either both go or both stay. With 3 unshared entries the loop
    // frees three names and then the array.
    if (group->userShares != a->userShares && group->userShares != b->userShares) {
        for (int i = 0; group->userShares != nullptr && i < group->numUserShares; i++)
            std::free(group->userShares[i].shareUser);
        std::free(group->userShares);
    }
    // The array is forgotten even when another record still holds it, and the count goes to 0 with
    // it. This must follow the loop above, which needs the old count.
    group->userShares = nullptr;
    group->numUserShares = 0;
    if (group->fsPolicies != a->fsPolicies && group->fsPolicies != b->fsPolicies) {
        for (int i = 0; group->fsPolicies != nullptr && i < group->numFsPolicies; i++)
            std::free(group->fsPolicies[i]);
        std::free(group->fsPolicies);
    }
    group->fsPolicies = nullptr;
    group->numFsPolicies = 0;
}

void freeUnsharedHost(hostInfoEnt *host, const hostInfoEnt *a, const hostInfoEnt *b) {
    const hostInfoEnt none{};
    a = memberOf(a, &none);
    b = memberOf(b, &none);
    dropText(&host->host, a->host, b->host);
    dropText(&host->textFigure, a->textFigure, b->textFigure);
    dropText(&host->windows, a->windows, b->windows);
    dropText(&host->affinity, a->affinity, b->affinity);
    // Each threshold array is judged on its own, so one can be freed while the other stays with
    // the record that shares it.
    if (host->loadSched != a->loadSched && host->loadSched != b->loadSched)
        std::free(host->loadSched);
    if (host->loadStop != a->loadStop && host->loadStop != b->loadStop)
        std::free(host->loadStop);
    host->loadSched = host->loadStop = nullptr;
    if (host->networkInfoArray != a->networkInfoArray &&
        host->networkInfoArray != b->networkInfoArray) {
        for (int i = 0; host->networkInfoArray != nullptr && i < host->numNetwork; i++)
            freeNetworkInfo(&host->networkInfoArray[i]);
        std::free(host->networkInfoArray);
    }
    host->networkInfoArray = nullptr;
    host->numNetwork = 0;
    // The topology, GPU data and attributes go through the record's own
    // release when no other record holds them.
    hostInfoEnt parts{};
    // parts starts out empty and receives only the pointers that no other record holds, so the
    // release below cannot reach anything shared. The name, texts, thresholds and network entries
    // were dealt with above and stay null in it.
    if (host->topology != a->topology && host->topology != b->topology)
        parts.topology = host->topology;
    if (host->gpuInfo != a->gpuInfo && host->gpuInfo != b->gpuInfo)
        parts.gpuInfo = host->gpuInfo;
    const hostAttrInfo &attrs = host->hostAttrInfo;
    // The attributes move as one unit, and only if both of their pointers differ from those of a
    // and b. A single match keeps the whole struct out of parts.
    if (attrs.attrs != a->hostAttrInfo.attrs && attrs.attrs != b->hostAttrInfo.attrs &&
        attrs.instanceID != a->hostAttrInfo.instanceID &&
        attrs.instanceID != b->hostAttrInfo.instanceID)
        parts.hostAttrInfo = attrs;
    freeHostInfoEntOwned(&parts);
    // parts held copies of these pointers, so the release could not null them in the host itself.
    // Without these lines the host would keep addresses of freed memory.
    host->topology = nullptr;
    host->gpuInfo = nullptr;
    host->hostAttrInfo = {};
}

void freeUnsharedHpart(hostPartitionRec *hpart, const hostPartitionRec *a,
                       const hostPartitionRec *b) {
    const hostPartitionRec none{};
    a = memberOf(a, &none);
    b = memberOf(b, &none);
    dropText(&hpart->hostList, a->hostList, b->hostList);
    dropText(&hpart->hostsAsWritten, a->hostsAsWritten, b->hostsAsWritten);
    // As with the shares of a group, the address of the array decides for the names in it too. The
    // count is needed by the loop and is cleared only afterwards.
    if (hpart->users != a->users && hpart->users != b->users) {
        for (int i = 0; hpart->users != nullptr && i < hpart->numUsers; i++)
            std::free(hpart->users[i].name);
        std::free(hpart->users);
    }
    hpart->users = nullptr;
    hpart->numUsers = 0;
}

namespace {

// The result element that shares its members with table slot i, or null.
template <class T>
const T *twinOf(const T *array, int count, int i) {
    // Table and result are paired by position, as setDefaultUser fills them. With 5 table records
    // and a result of 3, slots 3 and 4 have no twin, and the caller then frees everything those
    // two records hold.
    return array != nullptr && i < count ? &array[i] : nullptr;
}

// Before the results are emptied with their members and the tables without
// theirs: a table record's members that its result element does not share
// are the table's own (set by the live-reconfiguration entries, or records
// no result was built from) and go here.
void freeTableOnlyUserMembers() {
    const usersFileConf *conf = readerUsersConf;
    const usersFileConf none{};
    if (conf == nullptr)
        conf = &none;
    for (int i = 0; readerTabs.users != nullptr && i < readerTabs.numUsers; i++)
        freeUnsharedUser(readerTabs.users[i], twinOf(conf->users, conf->numUsers, i), nullptr);
    // The group table is a fixed array, so the index is also held below MAX_GROUPS, and empty
    // slots are skipped because freeUnsharedGroup reads through the pointer it is given.
    for (int i = 0; i < readerTabs.numUgroups && i < MAX_GROUPS; i++)
        if (readerTabs.ugroups[i] != nullptr)
            freeUnsharedGroup(readerTabs.ugroups[i], twinOf(conf->ugroups, conf->numUgroups, i),
                              nullptr);
}

void freeTableOnlyHostMembers() {
    const hostsFileConf *conf = readerHostsConf;
    const hostsFileConf none{};
    if (conf == nullptr)
        conf = &none;
    // Like the users loop, this expects a record in every slot below the count. Each call leaves
    // the members of the table record null, including those that the result still holds and will
    // free itself.
    for (int i = 0; readerTabs.hosts != nullptr && i < readerTabs.numHosts; i++)
        freeUnsharedHost(readerTabs.hosts[i], twinOf(conf->hosts, conf->numHosts, i), nullptr);
    for (int i = 0; i < readerTabs.numHgroups && i < MAX_GROUPS; i++)
        if (readerTabs.hgroups[i] != nullptr)
            freeUnsharedGroup(readerTabs.hgroups[i], twinOf(conf->hgroups, conf->numHgroups, i),
                              nullptr);
    for (int i = 0; readerTabs.hparts != nullptr && i < readerTabs.numHparts; i++)
        freeUnsharedHpart(readerTabs.hparts[i], twinOf(conf->hparts, conf->numHparts, i), nullptr);
}

// Frees count record blocks of a growable table, with their members when
// withMembers is set, and the pointer array; count and capacity 0.
template <class T, class Release>
void emptyGrowable(T ***records, int *count, int *capacity, int withMembers, Release release) {
    for (int i = 0; *records != nullptr && i < *count; i++) {
        // The members must be released while the record block still exists. With withMembers 0
        // only the block goes, which is right when the members were already released or belong to
        // a result element.
        if (withMembers != 0)
            release((*records)[i]);
        freeMember(&(*records)[i]);
    }
    freeMember(records);
    *count = *capacity = 0;
}

// The same for the first count slots of a fixed table.
template <class T, class Release>
void emptyFixed(T **slots, int *count, int withMembers, Release release) {
    // Only the first *count slots are touched, and anything beyond them stays as it was. The array
    // itself is not freed, since it is a fixed part of the tables and not an allocation.
    for (int i = 0; i < *count; i++) {
        if (withMembers != 0 && slots[i] != nullptr)
            release(slots[i]);
        freeMember(&slots[i]);
    }
    *count = 0;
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

// The block must come from malloc or its relatives, so a record on the stack or an element of an
// array must go to freeUserInfoEnt instead. Null is accepted by both calls.
void freeUserInfoEntPtr(userInfoEnt *user) {
    freeUserInfoEnt(user);
    std::free(user);
}

void initGroupInfoRec(groupInfoRec *group) {
    if (group != nullptr)
        *group = groupInfoRec{};
}

// Frees unconditionally, so it is only for a group that is the last holder of its members. For a
// group that shares them with a table record or result element, use freeUnsharedGroup.
void destroyGroupInfoRec(groupInfoRec *group) {
    if (group == nullptr)
        return;
    freeMember(&group->groupName);
    freeMember(&group->memberList);
    freeMember(&group->groupAdmin);
    freeMember(&group->memberText);
    // The names hang off the entries, so they go before the array, and the count is cleared last
    // because the loop depends on it.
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
    // The int limits below use INT_MAX as their undefined mark. The two float members need
    // UNDEF_FLOAT, so a test for a missing value has to pick the mark that fits the member's type.
    host->cpuFactor = UNDEF_FLOAT;
    for (int *limit :
         {&host->maxUserJobs, &host->maxJobs, &host->figure1, &host->figure2, &host->figure3,
          &host->figure4, &host->migThreshold, &host->attr, &host->chkpnt})
        *limit = INT_MAX;
    host->exitRate = UNDEF_FLOAT;
}

// Works in three stages: copy the whole struct for its plain values, null the pointers that came
// along with it, then allocate the target's own. The old contents of target are overwritten
// without being freed, so it must be fresh or already released.
int copyHostInfo(hostInfoEnt *target, const hostInfoEnt *source) {
    if (target == nullptr || source == nullptr)
        return -1;
    *target = *source;
    const char *name = source->host != nullptr ? source->host : "";
    target->host = strdup(name);
    // From here until the copies are made, target must hold no pointer of the source. Otherwise
    // the release on the failure path would free memory that the source still uses.
    target->loadSched = target->loadStop = nullptr;
    target->windows = target->textFigure = nullptr;
    // The master's per-index figures are not the reader's: the copy leaves
    // them out.  Everything else it holds is its own, so source and target
    // are each released once.
    target->busySched = target->busyStop = nullptr;
    target->figureA = target->figureB = nullptr;
    target->numNetwork = 0;
    target->networkInfoArray = nullptr;
    target->affinity = nullptr;
    target->topology = nullptr;
    target->gpuInfo = nullptr;
    target->hostAttrInfo = {};
    // Only the name has been tried so far and the members nulled above are still null, so there is
    // nothing to release before returning.
    if (target->host == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "copyHostInfo", "malloc",
                   static_cast<int>(std::strlen(name) + 1));
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    bool ok = true;
    // With a positive number of indices target gets both arrays even if the source lacks one: for
    // 11 indices and a null loadStop, it gets 11 zeros. With no indices both stay null, and that
    // is not a failure.
    if (source->numLoadIndices > 0) {
        target->loadSched = dupFloats(source->loadSched, source->numLoadIndices);
        target->loadStop = dupFloats(source->loadStop, source->numLoadIndices);
        ok = target->loadSched != nullptr && target->loadStop != nullptr;
    }
    // The copy stands to the left of && so that it is attempted even after an earlier failure.
    // Written the other way round, a false ok would skip the call.
    ok = dupOptional(source->windows, &target->windows) && ok;
    ok = dupOptional(source->textFigure, &target->textFigure) && ok;
    ok = copyHostInfoEntOwned(target, source) == 0 && ok;
    // One release covers every mix of failed and finished copies, because each member is by now
    // either null or the target's own. The message comes first so that %m still reports the failed
    // allocation.
    if (!ok) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "copyHostInfo", "malloc");
        freeHostInfoEnt(target);
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    return 0;
}

// The record itself stays usable as a block: assignHostDefaultValue relies on this when it empties
// the kept host and fills it again.
void freeHostInfoEnt(hostInfoEnt *host) {
    if (host == nullptr)
        return;
    freeMember(&host->host);
    freeMember(&host->textFigure);
    freeMember(&host->loadSched);
    freeMember(&host->loadStop);
    freeMember(&host->windows);
    // The network entries, AFFINITY, topology, GPU data and attributes.
    freeHostInfoEntOwned(host);
}

void initHpartRec(hostPartitionRec *hpart) {
    if (hpart != nullptr)
        *hpart = hostPartitionRec{};
}

// The partition must be the sole holder of its members here; freeUnsharedHpart is the variant for
// shared ones.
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
    // The 32-bit and 64-bit limits are separate arrays with separate marks. A value of INT_MAX in
    // a 64-bit limit is therefore an ordinary number and not an undefined limit.
    for (int i = 0; i < QUEUE_INFO_NLIMITS; i++) {
        queue->maxLimits[i] = queue->defaultLimits[i] = INT_MAX;
        queue->maxLimits64[i] = queue->defaultLimits64[i] = INT64_MAX;
    }
    // Members that appear in none of the lists keep the 0 or null from the assignment above. A new
    // member whose undefined mark is not 0 has to be added to the list with the right mark.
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
                              &queue->defProcLimit,
                              &queue->maxHostLimit};
    for (int *member : undefined) *member = INT_MAX;
    queue->procJobLimit = queue->idleFactor = UNDEF_FLOAT;
    // These members are marked with -1 and not with INT_MAX, so code that asks whether a queue
    // value was given must know which list the member belongs to.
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
                             &queue->estimatedRuntime,
                             &queue->chkpntPeriod,
                             &queue->jobActionWarningTime};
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

// The answer 0 means success in both modes. In mode 0 the members of host are overwritten without
// being freed, so it must be a fresh or released record.
int assignHostDefaultValue(hostInfoEnt *host, int mode) {
    if (mode != 0) {
        // Only the members go and the block is reused, so replacing a kept host does not allocate
        // a new block for the record.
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
        // The block is freed without its members, which is enough: they were released above, or
        // the block is brand new and was never filled. The new block's contents are not read on
        // this path.
        if (host == nullptr) {
            freeMember(&defaultHost);
            return 0;
        }
        initHostInfoEnt(defaultHost);
        // A failed copyHostInfo leaves target owning nothing, so only the block remains to be
        // freed. The host kept before this call is already gone by then.
        if (copyHostInfo(defaultHost, host) != 0) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", "assignHostDefaultValue", "copyHostInfo");
            freeMember(&defaultHost);
            return -1;
        }
        return 0;
    }
    // Having no kept host is an ordinary answer here: -1 is returned without a log message and
    // without setting zjqerrno.
    if (defaultHost == nullptr)
        return -1;
    if (host == nullptr)
        return 0;
    // A failed copy also drops the kept host, so later calls in mode 0 answer -1 until a host is
    // stored again.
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
    // Without withMembers the texts and lists inside the elements are left alone, because another
    // record may still hold the same pointers. The arrays are freed either way, so those pointers
    // must then be reachable elsewhere.
    if (withMembers != 0) {
        for (int i = 0; conf->ugroups != nullptr && i < conf->numUgroups; i++)
            destroyGroupInfoRec(&conf->ugroups[i]);
        for (int i = 0; conf->users != nullptr && i < conf->numUsers; i++)
            freeUserInfoEnt(&conf->users[i]);
        for (int i = 0; conf->spareNames != nullptr && i < conf->numSpareNames; i++)
            std::free(conf->spareNames[i]);
        for (int i = 0; conf->userMapping != nullptr && i < conf->numUserMapping; i++)
            freeUserMapEnt(&conf->userMapping[i]);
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
    // The pattern list is a global and not part of conf, so it goes with whichever hosts result is
    // released, whatever withMembers says.
    freeMember(&batchHostsPatternList);
}

// Pass 0 when the result shares the members of the table records, and non-zero only when the
// tables are their sole holder. Otherwise the same text would be freed twice.
void freeUserTables(int withMembers) {
    readerTables &t = readerTabs;
    emptyGrowable(&t.users, &t.numUsers, &t.userCapacity, withMembers, freeUserInfoEnt);
    emptyFixed(t.ugroups, &t.numUgroups, withMembers, destroyGroupInfoRec);
    emptyFixed(t.userMaps, &t.numUserMaps, withMembers, freeUserMapEnt);
    // The spare names are texts: the slot's text is its only member.
    for (int i = 0; i < t.numSpareNames; i++) {
        // The slots point straight at characters, with no record block around them. emptyFixed
        // would free the text even with withMembers 0, so this table needs its own loop.
        if (withMembers != 0)
            std::free(t.spareNames[i]);
        t.spareNames[i] = nullptr;
    }
    t.numSpareNames = 0;
}

void freeHostTables(int withMembers) {
    readerTables &t = readerTabs;
    forgetHostKeys();
    emptyGrowable(&t.hosts, &t.numHosts, &t.hostCapacity, withMembers, freeHostInfoEnt);
    emptyFixed(t.hgroups, &t.numHgroups, withMembers, destroyGroupInfoRec);
    emptyGrowable(&t.hparts, &t.numHparts, &t.hpartCapacity, withMembers, freeHpartRec);
    // The pattern text is a global that belongs to no single record, so withMembers does not
    // affect it.
    freeMember(&batchHostsPatternText);
}

void freeQueueTable(int withMembers) {
    readerTables &t = readerTabs;
    emptyGrowable(&t.queues, &t.numQueues, &t.queueCapacity, withMembers, freeQueueInfoEnt);
}

void freeQueueConf(queuesFileConf *conf, int withMembers) {
    if (conf == nullptr)
        return;
    // Testing withMembers in the loop condition skips the whole walk when only the array is to go.
    // The queue structs lie inside that array, so they are never freed one by one.
    for (int i = 0; withMembers != 0 && conf->queues != nullptr && i < conf->numQueues; i++)
        freeQueueInfoEnt(&conf->queues[i]);
    freeMember(&conf->queues);
    conf->numQueues = 0;
}

// The order matters, because a result element and its table record can hold the same pointer.
// First the members only the table holds are freed, then the result frees the shared ones, and
// last the tables drop their blocks. For a user name held by both, the first step only nulls the
// table's pointer, the second frees the name and the third frees the table record.
int handleUserMem() {
    freeTableOnlyUserMembers();
    if (readerUsersConf != nullptr) {
        freeUsersFileConf(readerUsersConf, 1);
    } else {
        readerUsersConf = static_cast<usersFileConf *>(std::malloc(sizeof(usersFileConf)));
        if (readerUsersConf == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "handleUserMem", "malloc",
                       static_cast<int>(sizeof(usersFileConf)));
            zjqerrno = ZJQE_ERROR_97;
            return -1;
        }
        initUsersFileConf(readerUsersConf);
    }
    freeUserTables(0);
    // freeUserTables clears the slots below the count, while this clears the whole fixed array, so
    // no old pointer stays beyond it.
    for (groupInfoRec *&slot : readerTabs.ugroups) slot = nullptr;
    readerTabs.userCapacity = 0;
    return 0;
}

int handleHostMem() {
    // Must run while the result is still filled: once its arrays are freed, there is nothing left
    // to compare the members of the table records with.
    freeTableOnlyHostMembers();
    if (readerHostsConf != nullptr) {
        freeHostsFileConf(readerHostsConf, 1);
    } else {
        readerHostsConf = static_cast<hostsFileConf *>(std::malloc(sizeof(hostsFileConf)));
        if (readerHostsConf == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "handleHostMem", "malloc",
                       static_cast<int>(sizeof(hostsFileConf)));
            zjqerrno = ZJQE_ERROR_97;
            return -1;
        }
        initHostsFileConf(readerHostsConf);
    }
    // The members were freed or nulled by the two steps before, so only the record blocks and
    // pointer arrays remain to be released.
    freeHostTables(0);
    for (groupInfoRec *&slot : readerTabs.hgroups) slot = nullptr;
    readerTabs.hostCapacity = readerTabs.hpartCapacity = 0;
    return 0;
}

int setDefaultUser() {
    if (handleUserMem() != 0)
        return -1;
    // addUser answers false on failure, unlike the routines here that answer 0 for success. The
    // result then stays as handleUserMem left it, with no users.
    if (!addUser("default", INT_MAX, UNDEF_FLOAT, INT_MAX, INT_MAX, "setDefaultUser", 1, 0))
        return 0;
    const int count = readerTabs.numUsers;
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(userInfoEnt);
    auto *users = static_cast<userInfoEnt *>(std::malloc(bytes));
    if (users == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "setDefaultUser", "malloc",
                   static_cast<int>(bytes));
        zjqerrno = ZJQE_ERROR_97;
        // Nothing has been shared yet at this point, so the table records are the sole holders of
        // their members and must free them. The result has no elements, so 0 suffices for it.
        freeUserTables(1);
        freeUsersFileConf(readerUsersConf, 0);
        return -1;
    }
    for (int i = 0; i < count; i++) {
        initUserInfoEnt(&users[i]);
        // A plain struct assignment, so the user name is now shared by the table record and the
        // result element. handleUserMem is written for this pairing and frees the name once.
        users[i] = *readerTabs.users[i];
    }
    readerUsersConf->users = users;
    readerUsersConf->numUsers = count;
    return 0;
}

int setDefaultHost(qwzInfo *info) {
    // Also releases the host records of an earlier call. Since no result is built from them, they
    // have no twins and their members are freed with the tables.
    if (handleHostMem() != 0)
        return -1;
    for (int i = 0; i < readerClusterConf.numHosts && readerClusterConf.hosts != nullptr; i++) {
        clusterHostEntry *entry = &readerClusterConf.hosts[i];
        hostInfoEnt record;
        initHostInfoEnt(&record);
        record.host = strdup(entry->hostName);
        if (record.host == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "setDefaultHost", "malloc",
                       static_cast<int>(std::strlen(entry->hostName) + 1));
            zjqerrno = ZJQE_NO_MEM;
            // Hosts added in earlier rounds stay in the table, and the next handleHostMem releases
            // them.
            return -1;
        }
        // The first model with the same name wins. If info or the model name is missing, or
        // nothing matches, cpuFactor keeps the undefined value from initHostInfoEnt.
        for (int m = 0; info != nullptr && entry->hostModel != nullptr && m < info->nModels; m++) {
            if (std::strcmp(info->hostModels[m], entry->hostModel) == 0) {
                record.cpuFactor = info->cpuFactor[m];
                break;
            }
        }
        const int added = addHost(&record, entry, 1);
        // The local record is released before the answer is looked at, so its name is freed on
        // success and on failure alike. Here 0 from addHost means failure.
        freeHostInfoEnt(&record);
        if (added == 0) {
            logMessage(LOG_ERR, "%s: %s() failed.", "setDefaultHost", "addHost");
            return -1;
        }
    }
    return 0;
}

void releaseUsersFileConfCopy(usersFileConf **conf) {
    if (conf == nullptr || *conf == nullptr || *conf == readerUsersConf)
        return;
    // Only the block goes, so the arrays it pointed to must have another holder. The test above
    // keeps the reader's own result from being freed through a variable that merely points at it.
    freeMember(conf);
}

void resetUsersFileConfCopy(usersFileConf **conf) {
    if (conf == nullptr || *conf == nullptr || *conf == readerUsersConf)
        return;
    // The opposite of the release above: this result must own its arrays and members alone.
    // Afterwards the variable is an alias of the reader's result, so a second call finds them
    // equal and does nothing.
    freeUsersFileConf(*conf, 1);
    std::free(*conf);
    *conf = readerUsersConf;
}
