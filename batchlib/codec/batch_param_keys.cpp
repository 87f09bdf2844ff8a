// The keyword table of the newer batch parameters and the conversion of a
// record into the keyword/value list a sender writes.
#include "batchlib/codec/batch_param_keys.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "batchlib/records/zjq_errno.h"

namespace {

// KEEP is the one default with its first member true, and its other members are zero or null. That
// flag alone separates it from num(0), noText() and emptyList(), so a row must not swap one for
// the other merely because the values look alike.
constexpr batchParamDefault KEEP{true, 0, 0.0f, nullptr};
// Builds an integer default with the first member false, so num(0) is a real default of zero and
// not KEEP. The parameter has 64 bits because PK_INT64 rows use the same helper as PK_INT rows.
// For a PK_INT row the number has to fit an int; the largest used there is 2147483647.
constexpr batchParamDefault num(std::int64_t v) {
    return {false, v, 0.0f, nullptr};
}
// Builds a float default. The number goes into the third member and the integer member stays 0, so
// a PK_FLOAT row needs real() and not num(): real(-1.0f) carries -1 in the float member, while
// num(-1) would leave that member at 0.
constexpr batchParamDefault real(float v) {
    return {false, 0, v, nullptr};
}
// The default of a text member that starts without a text: a null pointer, which is not the same
// as an empty string. valueText sends the row's ifNoText for a null member, but sends an empty
// string as it is.
constexpr batchParamDefault noText() {
    return {false, 0, 0.0f, nullptr};
}
// Stores the pointer and makes no copy, so the text must live as long as the table. A string
// literal such as "username&queue" does.
constexpr batchParamDefault text(const char *v) {
    return {false, 0, 0.0f, v};
}
// Gives the same values as noText(). The separate name shows that the row holds a list of numbers,
// as QHX_VALID_SMT does, where null means a list without elements.
constexpr batchParamDefault emptyList() {
    return {false, 0, 0.0f, nullptr};
}

// One row per keyword, in member order.
const batchParamKey kKeys[] = {
    {"LOCAL_MAX_PREEXEC_RETRY", offsetof(batchParamRec, LOCAL_MAX_PREEXEC_RETRY), PK_INT,
     PR_INTEGER, KEEP},
    {"MAX_PEND_SLOTS", offsetof(batchParamRec, MAX_PEND_SLOTS), PK_INT, PR_INTEGER, KEEP},
    {"ZJQ_STOP_ASKING_LICENSES_TO_QWZ", offsetof(batchParamRec, ZJQ_STOP_ASKING_LICENSES_TO_QWZ),
     PK_INT, PR_INTEGER, num(0)},
    {"EXPIRED_TIME", offsetof(batchParamRec, EXPIRED_TIME), PK_INT, PR_INTEGER, num(-1)},
    {"DEFAULT_SLA_VELOCITY", offsetof(batchParamRec, DEFAULT_SLA_VELOCITY), PK_INT, PR_INTEGER,
     num(1)},
    {"NEWJOB_REFRESH", offsetof(batchParamRec, NEWJOB_REFRESH), PK_INT, PR_INTEGER, num(0)},
    {"PREEMPT_JOBTYPE", offsetof(batchParamRec, PREEMPT_JOBTYPE), PK_INT, PR_INTEGER, num(0)},
    {"DEFAULT_JOBGROUP", offsetof(batchParamRec, DEFAULT_JOBGROUP), PK_TEXT, PR_TEXT, noText()},
    {"JOB_RUNLIMIT_RATIO", offsetof(batchParamRec, JOB_RUNLIMIT_RATIO), PK_INT, PR_INTEGER, num(0)},
    {"JOB_INCLUDE_POSTPROC", offsetof(batchParamRec, JOB_INCLUDE_POSTPROC), PK_INT, PR_INTEGER,
     num(0)},
    {"JOB_POSTPROC_TIMEOUT", offsetof(batchParamRec, JOB_POSTPROC_TIMEOUT), PK_INT, PR_INTEGER,
     num(2147483647)},
    {"SPRUN_UPDATE_SUMMARY_INTERVAL", offsetof(batchParamRec, SPRUN_UPDATE_SUMMARY_INTERVAL),
     PK_INT, PR_INTEGER, num(-1)},
    {"SPRUN_UPDATE_SUMMARY_BY_TASK", offsetof(batchParamRec, SPRUN_UPDATE_SUMMARY_BY_TASK), PK_INT,
     PR_INTEGER, num(-1)},
    {"SPRUN_REQUEUE_LIMIT", offsetof(batchParamRec, SPRUN_REQUEUE_LIMIT), PK_INT, PR_INTEGER,
     num(-1)},
    {"SPRUN_RETRY_LIMIT", offsetof(batchParamRec, SPRUN_RETRY_LIMIT), PK_INT, PR_INTEGER, num(-1)},
    {"SPRUN_MAX_TASKS", offsetof(batchParamRec, SPRUN_MAX_TASKS), PK_INT, PR_INTEGER, num(-1)},
    {"SPRUN_MAX_RUNTIME", offsetof(batchParamRec, SPRUN_MAX_RUNTIME), PK_INT, PR_INTEGER, num(-1)},
    {"SPRUN_ACCT_DIR", offsetof(batchParamRec, SPRUN_ACCT_DIR), PK_TEXT, PR_TEXT, noText()},
    {"JOB_GROUP_CLEAN", offsetof(batchParamRec, JOB_GROUP_CLEAN), PK_INT, PR_INTEGER, num(0)},
    {"MAX_JOB_PREEMPT", offsetof(batchParamRec, MAX_JOB_PREEMPT), PK_INT, PR_INTEGER,
     num(2147483647)},
    {"MAX_JOB_REQUEUE", offsetof(batchParamRec, MAX_JOB_REQUEUE), PK_INT, PR_INTEGER,
     num(2147483647)},
    {"NO_PREEMPT_RUN_TIME_PERCENT", offsetof(batchParamRec, NO_PREEMPT_RUN_TIME_PERCENT), PK_INT,
     PR_INTEGER, num(-1)},
    {"NO_PREEMPT_FINISH_TIME_PERCENT", offsetof(batchParamRec, NO_PREEMPT_FINISH_TIME_PERCENT),
     PK_INT, PR_INTEGER, num(-1)},
    {"SLOT_RESERVE_JLU_QLIMIT", offsetof(batchParamRec, SLOT_RESERVE_JLU_QLIMIT), PK_INT,
     PR_INTEGER, num(0)},
    {"THRESHOLD_JOBS_DISPATCHED_PER_SESSION",
     offsetof(batchParamRec, THRESHOLD_JOBS_DISPATCHED_PER_SESSION), PK_INT, PR_INTEGER,
     num(2147483647)},
    {"USE_SUSP_SLOTS", offsetof(batchParamRec, USE_SUSP_SLOTS), PK_INT, PR_INTEGER, num(1)},
    {"MAX_EVENT_STREAM_FILE_NUMBER", offsetof(batchParamRec, MAX_EVENT_STREAM_FILE_NUMBER), PK_INT,
     PR_INTEGER, num(10)},
    {"PRIVILEGED_USER_FORCE_VQTERM", offsetof(batchParamRec, PRIVILEGED_USER_FORCE_VQTERM), PK_INT,
     PR_INTEGER, KEEP},
    {"QLK_SCHEDULING_ENHANCE", offsetof(batchParamRec, QLK_SCHEDULING_ENHANCE), PK_INT, PR_INTEGER,
     num(0)},
    {"QLK_UPDATE_INTERVAL", offsetof(batchParamRec, QLK_UPDATE_INTERVAL), PK_INT, PR_INTEGER,
     num(0)},
    {"ENABLE_HOST_INTERSECTION", offsetof(batchParamRec, ENABLE_HOST_INTERSECTION), PK_INT,
     PR_INTEGER, num(0)},
    {"ENFORCE_ONE_UG_LIMITS", offsetof(batchParamRec, ENFORCE_ONE_UG_LIMITS), PK_INT, PR_INTEGER,
     num(0)},
    {"COMPUTE_UNIT_TYPES", offsetof(batchParamRec, COMPUTE_UNIT_TYPES), PK_TEXT, PR_TEXT, KEEP},
    {"FAIRSHARE_ADJUSTMENT_FACTOR", offsetof(batchParamRec, FAIRSHARE_ADJUSTMENT_FACTOR), PK_FLOAT,
     PR_FLOAT, real(0.0f)},
    {"SIM_CPU_FACTOR", offsetof(batchParamRec, SIM_CPU_FACTOR), PK_INT, PR_INTEGER, KEEP},
    {"EXTEND_JOB_EXCEPTION_NOTIFY", offsetof(batchParamRec, EXTEND_JOB_EXCEPTION_NOTIFY), PK_INT,
     PR_TRUNCATED, num(0)},
    {"PREEXEC_EXCLUDE_HOST_EXIT_VALUES", offsetof(batchParamRec, PREEXEC_EXCLUDE_HOST_EXIT_VALUES),
     PK_TEXT, PR_TEXT, noText()},
    {"RUN_TIME_DECAY", offsetof(batchParamRec, RUN_TIME_DECAY), PK_INT, PR_INTEGER, num(0)},
    {"ADVRSV_USER_LIMIT", offsetof(batchParamRec, ADVRSV_USER_LIMIT), PK_INT, PR_INTEGER, num(100)},
    {"NO_PREEMPT_INTERVAL", offsetof(batchParamRec, NO_PREEMPT_INTERVAL), PK_INT, PR_INTEGER,
     num(-1)},
    {"MAX_TOTAL_TIME_PREEMPT", offsetof(batchParamRec, MAX_TOTAL_TIME_PREEMPT), PK_INT, PR_INTEGER,
     num(-1)},
    {"VQLIVE_DUPLICATE_UNIX_UG", offsetof(batchParamRec, VQLIVE_DUPLICATE_UNIX_UG), PK_INT,
     PR_INTEGER, num(0)},
    {"STRICT_UG_CONTROL", offsetof(batchParamRec, STRICT_UG_CONTROL), PK_INT, PR_INTEGER, num(0)},
    {"DEFAULT_USER_GROUP", offsetof(batchParamRec, DEFAULT_USER_GROUP), PK_TEXT, PR_TEXT, noText()},
    {"ENFORCE_UG_TREE", offsetof(batchParamRec, ENFORCE_UG_TREE), PK_INT, PR_INTEGER, num(0)},
    {"PREEMPT_DELAY", offsetof(batchParamRec, PREEMPT_DELAY), PK_INT, PR_INTEGER, KEEP},
    {"JOB_PREPROC_TIMEOUT", offsetof(batchParamRec, JOB_PREPROC_TIMEOUT), PK_INT, PR_INTEGER,
     num(2147483647)},
    {"ALLOW_EVENT_TYPE", offsetof(batchParamRec, ALLOW_EVENT_TYPE), PK_TEXT, PR_TEXT, noText()},
    {"RUNTIME_LOG_INTERVAL", offsetof(batchParamRec, RUNTIME_LOG_INTERVAL), PK_INT, PR_INTEGER,
     num(-1)},
    {"GROUP_PEND_JOBS_BY", offsetof(batchParamRec, GROUP_PEND_JOBS_BY), PK_TEXT, PR_TEXT,
     text("username&queue")},
    {"PENDING_REASONS_EXCLUDE", offsetof(batchParamRec, PENDING_REASONS_EXCLUDE), PK_TEXT, PR_TEXT,
     noText()},
    {"PENDING_TIME_RANKING", offsetof(batchParamRec, PENDING_TIME_RANKING), PK_TEXT, PR_TEXT,
     noText()},
    {"INCLUDE_DETAIL_REASONS", offsetof(batchParamRec, INCLUDE_DETAIL_REASONS), PK_INT, PR_INTEGER,
     num(1)},
    {"PENDING_REASONS_TMP_DIR", offsetof(batchParamRec, PENDING_REASONS_TMP_DIR), PK_TEXT, PR_TEXT,
     noText()},
    {"REMOVE_HUNG_JOBS_FOR", offsetof(batchParamRec, REMOVE_HUNG_JOBS_FOR), PK_INT, PR_INTEGER,
     num(0)},
    {"QKW_RES_RATIO", offsetof(batchParamRec, QKW_RES_RATIO), PK_TEXT, PR_TEXT, noText()},
    {"QKW_RES_UPDATE_INTERVAL", offsetof(batchParamRec, QKW_RES_UPDATE_INTERVAL), PK_INT,
     PR_INTEGER, num(0)},
    {"DEP_JOBS_EVAL", offsetof(batchParamRec, DEP_JOBS_EVAL), PK_INT, PR_INTEGER, num(0)},
    {"FWD_PEND_JOB_FACTOR", offsetof(batchParamRec, FWD_PEND_JOB_FACTOR), PK_FLOAT, PR_FLOAT,
     real(0.0f)},
    {"SCHEDULER_THREADS", offsetof(batchParamRec, SCHEDULER_THREADS), PK_INT, PR_INTEGER, num(0)},
    {"VQSHOW_RES_REQ_DISPLAY", offsetof(batchParamRec, VQSHOW_RES_REQ_DISPLAY), PK_TEXT, PR_TEXT,
     KEEP},
    {"JOB_SWITCH2_EVENT", offsetof(batchParamRec, JOB_SWITCH2_EVENT), PK_INT, PR_INTEGER, KEEP},
    {"ENABLE_DIAGNOSE", offsetof(batchParamRec, ENABLE_DIAGNOSE), PK_TEXT, PR_TEXT, noText()},
    {"DIAGNOSE_LOGDIR", offsetof(batchParamRec, DIAGNOSE_LOGDIR), PK_TEXT, PR_TEXT, noText()},
    {"QLK_RESOURCE_MATCHING_CRITERIA", offsetof(batchParamRec, QLK_RESOURCE_MATCHING_CRITERIA),
     PK_TEXT, PR_TEXT, noText()},
    {"XMEMBERS_UPDATE_INTERVAL", offsetof(batchParamRec, XMEMBERS_UPDATE_INTERVAL), PK_INT,
     PR_INTEGER, num(-1)},
    {"XMEMBERS_UPDATE_INTERVAL_UNIT", offsetof(batchParamRec, XMEMBERS_UPDATE_INTERVAL_UNIT),
     PK_INT, PR_INTEGER, num(0)},
    {"SCHED_PER_JOB_SORT", offsetof(batchParamRec, SCHED_PER_JOB_SORT), PK_INT, PR_INTEGER, KEEP},
    {"DEFAULT_JOB_CWD", offsetof(batchParamRec, DEFAULT_JOB_CWD), PK_TEXT, PR_TEXT, noText()},
    {"JOB_CWD_TTL", offsetof(batchParamRec, JOB_CWD_TTL), PK_INT, PR_INT_OR_UNSET, num(-1)},
    {"VYQ_VMJOB_MEM_REQ", offsetof(batchParamRec, VYQ_VMJOB_MEM_REQ), PK_INT, PR_INTEGER,
     num(1024)},
    {"VYQ_VM_MEMSIZE_STEP", offsetof(batchParamRec, VYQ_VM_MEMSIZE_STEP), PK_INT, PR_INTEGER,
     num(512)},
    {"VYQ_JOB_DISPATCH_RETRY_NUM", offsetof(batchParamRec, VYQ_JOB_DISPATCH_RETRY_NUM), PK_INT,
     PR_INTEGER, num(5)},
    {"VYQ_JOBVM_RESTORE_DELAY_TIME", offsetof(batchParamRec, VYQ_JOBVM_RESTORE_DELAY_TIME), PK_INT,
     PR_INTEGER, num(0)},
    {"VYQ_PERMIT_ALTERNATIVE_RESREQ", offsetof(batchParamRec, VYQ_PERMIT_ALTERNATIVE_RESREQ),
     PK_INT, PR_INTEGER, num(0)},
    {"DEFAULT_JOB_OUTDIR", offsetof(batchParamRec, DEFAULT_JOB_OUTDIR), PK_TEXT, PR_TEXT, noText()},
    {"VQMOVE_MODIFY_RUSAGE", offsetof(batchParamRec, VQMOVE_MODIFY_RUSAGE), PK_INT, PR_INTEGER,
     num(0)},
    {"RESIZABLE_JOBS", offsetof(batchParamRec, RESIZABLE_JOBS), PK_INT, PR_INTEGER, num(0)},
    {"ZAN_SLOTBASED_VELOCITY_SLA", offsetof(batchParamRec, ZAN_SLOTBASED_VELOCITY_SLA), PK_INT,
     PR_INTEGER, num(1)},
    {"RELEASE_MEM_FOR_SUSP_JOBS", offsetof(batchParamRec, RELEASE_MEM_FOR_SUSP_JOBS), PK_INT,
     PR_INTEGER, num(0)},
    {"STRIPING_WITH_MINIMUM_NETWORK", offsetof(batchParamRec, STRIPING_WITH_MINIMUM_NETWORK),
     PK_INT, PR_INTEGER, num(0)},
    {"MAX_PROTOCOL_INSTANCES", offsetof(batchParamRec, MAX_PROTOCOL_INSTANCES), PK_INT, PR_INTEGER,
     num(2)},
    {"JOB_DISTRIBUTE_ON_HOST", offsetof(batchParamRec, JOB_DISTRIBUTE_ON_HOST), PK_INT, PR_INTEGER,
     num(0)},
    {"DEFAULT_RESREQ_ORDER", offsetof(batchParamRec, DEFAULT_RESREQ_ORDER), PK_TEXT, PR_TEXT,
     noText()},
    {"VYQ_TIMEOUT_WAITING_QND_START", offsetof(batchParamRec, VYQ_TIMEOUT_WAITING_QND_START),
     PK_INT, PR_INTEGER, num(-1)},
    {"MAX_CONCURRENT_QUERY", offsetof(batchParamRec, MAX_CONCURRENT_QUERY), PK_INT, PR_INTEGER,
     KEEP},
    {"CLEAN_PERIOD_DONE", offsetof(batchParamRec, CLEAN_PERIOD_DONE), PK_INT, PR_INTEGER, KEEP},
    {"POWER_SUSPEND_TIMEOUT", offsetof(batchParamRec, POWER_SUSPEND_TIMEOUT), PK_INT, PR_INTEGER,
     KEEP},
    {"REMOVE_HUNG_JOBS_FOR_STR", offsetof(batchParamRec, REMOVE_HUNG_JOBS_FOR_STR), PK_TEXT,
     PR_TEXT, noText()},
    {"POWER_STATUS_LOG_MAX", offsetof(batchParamRec, POWER_STATUS_LOG_MAX), PK_INT, PR_INTEGER,
     KEEP},
    {"POWER_ON_WAIT", offsetof(batchParamRec, POWER_ON_WAIT), PK_INT, PR_INTEGER, KEEP},
    {"POWER_SUSPEND_CMD", offsetof(batchParamRec, POWER_SUSPEND_CMD), PK_TEXT, PR_TEXT, KEEP},
    {"POWER_RESUME_CMD", offsetof(batchParamRec, POWER_RESUME_CMD), PK_TEXT, PR_TEXT, KEEP},
    {"POWER_RESET_CMD", offsetof(batchParamRec, POWER_RESET_CMD), PK_TEXT, PR_TEXT, KEEP},
    {"MAX_JOB_PREEMPT_RESET", offsetof(batchParamRec, MAX_JOB_PREEMPT_RESET), PK_INT, PR_INTEGER,
     num(1)},
    {"SECURE_JOB_INFO_LEVEL", offsetof(batchParamRec, SECURE_JOB_INFO_LEVEL), PK_INT, PR_INTEGER,
     num(0)},
    {"ENABLE_JOB_INFO_BY_ADMIN_ROLE", offsetof(batchParamRec, ENABLE_JOB_INFO_BY_ADMIN_ROLE),
     PK_INT, PR_INTEGER, num(0)},
    {"SECURE_INFODIR_USER_ACCESS", offsetof(batchParamRec, SECURE_INFODIR_USER_ACCESS), PK_INT,
     PR_INTEGER, KEEP},
    {"PERFORMANCE_THRESHOLD_FILE", offsetof(batchParamRec, PERFORMANCE_THRESHOLD_FILE), PK_TEXT,
     PR_TEXT, noText()},
    {"ORPHAN_JOB_TERM_GRACE_PERIOD", offsetof(batchParamRec, ORPHAN_JOB_TERM_GRACE_PERIOD), PK_INT,
     PR_INTEGER, KEEP},
    {"LOCAL_MAX_PREEXEC_RETRY_ACTION", offsetof(batchParamRec, LOCAL_MAX_PREEXEC_RETRY_ACTION),
     PK_INT, PR_INTEGER, num(-1)},
    {"VRX_UPDATE_SUMMARY_INTERVAL", offsetof(batchParamRec, VRX_UPDATE_SUMMARY_INTERVAL), PK_INT,
     PR_INTEGER, num(-1)},
    {"VYQ_HOST_DEFRAG_MAX_CONCURRENT_NUM_JOBS",
     offsetof(batchParamRec, VYQ_HOST_DEFRAG_MAX_CONCURRENT_NUM_JOBS), PK_INT, PR_INTEGER, num(-1)},
    {"VYQ_HOST_DEFRAG_ACCT_DISABLE", offsetof(batchParamRec, VYQ_HOST_DEFRAG_ACCT_DISABLE), PK_INT,
     PR_INTEGER, KEEP},
    {"ADAPTIVE_CHUNKING", offsetof(batchParamRec, ADAPTIVE_CHUNKING), PK_INT, PR_INTEGER, num(-1)},
    {"QLK_SORT_BY_SUBMIT_TIME", offsetof(batchParamRec, QLK_SORT_BY_SUBMIT_TIME), PK_INT,
     PR_INTEGER, num(0)},
    {"ESTIMATOR_MAX_TIME_PREDICTION", offsetof(batchParamRec, ESTIMATOR_MAX_TIME_PREDICTION),
     PK_INT, PR_INTEGER, num(10080)},
    {"ESTIMATOR_MAX_JOBS_PREDICTION", offsetof(batchParamRec, ESTIMATOR_MAX_JOBS_PREDICTION),
     PK_INT, PR_INTEGER, num(1000)},
    {"ESTIMATOR_MAX_RUNTIME_PREDICTION", offsetof(batchParamRec, ESTIMATOR_MAX_RUNTIME_PREDICTION),
     PK_INT, PR_INTEGER, num(30)},
    {"ESTIMATOR_SIM_MAX_STEP_TIME", offsetof(batchParamRec, ESTIMATOR_SIM_MAX_STEP_TIME), PK_INT,
     PR_INTEGER, num(0)},
    {"ESTIMATOR_MAX_JOBS_PER_REPORT", offsetof(batchParamRec, ESTIMATOR_MAX_JOBS_PER_REPORT),
     PK_INT, PR_INTEGER, num(200)},
    {"ESTIMATOR_REPORT_INTERVAL", offsetof(batchParamRec, ESTIMATOR_REPORT_INTERVAL), PK_INT,
     PR_INTEGER, num(5)},
    {"ESTIMATOR_SIM_ROUND_UP_TIME", offsetof(batchParamRec, ESTIMATOR_SIM_ROUND_UP_TIME), PK_INT,
     PR_INTEGER, num(0)},
    {"ESTIMATOR_SIM_START_INTERVAL", offsetof(batchParamRec, ESTIMATOR_SIM_START_INTERVAL), PK_INT,
     PR_INTEGER, num(30)},
    {"ELIGIBLE_PENDINFO_SNAPSHOT_INTERVAL",
     offsetof(batchParamRec, ELIGIBLE_PENDINFO_SNAPSHOT_INTERVAL), PK_INT, PR_INTEGER, num(5)},
    {"TRACK_ELIGIBLE_PENDINFO", offsetof(batchParamRec, TRACK_ELIGIBLE_PENDINFO), PK_INT,
     PR_INTEGER, num(0)},
    {"ESTIMATOR_CPUS", offsetof(batchParamRec, ESTIMATOR_CPUS), PK_TEXT, PR_TEXT, noText()},
    {"JOB_INFO_MEMORY_CACHE_SIZE", offsetof(batchParamRec, JOB_INFO_MEMORY_CACHE_SIZE), PK_INT64,
     PR_SCAN64, num(1073741824)},
    {"JOB_INFO_EVENT_DUMP_INTERVAL", offsetof(batchParamRec, JOB_INFO_EVENT_DUMP_INTERVAL), PK_INT,
     PR_SCAN_INT, num(15)},
    {"RELAX_JOB_DISPATCH_ORDER", offsetof(batchParamRec, RELAX_JOB_DISPATCH_ORDER), PK_INT,
     PR_INTEGER, num(0)},
    {"MIN_ALLOC_REUSE_TIME", offsetof(batchParamRec, MIN_ALLOC_REUSE_TIME), PK_INT, PR_INTEGER,
     num(-1)},
    {"MAX_ALLOC_REUSE_TIME", offsetof(batchParamRec, MAX_ALLOC_REUSE_TIME), PK_INT, PR_INTEGER,
     num(-1)},
    {"RESIZABLE_JOBS_CMPND_RESREQ", offsetof(batchParamRec, RESIZABLE_JOBS_CMPND_RESREQ), PK_INT,
     PR_INTEGER, num(0)},
    {"JOB_ARRAY_EVENTS_COMBINE", offsetof(batchParamRec, JOB_ARRAY_EVENTS_COMBINE), PK_INT,
     PR_INTEGER, num(0)},
    {"MAX_JOB_RESERVED", offsetof(batchParamRec, MAX_JOB_RESERVED), PK_INT, PR_INTEGER,
     num(2147483647)},
    {"EVALUATE_JOB_DEPENDENCY_TIMEOUT", offsetof(batchParamRec, EVALUATE_JOB_DEPENDENCY_TIMEOUT),
     PK_INT, PR_INTEGER, num(0)},
    {"DEFAULT_VQAWAIT_TIMEOUT", offsetof(batchParamRec, DEFAULT_VQAWAIT_TIMEOUT), PK_INT,
     PR_INTEGER, num(0)},
    {"EVALUATE_WAIT_CONDITION_TIMEOUT", offsetof(batchParamRec, EVALUATE_WAIT_CONDITION_TIMEOUT),
     PK_INT, PR_INTEGER, num(0)},
    {"FWD_JOB_FACTOR", offsetof(batchParamRec, FWD_JOB_FACTOR), PK_FLOAT, PR_FLOAT, real(0.0f)},
    {"XWARDEN_TRIGGER_INTERVAL", offsetof(batchParamRec, XWARDEN_TRIGGER_INTERVAL), PK_INT,
     PR_INTEGER, num(0)},
    {"PERSIST_LIVE_CONF", offsetof(batchParamRec, PERSIST_LIVE_CONF), PK_INT, PR_INTEGER, num(1)},
    {"ALLOCATION_PLANNER", offsetof(batchParamRec, ALLOCATION_PLANNER), PK_INT, PR_INTEGER, num(0)},
    {"ALLOC_PLANNER_WINDOW", offsetof(batchParamRec, ALLOC_PLANNER_WINDOW), PK_INT, PR_INTEGER,
     num(-1)},
    {"ALLOC_PLANNER_MAX_TIME", offsetof(batchParamRec, ALLOC_PLANNER_MAX_TIME), PK_INT, PR_INTEGER,
     num(-1)},
    {"ENABLE_RESERVE", offsetof(batchParamRec, ENABLE_RESERVE), PK_INT, PR_INTEGER, num(0)},
    {"PLAN_DELAY", offsetof(batchParamRec, PLAN_DELAY), PK_INT, PR_INTEGER, num(-1)},
    {"PLAN_MAX_JOBS", offsetof(batchParamRec, PLAN_MAX_JOBS), PK_INT, PR_INTEGER, num(-1)},
    {"ESTIMATED_RUNTIME", offsetof(batchParamRec, ESTIMATED_RUNTIME), PK_INT, PR_INTEGER, num(-1)},
    {"HOSTSPEC_ESTIMATED_RUNTIME", offsetof(batchParamRec, HOSTSPEC_ESTIMATED_RUNTIME), PK_TEXT,
     PR_TEXT, noText()},
    {"RC_MAX_REQUESTS", offsetof(batchParamRec, RC_MAX_REQUESTS), PK_INT, PR_INTEGER, num(300)},
    {"PLAN_RSCHED_TIME", offsetof(batchParamRec, PLAN_RSCHED_TIME), PK_INT, PR_INTEGER,
     num(2147483647)},
    {"ENFORCE_SECURE_PATH", offsetof(batchParamRec, ENFORCE_SECURE_PATH), PK_INT, PR_INTEGER,
     num(0)},
    {"AR_RUNLIMIT_CHECK", offsetof(batchParamRec, AR_RUNLIMIT_CHECK), PK_INT, PR_INTEGER, num(0)},
    {"AR_AVAILABLE_STATUS", offsetof(batchParamRec, AR_AVAILABLE_STATUS), PK_TEXT, PR_TEXT,
     noText()},
    {"AR_ACCESS_CHECK", offsetof(batchParamRec, AR_ACCESS_CHECK), PK_INT, PR_INTEGER, num(1)},
    {"KILL_JOBS_OVER_RUNLIMIT_INTERVAL", offsetof(batchParamRec, KILL_JOBS_OVER_RUNLIMIT_INTERVAL),
     PK_INT, PR_INTEGER, num(-1)},
    {"KILL_JOBS_OVER_RUNLIMIT_WAITTIME", offsetof(batchParamRec, KILL_JOBS_OVER_RUNLIMIT_WAITTIME),
     PK_INT, PR_INTEGER, num(-1)},
    {"GPU_RUN_TIME_FACTOR", offsetof(batchParamRec, GPU_RUN_TIME_FACTOR), PK_FLOAT, PR_FLOAT,
     real(-1.0f)},
    {"ENABLE_GPU_HIST_RUN_TIME", offsetof(batchParamRec, ENABLE_GPU_HIST_RUN_TIME), PK_INT,
     PR_INTEGER, num(-1)},
    {"QHX_VALID_SMT", offsetof(batchParamRec, validSmtList), PK_INT_LIST, PR_INT_LIST, emptyList()},
    {"DOCKER_IMAGE_AFFINITY", offsetof(batchParamRec, DOCKER_IMAGE_AFFINITY), PK_INT, PR_INTEGER,
     num(0)},
    {"GPU_REQ_MERGE", offsetof(batchParamRec, GPU_REQ_MERGE), PK_INT, PR_INTEGER, KEEP},
    {"SHARE_HOSTS_FOR_COMPOUND_RESREQ", offsetof(batchParamRec, SHARE_HOSTS_FOR_COMPOUND_RESREQ),
     PK_INT, PR_INTEGER, num(0)},
    {"KB_RECV_TIMEOUT", offsetof(batchParamRec, KB_RECV_TIMEOUT), PK_INT, PR_INTEGER, num(20)},
    {"ATTR_MAX_NUM", offsetof(batchParamRec, ATTR_MAX_NUM), PK_INT, PR_INTEGER, num(0)},
    {"ATTR_TTL", offsetof(batchParamRec, ATTR_TTL), PK_INT, PR_INTEGER, num(0)},
    {"ATTR_CREATE_USERS", offsetof(batchParamRec, ATTR_CREATE_USERS), PK_TEXT, PR_TEXT, noText()},
    {"SAME_JOB_AFFINITY", offsetof(batchParamRec, SAME_JOB_AFFINITY), PK_INT, PR_INTEGER, num(0)},
    {"SIMPLIFIED_GUARANTEE", offsetof(batchParamRec, SIMPLIFIED_GUARANTEE), PK_INT, PR_INTEGER,
     num(0)},
    {"RSV_PREFER_GPU_HOSTS", offsetof(batchParamRec, RSV_PREFER_GPU_HOSTS), PK_INT, PR_INTEGER,
     KEEP},
    {"RELAX_JOB_DISPATCH_ORDER_SHARE", offsetof(batchParamRec, RELAX_JOB_DISPATCH_ORDER_SHARE),
     PK_INT, PR_INTEGER, num(0)},
    {"ROUNDUP_DIGITS", offsetof(batchParamRec, ROUNDUP_DIGITS), PK_TEXT, PR_TEXT, noText()},
    {"JOB_DISPATCH_PACK_SIZE", offsetof(batchParamRec, JOB_DISPATCH_PACK_SIZE), PK_INT, PR_INTEGER,
     num(300)},
    {"MAX_JOB_SCHEDULING_INTERVAL", offsetof(batchParamRec, MAX_JOB_SCHEDULING_INTERVAL), PK_INT,
     PR_INTEGER, num(45)},
    {"RESCHED_UPON_QHX_SETUP_ERROR", offsetof(batchParamRec, RESCHED_UPON_QHX_SETUP_ERROR), PK_TEXT,
     PR_TEXT, noText()},
    {"GLOBAL_LIMITS", offsetof(batchParamRec, GLOBAL_LIMITS), PK_INT, PR_INTEGER, KEEP},
    {"DEFAULT_RC_ACCOUNT_PER_PROJECT", offsetof(batchParamRec, DEFAULT_RC_ACCOUNT_PER_PROJECT),
     PK_INT, PR_INTEGER, num(0)},
    {"ENABLE_RC_ACCOUNT_REQUEST_BY_USER",
     offsetof(batchParamRec, ENABLE_RC_ACCOUNT_REQUEST_BY_USER), PK_INT, PR_INTEGER, num(0)},
    {"SCH_QRD_TIMEOUT", offsetof(batchParamRec, SCH_QRD_TIMEOUT), PK_INT, PR_INTEGER, num(1)},
    {"MAX_IDLE_JOBS_REPORT", offsetof(batchParamRec, MAX_IDLE_JOBS_REPORT), PK_INT, PR_INTEGER,
     num(2147483647)},
};
// A row added to or dropped from the table without changing BATCH_PARAM_KEY_COUNT stops the build
// here. The count is also the upper bound in batchParamKeyAt, so the two must agree. The check
// sees only the number of rows: a misspelled or doubled keyword, or an offset that belongs to
// another member, passes it.
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == BATCH_PARAM_KEY_COUNT);

