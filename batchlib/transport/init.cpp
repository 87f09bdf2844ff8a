// Batch library initialisation: zjq_init, the settings it derives from the
// batch parameters, and the lookups of the extra-large cluster (ZQV_QKW).
#include "batchlib/transport/init.h"

#include <strings.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "baselib/cluster/hxd_exchange.h"
#include "baselib/conf/conf_line.h"
#include "baselib/conf/params.h"
#include "baselib/rexec/vxd_xdr.h"
#include "baselib/runtime/env_vars.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/log_files.h"
#include "baselib/runtime/units.h"
#include "batchlib/codec/job_usage_kv.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/exc_handlers.h"
#include "winlib/qwz_errno.h"

int connTimeout = 10;
int recvTimeout = 0;
int zjqMode = 1;
int maxAskedHosts = 512;
int commIntegrityCheck = 0;
int displayYear = 0;
int showProvisionTime = 0;
int krbImpersonate = 0;
int hideRecalledJobs = 0;
int packMxvet = 1;
int packSkipError = 0;
int packMaxJobs = 0;
int hpcExtensionMask = HPC_CUMULATIVE_RUSAGE | HPC_HOST_RUSAGE;
int requestCommand = 0;
int cadenzaCommand = 0;

namespace {

// Set once zjq_init has got far enough that a later call need not repeat it.
bool initDone = false;

const char *initParam(int row) {
    return batchParams[row].value;
}

// Yes/no values compare without regard to case.
bool paramIs(int row, const char *word) {
    const char *v = initParam(row);
    return v != nullptr && strcasecmp(v, word) == 0;
}

bool sameText(const char *a, const char *b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// The C library's integer reading of a setting (0 for a text that is no
// number); unset gives the default.
int atoiParam(int row, int unset) {
    const char *v = initParam(row);
    return v != nullptr ? std::atoi(v) : unset;
}

// A whole non-negative decimal number, else 0.
int wholeNonNegative(const char *v) {
    if (v == nullptr)
        return 0;
    int n = 0;
    const char *end = v + std::strlen(v);
    auto [p, ec] = std::from_chars(v, end, n);
    return ec == std::errc() && p == end && p != v && n >= 0 ? n : 0;
}

// The part of a program path after its last directory separator; both
// separators count, so that Windows paths and local ones classify alike.
char *baseName(char *path) {
    char *base = path;
    for (char *p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    return base;
}

bool inList(std::string_view name, std::initializer_list<const char *> names, bool anyCase) {
    for (const char *n : names) {
        if (anyCase
                ? (name.size() == std::strlen(n) && strncasecmp(name.data(), n, name.size()) == 0)
                : name == n)
            return true;
    }
    return false;
}

// Administrative commands refused inside a job of the extra-large cluster.
const std::initializer_list<const char *> adminCommands = {"vqcontrol", "vqtrail", "vqledger",
                                                           "vqcaps"};

// Sibling components that keep no command log of their own.
const std::initializer_list<const char *> noLogCommands = {"qpar", "RunIgniter", "stagekeeper",
                                                           "qparstarter"};

// Commands that change jobs, groups or calendars: they connect from a
// reserved local port.
const std::initializer_list<const char *> changeCommands = {
    "vqpost",     "vqterm",     "vqalter",    "vqpause",    "vqforce",
    "vqcontinue", "vqcontrol",  "vqcaladd",   "vqcalmod",   "vqcaldel",
    "vqremove",   "vqglance",   "vqback",     "vqfront",    "vqsnap",
    "vqrelocate", "vqmove",     "vqgroupadd", "vqgroupmod", "vqgrouphold",
    "vqgrouprel", "vqgroupdel", "vqalerts",   "vqcalundel", "vqcalhist"};

// The words of ZQV_HPC_EXTENSIONS and their bits.
struct hpcWordRow {
    const char *word;
    int bit;
};
const hpcWordRow hpcWordTable[] = {
    {"SHORT_PIDLIST", HPC_SHORT_PIDLIST},
    {"SHORT_EVENTFILE", HPC_SHORT_EVENTFILE},
    {"TV_SGIQPAR", HPC_TV_SGIQPAR},
    {"CUMULATIVE_RUSAGE", HPC_CUMULATIVE_RUSAGE},
    {"DISP_RES_USAGE_LIMITS", HPC_DISP_RES_USAGE_LIMITS},
    {"RESERVE_BY_STARTTIME", HPC_RESERVE_BY_STARTTIME},
    {"VQFORCE_WITH_TOPOLOGY", HPC_VQFORCE_WITH_TOPOLOGY},
    {"ZJQ_WXQ_AUTHENTICATION", HPC_WXQ_AUTHENTICATION},
    {"ZJQ_WXQ_ALLOCATION", HPC_WXQ_ALLOCATION},
    {"TASK_SWAPLIMIT", HPC_TASK_SWAPLIMIT},
    {"TASK_MEMLIMIT", HPC_TASK_MEMLIMIT},
    {"SCH_SERIAL_JOB_SAME", HPC_SCH_SERIAL_JOB_SAME},
    {"ZJQ_HCLOSE_BY_VXD", HPC_HCLOSE_BY_VXD},
    {"QPAR_REQUEUE_SELECT_TIMEOUT", HPC_QPAR_REQUEUE_SELECT_TIMEOUT},
    {"QPAR_VXD_PING_ENH", HPC_QPAR_VXD_PING_ENH},
};

// The bit of one word (0 for a word without one).
int hpcWordBit(const char *word) {
    for (const hpcWordRow &row : hpcWordTable)
        if (strcasecmp(word, row.word) == 0)
            return row.bit;
    return 0;
}

// Settings that need only the configuration file.
void derivePackAndTimeouts() {
    packMxvet = paramIs(BT_ZJQ_PACK_MXVET, "N") ? 0 : 1;
    packSkipError = paramIs(BT_ZJQ_PACK_SKIP_ERROR, "Y") ? 1 : 0;
    packMaxJobs = wholeNonNegative(initParam(BT_ZJQ_MAX_PACK_JOBS));
    hideRecalledJobs = paramIs(BT_ZJQ_QLK_RECALLED_JOBS_HIDE, "y") ? 1 : 0;
    connTimeout = atoiParam(BT_ZJQ_API_CONNTIMEOUT, 10);
    if (connTimeout < 0)
        connTimeout = 10;
    recvTimeout = atoiParam(BT_ZJQ_API_RECVTIMEOUT, 0);
    if (recvTimeout < 0)
        recvTimeout = 0;
}

void deriveSwitches() {
    zjqMode = 1;
    if (sameText(initParam(BT_ZJQ_MODE), "qjx"))
        zjqMode = 2;
    else if (sameText(initParam(BT_ZJQ_MODE), "batch_qjx"))
        zjqMode = 3;
    commIntegrityCheck =
        paramIs(BT_ZJQ_COMM_INTEGRITY_CHECK, "y") || paramIs(BT_ZJQ_COMM_INTEGRITY_CHECK, "yes");
    displayYear = paramIs(BT_ZJQ_DISPLAY_YEAR, "y");
    showProvisionTime = paramIs(BT_ZJQ_VYQ_DISP_PROVISION_TIME, "y");
    krbImpersonate =
        sameText(initParam(BT_ZQV_AUTH), "xident") && paramIs(BT_ZJQ_KRB_IMPERSONATE, "y");
    maxAskedHosts = 512;
    if (const char *v = initParam(BT_ZJQ_MAX_ASKED_HOSTS_NUMBER); v != nullptr && isIntStr(v)) {
        maxAskedHosts = std::atoi(v);
        if (maxAskedHosts < 1)
            maxAskedHosts = 512;
    }
    if (initParam(BT_ZJQ_VQSHOW_EXPAND_JOBID) == nullptr)
        batchParams[BT_ZJQ_VQSHOW_EXPAND_JOBID].value = strdup("Y");
}

// Opens the command's log unless the command keeps none.
void openCommandLog(char *progName) {
    const char *base = progName != nullptr ? baseName(progName) : nullptr;
    if (base != nullptr && inList(base, {"vqdesklink"}, true))
        return;
    const char *mask = initParam(BT_ZJQ_CMD_LOG_MASK);
    if (mask == nullptr && !(base != nullptr && inList(base, {"vqcargo", "vqferry"}, false)))
        mask = initParam(BT_ZQV_LOG_MASK);
    const char *dir = initParam(BT_ZJQ_CMD_LOGDIR);
    const int console = dir == nullptr ? 1 : 0;
    if (progName == nullptr)
        openMainLogStamped("vqtool", dir, console, mask);
    else if (!inList(base, noLogCommands, false))
        openMainLogStamped(progName, dir, console, mask);
}

// Cuts a trailing ".exe" off the program name in place and sets the
// request-command and cadenza flags.
void classifyCommand(char *progName) {
    char *base = baseName(progName);
    const std::size_t len = std::strlen(base);
    if (len >= 4 && strcasecmp(base + len - 4, ".exe") == 0)
        base[len - 4] = '\0';
    if (inList(base, changeCommands, true))
        requestCommand = 1;
    if (std::strncmp(progName, "CADENZA_", 8) == 0)
        cadenzaCommand = 1;
}

}  // namespace

int zjq_init(char *progName) {
    // Usage replies of the remote-execution daemon carry the key/value part.
    setVxdUsageKVPHook_(xdr_jruKVP);
    if (initDone)
        return 0;

    putEnvVar("ZJQ_INTERNAL_DISABLE_PACK_ENV", "Y");
    if (initenv_(batchParams, nullptr) < 0) {
        if (qwzerrno == QWZE_ZQVCONF || qwzerrno == QWZE_ZANCONF) {
            const int savedErrno = errno;
            openMainLog(progName != nullptr ? progName : "zjqcmd", nullptr, 1, nullptr);
            errno = savedErrno;
            logMessage(LOG_ERR, "%s: %s(%s) failed, %m.", "zjq_init", "initenv_:fopen",
                       confFilePathBuf);
        }
        putEnvVar("ZJQ_INTERNAL_DISABLE_PACK_ENV", "");
        zjqerrno = ZJQE_QWZ_LIB;
        return -1;
    }
    // Submission-time SMT defaults do not apply to the commands.
    std::free(batchParams[BT_ZJQ_QHX_DEFAULT_SMT].value);
    batchParams[BT_ZJQ_QHX_DEFAULT_SMT].value = nullptr;
    putEnvVar("ZJQ_INTERNAL_DISABLE_PACK_ENV", "");

    derivePackAndTimeouts();
    if (initParam(BT_ZJQ_SHAREDIR) == nullptr) {
        zjqerrno = ZJQE_NO_ENV;
        return -1;
    }
    deriveSwitches();
    initDone = true;

    if (progName != nullptr && inList(baseName(progName), adminCommands, false) &&
        isOutsideLargeCluster() == 1 && hasLargeClusterEnv() == 1) {
        zjqerrno = ZJQE_EMBEDDED_CMD;
        return -1;
    }

    openCommandLog(progName);
    setLogClassMask(initParam(BT_ZJQ_DEBUG_CMD), initParam(BT_ZJQ_TIME_CMD));
    hpcExtensionMask = parseHpcExtensions(initParam(BT_ZQV_HPC_EXTENSIONS));

    if (initExceptionTable() < 0) {
        zjqerrno = ZJQE_INTERNAL;
        return -1;
    }
    if (zjq_catch("ZJQ_BAD_VQPOSTARGS", usageExceptionHandler) < 0)
        return -1;

    if (progName == nullptr || baseParams[BP_ZQV_AUTH].value != nullptr)
        return 0;
    classifyCommand(progName);

    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG, "%s: ZQV_UNIT_FOR_LIMITS=<%d>", "zjq_init()", limitUnit);
    zjqerrno = 0;
    qwzerrno = 0;
    return 0;
}

int ensureBatchParams() {
    if (initParam(BT_ZJQ_SHAREDIR) == nullptr)
        return initenv_(batchParams, nullptr);
    return 0;
}

int parseHpcExtensions(const char *text) {
    if (text == nullptr)
        return HPC_CUMULATIVE_RUSAGE | HPC_HOST_RUSAGE;
    std::string copy(text);
    char *cursor = copy.data();
    int mask = 0;
    bool noHostRusage = false;
    bool noCumulativeRusage = false;
    while (const char *word = getNextWord(&cursor)) {
        mask |= hpcWordBit(word);
        if (strcasecmp(word, "NO_HOST_RUSAGE") == 0)
            noHostRusage = true;
        else if (strcasecmp(word, "NO_CUMULATIVE_RUSAGE") == 0)
            noCumulativeRusage = true;
    }
    if (!noHostRusage)
        mask |= HPC_HOST_RUSAGE;
    if (!noCumulativeRusage)
        mask |= HPC_CUMULATIVE_RUSAGE;
    return mask;
}

int isOutsideLargeCluster() {
    const char *large = initParam(BT_ZQV_QKW);
    if (large == nullptr)
        return 0;
    const char *local = qwz_getclustername();
    if (local == nullptr)
        return -1;
    return std::strcmp(local, large) == 0 ? 0 : 1;
}

int hasLargeClusterEnv() {
    return std::getenv("ZQV_QKW_CLUSTER") != nullptr ? 1 : 0;
}

const char *getLargeClusterName() {
    const char *large = initParam(BT_ZQV_QKW);
    if (isOutsideLargeCluster() == 1 && sameText(std::getenv("ZQV_QKW_CLUSTER"), large))
        return large;
    return nullptr;
}

int isLargeClusterHere() {
    const char *large = initParam(BT_ZQV_QKW);
    if (large == nullptr)
        return 0;
    if (getLargeClusterName() != nullptr)
        return 1;
    const char *local = qwz_getclustername();
    if (local == nullptr)
        return -1;
    return std::strcmp(local, large) == 0 ? 1 : 0;
}

int isSubmitClusterEnv() {
    return std::getenv("ZJQ_SUB_CLUSTER") != nullptr && isOutsideLargeCluster() == 0 ? 1 : 0;
}

int isHpcAllocationEnabled() {
    return paramIs(BT_ZJQ_ENABLE_HPC_ALLOCATION, "Y") ? 1 : 0;
}
