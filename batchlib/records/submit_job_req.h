// The job-submission request as the submission calls take it, its option
// bits, resource-limit indexes and not-set values, and the reply of one
// submission.
#pragma once

#include <cstdint>

struct idValueList;

// Resource limit indexes of rLimits and rLimits64.
enum {
    ZQV_RLIMIT_CPU = 0,
    ZQV_RLIMIT_FSIZE = 1,
    ZQV_RLIMIT_DATA = 2,
    ZQV_RLIMIT_STACK = 3,
    ZQV_RLIMIT_CORE = 4,
    ZQV_RLIMIT_RSS = 5,
    ZQV_RLIMIT_NOFILE = 6,
    ZQV_RLIMIT_OPEN_MAX = 7,
    ZQV_RLIMIT_SWAP = 8,
    ZQV_RLIMIT_RUN = 9,
    ZQV_RLIMIT_PROCESS = 10,
    ZQV_RLIMIT_THREAD = 11,
    ZQV_RLIM_NLIMITS = 12,
};

// Values that mean "not given" or "return to the default".
constexpr std::int32_t SUB_LIMIT_NOT_SET = -1;            // rLimits, rLimits64
constexpr std::int32_t SUB_LIMIT_RESET = -2;              // rLimits, rLimits64 and times
constexpr std::int32_t SUB_PROC_NOT_SET = 0;              // numProcessors, maxNumProcessors
constexpr std::int32_t SUB_PROC_RESET = 0x7fffffff;       // the option parser's -nn
constexpr std::int32_t SUB_PROC_RESET_XVET = 0x7ffffffe;  // SUB_RESET of the check's file

// options (delOptions holds the reset bits of the same values).
constexpr std::uint32_t ZJQ_SUB_JOB_NAME = 0x1;
constexpr std::uint32_t ZJQ_SUB_QUEUE = 0x2;
constexpr std::uint32_t ZJQ_SUB_HOSTS = 0x4;
constexpr std::uint32_t ZJQ_SUB_IN_FILE = 0x8;
constexpr std::uint32_t ZJQ_SUB_OUT_FILE = 0x10;
constexpr std::uint32_t ZJQ_SUB_ERR_FILE = 0x20;
constexpr std::uint32_t ZJQ_SUB_EXCLUSIVE = 0x40;
constexpr std::uint32_t ZJQ_SUB_NOTIFY_END = 0x80;
constexpr std::uint32_t ZJQ_SUB_NOTIFY_BEGIN = 0x100;
constexpr std::uint32_t ZJQ_SUB_USER_GROUP = 0x200;
constexpr std::uint32_t ZJQ_SUB_CHKPNT_PERIOD = 0x400;
constexpr std::uint32_t ZJQ_SUB_CHKPNT_DIR = 0x800;
constexpr std::uint32_t ZJQ_SUB_RESTART_FORCE = 0x1000;
constexpr std::uint32_t ZJQ_SUB_RESTART = 0x2000;
constexpr std::uint32_t ZJQ_SUB_RERUNNABLE = 0x4000;
constexpr std::uint32_t ZJQ_SUB_WINDOW_SIG = 0x8000;
constexpr std::uint32_t ZJQ_SUB_HOST_SPEC = 0x10000;
constexpr std::uint32_t ZJQ_SUB_DEPEND_COND = 0x20000;
constexpr std::uint32_t ZJQ_SUB_RES_REQ = 0x40000;
constexpr std::uint32_t ZJQ_SUB_OTHER_FILES = 0x80000;
constexpr std::uint32_t ZJQ_SUB_PRE_EXEC = 0x100000;
constexpr std::uint32_t ZJQ_SUB_LOGIN_SHELL = 0x200000;
constexpr std::uint32_t ZJQ_SUB_MAIL_USER = 0x400000;
constexpr std::uint32_t ZJQ_SUB_MODIFY = 0x800000;
constexpr std::uint32_t ZJQ_SUB_MODIFY_ONCE = 0x1000000;
constexpr std::uint32_t ZJQ_SUB_PROJECT_NAME = 0x2000000;
constexpr std::uint32_t ZJQ_SUB_INTERACTIVE = 0x4000000;
constexpr std::uint32_t ZJQ_SUB_PTY = 0x8000000;
constexpr std::uint32_t ZJQ_SUB_PTY_SHELL = 0x10000000;
constexpr std::uint32_t ZJQ_SUB_EXCEPTION = 0x20000000;
constexpr std::uint32_t ZJQ_SUB_TIME_EVENT = 0x40000000;
// Only in the wire request: the memory limits travel in kilobytes.
constexpr std::uint32_t ZJQ_SUB_RLIMIT_UNIT_KB = 0x80000000;

