// Queue requirement strings and key/value entries.
#include "batchlib/conf/queue_requirements.h"

#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/units.h"
#include "batchlib/client/network_req.h"
#include "batchlib/client/sys_mgmt_req.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/live_entries.h"
#include "batchlib/conf/param_parsers.h"
#include "batchlib/conf/queue_attributes.h"
#include "batchlib/conf/queue_section.h"
#include "batchlib/conf/value_texts.h"
#include "batchlib/gpu/gpu_req.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"

namespace qreq {

// Both switches belong to the process, not to a section, and start as off. The first decides
// whether GPU_REQ is accepted at all, the second whether its extended options pass the check.
int gpuNewSyntax = 0;
int gpuExtendedSyntax = 0;

// Adds a pair to the queue's key/value list.  True when added.
bool addPair(QueueSection &s, const char *key, const char *value) {
    // The list and its count are passed by address because both change when a pair is added.
    return appendKeyValue(&s.q->queueKvs.kvs, &s.q->queueKvs.numkvs, key, value) == 0;
}

// A pair whose loss only costs the setting: logged, the section goes on.
void addPairOrLog(QueueSection &s, const char *key, const char *value) {
    if (!addPair(s, key, value))
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "do_Queues", "malloc",
                   static_cast<int>(std::strlen(value)));
}

// A pair the section cannot go on without.
bool addPairOrAbandon(QueueSection &s, const char *key, const char *value) {
    if (addPair(s, key, value))
        return true;
    return queueMemFail("malloc", std::strlen(value) + 1);
}

// Stores a copy of the requirement text in *member.
bool copyRequirement(const char *value, char **member, const char *what) {
    char *copy = putstr_(value);
    // The copy is made before the old text is freed, so on failure the member still holds its
    // previous value and ownership is unchanged.
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", "do_Queues", what);
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    std::free(*member);
    *member = copy;
    return true;
}

// The refusals of requirement strings that name "sectionQueue".
void invalidRequirement(const QueueSection &s, const char *what, const char *value) {
    logMessage(LOG_ERR,
               "%s: File %s in sectionQueue ending at line %d: Invalid %s string <%s>; "
               "ignored",
               "do_Queues", s.fileName, *s.lineNum, what, value);
    zjqerrno = ZJQE_ERROR_98;
}

// A GPU request that uses an option of the extended syntax.
bool usesExtendedGpuOption(const gpuReq &r) {
    // Each option is compared with a value that means "not used", such as an empty string or -1,
    // so the request has to be initialized with initGpuReq before it is parsed and tested here.
    return r.gmodel[0] != '\0' || r.gmem[0] != '\0' || r.gtile[0] != '\0' || r.aff != -1 ||
           r.nvlink == 1 || r.migGI != -1 || r.migCI != -1;
}

// HOSTS of a queue that only forwards its jobs.
bool hostsAreNone(const queueInfoEnt *q) {
    if (q->hostList == nullptr)
        return false;
    std::string h(q->hostList);
    const char *blanks = " \t\n\v\f\r";
    std::size_t b = h.find_first_not_of(blanks);
    std::size_t e = h.find_last_not_of(blanks);
    // Blanks around the word are ignored: " none " matches, "none hostA" does not. A list of
    // blanks alone is ruled out first, because substr would throw on a start position of npos.
    return b != std::string::npos && h.substr(b, e - b + 1) == "none";
}

