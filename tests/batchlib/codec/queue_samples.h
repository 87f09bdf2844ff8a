// A fully filled queue over two load indices for the queue codec tests and
// the fuzz seeds, and the wire bytes of a queue entry written row by row
// from the queue entry's table of fields and version gates.  The record
// points into the sample itself, so it is neither copied nor moved.
#pragma once

#include <rpc/xdr.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "batchlib/codec/queue_info_xdr.h"
#include "tests/baselib/xdr/xdr_test_util.h"

// The ints that travel behind a version gate: the gate, and what a decoder
// stores for an older peer (keeps is true when it stores nothing).
struct QueueIntRow {
    const char *name;
    int queueInfoEnt::*member;
    int gate;
    bool keeps;
    int olderPeer;
};

inline const std::vector<QueueIntRow> &queueGatedInts() {
    static const std::vector<QueueIntRow> rows = {
        {"chkpntPeriod", &queueInfoEnt::chkpntPeriod, 6, true, 0},
        {"chunkJobSize", &queueInfoEnt::chunkJobSize, 8, false, 0},
        {"imptJobBklg", &queueInfoEnt::imptJobBklg, 8, false, 0},
        {"minProcLimit", &queueInfoEnt::minProcLimit, 9, false, 1},
        {"defProcLimit", &queueInfoEnt::defProcLimit, 9, false, 1},
        {"slotShare", &queueInfoEnt::slotShare, 13, false, 0},
        {"underRunLimit", &queueInfoEnt::underRunLimit, 13, true, 0},
        {"overRunLimit", &queueInfoEnt::overRunLimit, 13, true, 0},
        {"jobActionWarningTime", &queueInfoEnt::jobActionWarningTime, 13, false, -1},
        {"lendBorrowFlags", &queueInfoEnt::lendBorrowFlags, 15, false, 0},
        {"maxCpuLend", &queueInfoEnt::maxCpuLend, 15, false, 0},
        {"hostReallocWaitTime", &queueInfoEnt::hostReallocWaitTime, 15, false, -1},
        {"jobSchedInterval", &queueInfoEnt::jobSchedInterval, 15, false, -1},
        {"taskStopGracePeriod", &queueInfoEnt::taskStopGracePeriod, 15, false, -1},
        {"minKzm", &queueInfoEnt::minKzm, 15, false, -1},
        {"maxKzm", &queueInfoEnt::maxKzm, 15, false, -1},
        {"figure14", &queueInfoEnt::figure14, 15, false, -1},
        {"figure15", &queueInfoEnt::figure15, 15, false, 0},
        {"interruptibleBackfill", &queueInfoEnt::interruptibleBackfill, 15, false, 0},
        {"maxJobPreempt", &queueInfoEnt::maxJobPreempt, 20, false, INT_MAX},
        {"maxPreexecRetry", &queueInfoEnt::maxPreexecRetry, 20, false, INT_MAX},
        {"maxJobRequeue", &queueInfoEnt::maxJobRequeue, 20, false, INT_MAX},
        {"usePamCreds", &queueInfoEnt::usePamCreds, 20, false, -1},
        {"localMaxPreexecRetry", &queueInfoEnt::localMaxPreexecRetry, 21, false, INT_MAX},
        {"figure16", &queueInfoEnt::figure16, 22, false, -1},
        {"runTimeDecay", &queueInfoEnt::runTimeDecay, 24, false, -1},
        {"enableHistRunTime", &queueInfoEnt::enableHistRunTime, 24, false, -1},
        {"maxSlotsInPool", &queueInfoEnt::maxSlotsInPool, 24, false, INT_MAX},
        {"usePriorityInPool", &queueInfoEnt::usePriorityInPool, 24, false, -1},
        {"noPreemptInterval", &queueInfoEnt::noPreemptInterval, 24, false, -1},
        {"maxTotalTimePreempt", &queueInfoEnt::maxTotalTimePreempt, 24, false, -1},
        {"preemptDelay", &queueInfoEnt::preemptDelay, 24, false, -1},
        {"cpuFrequency", &queueInfoEnt::cpuFrequency, 24, false, 0},
        {"maxHostLimit", &queueInfoEnt::maxHostLimit, 24, true, 0},
        {"estimatedRuntime", &queueInfoEnt::estimatedRuntime, 24, true, 0},
        {"defragTimeout", &queueInfoEnt::defragTimeout, 30, false, -1},
        {"defragMinPendingTime", &queueInfoEnt::defragMinPendingTime, 30, false, -1},
        {"defragOrderBy", &queueInfoEnt::defragOrderBy, 30, false, -1},
        {"relaxJobDispatchOrder", &queueInfoEnt::relaxJobDispatchOrder, 34, false, -1},
        {"relaxJobDispatchOrder2", &queueInfoEnt::relaxJobDispatchOrder2, 34, false, -1},
        {"acceptIntervalUnit", &queueInfoEnt::acceptIntervalUnit, 34, false, 0},
        {"usePamCreds2", &queueInfoEnt::usePamCreds2, 34, true, 0},
    };
    return rows;
}