// options2 (delOptions2 alike).
constexpr std::uint32_t ZJQ_SUB_HOLD = 0x1;
constexpr std::uint32_t ZJQ_SUB2_MODIFY_CMD = 0x2;
constexpr std::uint32_t ZJQ_SUB2_BLOCK = 0x4;
constexpr std::uint32_t ZJQ_SUB2_IN_FILE_SPOOL = 0x80;
constexpr std::uint32_t ZJQ_SUB2_JOB_CMD_SPOOL = 0x100;
constexpr std::uint32_t ZJQ_SUB2_JOB_PRIORITY = 0x200;
constexpr std::uint32_t ZJQ_SUB2_USE_DEF_PROCLIMIT = 0x400;
constexpr std::uint32_t ZJQ_SUB2_CATEGORY_A = 0x800;
constexpr std::uint32_t ZJQ_SUB2_CATEGORY_B = 0x1000;
constexpr std::uint32_t ZJQ_SUB_JOB_ACTION_WARNING_TIME = 0x2000;
constexpr std::uint32_t ZJQ_SUB_JOB_WARNING_ACTION = 0x4000;
constexpr std::uint32_t ZJQ_SUB2_USE_RSV = 0x8000;
constexpr std::uint32_t ZJQ_SUB2_INTERACTIVE_DETACH = 0x10000;
constexpr std::uint32_t ZJQ_SUB2_JOB_GROUP = 0x40000;
constexpr std::uint32_t ZJQ_SUB2_SLA = 0x80000;
constexpr std::uint32_t ZJQ_SUB_EXTSCHED_PARAM = 0x100000;
constexpr std::uint32_t ZJQ_SUB2_LICENSE_PROJECT = 0x200000;
constexpr std::uint32_t ZJQ_SUB2_OVERWRITE_OUT_FILE = 0x400000;
constexpr std::uint32_t ZJQ_SUB2_OVERWRITE_ERR_FILE = 0x800000;

// options3 (delOptions3 alike).
constexpr std::uint32_t ZJQ_SUB3_APP = 0x1;
constexpr std::uint32_t ZJQ_SUB3_ABSOLUTE_PRIORITY = 0x4;
constexpr std::uint32_t ZJQ_SUB3_DEFAULT_JOBGROUP = 0x8;
constexpr std::uint32_t ZJQ_SUB3_POST_EXEC = 0x10;
constexpr std::uint32_t ZJQ_SUB3_USER_SHELL_LIMITS = 0x20;
constexpr std::uint32_t ZJQ_SUB3_CWD = 0x40;
constexpr std::uint32_t ZJQ_SUB3_RUNTIME_ESTIMATION = 0x80;
constexpr std::uint32_t ZJQ_SUB3_NOT_RERUNNABLE =
    0x100;  // seen by the check as ZJQ_SUB_RERUNNABLE=N
constexpr std::uint32_t ZJQ_SUB3_JOB_REQUEUE = 0x200;
constexpr std::uint32_t ZJQ_SUB3_INIT_CHKPNT_PERIOD = 0x400;
constexpr std::uint32_t ZJQ_SUB3_MIG = 0x800;
constexpr std::uint32_t ZJQ_SUB3_CHK_RESREQ = 0x2000;
constexpr std::uint32_t ZJQ_SUB3_RUNTIME_ESTIMATION_ACC = 0x4000;
constexpr std::uint32_t ZJQ_SUB3_RUNTIME_ESTIMATION_PERC = 0x8000;
constexpr std::uint32_t ZJQ_SUB3_INTERACTIVE_SSH = 0x10000;
constexpr std::uint32_t ZJQ_SUB3_XJOB_SSH = 0x20000;
constexpr std::uint32_t ZJQ_SUB3_AUTO_RESIZABLE = 0x40000;
constexpr std::uint32_t ZJQ_SUB3_RESIZE_NOTIFY_CMD = 0x80000;
constexpr std::uint32_t ZJQ_SUB3_INTERACTIVE_TTY = 0x200000;
constexpr std::uint32_t ZJQ_SUB3_XFJOB = 0x800000;
constexpr std::uint32_t ZJQ_SUB3_XFJOB_EXCLUSIVE = 0x1000000;
constexpr std::uint32_t ZJQ_SUB_JOB_DESCRIPTION = 0x2000000;

