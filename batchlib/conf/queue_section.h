// One Queue section of the queues file being read: the index of each queue
// keyword in the section's keyword table, the state the keyword blocks work
// on, the message frame they share and the blocks themselves, in the order
// do_Queues runs them.
#pragma once

struct parsedConf;
struct queueInfoEnt;
struct qwzInfo;
struct sectKey;

// The queue keywords by their position after the load-index columns of the
// section's keyword table.
enum QueueKeyIndex {
    QK_QUEUE_NAME = 0,
    QK_PRIORITY = 1,
    QK_NICE = 2,
    QK_UJOB_LIMIT = 3,
    QK_PJOB_LIMIT = 4,
    QK_RUN_WINDOW = 5,
    QK_CPULIMIT = 6,
    QK_FILELIMIT = 7,
    QK_DATALIMIT = 8,
    QK_STACKLIMIT = 9,
    QK_CORELIMIT = 10,
    QK_MEMLIMIT = 11,
    QK_RUNLIMIT = 12,
    QK_USERS = 13,
    QK_HOSTS = 14,
    QK_EXCLUSIVE = 15,
    QK_DESCRIPTION = 16,
    QK_MIG = 17,
    QK_QJOB_LIMIT = 18,
    QK_POLICIES = 19,
    QK_NQS_QUEUES = 20,
    QK_DISPATCH_WINDOW = 21,
    QK_USER_SHARES = 22,
    QK_DEFAULT_HOST_SPEC = 23,
    QK_SNDJOBS_TO = 24,
    QK_RCVJOBS_FROM = 25,
    QK_PROCLIMIT = 26,
    QK_ADMINISTRATORS = 27,
    QK_PRE_EXEC = 28,
    QK_POST_EXEC = 29,
    QK_REQUEUE_EXIT_VALUES = 30,
    QK_HJOB_LIMIT = 31,
    QK_RES_REQ = 32,
    QK_SLOT_RESERVE = 33,
    QK_RESUME_COND = 34,
    QK_STOP_COND = 35,
    QK_JOB_STARTER = 36,
    QK_SWAPLIMIT = 37,
    QK_PROCESSLIMIT = 38,
    QK_JOB_CONTROLS = 39,
    QK_TERMINATE_WHEN = 40,
    QK_PREEMPTION = 41,
    QK_NEW_JOB_SCHED_DELAY = 42,
    QK_MAX_RSCHED_TIME = 43,
    QK_INTERACTIVE = 44,
    QK_JOB_ACCEPT_INTERVAL = 45,
    QK_BACKFILL = 46,
    QK_IGNORE_DEADLINE = 47,
    QK_CHKPNT = 48,
    QK_RERUNNABLE = 49,
    QK_EXCL_RMTJOB = 50,
    QK_ENQUE_INTERACTIVE_AHEAD = 51,
    QK_QLK_FAST_SCHEDULE = 52,
    QK_IMPT_JOBBKLG = 53,
    QK_CHUNK_JOB_SIZE = 54,
    QK_RESOURCE_RESERVE = 55,
    QK_DEFAULT_EXTSCHED = 56,
    QK_MANDATORY_EXTSCHED = 57,
    QK_THREADLIMIT = 58,
    QK_AC_RES_REQ = 59,
    QK_JOB_WARNING_ACTION = 60,
    QK_JOB_ACTION_WARNING_TIME = 61,
    QK_FAIRSHARE_QUEUES = 62,
    QK_DISPATCH_ORDER = 63,
    QK_SLOT_SHARE = 64,
    QK_SLOT_POOL = 65,
    QK_JOB_OVERRUN = 66,
    QK_JOB_UNDERRUN = 67,
    QK_JOB_IDLE = 68,
    QK_FAIRSHARE = 69,
    QK_CPU_REQ = 70,
    QK_LEND_HOSTS = 71,
    QK_BORROW_HOSTS = 72,
    QK_MAX_CPU_LEND = 73,
    QK_HOST_REALLOCATION_WAIT_TIME = 74,
    QK_JOB_SCHEDULING_INTERVAL = 75,
    QK_CDZ_TASK_STOP_GRACE_PERIOD = 76,
    QK_MIN_KZM = 77,
    QK_MAX_KZM = 78,
    QK_SJOB_LIMIT = 79,
    QK_PARTITION_TYPE = 80,
    QK_INTERRUPTIBLE_BACKFILL = 81,
    QK_SERVICE_INSTANCE_PREEMPTION = 82,
    QK_APS_PRIORITY = 83,
    QK_QUEUE_GROUP = 84,
    QK_MAX_JOB_PREEMPT = 85,
    QK_MAX_PREEXEC_RETRY = 86,
    QK_MAX_JOB_REQUEUE = 87,
    QK_SLOT_RESERVE_JLU_QLIMIT = 88,
    QK_THRESHOLD_JOBS_DISPATCHED_PER_SESSION = 89,
    QK_USE_PAM_CREDS = 90,
    QK_REMOTE_MAX_PREEXEC_RETRY = 91,
    QK_LOCAL_MAX_PREEXEC_RETRY = 92,
    QK_RESRSV_LIMIT = 93,
    QK_RUN_TIME_FACTOR = 94,
    QK_CPU_TIME_FACTOR = 95,
    QK_RUN_JOB_FACTOR = 96,
    QK_COMMITTED_RUN_TIME_FACTOR = 97,
    QK_FAIRSHARE_ADJUSTMENT_FACTOR = 98,
    QK_HIST_HOURS = 99,
    QK_ENABLE_HIST_RUN_TIME = 100,
    QK_RUN_TIME_DECAY = 101,
    QK_MAX_SLOTS_IN_POOL = 102,
    QK_USE_PRIORITY_IN_POOL = 103,
    QK_NO_PREEMPT_INTERVAL = 104,
    QK_MAX_TOTAL_TIME_PREEMPT = 105,
    QK_SLA_GUARANTEES_IGNORE = 106,
    QK_MOCK_PARAM_A = 107,
    QK_MOCK_PARAM_B = 108,
    QK_MOCK_PARAM_C = 109,
    QK_PREEMPT_DELAY = 110,
    QK_DISPATCH_BY_QUEUE = 111,
    QK_ABS_CLUSTER_PREFERENCE = 112,
    QK_FWD_PEND_JOB_FACTOR = 113,
    QK_IMPT_TASKBKLG = 114,
    QK_JOB_ORDER_BY_MEM = 115,
    QK_VYQ_IGNORE_MACHINE_TTL = 116,
    QK_SUCCESS_EXIT_VALUES = 117,
    QK_MAX_PROTOCOL_INSTANCES = 118,
    QK_NETWORK_REQ = 119,
    QK_CPU_FREQUENCY = 120,
    QK_HOSTLIMIT_PER_JOB = 121,
    QK_JOB_SIZE_LIST = 122,
    QK_HOST_PRE_EXEC = 123,
    QK_HOST_POST_EXEC = 124,
    QK_IMPT_SLOTBKLG = 125,
    QK_TASKLIMIT = 126,
    QK_LOCAL_MAX_PREEXEC_RETRY_ACTION = 127,
    QK_VYQ_HOST_DEFRAG_TIMEOUT = 128,
    QK_VYQ_HOST_DEFRAG_MIN_MEMSIZE = 129,
    QK_VYQ_HOST_DEFRAG_MIN_PENDING_TIME = 130,
    QK_VYQ_HOST_DEFRAG_ORDER_BY = 131,
    QK_DATA_TRANSFER = 132,
    QK_CHUNK_MAX_WAIT_TIME = 133,
    QK_RELAX_JOB_DISPATCH_ORDER = 134,
    QK_PEND_TIME_LIMIT = 135,
    QK_ELIGIBLE_PEND_TIME_LIMIT = 136,
    QK_RC_HOSTS = 137,
    QK_RC_ACCOUNT = 138,
    QK_RC_DEMAND_POLICY = 139,
    QK_GPU_REQ = 140,
    QK_FWD_JOB_FACTOR = 141,
    QK_QHX_REQ = 142,
    QK_EXTENDABLE_RUNLIMIT = 143,
    QK_FWD_USERS = 144,
    QK_PLAN = 145,
    QK_ESTIMATED_RUNTIME = 146,
    QK_GPU_RUN_TIME_FACTOR = 147,
    QK_ENABLE_GPU_HIST_RUN_TIME = 148,
    QK_CONTAINER = 149,
    QK_EXEC_DRIVER = 150,
    QK_DOCKER_IMAGE_AFFINITY = 151,
    QK_QLK_FORWARD_DELAY = 152,
    QK_COUNT = 153,
};

