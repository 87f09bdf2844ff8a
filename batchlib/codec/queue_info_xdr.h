// Queue information messages: one batch queue with its limits, load
// thresholds, policies and the figures the master keeps for it, and the
// reply that carries the queues.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>

#include "baselib/runtime/str_util.h"
#include "baselib/xdr/header.h"
#include "batchlib/codec/descriptor_records_xdr.h"
#include "batchlib/codec/queue_elem_xdr.h"

// Longest queue name and host specification an entry carries; the buffers
// the reply provides hold one byte more.
constexpr int QUEUE_INFO_NAME_MAX = 60;
// Resource limits per queue, indexed as the resource-limit table (0 CPU
// time ... 11 threads); the 32-bit arrays travel 11 at a time, the twelfth
// in the index-count block.
constexpr int QUEUE_INFO_NLIMITS = 12;
// Batch signals with an action in signalActions.
constexpr int QUEUE_INFO_NSIGNALS = 26;

// Bit of queueAttributes: the third text figure travels.
constexpr int QUEUE_ATTR_TEXT_FIGURE3 = 0x4;
// Bits of queueAttributes3: the 64-bit limit arrays, the 64-bit defrag
// memory size and the second USE_PAM_CREDS value travel.
constexpr int QUEUE_ATTR3_LIMITS64 = 0x800;
constexpr int QUEUE_ATTR3_DEFRAG64 = 0x1000;
constexpr int QUEUE_ATTR3_PAM_CREDS2 = 0x4000;

// A share account of a queue entry travels as a queue counter entry.
using queueShareEnt = queueCounterEnt;

// One APS_PRIORITY factor.
struct apsFactorEnt {
    char *name;  // owned
    float weight;
    float limit;
    int gracePeriod;
};

