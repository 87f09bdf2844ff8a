// Queue keywords of the second group, in the fixed order do_Queues runs
// them after the load thresholds.  Some keywords read what an earlier one
// left (FAIRSHARE_QUEUES reads QUEUE_GROUP and the APS bit, the partition
// times read PARTITION_TYPE), so the order is binding.
#include <strings.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "baselib/conf/section.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/units.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/aps_priority.h"
#include "batchlib/conf/exit_values.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/param_own_values.h"
#include "batchlib/conf/queue_attributes.h"
#include "batchlib/conf/queue_limits.h"
#include "batchlib/conf/queue_partition_keywords.h"
#include "batchlib/conf/queue_requirements.h"
#include "batchlib/conf/queue_resrsv_limit.h"
#include "batchlib/conf/queue_section.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/records/small_parsers.h"
#include "batchlib/records/zjq_errno.h"

namespace qsecond {

constexpr float kFloatUpper = 2147483648.0f;
constexpr float kFloatLower = -0.001f;

void refused(const QueueSection &s, int level, const char *tailFmt, const char *value) {
    queueLog(s, level, tailFmt, value);
    zjqerrno = ZJQE_ERROR_98;
}

// An integer keyword: lower < value < upper (open bounds), else *member =
// onRefusal and the message, whose only conversion is the value.
void intKeyword(QueueSection &s, QueueKeyIndex key, int lower, int upper, int *member,
                int onRefusal, const char *tailFmt) {
    const char *v = queueValue(s, key);
    int n = strToIntInRange(v, upper, lower);
    if (n == INT_MAX) {
        *member = onRefusal;
        queueLog(s, LOG_ERR, tailFmt, v);
        zjqerrno = ZJQE_ERROR_98;
        return;
    }
    *member = n;
}

// The "must be an integer greater than 0 and less than 2147483647" keywords
// (each when given).
void retryKeyword(QueueSection &s, QueueKeyIndex key, int *member) {
    if (!queueGiven(s, key))
        return;
    const char *v = queueValue(s, key);
    *member = strToIntInRange(v, INT_MAX, 0);
    if (*member == INT_MAX) {
        queueLog(s, LOG_ERR, "%s must be an integer greater than 0 and less than %d",
                 kQueueKeyNames[key], INT_MAX);
        zjqerrno = ZJQE_ERROR_98;
    }
}

// A float keyword (when not empty): 0 up to below 2147483648, else
// *member = onRefusal and "<KEY> <value> is not a positive number".
void floatKeyword(QueueSection &s, QueueKeyIndex key, float *member, float onRefusal) {
    if (!queueSet(s, key))
        return;
    const char *v = queueValue(s, key);
    float f = strToFloatInRange(v, kFloatUpper, kFloatLower);
    if (f == kFloatUpper) {
        *member = onRefusal;
        queueLog(s, LOG_ERR, "%s <%s> is not a positive number; Parameter ignored.",
                 kQueueKeyNames[key], v);
        zjqerrno = ZJQE_ERROR_98;
        return;
    }
    *member = f;
}

// A text keyword copied as it stands (when not empty).
bool textKeyword(QueueSection &s, QueueKeyIndex key, char **member) {
    if (!queueSet(s, key))
        return true;
    const char *v = queueValue(s, key);
    char *copy = putstr_(v);
    if (copy == nullptr)
        return queueMemFail("malloc", std::strlen(v) + 1);
    std::free(*member);
    *member = copy;
    return true;
}

// y/yes 1, n/no 0, else -1 with "<KEY> <value> is not one of the valid
// values y|Y|n|N" (when given).
void yesNoKeyword(QueueSection &s, QueueKeyIndex key, int *member) {
    if (!queueGiven(s, key))
        return;
    const char *v = queueValue(s, key);
    if (strcasecmp(v, "y") == 0 || strcasecmp(v, "yes") == 0) {
        *member = 1;
    } else if (strcasecmp(v, "n") == 0 || strcasecmp(v, "no") == 0) {
        *member = 0;
    } else {
        *member = -1;
        queueLog(s, LOG_ERR, "%s <%s> is not one of the valid values y|Y|n|N; Parameter ignored.",
                 kQueueKeyNames[key], v);
        zjqerrno = ZJQE_ERROR_98;
    }
}

// Y sets the bit of the second attribute word, N leaves it (when given).
void yBitKeyword(QueueSection &s, QueueKeyIndex key, int bit) {
    if (!queueGiven(s, key))
        return;
    const char *v = queueValue(s, key);
    if (strcasecmp(v, "Y") == 0) {
        s.q->queueAttributes3 |= bit;
    } else if (strcasecmp(v, "N") != 0) {
        queueLog(s, LOG_ERR, "%s value must be Y|N; setting to the default value",
                 kQueueKeyNames[key]);
        zjqerrno = ZJQE_ERROR_98;
    }
}

// A parseIntOrUnset keyword refused below a lower limit with -1.
void unsetIntKeyword(QueueSection &s, QueueKeyIndex key, int lower, int *member, const char *tail) {
    if (!queueGiven(s, key))
        return;
    *member = parseIntOrUnset(queueValue(s, key));
    if (*member < lower) {
        *member = -1;
        queueLog(s, LOG_ERR, "%s", tail);
        zjqerrno = ZJQE_ERROR_98;
    }
}

const char *queueName(const QueueSection &s) {
    return s.q->queue ? s.q->queue : "";
}

// The first steps: chunk jobs, external-scheduler texts, THREADLIMIT and
// AC_RES_REQ.
bool chunkAndTexts(QueueSection &s) {
    queueInfoEnt *q = s.q;
    if (queueSet(s, QK_CHUNK_JOB_SIZE))
        intKeyword(s, QK_CHUNK_JOB_SIZE, 1, INT_MAX, &q->chunkJobSize, -1,
                   "CHUNK_JOB_SIZE value <%s> should be greater than 1; ignored");
    if (queueSet(s, QK_CHUNK_MAX_WAIT_TIME)) {
        const char *v = queueValue(s, QK_CHUNK_MAX_WAIT_TIME);
        q->chunkMaxWaitTime = strToIntInRange(v, INT_MAX, 0);
        if (q->chunkMaxWaitTime == INT_MAX) {
            q->chunkMaxWaitTime = -1;
            logMessage(LOG_WARNING,
                       "%s: File %s in the Queue section ending at line %d: CHUNK_MAX_WAIT_TIME "
                       "value <%s> must be a positive integer between 1 and %d. Ignoring.",
                       "do_Queues", s.fileName, *s.lineNum, v, INT_MAX - 1);
            zjqerrno = ZJQE_ERROR_98;
        }
    }
    if (!textKeyword(s, QK_DEFAULT_EXTSCHED, &q->defaultExtSched) ||
        !textKeyword(s, QK_MANDATORY_EXTSCHED, &q->mandatoryExtSched))
        return false;
    if (queueSet(s, QK_THREADLIMIT))
        parseDefaultMaxLimit(&s.keys[s.numIndx + QK_THREADLIMIT], &q->defaultLimits64[11],
                             &q->maxLimits64[11], s.fileName, *s.lineNum, "do_Queues");
    return textKeyword(s, QK_AC_RES_REQ, &q->acResReq);
}

// APS_PRIORITY (given): refused beside host partitions, queue-level
// fairshare and DISPATCH_ORDER=queue; the refusal names the keyword.  False
// when memory ran out.
bool apsPriority(QueueSection &s) {
    const char *aps = queueValue(s, QK_APS_PRIORITY);
    if (aps == nullptr)
        return true;
    const char *slotShare = queueValue(s, QK_SLOT_SHARE);
    const char *order = queueValue(s, QK_DISPATCH_ORDER);
    if (readerHostsConf != nullptr && readerHostsConf->numHparts > 0) {
        refused(s, LOG_ERR,
                "Absolute Priority Scheduling policy cannot be specified when a host partition is "
                "defined in the system. Ignoring <%s>",
                "APS_PRIORITY");
    } else if (slotShare != nullptr && strToIntInRange(slotShare, 101, 0) != INT_MAX) {
        refused(s, LOG_ERR,
                "Absolute Priority Scheduling policy cannot be specified when queue-level "
                "fairshare is defined. Ignoring <%s>",
                "APS_PRIORITY");
    } else if (order != nullptr && strcasecmp(order, "queue") == 0) {
        refused(s, LOG_ERR,
                "Absolute Priority Scheduling policy cannot be specified when DISPATCH_ORDER in "
                "queue is defined. Ignoring <%s>",
                "APS_PRIORITY");
    } else if (parseAbsPriority(s.q, aps, s.fileName, s.lineNum, "in section Queue ending") < 0) {
        // A working table that could not be made is a memory failure like
        // any other of the section.
        if (zjqerrno == ZJQE_NO_MEM)
            return false;
        zjqerrno = ZJQE_ERROR_98;
    } else {
        s.q->queueAttributes |= Q_ATTRIB_APS;
    }
    return true;
}

// QUEUE_GROUP, FAIRSHARE_QUEUES, SJOB_LIMIT and CPU_REQ.
bool groupsAndCpuReq(QueueSection &s) {
    queueInfoEnt *q = s.q;
    if (!textKeyword(s, QK_QUEUE_GROUP, &q->queueGroup))
        return false;
    if (queueSet(s, QK_FAIRSHARE_QUEUES)) {
        if (q->queueGroup != nullptr) {
            char *copy = putstr_(q->queueGroup);
            if (copy == nullptr)
                return queueMemFail("malloc", std::strlen(q->queueGroup) + 1);
            std::free(q->fairshareQueues);
            q->fairshareQueues = copy;
            queueLog(s, LOG_ERR, "Parameter QUEUE_GROUP is defined. FAIRSHARE_QUEUES ignored");
            zjqerrno = ZJQE_ERROR_98;
        } else if (q->queueAttributes & Q_ATTRIB_APS) {
            queueLog(s, LOG_ERR,
                     "Parameter FAIRSHARE_QUEUES cannot be used for an APS queue. Use QUEUE_GROUP "
                     "instead.  FAIRSHARE_QUEUES ignored");
            zjqerrno = ZJQE_ERROR_98;
        } else if (!textKeyword(s, QK_FAIRSHARE_QUEUES, &q->fairshareQueues)) {
            return false;
        }
    }
    if (queueSet(s, QK_SJOB_LIMIT)) {
        const char *v = queueValue(s, QK_SJOB_LIMIT);
        q->sjobLimit = strToIntInRange(v, INT_MAX, -1);
        if (q->sjobLimit == INT_MAX) {
            queueLog(s, LOG_ERR,
                     "SJOB_LIMIT value <%s> is not an integer between 0 and %d; ignored", v,
                     INT_MAX - 1);
            zjqerrno = ZJQE_ERROR_98;
        }
    }
    const char *cpuReq = queueValue(s, QK_CPU_REQ);
    if (cpuReq == nullptr)
        return true;
    if (queueSet(s, QK_RES_REQ)) {
        // A configuration conflict, not a memory failure; it ends the whole
        // read of the queues file as stored configurations expect.
        logMessage(LOG_ERR,
                   "%s: File <%s> in section Queue ending at line %d: CPU_REQ cannot coexist with "
                   "REQ_REQ in the same queue",
                   "do_Queues", s.fileName, *s.lineNum);
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    char *copy = putstr_(cpuReq);
    if (copy == nullptr)
        return queueMemFail("malloc", std::strlen(cpuReq) + 1);
    std::free(q->cpuReq);
    q->cpuReq = copy;
    return true;
}

// INTERRUPTIBLE_BACKFILL: needs BACKFILL and a maximum RUNLIMIT.  0 is
// taken as a value.
void interruptibleBackfill(QueueSection &s) {
    if (!queueSet(s, QK_INTERRUPTIBLE_BACKFILL))
        return;
    queueInfoEnt *q = s.q;
    const char *v = queueValue(s, QK_INTERRUPTIBLE_BACKFILL);
    q->interruptibleBackfill = strToIntInRange(v, INT_MAX, -1);
    if (q->interruptibleBackfill == INT_MAX) {
        queueLog(s, LOG_ERR,
                 "INTERRUPTIBLE_BACKFILL value <%s> is not an integer between 1 and %d; ignored", v,
                 INT_MAX - 1);
        zjqerrno = ZJQE_ERROR_98;
    } else if (q->maxLimits64[9] == INT64_MAX || (q->queueAttributes & Q_ATTRIB_BACKFILL) == 0) {
        queueLog(s, LOG_ERR,
                 "INTERRUPTIBLE_BACKFILL policy requires both BACKFILL and RUNLIMIT parameters to "
                 "be defined; ignored");
        zjqerrno = ZJQE_ERROR_98;
    } else {
        q->queueAttributes |= Q_ATTRIB_INTERRUPTIBLE_BACKFILL;
    }
}

// DISPATCH_ORDER, SLOT_SHARE, SLOT_POOL and the retry and requeue counts.
bool dispatchAndRetries(QueueSection &s) {
    queueInfoEnt *q = s.q;
    if (const char *order = queueValue(s, QK_DISPATCH_ORDER)) {
        if (strcasecmp(order, "queue") == 0) {
            q->queueAttributes |= Q_ATTRIB_FS_DISPATCH_ORDER_QUEUE;
            logMessage(LOG_DEBUG, "%s: queue %s defines Q_ATTRIB_FS_DISPATCH_ORDER_QUEUE 0x%x",
                       "do_Queues", queueName(s), Q_ATTRIB_FS_DISPATCH_ORDER_QUEUE);
        } else {
            refused(s, LOG_ERR, "<%s> is not supported for DISPATCH_ORDER; ignored", order);
        }
    }
    if (const char *share = queueValue(s, QK_SLOT_SHARE)) {
        q->slotShare = strToIntInRange(share, 101, 0);
        if (q->slotShare == INT_MAX) {
            q->slotShare = 0;
            logMessage(LOG_ERR, "%s: invalid value %s for SLOT_SHARE ignored", "do_Queues", share);
            zjqerrno = ZJQE_ERROR_98;
        }
    }
    if (const char *pool = queueValue(s, QK_SLOT_POOL)) {
        char *copy = strdup(pool);
        if (copy == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", "do_Queues", "strdup()");
            zjqerrno = ZJQE_NO_MEM;
            return false;
        }
        std::free(q->slotPool);
        q->slotPool = copy;
    }
    retryKeyword(s, QK_MAX_JOB_PREEMPT, &q->maxJobPreempt);
    retryKeyword(s, QK_MAX_PREEXEC_RETRY, &q->maxPreexecRetry);
    retryKeyword(s, QK_REMOTE_MAX_PREEXEC_RETRY, &q->maxPreexecRetry);
    retryKeyword(s, QK_LOCAL_MAX_PREEXEC_RETRY, &q->localMaxPreexecRetry);
    retryKeyword(s, QK_MAX_JOB_REQUEUE, &q->maxJobRequeue);
    if (const char *action = queueValue(s, QK_LOCAL_MAX_PREEXEC_RETRY_ACTION)) {
        if (strcasecmp(action, "EXIT") == 0) {
            q->localMaxPreexecRetryAction = 1;
        } else if (strcasecmp(action, "SUSPEND") == 0) {
            q->localMaxPreexecRetryAction = 0;
        } else {
            q->localMaxPreexecRetryAction = -1;
            refused(s, LOG_ERR,
                    "<%s> action is not supported for LOCAL_MAX_PREEXEC_RETRY_ACTION; Ignoring...",
                    action);
        }
    }
    return true;
}

// RESRSV_LIMIT and the fairshare factors up to FAIRSHARE_ADJUSTMENT_FACTOR.
bool reservationAndFactors(QueueSection &s) {
    queueInfoEnt *q = s.q;
    if (queueSet(s, QK_RESRSV_LIMIT) && parseResRsvLimit(queueValue(s, QK_RESRSV_LIMIT), s.fileName,
                                                         *s.lineNum, s.info, &q->resRsvLimit) < 0) {
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    floatKeyword(s, QK_RUN_TIME_FACTOR, &q->runTimeFactor, -1.0f);
    floatKeyword(s, QK_CPU_TIME_FACTOR, &q->cpuTimeFactor, -1.0f);
    floatKeyword(s, QK_RUN_JOB_FACTOR, &q->runJobFactor, -1.0f);
    floatKeyword(s, QK_COMMITTED_RUN_TIME_FACTOR, &q->committedRunTimeFactor, -1.0f);
    if (queueSet(s, QK_FWD_JOB_FACTOR)) {
        floatKeyword(s, QK_FWD_JOB_FACTOR, &q->fwdJobFactor, 0.0f);
        if (q->fwdJobFactor > 0.001f) {
            q->fairshareAdjustmentFactor = q->fwdJobFactor;
            if (paramFairshareAdjustFactor > 0.0f)
                logMessage(LOG_ERR,
                           "FAIRSHARE_ADJUSTMENT_FACTOR  is not compatiable with "
                           "FWD_JOB_FACTOR; Parameter ignored.");
        }
    }
    if (queueSet(s, QK_FAIRSHARE_ADJUSTMENT_FACTOR)) {
        if (q->fwdJobFactor > 0.0f)
            refused(s, LOG_ERR,
                    "FAIRSHARE_ADJUSTMENT_FACTOR <%s> is not compatiable with FWD_JOB_FACTOR; "
                    "Parameter ignored.",
                    queueValue(s, QK_FAIRSHARE_ADJUSTMENT_FACTOR));
        else
            floatKeyword(s, QK_FAIRSHARE_ADJUSTMENT_FACTOR, &q->fairshareAdjustmentFactor, -1.0f);
    }
    return true;
}

// HIST_HOURS up to FWD_PEND_JOB_FACTOR.
void historyKeywords(QueueSection &s) {
    queueInfoEnt *q = s.q;
    if (queueSet(s, QK_HIST_HOURS)) {
        const char *v = queueValue(s, QK_HIST_HOURS);
        float hours = strToFloatInRange(v, kFloatUpper, kFloatLower);
        if (hours == kFloatUpper || hours != std::floor(hours)) {
            q->histHours = -1.0f;
            refused(s, LOG_ERR, "HIST_HOURS <%s> is not a non-negative integer; Parameter ignored.",
                    v);
        } else {
            q->histHours = hours;
        }
    }
    yesNoKeyword(s, QK_ENABLE_HIST_RUN_TIME, &q->enableHistRunTime);
    yesNoKeyword(s, QK_RUN_TIME_DECAY, &q->runTimeDecay);
    floatKeyword(s, QK_FWD_PEND_JOB_FACTOR, &q->fwdPendJobFactor, -1.0f);
}

// EXCLUSIVE = CU[...] left a compute-unit exclusive level in the record.
bool hasCuExclusiveLevel(const queueInfoEnt *q) {
    return q->exclusiveCuLevel != 0;
}

// The compute-unit and preemption warning, then the pool and preemption
// numbers up to VYQ_IGNORE_MACHINE_TTL.
void poolAndPreemption(QueueSection &s) {
    queueInfoEnt *q = s.q;
    if (q->preemption != nullptr && hasCuExclusiveLevel(q)) {
        logMessage(LOG_WARNING,
                   "%s: File %s in section Queue: Both EXCLUSIVE=CU and PREEMPTION are configured "
                   "in the queue <%s>. No change needs to be made, however note that CU-level "
                   "exclusive jobs cannot preempt or be preempted.",
                   "do_Queues", s.fileName, queueName(s));
        zjqerrno = ZJQE_ERROR_98;
    }
    if (const char *v = queueValue(s, QK_MAX_SLOTS_IN_POOL)) {
        q->maxSlotsInPool = strToIntInRange(v, INT_MAX, -1);
        if (q->maxSlotsInPool == INT_MAX) {
            queueLog(s, LOG_ERR,
                     "MAX_SLOTS_IN_POOL must be a positive integer between 0 and %d. Parameter "
                     "ignored.",
                     INT_MAX - 1);
            zjqerrno = ZJQE_ERROR_98;
        }
    }
    if (const char *v = queueValue(s, QK_USE_PRIORITY_IN_POOL)) {
        if (strcasecmp(v, "y") == 0)
            q->usePriorityInPool = 1;
        else if (strcasecmp(v, "n") == 0)
            q->usePriorityInPool = 0;
        else
            refused(s, LOG_ERR,
                    " USE_PRIORITY_IN_POOL value <%s> is not one of valid values y|Y|n|N. "
                    "Parameter ignored.",
                    v);
    }
    unsetIntKeyword(s, QK_NO_PREEMPT_INTERVAL, 0, &q->noPreemptInterval,
                    "NO_PREEMPT_INTERVAL must be 0 or a positive integer; setting to the default "
                    "value (0).");
    unsetIntKeyword(s, QK_MAX_TOTAL_TIME_PREEMPT, 1, &q->maxTotalTimePreempt,
                    "MAX_TOTAL_TIME_PREEMPT must be a positive integer; setting to the default "
                    "value (largest allowed integer).");
    unsetIntKeyword(s, QK_PREEMPT_DELAY, 0, &q->preemptDelay,
                    "PREEMPT_DELAY must be a non-negative integer. Parameter ignored");
    queueDispatchByQueue(s);
    yBitKeyword(s, QK_JOB_ORDER_BY_MEM, Q_ATTRIB_EXT_JOB_ORDER_BY_MEM);
    yBitKeyword(s, QK_VYQ_IGNORE_MACHINE_TTL, Q_ATTRIB_EXT_IGNORE_MACHINE_TTL);
}

// SUCCESS_EXIT_VALUES.  False when its check ran out of memory.
bool successExitValues(QueueSection &s) {
    if (!queueSet(s, QK_SUCCESS_EXIT_VALUES))
        return true;
    const char *v = queueValue(s, QK_SUCCESS_EXIT_VALUES);
    if (std::strlen(v) >= 512) {
        queueLog(s, LOG_ERR, "SUCCESS_EXIT_VALUES for the queue <%s> is too long <%s>. Ignoring",
                 queueName(s), v);
        zjqerrno = ZJQE_ERROR_98;
        return true;
    }
    if (successEValueCheck(&s.q->successExitValues, v, s.fileName, queueName(s), *s.lineNum, 0) <
            0 &&
        zjqerrno == ZJQE_NO_MEM)
        return false;
    return true;
}

// EXTENDABLE_RUNLIMIT into the key/value list; a refused value is a warning,
// a pair that could not be stored ends the read.
bool extendableRunLimit(QueueSection &s) {
    if (parseExtendableRunLimit(s.keys, s.q, s.fileName, *s.lineNum, "do_Queues", s.info) == 0) {
        if (zjqerrno == ZJQE_NO_MEM)
            return false;
        zjqerrno = ZJQE_ERROR_98;
    }
    return true;
}

// PEND_TIME_LIMIT and ELIGIBLE_PEND_TIME_LIMIT, [hours:]minutes in seconds.
void pendTimeLimits(QueueSection &s) {
    struct Limit {
        QueueKeyIndex key;
        int *member;
        const char *tailFmt;
    } const limits[] = {
        {QK_PEND_TIME_LIMIT, &s.q->pendTimeLimit,
         "PEND_TIME_LIMIT <%s> is not a positive integer between 1 and %d; ignored."},
        {QK_ELIGIBLE_PEND_TIME_LIMIT, &s.q->eligiblePendTimeLimit,
         "ELIGIBLE_PEND_TIME_LIMIT <%s> is not a positive integer between 1 and %d; ignored."},
    };
    for (const Limit &l : limits) {
        if (!queueSet(s, l.key))
            continue;
        const char *v = queueValue(s, l.key);
        if (l.key == QK_ELIGIBLE_PEND_TIME_LIMIT &&
            (readerParamsConf == nullptr || readerParamsConf->param == nullptr ||
             readerParamsConf->param->TRACK_ELIGIBLE_PENDINFO == 0)) {
            *l.member = 0;
            refused(s, LOG_ERR,
                    "ELIGIBLE_PEND_TIME_LIMIT<%s> cannot be set without enabling "
                    "TRACK_ELIGIBLE_PENDINFO in zjq.params; ignored.",
                    v);
            continue;
        }
        const int minutes = parseHourMinute(v);
        if (minutes < 1 || minutes >= 35791395) {
            queueLog(s, LOG_ERR, l.tailFmt, v, 35791394);
            zjqerrno = ZJQE_ERROR_98;
            continue;
        }
        *l.member = minutes * 60;
    }
}

}  // namespace qsecond

bool queueSecondGroup(QueueSection &s) {
    using namespace qsecond;
    if (!chunkAndTexts(s) || !apsPriority(s) || !groupsAndCpuReq(s))
        return false;
    queuePartitionType(s);
    interruptibleBackfill(s);
    queuePartitionTimes(s);
    if (!dispatchAndRetries(s) || !reservationAndFactors(s))
        return false;
    queueGpuRunTimeFactors(s);
    historyKeywords(s);
    queueSlaGuaranteesIgnore(s);
    poolAndPreemption(s);
    if (!successExitValues(s) || !queueNetworkAndGpuReq(s) || !extendableRunLimit(s) ||
        !queueQhxAndCpuFrequency(s) || !queueJobSizesAndDefrag(s))
        return false;
    pendTimeLimits(s);
    return queueKeyValueEntries(s);
}
