// The job information record through which the job displays see one job,
// the small records it points to, and its copy and free routines.
#pragma once

#include <cstdint>

#include "baselib/xdr/rusage_xdr.h"
#include "batchlib/records/submit_job_req.h"

// Records declared in other headers; the job record only points to them.
struct allocHostInfo;
struct rsvResEnt;
struct jRusageItem;
struct timedStrLists;
struct intStrEnt;
struct namedFloatList;
struct pendingReasonInfo;
struct gpuAlloc;
struct keyVal;

// Job states of jobInfoRec::status.
constexpr std::int32_t JOB_STAT_NULL = 0x0;
constexpr std::int32_t JOB_STAT_PEND = 0x1;
constexpr std::int32_t JOB_STAT_PSUSP = 0x2;
constexpr std::int32_t JOB_STAT_RUN = 0x4;
constexpr std::int32_t JOB_STAT_SSUSP = 0x8;
constexpr std::int32_t JOB_STAT_USUSP = 0x10;
constexpr std::int32_t JOB_STAT_EXIT = 0x20;
constexpr std::int32_t JOB_STAT_DONE = 0x40;
constexpr std::int32_t JOB_STAT_WAIT = 0x204;
constexpr std::int32_t JOB_STAT_PROV = 0x20004;
constexpr std::int32_t JOB_STAT_UNKWN = 0x10000;

// Kinds of jobInfoRec::recordType.
constexpr std::int32_t JOB_RECORD_GROUP = 2;
constexpr std::int32_t JOB_RECORD_ARRAY = 3;

constexpr int NUM_JOB_COUNTERS = 14;

// One message posted to a job.
struct extMsgEnt {
    std::int64_t msgValue;  // carried, not interpreted
    std::int32_t msgId;     // message index
    char *desc;             // message text
    std::int32_t userId;
    std::int32_t dataSize;
    std::int64_t postTime;
    std::int32_t dataStatus;  // 2: has an attachment
    char *userName;           // who posted it
};

// One data-requirement (staged input file) entry.
struct stinFile {
    std::int32_t options;
    char *host;
    char *name;
    char *hash;
    std::int64_t size;
    std::int64_t modifyTime;
};

// Simulation-based start estimate of a job.
struct jobEstimation {
    std::int32_t flags;  // 0x1 estimated, 0x2 cannot start before startTime
    std::int64_t startTime;
    char *hosts;                  // the estimated hosts
    std::int64_t simulationTime;  // when the simulation started
    std::int64_t estimationTime;  // when the estimate was last updated
};

// Planned resources on one host of a future allocation.
struct futureAllocRsrc {
    char *host;
    char *rsrc;
    std::int32_t amount;
    std::int32_t numAff;
    char **aff;
};

// The job's planned allocation.
struct futureAllocInfo {
    std::int32_t allocPriority;
    std::int64_t allocStartTime;
    std::int64_t allocFinishTime;
    std::int32_t allocNumRsrc;
    futureAllocRsrc *allocRsrc;
};

// Key/value pairs of the job's last signal actions.
struct sigExtInfo {
    std::int32_t numkvs;
    keyVal *kvs;
};

struct podRusage {
    std::int32_t cputime;
    std::int32_t memory;
};

// One pod of the job.
struct podInfo {
    char *ns;
    char *name;
    std::int32_t state;
    podRusage *rusage;
    char *phase;
    std::int32_t exitCode;
    char *reason;
    char *node;
    char *gpu;
};

// One guarantee pool the job uses.
struct guarPoolAlloc {
    char *name;
    std::int32_t numRsrc;
    std::int32_t type;
    std::int32_t mem;
    std::int32_t slots;
};

// Extension members of a job record.
struct jobInfoReplyExt {
    std::int32_t flag;  // 0x1: a planned allocation exists
    std::int32_t estRunTimeHow;
    futureAllocInfo futureAlloc;
    struct gpuAlloc *gpuAlloc;
    sigExtInfo sigExt;
    std::int32_t numReqSlot;
    std::int32_t nPod;
    podInfo *pod;
    std::int32_t isLoaningGSLA;
    std::int32_t nPool;
    guarPoolAlloc *guarPool;
};