// The keywords in the order of the list a sender writes, with the value of a
// text member that holds no text.
struct listKeyword {
    // Has to match a keyword of kKeys letter for letter. The compiler doesn't check this. A name
    // without a row there makes findBatchParamKey return null, and then convertParamInfoToPKVPs
    // fails for the whole list and not just for this entry.
    const char *keyword;
    // Used for PK_TEXT members whose pointer is null; the other kinds ignore it. It must not be
    // null itself, because valueText builds a std::string from it. Most rows send an empty text,
    // while DEFAULT_RESREQ_ORDER sends "r15s:pg".
    const char *ifNoText;
};
// This order differs from the member order of kKeys: the list begins with DEFAULT_SLA_VELOCITY,
// the other table with LOCAL_MAX_PREEXEC_RETRY. An index is therefore good for one table only, and
// the way from a row here to its member goes through the keyword. A new parameter needs a row in
// both tables, and the position of its row here decides where the sender's list carries it.
const listKeyword kListOrder[] = {
    {"DEFAULT_SLA_VELOCITY", ""},
    {"NEWJOB_REFRESH", ""},
    {"JOB_RUNLIMIT_RATIO", ""},
    {"JOB_INCLUDE_POSTPROC", ""},
    {"JOB_POSTPROC_TIMEOUT", ""},
    {"DEFAULT_JOBGROUP", ""},
    {"SPRUN_UPDATE_SUMMARY_INTERVAL", ""},
    {"SPRUN_UPDATE_SUMMARY_BY_TASK", ""},
    {"SPRUN_REQUEUE_LIMIT", ""},
    {"SPRUN_RETRY_LIMIT", ""},
    {"SPRUN_MAX_TASKS", ""},
    {"SPRUN_MAX_RUNTIME", ""},
    {"SPRUN_ACCT_DIR", ""},
    {"PREEMPT_JOBTYPE", ""},
    {"MAX_JOB_PREEMPT", ""},
    {"MAX_JOB_REQUEUE", ""},
    {"NO_PREEMPT_RUN_TIME_PERCENT", ""},
    {"NO_PREEMPT_FINISH_TIME_PERCENT", ""},
    {"JOB_GROUP_CLEAN", ""},
    {"SLOT_RESERVE_JLU_QLIMIT", ""},
    {"THRESHOLD_JOBS_DISPATCHED_PER_SESSION", ""},
    {"USE_SUSP_SLOTS", ""},
    {"EXPIRED_TIME", ""},
    {"MAX_EVENT_STREAM_FILE_NUMBER", ""},
    {"LOCAL_MAX_PREEXEC_RETRY", ""},
    {"LOCAL_MAX_PREEXEC_RETRY_ACTION", ""},
    {"ENABLE_HOST_INTERSECTION", ""},
    {"ENFORCE_ONE_UG_LIMITS", ""},
    {"COMPUTE_UNIT_TYPES", ""},
    {"FAIRSHARE_ADJUSTMENT_FACTOR", ""},
    {"PRIVILEGED_USER_FORCE_VQTERM", ""},
    {"ZJQ_STOP_ASKING_LICENSES_TO_QWZ", ""},
    {"QLK_SCHEDULING_ENHANCE", ""},
    {"QLK_UPDATE_INTERVAL", ""},
    {"SIM_CPU_FACTOR", ""},
    {"EXTEND_JOB_EXCEPTION_NOTIFY", ""},
    {"PREEXEC_EXCLUDE_HOST_EXIT_VALUES", ""},
    {"RUN_TIME_DECAY", ""},
    {"NO_PREEMPT_INTERVAL", ""},
    {"MAX_TOTAL_TIME_PREEMPT", ""},
    {"STRICT_UG_CONTROL", ""},
    {"DEFAULT_USER_GROUP", ""},
    {"ENFORCE_UG_TREE", ""},
    {"ADVRSV_USER_LIMIT", ""},
    {"ALLOW_EVENT_TYPE", ""},
    {"RUNTIME_LOG_INTERVAL", ""},
    {"GROUP_PEND_JOBS_BY", ""},
    {"PENDING_REASONS_EXCLUDE", ""},
    {"PENDING_TIME_RANKING", ""},
    {"INCLUDE_DETAIL_REASONS", ""},
    {"PREEMPT_DELAY", ""},
    {"JOB_PREPROC_TIMEOUT", ""},
    {"PENDING_REASONS_TMP_DIR", ""},
    {"REMOVE_HUNG_JOBS_FOR", ""},
    {"QKW_RES_RATIO", ""},
    {"QKW_RES_UPDATE_INTERVAL", ""},
    {"DEP_JOBS_EVAL", ""},
    {"FWD_PEND_JOB_FACTOR", ""},
    {"SCHEDULER_THREADS", ""},
    {"VQSHOW_RES_REQ_DISPLAY", ""},
    {"JOB_SWITCH2_EVENT", ""},
    {"QLK_RESOURCE_MATCHING_CRITERIA", ""},
    {"XMEMBERS_UPDATE_INTERVAL", ""},
    {"XMEMBERS_UPDATE_INTERVAL_UNIT", ""},
    {"ENABLE_DIAGNOSE", ""},
    {"DIAGNOSE_LOGDIR", ""},
    {"SCHED_PER_JOB_SORT", ""},
    {"DEFAULT_JOB_CWD", ""},
    {"JOB_CWD_TTL", ""},
    {"VYQ_VMJOB_MEM_REQ", ""},
    {"VYQ_JOB_DISPATCH_RETRY_NUM", ""},
    {"VYQ_JOBVM_RESTORE_DELAY_TIME", ""},
    {"VYQ_VM_MEMSIZE_STEP", ""},
    {"VYQ_PERMIT_ALTERNATIVE_RESREQ", ""},
    {"DEFAULT_JOB_OUTDIR", ""},
    {"VQMOVE_MODIFY_RUSAGE", ""},
    {"RESIZABLE_JOBS", ""},
    {"ZAN_SLOTBASED_VELOCITY_SLA", ""},
    {"RELEASE_MEM_FOR_SUSP_JOBS", ""},
    {"STRIPING_WITH_MINIMUM_NETWORK", ""},
    {"MAX_PROTOCOL_INSTANCES", ""},
    {"JOB_DISTRIBUTE_ON_HOST", ""},
    {"DEFAULT_RESREQ_ORDER", "r15s:pg"},
    {"VYQ_TIMEOUT_WAITING_QND_START", ""},
    {"MAX_CONCURRENT_QUERY", ""},
    {"CLEAN_PERIOD_DONE", ""},
    {"POWER_SUSPEND_TIMEOUT", ""},
    {"REMOVE_HUNG_JOBS_FOR_STR", ""},
    {"POWER_STATUS_LOG_MAX", ""},
    {"POWER_ON_WAIT", ""},
    {"POWER_SUSPEND_CMD", ""},
    {"POWER_RESUME_CMD", ""},
    {"POWER_RESET_CMD", ""},
    {"SECURE_JOB_INFO_LEVEL", ""},
    {"ENABLE_JOB_INFO_BY_ADMIN_ROLE", ""},
    {"SECURE_INFODIR_USER_ACCESS", ""},
    {"MAX_JOB_PREEMPT_RESET", ""},
    {"PERFORMANCE_THRESHOLD_FILE", ""},
    {"ORPHAN_JOB_TERM_GRACE_PERIOD", ""},
    {"VRX_UPDATE_SUMMARY_INTERVAL", ""},
    {"VYQ_HOST_DEFRAG_MAX_CONCURRENT_NUM_JOBS", ""},
    {"VYQ_HOST_DEFRAG_ACCT_DISABLE", ""},
    {"ADAPTIVE_CHUNKING", ""},
    {"ESTIMATOR_MAX_TIME_PREDICTION", ""},
    {"ESTIMATOR_MAX_JOBS_PREDICTION", ""},
    {"ESTIMATOR_MAX_JOBS_PER_REPORT", ""},
    {"ESTIMATOR_REPORT_INTERVAL", ""},
    {"ESTIMATOR_SIM_MAX_STEP_TIME", ""},
    {"ESTIMATOR_SIM_ROUND_UP_TIME", ""},
    {"ESTIMATOR_SIM_START_INTERVAL", ""},
    {"TRACK_ELIGIBLE_PENDINFO", ""},
    {"ELIGIBLE_PENDINFO_SNAPSHOT_INTERVAL", ""},
    {"ESTIMATOR_MAX_RUNTIME_PREDICTION", ""},
    {"ESTIMATOR_CPUS", ""},
    {"JOB_INFO_MEMORY_CACHE_SIZE", ""},
    {"JOB_INFO_EVENT_DUMP_INTERVAL", ""},
    {"RELAX_JOB_DISPATCH_ORDER", ""},
    {"MIN_ALLOC_REUSE_TIME", ""},
    {"MAX_ALLOC_REUSE_TIME", ""},
    {"RESIZABLE_JOBS_CMPND_RESREQ", ""},
    {"QLK_SORT_BY_SUBMIT_TIME", ""},
    {"JOB_ARRAY_EVENTS_COMBINE", ""},
    {"MAX_JOB_RESERVED", ""},
    {"EVALUATE_JOB_DEPENDENCY_TIMEOUT", ""},
    {"DEFAULT_VQAWAIT_TIMEOUT", ""},
    {"EVALUATE_WAIT_CONDITION_TIMEOUT", ""},
    {"MAX_PEND_SLOTS", ""},
    {"VQLIVE_DUPLICATE_UNIX_UG", ""},
    {"FWD_JOB_FACTOR", ""},
    {"XWARDEN_TRIGGER_INTERVAL", ""},
    {"PERSIST_LIVE_CONF", ""},
    {"ALLOCATION_PLANNER", ""},
    {"ALLOC_PLANNER_WINDOW", ""},
    {"ALLOC_PLANNER_MAX_TIME", ""},
    {"ENABLE_RESERVE", ""},
    {"PLAN_DELAY", ""},
    {"PLAN_MAX_JOBS", ""},
    {"ESTIMATED_RUNTIME", ""},
    {"HOSTSPEC_ESTIMATED_RUNTIME", ""},
    {"RC_MAX_REQUESTS", ""},
    {"PLAN_RSCHED_TIME", ""},
    {"ENFORCE_SECURE_PATH", ""},
    {"AR_RUNLIMIT_CHECK", ""},
    {"AR_AVAILABLE_STATUS", ""},
    {"AR_ACCESS_CHECK", ""},
    {"KILL_JOBS_OVER_RUNLIMIT_INTERVAL", ""},
    {"KILL_JOBS_OVER_RUNLIMIT_WAITTIME", ""},
    {"GPU_RUN_TIME_FACTOR", ""},
    {"ENABLE_GPU_HIST_RUN_TIME", ""},
    {"GPU_REQ_MERGE", ""},
    {"QHX_VALID_SMT", ""},
    {"DOCKER_IMAGE_AFFINITY", ""},
    {"SHARE_HOSTS_FOR_COMPOUND_RESREQ", ""},
    {"KB_RECV_TIMEOUT", ""},
    {"SIMPLIFIED_GUARANTEE", ""},
    {"RSV_PREFER_GPU_HOSTS", ""},
    {"ATTR_MAX_NUM", ""},
    {"ATTR_TTL", ""},
    {"ATTR_CREATE_USERS", ""},
    {"SAME_JOB_AFFINITY", ""},
    {"RELAX_JOB_DISPATCH_ORDER_SHARE", ""},
    {"ROUNDUP_DIGITS", ""},
    {"JOB_DISPATCH_PACK_SIZE", ""},
    {"MAX_JOB_SCHEDULING_INTERVAL", ""},
    {"RESCHED_UPON_QHX_SETUP_ERROR", ""},
    {"GLOBAL_LIMITS", ""},
    {"SCH_QRD_TIMEOUT", ""},
    {"DEFAULT_RC_ACCOUNT_PER_PROJECT", ""},
    {"ENABLE_RC_ACCOUNT_REQUEST_BY_USER", ""},
    {"MAX_IDLE_JOBS_REPORT", ""},
};
// Together with the check on kKeys this keeps both tables at the same length.
// convertParamInfoToPKVPs allocates BATCH_PARAM_KEY_COUNT entries and reads as many rows from
// here, so a shorter table would be read past its end. A keyword listed twice in place of another
// is not noticed.
static_assert(sizeof(kListOrder) / sizeof(kListOrder[0]) == BATCH_PARAM_KEY_COUNT);

