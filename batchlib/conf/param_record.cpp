// Defaults of the parameters record: one list of members per default value
// and one table for the members with a value of their own.  A member the
// parameters file leaves out keeps its default, so these are what the
// daemons see for it.
#include "batchlib/conf/param_record.h"

#include <cstdint>
#include <cstring>

#include "baselib/runtime/str_util.h"
#include "batchlib/codec/batch_param_xdr.h"

namespace {

using R = batchParamRec;
using IntMember = int R::*;
using FloatMember = float R::*;

constexpr int kUndefined = 2147483647;
constexpr float kUndefinedFloat = 2147483648.0f;

// Members whose default is "undefined": the daemon applies its own value.
// The four database counting intervals and the second value of
// JOB_EXIT_RATE_DURATION are undefined too rather than left unset.
const IntMember kUndefinedInts[] = {
    &R::QHB_SLEEP_TIME,
    &R::QND_SLEEP_TIME,
    &R::JOB_ACCEPT_INTERVAL,
    &R::MAX_RETRY,
    &R::MAX_QND_FAIL,
    &R::PREEM_PERIOD,
    &R::CLEAN_PERIOD,
    &R::MAX_JOB_NUM,
    &R::PG_SUSP_IT,
    &R::RETRY_INTERVAL,
    &R::NQS_QUEUES_FLAGS,
    &R::NQS_REQUESTS_FLAGS,
    &R::MAX_PREEXEC_RETRY,  // also REMOTE_MAX_PREEXEC_RETRY
    &R::LOCAL_MAX_PREEXEC_RETRY,
    &R::EVENT_WATCH_TIME,
    &R::QCRIER_CHK_INTVL,
    &R::RUSAGE_UPDATE_RATE,
    &R::RUSAGE_UPDATE_PERCENT,
    &R::COND_CHECK_TIME,
    &R::MAX_QND_CONNS,
    &R::RSCHED_INTERVAL,
    &R::MAX_SCHED_STAY,
    &R::FRESH_PERIOD,
    &R::FY_START,
    &R::MAX_JOB_ARRAY_SIZE,
    &R::JOB_TERMINATE_INTERVAL,
    &R::JOB_RUN_TIMES,
    &R::DB_HJOB_COUNT_INTVAL,
    &R::DB_QJOB_COUNT_INTVAL,
    &R::DB_UJOB_COUNT_INTVAL,
    &R::DB_JOB_RES_USAGE_INTVAL,
    &R::DB_JOB_INFO_INTVAL,
    &R::MAX_JOB_NAME_DEP,
    &R::SHARED_RESOURCE_UPDATE_FACTOR,
    &R::MAX_JOB_MSG_NUM,
    &R::MAX_JOB_ATTA_SIZE,
    &R::PRE_EXEC_DELAY,
    &R::MAX_JOBID,
    &R::PREEMPTION_WAIT_TIME,
    &R::JOB_SCHEDULING_INTERVAL,
    &R::PEND_REASON_MAX_JOBS,
    &R::PEND_REASON_UPDATE_INTERVAL,
    &R::PEND_REASON_UPDATEALL_INTERVAL,
    &R::QLK_PENDING_REASON_UPDATE_INTERVAL,
    &R::QLK_PENDING_REASON_PKG_SIZE,
    &R::JOB_EXIT_RATE_DURATION,
    &R::JOB_EXIT_RATE_DURATION2,
    &R::XWARDEN_TRIGGER_DURATION,
    &R::MAX_JOBINFO_QUERY_PERIOD,
    &R::SUB_TRY_INTERVAL,
    &R::MAX_PEND_JOBS,
    &R::MAX_PEND_SLOTS,
    &R::MAX_CONCURRENT_JOB_QUERY,
    &R::JOB_POSTPROC_TIMEOUT,
    &R::SPRUN_UPDATE_SUMMARY_INTERVAL,
    &R::SPRUN_UPDATE_SUMMARY_BY_TASK,
    &R::SPRUN_REQUEUE_LIMIT,
    &R::SPRUN_RETRY_LIMIT,
    &R::SPRUN_MAX_TASKS,
    &R::SPRUN_MAX_RUNTIME,  // also SPRUN_MAX_RUNLIMIT
    &R::MAX_JOB_PREEMPT,
    &R::MAX_JOB_REQUEUE,
    &R::THRESHOLD_JOBS_DISPATCHED_PER_SESSION,
    &R::JOB_PREPROC_TIMEOUT,
    &R::QKW_RES_UPDATE_INTERVAL,
    &R::DEP_JOBS_EVAL,  // also EVALUATE_JOB_DEPENDENCY
    &R::MAX_CONCURRENT_QUERY,
    &R::ORPHAN_JOB_TERM_GRACE_PERIOD,
    &R::VRX_UPDATE_SUMMARY_INTERVAL,
    &R::MAX_JOB_RESERVED,
    &R::EVALUATE_JOB_DEPENDENCY_TIMEOUT,
    &R::DEFAULT_VQAWAIT_TIMEOUT,
    &R::EVALUATE_WAIT_CONDITION_TIMEOUT,
    &R::PLAN_RSCHED_TIME,
    &R::MAX_IDLE_JOBS_REPORT,
};

// Members whose default is -1.
const IntMember kMinusOneInts[] = {
    &R::MAX_USER_PRIORITY,
    &R::JOB_PRIORITY_OVER_TIME,
    &R::JOB_PRIORITY_OVER_TIME2,
    &R::AUTOADJUST_AT_NUM_PEND,
    &R::QLK_RUSAGE_UPDATE_INTERVAL,
    &R::EVENT_UPDATE_INTERVAL,
    &R::MAX_ACCT_ARCHIVE_FILE,
    &R::ACCT_ARCHIVE_SIZE,
    &R::ACCT_ARCHIVE_AGE,
    &R::CHUNK_JOB_DURATION,
    &R::NO_PREEMPT_RUN_TIME,
    &R::NO_PREEMPT_RUN_TIME_PERCENT,
    &R::NO_PREEMPT_FINISH_TIME,
    &R::NO_PREEMPT_FINISH_TIME_PERCENT,
    &R::EXPIRED_TIME,
    &R::SLA_TIMER,
    &R::QHB_ZAN_TIME2LIVE,
    &R::QHB_ZAN_CONNECT_TIMEOUT,
    &R::QHB_ZAN_READ_TIMEOUT,
    &R::NO_PREEMPT_INTERVAL,
    &R::MAX_TOTAL_TIME_PREEMPT,
    &R::PREEMPT_DELAY,
    &R::RUNTIME_LOG_INTERVAL,
    &R::INCLUDE_DETAIL_REASONS,
    &R::XMEMBERS_UPDATE_INTERVAL,
    &R::JOB_CWD_TTL,
    &R::MAX_PROTOCOL_INSTANCES,
    &R::VYQ_HOST_DEFRAG_MAX_CONCURRENT_NUM_JOBS,
    &R::VYQ_HOST_DEFRAG_ACCT_DISABLE,
    &R::ADAPTIVE_CHUNKING,
    &R::ESTIMATOR_MAX_TIME_PREDICTION,
    &R::ESTIMATOR_MAX_JOBS_PREDICTION,
    &R::ESTIMATOR_MAX_RUNTIME_PREDICTION,
    &R::ESTIMATOR_SIM_MAX_STEP_TIME,
    &R::ESTIMATOR_MAX_JOBS_PER_REPORT,
    &R::ESTIMATOR_REPORT_INTERVAL,
    &R::ESTIMATOR_SIM_ROUND_UP_TIME,
    &R::ESTIMATOR_SIM_START_INTERVAL,
    &R::MIN_ALLOC_REUSE_TIME,
    &R::MAX_ALLOC_REUSE_TIME,
    &R::ALLOC_PLANNER_WINDOW,
    &R::ALLOC_PLANNER_MAX_TIME,
    &R::PLAN_DELAY,
    &R::PLAN_MAX_JOBS,
    &R::ESTIMATED_RUNTIME,
    &R::KILL_JOBS_OVER_RUNLIMIT_INTERVAL,
    &R::KILL_JOBS_OVER_RUNLIMIT_WAITTIME,
};

struct IntDefault {
    IntMember member;
    int value;
};

// Members with a default of their own.
const IntDefault kOtherInts[] = {
    {&R::DB_DEFAULT_INTVAL, 5},
    {&R::DB_LOAD_INTVAL, 60},
    {&R::QHB_REFRESH_TIME, 5},
    {&R::minQhbRefreshTime, 10},  // the minimum refresh time
    {&R::QLK_RECLAIM_DELAY, 10},
    {&R::JOB_PRIORITY_MAPPING_ROUNDING, 1},
    {&R::ZJQ_STOP_ASKING_LICENSES_TO_QWZ, 1},
    {&R::ZJQ_SYNC_HOST_STAT_HXD, 1},
    {&R::SCHED_METRIC_SAMPLE_PERIOD, 60},
    {&R::USE_SUSP_SLOTS, 1},
    {&R::MAX_EVENT_STREAM_FILE_NUMBER, 10},
    {&R::LOG_RUNTIME_EST_EXCEEDED, 1},
    {&R::ADVRSV_USER_LIMIT, 100},
    {&R::VYQ_VMJOB_MEM_REQ, 1024},
    {&R::VYQ_VM_MEMSIZE_STEP, 512},
    {&R::VYQ_JOB_DISPATCH_RETRY_NUM, 5},
    {&R::ZAN_SLOTBASED_VELOCITY_SLA, 1},
    {&R::VYQ_TIMEOUT_WAITING_QND_START, 1800},
    {&R::POWER_SUSPEND_TIMEOUT, 600},
    {&R::POWER_STATUS_LOG_MAX, 10000},
    {&R::MAX_JOB_PREEMPT_RESET, 1},
    {&R::CU_INTERACTION_WITH_HOST_PREF, 1},
    {&R::ELIGIBLE_PENDINFO_SNAPSHOT_INTERVAL, 5},
    {&R::JOB_INFO_EVENT_DUMP_INTERVAL, 15},
    {&R::PERSIST_LIVE_CONF, 1},
    {&R::RC_MAX_REQUESTS, 300},
    {&R::AR_ACCESS_CHECK, 1},
    {&R::KB_RECV_TIMEOUT, 20},
    {&R::JOB_DISPATCH_PACK_SIZE, 300},
    {&R::MAX_JOB_SCHEDULING_INTERVAL, 45},
    {&R::SCH_QRD_TIMEOUT, 1},
};

// Float members whose default is "undefined".
const FloatMember kUndefinedFloats[] = {
    &R::HIST_HOURS,          &R::RUN_TIME_FACTOR,
    &R::WAIT_TIME_FACTOR,    &R::RUN_JOB_FACTOR,
    &R::CPU_TIME_FACTOR,     &R::COMMITTED_RUN_TIME_FACTOR,
    &R::GLOBAL_EXIT_RATE,    &R::FAIRSHARE_ADJUSTMENT_FACTOR,
    &R::FWD_PEND_JOB_FACTOR, &R::FWD_JOB_FACTOR,
};

}  // namespace

void initBatchParamRec(batchParamRec *rec) {
    if (rec == nullptr)
        return;
    // Every member without a default below, flags and texts included, is 0
    // or null; the record may come from plain malloc.
    std::memset(rec, 0, sizeof *rec);
    for (IntMember m : kUndefinedInts) rec->*m = kUndefined;
    for (IntMember m : kMinusOneInts) rec->*m = -1;
    for (const IntDefault &d : kOtherInts) rec->*d.member = d.value;
    for (FloatMember m : kUndefinedFloats) rec->*m = kUndefinedFloat;
    rec->AUTOADJUST_AT_PERCENT = -1.0f;
    rec->GPU_RUN_TIME_FACTOR = -1.0f;
    rec->apsFactorLimit = 1000000.0f;
    rec->EXCEPT_REPLAY_PERIOD = kUndefined;
    rec->JOB_INFO_MEMORY_CACHE_SIZE = std::int64_t{1073741824};
    rec->DEFAULT_RESREQ_ORDER = putstr_("r15s:pg");
}
