// The modified-parameter file of the external submission check.
#include "batchlib/submit/xvet_modify.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "baselib/cluster/host_list.h"
#include "baselib/conf/conf_line.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/units.h"
#include "batchlib/client/job_text.h"
#include "batchlib/client/network_req.h"
#include "batchlib/conf/value_texts.h"
#include "batchlib/gpu/gpu_req.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/small_parsers.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/pack_mode.h"
#include "batchlib/submit/xvet_check.h"
#include "batchlib/submit/xvet_env.h"
#include "batchlib/submit/xvet_methods.h"
#include "batchlib/transport/errors.h"

#define XM_OFF(member) static_cast<std::int32_t>(offsetof(submitJobReq, member))

const xvetParamEnt xvetParamTable[] = {
    {"ZJQ_SUB_JOB_NAME", 2, XM_OFF(jobName), 0x1},
    {"ZJQ_SUB_QUEUE", 2, XM_OFF(queue), 0x2},
    {"ZJQ_SUB_IN_FILE", 2, XM_OFF(inFile), 0x8},
    {"ZJQ_SUB_OUT_FILE", 2, XM_OFF(outFile), 0x10},
    {"ZJQ_SUB_ERR_FILE", 2, XM_OFF(errFile), 0x20},
    {"ZJQ_SUB_EXCLUSIVE", 4, -1, 0x40},
    {"ZJQ_SUB_NOTIFY_END", 4, -1, 0x80},
    {"ZJQ_SUB_NOTIFY_BEGIN", 4, -1, 0x100},
    {"ZJQ_SUB_USER_GROUP", 2, XM_OFF(userGroup), 0x200},
    {"ZJQ_SUB_CHKPNT_PERIOD", 1, XM_OFF(chkpntPeriod), 0x400},
    {"ZJQ_SUB_CHKPNT_DIR", 2, XM_OFF(chkpntDir), 0x800},
    {"ZJQ_SUB_RESTART_FORCE", 4, -1, 0x1000},
    {"ZJQ_SUB_RESTART", 4, -1, 0x2000},
    {"ZJQ_SUB_RERUNNABLE", 11, -1, 0x4000},
    {"ZJQ_SUB_WINDOW_SIG", 4, -1, 0x8000},
    {"ZJQ_SUB_HOST_SPEC", 2, XM_OFF(hostSpec), 0x10000},
    {"ZJQ_SUB_DEPEND_COND", 2, XM_OFF(dependCond), 0x20000},
    {"ZJQ_SUB_RES_REQ", 2, XM_OFF(resReq), 0x40000},
    {"ZJQ_SUB_PRE_EXEC", 2, XM_OFF(preExecCmd), 0x100000},
    {"ZJQ_SUB_LOGIN_SHELL", 2, XM_OFF(loginShell), 0x200000},
    {"ZJQ_SUB_MAIL_USER", 2, XM_OFF(mailUser), 0x400000},
    {"ZJQ_SUB_MODIFY", 4, -1, 0x800000},
    {"ZJQ_SUB_MODIFY_ONCE", 4, -1, 0x1000000},
    {"ZJQ_SUB_PROJECT_NAME", 2, XM_OFF(projectName), 0x2000000},
    {"ZJQ_SUB_INTERACTIVE", 4, -1, 0x4000000},
    {"ZJQ_SUB_PTY", 4, -1, 0x8000000},
    {"ZJQ_SUB_PTY_SHELL", 4, -1, 0x10000000},
    {"ZJQ_SUB_TIME_EVENT", 2, XM_OFF(timeEvent), 0x40000000},
    {"ZJQ_SUB_HOSTS", 9, XM_OFF(askedHosts), 0x4},
    {"ZJQ_SUB_EXCEPTION", 2, XM_OFF(exceptList), 0x20000000},
    {"ZJQ_SUB_HOLD", 7, -1, 0x1},
    {"ZJQ_SUB2_JOB_PRIORITY", 5, XM_OFF(userPriority), 0x200},
    {"ZJQ_SUB_JOB_WARNING_ACTION", 6, XM_OFF(warningAction), 0x4000},
    {"ZJQ_SUB_JOB_ACTION_WARNING_TIME", 5, XM_OFF(warningTimePeriod), 0x2000},
    {"ZJQ_SUB2_JOB_GROUP", 6, XM_OFF(jobGroup), 0x40000},
    {"ZJQ_SUB2_SLA", 6, XM_OFF(sla), 0x80000},
    {"ZJQ_SUB2_LICENSE_PROJECT", 6, XM_OFF(licenseProject), 0x200000},
    {"ZJQ_SUB3_APP", 10, XM_OFF(app), 0x1},
    {"ZJQ_SUB3_ABSOLUTE_PRIORITY", 10, XM_OFF(spsString), 0x4},
    {"ZJQ_SUB3_POST_EXEC", 10, XM_OFF(postExecCmd), 0x10},
    {"ZJQ_SUB3_USER_SHELL_LIMITS", 13, -1, 0x20},
    {"ZJQ_SUB3_CWD", 10, XM_OFF(cwd), 0x40},
    {"ZJQ_SUB3_RUNTIME_ESTIMATION", 12, XM_OFF(runtimeEstimation), 0x80},
    {"ZJQ_SUB3_JOB_REQUEUE", 10, XM_OFF(requeueEValues), 0x200},
    {"ZJQ_SUB2_USE_RSV", 6, XM_OFF(rsvId), 0x8000},
    {"ZJQ_SUB_RLIMIT_CPU", 8, 0, 0xffffffff},
    {"ZJQ_SUB_RLIMIT_FSIZE", 8, 1, 0xffffffff},
    {"ZJQ_SUB_RLIMIT_DATA", 8, 2, 0xffffffff},
    {"ZJQ_SUB_RLIMIT_STACK", 8, 3, 0xffffffff},
    {"ZJQ_SUB_RLIMIT_CORE", 8, 4, 0xffffffff},
    {"ZJQ_SUB_RLIMIT_RSS", 8, 5, 0xffffffff},
    {"ZJQ_SUB_RLIMIT_NOFILE", 8, 6, 0xffffffff},
    {"ZJQ_SUB_RLIMIT_OPEN_MAX", 8, 7, 0xffffffff},
    {"ZJQ_SUB_RLIMIT_SWAP", 8, 8, 0xffffffff},
    {"ZJQ_SUB_RLIMIT_RUN", 8, 9, 0xffffffff},
    {"ZJQ_SUB_RLIMIT_PROCESS", 8, 10, 0xffffffff},
    {"ZJQ_SUB_RLIMIT_THREAD", 8, 11, 0xffffffff},
    {"ZJQ_SUB_NUM_PROCESSORS", 3, XM_OFF(numProcessors), 2147483646},
    {"ZJQ_SUB_MAX_NUM_PROCESSORS", 3, XM_OFF(maxNumProcessors), 2147483646},
    {"ZJQ_SUB_NUM_TASKS", 3, XM_OFF(numProcessors), 2147483646},
    {"ZJQ_SUB_MAX_NUM_TASKS", 3, XM_OFF(maxNumProcessors), 2147483646},
    {"ZJQ_SUB_BEGIN_TIME", 14, XM_OFF(beginTime), 0},
    {"ZJQ_SUB_TERM_TIME", 14, XM_OFF(termTime), 0},
    {"ZJQ_SUB_COMMAND_LINE", 2, XM_OFF(command), 0},
    {"ZJQ_SUB3_INIT_CHKPNT_PERIOD", 12, XM_OFF(initChkpntPeriod), 0x400},
    {"ZJQ_SUB3_MIG", 12, XM_OFF(migThreshold), 0x800},
    {"ZJQ_SUB3_RUNTIME_ESTIMATION_ACC", 12, XM_OFF(runtimeEstimation), 0x4080},
    {"ZJQ_SUB3_RUNTIME_ESTIMATION_PERC", 12, XM_OFF(runtimeEstimation), 0x8080},
    {"ZJQ_SUB3_INTERACTIVE_SSH", 13, -1, 0x10000},
    {"ZJQ_SUB3_XJOB_SSH", 13, -1, 0x20000},
    {"ZJQ_SUB3_AUTO_RESIZABLE", 13, -1, 0x40000},
    {"ZJQ_SUB3_RESIZE_NOTIFY_CMD", 10, XM_OFF(notifyCmd), 0x80000},
    {"ZJQ_SUB3_INTERACTIVE_TTY", 13, -1, 0x200000},
    {"ZJQ_SUB3_XFJOB", 13, -1, 0x800000},
    {"ZJQ_SUB3_XFJOB_EXCLUSIVE", 13, -1, 0x1000000},
    {"ZJQ_SUB_JOB_DESCRIPTION", 10, XM_OFF(jobDescription), 0x2000000},
    {"ZJQ_SUB4_VYQ_MTYPE_VM", 16, -1, 0x4},
    {"ZJQ_SUB4_VYQ_MTYPE_PM", 16, -1, 0x8},
    {"ZJQ_SUB4_VYQ_MTYPE_ANY", 16, -1, 0x20},
    {"ZJQ_SUB4_VYQ_PREEMPTACTION_VM", 18, XM_OFF(vyqVmActions), 0x10},
    {"ZJQ_SUB4_VYQ_TEMPLATE", 18, XM_OFF(vyqTmpls), 0x2},
    {"ZJQ_SUB4_VYQ_MIGRATABLE", 16, -1, 0x80000},
    {"ZJQ_SUB4_VYQ_NOT_MIGRATABLE", 16, -1, 0x100000},
    {"ZJQ_QLK_SUB_CLUSTERS", 18, XM_OFF(askedClusters), 0x80},
    {"ZJQ_SUB4_OUTDIR", 18, XM_OFF(outdir), 0x40},
    {"ZJQ_SUB4_NETWORK", 18, XM_OFF(networkReq), 0x200},
    {"ZJQ_SUB_FREQUENCY", 17, 1012, 0x800},
    {"ZJQ_SUB_ENERGY_POLICY_DATA", 17, 1015, 0x2000},
    {"ZJQ_SUB_ENERGY_POLICY", 17, 1016, 0x4000},
    {"ZJQ_SUB4_ORPHAN_TERM_NO_WAIT", 16, -1, 0x8000},
    {"ZJQ_SUB4_HOST_FILE", 18, XM_OFF(hostFile), 0x10000},
    {"ZJQ_SUB_MEM_SWAP_HOST_LIMIT", 16, -1, 0x20000},
    {"ZQV_SUB4_SUB_ENV_VARS", 18, XM_OFF(subEnvVars), 0x40000},
    {"ZJQ_SUB4_DATA_REQ", 18, XM_OFF(dataReq), 0x200000},
    {"ZJQ_SUB4_DATA_USER_GROUP", 18, XM_OFF(dataGrp), 0x800000},
    {"ZJQ_SUB4_COLLECT_ENERGY_USAGE", 17, 1028, 0x1000000},
    {"ZJQ_SUB4_PEND_TIME_LIMIT", 17, 1030, 0x2000000},
    {"ZJQ_SUB4_ELIGIBLE_PEND_TIME_LIMIT", 17, 1031, 0x4000000},
    {"ZJQ_SUB4_GPU_REQ", 17, 1036, 0x10000000},
    {"ZJQ_SUB5_QXW", 19, 1049, 0x8},
    {"ZJQ_SUB5_STEP_CGROUP", 19, 1050, 0x10},
    {"ZJQ_SUB5_CORE_ISOLATION", 21, 1047, 0x2},
    {"ZJQ_SUB5_CN_MEM", 21, 1048, 0x4},
    {"ZJQ_SUB5_ALLOC_FLAGS", 20, 1051, 0x20},
    {"ZJQ_SUB4_STAGE", 17, -1, 0x40000000},
    {"ZJQ_SWITCH_QUEUE", 2, XM_OFF(queue), 0x2},
    {"ZJQ_SUB5_SMT", 21, 1084, 0x80},
    {"ZJQ_SUB6_NOTIFY_EXIT", 22, -1, 0x1},
    {"ZJQ_SUB6_JOBAFF", 23, 1104, 0x10},
    {"ZJQ_SUB6_RC_ACCOUNT", 23, 1110, 0x40},
    {nullptr, 0, 0, 0},
};

