// The selected-field job query: request building from the command's
// selection, the opcode-91 exchange with its reply head, and the fetch of
// one field-selected job record per packet.
#include "batchlib/client/field_query.h"

#include <rpc/xdr.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/client/job_query.h"
#include "batchlib/client/job_query_req.h"
#include "batchlib/client/network_req.h"
#include "batchlib/client/submit_fill.h"
#include "batchlib/codec/job_query_reply_xdr.h"
#include "batchlib/codec/job_record_xdr.h"
#include "batchlib/codec/msg_size.h"
#include "batchlib/codec/submit_xdr.h"
#include "batchlib/reasons/pend_reason_detail.h"
#include "batchlib/records/free_copy.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/small_parsers.h"
#include "batchlib/records/str_ref_table.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/errors.h"
#include "batchlib/transport/init.h"
#include "batchlib/transport/lib_switches.h"
#include "batchlib/transport/master_call.h"
#include "batchlib/transport/request_auth.h"
#include "batchlib/transport/server_conn.h"
#include "winlib/identity.h"
#include "winlib/nt_log.h"

namespace {

// Keys asked for when the caller flags none.
constexpr int kDefaultFields[] = {0, 2, 1, 3, 4, 5, 6, 7, 8, 10};
// The resource-limit key, which asks a version-34 master for the signal
// extension once more.
constexpr int kLimitsField = 55;
// Request header flags.
constexpr unsigned kHdrLimitsAgain = 0x40;
constexpr unsigned kHdrGpuComplex = 0x200;
// Reply header flags shared with the classic query.
constexpr std::uint32_t kHdrLoadThresholds = 0x1;
constexpr std::uint32_t kHdrPendTimes = 0x2;
// Extension id that marks a request of a non-interactive caller.
constexpr unsigned kExtNonInteract = 1035;
// The option bit that asks for the host groups in the reply head.
constexpr int kOptHostGroups = 0x200000;
// Room of the user name of the calling user.
constexpr int kUserBuf = 512;

struct freeDeleter {
    void operator()(void *p) const { std::free(p); }
};

// ---- Query state ----

jobInfoHead gEmptyHead{};
jobInfoHeadGrpReply gCell{};
bool gCellDecoded = false;  // gCell.head (and groups) came from a decoder
bool gCellGroups = false;   // decoded with the host-group list
ZQVHeader gCellHdr{};       // the header of that decode, for its release

hTab gReasonInfoTab{};  // job ID text -> copied pendingReasonInfo

// ---- Fetch state ----

jobInfoReply gReply{};
submitReq gSubmit{};
jobInfoRec gRec{};
ZQVHeader gLastHdr{};
int gLastRemaining = -1;
bool gDecoded = false;          // gReply holds what a decode allocated
std::vector<int> gDecodedKeys;  // the key list of that decode
jobEstimation gEst{};
jRusage gSavedRusage{};  // process lists carried from job to job
char gNetworkBuf[NETWORK_REQ_STR_LEN];
futureAllocRsrc *gAllocRsrc = nullptr;  // the library's copy of the planned resources
int gNumAllocRsrc = 0;

void closeQueryConn() {
    if (jobQueryConn >= 0)
        closeServerConn(jobQueryConn);
    jobQueryConn = -1;
}

void destroyReasonInfo(void *data) {
    freeReasonInfoCopy(static_cast<pendingReasonInfo *>(data));
}

void releaseReasonInfoTab() {
    if (h_tabReady_(&gReasonInfoTab))
        h_releaseTabWith_(&gReasonInfoTab, destroyReasonInfo);
}

// The head and host groups of the previous query; the tables that point
// into them must be released first.
void releaseCell() {
    if (gCellDecoded) {
        if (gCellGroups) {
            xdr_freeWith_(xdr_jobInfoHeadGrpReply, &gCell, &gCellHdr);
        } else {
            jobInfoHeadReply plain{gCell.head, gCell.numJobFields};
            xdr_freeWith_(xdr_jobInfoHeadReply, &plain, &gCellHdr);
        }
    }
    gCell = {};
    gCellDecoded = false;
    gCellGroups = false;
    std::memset(&gEmptyHead, 0, sizeof gEmptyHead);
}

bool buildHeadTables(const jobInfoHead *head) {
    h_initTab(&gReasonInfoTab, head->numJobs > 0 ? head->numJobs : 1);
    if (head->numStrRefTables > 0 && buildStrRefTab(head) != 0)
        return false;
    if (head->numReasonMsgConf > 0 && buildReasonMsgTab(head) != 0)
        return false;
    if (head->numRsrcMsgConf > 0 && buildRsrcMsgTab(head) != 0)
        return false;
    return true;
}

bool_t queryBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_jobInfoQueryReq(xdrs, static_cast<jobInfoQueryReq *>(body), hdr);
}