// A queue as the master reports it and as the queue section of the
// configuration fills it; members carry the keyword that fills them.
// 2147483647 means an integer setting is not defined, -1 unset.  The
// figures are the master's and are only carried.  Texts are owned except
// queue and hostSpec, which point at buffers of QUEUE_INFO_NAME_MAX + 1
// bytes (the reply's in a decoded reply).
struct queueInfoEnt {
    char *queue;        // QUEUE_NAME
    char *description;  // DESCRIPTION
    char *userList;     // USERS
    char *hostList;     // HOSTS
    char *runWindow;    // RUN_WINDOW
    char *hostSpec;
    int maxLimits[QUEUE_INFO_NLIMITS];  // 32-bit forms for older peers
    int defaultLimits[QUEUE_INFO_NLIMITS];
    std::int64_t maxLimits64[QUEUE_INFO_NLIMITS];
    std::int64_t defaultLimits64[QUEUE_INFO_NLIMITS];
    int nIdx;
    float *loadSched;  // nIdx thresholds; slices of the reply's storage
    float *loadStop;
    int priority;        // PRIORITY
    short nice;          // NICE
    int userJobLimit;    // UJOB_LIMIT
    float procJobLimit;  // PJOB_LIMIT
    int queueAttributes;
    int queueAttributes2;
    int queueAttributes3;
    int maxJobs;  // QJOB_LIMIT
    int figure1to5[5];
    int mig;             // MIG
    int acceptInterval;  // JOB_ACCEPT_INTERVAL: the number and its unit code
    int acceptIntervalUnit;
    int schedDelay;         // NEW_JOB_SCHED_DELAY
    char *dispatchWindow;   // DISPATCH_WINDOW
    char *nqsQueues;        // NQS_QUEUES
    char *userShares;       // USER_SHARES
    char *defaultHostSpec;  // DEFAULT_HOST_SPEC
    int procLimit;          // PROCLIMIT: maximum, minimum, default
    int minProcLimit;
    int defProcLimit;
    char *admins;          // ADMINISTRATORS
    char *preCmd;          // PRE_EXEC
    char *postCmd;         // POST_EXEC
    char *requeueEValues;  // REQUEUE_EXIT_VALUES
    int hostJobLimit;      // HJOB_LIMIT
    char *resReq;          // RES_REQ
    int figure6;
    int slotHoldTime;   // MAX_RESERVE_TIME
    int maxRschedTime;  // MAX_RSCHED_TIME: first and second value
    int maxRschedTime2;
    char *resumeCond;     // RESUME_COND
    char *stopCond;       // STOP_COND
    char *sndJobsTo;      // SNDJOBS_TO
    char *rcvJobsFrom;    // RCVJOBS_FROM
    char *jobStarter;     // JOB_STARTER
    char *suspendActCmd;  // JOB_CONTROLS
    char *resumeActCmd;
    char *terminateActCmd;
    char *preemption;                        // PREEMPTION
    int signalActions[QUEUE_INFO_NSIGNALS];  // TERMINATE_WHEN
    int numShareAccounts;
    queueShareEnt *shareAccounts;  // owned
    char *chkpnt;                  // CHKPNT
    int chkpntPeriod;              // seconds
    int chunkJobSize;              // CHUNK_JOB_SIZE
    int imptJobBklg;               // IMPT_JOBBKLG
    char *fairshareQueues;         // FAIRSHARE_QUEUES
    char *defaultExtSched;         // DEFAULT_EXTSCHED
    char *mandatoryExtSched;       // MANDATORY_EXTSCHED
    int slotShare;                 // SLOT_SHARE
    char *slotPool;                // SLOT_POOL
    int underRunLimit;             // JOB_UNDERRUN
    int overRunLimit;              // JOB_OVERRUN
    float idleFactor;              // JOB_IDLE
    int figure7to9[3];
    char *jobWarningAction;    // JOB_WARNING_ACTION
    int jobActionWarningTime;  // JOB_ACTION_WARNING_TIME
    char *textFigure1;
    char *acResReq;           // AC_RES_REQ
    char *cpuReq;             // CPU_REQ
    int lendBorrowFlags;      // LEND_HOSTS and BORROW_HOSTS
    int maxCpuLend;           // MAX_CPU_LEND
    int hostReallocWaitTime;  // HOST_REALLOCATION_WAIT_TIME
    int figure10to13[4];
    int jobSchedInterval;     // JOB_SCHEDULING_INTERVAL
    int taskStopGracePeriod;  // CDZ_TASK_STOP_GRACE_PERIOD
    int minKzm;               // MIN_KZM
    int maxKzm;               // MAX_KZM
    int figure14;
    char *serviceInstancePreemption;  // SERVICE_INSTANCE_PREEMPTION
    int figure15;
    int interruptibleBackfill;  // INTERRUPTIBLE_BACKFILL
    int numApsFactors;          // APS_PRIORITY: the factors and two
    apsFactorEnt *apsFactors;   // parallel tables of text pairs, all owned
    keyVal *apsFactorPairs1;
    keyVal *apsFactorPairs2;
    char *queueGroup;     // QUEUE_GROUP
    int maxJobPreempt;    // MAX_JOB_PREEMPT
    int maxPreexecRetry;  // MAX_PREEXEC_RETRY
    int maxJobRequeue;    // MAX_JOB_REQUEUE
    int usePamCreds;      // USE_PAM_CREDS: first and second value
    int usePamCreds2;
    int absClusterPreference;  // ABS_CLUSTER_PREFERENCE
    int localMaxPreexecRetry;  // LOCAL_MAX_PREEXEC_RETRY
    int figure16;
    char *textFigure2;                // optional
    char *resRsvLimit;                // RESRSV_LIMIT, optional
    int imptTaskBklg;                 // IMPT_TASKBKLG
    float runTimeFactor;              // RUN_TIME_FACTOR
    float cpuTimeFactor;              // CPU_TIME_FACTOR
    float runJobFactor;               // RUN_JOB_FACTOR
    float histHours;                  // HIST_HOURS
    float committedRunTimeFactor;     // COMMITTED_RUN_TIME_FACTOR
    float fairshareAdjustmentFactor;  // FAIRSHARE_ADJUSTMENT_FACTOR
    int runTimeDecay;                 // RUN_TIME_DECAY
    int enableHistRunTime;            // ENABLE_HIST_RUN_TIME
    int maxSlotsInPool;               // MAX_SLOTS_IN_POOL
    int usePriorityInPool;            // USE_PRIORITY_IN_POOL
    int noPreemptInterval;            // NO_PREEMPT_INTERVAL
    int maxTotalTimePreempt;          // MAX_TOTAL_TIME_PREEMPT
    // The members that travel as keyword/value pairs (queue_params_pkvps.h),
    // IMPT_TASKBKLG above among them.
    int preemptDelay;                // PREEMPT_DELAY
    float fwdPendJobFactor;          // FWD_PEND_JOB_FACTOR
    int queueInfoEntAcp;             // KEY_QUEUEINFOENT_ACP
    int maxWaitTime;                 // KEY_MAXWAITTIME
    char *successExitValues;         // KEY_SUCCESS_EXIT_VALUES
    int maxProtocolInstances;        // MAX_PROTOCOL_INSTANCES
    char *networkReq;                // NETWORK_REQ
    int cpuFrequency;                // CPU_FREQUENCY
    int maxHostLimit;                // KEY_MAX_HOST_LIMIT
    int numJobSizeList;              // KEY_NUM_JOB_SIZE_LIST
    int *jobSizeList;                // KEY_JOB_SIZE_LIST, owned
    char *hostPreExec;               // HOST_PRE_PROC
    char *hostPostExec;              // HOST_POST_PROC
    int localMaxPreexecRetryAction;  // LOCAL_MAX_PREEXEC_RETRY_ACTION
    int chunkMaxWaitTime;            // CHUNK_MAX_WAIT_TIME
    int pendTimeLimit;               // PEND_TIME_LIMIT
    int eligiblePendTimeLimit;       // ELIGIBLE_PEND_TIME_LIMIT
    float fwdJobFactor;              // FWD_JOB_FACTOR
    char *qhxReq;                    // QHX_REQ
    char *fwdUsers;                  // FWD_USERS
    int estimatedRuntime;            // ESTIMATED_RUNTIME
    // Reset with the keyword members but carried by no keyword; the pointer
    // is not owned.
    int unsetValue1;
    int unsetValue2;
    void *unsetPtr;
    char *textFigure3;
    int defragTimeout;              // VYQ_HOST_DEFRAG_TIMEOUT
    int defragMinPendingTime;       // VYQ_HOST_DEFRAG_MIN_PENDING_TIME
    std::int64_t defragMinMemSize;  // VYQ_HOST_DEFRAG_MIN_MEMSIZE
    int defragOrderBy;              // VYQ_HOST_DEFRAG_ORDER_BY
    int relaxJobDispatchOrder;      // RELAX_JOB_DISPATCH_ORDER: two values
    int relaxJobDispatchOrder2;
    queueKVP queueKvs;  // the newer queue-section settings, owned
    // Kept by the configuration reader; never sent.
    int sjobLimit;  // SJOB_LIMIT
    // The codec does not carry these; the configuration reader fills them.
    int exclusiveCuLevel;   // EXCLUSIVE = CU[type]: the compute-unit level
    char *exclusiveCuType;  // and the type name, owned
    char *hostsAsWritten;   // HOSTS before its "~" exclusions are resolved, owned
    char *gpuReq;           // GPU_REQ as written, owned
    int qlkForwardDelay;    // QLK_FORWARD_DELAY
};