// The keyword names in index order (QK_COUNT of them).
extern const char *const kQueueKeyNames[QK_COUNT];

// One Queue section being read.  keys is the section's table of numIndx
// load-index columns, then the QK_COUNT keywords, then an entry without a key;
// a keyword's value is null when the section did not give it.  *lineNum is the
// line of the section's End line once the values are read: every keyword
// message names it.  info is the reader's copy of the shared information.
struct QueueSection {
    queueInfoEnt *q;
    sectKey *keys;
    int numIndx;
    const char *fileName;
    int *lineNum;
    int options;
    qwzInfo *info;
};

// The value of a keyword, null when not given (an empty text counts as given).
char *queueValue(const QueueSection &s, QueueKeyIndex index);
// Given: the section assigned the keyword a value, the empty text included.
bool queueGiven(const QueueSection &s, QueueKeyIndex index);
// Set: given and not the empty text.
bool queueSet(const QueueSection &s, QueueKeyIndex index);

// Logs "do_Queues: File <file> in section Queue ending at line <N>: "
// followed by the tail, formatted with the remaining arguments.
void queueLog(const QueueSection &s, int level, const char *tailFmt, ...)
    __attribute__((format(printf, 3, 4)));

// The memory failure of a keyword block: logs "do_Queues: <call>(<bytes>)
// failed, %m." at LOG_ERR, sets zjqerrno 55 and returns false.
bool queueMemFail(const char *call, unsigned long bytes);