// ---- Request text ----

// The user part of the condition text: the given name, the calling user for
// none, nothing for "all".  False when the calling user is unknown.
bool queryUser(const char *user, std::string *out) {
    out->clear();
    if (user != nullptr) {
        if (std::strcmp(user, "all") != 0)
            *out = user;
        return true;
    }
    char buf[kUserBuf] = "";
    if (krbImpersonate) {
        // The caller gets the error; the process goes on.
        if (krb5GetUserFromTicket(buf, sizeof buf) != 0)
            return false;
    } else if (getZQVUser_(buf, sizeof buf) < 0) {
        zjqerrno = ZJQE_QWZ_LIB;
        return false;
    }
    *out = buf;
    return true;
}

void appendNumber(std::string *text, const char *format, int value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    *text += buf;
}

// The condition text of the request.
bool buildCondText(const char *user, int options, const jobQueryCond *cond, int options2,
                   std::string *text) {
    std::string name;
    if (!queryUser(user, &name))
        return false;
    // A "(" or ")" would end the pair early and add conditions of its own.
    if (name.find_first_of("()") != std::string::npos) {
        zjqerrno = 16;  // Unknown user
        return false;
    }
    for (int i = 0; cond->srcClusterNames != nullptr && i < cond->numJobIds; i++) {
        if (cond->srcClusterNames[i] != nullptr && std::strpbrk(cond->srcClusterNames[i], "()")) {
            zjqerrno = ZJQE_BAD_CLUSTER;
            return false;
        }
    }
    if (!name.empty())
        *text += "user=(" + name + ") ";
    if (cond->numJobIds > 0 && cond->jobIds != nullptr) {
        char idBuf[JOBID_STR_LEN];
        *text += "jobIds=(";
        for (int i = 0; i < cond->numJobIds; i++) {
            if (i > 0)
                *text += ",";
            *text += jobIdToStrBuf(cond->jobIds[i], idBuf);
        }
        *text += ")";
        *text += "jobSouceClusterNames=(";
        for (int i = 0; i < cond->numJobIds; i++) {
            if (i > 0)
                *text += ",";
            if (cond->srcClusterNames != nullptr && cond->srcClusterNames[i] != nullptr)
                *text += cond->srcClusterNames[i];
        }
        *text += ")";
    }
    if (options != 0)
        appendNumber(text, " options=%d ", options);
    if (options2 != 0)
        appendNumber(text, " options2=%d ", options2);
    if (cond->reasonLevel == 1)
        appendNumber(text, " reasonLevel=%d ", cond->reasonLevel);
    return true;
}

// ---- Fetch ----

// Everything the decoder allocated for the previous job, and the library's
// copies made for it.
void releaseDecodedJob() {
    if (gDecoded) {
        jobInfoFieldList list{static_cast<int>(gDecodedKeys.size()), gDecodedKeys.data(), nullptr};
        jobInfoQueryReply frame{&list, &gReply};
        freeJobInfoQueryReply(&frame, &gLastHdr);
        freeJobInfoReplyExt(&gReply.ext);
        gDecoded = false;
    }
    for (int i = 0; gAllocRsrc != nullptr && i < gNumAllocRsrc; i++) {
        std::free(gAllocRsrc[i].host);
        std::free(gAllocRsrc[i].rsrc);
        for (int k = 0; gAllocRsrc[i].aff != nullptr && k < gAllocRsrc[i].numAff; k++)
            std::free(gAllocRsrc[i].aff[k]);
        std::free(gAllocRsrc[i].aff);
    }
    std::free(gAllocRsrc);
    gAllocRsrc = nullptr;
    gNumAllocRsrc = 0;
    // Every member a listed key did not carry reads as 0 or null.
    std::memset(&gReply, 0, sizeof gReply);
    std::memset(&gSubmit, 0, sizeof gSubmit);
    gReply.submit = &gSubmit;
    for (int i = 0; i < ZQV_RLIM_NLIMITS; i++) {
        gSubmit.rLimits[i] = -1;
        gSubmit.rLimits64[i] = -1;
    }
}

