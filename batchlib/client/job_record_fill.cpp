// The job record filled from one decoded job, whole or field-selected, and
// the release of the decoded job before the next one.
#include "batchlib/client/job_record_fill.h"

#include <immintrin.h>
#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "baselib/runtime/block_pool.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/units.h"
#include "batchlib/client/job_text.h"
#include "batchlib/client/submit_fill.h"
#include "batchlib/records/free_copy.h"
#include "batchlib/records/gpu_alloc.h"
#include "batchlib/records/str_ref_table.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/batch_params.h"

namespace {

constexpr const char FORCE_RUN_MARK[] = "VQFORCEJOB[";

// Flag bit of a version-34 record packet's reserved0: the GPU allocation
// is complete.
constexpr unsigned HDR_GPU_ALLOC = 0x4;

// A count of the record beside its list: a selected record takes the count
// only together with the list.
int countOf(bool selected, int count, const void *list) {
    return selected && list == nullptr ? 0 : count;
}

// A memory amount in KB as the record's 32-bit member: larger amounts read
// as the largest; a selected record also raises amounts below the smallest.
std::int32_t clampMem(std::int64_t kb, bool selected) {
    if (kb > INT32_MAX)
        return INT32_MAX;
    if (selected && kb < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(kb);
}

// Cuts the marker at mark out of its text and fills the force-run members
// from its bracketed part.
[[gnu::noinline]] void cutForceRunMark(JobRecordReader *rd, char *mark) {
    char *inner = mark + sizeof FORCE_RUN_MARK - 1;
    char *close = std::strchr(inner, ']');
    std::string bracket = close != nullptr ? std::string(inner, close) : std::string(inner);
    const char *rest = close != nullptr ? close + 1 : "";
    std::memmove(mark, rest, std::strlen(rest) + 1);
    std::int64_t when = 0;
    char *user = nullptr;
    convert_str2runJobInfo(bracket.c_str(), &when, &user);
    rd->rec.forceRunTime = when;
    rd->forceRunUser = user;
}

// Cuts "VQFORCEJOB[...]" out of the text and fills the force-run members
// from the bracketed part; clears them when the text has no marker.
// Inlined in the fill: most texts are empty.
[[gnu::always_inline]] inline void takeForceRunMark(JobRecordReader *rd, char *text) {
    if (rd->forceRunUser != nullptr) {
        std::free(rd->forceRunUser);
        rd->forceRunUser = nullptr;
    }
    rd->rec.forceRunTime = 0;
    if (text == nullptr || *text == '\0')
        return;
    if (char *mark = std::strstr(text, FORCE_RUN_MARK))
        cutForceRunMark(rd, mark);
}

// The running usage: the process lists carried from the previous job are
// replaced, or emptied, by this job's, and the key/value pairs are copied.
// The previous job's pairs go first, so a job without pairs does not show
// another job's.  Inlined in the fill, as the extension below.
[[gnu::always_inline]] inline void fillUsage(JobRecordReader *rd) {
    jRusage &u = rd->usage;
    const jRusage &src = rd->reply.runRusage;
    if (u.kvps != nullptr)
        freeJRusagePairs(&u);
    else
        u.numKVP = 0;
    // A job without lists after one without lists (the usual listing): only
    // the numbers change, as updateJRusage would change them.
    if (u.pidInfo == nullptr && u.pgid == nullptr && (src.npids <= 0 || src.pidInfo == nullptr) &&
        (src.npgids <= 0 || src.pgid == nullptr) && (src.numKVP <= 0 || src.kvps == nullptr)) {
        u.mem = src.mem;
        u.swap = src.swap;
        u.utime = src.utime;
        u.stime = src.stime;
        u.nthreads = src.nthreads;
        u.power = src.power;
        u.npids = 0;
        u.npgids = 0;
    } else {
        updateJRusage(&u, &src);
    }
    if (u.utime < 0)
        u.utime = 0;
    if (u.stime < 0)
        u.stime = 0;
    rd->rec.runRusage = u;
}

void freeAllocCopy(JobRecordReader *rd) {
    for (int i = 0; rd->allocRsrc != nullptr && i < rd->numAllocRsrc; i++) {
        futureAllocRsrc &a = rd->allocRsrc[i];
        std::free(a.host);
        std::free(a.rsrc);
        for (int k = 0; a.aff != nullptr && k < a.numAff; k++) std::free(a.aff[k]);
        std::free(a.aff);
    }
    std::free(rd->allocRsrc);
    rd->allocRsrc = nullptr;
    rd->numAllocRsrc = 0;
}

// A library-owned copy of the planned resources; false when memory runs out.
// Out of the fill's way: few records plan resources.
[[gnu::noinline]] bool copyAllocRsrc(JobRecordReader *rd, const futureAllocInfo &src) {
    if (src.allocNumRsrc <= 0 || src.allocRsrc == nullptr)
        return true;
    rd->allocRsrc = static_cast<futureAllocRsrc *>(
        std::calloc(static_cast<std::size_t>(src.allocNumRsrc), sizeof(futureAllocRsrc)));
    if (rd->allocRsrc == nullptr)
        return false;
    rd->numAllocRsrc = src.allocNumRsrc;
    for (int i = 0; i < src.allocNumRsrc; i++) {
        const futureAllocRsrc &s = src.allocRsrc[i];
        futureAllocRsrc &d = rd->allocRsrc[i];
        d.host = putstr_(s.host);
        d.rsrc = putstr_(s.rsrc);
        d.amount = s.amount;
        if (d.host == nullptr || d.rsrc == nullptr)
            return false;
        if (s.numAff > 0 && s.aff != nullptr) {
            d.aff = dupStrArray(s.numAff, s.aff);
            if (d.aff == nullptr)
                return false;
            d.numAff = s.numAff;
        }
    }
    return true;
}

[[gnu::cold]] [[gnu::noinline]] void logAllocFailure() {
    logMessage(LOG_ERR, "%s: %s() failed, %m.", "zjq_fetchjobinfo_ext", "calloc");
}

// The extension members.  A whole record takes the decoded extension and
// completes its GPU allocation when the master sent it whole; a selected
// record takes the planned allocation (its resources copied), the GPU
// allocation as decoded and, from version 34, the signal extension and the
// requested slots.  False when memory runs out.  inRuns (from version 34
// only): a selected record's extension is copied whole and the members it
// does not take are cleared after.
[[gnu::always_inline]] inline bool fillExt(JobRecordReader *rd, const ZQVHeader &hdr, bool selected,
                                           bool inRuns) {
    jobInfoReplyExt &e = rd->rec.ext;
    const jobInfoReplyExt &r = rd->reply.ext;
    const int v = hdr.version;
    if (!selected) {
        e = r;
        if (v >= 35 || (v == 34 && (hdr.reserved0 & HDR_GPU_ALLOC) != 0)) {
            // Without an allocation the merge only writes its GPU log line.
            if (e.gpuAlloc != nullptr || logClassFlags[LC2_GPU] != 0)
                mergeGpuData4Job(e.gpuAlloc, 0);
        } else
            e.gpuAlloc = nullptr;
        return true;
    }
    if (r.futureAlloc.allocNumRsrc > 0 && r.futureAlloc.allocRsrc != nullptr &&
        !copyAllocRsrc(rd, r.futureAlloc)) {
        logAllocFailure();
        return false;
    }
    if (inRuns) {
        e = r;
        e.estRunTimeHow = 0;
        e.futureAlloc.allocNumRsrc = rd->numAllocRsrc;
        e.futureAlloc.allocRsrc = rd->allocRsrc;
        e.nPod = 0;
        e.pod = nullptr;
        e.isLoaningGSLA = 0;
        e.nPool = 0;
        e.guarPool = nullptr;
        return true;
    }
    e = jobInfoReplyExt{};
    e.flag = r.flag;
    e.futureAlloc.allocPriority = r.futureAlloc.allocPriority;
    e.futureAlloc.allocStartTime = r.futureAlloc.allocStartTime;
    e.futureAlloc.allocFinishTime = r.futureAlloc.allocFinishTime;
    e.futureAlloc.allocNumRsrc = rd->numAllocRsrc;
    e.futureAlloc.allocRsrc = rd->allocRsrc;
    e.gpuAlloc = r.gpuAlloc;
    if (v >= 34) {
        e.sigExt = r.sigExt;
        e.numReqSlot = r.numReqSlot;
    }
    return true;
}

// The record's runs that lie as the decoded record's (member_runs.h).
constexpr MemberRun kTimesRun = MEMBER_RUN(jobInfoRec, startTime, cpuTime, jobInfoReply, startTime);
MEMBER_RUN_ALIKE(kTimesRun, jobInfoRec, estimatedStartTime, jobInfoReply, predictedStartTime);
MEMBER_RUN_ALIKE(kTimesRun, jobInfoRec, endTime, jobInfoReply, endTime);
MEMBER_RUN_ALIKE(kTimesRun, jobInfoRec, lastEventTime, jobInfoReply, lastTimedEvent);
MEMBER_RUN_ALIKE(kTimesRun, jobInfoRec, nextEventTime, jobInfoReply, nextTimedEvent);
MEMBER_RUN_ALIKE(kTimesRun, jobInfoRec, eventTimeRemain, jobInfoReply, timedEventRemain);
MEMBER_RUN_ALIKE(kTimesRun, jobInfoRec, cpuTime, jobInfoReply, cpuTime);
MEMBER_RUN_LAST(kTimesRun, jobInfoReply, cpuTime);

constexpr MemberRun kLoadRun =
    MEMBER_RUN(jobInfoRec, numLoadIndices, loadStop, jobInfoReply, numLoadIndices);
MEMBER_RUN_ALIKE(kLoadRun, jobInfoRec, loadSched, jobInfoReply, loadSched);
MEMBER_RUN_ALIKE(kLoadRun, jobInfoRec, loadStop, jobInfoReply, loadStop);
MEMBER_RUN_LAST(kLoadRun, jobInfoReply, loadStop);

constexpr MemberRun kExecRun =
    MEMBER_RUN(jobInfoRec, execHome, execUsername, jobInfoReply, execHome);
MEMBER_RUN_ALIKE(kExecRun, jobInfoRec, execCwd, jobInfoReply, execCwd);
MEMBER_RUN_ALIKE(kExecRun, jobInfoRec, execUsername, jobInfoReply, execUser);
MEMBER_RUN_LAST(kExecRun, jobInfoReply, execUser);

// The type and groups, the counters, the short value, the priority and the
// external messages (whose count a selected record takes with the list only).
constexpr MemberRun kGroupRun =
    MEMBER_RUN(jobInfoRec, recordType, externalMsg, jobInfoReply, jobType);
MEMBER_RUN_ALIKE(kGroupRun, jobInfoRec, parentGroup, jobInfoReply, parentGroup);
MEMBER_RUN_ALIKE(kGroupRun, jobInfoRec, groupName, jobInfoReply, groupName);
MEMBER_RUN_ALIKE(kGroupRun, jobInfoRec, counters, jobInfoReply, counters);
MEMBER_RUN_ALIKE(kGroupRun, jobInfoRec, auxShort, jobInfoReply, value16);
MEMBER_RUN_ALIKE(kGroupRun, jobInfoRec, jobPriority, jobInfoReply, jobPriority);
MEMBER_RUN_ALIKE(kGroupRun, jobInfoRec, numExternalMsg, jobInfoReply, numExtMsgs);
MEMBER_RUN_ALIKE(kGroupRun, jobInfoRec, externalMsg, jobInfoReply, extMsgs);
MEMBER_RUN_LAST(kGroupRun, jobInfoReply, extMsgs);

constexpr MemberRun kDetailRun =
    MEMBER_RUN(jobInfoRec, clusterIdx, additionalInfo, jobInfoReply, clusterId);
MEMBER_RUN_ALIKE(kDetailRun, jobInfoRec, auxText, jobInfoReply, detailReason);
MEMBER_RUN_ALIKE(kDetailRun, jobInfoRec, idleFactor, jobInfoReply, idleFactor);
MEMBER_RUN_ALIKE(kDetailRun, jobInfoRec, exceptMask, jobInfoReply, exceptMask);
MEMBER_RUN_ALIKE(kDetailRun, jobInfoRec, additionalInfo, jobInfoReply, additionalInfo);
MEMBER_RUN_LAST(kDetailRun, jobInfoReply, additionalInfo);

constexpr MemberRun kResizeHostsRun =
    MEMBER_RUN(jobInfoRec, numResizeHosts, resizeSlotHosts, jobInfoReply, numStartExHosts);
MEMBER_RUN_ALIKE(kResizeHostsRun, jobInfoRec, resizeHosts, jobInfoReply, startExHosts);
MEMBER_RUN_ALIKE(kResizeHostsRun, jobInfoRec, numResizeSlotHosts, jobInfoReply, numStartSlots);
MEMBER_RUN_ALIKE(kResizeHostsRun, jobInfoRec, resizeSlotHosts, jobInfoReply, startSlots);
MEMBER_RUN_LAST(kResizeHostsRun, jobInfoReply, startSlots);

constexpr MemberRun kForwardRun =
    MEMBER_RUN(jobInfoRec, srcCluster, dstJobId, jobInfoReply, srcCluster);
MEMBER_RUN_ALIKE(kForwardRun, jobInfoRec, srcJobId, jobInfoReply, srcJobId);
MEMBER_RUN_ALIKE(kForwardRun, jobInfoRec, fwdCluster, jobInfoReply, dstCluster);
MEMBER_RUN_ALIKE(kForwardRun, jobInfoRec, dstJobId, jobInfoReply, dstJobId);
MEMBER_RUN_LAST(kForwardRun, jobInfoReply, dstJobId);

constexpr MemberRun kResReqRun =
    MEMBER_RUN(jobInfoRec, combinedResReq, effectiveResReq, jobInfoReply, combinedResReq);
MEMBER_RUN_ALIKE(kResReqRun, jobInfoRec, effectiveResReq, jobInfoReply, effectiveResReq);
MEMBER_RUN_LAST(kResReqRun, jobInfoReply, effectiveResReq);

// The steps of the fill below, each inlined into it, in the record's order.
// sel: a selected record; inRuns: the runs of members that lie alike are
// copied as blocks; v: the master's version as the fill reads it.

// Identity, state and times, the submission's place and the execution and
// load lists.
template <bool sel, bool inRuns>
[[gnu::always_inline]] inline void jrfIdentityAndTimes(jobInfoRec &j, const jobInfoReply &r,
                                                       const submitReq &d) {
    j.jobId = r.jobId;
    j.user = r.user;
    j.status = r.status;
    j.reason = r.suspReasons;
    j.subreasons = r.suspSubreasons;
    j.jobPid = r.jobPid;
    j.submitTime = d.submitTime;
    j.reserveTime = r.reserveTime;
    if constexpr (inRuns) {
        copyRun(&j, &r, kTimesRun);
    } else {
        j.startTime = r.startTime;
        j.estimatedStartTime = r.predictedStartTime;
        j.endTime = r.endTime;
        j.lastEventTime = r.lastTimedEvent;
        j.nextEventTime = r.nextTimedEvent;
        j.eventTimeRemain = r.timedEventRemain;
        j.cpuTime = r.cpuTime;
    }
    j.umask = d.umask;
    j.cwd = d.cwd;
    j.subHomeDir = d.subHomeDir;
    j.fromHost = d.fromHost;
    j.exHosts = r.exHosts;
    j.numExHosts = countOf(sel, r.numExHosts, r.exHosts);
    if constexpr (inRuns) {
        copyRun(&j, &r, kLoadRun);
    } else {
        j.numLoadIndices = r.numLoadIndices;
        j.loadSched = r.loadSched;
        j.loadStop = r.loadStop;
    }
}

// The submission, the exit status, the execution account and the running
// usage.
template <bool inRuns>
[[gnu::always_inline]] inline void jrfSubmitAndExecution(JobRecordReader *rd, int v,
                                                         const submitFillRules &rules) {
    jobInfoRec &j = rd->rec;
    const jobInfoReply &r = rd->reply;
    if constexpr (inRuns)
        fillSubmitMembersInRuns(&j.submit, rd->submit, rd->network, sizeof rd->network);
    else
        fillSubmitMembers(&j.submit, rd->submit, v, rules, rd->network, sizeof rd->network);
    j.exitStatus = r.exitStatus;
    j.execUid = r.execUserId;
    if constexpr (inRuns) {
        copyRun(&j, &r, kExecRun);
    } else {
        j.execHome = r.execHome;
        j.execCwd = r.execCwd;
        j.execUsername = r.execUser;
    }
    j.rusageUpdateTime = r.rusageTime;
    fillUsage(rd);
}

// The type and groups, the counters, the priority, the external messages,
// the detail texts and the force-run marker.
template <bool sel, bool inRuns>
[[gnu::always_inline]] inline void jrfGroupsAndDetail(JobRecordReader *rd, int v) {
    jobInfoRec &j = rd->rec;
    const jobInfoReply &r = rd->reply;
    if constexpr (!inRuns) {
        j.recordType = r.jobType;
        j.parentGroup = r.parentGroup;
        j.groupName = r.groupName;
        // Whole records of masters before version 19 carry eight counters.
        if (!sel && v < 19) {
            std::memset(j.counters, 0, sizeof j.counters);
            std::memcpy(j.counters, r.counters, 8 * sizeof(std::int32_t));
        } else {
            static_assert(sizeof j.counters == NUM_JOB_COUNTERS * sizeof(std::int32_t));
            std::memcpy(j.counters, r.counters, sizeof j.counters);
        }
        j.auxShort = r.value16;
        j.jobPriority = r.jobPriority;
        j.numExternalMsg = countOf(sel, r.numExtMsgs, r.extMsgs);
        j.externalMsg = r.extMsgs;
        j.clusterIdx = v >= 11 ? r.clusterId : 0;
        j.auxText = v >= 12 ? r.detailReason : nullptr;
    } else {
        copyRun(&j, &r, kGroupRun);
        if (sel && r.extMsgs == nullptr)
            j.numExternalMsg = 0;
        copyRun(&j, &r, kDetailRun);
    }
    // Only a whole record's additional text carries the force-run marker.
    if (!sel)
        takeForceRunMark(rd, v >= 13 ? r.additionalInfo : nullptr);
    else
        j.forceRunTime = 0;
    if constexpr (!inRuns) {
        j.idleFactor = v >= 13 ? r.idleFactor : -1.0f;
        j.exceptMask = v >= 13 ? r.exceptMask : -1;
        j.additionalInfo = v >= 13 ? r.additionalInfo : nullptr;
    }
    j.forceRunUser = rd->forceRunUser;
}

// The later numbers: exit information, charged group, execution usage,
// load index names, priority values, reserved resources and resizing.
template <bool sel, bool inRuns>
[[gnu::always_inline]] inline void jrfLaterNumbers(jobInfoRec &j, const jobInfoReply &r, int v) {
    j.exitInfo = v >= 23 ? r.exitInfo : -1;
    j.chargedSAAP = v >= 22 ? r.chargedGroupPath : nullptr;
    j.execRusage = v >= 14 ? r.execRusage : nullptr;
    j.auxValue = v >= 15 ? static_cast<std::int64_t>(r.auxTime) : 0;
    j.numLoadIndexNames = v >= 15 ? countOf(sel, r.numExtLoadIndices, r.extLoadIndexNames) : 0;
    j.loadIndexNames = v >= 15 ? r.extLoadIndexNames : nullptr;
    // A selected record's priority values and resize request time come from
    // version 29, its resize limits from version 21.
    const bool apsMembers = !sel || v >= 29;
    const bool resizeLimits = !sel || v >= 21;
    j.apsValue = apsMembers ? r.apsPriority : 0;
    j.apsAdminFactor = r.apsAdminFactor;
    j.apsSystemPriority = apsMembers ? r.apsFactor3 : 0;
    j.runTime = v >= 21 ? r.runTime : 0;
    j.numRsvResources = v >= 21 ? countOf(sel, r.numRsvRes, r.rsvRes) : 0;
    j.rsvResources = v >= 21 && r.numRsvRes > 0 ? r.rsvRes : nullptr;
    if constexpr (inRuns) {
        j.resizeMinSlots = r.resizeMin;
        j.resizeMaxSlots = r.resizeMax;
        j.resizeReqTime = r.resizeReqTime;
        copyRun(&j, &r, kResizeHostsRun);
        if (sel && r.startExHosts == nullptr)
            j.numResizeHosts = 0;
        if (sel && r.startSlots == nullptr)
            j.numResizeSlotHosts = 0;
    } else {
        j.resizeMinSlots = resizeLimits ? r.resizeMin : 0;
        j.resizeMaxSlots = resizeLimits ? r.resizeMax : 0;
        j.resizeReqTime = apsMembers ? r.resizeReqTime : 0;
        j.numResizeHosts = countOf(sel, r.numStartExHosts, r.startExHosts);
        j.resizeHosts = r.startExHosts;
        j.numResizeSlotHosts = countOf(sel, r.numStartSlots, r.startSlots);
        j.resizeSlotHosts = r.startSlots;
    }
    j.lastResizeTime = r.lastResizeTime;
}

// Host usage, provisioning, memory and the forwarding members.
template <bool sel, bool inRuns>
[[gnu::always_inline]] inline void jrfHostUsageAndForwarding(jobInfoRec &j, const jobInfoReply &r,
                                                             int v) {
    j.numHostRusage = v >= 24 ? countOf(sel, r.numHostRusage, r.hostRusage) : 0;
    j.hostRusage = v >= 24 ? r.hostRusage : nullptr;
    j.provisionInfo = v >= 25 ? r.vmInfo : nullptr;
    if (v >= 26) {
        j.maxMem = clampMem(r.maxMem, sel);
        j.avgMem = clampMem(r.avgMem, sel);
        j.forwardTime = r.forwardTime;
        if constexpr (inRuns) {
            copyRun(&j, &r, kForwardRun);
        } else {
            j.srcCluster = r.srcCluster;
            j.srcJobId = r.srcJobId;
            j.fwdCluster = r.dstCluster;
            j.dstJobId = r.dstJobId;
        }
        j.provisionFlag = r.provisioning;
        j.provisionAux = r.provisionExtra;
    } else {
        j.maxMem = j.avgMem = 0;
        j.forwardTime = 0;
        j.srcCluster = j.fwdCluster = nullptr;
        // An older whole record marks the forwarding job IDs as unknown.
        j.srcJobId = j.dstJobId = sel ? 0 : -1;
        j.provisionFlag = j.provisionAux = 0;
    }
}

// Resource requirements, output directory, networks and affinity, the
// cluster name, the allocation and the data members.
template <bool sel, bool inRuns>
[[gnu::always_inline]] inline void jrfAllocation(jobInfoRec &j, const jobInfoReply &r,
                                                 const submitReq &d, int v,
                                                 const submitFillRules &rules) {
    if constexpr (inRuns) {
        copyRun(&j, &r, kResReqRun);
    } else {
        j.combinedResReq = r.combinedResReq;
        j.effectiveResReq = r.effectiveResReq;
    }
    j.outputDir = r.outDir;
    j.subCwdPath = d.subcwd;
    j.numAllocNetworks = v >= 27 ? countOf(sel, r.numNetworks, r.networks) : 0;
    j.allocNetworks = v >= 27 ? r.networks : nullptr;
    const bool affinity = v >= 27 && r.numAffinityHosts > 0 && r.affinityHosts != nullptr;
    j.numAffinityHosts = affinity ? r.numAffinityHosts : 0;
    j.affinityAlloc = affinity ? r.affinityHosts : nullptr;
    const char *withCluster = batchParams[BT_ZQV_INCLUDE_CLUSTERNAME].value;
    j.clusterName =
        withCluster != nullptr && (withCluster[0] | 0x20) == 'y' && withCluster[1] == '\0'
            ? r.clusterName
            : nullptr;
    j.infoFlags = r.flags2;
    j.hostFile = !rules.hostFileFrom30 || v >= 30 ? d.allocHostfilePath : nullptr;
    j.allocHostInfo = d.allocHosts;
    j.numAllocSlots = countOf(sel, r.numAllocSlots, r.allocSlots);
    j.allocSlots = r.allocSlots;
    const bool dataMembers = !rules.dataGrpFrom30 || v >= 30;
    j.numStinFiles = dataMembers ? countOf(sel, d.nStinFile, d.stinFile) : 0;
    j.stinFiles = dataMembers ? d.stinFile : nullptr;
    j.dataUserGroup = dataMembers ? d.dataGrp : nullptr;
}

// The estimation, the pending times, the priority detail and the container
// texts; false when memory runs out.
template <bool sel>
[[gnu::always_inline]] inline bool jrfPendingAndDetail(JobRecordReader *rd, int v) {
    jobInfoRec &j = rd->rec;
    jobInfoReply &r = rd->reply;
    if (r.estResults != nullptr) {
        rd->est.flags = r.estResults->flag;
        rd->est.startTime = r.estResults->estJobStartTime;
        rd->est.hosts = r.estResults->estJobAlloc;
        rd->est.simulationTime = r.estResults->estStartTime;
        rd->est.estimationTime = r.estResults->estUpdateTime;
        j.estimation = &rd->est;
    } else {
        j.estimation = nullptr;
    }
    j.ineligiblePendTime = r.ineligiblePendTime;
    j.pendState = r.pendState;
    j.pendTime = r.pendTime;
    // A whole record of a master before version 34 has no priority detail.
    if (!sel && v < 34) {
        char *dash = strdup("-");
        if (dash == nullptr)
            return false;
        {
            PoolRecordTexts texts(&rd->texts, false);
            poolFree(r.apsText);  // may be a record text
        }
        r.apsText = dash;
    }
    j.apsDetail = r.apsText;
    // The container image, user and name texts of the reply, as addresses.
    j.selectedExtra[0] = reinterpret_cast<std::intptr_t>(r.containerImage);
    j.selectedExtra[1] = reinterpret_cast<std::intptr_t>(r.containerUser);
    j.selectedExtra[2] = reinterpret_cast<std::intptr_t>(r.containerName);
    return true;
}

// Host names condensed into their groups.  A selected record condenses only
// its execution hosts (which may be texts of the reader's arena).
template <bool sel>
[[gnu::always_inline]] inline void jrfCondenseHosts(JobRecordReader *rd,
                                                    const jobInfoHeadGrpReply *groups) {
    if (groups == nullptr)
        return;
    jobInfoRec &j = rd->rec;
    jobInfoReply &r = rd->reply;
    if (r.numExHosts > 0)
        replaceHostsByGroups(r.numExHosts, r.exHosts, groups, &rd->texts);
    if (!sel && j.numResizeHosts > 0)
        replaceHostsByGroups(j.numResizeHosts, j.resizeHosts, groups, &rd->texts);
    if (!sel && j.numResizeSlotHosts > 0)
        replaceHostsByGroups(j.numResizeSlotHosts, j.resizeSlotHosts, groups, &rd->texts);
}

// The record's members, in the record's order.  The two forms differ where
// an older master's whole record lacks a member or a selected record's key
// carries it from a later version only.  Kept inside fillJobRecord: as a
// call of its own the fill measured markedly slower for the same
// instructions.  Made for each form, and for the masters from version 34
// on, whose records carry every member the fill tells apart by version:
// their version reads as 34 here, so that the choices by version go.
constexpr int kLastVersionTold = 34;
// inRuns (with fromLastVersion only): the runs of members that lie alike
// are copied as blocks; the same members as one by one.
template <bool sel, bool fromLastVersion, bool inRuns>
[[gnu::always_inline]] inline bool fillMembers(JobRecordReader *rd, const ZQVHeader &hdr,
                                               const jobInfoHeadGrpReply *groups) {
    jobInfoRec &j = rd->rec;
    jobInfoReply &r = rd->reply;
    const submitReq &d = rd->submit;
    const int v = fromLastVersion ? kLastVersionTold : hdr.version;
    static_assert(!inRuns || fromLastVersion);

    jrfIdentityAndTimes<sel, inRuns>(j, r, d);
    // Masters before version 5 count the size limits in another unit; a
    // whole record is converted only while the limit unit is unset.
    const submitFillRules rules =
        sel ? submitFillRules{21, false, true, true}
            : submitFillRules{0, true, false, limitUnit == 0 || limitUnit == -1};
    jrfSubmitAndExecution<inRuns>(rd, v, rules);
    jrfGroupsAndDetail<sel, inRuns>(rd, v);
    jrfLaterNumbers<sel, inRuns>(j, r, v);
    jrfHostUsageAndForwarding<sel, inRuns>(j, r, v);
    jrfAllocation<sel, inRuns>(j, r, d, v, rules);
    if (!jrfPendingAndDetail<sel>(rd, v))
        return false;
    if (!fillExt(rd, hdr, sel, inRuns))
        return false;
    jrfCondenseHosts<sel>(rd, groups);
    return true;
}

// ---- The planned fill of selected records ----

// The groups of members a planned fill sets from the decoded record, each
// as the fill above sets it.
enum PlanGroup : unsigned {
    // The identity, the short submission, the hosts and the forwarding
    // source: the keys of the default listing.
    PG_JOB_ID,
    PG_USER,
    PG_STATUS,
    PG_REASON,
    PG_SHORT_SUBMIT,  // the short submission: name, queue, host, time
    PG_EX_HOSTS,
    PG_SRC_JOB_ID,
    PG_SRC_CLUSTER,
    PG_PROVISION_FLAG,
    // Times and numbers.
    PG_START,
    PG_EST_START,
    PG_END,
    PG_CPU_TIME,
    PG_EXIT_STATUS,
    PG_RUN_TIME,
    PG_FORWARD_TIME,
    PG_JOB_PRIORITY,
    PG_RECORD_TYPE,
    PG_MAX_MEM,
    PG_AVG_MEM,
    // Members of the submission.
    PG_CWD,
    PG_HOST_SPEC,
    PG_NUM_ASKED_HOSTS,
    PG_BEGIN_TIME,
    PG_TERM_TIME,
    PG_COMMAND,
    PG_PROJECT,
    PG_WARNING_PERIOD,
    PG_APP,
    PG_SUB_CWD,
    // Lists and the rest.
    PG_USAGE,
    PG_COUNTERS,
    PG_HOST_USAGE,
    PG_PROVISION_INFO,
    PG_FWD_CLUSTER,
    PG_DST_JOB_ID,
    PG_END_OF_GROUPS
};

// The keys a planned fill takes, with the group of members each reaches
// (at version 34 and later).  A list with any other key is filled whole.
struct PlannedKey {
    int key;
    PlanGroup group;
};
constexpr PlannedKey kPlannedKeys[] = {
    {0, PG_JOB_ID},
    {86, PG_JOB_ID},
    {1, PG_STATUS},
    {2, PG_USER},
    {3, PG_SHORT_SUBMIT},
    {4, PG_EX_HOSTS},
    {5, PG_EX_HOSTS},
    {6, PG_REASON},
    {9, PG_REASON},
    {7, PG_SRC_JOB_ID},
    {84, PG_SRC_JOB_ID},
    {8, PG_SRC_CLUSTER},
    {10, PG_PROVISION_FLAG},
    {11, PG_PROVISION_INFO},
    {12, PG_WARNING_PERIOD},
    {13, PG_APP},
    {14, PG_AVG_MEM},
    {15, PG_COMMAND},
    {16, PG_COUNTERS},
    {17, PG_CPU_TIME},
    {18, PG_CWD},
    {20, PG_FWD_CLUSTER},
    {30, PG_FWD_CLUSTER},
    {22, PG_END},
    {24, PG_EST_START},
    {29, PG_EXIT_STATUS},
    {31, PG_FORWARD_TIME},
    {32, PG_HOST_SPEC},
    {33, PG_HOST_USAGE},
    {37, PG_JOB_PRIORITY},
    {39, PG_RECORD_TYPE},
    {40, PG_MAX_MEM},
    {53, PG_PROJECT},
    {57, PG_RUN_TIME},
    {58, PG_USAGE},
    {87, PG_USAGE},
    {60, PG_BEGIN_TIME},
    {61, PG_TERM_TIME},
    {62, PG_START},
    {63, PG_SUB_CWD},
    {85, PG_DST_JOB_ID},
    {101, PG_NUM_ASKED_HOSTS},
};

constexpr std::uint64_t groupBit(PlanGroup g) {
    return std::uint64_t{1} << g;
}
// The groups from first up to before end.
constexpr std::uint64_t groupsFrom(PlanGroup first, PlanGroup end) {
    return groupBit(end) - groupBit(first);
}
static_assert(PG_END_OF_GROUPS < 64);

// The groups the list's keys reach; false when a key is not planned.
bool plannedGroupsOf(const jobInfoFieldList &fields, std::uint64_t *reached) {
    std::uint64_t bits = 0;
    for (int i = 0; i < fields.numFields; i++) {
        const PlannedKey *row = nullptr;
        for (const PlannedKey &k : kPlannedKeys)
            if (k.key == fields.fields[i])
                row = &k;
        if (row == nullptr)
            return false;
        bits |= groupBit(row->group);
    }
    *reached = bits;
    return true;
}

// The groups of the default listing's keys, and so of most lists.
constexpr std::uint64_t kDefaultListGroups = groupsFrom(PG_JOB_ID, PG_START);

// The reached groups' members, set as fillMembers<true, true, true> sets
// them: the groups g, or the groups fixed when not 0 (g is then unread).
template <std::uint64_t fixed>
[[gnu::always_inline]] inline void fillPlannedGroups(JobRecordReader *rd, std::uint64_t g) {
    jobInfoRec &j = rd->rec;
    const jobInfoReply &r = rd->reply;
    const submitReq &d = rd->submit;
    submitJobReq &s = j.submit;
    if constexpr (fixed != 0)
        g = fixed;
    auto has = [g](PlanGroup group) { return (g & groupBit(group)) != 0; };
    if (has(PG_JOB_ID))
        j.jobId = r.jobId;
    if (has(PG_USER))
        j.user = r.user;
    if (has(PG_STATUS))
        j.status = r.status;
    if (has(PG_REASON))
        j.reason = r.suspReasons;
    if (has(PG_SHORT_SUBMIT)) {
        j.submitTime = d.submitTime;
        j.fromHost = d.fromHost;
        s.jobName = d.jobName;
        s.queue = d.queue;
    }
    if (has(PG_EX_HOSTS)) {
        j.exHosts = r.exHosts;
        j.numExHosts = countOf(true, r.numExHosts, r.exHosts);
    }
    if (has(PG_SRC_JOB_ID))
        j.srcJobId = r.srcJobId;
    if (has(PG_SRC_CLUSTER))
        j.srcCluster = r.srcCluster;
    if (has(PG_PROVISION_FLAG))
        j.provisionFlag = r.provisioning;
    // The other groups a few at a time: most lists reach none of them.
    if ((g & groupsFrom(PG_START, PG_CWD)) != 0) {
        if (has(PG_START))
            j.startTime = r.startTime;
        if (has(PG_EST_START))
            j.estimatedStartTime = r.predictedStartTime;
        if (has(PG_END))
            j.endTime = r.endTime;
        if (has(PG_CPU_TIME))
            j.cpuTime = r.cpuTime;
        if (has(PG_EXIT_STATUS))
            j.exitStatus = r.exitStatus;
        if (has(PG_RUN_TIME))
            j.runTime = r.runTime;
        if (has(PG_FORWARD_TIME))
            j.forwardTime = r.forwardTime;
        if (has(PG_JOB_PRIORITY))
            j.jobPriority = r.jobPriority;
        if (has(PG_RECORD_TYPE))
            j.recordType = r.jobType;
        if (has(PG_MAX_MEM))
            j.maxMem = clampMem(r.maxMem, true);
        if (has(PG_AVG_MEM))
            j.avgMem = clampMem(r.avgMem, true);
    }
    if ((g & groupsFrom(PG_CWD, PG_USAGE)) != 0) {
        if (has(PG_CWD))
            j.cwd = d.cwd;
        if (has(PG_HOST_SPEC))
            s.hostSpec = d.hostSpec;
        if (has(PG_NUM_ASKED_HOSTS))
            s.numAskedHosts = d.numAskedHosts;
        if (has(PG_BEGIN_TIME))
            s.beginTime = d.beginTime;
        if (has(PG_TERM_TIME))
            s.termTime = d.termTime;
        if (has(PG_COMMAND))
            s.command = d.command;
        if (has(PG_PROJECT))
            s.projectName = d.projectName;
        if (has(PG_WARNING_PERIOD))
            s.warningTimePeriod = d.warningTimePeriod;
        if (has(PG_APP))
            s.app = d.app;
        if (has(PG_SUB_CWD)) {
            s.cwd = d.subcwd;
            j.subCwdPath = d.subcwd;
        }
    }
    if ((g & groupsFrom(PG_USAGE, PG_END_OF_GROUPS)) != 0) {
        if (has(PG_USAGE))
            fillUsage(rd);
        if (has(PG_COUNTERS))
            std::memcpy(j.counters, r.counters, sizeof j.counters);
        if (has(PG_HOST_USAGE)) {
            j.numHostRusage = countOf(true, r.numHostRusage, r.hostRusage);
            j.hostRusage = r.hostRusage;
        }
        if (has(PG_PROVISION_INFO))
            j.provisionInfo = r.vmInfo;
        if (has(PG_FWD_CLUSTER))
            j.fwdCluster = r.dstCluster;
        if (has(PG_DST_JOB_ID))
            j.dstJobId = r.dstJobId;
    }
    // The network requirement of a submission without one, as the fill
    // formats it (no planned key carries the options that ask for one).
    rd->network[0] = '\0';
}

// Clears a record of some kilobyte through the library's memset: for a
// size known here the compiler would store it word by word with a string
// instruction, which costs several times the vector stores the library
// picks for the processor.
void clearWhole(void *record, std::size_t size) {
    asm("" : "+r"(size));  // the size as if unknown
    std::memset(record, 0, size);
}

// Copies a record of some kilobyte through the library's memcpy, for the
// same reason.
void copyWhole(void *to, const void *from, std::size_t size) {
    asm("" : "+r"(size));  // the size as if unknown
    std::memcpy(to, from, size);
}

// A job record copied in 32-byte moves, unrolled: half the instructions
// of the library's copy loop for this size.  Only where the processor has
// them (kHasAvx2).
static_assert(sizeof(jobInfoRec) % 16 == 0);
[[gnu::target("avx2")]] void copyRecordAvx2(jobInfoRec *to, const jobInfoRec *from) {
    auto *d = reinterpret_cast<char *>(to);
    const auto *s = reinterpret_cast<const char *>(from);
    constexpr std::size_t kWide = sizeof(jobInfoRec) / 32;
#pragma GCC unroll 64
    for (std::size_t i = 0; i < kWide; i++)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 32 * i),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + 32 * i)));
    if constexpr (sizeof(jobInfoRec) % 32 != 0)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 32 * kWide),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 32 * kWide)));
}
const bool kHasAvx2 = __builtin_cpu_supports("avx2");