// The buffer is large enough for the one use below: the factor stays under 2147483648, so "%f"
// prints at most ten digits before the point and six after it. A factor of 0.5 becomes "0.500000".
std::string printed(const char *fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

std::string printedInt(int v) {
    return std::to_string(v);
}

// Keeps the ON and OFF bits exclusive: each outcome sets one and clears the other, and an absent
// PLAN touches neither. The result is true on every path, since a lost pair is only logged.
bool queuePlan(QueueSection &s) {
    const char *value = queueValue(s, QK_PLAN);
    if (value == nullptr)
        return true;
    // These starting values are recorded as they stand for any option that parsePlanValue does not
    // fill in.
    int delay = -1;
    int maxJobs = -1;
    int rsched = INT_MAX;
    int &word = s.q->queueAttributes3;
    const int r = parsePlanValue(value, &delay, &maxJobs, &rsched);
    // A positive result switches planning on and records all three numbers. Zero means a valid
    // "off", and a negative result is also treated as off but with a warning.
    if (r > 0) {
        word |= Q_ATTRIB_EXT_PLAN_ON;
        word &= ~Q_ATTRIB_EXT_PLAN_OFF;
        addPairOrLog(s, "delay", printedInt(delay).c_str());
        addPairOrLog(s, "MAX_PLAN_JOBS", printedInt(maxJobs).c_str());
        addPairOrLog(s, "PLAN_RSCHED_TIME", printedInt(rsched).c_str());
        return true;
    }
    word |= Q_ATTRIB_EXT_PLAN_OFF;
    word &= ~Q_ATTRIB_EXT_PLAN_ON;
    if (r < 0) {
        queueLog(s, LOG_WARNING,
                 "PLAN value <%s> is not valid. Valid values are y|yes|n|no, delay[n] (minutes), "
                 "or max_jobs[m], or rsched_time[t] where n or t is a positive integer between 0 "
                 "and %d, and m is a positive integer between 1 and %d. Ignoring.",
                 value, 525600, INT_MAX);
        zjqerrno = ZJQE_ERROR_98;
    }
    return true;
}

bool queueForwardDelay(QueueSection &s) {
    const char *value = queueValue(s, QK_QLK_FORWARD_DELAY);
    if (value == nullptr)
        return true;
    queueInfoEnt *q = s.q;
    // Cleared first, so each refusal below leaves the queue with no delay.
    q->qlkForwardDelay = 0;
    // This looks at the stored SNDJOBS_TO, and the later test at the stored HOSTS, so both members
    // have to be filled in before this runs.
    if (q->sndJobsTo == nullptr || q->sndJobsTo[0] == '\0') {
        queueLog(s, LOG_ERR, "%s cannot be specified for a queue without SNDJOBS_TO; ignored",
                 "QLK_FORWARD_DELAY");
        zjqerrno = ZJQE_ERROR_98;
        return true;
    }
    // The range reaches below zero, so a negative delay is accepted. Zero is refused together with
    // the INT_MAX mark, as it would mean no delay at all.
    int delay = strToIntInRange(value, INT_MAX, -INT_MAX);
    if (delay == INT_MAX || delay == 0) {
        queueLog(s, LOG_ERR, "Invalid value <%s> for %s; ignored", value, "QLK_FORWARD_DELAY");
        zjqerrno = ZJQE_ERROR_98;
        delay = 0;
    }
    q->qlkForwardDelay = delay;
    if (hostsAreNone(q)) {
        queueLog(s, LOG_ERR, "%s cannot be specified for a remote only queue; ignored",
                 "QLK_FORWARD_DELAY");
        zjqerrno = ZJQE_ERROR_98;
        q->qlkForwardDelay = 0;
    }
    // The pair is added only for a delay that survived all checks. Here a failed addition ends the
    // section instead of just being logged.
    if (q->qlkForwardDelay != 0)
        return addPairOrAbandon(s, "QLK_FORWARD_DELAY", printedInt(q->qlkForwardDelay).c_str());
    return true;
}

}  // namespace qreq

// Has to be called before the sections are read, because queueNetworkAndGpuReq consults the switch
// while it handles GPU_REQ and does not look back at earlier queues.
void setGpuNewSyntax(int on) {
    qreq::gpuNewSyntax = on;
}

// Matters only while the new syntax is on, since GPU_REQ is otherwise refused before its options
// are examined.
void setGpuExtendedSyntax(int on) {
    qreq::gpuExtendedSyntax = on;
}

int isGpuNewSyntax() {
    return qreq::gpuNewSyntax;
}

int isGpuExtendedSyntax() {
    return qreq::gpuExtendedSyntax;
}

void queueGpuRunTimeFactors(QueueSection &s) {
    if (queueSet(s, QK_GPU_RUN_TIME_FACTOR)) {
        const char *v = queueValue(s, QK_GPU_RUN_TIME_FACTOR);
        // The upper bound doubles as the failure mark. It is 2 to the power of 31, which a float
        // holds exactly, so the comparison below is reliable. The lower bound just under zero lets
        // 0 itself pass.
        float factor = strToFloatInRange(v, 2147483648.0f, -0.001f);
        if (factor == 2147483648.0f) {
            factor = -1.0f;
            queueLog(s, LOG_ERR,
                     "GPU_RUN_TIME_FACTOR <%s> is not a positive number; Parameter "
                     "ignored.",
                     v);
            zjqerrno = ZJQE_ERROR_98;
        }
        // The pair is recorded after a bad value too, then as -1.000000, so the list shows that
        // the keyword was there but gave no factor.
        qreq::addPairOrLog(s, "GPU_RUN_TIME_FACTOR", qreq::printed("%f", factor).c_str());
    }
    if (queueGiven(s, QK_ENABLE_GPU_HIST_RUN_TIME)) {
        const char *v = queueValue(s, QK_ENABLE_GPU_HIST_RUN_TIME);
        // Stays -1 for an unknown word and is recorded like that. Only the single letters count
        // here, so "yes" is refused, unlike in the lending keywords.
        int on = -1;
        if (strcasecmp(v, "y") == 0) {
            on = 1;
        } else if (strcasecmp(v, "n") == 0) {
            on = 0;
        } else {
            queueLog(s, LOG_ERR,
                     "ENABLE_GPU_HIST_RUN_TIME <%s> is not one of the valid values y|Y|n|N; "
                     "Parameter ignored.",
                     v);
            zjqerrno = ZJQE_ERROR_98;
        }
        qreq::addPairOrLog(s, "ENABLE_GPU_HIST_RUN_TIME", qreq::printedInt(on).c_str());
    }
}