#undef XM_OFF

namespace {

constexpr const char *kXmFunc = "xvetModifyJobOption";
constexpr const char *kXfFunc = "processXFRequest";
constexpr const char *kXmSubFile = "$ZJQ_SUB_MODIFY_FILE";
constexpr const char *kXmSwitchFile = "$ZJQ_SWITCH_MODIFY_FILE";
constexpr const char *kXmSeparators = " \t=!@#$%^&*()";
constexpr const char *kXmWrapTrailer =
    "\n_USER_SCRIPT_\n) > $ZJQ_CHKFILENAME.shell\nchmod u+x $ZJQ_CHKFILENAME.shell\n"
    "$ZJQ_JOBFILENAME.shell\nsaveExit=$?\n/bin/rm -f $ZJQ_JOBFILENAME.shell\n(exit $saveExit)\n";

constexpr const char *kRInt = "SUB_RESET or an integer";
constexpr const char *kRYes = "SUB_RESET or 'Y'";
constexpr const char *kRYesNo = "SUB_RESET, 'Y' or 'N'";
constexpr const char *kRPositive = "SUB_RESET or a positive integer";

bool xmIsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char *xmSkipWhite(const char *p) {
    while (xmIsWhite(*p)) ++p;
    return p;
}

char **xmText(submitJobReq *req, std::int32_t off) {
    return reinterpret_cast<char **>(reinterpret_cast<char *>(req) + off);
}
std::int32_t *xmInt(submitJobReq *req, std::int32_t off) {
    return reinterpret_cast<std::int32_t *>(reinterpret_cast<char *>(req) + off);
}
std::int64_t *xmInt64(submitJobReq *req, std::int32_t off) {
    return reinterpret_cast<std::int64_t *>(reinterpret_cast<char *>(req) + off);
}

void xmSet(std::uint32_t &word, std::uint32_t &del, std::uint32_t bit) {
    word |= bit;
    del &= ~bit;
}
void xmReset(std::uint32_t &word, std::uint32_t &del, std::uint32_t bit) {
    word &= ~bit;
    del |= bit;
}

void xmBadValue(const char *value, const char *name, const char *allowed) {
    logMessage(LOG_WARNING,
               "%s: Bad value(%s) read from $ZJQ_SUB_MODIFY_FILE for parameter %s, the setting "
               "will be ignored. The value of this parameter can only be %s.",
               kXmFunc, value, name, allowed);
}
void xmBadQuoting(const char *func, const char *value, const char *file, const char *name) {
    logMessage(LOG_WARNING,
               "%s: Bad value(%s) read from %s for parameter %s, the setting will be ignored.",
               func, value, file, name);
}
void xmBadName(const char *func, const char *name, const char *file) {
    logMessage(LOG_WARNING,
               "%s: Bad parameter variable name(%s) read from %s, the setting will be ignored.",
               func, name, file);
}
void xmEmpty(const char *name) {
    logMessage(LOG_WARNING, "%s: The value of parameter %s is empty, the setting will be ignored.",
               kXmFunc, name);
}

// An integer of the file: a plain unsigned decimal that fits 32 bits.
bool xmInteger(const char *value, std::int32_t *out) {
    if (!isPlainUnsignedInt(value))
        return false;
    errno = 0;
    const long long v = std::strtoll(value, nullptr, 10);
    if (errno != 0 || v > INT32_MAX)
        return false;
    *out = static_cast<std::int32_t>(v);
    return true;
}

// A heap copy kept by the request; the earlier value is left to its owner.
void xmPutText(char **member, const char *text) {
    if (char *copy = putstr_(text); copy != nullptr)
        *member = copy;
}

// One read of the file: the mode and the state of the runtime percentage.
struct XmRead {
    submitJobReq *req;
    int mode;
    bool owning;
    bool switching;
    bool percentPending = false;
    bool percentChecked = false;
    const char *file() const { return switching ? kXmSwitchFile : kXmSubFile; }
};

void xmFreeNames(char **names, int count) {
    for (int i = 0; names != nullptr && i < count; ++i) std::free(names[i]);
    std::free(names);
}

void xmHosts(XmRead &rd, const xvetParamEnt &row, const char *value) {
    submitJobReq *req = rd.req;
    if (matchValueWord(value, "SUB_RESET")) {
        if (rd.owning)
            xmFreeNames(req->askedHosts, req->numAskedHosts);
        req->numAskedHosts = 0;
        req->askedHosts = nullptr;
        req->options &= ~row.bit;
        return;
    }
    const char *inner = getQuotedValue(value);
    if (inner == nullptr) {
        xmBadQuoting(kXmFunc, value, kXmSubFile, row.name);
        return;
    }
    if (rd.owning && (req->options & row.bit) != 0) {
        xmFreeNames(req->askedHosts, req->numAskedHosts);
        req->askedHosts = nullptr;
        req->numAskedHosts = 0;
    }
    char **names = nullptr;
    int count = 0, unresolved = -1;
    const bool own = rd.owning || packMode;
    const int rc = own ? splitHostListOwned(inner, &names, &count, &unresolved, 0)
                       : splitHostList(inner, &names, &count, &unresolved, 0);
    if (rc == 0) {
        req->askedHosts = names;
        req->numAskedHosts = count;
        req->options |= row.bit;
    } else {
        if (own)
            xmFreeNames(names, count);
        req->options &= ~row.bit;
        logMessage(LOG_WARNING, "%s: %s", kXmFunc, getLibErrMsg());
    }
}

void xmClusters(XmRead &rd, const xvetParamEnt &row, const char *value) {
    submitJobReq *req = rd.req;
    auto dropOwn = [&]() {
        if (rd.owning)
            xmFreeNames(req->askedClusters, req->numAskedClusters);
        req->askedClusters = nullptr;
        req->numAskedClusters = 0;
    };
    if (matchValueWord(value, "SUB_RESET")) {
        dropOwn();
        req->options4 &= ~row.bit;
        return;
    }
    const char *inner = getQuotedValue(value);
    if (inner == nullptr) {
        xmBadQuoting(kXmFunc, value, kXmSubFile, row.name);
        return;
    }
    char **words = nullptr;
    int count = 0;
    char **copy = nullptr;
    bool ok = splitWordList(inner, &words, &count) == 0;
    if (ok && count > 0) {
        copy = static_cast<char **>(std::calloc(static_cast<std::size_t>(count), sizeof(char *)));
        ok = copy != nullptr;
        for (int i = 0; ok && i < count; ++i) ok = (copy[i] = putstr_(words[i])) != nullptr;
        if (!ok)
            xmFreeNames(copy, count);
    }
    if (!ok) {
        req->options4 &= ~row.bit;
        logMessage(LOG_WARNING, "%s: %s", kXmFunc, getLibErrMsg());
        return;
    }
    dropOwn();
    req->askedClusters = copy;
    req->numAskedClusters = count;
    req->options4 |= row.bit;
}

void xmCommandLine(XmRead &rd, const xvetParamEnt &row, const char *value) {
    submitJobReq *req = rd.req;
    if (matchValueWord(value, "SUB_RESET"))
        return;
    const char *inner = getOuterQuotedValue(value);
    char *wrapped = inner != nullptr ? wrapMultiLineCommand(inner) : nullptr;
    if (wrapped == nullptr) {
        xmBadQuoting(kXmFunc, value, rd.file(), row.name);
        return;
    }
    const bool modify = (req->options & ZJQ_SUB_MODIFY) != 0;
    if (rd.owning) {
        char *copy = putstr_(wrapped);
        if (copy == nullptr)
            return;
        if (req->newCommand == req->command)
            req->newCommand = nullptr;
        std::free(req->command);
        req->command = copy;
        if (modify) {
            char *again = putstr_(wrapped);
            if (again != nullptr) {
                std::free(req->newCommand);
                req->newCommand = again;
            }
        }
    } else {
        req->command = wrapped;
        if (modify)
            req->newCommand = wrapped;
    }
    if (modify)
        xmSet(req->options2, req->delOptions2, ZJQ_SUB2_MODIFY_CMD);
}

// Kind 2: strings marked in options.
void xmKindString(XmRead &rd, const xvetParamEnt &row, const char *value) {
    submitJobReq *req = rd.req;
    const bool command = row.target == static_cast<std::int32_t>(offsetof(submitJobReq, command));
    if (command && (req->options & ZJQ_SUB_RESTART) != 0)
        return;
    if (isBlankValue(value)) {
        xmEmpty(row.name);
        return;
    }
    if (command) {
        xmCommandLine(rd, row, value);
        return;
    }
    if (matchValueWord(value, "SUB_RESET")) {
        xmReset(req->options, req->delOptions, row.bit);
        return;
    }
    const bool resReq = row.bit == ZJQ_SUB_RES_REQ;
    const char *inner = resReq ? getOuterQuotedValue(value) : getQuotedValue(value);
    if (inner == nullptr) {
        xmBadQuoting(kXmFunc, value, rd.file(), row.name);
        return;
    }
    char **member = xmText(req, row.target);
    if (resReq) {
        char *copy = putstr_(inner);
        if (copy == nullptr)
            return;
        std::free(*member);
        *member = copy;
        convertCusValInResreq(member);
    } else {
        xmPutText(member, inner);
    }
    xmSet(req->options, req->delOptions, row.bit);
}

// Kinds 6, 10 and 18: strings marked in options2, options3 and options4.
void xmKindWordString(XmRead &rd, const xvetParamEnt &row, const char *value, std::uint32_t &word,
                      std::uint32_t &del) {
    submitJobReq *req = rd.req;
    const bool envVars = row.kind == 18 && row.bit == ZQV_SUB4_SUB_ENV_VARS;
    if (isBlankValue(value)) {
        xmEmpty(row.name);
        return;
    }
    if (row.kind == 18 && row.bit == ZJQ_QLK_SUB_CLUSTERS) {
        xmClusters(rd, row, value);
        return;
    }
    if (matchValueWord(value, "SUB_RESET")) {
        if (!envVars)
            xmReset(word, del, row.bit);
        return;
    }
    const char *inner = getQuotedValue(value);
    if (inner == nullptr) {
        xmBadQuoting(kXmFunc, value, kXmSubFile, row.name);
        return;
    }
    if (row.kind == 18 && row.bit == ZJQ_SUB4_NETWORK) {
        networkReq parsed{};
        const int rc = parseNetworkReq(inner, &parsed);
        freeNetworkReq(&parsed);
        if (rc != 0) {
            const int saved = zjqerrno;
            zjqerrno = rc;
            logMessage(LOG_WARNING, "%s: %s", kXmFunc, zjq_errmsg());
            zjqerrno = saved;
            return;
        }
    }
    xmPutText(xmText(req, row.target), inner);
    if (envVars)
        return;
    xmSet(word, del, row.bit);
    if (row.kind == 6 && row.bit == ZJQ_SUB2_JOB_GROUP)
        req->options3 &= ~ZJQ_SUB3_DEFAULT_JOBGROUP;
}

// Kinds 4, 7, 13 and 16: flags.
void xmKindFlag(const xvetParamEnt &row, const char *value, std::uint32_t &word,
                std::uint32_t &del) {
    if (matchValueWord(value, "Y"))
        xmSet(word, del, row.bit);
    else if (matchValueWord(value, "SUB_RESET"))
        xmReset(word, del, row.bit);
    else
        xmBadValue(value, row.name, kRYes);
}

// Kinds 1, 5, 12: numbers marked in an option word.
void xmKindNumber(const xvetParamEnt &row, const char *value, std::uint32_t &word,
                  std::uint32_t &del, submitJobReq *req) {
    std::int32_t v = 0;
    if (matchValueWord(value, "SUB_RESET")) {
        xmReset(word, del, row.bit);
    } else if (xmInteger(value, &v)) {
        if (row.kind == 1)
            *xmInt64(req, row.target) = v;
        else
            *xmInt(req, row.target) = v;
        xmSet(word, del, row.bit);
    } else {
        xmBadValue(value, row.name, kRInt);
    }
}

void xmKindLimit(const xvetParamEnt &row, const char *value, submitJobReq *req) {
    const int i = row.target;
    if (matchValueWord(value, "SUB_RESET")) {
        req->rLimits[i] = SUB_LIMIT_RESET;
        req->rLimits64[i] = SUB_LIMIT_RESET;
        if (i == ZQV_RLIMIT_RSS)
            clearHardMemLimit(&req->submitExt);
        return;
    }
    std::int64_t v = -1;
    bool hard = false;
    std::int32_t plain = 0;
    if (xmInteger(value, &plain)) {
        v = plain;
    } else if (i == ZQV_RLIMIT_FSIZE || i == ZQV_RLIMIT_RSS || i == ZQV_RLIMIT_DATA ||
               i == ZQV_RLIMIT_STACK || i == ZQV_RLIMIT_CORE || i == ZQV_RLIMIT_SWAP) {
        std::string text(value);
        if (i == ZQV_RLIMIT_RSS) {
            std::size_t end = text.size();
            while (end > 0 && xmIsWhite(text[end - 1])) --end;
            if (end > 1 && text[end - 1] == '!') {
                hard = true;
                text.resize(end - 1);
            }
        }
        v = convUnitString2Int(text.c_str(), i == ZQV_RLIMIT_FSIZE ? 1 : -1);
    }
    if (v == -1) {
        xmBadValue(value, row.name, kRInt);
        return;
    }
    if (i == ZQV_RLIMIT_RSS) {
        if (hard)
            setHardMemLimit(&req->submitExt);
        else
            clearHardMemLimit(&req->submitExt);
    }
    if (v <= INT32_MAX)
        req->rLimits[i] = static_cast<std::int32_t>(v);
    else
        req->rLimits64[i] = v;
    if (i == ZQV_RLIMIT_RSS || i == ZQV_RLIMIT_SWAP)
        req->options2 |= ZJQ_SUB2_CATEGORY_A;
}

// Kind 17: extension values marked in options4.
void xmKindExtValue(const xvetParamEnt &row, const char *value, submitJobReq *req) {
    if (isBlankValue(value)) {
        xmEmpty(row.name);
        return;
    }
    if (matchValueWord(value, "SUB_RESET")) {
        xmReset(req->options4, req->delOptions4, row.bit);
        return;
    }
    const int id = subOption4ToExtId(row.bit);
    const char *inner = id < 0 ? nullptr : getQuotedValue(value);
    bool ok = inner != nullptr;
    char buf[512];
    idValueList **ext = &req->submitExt;
    if (ok && id == 1012) {
        int khz = 0;
        ok = parseCpuFrequency(inner, &khz) == 0;
        if (ok) {
            std::snprintf(buf, sizeof buf, "%d", khz);
            addIdValuePair(ext, 1012, buf);
        }
    } else if (ok && id == 1028) {
        std::string upper(inner);
        for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ok = upper == "Y" || upper == "N" || upper == "ENERGY";
        if (ok)
            addIdValuePair(ext, 1028, upper.c_str());
    } else if (ok && (id == 1030 || id == 1031)) {
        const int minutes = parseHourMinute(inner);
        ok = minutes > 0;
        if (ok) {
            std::snprintf(buf, sizeof buf, "%d", minutesToSeconds(minutes));
            addIdValuePair(ext, static_cast<unsigned>(id), buf);
        }
    } else if (ok && id == 1036) {
        gpuReq g;
        initGpuReq(&g);
        ok = parseGpuReq(inner, &g) == 0;
        if (ok) {
            const struct {
                unsigned id;
                int value;
            } numbers[] = {{1036, g.num},     {1103, g.numUnit},     {1037, g.mode},
                           {1038, g.mps},     {1040, g.j_exclusive}, {1085, g.aff},
                           {1105, g.block},   {1106, g.gpack},       {1073, g.nvlink},
                           {1111, g.gvendor}, {1112, g.migGI},       {1113, g.migCI}};
            for (const auto &n : numbers) {
                std::snprintf(buf, sizeof buf, "%d", n.value);
                addIdValuePair(ext, n.id, buf);
            }
            const struct {
                unsigned id;
                const char *text;
            } texts[] = {{1070, g.gmodel}, {1071, g.gmem}, {1072, g.gtile}};
            for (const auto &t : texts)
                if (t.text[0] != '\0')
                    addIdValuePair(ext, t.id, t.text);
        }
    } else if (ok) {
        addIdValuePair(ext, static_cast<unsigned>(id), inner);
    }
    if (!ok) {
        xmBadQuoting(kXmFunc, value, kXmSubFile, row.name);
        return;
    }
    xmSet(req->options4, req->delOptions4, row.bit);
}

// Kinds 19 to 21 and 23: values of the extension words.
void xmExtWordSet(submitJobReq *req, const xvetParamEnt &row, const char *text) {
    if (row.kind == 23) {
        setSubExtBits(&req->submitExt, row.bit, SUB_EXT_BITS_ID);
        addIdValuePair(&req->submitExt, static_cast<unsigned>(row.target), text);
        clearSubExtBits(&req->submitExt, subExtBitsResetBit(row.bit), SUB_EXT_BITS_ID);
        return;
    }
    setSubExtOptions(&req->submitExt, row.bit);
    addIdValuePair(&req->submitExt, static_cast<unsigned>(row.target), text);
    if (const std::uint32_t r = subExtOptionResetBit(row.bit); r != 0)
        clearSubExtOptions(&req->submitExt, r);
}

void xmExtWordReset(submitJobReq *req, const xvetParamEnt &row) {
    removeIdValuePair(&req->submitExt, static_cast<unsigned>(row.target));
    if (row.kind == 23) {
        clearSubExtBits(&req->submitExt, row.bit, SUB_EXT_BITS_ID);
        if (const std::uint32_t r = subExtBitsResetBit(row.bit); r != 0)
            setSubExtBits(&req->submitExt, r, SUB_EXT_BITS_ID);
        return;
    }
    clearSubExtOptions(&req->submitExt, row.bit);
    if (const std::uint32_t r = subExtOptionResetBit(row.bit); r != 0)
        setSubExtOptions(&req->submitExt, r);
}

void xmKindYesNo(const xvetParamEnt &row, const char *value, submitJobReq *req) {
    char *stripped = nullptr;
    stripQuotesDup(value, &stripped);
    const char *v = stripped != nullptr ? stripped : "";
    if (matchValueWord(v, "Y") || matchValueWord(v, "N"))
        xmExtWordSet(req, row, matchValueWord(v, "Y") ? "Y" : "N");
    else if (matchValueWord(v, "SUB_RESET"))
        xmExtWordReset(req, row);
    else
        xmBadValue(value, row.name, kRYesNo);
    std::free(stripped);
}

void xmKindExtText(const xvetParamEnt &row, const char *value, submitJobReq *req) {
    if (isBlankValue(value)) {
        xmEmpty(row.name);
        return;
    }
    if (matchValueWord(value, "SUB_RESET")) {
        xmExtWordReset(req, row);
        return;
    }
    const char *inner = getOuterQuotedValue(value);
    if (inner == nullptr) {
        xmBadQuoting(kXmFunc, value, kXmSubFile, row.name);
        return;
    }
    xmExtWordSet(req, row, inner);
}

void xmKindExtInt(const xvetParamEnt &row, const char *value, submitJobReq *req) {
    if (matchValueWord(value, "SUB_RESET")) {
        xmExtWordReset(req, row);
        return;
    }
    std::int32_t v = 0;
    const bool integer = xmInteger(value, &v);
    if (row.bit == ZJQ_SUB5_CORE_ISOLATION) {
        if (!integer || strToIntInRange(value, 7, -1) == INT_MAX) {
            logMessage(LOG_WARNING,
                       "%s: Bad value(%s) read from $ZJQ_SUB_MODIFY_FILE for parameter %s, the "
                       "setting will be ignored. The value of this parameter can only be SUB_RESET "
                       "or an integer. Valid integer values must be greater or equal to %d and "
                       "less than or equal to %d.",
                       kXmFunc, value, row.name, 0, 6);
            return;
        }
    } else if (row.bit == ZJQ_SUB5_SMT) {
        if (!integer || !isIntStr(value) || v < 0) {
            xmBadValue(value, row.name, integer ? kRPositive : kRInt);
            return;
        }
    } else if (!integer || v < 1) {
        xmBadValue(value, row.name, kRInt);
        return;
    }
    xmExtWordSet(req, row, value);
}

void xmKindNotifyExit(const xvetParamEnt &row, const char *value, submitJobReq *req) {
    char *stripped = nullptr;
    stripQuotesDup(value, &stripped);
    const char *v = stripped != nullptr ? stripped : "";
    if (matchValueWord(v, "Y")) {
        req->options &= ~ZJQ_SUB_NOTIFY_END;
        setSubExtBits(&req->submitExt, ZJQ_SUB6_NOTIFY_EXIT, SUB_EXT_BITS_ID);
        clearSubExtBits(&req->submitExt, ZJQ_SUB6_NOTIFY_EXIT_RESET, SUB_EXT_BITS_ID);
    } else if (matchValueWord(v, "SUB_RESET")) {
        logMessage(LOG_WARNING,
                   "%s: Bad value(%s) read from $ZJQ_SUB_MODIFY_FILE for parameter "
                   "ZJQ_SUB6_NOTIFY_EXIT, the setting will be ignored. The value of this parameter "
                   "can only be Y and please use ZJQ_SUB_NOTIFY_END to cancel it.",
                   kXmFunc, value);
    } else {
        xmBadValue(value, row.name, kRYesNo);
    }
    std::free(stripped);
}

void xmApplyRow(XmRead &rd, const xvetParamEnt &row, const char *value) {
    submitJobReq *req = rd.req;
    std::int32_t v = 0;
    switch (row.kind) {
        case 1:
            xmKindNumber(row, value, req->options, req->delOptions, req);
            break;
        case 2:
            xmKindString(rd, row, value);
            break;
        case 3:
            if (matchValueWord(value, "SUB_RESET"))
                *xmInt(req, row.target) = static_cast<std::int32_t>(row.bit);
            else if (xmInteger(value, &v))
                *xmInt(req, row.target) = v;
            else
                xmBadValue(value, row.name, kRInt);
            break;
        case 4:
            xmKindFlag(row, value, req->options, req->delOptions);
            if (row.bit == ZJQ_SUB_NOTIFY_END) {
                clearSubExtBits(&req->submitExt, ZJQ_SUB6_NOTIFY_EXIT, SUB_EXT_BITS_ID);
                setSubExtBits(&req->submitExt, ZJQ_SUB6_NOTIFY_EXIT_RESET, SUB_EXT_BITS_ID);
            }
            break;
        case 5:
            xmKindNumber(row, value, req->options2, req->delOptions2, req);
            break;
        case 6:
            xmKindWordString(rd, row, value, req->options2, req->delOptions2);
            break;
        case 7:
            xmKindFlag(row, value, req->options2, req->delOptions2);
            break;
        case 8:
            xmKindLimit(row, value, req);
            break;
        case 9:
            if (isBlankValue(value))
                xmEmpty(row.name);
            else
                xmHosts(rd, row, value);
            break;
        case 10:
            xmKindWordString(rd, row, value, req->options3, req->delOptions3);
            break;
        case 11:
            if (matchValueWord(value, "Y")) {
                req->options |= row.bit;
                req->delOptions &= ~row.bit;
                req->options3 &= ~ZJQ_SUB3_NOT_RERUNNABLE;
            } else if (matchValueWord(value, "N")) {
                req->options3 |= ZJQ_SUB3_NOT_RERUNNABLE;
                req->options &= ~row.bit;
            } else if (matchValueWord(value, "SUB_RESET")) {
                xmReset(req->options, req->delOptions, row.bit);
                req->options3 &= ~ZJQ_SUB3_NOT_RERUNNABLE;
            } else {
                xmBadValue(value, row.name, kRYesNo);
            }
            break;
        case 12:
            xmKindNumber(row, value, req->options3, req->delOptions3, req);
            if (row.bit == (ZJQ_SUB3_RUNTIME_ESTIMATION_PERC | ZJQ_SUB3_RUNTIME_ESTIMATION) &&
                (req->options3 & row.bit) == row.bit && !rd.percentChecked)
                rd.percentPending = true;
            break;
        case 13:
            xmKindFlag(row, value, req->options3, req->delOptions3);
            break;
        case 14:
            if (matchValueWord(value, "SUB_RESET"))
                *xmInt64(req, row.target) = static_cast<std::int64_t>(row.bit);
            else if (xmInteger(value, &v))
                *xmInt64(req, row.target) = v;
            else
                xmBadValue(value, row.name, kRInt);
            break;
        case 16:
            xmKindFlag(row, value, req->options4, req->delOptions4);
            break;
        case 17:
            xmKindExtValue(row, value, req);
            break;
        case 18:
            xmKindWordString(rd, row, value, req->options4, req->delOptions4);
            break;
        case 19:
            xmKindYesNo(row, value, req);
            break;
        case 20:
        case 23:
            xmKindExtText(row, value, req);
            break;
        case 21:
            xmKindExtInt(row, value, req);
            break;
        case 22:
            xmKindNotifyExit(row, value, req);
            break;
        default:
            break;
    }
}

// The checks after every line that reached the table.
void xmAfterTableLine(XmRead &rd) {
    submitJobReq *req = rd.req;
    if ((req->options3 & ZJQ_SUB3_RUNTIME_ESTIMATION) != 0)
        req->options2 |= ZJQ_SUB2_CATEGORY_A;
    if (!rd.percentPending || rd.percentChecked)
        return;
    rd.percentPending = false;
    rd.percentChecked = true;
    const std::int32_t percent = req->runtimeEstimation;
    if (percent >= 1 && percent <= 100) {
        req->runtimeEstimation = percent << 24;
        return;
    }
    logMessage(LOG_WARNING,
               "%s: Value(%d) read from $ZJQ_SUB_MODIFY_FILE for parameter %s must be greater "
               "than 0 and less than or equal to 100. The setting will be ignored.",
               kXmFunc, percent, "ZJQ_SUB3_RUNTIME_ESTIMATION_PERC");
    req->options3 &= ~(ZJQ_SUB3_RUNTIME_ESTIMATION_PERC | ZJQ_SUB3_RUNTIME_ESTIMATION);
    req->runtimeEstimation = -1;
}

void xmApplyLine(XmRead &rd, char *line) {
    // The name: the first word of the separator set; the value: behind the
    // first '=' after it, white space skipped.
    char *p = line;
    while (*p != '\0' && std::strchr(kXmSeparators, *p) != nullptr) ++p;
    char *nameEnd = p;
    while (*nameEnd != '\0' && std::strchr(kXmSeparators, *nameEnd) == nullptr) ++nameEnd;
    const std::string name(p, nameEnd);
    const char *eq = std::strchr(nameEnd, '=');
    if (name.empty() || eq == nullptr) {
        xmBadName(kXmFunc, name.empty() ? line : name.c_str(), rd.file());
        return;
    }
    const char *value = xmSkipWhite(eq + 1);
    submitJobReq *req = rd.req;
    if (name.rfind("ZJQ_SUB_OTHER_FILES", 0) == 0) {
        processXFRequest(name.c_str(), value, req);
        return;
    }
    if (name.rfind("ZJQ_SUB_EXTSCHED_PARAM", 0) == 0) {
        const char *text = value;
        if (*value == '"' && (text = getQuotedValue(value)) == nullptr) {
            logMessage(LOG_WARNING,
                       "%s: Bad value(%s) read from %s for parameter %s, the setting will be "
                       "ignored.",
                       kXmFunc, value, kXmSubFile, name.c_str());
            return;
        }
        xmPutText(&req->extsched, text);
        req->options2 |= ZJQ_SUB_EXTSCHED_PARAM;
        return;
    }
    if (name.rfind(rd.switching ? "ZJQ_SUB_QUEUE" : "ZJQ_SWITCH_QUEUE", 0) == 0) {
        xmBadName(kXmFunc, name.c_str(), rd.file());
        return;
    }
    const xvetParamEnt *row = findXvetParam(name.c_str());
    if (row != nullptr)
        xmApplyRow(rd, *row, value);
    xmAfterTableLine(rd);
    if (row == nullptr)
        xmBadName(kXmFunc, name.c_str(), rd.file());
}

char *gQuotedValue = nullptr;
char *gOuterQuotedValue = nullptr;
char *gWrappedCommand = nullptr;

// Stores the n bytes of text in the test's own storage.
char *xmKeep(char **storage, const char *text, std::size_t n) {
    std::free(*storage);
    *storage = static_cast<char *>(std::malloc(n + 1));
    if (*storage == nullptr)
        return nullptr;
    std::memcpy(*storage, text, n);
    (*storage)[n] = '\0';
    return *storage;
}

}  // namespace

