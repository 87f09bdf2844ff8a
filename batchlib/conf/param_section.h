// The Parameters section of the parameters file: the index of each of its
// 295 keywords, the state a keyword handler works on, the message frame and
// the value kinds that the handlers share.  do_Param walks the keywords in
// index order and gives each one that has a value to the handler groups
// below, the first that takes it wins.
#pragma once

struct batchParamRec;
struct parsedConf;
struct sectKey;

// Reads one Parameters section, conf positioned after its Begin line, into
// the record that zjq_readparam has prepared (paramRecord).  True when the
// section was read; the line counter is advanced.  False, without a
// message, for a null configuration or when there is no record.
bool do_Param(parsedConf *conf, const char *fileName, int *lineNum);

// The record that zjq_readparam fills, owned by the reader.
batchParamRec *paramRecord();

// The keywords by their position in the section's keyword table.
enum ParamKeyIndex {
    PK_ZJQ_MANAGER = 0,
    PK_DEFAULT_QUEUE = 1,
    PK_DEFAULT_HOST_SPEC = 2,
    PK_DEFAULT_PROJECT = 3,
    PK_JOB_ACCEPT_INTERVAL = 4,
    PK_PG_SUSP_IT = 5,
    PK_QHB_SLEEP_TIME = 6,
    PK_CLEAN_PERIOD = 7,
    PK_MAX_RETRY = 8,
    PK_QND_SLEEP_TIME = 9,
    PK_MAX_JOB_NUM = 10,
    PK_RETRY_INTERVAL = 11,
    PK_MAX_QND_FAIL = 12,
    PK_HIST_HOURS = 13,
    PK_PREEM_PERIOD = 14,
    PK_NQS_QUEUES_FLAGS = 15,
    PK_NQS_REQUESTS_FLAGS = 16,
    PK_MAX_PREEXEC_RETRY = 17,
    PK_ZJQ_ENABLE_PJS = 18,
    PK_RUN_TIME_FACTOR = 19,
    PK_WAIT_TIME_FACTOR = 20,
    PK_RUN_JOB_FACTOR = 21,
    PK_QCRIER_CHK_INTVL = 22,
    PK_RUSAGE_UPDATE_RATE = 23,
    PK_RUSAGE_UPDATE_PERCENT = 24,
    PK_COND_CHECK_TIME = 25,
    PK_MAX_QND_CONNS = 26,
    PK_EVENT_WATCH_TIME = 27,
    PK_MAX_SCHED_STAY = 28,
    PK_FRESH_PERIOD = 29,
    PK_RSCHED_INTERVAL = 30,
    PK_PREEMPT_FOR = 31,
    PK_CPU_TIME_FACTOR = 32,
    PK_FY_START = 33,
    PK_MAX_JOB_ARRAY_SIZE = 34,
    PK_EXCEPT_REPLAY_PERIOD = 35,
    PK_DISABLE_UACCT_MAP = 36,
    PK_JOB_TERMINATE_INTERVAL = 37,
    PK_ENFORCE_FAIRSHARE_PROJ = 38,
    PK_JOB_RUN_TIMES = 39,
    PK_DB_DEFAULT_INTVAL = 40,
    PK_DB_HJOB_COUNT_INTVAL = 41,
    PK_DB_QJOB_COUNT_INTVAL = 42,
    PK_DB_UJOB_COUNT_INTVAL = 43,
    PK_DB_JOB_RES_USAGE_INTVAL = 44,
    PK_DB_LOAD_INTVAL = 45,
    PK_DB_JOB_INFO_INTVAL = 46,
    PK_JOB_DEP_LAST_SUB = 47,
    PK_DB_SELECT_LOAD = 48,
    PK_CHECK_PROJECT_UGRPMEMBERSHIP = 49,
    PK_JOB_SYN_JGRP = 50,
    PK_JOB_SPOOL_DIR = 51,
    PK_MAX_USER_PRIORITY = 52,
    PK_JOB_PRIORITY_OVER_TIME = 53,
    PK_ENABLE_AUTOADJUST = 54,
    PK_AUTOADJUST_AT_NUM_PEND = 55,
    PK_AUTOADJUST_AT_PERCENT = 56,
    PK_SHARED_RESOURCE_UPDATE_FACTOR = 57,
    PK_JOB_ATTA_DIR = 58,
    PK_MAX_JOB_MSG_NUM = 59,
    PK_MAX_JOB_ATTA_SIZE = 60,
    PK_SCHE_RAW_LOAD = 61,
    PK_QHB_REFRESH_TIME = 62,
    PK_QLK_RUSAGE_UPDATE_INTERVAL = 63,
    PK_PRE_EXEC_DELAY = 64,
    PK_SYSTEM_MAPPING_ACCOUNT = 65,
    PK_EVENT_UPDATE_INTERVAL = 66,
    PK_SLOT_RESOURCE_RESERVE = 67,
    PK_COMMITTED_RUN_TIME_FACTOR = 68,
    PK_ENABLE_HIST_RUN_TIME = 69,
    PK_PREEMPTABLE_RESOURCES = 70,
    PK_MAX_JOBID = 71,
    PK_MAX_ACCT_ARCHIVE_FILE = 72,
    PK_ACCT_ARCHIVE_SIZE = 73,
    PK_ACCT_ARCHIVE_AGE = 74,
    PK_PREEMPTION_WAIT_TIME = 75,
    PK_QLK_RECLAIM_DELAY = 76,
    PK_RESOURCE_RESERVE_PER_SLOT = 77,
    PK_CHUNK_JOB_DURATION = 78,
    PK_JOB_SCHEDULING_INTERVAL = 79,
    PK_PEND_REASON_UPDATE_INTERVAL = 80,
    PK_PEND_REASON_MAX_JOBS = 81,
    PK_ENABLE_USER_RESUME = 82,
    PK_USER_ADVANCE_RESERVATION = 83,
    PK_QLK_PENDING_REASON_UPDATE_INTERVAL = 84,
    PK_QLK_PENDING_REASON_PKG_SIZE = 85,
    PK_PEND_REASON_UPDATEALL_INTERVAL = 86,
    PK_NO_PREEMPT_RUN_TIME = 87,
    PK_NO_PREEMPT_FINISH_TIME = 88,
    PK_ACCT_ARCHIVE_TIME = 89,
    PK_NQS_UPDATE_INTERVAL = 90,
    PK_ABS_RUNLIMIT = 91,
    PK_JOB_EXIT_RATE_DURATION = 92,
    PK_XWARDEN_TRIGGER_DURATION = 93,
    PK_MAX_JOBINFO_QUERY_PERIOD = 94,
    PK_SUB_TRY_INTERVAL = 95,
    PK_MAX_PEND_JOBS = 96,
    PK_MAX_CONCURRENT_JOB_QUERY = 97,
    PK_MIN_SWITCH_PERIOD = 98,
    PK_CONDENSE_PENDING_REASONS = 99,
    PK_PARALLEL_SCHED_BY_SLOT = 100,
    PK_JOB_POSITION_CONTROL_BY_ADMIN = 101,
    PK_DETECT_IDLE_JOB_AFTER = 102,
    PK_USE_SYMBOLIC_JOB_PRIORITY = 103,
    PK_JOB_PRIORITY_MAPPING_ROUNDING = 104,
    PK_JOB_PRIORITY_MAPPING = 105,
    PK_MAX_INFO_DIRS = 106,
    PK_QHB_QUERY_CPUS = 107,
    PK_DEFAULT_APPLICATION = 108,
    PK_ENABLE_EVENT_STREAM = 109,
    PK_EVENT_STREAM_FILE = 110,
    PK_MAX_EVENT_STREAM_SIZE = 111,
    PK_ZJQ_SYNC_HOST_STAT_HXD = 112,
    PK_ENABLE_DEFAULT_ZAN_SLA = 113,
    PK_SLA_TIMER = 114,
    PK_QHB_ZAN_TIME2LIVE = 115,
    PK_QHB_ZAN_READ_TIMEOUT = 116,
    PK_QHB_ZAN_CONNECT_TIMEOUT = 117,
    PK_ZJQ_CLEAN_PDONE_TIMEOUT = 118,
    PK_QHB_USE_ZAN_MXJ = 119,
    PK_QHB_ZAN_RECLAIM_BY_QUEUE = 120,
    PK_DEFAULT_SLA_VELOCITY = 121,
    PK_MAX_JOB_NAME_DEP = 122,
    PK_GLOBAL_EXIT_RATE = 123,
    PK_ENABLE_EXIT_RATE_PER_SLOT = 124,
    PK_EXIT_RATE_TYPE = 125,
    PK_SCHED_METRIC_ENABLE = 126,
    PK_SCHED_METRIC_SAMPLE_PERIOD = 127,
    PK_NEWJOB_REFRESH = 128,
    PK_ZJQ_STOP_ASKING_LICENSES_TO_QWZ = 129,
    PK_DEFAULT_JOBGROUP = 130,
    PK_SPRUN_UPDATE_SUMMARY_INTERVAL = 131,
    PK_SPRUN_UPDATE_SUMMARY_BY_TASK = 132,
    PK_SPRUN_REQUEUE_LIMIT = 133,
    PK_SPRUN_MAX_TASKS = 134,
    PK_SPRUN_MAX_RUNTIME = 135,
    PK_SPRUN_ACCT_DIR = 136,
    PK_PREEMPT_JOBTYPE = 137,
    PK_JOB_RUNLIMIT_RATIO = 138,
    PK_JOB_INCLUDE_POSTPROC = 139,
    PK_JOB_POSTPROC_TIMEOUT = 140,
    PK_SPRUN_RETRY_LIMIT = 141,
    PK_JOB_GROUP_CLEAN = 142,
    PK_MAX_JOB_PREEMPT = 143,
    PK_MAX_JOB_REQUEUE = 144,
    PK_SLOT_RESERVE_JLU_QLIMIT = 145,
    PK_THRESHOLD_JOBS_DISPATCHED_PER_SESSION = 146,
    PK_EXPIRED_TIME = 147,
    PK_USE_SUSP_SLOTS = 148,
    PK_MAX_EVENT_STREAM_FILE_NUMBER = 149,
    PK_PRIVILEGED_USER_FORCE_VQTERM = 150,
    PK_SPRUN_MAX_RUNLIMIT = 151,
    PK_REMOTE_MAX_PREEXEC_RETRY = 152,
    PK_LOCAL_MAX_PREEXEC_RETRY = 153,
    PK_ENABLE_HOST_INTERSECTION = 154,
    PK_ENFORCE_ONE_UG_LIMITS = 155,
    PK_LOG_RUNTIME_EST_EXCEEDED = 156,
    PK_COMPUTE_UNIT_TYPES = 157,
    PK_FAIRSHARE_ADJUSTMENT_FACTOR = 158,
    PK_QLK_PLUGIN_SCHEDULE_ENHANCE = 159,
    PK_QLK_PLUGIN_UPDATE_INTERVAL = 160,
    PK_SIM_CPU_FACTOR = 161,
    PK_EXTEND_JOB_EXCEPTION_NOTIFY = 162,
    PK_PREEXEC_EXCLUDE_EXIT_VALUES = 163,
    PK_RUN_TIME_DECAY = 164,
    PK_ADVRSV_USER_LIMIT = 165,
    PK_NO_PREEMPT_INTERVAL = 166,
    PK_MAX_TOTAL_TIME_PREEMPT = 167,
    PK_STRICT_UG_CONTROL = 168,
    PK_DEFAULT_USER_GROUP = 169,
    PK_ENFORCE_UG_TREE = 170,
    PK_PREEXEC_EXCLUDE_HOST_EXIT_VALUES = 171,
    PK_MOCK_PARAM_A = 172,
    PK_MOCK_PARAM_B = 173,
    PK_MOCK_PARAM_C = 174,
    PK_PREEMPT_DELAY = 175,
    PK_JOB_PREPROC_TIMEOUT = 176,
    PK_ALLOW_EVENT_TYPE = 177,
    PK_RUNTIME_LOG_INTERVAL = 178,
    PK_GROUP_PEND_JOBS_BY = 179,
    PK_PENDING_REASONS_EXCLUDE = 180,
    PK_PENDING_TIME_RANKING = 181,
    PK_INCLUDE_DETAIL_REASONS = 182,
    PK_PENDING_REASONS_TMP_DIR = 183,
    PK_REMOVE_HUNG_JOBS_FOR = 184,
    PK_QKW_RES_RATIO = 185,
    PK_QKW_RES_UPDATE_INTERVAL = 186,
    PK_DEP_JOBS_EVAL = 187,
    PK_FWD_PEND_JOB_FACTOR = 188,
    PK_SCHEDULER_THREADS = 189,
    PK_VQSHOW_RES_REQ_DISPLAY = 190,
    PK_JOB_SWITCH2_EVENT = 191,
    PK_ENABLE_DIAGNOSE = 192,
    PK_DIAGNOSE_LOGDIR = 193,
    PK_QLK_RESOURCE_MATCHING_CRITERIA = 194,
    PK_XMEMBERS_UPDATE_INTERVAL = 195,
    PK_SCHED_PER_JOB_SORT = 196,
    PK_DEFAULT_JOB_CWD = 197,
    PK_JOB_CWD_TTL = 198,
    PK_VYQ_PERMIT_ALTERNATIVE_RESREQ = 199,
    PK_VYQ_JOB_DISPATCH_RETRY_NUM = 200,
    PK_VYQ_JOBVM_RESTORE_DELAY_TIME = 201,
    PK_VYQ_VM_MEMSIZE_STEP = 202,
    PK_VYQ_VMJOB_MEM_REQ = 203,
    PK_EVALUATE_JOB_DEPENDENCY = 204,
    PK_DEFAULT_JOB_OUTDIR = 205,
    PK_VQMOVE_MODIFY_RUSAGE = 206,
    PK_RESIZABLE_JOBS = 207,
    PK_ZAN_SLOTBASED_VELOCITY_SLA = 208,
    PK_RELEASE_MEM_FOR_SUSP_JOBS = 209,
    PK_STRIPING_WITH_MINIMUM_NETWORK = 210,
    PK_MAX_PROTOCOL_INSTANCES = 211,
    PK_JOB_DISTRIBUTE_ON_HOST = 212,
    PK_DEFAULT_RESREQ_ORDER = 213,
    PK_VYQ_TIMEOUT_WAITING_QND_START = 214,
    PK_MAX_CONCURRENT_QUERY = 215,
    PK_CLEAN_PERIOD_DONE = 216,
    PK_POWER_SUSPEND_TIMEOUT = 217,
    PK_POWER_STATUS_LOG_MAX = 218,
    PK_POWER_ON_WAIT = 219,
    PK_POWER_SUSPEND_CMD = 220,
    PK_POWER_RESUME_CMD = 221,
    PK_POWER_RESET_CMD = 222,
    PK_SECURE_JOB_INFO_LEVEL = 223,
    PK_ENABLE_JOB_INFO_BY_ADMIN_ROLE = 224,
    PK_SECURE_INFODIR_USER_ACCESS = 225,
    PK_MAX_JOB_PREEMPT_RESET = 226,
    PK_PERFORMANCE_THRESHOLD_FILE = 227,
    PK_IGNORE_HOSTNAME_CHECK = 228,
    PK_ORPHAN_JOB_TERM_GRACE_PERIOD = 229,
    PK_RESOURCE_RESERVE_PER_TASK = 230,
    PK_LOCAL_MAX_PREEXEC_RETRY_ACTION = 231,
    PK_VRX_UPDATE_SUMMARY_INTERVAL = 232,
    PK_VYQ_HOST_DEFRAG_MAX_CONCURRENT_NUM_JOBS = 233,
    PK_VYQ_HOST_DEFRAG_ACCT_DISABLE = 234,
    PK_CU_INTERACTION_WITH_HOST_PREF = 235,
    PK_ADAPTIVE_CHUNKING = 236,
    PK_ESTIMATOR_MAX_TIME_PREDICTION = 237,
    PK_ESTIMATOR_MAX_JOBS_PREDICTION = 238,
    PK_ESTIMATOR_MAX_JOBS_PER_REPORT = 239,
    PK_ESTIMATOR_REPORT_INTERVAL = 240,
    PK_ESTIMATOR_SIM_MAX_STEP_TIME = 241,
    PK_ESTIMATOR_SIM_ROUND_UP_TIME = 242,
    PK_ESTIMATOR_SIM_START_INTERVAL = 243,
    PK_TRACK_ELIGIBLE_PENDINFO = 244,
    PK_ELIGIBLE_PENDINFO_SNAPSHOT_INTERVAL = 245,
    PK_ESTIMATOR_MAX_RUNTIME_PREDICTION = 246,
    PK_ESTIMATOR_CPUS = 247,
    PK_JOB_INFO_MEMORY_CACHE_SIZE = 248,
    PK_JOB_INFO_EVENT_DUMP_INTERVAL = 249,
    PK_RELAX_JOB_DISPATCH_ORDER = 250,
    PK_RESIZABLE_JOBS_CMPND_RESREQ = 251,
    PK_QLK_SORT_BY_SUBMIT_TIME = 252,
    PK_JOB_ARRAY_EVENTS_COMBINE = 253,
    PK_MAX_JOB_RESERVED = 254,
    PK_EVALUATE_JOB_DEPENDENCY_TIMEOUT = 255,
    PK_DEFAULT_VQAWAIT_TIMEOUT = 256,
    PK_EVALUATE_WAIT_CONDITION_TIMEOUT = 257,
    PK_MAX_PEND_SLOTS = 258,
    PK_LOG_JOB_SIGNAL_FOR_HOST_UNAVAIL = 259,
    PK_DISABLE_STREAM_METRIC_LOG = 260,
    PK_VQLIVE_DUPLICATE_UNIX_UG = 261,
    PK_FWD_JOB_FACTOR = 262,
    PK_XWARDEN_TRIGGER_INTERVAL = 263,
    PK_PERSIST_LIVE_CONFIG = 264,
    PK_ALLOCATION_PLANNER = 265,
    PK_PLAN = 266,
    PK_ESTIMATED_RUNTIME = 267,
    PK_RC_MAX_REQUESTS = 268,
    PK_ENFORCE_SECURE_PATH = 269,
    PK_AR_RUNLIMIT_CHECK = 270,
    PK_AR_AVAILABLE_STATUS = 271,
    PK_AR_ACCESS_CHECK = 272,
    PK_KILL_JOBS_OVER_RUNLIMIT = 273,
    PK_GPU_RUN_TIME_FACTOR = 274,
    PK_ENABLE_GPU_HIST_RUN_TIME = 275,
    PK_QHX_VALID_SMT = 276,
    PK_DOCKER_IMAGE_AFFINITY = 277,
    PK_GPU_REQ_MERGE = 278,
    PK_SHARE_HOSTS_FOR_COMPOUND_RESREQ = 279,
    PK_KB_RECV_TIMEOUT = 280,
    PK_SIMPLIFIED_GUARANTEE = 281,
    PK_RSV_PREFER_GPU_HOSTS = 282,
    PK_ATTR_MAX_NUM = 283,
    PK_ATTR_TTL = 284,
    PK_ATTR_CREATE_USERS = 285,
    PK_SAME_JOB_AFFINITY = 286,
    PK_ROUNDUP_DIGITS = 287,
    PK_JOB_DISPATCH_PACK_SIZE = 288,
    PK_RESCHED_UPON_QHX_SETUP_ERROR = 289,
    PK_GLOBAL_LIMITS = 290,
    PK_SCH_QRD_TIMEOUT = 291,
    PK_DEFAULT_RC_ACCOUNT_PER_PROJECT = 292,
    PK_ENABLE_RC_ACCOUNT_REQUEST_BY_USER = 293,
    PK_MAX_IDLE_JOBS_REPORT = 294,
    PK_COUNT = 295,
};