// Returns false only when a requirement text could not be copied. A malformed text is logged and
// leaves the earlier member in place.
bool queueNetworkAndGpuReq(QueueSection &s) {
    queueInfoEnt *q = s.q;
    if (queueSet(s, QK_MAX_PROTOCOL_INSTANCES)) {
        const char *v = queueValue(s, QK_MAX_PROTOCOL_INSTANCES);
        // With 0 as the lower bound, 1 is the smallest count. A refused value leaves INT_MAX in
        // the member.
        q->maxProtocolInstances = strToIntInRange(v, INT_MAX, 0);
        if (q->maxProtocolInstances == INT_MAX) {
            queueLog(s, LOG_ERR,
                     "MAX_PROTOCOL_INSTANCES value <%s> is not a positive integer between 1 and "
                     "%d; ignored",
                     v, INT_MAX - 1);
            zjqerrno = ZJQE_ERROR_98;
        }
    }
    if (queueSet(s, QK_NETWORK_REQ)) {
        const char *v = queueValue(s, QK_NETWORK_REQ);
        bool good = true;
        // The text is test-parsed only when the section is read with options set; otherwise it is
        // stored unchecked. The parsed form is thrown away in either case, as the queue keeps just
        // the text.
        if (s.options != 0) {
            networkReq scratch{};
            good = parseNetworkReq(v, &scratch) == 0;
            freeNetworkReq(&scratch);
            if (!good)
                qreq::invalidRequirement(s, "NETWORK_REQ", v);
        }
        if (good && !qreq::copyRequirement(v, &q->networkReq, "putstr_/networkReq"))
            return false;
    }
    const char *gpu = queueValue(s, QK_GPU_REQ);
    // With the new syntax off, even an empty GPU_REQ is reported. With it on, an empty one is
    // passed over silently.
    if (gpu != nullptr && !qreq::gpuNewSyntax) {
        queueLog(s, LOG_ERR,
                 "Should not define GPU_REQ if ZJQ_GPU_NEW_SYNTAX not defined or defined to N/n, "
                 "GPU_REQ string <%s>; ignored",
                 gpu);
        zjqerrno = ZJQE_ERROR_98;
    } else if (gpu != nullptr && *gpu != '\0') {
        gpuReq req;
        initGpuReq(&req);
        const bool parsed = parseGpuReq(gpu, &req) == 0;
        // The parse result counts only when options are set. The extended options are examined
        // only after a successful parse, so a half-filled request is not judged by them.
        if (s.options != 0 &&
            (!parsed || (!qreq::gpuExtendedSyntax && qreq::usesExtendedGpuOption(req)))) {
            queueLog(s, LOG_ERR, "Invalid GPU_REQ string <%s>; ignored", gpu);
            zjqerrno = ZJQE_ERROR_98;
        } else if (!qreq::copyRequirement(gpu, &q->gpuReq, "putstr_/gpuReq")) {
            return false;
        }
    }
    return true;
}