// A library-owned copy of the planned resources; false when memory runs out.
bool copyAllocRsrc(const futureAllocInfo &src) {
    if (src.allocNumRsrc <= 0 || src.allocRsrc == nullptr)
        return true;
    gAllocRsrc = static_cast<futureAllocRsrc *>(
        std::calloc(static_cast<std::size_t>(src.allocNumRsrc), sizeof(futureAllocRsrc)));
    if (gAllocRsrc == nullptr)
        return false;
    gNumAllocRsrc = src.allocNumRsrc;
    for (int i = 0; i < src.allocNumRsrc; i++) {
        const futureAllocRsrc &s = src.allocRsrc[i];
        futureAllocRsrc &d = gAllocRsrc[i];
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

// The pending-reason information of the job: its own, copied into the
// cache under its job ID (replacing an earlier copy of the same key), or
// the cached copy of the job it refers to.  False when memory runs out.
bool reasonInfoOf(pendingReasonInfo **out) {
    *out = nullptr;
    char key[JOBID_STR_LEN];
    if (gReply.pendingReasonInfo == nullptr) {
        if (gReply.firstJobId == 0)
            return true;
        hEnt *ent = h_getEnt_(&gReasonInfoTab, llongToStrBuf(gReply.firstJobId, key));
        if (ent != nullptr)
            *out = static_cast<pendingReasonInfo *>(ent->data);
        return true;
    }
    auto *copy = static_cast<pendingReasonInfo *>(std::calloc(1, sizeof(pendingReasonInfo)));
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "zjq_fetchjobinfo_ext", "calloc");
        return false;
    }
    if (copyReasonInfo(copy, gReply.pendingReasonInfo) != 0)
        return false;  // the copy released itself
    int isNew = 0;
    hEnt *ent = h_addEnt_(&gReasonInfoTab, llongToStrBuf(gReply.jobId, key), &isNew);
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

void fillSubmit(int v) {
    const submitFillRules rules{21, false, true, true};
    fillSubmitFromWire(&gRec.submit, gSubmit, v, rules, gNetworkBuf, sizeof gNetworkBuf);
}

std::int32_t clampMem(std::int64_t kb) {
    if (kb > INT32_MAX)
        return INT32_MAX;
    return kb < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(kb);
}

// The record from the decoded job; false (zjqerrno set) when memory runs out.
bool fillRecord(int v, jobInfoHeadGrpReply *cell) {
    jobInfoRec &j = gRec;
    const jobInfoReply &r = gReply;
    const submitReq &d = gSubmit;

    j.jobId = r.jobId;
    j.user = r.user;
    j.status = r.status;
    j.pendReasons = r.reasonCodes;
    j.numPendReasons = r.reasonCodes != nullptr ? r.numReasonCodes : 0;
    if (v >= 34 && !reasonInfoOf(&j.pendingReasonInfo)) {
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    j.reason = r.suspReasons;
    j.subreasons = r.suspSubreasons;
    j.jobPid = r.jobPid;
    j.submitTime = d.submitTime;
    j.reserveTime = r.reserveTime;
    j.startTime = r.startTime;
    j.estimatedStartTime = r.predictedStartTime;
    j.endTime = r.endTime;
    j.lastEventTime = r.lastTimedEvent;
    j.nextEventTime = r.nextTimedEvent;
    j.eventTimeRemain = r.timedEventRemain;
    j.cpuTime = r.cpuTime;
    j.umask = d.umask;
    j.cwd = d.cwd;
    j.subHomeDir = d.subHomeDir;
    j.fromHost = d.fromHost;
    if (cell != nullptr)
        replaceHostsByGroups(r.numExHosts, r.exHosts, cell);
    j.exHosts = r.exHosts;
    j.numExHosts = r.exHosts != nullptr ? r.numExHosts : 0;
    j.numLoadIndices = r.numLoadIndices;
    j.loadSched = r.loadSched;
    j.loadStop = r.loadStop;
    fillSubmit(v);
    j.exitStatus = r.exitStatus;
    j.execUid = r.execUserId;
    j.execHome = r.execHome;
    j.execCwd = r.execCwd;
    j.execUsername = r.execUser;
    j.rusageUpdateTime = r.rusageTime;
    // The process lists of the previous job come back, and are replaced or
    // emptied by this job's.
    updateJRusage(&gSavedRusage, &r.runRusage);
    if (gSavedRusage.utime < 0)
        gSavedRusage.utime = 0;
    if (gSavedRusage.stime < 0)
        gSavedRusage.stime = 0;
    j.runRusage = gSavedRusage;
    j.recordType = r.jobType;
    j.parentGroup = r.parentGroup;
    j.groupName = r.groupName;
    std::memcpy(j.counters, r.counters, sizeof j.counters);
    j.auxShort = r.value16;
    j.jobPriority = r.jobPriority;
    j.numExternalMsg = r.extMsgs != nullptr ? r.numExtMsgs : 0;
    j.externalMsg = r.extMsgs;
    j.clusterIdx = v >= 11 ? r.clusterId : 0;
    j.auxText = v >= 12 ? r.detailReason : nullptr;
    if (v >= 13) {
        j.idleFactor = r.idleFactor;
        j.exceptMask = r.exceptMask;
        j.additionalInfo = r.additionalInfo;
    } else {
        j.idleFactor = -1.0f;
        j.exceptMask = -1;
    }
    j.exitInfo = v >= 23 ? r.exitInfo : -1;
    j.chargedSAAP = v >= 22 ? r.chargedGroupPath : nullptr;
    j.execRusage = v >= 14 ? r.execRusage : nullptr;
    if (v >= 15) {
        j.auxValue = static_cast<std::int64_t>(r.auxTime);
        j.numLoadIndexNames = r.extLoadIndexNames != nullptr ? r.numExtLoadIndices : 0;
        j.loadIndexNames = r.extLoadIndexNames;
    }
    if (v >= 29) {
        j.apsValue = r.apsPriority;
        j.apsSystemPriority = r.apsFactor3;
        j.resizeReqTime = r.resizeReqTime;
    }
    j.apsAdminFactor = r.apsAdminFactor;
    if (v >= 21) {
        j.runTime = r.runTime;
        j.numRsvResources = r.rsvRes != nullptr ? r.numRsvRes : 0;
        j.rsvResources = r.numRsvRes > 0 ? r.rsvRes : nullptr;
        j.resizeMinSlots = r.resizeMin;
        j.resizeMaxSlots = r.resizeMax;
    }
    j.numResizeHosts = r.startExHosts != nullptr ? r.numStartExHosts : 0;
    j.resizeHosts = r.startExHosts;
    j.numResizeSlotHosts = r.startSlots != nullptr ? r.numStartSlots : 0;
    j.resizeSlotHosts = r.startSlots;
    j.lastResizeTime = r.lastResizeTime;
    if (v >= 24) {
        j.numHostRusage = r.hostRusage != nullptr ? r.numHostRusage : 0;
        j.hostRusage = r.hostRusage;
    }
    j.provisionInfo = v >= 25 ? r.vmInfo : nullptr;
    if (v >= 26) {
        j.maxMem = clampMem(r.maxMem);
        j.avgMem = clampMem(r.avgMem);
        j.forwardTime = r.forwardTime;
        j.srcCluster = r.srcCluster;
        j.srcJobId = r.srcJobId;
        j.fwdCluster = r.dstCluster;
        j.dstJobId = r.dstJobId;
        j.provisionFlag = r.provisioning;
        j.provisionAux = r.provisionExtra;
    }
    j.combinedResReq = r.combinedResReq;
    j.effectiveResReq = r.effectiveResReq;
    j.outputDir = r.outDir;
    j.subCwdPath = d.subcwd;
    if (v >= 27) {
        j.numAllocNetworks = r.networks != nullptr ? r.numNetworks : 0;
        j.allocNetworks = r.networks;
    }
    j.infoFlags = r.flags2;
    j.hostFile = v >= 30 ? d.allocHostfilePath : nullptr;
    j.allocHostInfo = d.allocHosts;
    j.numAllocSlots = r.allocSlots != nullptr ? r.numAllocSlots : 0;
    j.allocSlots = r.allocSlots;
    j.numStinFiles = d.stinFile != nullptr ? d.nStinFile : 0;
    j.stinFiles = d.stinFile;
    j.dataUserGroup = d.dataGrp;
    if (r.estResults != nullptr) {
        gEst.flags = r.estResults->flag;
        gEst.startTime = r.estResults->estJobStartTime;
        gEst.hosts = r.estResults->estJobAlloc;
        j.estimation = &gEst;
    }
    j.ineligiblePendTime = r.ineligiblePendTime;
    j.pendState = r.pendState;
    j.pendTime = r.pendTime;
    j.apsDetail = r.apsText;
    // The container image, user and name texts of the reply, as addresses.
    j.selectedExtra[0] = reinterpret_cast<std::intptr_t>(r.containerImage);
    j.selectedExtra[1] = reinterpret_cast<std::intptr_t>(r.containerUser);
    j.selectedExtra[2] = reinterpret_cast<std::intptr_t>(r.containerName);

    j.ext.flag = r.ext.flag;
    j.ext.futureAlloc.allocPriority = r.ext.futureAlloc.allocPriority;
    j.ext.futureAlloc.allocStartTime = r.ext.futureAlloc.allocStartTime;
    j.ext.futureAlloc.allocFinishTime = r.ext.futureAlloc.allocFinishTime;
    if (!copyAllocRsrc(r.ext.futureAlloc)) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "zjq_fetchjobinfo_ext", "calloc");
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    j.ext.futureAlloc.allocNumRsrc = gNumAllocRsrc;
    j.ext.futureAlloc.allocRsrc = gAllocRsrc;
    j.ext.gpuAlloc = r.ext.gpuAlloc;
    if (v >= 34) {
        j.ext.sigExt = r.ext.sigExt;
        j.ext.numReqSlot = r.ext.numReqSlot;
    }
    return true;
}

}  // namespace