// Null stands for std::malloc. The pointer is shared by all conversions in the process and is read
// again for each block, so changing it during a conversion would give one list blocks from two
// allocators.
batchParamAllocFn gAlloc = nullptr;

// The blocks that end up in a list come from here: the time stamp, the entry array and each key
// and value. Memory that a list is to own should be obtained the same way, so that a replaced
// allocator sees all of it.
void *allocate(std::size_t size) {
    return gAlloc != nullptr ? gAlloc(size) : std::malloc(size);
}

// Works from the size of the view, so the source needs no terminator. An empty text still gives a
// block of one byte holding the terminator. Null therefore always means that memory ran out, and
// the callers can test for it without mistaking an empty value for a failure.
char *copyText(std::string_view text) {
    char *copy = static_cast<char *>(allocate(text.size() + 1));
    if (copy != nullptr) {
        std::memcpy(copy, text.data(), text.size());
        // The view's size doesn't count a terminator, so it is written by hand into the extra byte
        // requested above. For "ab" three bytes are allocated and index 2 receives it.
        copy[text.size()] = '\0';
    }
    return copy;
}

// Reads a member through its byte offset, which lets one table describe members of different
// types. Nothing checks T against the member: the kind in the table row has to name the member's
// real type, or the bytes are read as something else.
template <class T>
const T &field(const batchParamRec *rec, std::size_t offset) {
    // The step through const char * makes the addition count bytes, as offsetof does. Adding the
    // offset to the record pointer directly would move by whole records.
    return *reinterpret_cast<const T *>(reinterpret_cast<const char *>(rec) + offset);
}