// The texts a queue carries, in the order of the entry's release list.
inline const std::vector<std::pair<const char *, char * queueInfoEnt::*>> &queueTextMembers() {
    static const std::vector<std::pair<const char *, char *queueInfoEnt::*>> rows = {
        {"description", &queueInfoEnt::description},
        {"userList", &queueInfoEnt::userList},
        {"hostList", &queueInfoEnt::hostList},
        {"runWindow", &queueInfoEnt::runWindow},
        {"dispatchWindow", &queueInfoEnt::dispatchWindow},
        {"nqsQueues", &queueInfoEnt::nqsQueues},
        {"userShares", &queueInfoEnt::userShares},
        {"defaultHostSpec", &queueInfoEnt::defaultHostSpec},
        {"admins", &queueInfoEnt::admins},
        {"preCmd", &queueInfoEnt::preCmd},
        {"postCmd", &queueInfoEnt::postCmd},
        {"hostPreExec", &queueInfoEnt::hostPreExec},
        {"hostPostExec", &queueInfoEnt::hostPostExec},
        {"requeueEValues", &queueInfoEnt::requeueEValues},
        {"resReq", &queueInfoEnt::resReq},
        {"resumeCond", &queueInfoEnt::resumeCond},
        {"stopCond", &queueInfoEnt::stopCond},
        {"jobStarter", &queueInfoEnt::jobStarter},
        {"sndJobsTo", &queueInfoEnt::sndJobsTo},
        {"rcvJobsFrom", &queueInfoEnt::rcvJobsFrom},
        {"chkpnt", &queueInfoEnt::chkpnt},
        {"textFigure3", &queueInfoEnt::textFigure3},
        {"successExitValues", &queueInfoEnt::successExitValues},
        {"networkReq", &queueInfoEnt::networkReq},
        {"qhxReq", &queueInfoEnt::qhxReq},
        {"fwdUsers", &queueInfoEnt::fwdUsers},
        {"suspendActCmd", &queueInfoEnt::suspendActCmd},
        {"resumeActCmd", &queueInfoEnt::resumeActCmd},
        {"terminateActCmd", &queueInfoEnt::terminateActCmd},
        {"preemption", &queueInfoEnt::preemption},
        {"jobWarningAction", &queueInfoEnt::jobWarningAction},
        {"fairshareQueues", &queueInfoEnt::fairshareQueues},
        {"defaultExtSched", &queueInfoEnt::defaultExtSched},
        {"mandatoryExtSched", &queueInfoEnt::mandatoryExtSched},
        {"slotPool", &queueInfoEnt::slotPool},
        {"textFigure1", &queueInfoEnt::textFigure1},
        {"acResReq", &queueInfoEnt::acResReq},
        {"cpuReq", &queueInfoEnt::cpuReq},
        {"serviceInstancePreemption", &queueInfoEnt::serviceInstancePreemption},
        {"queueGroup", &queueInfoEnt::queueGroup},
        {"textFigure2", &queueInfoEnt::textFigure2},
        {"resRsvLimit", &queueInfoEnt::resRsvLimit},
    };
    return rows;
}

inline char *queueDup(const char *s) {
    return s != nullptr ? strdup(s) : nullptr;
}

// Every member set to a value of its own; texts, share accounts, APS
// tables, the job-size list and the key/value list on the heap.
struct QueueSample {
    char name[QUEUE_INFO_NAME_MAX + 1] = "normal";
    char spec[QUEUE_INFO_NAME_MAX + 1] = "hostM";
    float sched[2] = {0.5f, 1.5f};
    float stop[2] = {2.5f, 3.5f};
    int nIdx = 2;
    queueInfoEnt e{};

