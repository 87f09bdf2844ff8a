// The queue keyword table and the message frame of the Queue section blocks.
#include "batchlib/conf/queue_section.h"

#include <cstdarg>
#include <string>

#include "baselib/conf/section.h"
#include "baselib/runtime/log.h"
#include "batchlib/conf/section_messages.h"
#include "batchlib/records/zjq_errno.h"

// Ties each queue keyword to a fixed position and gives the keyword blocks one way to read values
// and report problems. The names stand in the order of QueueKeyIndex, and the lookups add that
// index to the number of load-index columns, so a name added, removed or moved here needs the same
// change in the enum. A surplus name stops compilation, but a missing one only leaves a null
// pointer at the end. The logging functions put do_Queues in front of each message, whichever
// block calls them.
const char *const kQueueKeyNames[QK_COUNT] = {
    "QUEUE_NAME",
    "PRIORITY",
    "NICE",
    "UJOB_LIMIT",
    "PJOB_LIMIT",
    "RUN_WINDOW",
    "CPULIMIT",
    "FILELIMIT",
    "DATALIMIT",
    "STACKLIMIT",
    "CORELIMIT",
    "MEMLIMIT",
    "RUNLIMIT",
    "USERS",
    "HOSTS",
    "EXCLUSIVE",
    "DESCRIPTION",
    "MIG",
    "QJOB_LIMIT",
    "POLICIES",
    "NQS_QUEUES",
    "DISPATCH_WINDOW",
    "USER_SHARES",
    "DEFAULT_HOST_SPEC",
    "SNDJOBS_TO",
    "RCVJOBS_FROM",
    "PROCLIMIT",
    "ADMINISTRATORS",
    "PRE_EXEC",
    "POST_EXEC",
    "REQUEUE_EXIT_VALUES",
    "HJOB_LIMIT",
    "RES_REQ",
    "SLOT_RESERVE",
    "RESUME_COND",
    "STOP_COND",
    "JOB_STARTER",
    "SWAPLIMIT",
    "PROCESSLIMIT",
    "JOB_CONTROLS",
    "TERMINATE_WHEN",
    "PREEMPTION",
    "NEW_JOB_SCHED_DELAY",
    "MAX_RSCHED_TIME",
    "INTERACTIVE",
    "JOB_ACCEPT_INTERVAL",
    "BACKFILL",
    "IGNORE_DEADLINE",
    "CHKPNT",
    "RERUNNABLE",
    "EXCL_RMTJOB",
    "ENQUE_INTERACTIVE_AHEAD",
    "QLK_FAST_SCHEDULE",
    "IMPT_JOBBKLG",
    "CHUNK_JOB_SIZE",
    "RESOURCE_RESERVE",
    "DEFAULT_EXTSCHED",
    "MANDATORY_EXTSCHED",
    "THREADLIMIT",
    "AC_RES_REQ",
    "JOB_WARNING_ACTION",
    "JOB_ACTION_WARNING_TIME",
    "FAIRSHARE_QUEUES",
    "DISPATCH_ORDER",
    "SLOT_SHARE",
    "SLOT_POOL",
    "JOB_OVERRUN",
    "JOB_UNDERRUN",
    "JOB_IDLE",
    "FAIRSHARE",
    "CPU_REQ",
    "LEND_HOSTS",
    "BORROW_HOSTS",
    "MAX_CPU_LEND",
    "HOST_REALLOCATION_WAIT_TIME",
    "JOB_SCHEDULING_INTERVAL",
    "CDZ_TASK_STOP_GRACE_PERIOD",
    "MIN_KZM",
    "MAX_KZM",
    "SJOB_LIMIT",
    "PARTITION_TYPE",
    "INTERRUPTIBLE_BACKFILL",
    "SERVICE_INSTANCE_PREEMPTION",
    "APS_PRIORITY",
    "QUEUE_GROUP",
    "MAX_JOB_PREEMPT",
    "MAX_PREEXEC_RETRY",
    "MAX_JOB_REQUEUE",
    "SLOT_RESERVE_JLU_QLIMIT",
    "THRESHOLD_JOBS_DISPATCHED_PER_SESSION",
    "USE_PAM_CREDS",
    "REMOTE_MAX_PREEXEC_RETRY",
    "LOCAL_MAX_PREEXEC_RETRY",
    "RESRSV_LIMIT",
    "RUN_TIME_FACTOR",
    "CPU_TIME_FACTOR",
    "RUN_JOB_FACTOR",
    "COMMITTED_RUN_TIME_FACTOR",
    "FAIRSHARE_ADJUSTMENT_FACTOR",
    "HIST_HOURS",
    "ENABLE_HIST_RUN_TIME",
    "RUN_TIME_DECAY",
    "MAX_SLOTS_IN_POOL",
    "USE_PRIORITY_IN_POOL",
    "NO_PREEMPT_INTERVAL",
    "MAX_TOTAL_TIME_PREEMPT",
    "SLA_GUARANTEES_IGNORE",
    "MOCK_PARAM_A",
    "MOCK_PARAM_B",
    "MOCK_PARAM_C",
    "PREEMPT_DELAY",
    "DISPATCH_BY_QUEUE",
    "ABS_CLUSTER_PREFERENCE",
    "FWD_PEND_JOB_FACTOR",
    "IMPT_TASKBKLG",
    "JOB_ORDER_BY_MEM",
    "VYQ_IGNORE_MACHINE_TTL",
    "SUCCESS_EXIT_VALUES",
    "MAX_PROTOCOL_INSTANCES",
    "NETWORK_REQ",
    "CPU_FREQUENCY",
    "HOSTLIMIT_PER_JOB",
    "JOB_SIZE_LIST",
    "HOST_PRE_EXEC",
    "HOST_POST_EXEC",
    "IMPT_SLOTBKLG",
    "TASKLIMIT",
    "LOCAL_MAX_PREEXEC_RETRY_ACTION",
    "VYQ_HOST_DEFRAG_TIMEOUT",
    "VYQ_HOST_DEFRAG_MIN_MEMSIZE",
    "VYQ_HOST_DEFRAG_MIN_PENDING_TIME",
    "VYQ_HOST_DEFRAG_ORDER_BY",
    "DATA_TRANSFER",
    "CHUNK_MAX_WAIT_TIME",
    "RELAX_JOB_DISPATCH_ORDER",
    "PEND_TIME_LIMIT",
    "ELIGIBLE_PEND_TIME_LIMIT",
    "RC_HOSTS",
    "RC_ACCOUNT",
    "RC_DEMAND_POLICY",
    "GPU_REQ",
    "FWD_JOB_FACTOR",
    "QHX_REQ",
    "EXTENDABLE_RUNLIMIT",
    "FWD_USERS",
    "PLAN",
    "ESTIMATED_RUNTIME",
    "GPU_RUN_TIME_FACTOR",
    "ENABLE_GPU_HIST_RUN_TIME",
    "CONTAINER",
    "EXEC_DRIVER",
    "DOCKER_IMAGE_AFFINITY",
    "QLK_FORWARD_DELAY",
};