// The keyword names in index order (PK_COUNT of them).
extern const char *const kParamKeyNames[PK_COUNT];

// One Parameters section being read.  keys is the section's table of
// PK_COUNT + 1 entries (values as read; a "-" value is the empty text);
// lineNum is the line of the section's End line, which every keyword
// message names.
struct ParamSection {
    batchParamRec *rec;
    sectKey *keys;
    const char *fileName;
    int lineNum;
};

// What a handler did with one keyword.
enum ParamStep {
    PARAM_STEP_NEXT,     // handled; the walk goes on
    PARAM_STEP_FAIL,     // the section ends: the handler has logged and set
                         // zjqerrno; do_Param frees the values, returns false
    PARAM_STEP_NOT_MINE  // not a keyword of this group
};

// The value of a keyword of the table, null when the line did not set it
// (an empty text when it was set to "-").
const char *paramValue(const ParamSection &s, ParamKeyIndex index);

// Logs "do_Param: File <file> in section Parameters ending at line <N>: "
// followed by the tail, formatted with the remaining arguments.
void paramLog(const ParamSection &s, int level, const char *tailFmt, ...)
    __attribute__((format(printf, 3, 4)));

// The same with another text between the file name and the line number, for
// the keywords whose messages word the frame differently:
// "do_Param: File <file><between><N>: " and the tail.
void paramLogAt(const ParamSection &s, int level, const char *between, const char *tailFmt, ...)
    __attribute__((format(printf, 4, 5)));

// The memory failure: logs "do_Param: <call>(<bytes>) failed, %m." at level
// 3, sets zjqerrno 55 and returns PARAM_STEP_FAIL.
ParamStep paramMemFail(const char *call, unsigned long bytes);

// Kind I: the value when it is a complete base-10 integer with
// lo < value < hi, else 2147483647.
int paramInt(const char *value, int lo, int hi = 2147483647);

// Kind R: the value when it is a complete number with -0.001 < value <
// 2147483648.0, else 2147483648.0.
float paramFloat(const char *value);

// Kind S: replaces *member with a copy of the value (the old text freed).
// PARAM_STEP_NEXT, or the memory failure.
ParamStep paramText(char **member, const char *value);

// The handler groups, each taking the keywords its topic gives.
ParamStep doParamFirstGroup(int index, char *value, ParamSection &s);
ParamStep doParamOwnHandling(int index, char *value, ParamSection &s);
ParamStep doParamContinued(int index, char *value, ParamSection &s);
ParamStep doParamTexts(int index, char *value, ParamSection &s);

// The checks that run once after the last keyword; false ends the section
// as a failure.
bool paramClosingChecks(ParamSection &s);