void copyRecord(jobInfoRec *to, const jobInfoRec *from) {
    if (kHasAvx2)
        copyRecordAvx2(to, from);
    else
        copyWhole(to, from, sizeof *to);
}

}  // namespace

bool jobRecordFillInRuns = true;

void attachRecordBuffers(JobRecordReader *rd) {
    WholeRecordBuffers &b = *rd->buffers;
    rd->reply.user = b.user;
    rd->reply.submit = &rd->submit;
    submitReq &s = rd->submit;
    if (s.hostSpec == nullptr) {
        s.hostSpec = b.hostSpec;
        s.fromHost = b.fromHost;
        s.subHomeDir = b.paths[0];
        s.inFile = b.paths[1];
        s.outFile = b.paths[2];
        s.errFile = b.paths[3];
        s.inFileSpool = b.paths[4];
        s.commandSpool = b.paths[5];
        s.jobFile = b.paths[6];
        s.cwd = b.paths[7];
        s.chkpntDir = b.chkpntDir;
    }
}

bool keepReasonInfoCopy(hTab *tab, const char *key, const pendingReasonInfo *info,
                        const char *caller, pendingReasonInfo **out) {
    auto *copy = static_cast<pendingReasonInfo *>(std::calloc(1, sizeof(pendingReasonInfo)));
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", caller, "calloc");
        return false;
    }
    if (copyReasonInfo(copy, info) != 0)
        return false;  // the copy released itself
    int isNew = 0;
    hEnt *ent = h_addEnt_(tab, key, &isNew);
    if (ent == nullptr) {
        freeReasonInfoCopy(copy);
        return false;
    }
    if (!isNew && ent->data != nullptr)
        freeReasonInfoCopy(static_cast<pendingReasonInfo *>(ent->data));
    ent->data = copy;
    *out = copy;
    return true;
}