// The value text of a row's member.
std::string valueText(const batchParamRec *rec, const batchParamKey &key, const char *ifNoText) {
    // Large enough for each number format below. An int needs at most 11 characters and a 64-bit
    // integer 20. The largest float printed with %f takes 39 digits, a point and 6 decimals, which
    // with a sign makes 47 characters and the terminator.
    char buf[64];
    // The kind selects both the type used to read the member and the format of its text. A new
    // kind needs a case here; without one it falls through to the empty string at the end and no
    // error is reported.
    switch (key.kind) {
        case PK_INT:
            std::snprintf(buf, sizeof buf, "%d", field<int>(rec, key.offset));
            return buf;
        case PK_INT64:
            // The cast makes the argument fit %lld on platforms where std::int64_t is long as well
            // as on those where it is long long. A value of 1073741824 is sent as those ten
            // digits.
            std::snprintf(buf, sizeof buf, "%lld",
                          static_cast<long long>(field<std::int64_t>(rec, key.offset)));
            return buf;
        case PK_FLOAT:
            // %f writes six decimals, so 0.5 becomes "0.500000" and -1 becomes "-1.000000". Finer
            // digits are rounded away, and a factor of 0.0000001 is sent as "0.000000". The
            // decimal point follows the current locale of the process.
            std::snprintf(buf, sizeof buf, "%f",
                          static_cast<double>(field<float>(rec, key.offset)));
            return buf;
        case PK_TEXT: {
            // The member is itself a pointer, so the offset leads to a char * and not to the
            // characters.
            const char *text = field<char *>(rec, key.offset);
            // Only a null pointer takes the replacement; a member that points to an empty string
            // is sent empty. For DEFAULT_RESREQ_ORDER null gives "r15s:pg" and "" gives "". Either
            // way the characters are copied into the returned string, so the result doesn't depend
            // on the record afterwards.
            return text != nullptr ? text : ifNoText;
        }
        // The list needs a count besides its pointer, and a table row has room for one offset
        // only. This case therefore reads validSmtList and validSmtCount by name and ignores
        // key.offset. A second parameter of this kind would send the same numbers until the case
        // is extended.
        case PK_INT_LIST: {
            std::string joined;
            const int *values = rec->validSmtList;
            // A null array or a count of zero or less skips the loop and gives an empty text. The
            // null test stands first so that a count without an array is never followed.
            for (int i = 0; values != nullptr && i < rec->validSmtCount; ++i) {
                // The blank goes before each number but the first, which leaves none at either
                // end: the values 1, 2 and 4 become "1 2 4".
                if (i > 0)
                    joined += ' ';
                joined += std::to_string(values[i]);
            }
            return joined;
        }
    }
    // Reached for a kind without a case above. The empty string is copied like any other value, so
    // the entry is sent with an empty value.
    return {};
}

}  // namespace