// options4 (delOptions4 alike).
constexpr std::uint32_t ZJQ_SUB4_VYQ_TEMPLATE_NONE = 0x1;
constexpr std::uint32_t ZJQ_SUB4_VYQ_TEMPLATE = 0x2;
constexpr std::uint32_t ZJQ_SUB4_VYQ_MTYPE_VM = 0x4;
constexpr std::uint32_t ZJQ_SUB4_VYQ_MTYPE_PM = 0x8;
constexpr std::uint32_t ZJQ_SUB4_VYQ_PREEMPTACTION_VM = 0x10;
constexpr std::uint32_t ZJQ_SUB4_VYQ_MTYPE_ANY = 0x20;
constexpr std::uint32_t ZJQ_SUB4_OUTDIR = 0x40;
constexpr std::uint32_t ZJQ_QLK_SUB_CLUSTERS = 0x80;
constexpr std::uint32_t ZJQ_SUB4_NETWORK = 0x200;
constexpr std::uint32_t ZJQ_SUB4_VYQ_CHKPNT = 0x400;
constexpr std::uint32_t ZJQ_SUB_FREQUENCY = 0x800;
constexpr std::uint32_t ZJQ_SUB4_EXCLUDE_USER_GROUPS = 0x1000;
constexpr std::uint32_t ZJQ_SUB_ENERGY_POLICY_DATA = 0x2000;
constexpr std::uint32_t ZJQ_SUB_ENERGY_POLICY = 0x4000;
constexpr std::uint32_t ZJQ_SUB4_ORPHAN_TERM_NO_WAIT = 0x8000;
constexpr std::uint32_t ZJQ_SUB4_HOST_FILE = 0x10000;
constexpr std::uint32_t ZJQ_SUB_MEM_SWAP_HOST_LIMIT = 0x20000;
constexpr std::uint32_t ZQV_SUB4_SUB_ENV_VARS = 0x40000;
constexpr std::uint32_t ZJQ_SUB4_VYQ_MIGRATABLE = 0x80000;
constexpr std::uint32_t ZJQ_SUB4_VYQ_NOT_MIGRATABLE = 0x100000;
constexpr std::uint32_t ZJQ_SUB4_DATA_REQ = 0x200000;
constexpr std::uint32_t ZJQ_SUB4_DATA_XFER_JOB = 0x400000;
constexpr std::uint32_t ZJQ_SUB4_DATA_USER_GROUP = 0x800000;
constexpr std::uint32_t ZJQ_SUB4_COLLECT_ENERGY_USAGE = 0x1000000;
constexpr std::uint32_t ZJQ_SUB4_PEND_TIME_LIMIT = 0x2000000;
constexpr std::uint32_t ZJQ_SUB4_ELIGIBLE_PEND_TIME_LIMIT = 0x4000000;
constexpr std::uint32_t ZJQ_SUB4_GPU_REQ = 0x10000000;
constexpr std::uint32_t ZJQ_SUB4_USER_GROUPS_IN_EXT = 0x20000000;
constexpr std::uint32_t ZJQ_SUB4_STAGE = 0x40000000;

// Bits of the extension option word kept under extension id 1045, with the
// ids of their values; the reset bits share the word.
constexpr int SUB_EXT_OPTIONS_ID = 1045;
constexpr std::uint32_t ZJQ_SUB5_CSM = 0x1;             // value id 1046
constexpr std::uint32_t ZJQ_SUB5_CORE_ISOLATION = 0x2;  // 1047
constexpr std::uint32_t ZJQ_SUB5_CN_MEM = 0x4;          // 1048
constexpr std::uint32_t ZJQ_SUB5_QXW = 0x8;             // 1049
constexpr std::uint32_t ZJQ_SUB5_STEP_CGROUP = 0x10;    // 1050
constexpr std::uint32_t ZJQ_SUB5_ALLOC_FLAGS = 0x20;    // 1051
constexpr std::uint32_t ZJQ_SUB5_NNODES = 0x40;         // 1054
constexpr std::uint32_t ZJQ_SUB5_SMT = 0x80;            // 1084
constexpr std::uint32_t ZJQ_SUB5_SMT_RESET = 0x4000000;
constexpr std::uint32_t ZJQ_SUB5_CORE_ISOLATION_RESET = 0x8000000;
constexpr std::uint32_t ZJQ_SUB5_CN_MEM_RESET = 0x10000000;
constexpr std::uint32_t ZJQ_SUB5_QXW_RESET = 0x20000000;
constexpr std::uint32_t ZJQ_SUB5_STEP_CGROUP_RESET = 0x40000000;
constexpr std::uint32_t ZJQ_SUB5_ALLOC_FLAGS_RESET = 0x80000000;