    QueueSample() {
        e.queue = name;
        e.hostSpec = spec;
        e.loadSched = sched;
        e.loadStop = stop;
        e.nIdx = 2;
        for (const auto &[label, member] : queueTextMembers()) e.*member = queueDup(label);
        int value = 1000;
        for (const QueueIntRow &row : queueGatedInts()) e.*row.member = value++;
        for (int i = 0; i < QUEUE_INFO_NLIMITS; i++) {
            e.maxLimits64[i] = 10 * i + 1;
            e.defaultLimits64[i] = 10 * i + 2;
        }
        e.priority = 20;
        e.nice = -3;
        e.userJobLimit = 21;
        e.procJobLimit = 2.25f;
        e.queueAttributes = QUEUE_ATTR_TEXT_FIGURE3;
        e.queueAttributes2 = 22;
        e.queueAttributes3 = QUEUE_ATTR3_PAM_CREDS2;
        e.maxJobs = 23;
        for (int i = 0; i < 5; i++) e.figure1to5[i] = 30 + i;
        e.mig = 24;
        e.acceptInterval = 25;
        e.schedDelay = 26;
        e.procLimit = 27;
        e.hostJobLimit = 28;
        e.figure6 = 29;
        e.slotHoldTime = 40;
        e.maxRschedTime = 41;
        e.maxRschedTime2 = 42;
        e.absClusterPreference = 43;
        for (int i = 0; i < QUEUE_INFO_NSIGNALS; i++) e.signalActions[i] = 100 + i;
        e.idleFactor = 3.25f;
        for (int i = 0; i < 3; i++) e.figure7to9[i] = 50 + i;
        for (int i = 0; i < 4; i++) e.figure10to13[i] = 60 + i;
        e.imptTaskBklg = 44;
        e.runTimeFactor = 0.25f;
        e.cpuTimeFactor = 0.5f;
        e.runJobFactor = 0.75f;
        e.histHours = 5.0f;
        e.committedRunTimeFactor = 1.25f;
        e.fairshareAdjustmentFactor = 1.75f;
        e.fwdPendJobFactor = 2.5f;
        e.fwdJobFactor = 1.5f;
        e.queueInfoEntAcp = 45;
        e.maxWaitTime = 46;
        e.maxProtocolInstances = 47;
        e.localMaxPreexecRetryAction = 48;
        e.chunkMaxWaitTime = 49;
        e.pendTimeLimit = 70;
        e.eligiblePendTimeLimit = 71;
        e.defragMinMemSize = 72;
        e.numJobSizeList = 3;
        e.jobSizeList = static_cast<int *>(calloc(3, sizeof(int)));
        e.jobSizeList[0] = 1;
        e.jobSizeList[1] = 2;
        e.jobSizeList[2] = 4;
        e.numShareAccounts = 1;
        e.shareAccounts = static_cast<queueCounterEnt *>(calloc(1, sizeof(queueCounterEnt)));
        e.shareAccounts[0] = {
            queueDup("acct"), 1, 2.5f, 3, 4.5f, 5, 6, 7.5f, 8, 9.5f, 10, 0, 11.5f};
        e.numApsFactors = 1;
        e.apsFactors = static_cast<apsFactorEnt *>(calloc(1, sizeof(apsFactorEnt)));
        e.apsFactors[0] = {queueDup("FS"), 1.5f, 2.5f, 3};
        e.apsFactorPairs1 = static_cast<keyVal *>(calloc(1, sizeof(keyVal)));
        e.apsFactorPairs1[0] = {queueDup("a1"), queueDup("b1")};
        e.apsFactorPairs2 = static_cast<keyVal *>(calloc(1, sizeof(keyVal)));
        e.apsFactorPairs2[0] = {queueDup("a2"), queueDup("b2")};
        e.queueKvs.numkvs = 1;
        e.queueKvs.kvs = static_cast<keyVal *>(calloc(1, sizeof(keyVal)));
        e.queueKvs.kvs[0] = {queueDup("QK"), queueDup("QV")};
    }
    ~QueueSample() { releaseQueueInfoEntOwned_(&e); }
    QueueSample(const QueueSample &) = delete;
    QueueSample &operator=(const QueueSample &) = delete;
};