const xvetParamEnt *findXvetParam(const char *name) {
    static const std::unordered_map<std::string_view, const xvetParamEnt *> index = [] {
        std::unordered_map<std::string_view, const xvetParamEnt *> m;
        for (const xvetParamEnt *row = xvetParamTable; row->name != nullptr; ++row)
            m.emplace(row->name, row);  // the first row of a name stays
        return m;
    }();
    if (name == nullptr)
        return nullptr;
    const auto it = index.find(name);
    return it != index.end() ? it->second : nullptr;
}

int isBlankValue(const char *text) {
    return text == nullptr || *xmSkipWhite(text) == '\0' ? 1 : 0;
}

int matchValueWord(const char *text, const char *word) {
    if (text == nullptr || word == nullptr)
        return 0;
    const char *p = xmSkipWhite(text);
    const std::size_t n = std::strlen(word);
    return std::strncmp(p, word, n) == 0 && *xmSkipWhite(p + n) == '\0' ? 1 : 0;
}

int isPlainUnsignedInt(const char *text) {
    if (text == nullptr)
        return 0;
    const char *p = xmSkipWhite(text);
    const char *digits = p;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    if (p == digits || (*digits == '0' && p - digits > 1))
        return 0;
    return *xmSkipWhite(p) == '\0' ? 1 : 0;
}