bool queueQhxAndCpuFrequency(QueueSection &s) {
    queueInfoEnt *q = s.q;
    if (queueSet(s, QK_QHX_REQ)) {
        const char *v = queueValue(s, QK_QHX_REQ);
        bool good = true;
        if (s.options != 0) {
            sysMgmtReq scratch{};
            good = parseSysMgmtReq(v, &scratch) == 0;
            // The two members are freed whether or not the parse succeeded, since scratch is local
            // and nothing else would release them.
            std::free(scratch.alloc_flags);
            std::free(scratch.req);
            if (!good)
                qreq::invalidRequirement(s, "QHX", v);
        }
        if (good && !qreq::copyRequirement(v, &q->qhxReq, "putstr_/qhxReq"))
            return false;
    }
    // Cleared before anything else, so an absent, disabled or refused CPU_FREQUENCY all end as 0.
    q->cpuFrequency = 0;
    if (!queueSet(s, QK_CPU_FREQUENCY))
        return true;
    const char *v = queueValue(s, QK_CPU_FREQUENCY);
    // A disabled feature is only a warning and leaves zjqerrno alone, unlike a malformed value.
    if (!isCpuFreqMgmtEnabled()) {
        logMessage(LOG_WARNING,
                   "%s: CPU frequency management is disabled. CPU_FREQUENCY<%s> for the queue "
                   "<%s> is not valid. Ignoring",
                   "do_Queues", v, q->queue ? q->queue : "");
        return true;
    }
    // zjqerrno is cleared so that an out-of-memory code seen after the call comes from this parse
    // and not from an earlier keyword.
    const int before = zjqerrno;
    zjqerrno = 0;
    int khz = 0;
    const int r = parseCpuFrequency(v, &khz);
    if (r != 0 && zjqerrno == ZJQE_NO_MEM)
        return false;  // its working copy could not be made
    // The earlier code is put back so that the parser's own codes do not leak out. An invalid
    // value then sets its code on top, while the memory failure above returns with its code still
    // in place.
    zjqerrno = before;
    if (r != 0) {
        queueLog(s, LOG_ERR,
                 "CPU_FREQUENCY<%s> is not valid. CPU frequency must be between 1KHz and 1000GHz "
                 "and include a supported unit (KHz, MHz, or GHz - unit is GHz if not specified). "
                 "Parameter ignored",
                 v);
        zjqerrno = ZJQE_ERROR_98;
        return true;
    }
    q->cpuFrequency = khz;
    return true;
}

// Pairs are appended in the order of the code, and the first one that cannot be added abandons the
// section with the earlier pairs still in the list.
bool queueKeyValueEntries(QueueSection &s) {
    queueInfoEnt *q = s.q;
    const char *rcHosts = queueValue(s, QK_RC_HOSTS);
    // The value is compared only after queueSet has confirmed it. RC_HOSTS of exactly "none"
    // records no pair.
    if (queueSet(s, QK_RC_HOSTS) && std::strcmp(rcHosts, "none") != 0 &&
        !qreq::addPairOrAbandon(s, "RC_HOSTS", rcHosts))
        return false;
    if (queueSet(s, QK_RC_ACCOUNT) &&
        !qreq::addPairOrAbandon(s, "RC_ACCOUNT", queueValue(s, QK_RC_ACCOUNT)))
        return false;
    if (queueSet(s, QK_RC_DEMAND_POLICY)) {
        // The policy wins over fair-share queues and queue groups. Each conflict is seen only if
        // the other keyword's text is already stored in the queue, so those members must be filled
        // in earlier; they are freed and set to null here.
        if (queueGiven(s, QK_FAIRSHARE_QUEUES) && q->fairshareQueues != nullptr) {
            queueLog(s, LOG_ERR,
                     "Cannot specify the FAIRSHARE_QUEUES parameter if RC_DEMAND_POLICY is "
                     "defined. Ignoring FAIRSHARE_QUEUES.");
            zjqerrno = ZJQE_ERROR_98;
            std::free(q->fairshareQueues);
            q->fairshareQueues = nullptr;
        }
        if (queueGiven(s, QK_QUEUE_GROUP) && q->queueGroup != nullptr) {
            queueLog(s, LOG_ERR,
                     "Cannot specify the QUEUE_GROUP parameter if RC_DEMAND_POLICY is defined. "
                     "Ignoring QUEUE_GROUP.");
            zjqerrno = ZJQE_ERROR_98;
            std::free(q->queueGroup);
            q->queueGroup = nullptr;
        }
        if (!qreq::addPairOrAbandon(s, "RC_DEMAND_POLICY", queueValue(s, QK_RC_DEMAND_POLICY)))
            return false;
        // The bit is set after the pair has been added, so it does not announce a policy that is
        // missing from the list.
        q->queueAttributes3 |= Q_ATTRIB_EXT_RC_DEMAND_POLICY;
    }
    // The result is dropped because it is true on every path.
    qreq::queuePlan(s);
    // Maps each keyword to the key its value is stored under, which can differ: CONTAINER is kept
    // as CONTAINER_STR. The values are copied as text without any check.
    struct Entry {
        QueueKeyIndex key;
        const char *pairKey;
    } const entries[] = {{QK_CONTAINER, "CONTAINER_STR"},
                         {QK_EXEC_DRIVER, "EXEC_DRIVER_STR"},
                         {QK_DOCKER_IMAGE_AFFINITY, "DOCKER_IMAGE_AFFINITY"}};
    for (const Entry &e : entries)
        if (queueSet(s, e.key) && !qreq::addPairOrAbandon(s, e.pairKey, queueValue(s, e.key)))
            return false;
    return qreq::queueForwardDelay(s);
}