// The match is exact and depends on case. The result points into the constant table, so it stays
// valid for the life of the program and must not be freed. Null stands for a null keyword as well
// as for an unknown one.
const batchParamKey *findBatchParamKey(const char *keyword) {
    if (keyword == nullptr)
        return nullptr;
    // A plain walk from the first row, so the cost grows with the position of the keyword.
    // convertParamInfoToPKVPs comes through here once per keyword, which makes the work of one
    // conversion grow with the square of the table size. If a keyword stood in two rows, the first
    // would win.
    for (const batchParamKey &key : kKeys) {
        if (std::strcmp(key.keyword, keyword) == 0)
            return &key;
    }
    return nullptr;
}

// Counts in member order, the order of kKeys. Index 0 is LOCAL_MAX_PREEXEC_RETRY here but
// DEFAULT_SLA_VELOCITY in batchParamListKeyword, so an index must not be carried from one function
// to the other.
const batchParamKey *batchParamKeyAt(int i) {
    // An index outside the table gives null, so a caller can count up from 0 until null comes back
    // without knowing the number of rows.
    return i >= 0 && i < BATCH_PARAM_KEY_COUNT ? &kKeys[i] : nullptr;
}

// Gives the keyword at a position of the sender's list, that is, the key that entry i of a
// converted list carries. To reach the row that describes its member, pass the result to
// findBatchParamKey.
const char *batchParamListKeyword(int i) {
    // The same bounds as in batchParamKeyAt hold here, because both tables are checked at build
    // time against the same count.
    return i >= 0 && i < BATCH_PARAM_KEY_COUNT ? kListOrder[i].keyword : nullptr;
}