int BuildQueryReq(jobInfoQueryReq *req, const char *user, int options, jobQueryCond *cond,
                  char **clusterName, const int *fieldFlags, int numFlags, int options2) {
    if (req == nullptr || cond == nullptr)
        return -1;
    initJobInfoQueryReq(req);
    try {
        std::string text;
        if (!buildCondText(user, options, cond, options2, &text))
            return -1;
        std::unique_ptr<char, freeDeleter> queryText(
            static_cast<char *>(std::malloc(text.size() + 1)));
        if (queryText == nullptr)
            return -1;
        std::memcpy(queryText.get(), text.c_str(), text.size() + 1);

        std::vector<int> fields;
        for (int i = 0; fieldFlags != nullptr && i < numFlags; i++) {
            if (fieldFlags[i] != 0)
                fields.push_back(i);
        }
        if (fields.empty())
            fields.assign(std::begin(kDefaultFields), std::end(kDefaultFields));
        auto *ids = static_cast<int *>(std::malloc(fields.size() * sizeof(int)));
        if (ids == nullptr)
            return -1;
        std::memcpy(ids, fields.data(), fields.size() * sizeof(int));

        char *hostText = buildQueryHostText(cond->hosts, clusterName, cond->options);
        addIdValuePairIfSet(&req->extValues, JQ_EXT_JOB_NAME, cond->jobName);
        addIdValuePairIfSet(&req->extValues, JQ_EXT_QUEUE, cond->queue);
        addIdValuePairIfSet(&req->extValues, JQ_EXT_APP_PROFILE, cond->appProfile);
        addIdValuePairIfSet(&req->extValues, JQ_EXT_JOB_GROUP, cond->jobGroup);
        addIdValuePairIfSet(&req->extValues, JQ_EXT_PROJECT, cond->project);
        addIdValuePairIfSet(&req->extValues, JQ_EXT_LICENSE_PROJECT, cond->licenseProject);
        addIdValuePairIfSet(&req->extValues, JQ_EXT_SERVICE_CLASS, cond->serviceClass);
        addIdValuePairIfSet(&req->extValues, JQ_EXT_JOB_DESCRIPTION, cond->jobDescription);
        addIdValuePairIfSet(&req->extValues, JQ_EXT_HOSTS, hostText);
        addIdValuePairIfSet(&req->extValues, JQ_EXT_RUSAGE_FILTER, cond->rusageFilter);
        addIdValuePairIfSet(&req->extValues, JQ_EXT_RSV_NAME, cond->rsvName);
        std::free(hostText);

        req->queryText = queryText.release();
        req->numFields = static_cast<int>(fields.size());
        req->fields = ids;
        return 0;
    } catch (const std::bad_alloc &) {
        freeJobQueryReq(req);
        return -1;
    }
}