// Bits of the second extension word kept under extension id 1088.
constexpr int SUB_EXT_BITS_ID = 1088;
constexpr std::uint32_t ZJQ_SUB6_NOTIFY_EXIT = 0x1;
constexpr std::uint32_t ZJQ_SUB6_NOTIFY_EXIT_RESET = 0x2;
constexpr std::uint32_t ZJQ_SUB6_NOTIFY = 0x4;  // value id 1089
constexpr std::uint32_t ZJQ_SUB6_NOTIFY_RESET = 0x8;
constexpr std::uint32_t ZJQ_SUB6_JOBAFF = 0x10;  // value id 1104
constexpr std::uint32_t ZJQ_SUB6_JOBAFF_RESET = 0x20;
constexpr std::uint32_t ZJQ_SUB6_RC_ACCOUNT = 0x40;  // value id 1110
constexpr std::uint32_t ZJQ_SUB6_RC_ACCOUNT_RESET = 0x80;

// Bits of xfRequest::options.
constexpr std::uint32_t XF_OP_SUB2EXEC = 0x1;         // ">"
constexpr std::uint32_t XF_OP_EXEC2SUB = 0x2;         // "<"
constexpr std::uint32_t XF_OP_SUB2EXEC_APPEND = 0x4;  // ">>"
constexpr std::uint32_t XF_OP_EXEC2SUB_APPEND = 0x8;  // "<<"
constexpr std::uint32_t XF_OP_URL = 0x20;             // the "@" form

// One file-transfer entry.
struct xfRequest {
    char *subFn;   // file on the submission host
    char *execFn;  // file on the execution host
    std::uint32_t options;
};

// A job-submission request.  A string member means something only while
// its option bit is set.  The caller owns every string, the name arrays,
// xf and submitExt (see the submission calls for their copy flag).
struct submitJobReq {
    std::uint32_t options;
    std::uint32_t options2;
    char *jobName;
    char *queue;
    std::int32_t numAskedHosts;
    char **askedHosts;
    char *resReq;
    std::int32_t rLimits[ZQV_RLIM_NLIMITS];
    char *hostSpec;
    std::int32_t numProcessors;
    char *dependCond;
    char *timeEvent;
    std::int64_t beginTime;
    std::int64_t termTime;
    std::int32_t sigValue;
    char *inFile;
    char *outFile;
    char *errFile;
    char *command;
    char *newCommand;
    std::int64_t chkpntPeriod;
    char *chkpntDir;
    std::int32_t nxf;
    xfRequest *xf;
    char *preExecCmd;
    char *mailUser;
    std::uint32_t delOptions;
    std::uint32_t delOptions2;
    char *projectName;
    std::int32_t maxNumProcessors;
    char *loginShell;
    char *userGroup;
    char *exceptList;
    std::int32_t userPriority;
    char *rsvId;
    char *jobGroup;
    char *sla;
    char *extsched;
    std::int32_t warningTimePeriod;
    char *warningAction;
    char *licenseProject;
    std::uint32_t options3;
    std::uint32_t delOptions3;
    char *app;
    std::int32_t jsdlFlag;
    char *jsdlDoc;
    char *armCorrelator;
    char *spsString;
    char *postExecCmd;
    char *cwd;
    std::int32_t runtimeEstimation;
    char *requeueEValues;
    std::int32_t initChkpntPeriod;
    std::int32_t migThreshold;
    char *notifyCmd;
    char *jobDescription;
    idValueList *submitExt;
    std::uint32_t options4;
    std::uint32_t delOptions4;
    std::int32_t numAskedClusters;
    char **askedClusters;
    char *flow_id;
    char *outdir;
    char *vyqTmpls;
    char *vyqVmActions;
    char *networkReq;
    char *hostFile;
    char *subEnvVars;
    char *dataReq;
    char *dataGrp;
    std::int64_t rLimits64[ZQV_RLIM_NLIMITS];
    char **excludeUsrGroups;
    std::int32_t numExcludeUsrGroups;
};