// How the wire bytes are written: at a header version and reserved0, as
// every encoder writes them (the rows every encoder writes whatever the
// version) or as a peer of that version sends them.
struct QueueWireOpts {
    int version = 34;
    unsigned reserved0 = 0;
    bool encoder = true;
    int rsched48 = INT_MIN;                                      // row 48's value when not INT_MIN
    std::vector<std::pair<std::string, std::string>> taskPairs;  // row 93; empty: the one pair
    int newerLimits = 0;  // limit indices past 11 that a newer peer adds to row 57
};

inline QueueWireOpts queueOpts(int version, unsigned reserved0 = 0, bool encoder = false) {
    QueueWireOpts o;
    o.version = version;
    o.reserved0 = reserved0;
    o.encoder = encoder;
    return o;
}

// Where the newer-parameter list's time text starts in the bytes (0: none).
struct QueueWireMarks {
    std::size_t stampAt = 0;
};

namespace queue_wire_detail {

inline int int32Form(std::int64_t v) {
    return v <= INT_MAX && v >= INT_MIN ? static_cast<int>(v) : -1;
}

inline unsigned strBytes(const std::string &s) {
    return 4 + static_cast<unsigned>((s.size() + 3) & ~std::size_t{3});
}

inline std::string num(int v) {
    return std::to_string(v);
}

inline std::string flt(float f) {
    char b[64];
    std::snprintf(b, sizeof b, "%f", static_cast<double>(f));
    return b;
}

inline std::string text(const char *s) {
    return s != nullptr ? s : "";
}

}  // namespace queue_wire_detail

// The 22 keyword/value pairs of a version-24 or newer entry.
inline void queueWirePairs(Wire &w, const queueInfoEnt &e, QueueWireMarks *marks) {
    using namespace queue_wire_detail;
    std::string sizes;
    for (int i = 0; e.jobSizeList != nullptr && i < e.numJobSizeList; i++)
        sizes += num(e.jobSizeList[i]) + "#";
    auto opt = [](const char *s, bool keepEmpty) {
        return std::make_pair(s != nullptr && (keepEmpty || *s != '\0'), text(s));
    };
    const std::vector<std::pair<std::string, std::pair<bool, std::string>>> pairs = {
        {"PREEMPT_DELAY", {true, num(e.preemptDelay)}},
        {"FWD_PEND_JOB_FACTOR", {true, flt(e.fwdPendJobFactor)}},
        {"IMPT_TASKBKLG", {true, num(e.imptTaskBklg)}},
        {"KEY_QUEUEINFOENT_ACP", {true, num(e.queueInfoEntAcp)}},
        {"KEY_MAXWAITTIME", {true, num(e.maxWaitTime)}},
        {"KEY_SUCCESS_EXIT_VALUES", opt(e.successExitValues, true)},
        {"MAX_PROTOCOL_INSTANCES", {true, num(e.maxProtocolInstances)}},
        {"NETWORK_REQ", opt(e.networkReq, false)},
        {"CPU_FREQUENCY", {true, num(e.cpuFrequency)}},
        {"KEY_MAX_HOST_LIMIT", {true, num(e.maxHostLimit)}},
        {"KEY_NUM_JOB_SIZE_LIST", {true, num(e.numJobSizeList)}},
        {"KEY_JOB_SIZE_LIST", {true, sizes}},
        {"HOST_PRE_PROC", opt(e.hostPreExec, false)},
        {"HOST_POST_PROC", opt(e.hostPostExec, false)},
        {"LOCAL_MAX_PREEXEC_RETRY_ACTION", {true, num(e.localMaxPreexecRetryAction)}},
        {"CHUNK_MAX_WAIT_TIME", {true, num(e.chunkMaxWaitTime)}},
        {"PEND_TIME_LIMIT", {true, num(e.pendTimeLimit)}},
        {"ELIGIBLE_PEND_TIME_LIMIT", {true, num(e.eligiblePendTimeLimit)}},
        {"FWD_JOB_FACTOR", {true, flt(e.fwdJobFactor)}},
        {"QHX_REQ", opt(e.qhxReq, false)},
        {"FWD_USERS", opt(e.fwdUsers, false)},
        {"ESTIMATED_RUNTIME", {true, num(e.estimatedRuntime)}},
    };
    w.i(22);
    if (marks != nullptr)
        marks->stampAt = w.get().size() + 4;
    w.str("Thu Jan  1 00:00:00 1970\n");
    for (const auto &[key, value] : pairs) {
        const unsigned len = 8 + strBytes(key) + (value.first ? strBytes(value.second) : 0);
        w.w(len).i(value.first ? 1 : 0).str(key);
        if (value.first)
            w.str(value.second);
    }
}