// Reads one Queue section, conf positioned after its Begin line.  True when
// the queue was added; false when it was refused (zjqerrno 98) or reading
// failed (zjqerrno 55).
bool do_Queues(parsedConf *conf, const char *fileName, int *lineNum, qwzInfo *info, int options);

// The keyword blocks.  Each reads its keywords from the table into s.q.  True:
// the section goes on.  False: the queue is dropped; the block has logged and
// set zjqerrno (55 after an allocation failure, which ends the whole read).
// do_Queues frees the table values and the record.  They run in this order:

// PRIORITY, NICE, UJOB_LIMIT, PJOB_LIMIT, QJOB_LIMIT, HJOB_LIMIT,
// JOB_OVERRUN, JOB_UNDERRUN, JOB_IDLE, RUN_WINDOW, DISPATCH_WINDOW.
bool queueFirstNumbers(QueueSection &s);
// DEFAULT_HOST_SPEC.
bool queueDefaultHostSpec(QueueSection &s);
// CPULIMIT, RUNLIMIT, ESTIMATED_RUNTIME.
bool queueCpuAndRunLimits(QueueSection &s);
// JOB_WARNING_ACTION, JOB_ACTION_WARNING_TIME.
bool queueWarningAction(QueueSection &s);
// The unit rewrite of the size limits, FILELIMIT, DATALIMIT, STACKLIMIT,
// CORELIMIT, MEMLIMIT, SWAPLIMIT, PROCESSLIMIT, PROCLIMIT/TASKLIMIT.
bool queueSizeLimits(QueueSection &s);
// USERS, FWD_USERS, HOSTS (with DATA_TRANSFER and CPU_REQ consulted).
bool queueUserHostLists(QueueSection &s);
// CHKPNT, RERUNNABLE, USE_PAM_CREDS, EXCLUSIVE, BACKFILL, IGNORE_DEADLINE,
// EXCL_RMTJOB, ENQUE_INTERACTIVE_AHEAD, QLK_FAST_SCHEDULE, IMPT_JOBBKLG,
// IMPT_SLOTBKLG, IMPT_TASKBKLG, INTERACTIVE, JOB_ACCEPT_INTERVAL,
// NEW_JOB_SCHED_DELAY, POLICIES, FAIRSHARE, USER_SHARES.
bool queueSwitchesAndShares(QueueSection &s);
// SNDJOBS_TO, RCVJOBS_FROM.
bool queueRemoteQueues(QueueSection &s);
// MAX_RSCHED_TIME, ABS_CLUSTER_PREFERENCE, DESCRIPTION, MIG.
bool queueRemoteTimesAndTexts(QueueSection &s);
// ADMINISTRATORS.
bool queueAdministrators(QueueSection &s);
// PRE_EXEC, POST_EXEC, HOST_PRE_EXEC, HOST_POST_EXEC, REQUEUE_EXIT_VALUES,
// RES_REQ, SLOT_RESERVE, RESOURCE_RESERVE, RESUME_COND, STOP_COND,
// JOB_STARTER.
bool queueCommandsAndConds(QueueSection &s);
// JOB_CONTROLS, TERMINATE_WHEN.
bool queueJobControls(QueueSection &s);
// PREEMPTION.
bool queuePreemption(QueueSection &s);
// (do_Queues reads the load thresholds here.)
// The second group, from CHUNK_JOB_SIZE on, in its own fixed order.
bool queueSecondGroup(QueueSection &s);