char *getQuotedValue(const char *text) {
    if (text == nullptr || *text == '\0')
        return nullptr;
    const char *open = xmSkipWhite(text);
    if (*open != '"')
        return nullptr;
    const char *close = std::strchr(open + 1, '"');
    if (close == nullptr || *xmSkipWhite(close + 1) != '\0')
        return nullptr;
    return xmKeep(&gQuotedValue, open + 1, static_cast<std::size_t>(close - open - 1));
}

char *getOuterQuotedValue(const char *text) {
    if (text == nullptr || *text == '\0')
        return nullptr;
    const char *open = xmSkipWhite(text);
    if (*open != '"' || open[1] == '\0')
        return nullptr;
    const char *end = open + std::strlen(open);
    while (end > open + 1 && xmIsWhite(end[-1])) --end;
    const char *close = end - 1;
    if (close <= open + 1 || *close != '"')
        return nullptr;
    return xmKeep(&gOuterQuotedValue, open + 1, static_cast<std::size_t>(close - open - 1));
}

int subOption4ToExtId(std::uint32_t bit) {
    static const struct {
        std::uint32_t bit;
        int id;
    } kMap[] = {{0x2, 1007},       {0x800, 1012},     {0x2000, 1015},    {0x4000, 1016},
                {0x1000000, 1028}, {0x2000000, 1030}, {0x4000000, 1031}, {0x10000000, 1036}};
    for (const auto &m : kMap)
        if (m.bit == bit)
            return m.id;
    return -1;
}