// With 11 load-index columns, QK_NICE (2) reads keys[13]. Without a table every keyword counts as
// not given. The pointer refers to the section's own text, which do_Queues frees, so a value that
// must outlive the section has to be copied.
char *queueValue(const QueueSection &s, QueueKeyIndex index) {
    return s.keys ? s.keys[s.numIndx + index].value : nullptr;
}

bool queueGiven(const QueueSection &s, QueueKeyIndex index) {
    return queueValue(s, index) != nullptr;
}

// A missing keyword is neither given nor set, "" is given but not set, and "5" is both.
bool queueSet(const QueueSection &s, QueueKeyIndex index) {
    const char *v = queueValue(s, index);
    return v && *v;
}

// Formatting takes two steps: the frame and the tail are joined into one format, then the
// remaining arguments fill it. The tail is therefore a format itself, and a literal percent sign
// in it must be written as %%. zjqerrno is left alone, so a block that refuses the queue sets it
// separately.
void queueLog(const QueueSection &s, int level, const char *tailFmt, ...) {
    std::string fmt =
        sectionFrameFormat("do_Queues", s.fileName, " in section Queue ending at line ",
                           s.lineNum ? *s.lineNum : 0, tailFmt);
    va_list ap;
    va_start(ap, tailFmt);
    vlogMessage(level, fmt.c_str(), ap);
    va_end(ap);
}

// The %m in the message prints the current errno, so call this straight after the failed
// allocation, before another call can change errno. The constant false lets a block end with
// return queueMemFail("malloc", size).
bool queueMemFail(const char *call, unsigned long bytes) {
    logMessage(3, "%s: %s(%lu) failed, %m.", "do_Queues", call, bytes);
    // 55 ends the whole read, whereas 98 refuses only the one queue, so the two codes must not be
    // swapped.
    zjqerrno = 55;
    return false;
}