// One job as the job queries deliver it.  Times are seconds since the
// epoch (0 not set); job IDs carry the array index in their high half; a
// count of 0 or less goes with a null array.
struct jobInfoRec {
    std::int64_t jobId;
    char *user;
    std::int32_t status;
    std::int32_t *pendReasons;
    std::int32_t numPendReasons;
    std::int32_t reason;
    std::int32_t subreasons;
    std::int32_t jobPid;
    std::int64_t submitTime;
    std::int64_t reserveTime;
    std::int64_t startTime;
    std::int64_t estimatedStartTime;
    std::int64_t endTime;
    std::int64_t lastEventTime;
    std::int64_t nextEventTime;
    std::int32_t eventTimeRemain;
    float cpuTime;
    std::int32_t umask;
    char *cwd;
    char *subHomeDir;
    char *fromHost;
    char **exHosts;
    std::int32_t numExHosts;
    float hostFactor;
    std::int32_t numLoadIndices;
    float *loadSched;
    float *loadStop;
    submitJobReq submit;
    std::int32_t exitStatus;
    std::int32_t execUid;
    char *execHome;
    char *execCwd;
    char *execUsername;
    std::int64_t rusageUpdateTime;
    jRusage runRusage;
    std::int32_t recordType;
    char *parentGroup;
    char *groupName;
    std::int32_t counters[NUM_JOB_COUNTERS];
    std::uint16_t auxShort;
    std::int32_t jobPriority;
    std::int32_t numExternalMsg;
    extMsgEnt **externalMsg;
    std::int32_t clusterIdx;
    char *auxText;
    float idleFactor;
    std::int32_t exceptMask;
    char *additionalInfo;
    std::int32_t exitInfo;
    std::int32_t spareWord;
    char *spareText;
    char *chargedSAAP;
    char *execRusage;
    std::int64_t auxValue;
    std::int32_t numLoadIndexNames;
    char **loadIndexNames;
    float apsValue;
    float apsSystemPriority;
    std::int32_t runTime;
    std::int32_t numRsvResources;
    rsvResEnt *rsvResources;
    float apsAdminFactor;
    std::int32_t resizeMinSlots;
    std::int32_t resizeMaxSlots;
    std::int64_t resizeReqTime;
    std::int32_t numResizeHosts;
    char **resizeHosts;
    std::int32_t numResizeSlotHosts;
    char **resizeSlotHosts;
    std::int64_t lastResizeTime;
    std::int32_t numHostRusage;
    jRusageItem *hostRusage;
    std::int32_t maxMem;
    std::int32_t avgMem;
    std::int64_t forwardTime;
    char *srcCluster;
    std::int64_t srcJobId;
    char *fwdCluster;
    std::int64_t dstJobId;
    std::int64_t forceRunTime;
    char *forceRunUser;
    char *appSharedText;
    char *queueSharedText;
    char *combinedResReq;
    char *effectiveResReq;
    timedStrLists *provisionInfo;
    char *outputDir;
    std::int32_t provisionFlag;
    std::int32_t provisionAux;
    char *subCwdPath;
    std::int32_t numAllocNetworks;
    intStrEnt *allocNetworks;
    std::int32_t numAffinityHosts;
    // CPU and memory binding per host: the host, its task bindings and the
    // memory bound per task, as the long display's AFFINITY table shows it.
    namedFloatList *affinityAlloc;
    char *clusterName;
    std::int32_t infoFlags;
    char *hostFile;
    struct allocHostInfo *allocHostInfo;
    std::int32_t numAllocSlots;
    char **allocSlots;
    std::int32_t numStinFiles;
    stinFile *stinFiles;
    char *dataUserGroup;
    jobEstimation *estimation;
    std::int32_t ineligiblePendTime;
    std::int32_t pendState;
    std::int32_t pendTime;
    struct pendingReasonInfo *pendingReasonInfo;
    char *apsDetail;
    std::int64_t selectedExtra[3];
    jobInfoReplyExt ext;
};

// A new heap record that owns copies of what src points to (null strings
// become ""), or null when the record itself cannot be allocated.  The
// per-host usage, forwarding, provisioning, network, affinity and slot
// allocations, the cluster name, estimation, pending-reason detail, APS
// detail and ext are left 0.  Free with freeJobInfoRec, then free().
jobInfoRec *copyJobInfoRec(const jobInfoRec *src);

// Frees what a copy made by copyJobInfoRec owns, setting each pointer to
// null and each count to 0; the record itself stays for the caller to
// free.  Null is ignored; a second call does nothing.  Never give it the
// library's own record of the last job read.
void freeJobInfoRec(jobInfoRec *rec);