// Replaces the allocator for later conversions and hands back the one before it, so a caller can
// put it back when done. The returned pointer is null when std::malloc was in use, and passing
// null selects std::malloc again.
batchParamAllocFn setBatchParamAlloc_(batchParamAllocFn fn) {
    // The old pointer has to be saved before the next line overwrites it, or there would be
    // nothing to restore.
    batchParamAllocFn old = gAlloc;
    gAlloc = fn;
    return old;
}

// Returns 1 with a full list, or 0 with zjqerrno set. The list receives copies of all texts, so it
// doesn't depend on the record once this returns. The order of the steps matters on failure: the
// time stamp is made first, then the entry array, then the keys and values, and what is left in
// the list depends on the step that failed.
int convertParamInfoToPKVPs(const batchParamRec *rec, PKVPs *list) {
    if (rec == nullptr || list == nullptr) {
        // With bad arguments the list is not touched, so whatever it held before the call is still
        // there.
        zjqerrno = ZJQE_BAD_ARG;
        return 0;
    }
    // The old pointers are overwritten and not freed, so a list that still owns memory has to be
    // released before it is passed in. Clearing comes before the first allocation so that an early
    // failure leaves a count of 0 and null pointers instead of stray values.
    list->count = 0;
    list->text = nullptr;
    list->entries = nullptr;
    char stamp[32];
    // The stamp is the local time in the fixed form of ctime_r, for example "Thu Jan  1 00:00:00
    // 1970", and it includes the newline at the end. That form needs 26 bytes with its terminator,
    // so 32 are enough for it.
    const std::time_t now = std::time(nullptr);
    if (ctime_r(&now, stamp) == nullptr)
        stamp[0] = '\0';
    // If the time could not be formatted, this copies an empty text. The conversion goes on, since
    // a missing stamp is not treated as an error.
    list->text = copyText(stamp);
    // Nothing has been allocated at this point, so the list goes back empty and there is nothing
    // to release.
    if (list->text == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return 0;
    }
    // The array is sized by the shared count and not by what the record holds: each keyword gets
    // an entry, including those whose member has no text.
    const std::size_t bytes = sizeof(PKVP) * BATCH_PARAM_KEY_COUNT;
    list->entries = static_cast<PKVP *>(allocate(bytes));
    if (list->entries == nullptr) {
        // The time stamp stays in the list; the caller releases it.
        zjqerrno = ZJQE_NO_MEM;
        return 0;
    }
    // The allocator may return memory with old contents. Zeroing makes each key and value null
    // until its turn comes, so a cleanup halfway through the loop can tell filled entries from
    // unfilled ones.
    std::memset(list->entries, 0, bytes);
    // The count is set to the full number before any entry is filled, and only after the array has
    // been zeroed. Setting it earlier would announce entries that don't exist if the array could
    // not be allocated. Raising it one by one would be a different contract for the cleanup below.
    list->count = BATCH_PARAM_KEY_COUNT;
    // Entry i comes from row i of kListOrder, so the list always has the same keywords in the same
    // places, whatever the record contains.
    for (int i = 0; i < BATCH_PARAM_KEY_COUNT; ++i) {
        const listKeyword &row = kListOrder[i];
        // The row here holds only a name and a replacement text; the offset and kind needed to
        // read the member are in kKeys and are found through that name.
        const batchParamKey *key = findBatchParamKey(row.keyword);
        PKVP &entry = list->entries[i];
        // The keyword is copied although it is a constant, so that the list owns its keys in the
        // same way as its values and no entry points into the table.
        entry.key = copyText(row.keyword);
        // The temporary string from valueText lives until the end of this statement, long enough
        // for copyText to duplicate it. A keyword without a row in kKeys gives a null value and so
        // takes the same failing path as a lack of memory.
        entry.value = key != nullptr ? copyText(valueText(rec, *key, row.ifNoText)) : nullptr;
        // A list with a missing key or value cannot be sent: report it here
        // instead of leaving the encoder to fail on it later.
        if (entry.key == nullptr || entry.value == nullptr) {
            // From here on a partly filled list is given up as a whole, including the time stamp,
            // unlike the failure of the entry array above. The error number is set after the
            // release, so nothing done during the cleanup can replace it.
            freePKVPs(list);
            zjqerrno = ZJQE_NO_MEM;
            return 0;
        }
    }
    // Reached only when each entry has both a key and a value, so an encoder needn't expect null
    // texts in a list from a successful call.
    return 1;
}