struct queueInfoReply {
    int statusWord;  // carried unchanged
    int numQueues;
    int nIdx;
    queueInfoEnt *queues;  // a decoded reply points into the codec's storage
};

// One entry over the reply's *nIdx load indices (the entry's nIdx is set
// from it).  Fields travel by the peer's header version; rows an older peer
// does not send get the older-peer values, other members keep what they
// hold.  Decode needs the name buffers and threshold slices and stores new
// texts without releasing earlier ones (the reply releases them first).
// Encode fills the 32-bit limits from the 64-bit ones and sets bits 0x800
// and 0x1000 of queueAttributes3.  Free releases the share accounts, CHKPNT,
// the second text figure and RESRSV_LIMIT only; the reply and
// releaseQueueInfoEntOwned_ release the rest.
bool_t xdr_queueInfoEnt(XDR *xdrs, queueInfoEnt *ent, ZQVHeader *hdr, int *nIdx);

// The reply.  Decode points queues and their threshold slices into storage
// the codec keeps until the next decode or free; every held entry is
// released and cleared first (its name buffers and slices kept), so an
// entry shows only what this reply carries.  Free mode releases that
// storage and reads nothing.
bool_t xdr_queueInfoReply(XDR *xdrs, queueInfoReply *reply, ZQVHeader *hdr);

// Releases every owned member of an entry (texts, share accounts, APS
// tables, job-size list, key/value list), each cleared; the name buffers
// and the threshold arrays stay.  A second call releases nothing.
void releaseQueueInfoEntOwned_(queueInfoEnt *ent);