jobInfoHeadGrpReply *zjq_queryjobinfo_ext(jobInfoQueryReq *req, const char *clusterName) {
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    hdr.opcode = QHB_JOB_INFO_QUERY;

    // The caches and head of the previous query go; a connection of ours
    // still open would otherwise stay unreachable.
    releaseReasonInfoTab();
    pendReasonCacheTotal = 0;
    freeStrRefTabs();
    freeMsgTabs();
    releaseCell();
    closeQueryConn();
    gLastRemaining = -1;

    if (req == nullptr || (req->numFields > 0 && req->fields == nullptr)) {
        zjqerrno = ZJQE_BAD_ARG;
        return nullptr;
    }
    zqvAuth auth{};
    if (authForQuery_(&auth) < 0)
        return nullptr;
    if (findIdValue(req->extValues, kExtNonInteract) != nullptr)
        setAuthNonInteractBit(&auth);

    const int textLen =
        req->queryText != nullptr ? static_cast<int>(std::strlen(req->queryText)) : 0;
    const int numFields = req->numFields > 0 ? req->numFields : 0;
    const int size = (textLen & ~3) + 1068 + xdrsize_idValueList(req->extValues) +
                     xdrsize_zqvAuth(&auth) + getHdrSize_() + 8 * numFields;
    if ((logClassMask & LC_TRACE) != 0)
        logMessage(LOG_DEBUG, "%s: The length of the job info query message is: <%d>",
                   "zjq_queryjobinfo_ext", size);
    std::unique_ptr<char, freeDeleter> buf(static_cast<char *>(std::malloc(size)));
    if (buf == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "zjq_queryjobinfo_ext", "malloc");
        xdr_freeWith_(xdr_zqvAuth, &auth, nullptr);
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    if (hdr.version == 34) {
        for (int i = 0; i < numFields; i++) {
            if (req->fields[i] == kLimitsField)
                hdr.reserved0 |= kHdrLimitsAgain;
        }
    }
    hdr.reserved0 |= kHdrGpuComplex;
    XDR xdrs;
    xdrmem_create(&xdrs, buf.get(), static_cast<unsigned>(size), XDR_ENCODE);
    const int encoded = xdr_encodeMsg(&xdrs, req, &hdr, queryBody, 0, &auth);
    const int reqLen = static_cast<int>(xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    xdr_freeWith_(xdr_zqvAuth, &auth, nullptr);
    if (!encoded) {
        zjqerrno = ZJQE_XDR;
        return nullptr;
    }

    jobQueryConn = -1;
    char *replyRaw = nullptr;
    ZQVHeader reply{};
    reply.opcode = QHB_JOB_INFO_QUERY;
    const int replyLen =
        callmaster(clusterName, buf.get(), reqLen, &replyRaw, &reply, &jobQueryConn, 0, nullptr);
    buf.reset();
    std::unique_ptr<char, freeDeleter> replyBody(replyRaw);
    if (replyLen < 0)
        return nullptr;
    if ((reply.reserved1 & kHdrLoadThresholds) != 0)
        jobQueryLoadThresholds = 1;
    if ((reply.reserved1 & kHdrPendTimes) != 0)
        jobQueryPendTimes = 1;
    zjqerrno = reply.opcode;
    // Without records to follow, the connection is closed here: the classic
    // query's close does not reach it.
    if (zjqerrno == ZJQE_NO_JOB) {
        closeQueryConn();
        gCell.head = &gEmptyHead;
        return &gCell;
    }
    if (zjqerrno != ZJQE_NO_ERROR) {
        closeQueryConn();
        return nullptr;
    }

    const int options = getOptionsValue(req->queryText != nullptr ? req->queryText : "");
    gCellHdr = reply;
    XDR in;
    xdrmem_create(&in, replyBody.get(), static_cast<unsigned>(replyLen > 0 ? replyLen : 0),
                  XDR_DECODE);
    bool ok;
    if (reply.version < 24 || (options & kOptHostGroups) == 0) {
        jobInfoHeadReply plain{};
        ok = xdr_jobInfoHeadReply(&in, &plain, &reply);
        gCell.head = plain.head;
        gCell.numJobFields = plain.numJobFields;
        gCellGroups = false;
    } else {
        ok = xdr_jobInfoHeadGrpReply(&in, &gCell, &reply);
        gCellGroups = true;
    }
    xdr_destroy(&in);
    gCellDecoded = gCell.head != nullptr;
    if (!ok) {
        releaseCell();
        closeQueryConn();
        zjqerrno = ZJQE_XDR;
        return nullptr;
    }
    if (gCellGroups)
        buildHostGroupTab(&gCell);
    if (!buildHeadTables(gCell.head)) {
        freeStrRefTabs();
        freeMsgTabs();
        releaseCell();
        closeQueryConn();
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    return &gCell;
}

jobInfoRec *zjq_fetchjobinfo_ext(int *more, int numFields, int *fieldIds, char *queryText,
                                 jobInfoHeadGrpReply *cell) {
    if (more != nullptr)
        *more = 0;
    std::memset(&gRec, 0, sizeof gRec);
    if (numFields > 0 && fieldIds == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return nullptr;
    }

    char *raw = nullptr;
    const int remaining = readNextPacket(&raw, recvTimeout, &gLastHdr, jobQueryConn);
    std::unique_ptr<char, freeDeleter> packet(raw);
    if (remaining < 0) {
        // The end packet has closed the channel already.
        if (zjqerrno == ZJQE_EOF)
            jobQueryConn = -1;
        if (gLastRemaining == 0)
            zjqerrno = ZJQE_EOF;
        closeQueryConn();
        return nullptr;
    }
    gLastRemaining = remaining;

    releaseDecodedJob();
    jobInfoFieldList list{numFields > 0 ? numFields : 0, fieldIds, queryText};
    jobInfoQueryReply frame{&list, &gReply};
    XDR in;
    xdrmem_create(&in, packet.get(), packet != nullptr ? gLastHdr.length : 0, XDR_DECODE);
    const bool_t ok = xdr_jobInfoQueryReply(&in, &frame, &gLastHdr);
    xdr_destroy(&in);
    packet.reset();
    try {
        gDecodedKeys.assign(fieldIds, fieldIds + list.numFields);
    } catch (const std::bad_alloc &) {
        gDecodedKeys.clear();
        freeJobInfoQueryReply(&frame, &gLastHdr);
        releaseDecodedJob();
        closeQueryConn();
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    gDecoded = true;
    if (!ok) {
        releaseDecodedJob();
        closeQueryConn();
        zjqerrno = ZJQE_XDR;
        return nullptr;
    }
    if (!fillRecord(gLastHdr.version, cell)) {
        std::memset(&gRec, 0, sizeof gRec);
        return nullptr;
    }
    if (more != nullptr)
        *more = remaining;
    return &gRec;
}

jobInfoRec *fetchJobInfoExt(int *more, int numFields, int *fieldIds, char *queryText) {
    return zjq_fetchjobinfo_ext(more, numFields, fieldIds, queryText, nullptr);
}

jobInfoHeadGrpReply *queryJobInfoFields(int numFields, int *fieldIds, char *queryText) {
    jobInfoQueryReq req{};
    initJobInfoQueryReq(&req);
    req.numFields = numFields;
    req.fields = fieldIds;
    req.queryText = queryText;
    return zjq_queryjobinfo_ext(&req, nullptr);
}

int queryJobInfoCount(int numFields, int *fieldIds, char *queryText) {
    jobInfoHeadGrpReply *cell = queryJobInfoFields(numFields, fieldIds, queryText);
    if (cell == nullptr || cell->head == nullptr || zjqerrno == ZJQE_NO_JOB)
        return -1;
    const int count = cell->head->numJobs;
    // The tables point into the head that goes now.
    freeStrRefTabs();
    freeMsgTabs();
    releaseCell();
    return count;
}

int queryJobInfoExtCount(jobInfoQueryReq *req, const char *clusterName) {
    jobInfoHeadGrpReply *cell = zjq_queryjobinfo_ext(req, clusterName);
    if (cell == nullptr || cell->head == nullptr || zjqerrno == ZJQE_NO_JOB)
        return -1;
    return cell->head->numJobs;
}