bool fillJobRecord(JobRecordReader *reader, const ZQVHeader &hdr, const jobInfoFieldList *fields,
                   const jobInfoHeadGrpReply *groups, int *error) {
    bool filled = false;
    try {
        const bool latest = hdr.version >= kLastVersionTold;
        if (fields != nullptr)
            filled = !latest               ? fillMembers<true, false, false>(reader, hdr, groups)
                     : jobRecordFillInRuns ? fillMembers<true, true, true>(reader, hdr, groups)
                                           : fillMembers<true, true, false>(reader, hdr, groups);
        else
            filled = !latest               ? fillMembers<false, false, false>(reader, hdr, groups)
                     : jobRecordFillInRuns ? fillMembers<false, true, true>(reader, hdr, groups)
                                           : fillMembers<false, true, false>(reader, hdr, groups);
    } catch (const std::bad_alloc &) {
        filled = false;
    }
    // The one way the fill fails is memory running out.
    if (!filled)
        *(error != nullptr ? error : &zjqerrno) = ZJQE_NO_MEM;
    return filled;
}

bool fillNotedJobRecord(JobRecordReader *reader, const ZQVHeader &hdr,
                        const jobInfoFieldList &fields, const jobInfoHeadGrpReply *groups,
                        const jobInfoQueryDecodeNote *note) {
    JobFillPlan &plan = reader->plan;
    // The decode's plan is made for one key list under one header, its
    // number never given to another plan: a record decoded with the plan
    // the list's first record was decoded with has the same keys and
    // version.
    if (plan.primed && note != nullptr && note->plan == plan.codecPlan && plan.codecPlan != 0 &&
        jobRecordFillInRuns) {
        copyRecord(&reader->rec, &plan.filled);
        if (plan.reached == kDefaultListGroups)
            fillPlannedGroups<kDefaultListGroups>(reader, 0);
        else
            fillPlannedGroups<0>(reader, plan.reached);
        jrfCondenseHosts<true>(reader, groups);
        return true;
    }
    // Only a record the one pass took whole is known to hold nothing but
    // its keys' members (no key's routine ran, no extension came).
    const bool onePass = note != nullptr && note->plan != 0 && hdr.version >= kLastVersionTold &&
                         jobRecordFillInRuns && fields.numFields > 0 && fields.fields != nullptr;
    if (!onePass || note->plan != plan.codecPlan) {
        plan.codecPlan = 0;
        plan.primed = false;
        if (onePass && plannedGroupsOf(fields, &plan.reached))
            plan.codecPlan = note->plan;
    }
    if (!fillJobRecord(reader, hdr, &fields, groups, nullptr)) {
        plan.primed = false;
        return false;
    }
    // The list's first record as the fill made it, before the caller sets
    // or changes any member.
    if (plan.codecPlan != 0 && !plan.primed) {
        copyRecord(&plan.filled, &reader->rec);
        plan.primed = true;
    }
    return true;
}