std::uint32_t subExtOptionResetBit(std::uint32_t bit) {
    static const std::uint32_t kMap[][2] = {
        {ZJQ_SUB5_CORE_ISOLATION, ZJQ_SUB5_CORE_ISOLATION_RESET},
        {ZJQ_SUB5_CN_MEM, ZJQ_SUB5_CN_MEM_RESET},
        {ZJQ_SUB5_QXW, ZJQ_SUB5_QXW_RESET},
        {ZJQ_SUB5_STEP_CGROUP, ZJQ_SUB5_STEP_CGROUP_RESET},
        {ZJQ_SUB5_ALLOC_FLAGS, ZJQ_SUB5_ALLOC_FLAGS_RESET},
        {ZJQ_SUB5_SMT, ZJQ_SUB5_SMT_RESET}};
    for (const auto &m : kMap)
        if (m[0] == bit)
            return m[1];
    return 0;
}

std::uint32_t subExtBitsResetBit(std::uint32_t bit) {
    if (bit == ZJQ_SUB6_NOTIFY_EXIT)
        return ZJQ_SUB6_NOTIFY_EXIT_RESET;
    if (bit == ZJQ_SUB6_JOBAFF)
        return ZJQ_SUB6_JOBAFF_RESET;
    return 0;
}

char *wrapMultiLineCommand(const char *command) {
    if (command == nullptr)
        return nullptr;
    std::string text(command);
    if (std::strchr(command, '\n') != nullptr)
        text = "(cat <<_USER_\\SCRIPT_\n" + text + "\n" + kXmWrapTrailer;
    return xmKeep(&gWrappedCommand, text.c_str(), text.size());
}