// How the job record's copy of a submission part treats a text member.
enum class submitTextCopy : std::uint8_t {
    orEmpty,    // always copied, a null text becoming ""
    whenSet,    // copied when set, a null text staying null
    heldApart,  // the job record holds it in a member of its own: freed, never copied
};

// One text member of a request.
struct submitReqText {
    char *submitJobReq::*member;
    submitTextCopy inJobRecord;
};

// Every text member of a request, in the record's order: the saved-request
// copy and the job record's release and copy of its submission part walk
// this one list.
inline constexpr submitReqText kSubmitReqTexts[] = {
    {&submitJobReq::jobName, submitTextCopy::orEmpty},
    {&submitJobReq::queue, submitTextCopy::orEmpty},
    {&submitJobReq::resReq, submitTextCopy::orEmpty},
    {&submitJobReq::hostSpec, submitTextCopy::orEmpty},
    {&submitJobReq::dependCond, submitTextCopy::orEmpty},
    {&submitJobReq::timeEvent, submitTextCopy::orEmpty},
    {&submitJobReq::inFile, submitTextCopy::orEmpty},
    {&submitJobReq::outFile, submitTextCopy::orEmpty},
    {&submitJobReq::errFile, submitTextCopy::orEmpty},
    {&submitJobReq::command, submitTextCopy::orEmpty},
    {&submitJobReq::newCommand, submitTextCopy::orEmpty},
    {&submitJobReq::chkpntDir, submitTextCopy::orEmpty},
    {&submitJobReq::preExecCmd, submitTextCopy::orEmpty},
    {&submitJobReq::mailUser, submitTextCopy::orEmpty},
    {&submitJobReq::projectName, submitTextCopy::orEmpty},
    {&submitJobReq::loginShell, submitTextCopy::orEmpty},
    {&submitJobReq::userGroup, submitTextCopy::orEmpty},
    {&submitJobReq::exceptList, submitTextCopy::orEmpty},
    {&submitJobReq::rsvId, submitTextCopy::orEmpty},
    {&submitJobReq::jobGroup, submitTextCopy::orEmpty},
    {&submitJobReq::sla, submitTextCopy::orEmpty},
    {&submitJobReq::extsched, submitTextCopy::orEmpty},
    {&submitJobReq::warningAction, submitTextCopy::orEmpty},
    {&submitJobReq::licenseProject, submitTextCopy::orEmpty},
    {&submitJobReq::app, submitTextCopy::orEmpty},
    {&submitJobReq::jsdlDoc, submitTextCopy::orEmpty},
    {&submitJobReq::armCorrelator, submitTextCopy::orEmpty},
    {&submitJobReq::spsString, submitTextCopy::orEmpty},
    {&submitJobReq::postExecCmd, submitTextCopy::orEmpty},
    {&submitJobReq::cwd, submitTextCopy::orEmpty},
    {&submitJobReq::requeueEValues, submitTextCopy::orEmpty},
    {&submitJobReq::notifyCmd, submitTextCopy::orEmpty},
    {&submitJobReq::jobDescription, submitTextCopy::orEmpty},
    {&submitJobReq::flow_id, submitTextCopy::orEmpty},
    {&submitJobReq::outdir, submitTextCopy::heldApart},
    {&submitJobReq::vyqTmpls, submitTextCopy::whenSet},
    {&submitJobReq::vyqVmActions, submitTextCopy::whenSet},
    {&submitJobReq::networkReq, submitTextCopy::orEmpty},
    {&submitJobReq::hostFile, submitTextCopy::heldApart},
    {&submitJobReq::subEnvVars, submitTextCopy::orEmpty},
    {&submitJobReq::dataReq, submitTextCopy::orEmpty},
    {&submitJobReq::dataGrp, submitTextCopy::orEmpty},
};

// What one submission hands back.
struct submitJobReply {
    char *queue;             // into the reply decoder's buffer, valid until the next submission
    std::int64_t jobId;      // number in the low 32 bits, array index in the high 32
    char *errorText;         // allocated; the caller frees it
    std::int32_t errorItem;  // refused item's index, or the retry delay in seconds
};

// Sets every member of req to its "not given" value: no option bits, null
// strings and arrays, counts 0, limits -1, times 0.
void initSubmitJobReq(submitJobReq *req);