void releaseDecodedJob(JobRecordReader *rd, const jobInfoFieldList *fields, ZQVHeader *hdr) {
    codecReaderScope_ bound(&rd->codec);
    if (rd->decoded && fields == nullptr) {
        PoolRecordTexts texts(&rd->texts, false);
        // A record the decode's one passes took whole has less to look at.
        if (!releaseWholeJobInfoReply_(&rd->reply)) {
            // The owner's name and the submission are the decoder's caller
            // storage; the submission's codec releases what it allocated
            // itself.
            rd->reply.user = nullptr;
            rd->reply.submit = nullptr;
            enterGpuDataSection();
            freeJobInfoReply(&rd->reply);
            leaveGpuDataSection();
            ZQVHeader current{};
            current.version = ZQV_HDR_VERSION;
            xdr_freeWith_(xdr_submitReq, &rd->submit, &current);
        }
        // The texts the free routines left to the arena go all at once.
        poolResetRecordTexts(&rd->texts);
    } else if (rd->decoded) {
        PoolRecordTexts texts(&rd->texts, false);
        jobInfoFieldList list = *fields;
        jobInfoQueryReply frame{&list, &rd->reply};
        freeJobInfoQueryReply(&frame, hdr);
        // The extension starts each record empty; a record whose keys left
        // it so has nothing there to release.
        static const jobInfoReplyExt emptyExt{};
        if (std::memcmp(&rd->reply.ext, &emptyExt, sizeof emptyExt) != 0)
            freeJobInfoReplyExt(&rd->reply.ext);
        poolResetRecordTexts(&rd->texts);
    }
    rd->decoded = false;
    freeAllocCopy(rd);
    if (fields == nullptr) {
        attachRecordBuffers(rd);
        return;
    }
    // Every member a listed key does not carry reads as 0 or null.
    clearWhole(&rd->reply, sizeof rd->reply);
    clearWhole(&rd->submit, sizeof rd->submit);
    rd->reply.submit = &rd->submit;
    for (int i = 0; i < ZQV_RLIM_NLIMITS; i++) {
        rd->submit.rLimits[i] = -1;
        rd->submit.rLimits64[i] = -1;
    }
}

void releaseAllocCopy(JobRecordReader *reader) {
    freeAllocCopy(reader);
}