// The entry's wire bytes, row by row.  Share accounts and the queue
// key/value list are written by their own codecs.
inline Bytes queueEntWire(const queueInfoEnt &e, const QueueWireOpts &o,
                          QueueWireMarks *marks = nullptr) {
    using namespace queue_wire_detail;
    const int v = o.version;
    auto always = [&](int gate) { return o.encoder || v >= gate; };
    ZQVHeader h = hdrOf(v);
    h.reserved0 = static_cast<std::uint16_t>(o.reserved0);
    Wire w;
    w.str(e.queue);
    for (const char *s : {e.description, e.userList, e.hostList, e.runWindow}) w.str(s);
    w.str(e.hostSpec);
    for (int i = 0; i < 11; i++) w.i(int32Form(e.maxLimits64[i]));
    for (int i = 0; i < e.nIdx; i++) w.flt(e.loadSched[i]).flt(e.loadStop[i]);
    w.i(e.priority).i(e.nice).i(e.userJobLimit).flt(e.procJobLimit);
    w.i(e.queueAttributes).i(e.queueAttributes2).i(e.maxJobs);
    for (int f : e.figure1to5) w.i(f);
    w.i(e.mig).i(e.acceptInterval).i(e.schedDelay);
    for (const char *s : {e.dispatchWindow, e.nqsQueues, e.userShares, e.defaultHostSpec}) w.str(s);
    w.i(e.procLimit);
    for (const char *s : {e.admins, e.preCmd, e.postCmd, e.requeueEValues}) w.str(s);
    w.i(e.hostJobLimit).str(e.resReq).i(e.figure6).i(e.slotHoldTime).i(e.maxRschedTime);
    for (const char *s : {e.resumeCond, e.stopCond, e.sndJobsTo, e.rcvJobsFrom, e.jobStarter,
                          e.suspendActCmd, e.resumeActCmd, e.terminateActCmd, e.preemption})
        w.str(s);
    for (int i = 0; i < 25; i++) w.i(e.signalActions[i]);
    if (always(5)) {
        w.i(e.numShareAccounts);
        for (int i = 0; i < e.numShareAccounts; i++) {
            queueCounterEnt share = e.shareAccounts[i];
            Bytes one = encodeWith([&](XDR *x) { return xdr_queueCounterEnt(x, &share, &h); });
            w.w(static_cast<std::uint32_t>(one.size() + 4)).bytes(one);
        }
    }
    if (always(6))
        w.str(e.chkpnt).i(e.chkpntPeriod);
    if (v >= 7)
        for (int i = 0; i < 11; i++) w.i(int32Form(e.defaultLimits64[i]));
    if (always(8))
        w.i(e.chunkJobSize)
            .i(e.imptJobBklg)
            .i(o.rsched48 != INT_MIN ? o.rsched48 : e.maxRschedTime);
    if (always(9))
        w.i(e.minProcLimit).i(e.defProcLimit);
    if (v >= 9)
        w.i(e.signalActions[25]);
    if (always(11))
        w.str(e.fairshareQueues);
    if (always(12))
        w.str(e.defaultExtSched).str(e.mandatoryExtSched);
    if (always(13))
        w.i(e.slotShare).str(e.slotPool);
    if (v >= 13) {
        w.i(12 + o.newerLimits).i(int32Form(e.maxLimits64[11])).i(int32Form(e.defaultLimits64[11]));
        for (int i = 0; i < o.newerLimits; i++) w.i(900 + i).i(950 + i);
        w.i(e.underRunLimit).i(e.overRunLimit).flt(e.idleFactor);
        for (int f : e.figure7to9) w.i(f);
    }
    if (always(13))
        w.str(e.jobWarningAction).i(e.jobActionWarningTime);
    if (v >= 13)
        w.str(e.textFigure1);
    if (always(14))
        w.str(e.acResReq);
    if (always(15)) {
        w.str(e.cpuReq).i(e.lendBorrowFlags).i(e.maxCpuLend).i(e.hostReallocWaitTime);
        for (int f : e.figure10to13) w.i(f);
        w.i(e.jobSchedInterval).i(e.taskStopGracePeriod).i(e.minKzm).i(e.maxKzm).i(e.figure14);
        w.str(e.serviceInstancePreemption).i(e.figure15).i(e.interruptibleBackfill);
    }
    if (always(18)) {
        w.i(e.numApsFactors).str(e.queueGroup);
        for (int i = 0; i < e.numApsFactors; i++) {
            const apsFactorEnt &f = e.apsFactors[i];
            w.str(f.name).flt(f.weight).flt(f.limit).i(f.gracePeriod);
        }
        for (int i = 0; i < e.numApsFactors; i++) {
            w.str(e.apsFactorPairs1[i].key).str(e.apsFactorPairs1[i].value);
            w.str(e.apsFactorPairs2[i].key).str(e.apsFactorPairs2[i].value);
        }
    }
    if (always(20))
        w.i(e.maxJobPreempt).i(e.maxPreexecRetry).i(e.maxJobRequeue).i(e.usePamCreds);
    if (v == 20)
        w.i(e.absClusterPreference).i(e.maxRschedTime2);
    if (always(21))
        w.i(e.localMaxPreexecRetry);
    if (v >= 22)
        w.i(e.figure16).str(text(e.textFigure2));
    if (always(23))
        w.str(text(e.resRsvLimit));
    if (v == 23 && static_cast<std::int16_t>(o.reserved0) >= 2) {
        auto pairs = o.taskPairs;
        if (pairs.empty())
            pairs.push_back({"IMPT_TASKBKLG", num(e.imptTaskBklg)});
        w.i(static_cast<int>(pairs.size()));
        for (const auto &[key, value] : pairs)
            w.w(4 + strBytes(key) + strBytes(value)).str(key).str(value);
    }
    const int attr3 = o.encoder ? (e.queueAttributes3 | QUEUE_ATTR3_LIMITS64 | QUEUE_ATTR3_DEFRAG64)
                                : e.queueAttributes3;
    if (always(24)) {
        for (float f : {e.runTimeFactor, e.cpuTimeFactor, e.runJobFactor, e.histHours,
                        e.committedRunTimeFactor, e.fairshareAdjustmentFactor})
            w.flt(f);
        w.i(e.runTimeDecay).i(e.enableHistRunTime).i(e.maxSlotsInPool).i(e.usePriorityInPool);
        w.i(e.noPreemptInterval).i(e.maxTotalTimePreempt).i(attr3);
    }
    if (v >= 24)
        queueWirePairs(w, e, marks);
    if (always(27) && (e.queueAttributes & QUEUE_ATTR_TEXT_FIGURE3) != 0)
        w.str(e.textFigure3);
    if (always(30))
        w.i(e.defragTimeout)
            .i(e.defragMinPendingTime)
            .i(int32Form(e.defragMinMemSize))
            .i(e.defragOrderBy);
    if (always(34))
        w.i(e.relaxJobDispatchOrder).i(e.relaxJobDispatchOrder2).i(e.acceptIntervalUnit);
    if (v >= 34) {
        queueKVP kvs = e.queueKvs;
        w.bytes(encodeWith([&](XDR *x) { return xdr_queueKVP(x, &kvs); }));
        if ((attr3 & QUEUE_ATTR3_LIMITS64) != 0) {
            for (const std::int64_t *arr : {e.maxLimits64, e.defaultLimits64}) {
                w.i(12);
                for (int i = 0; i < 12; i++)
                    w.w(static_cast<std::uint32_t>(arr[i]))
                        .w(static_cast<std::uint32_t>(arr[i] >> 32));
            }
        }
        if ((attr3 & QUEUE_ATTR3_DEFRAG64) != 0)
            w.w(static_cast<std::uint32_t>(e.defragMinMemSize))
                .w(static_cast<std::uint32_t>(e.defragMinMemSize >> 32));
        if ((attr3 & QUEUE_ATTR3_PAM_CREDS2) != 0)
            w.i(e.usePamCreds2);
    }
    return w;
}