submitJobReq *compactXfRequests(submitJobReq *req) {
    if (req == nullptr || req->xf == nullptr)
        return req;
    int kept = 0;
    for (int i = 0; i < req->nxf; ++i)
        if (req->xf[i].options != 0)
            req->xf[kept++] = req->xf[i];
    req->nxf = kept;
    return req;
}

int processXFRequest(const char *name, const char *value, submitJobReq *req) {
    static const std::size_t kPrefix = std::strlen("ZJQ_SUB_OTHER_FILES");
    if (name[kPrefix] == '\0') {
        if (matchValueWord(value, "SUB_RESET")) {
            for (int i = 0; req->xf != nullptr && i < req->nxf; ++i) {
                std::free(req->xf[i].subFn);
                std::free(req->xf[i].execFn);
            }
            std::free(req->xf);
            req->xf = nullptr;
            req->nxf = 0;
            xmReset(req->options, req->delOptions, ZJQ_SUB_OTHER_FILES);
            return 0;
        }
        std::int32_t count = 0;
        if (!xmInteger(value, &count)) {
            xmBadValue(value, name, kRInt);
            return -1;
        }
        xfRequest *entries = nullptr;
        if (count > 0) {
            entries = static_cast<xfRequest *>(
                std::calloc(static_cast<std::size_t>(count), sizeof(xfRequest)));
            if (entries == nullptr) {
                logMessage(LOG_ERR, "%s: Memory allocate failed for file transfer request.",
                           kXfFunc);
                return -1;
            }
        }
        for (int i = 0; req->xf != nullptr && i < req->nxf; ++i) {
            std::free(req->xf[i].subFn);
            std::free(req->xf[i].execFn);
        }
        std::free(req->xf);
        req->xf = entries;
        req->nxf = count;
        xmSet(req->options, req->delOptions, ZJQ_SUB_OTHER_FILES);
        return 0;
    }
    // At most 30 characters behind the prefix name the entry.
    const std::string index =
        name[kPrefix] == '_' ? std::string(name + kPrefix + 1).substr(0, 30) : "";
    std::int32_t n = 0;
    if (name[kPrefix] != '_' || !xmInteger(index.c_str(), &n)) {
        xmBadName(kXfFunc, name, kXmSubFile);
        return -1;
    }
    if (n >= req->nxf || req->xf == nullptr) {
        xmBadQuoting(kXfFunc, value, kXmSubFile, name);
        return 0;
    }
    xfRequest &xf = req->xf[n];
    xf.options = 0;
    const char *inner = getQuotedValue(value);
    if (inner == nullptr) {
        xmBadQuoting(kXfFunc, value, kXmSubFile, name);
        return -1;
    }
    const char *p = xmSkipWhite(inner);
    const char *wordEnd = p + std::strcspn(p, " \t<>");
    if (wordEnd == p) {
        xmBadQuoting(kXfFunc, value, kXmSubFile, name);
        return -1;
    }
    char *sub = reallocStrCopy(xf.subFn, std::string(p, wordEnd).c_str());
    if (sub == nullptr) {
        xf.subFn = nullptr;
        logMessage(LOG_ERR, "No enough memory.\n");
        return -1;
    }
    xf.subFn = sub;
    p = xmSkipWhite(wordEnd);
    const char *opEnd = p;
    while (*opEnd != '\0' && !xmIsWhite(*opEnd) && opEnd - p < 3) ++opEnd;
    const std::string op(p, opEnd);
    p = xmSkipWhite(opEnd);
    char *exec = reallocStrCopy(xf.execFn, p);
    if (exec == nullptr) {
        xf.execFn = nullptr;
        logMessage(LOG_ERR, "No enough memory.\n");
        return -1;
    }
    xf.execFn = exec;
    std::uint32_t ops = 0;
    std::string_view bare(op);
    if (!bare.empty() && bare[0] == '@') {
        ops |= XF_OP_URL;
        bare.remove_prefix(1);
    }
    if (bare == "<")
        ops |= XF_OP_EXEC2SUB;
    else if (bare == "<<")
        ops |= XF_OP_EXEC2SUB_APPEND | XF_OP_EXEC2SUB;
    else if (bare == "<>" || bare == "><")
        ops |= XF_OP_EXEC2SUB | XF_OP_SUB2EXEC;
    else if (bare == ">")
        ops |= XF_OP_SUB2EXEC;
    else if (bare == ">>")
        ops |= XF_OP_SUB2EXEC_APPEND | XF_OP_SUB2EXEC;
    else
        ops = 0;
    if ((ops & ~XF_OP_URL) == 0) {
        logMessage(LOG_WARNING,
                   "%s: unknown file transfer operator %s, this transfer request will be ignored.",
                   kXfFunc, op.c_str());
        // The entry is dropped at compaction; the names copied for it go too.
        std::free(xf.subFn);
        std::free(xf.execFn);
        xf.subFn = xf.execFn = nullptr;
        return 0;
    }
    xf.options = ops;
    return 0;
}

void xvetApplyModifyLines(FILE *fp, submitJobReq *req, int mode) {
    XmRead rd{req, mode, (mode & XVET_MODIFY_OWNING) != 0, mode == XVET_MODIFY_SWITCH};
    int lineNum = 0;
    for (char *line; (line = getNextNonBlankLine(fp, &lineNum, 1)) != nullptr;)
        xmApplyLine(rd, line);
    if (req->maxNumProcessors < req->numProcessors)
        req->maxNumProcessors = req->numProcessors;
}

submitJobReq *xvetModifyJobOption(submitJobReq *req, int mode) {
    if (req == nullptr)
        return req;
    const std::string path = xvetDeltaFilePath(0);
    if (FILE *fp = openXvetDeltaFile(path, kXmFunc); fp != nullptr) {
        xvetApplyModifyLines(fp, req, mode);
        std::fclose(fp);
        unlink(path.c_str());
    }
    return compactXfRequests(req);
}

void xvetApplyChanges(submitJobReq *req) {
    xvetModifyJobOption(req, 0);
    xvetModifyEnv(nullptr, req);
}
