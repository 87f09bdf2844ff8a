// The submission options of the letter groups n to x.  Each group picks the
// branch of its option text from a table of rows walked in order.
#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "baselib/runtime/signals.h"
#include "baselib/runtime/text.h"
#include "baselib/runtime/tokens.h"
#include "baselib/runtime/units.h"
#include "batchlib/client/network_req.h"
#include "batchlib/conf/queue_job_controls.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/submit_job_req.h"
#include "batchlib/records/time_specs.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/option_frame.h"
#include "batchlib/submit/options_d_x.h"
#include "batchlib/submit/pack_mode.h"
#include "batchlib/submit/submit_options.h"
#include "batchlib/submit/xfer_notify.h"
#include "batchlib/submit/xvet_methods.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/errors.h"
#include "winlib/getopt.h"

namespace {

// ---- Messages ----

const char kNxNotifyBad[] =
    "%s: The notification request only supports one or more of the following arguments: exit, "
    "done, start, and suspend";
const char kNxBadN[] = "Bad argument for option -n";
const char kNxTasksNotPositive[] = "The number of tasks must be a positive integer";
const char kNxProcsNotPositive[] = "The number of processors must be a positive integer";
const char kNxOutdirTooLong[] = "%s: output directory name too long";
const SubPendLimitMsgs kNxPtlMsgs = {
    "%s: Invalid specified value for PendTimeLimit",
    "%s: The specified value for PendTimeLimit must be a positive integer",
    "%s: The specified value for PendTimeLimit is too large. PendTimeLimit cannot be greater "
    "than %d minutes"};
const char kNxProcLimitBad[] = "%s: PROCESSLIMIT value should be a positive integer";
const char kNxProcLimitTooBig[] = "%s: PROCESSLIMIT value is too big\n";
const char kNxNotifyCmdTooLong[] = "%s: Notification command is too long";
const char kNxRerunBoth[] =
    "You cannot set a job to be rerunnable and not-rerunnable at the same time";
const char kNxSmtBad[] = "This value must be a positive integer";
const char kNxStepCgroupBad[] = "value must be y, Y, n, or N";
const char kNxStage[] = "-stage is not supported on Windows";
const char kNxPriorityBad[] = "%s: Illegal job priority";
const char kNxSlaTooLong[] = "%s:  SLA name too long";
const char kNxSignalBad[] = "%s: Illegal signal value";
const char kNxTiAndTin[] = "Cannot specify -ti and -tin at the same time";
const char kNxWnAndTi[] = "Cannot specify -wn and -ti at the same time";
const char kNxTimeTooLate[] = "%s: Time specified must be earlier than %s";
const char kNxMailTooLong[] = "%s: Mail destination name too long";

// ---- Limits, numbers and extension ids ----

constexpr std::size_t kNxPathMax = 4095;           // -o, -rnc: more is refused; -outdir: this many
constexpr std::size_t kNxSlaMax = 60;              // -sla: this many characters refused
constexpr std::size_t kNxMailMax = 512;            // -u: this many characters refused
constexpr std::int32_t kNxCountUnset = INT32_MAX;  // getNextNumPair's missing number

constexpr int kNxErrWarningTime = 187;    // "The action warning time is not valid"
constexpr int kNxErrWarningAction = 224;  // "The warning action (signal) is not valid"

constexpr unsigned kNxIdPendLimit = 1030;
constexpr unsigned kNxIdStepCgroup = 1050;
constexpr unsigned kNxIdNnodes = 1054;
constexpr unsigned kNxIdSmt = 1084;
constexpr unsigned kNxIdNotify = 1089;
constexpr unsigned kNxIdUser = 1096;
constexpr unsigned kNxIdRcAccount = 1110;

constexpr std::uint32_t kNxCategoryA = ZJQ_SUB2_CATEGORY_A;  // 0x800
constexpr std::uint32_t kNxCategoryB = ZJQ_SUB2_CATEGORY_B;  // 0x1000

const char *nxArg(const SubOptState &st) {
    return st.arg != nullptr ? st.arg : "";
}

// Runs the reset rule of a form: true when the option is finished, with
// *rc its result (0 after the reset mark was set, -1 after a refusal).
bool nxResetDone(SubOptState &st, const SubResetForm &form, int *rc) {
    const int r = subOptResetRule(st, form);
    if (r == SUB_RESET_GO_ON)
        return false;
    *rc = r == SUB_RESET_DONE ? 0 : -1;
    return true;
}

constexpr SubResetForm nxDelForm(const char *form, int word, std::uint32_t bits,
                                 int keepsMeaning = 0) {
    return SubResetForm{form, SUB_MARK_DEL, word, bits, 0, keepsMeaning, 0, SUB_STEP2_PREFIX};
}
constexpr SubResetForm nxLimitForm(const char *form, int index) {
    return SubResetForm{form, SUB_MARK_LIMIT, index, 0, 0, 0, 0, SUB_STEP2_PREFIX};
}
const SubResetForm kNxResetNetwork = nxDelForm("networkn", 4, ZJQ_SUB4_NETWORK);
const SubResetForm kNxResetOut = nxDelForm("on", 1, ZJQ_SUB_OUT_FILE);
const SubResetForm kNxResetOutdir = nxDelForm("outdirn", 4, ZJQ_SUB4_OUTDIR);
const SubResetForm kNxResetProcLimit = nxLimitForm("pn", ZQV_RLIMIT_PROCESS);
const SubResetForm kNxResetQueue = nxDelForm("qn", 1, ZJQ_SUB_QUEUE);
const SubResetForm kNxResetNotifyCmd = nxDelForm("rncn", 3, ZJQ_SUB3_RESIZE_NOTIFY_CMD);
const SubResetForm kNxResetSmt = {"smtn", SUB_MARK_EXT,      0, ZJQ_SUB5_SMT_RESET, ZJQ_SUB5_SMT, 0,
                                  0,      SUB_STEP2_ANY_TEXT};
const SubResetForm kNxResetStepCgroup = {
    "step_cgroupn",    SUB_MARK_EXT, 0, ZJQ_SUB5_STEP_CGROUP_RESET, ZJQ_SUB5_STEP_CGROUP, 0, 0,
    SUB_STEP2_ANY_TEXT};
const SubResetForm kNxResetPriority = nxDelForm("spn", 2, ZJQ_SUB2_JOB_PRIORITY);
const SubResetForm kNxResetSla = nxDelForm("slan", 2, ZJQ_SUB2_SLA);
const SubResetForm kNxResetSignal = nxDelForm("sn", 1, ZJQ_SUB_WINDOW_SIG);
const SubResetForm kNxResetTermTime = {"tn", SUB_MARK_TERM, 0, 0, 0, 0, 1, SUB_STEP2_NONE};
const SubResetForm kNxResetShellLimits = nxDelForm("uln", 3, ZJQ_SUB3_USER_SHELL_LIMITS, 1);
const SubResetForm kNxResetMail = nxDelForm("un", 1, ZJQ_SUB_MAIL_USER);
const SubResetForm kNxResetSwap = nxLimitForm("vn", ZQV_RLIMIT_SWAP);
const SubResetForm kNxResetWarnAction = nxDelForm("wan", 2, ZJQ_SUB_JOB_WARNING_ACTION);
const SubResetForm kNxResetWarnTime = nxDelForm("wtn", 2, ZJQ_SUB_JOB_ACTION_WARNING_TIME);
const SubResetForm kNxResetDepend = nxDelForm("wn", 1, ZJQ_SUB_DEPEND_COND);
const SubResetForm kNxResetExclusive = nxDelForm("xn", 1, ZJQ_SUB_EXCLUSIVE, 1);

std::uint32_t nxExtBits(const SubOptState &st) {
    return getSubExtBits(st.req->submitExt, SUB_EXT_BITS_ID);
}

// ---- Group of n ----

int nxNotify(SubOptState &st) {
    submitJobReq *req = st.req;
    char *list = checkNotificationStatus(st.arg);
    if (list == nullptr) {
        subOptReport(st, kNxNotifyBad, nxArg(st));
        return -1;
    }
    // Only the bit is gated: the list is stored in every case.
    if (subOptGate(st.ext2Mask, ZJQ_SUB6_NOTIFY)) {
        setSubExtBits(&req->submitExt, ZJQ_SUB6_NOTIFY, SUB_EXT_BITS_ID);
        if (subOptModify(st) && (nxExtBits(st) & ZJQ_SUB6_NOTIFY_RESET)) {
            std::free(list);
            return subOptResetConflict(st, 0);
        }
    }
    addIdValuePair(&req->submitExt, kNxIdNotify, list);
    std::free(list);
    return 0;
}

int nxNotifyReset(SubOptState &st) {
    setSubExtBits(&st.req->submitExt, ZJQ_SUB6_NOTIFY_RESET, SUB_EXT_BITS_ID);
    if (subOptModify(st) && (nxExtBits(st) & ZJQ_SUB6_NOTIFY))
        return subOptResetConflict(st, 0);
    return 0;
}

int nxNnodes(SubOptState &st) {
    if (findIdValue(st.req->submitExt, kNxIdNnodes) != nullptr)
        return 0;
    if (!isIntStr(nxArg(st))) {
        subOptReport(st, "%s: %s", "-nnodes", subOptMsgNotPositiveValue);
        return -1;
    }
    addIdValuePair(&st.req->submitExt, kNxIdNnodes, st.arg);
    setSubExtOptions(&st.req->submitExt, ZJQ_SUB5_NNODES);
    return 0;
}

int nxNetwork(SubOptState &st) {
    int rc = 0;
    if (nxResetDone(st, kNxResetNetwork, &rc))
        return rc;
    if (!subOptGate(st.mask4, ZJQ_SUB4_NETWORK))
        return 0;
    networkReq net{};
    const int parsed = parseNetworkReq(st.arg, &net);
    freeNetworkReq(&net);
    if (parsed != 0) {
        zjqerrno = parsed;
        zjq_printerrNoNewline(nullptr);
        return -1;
    }
    // The text travels, not the record.
    st.req->options4 |= ZJQ_SUB4_NETWORK;
    st.req->networkReq = st.arg;
    return 0;
}

int nxProcessors(SubOptState &st) {
    submitJobReq *req = st.req;
    if (subOptIs(st, "nn")) {
        if (!subOptModify(st))
            return subOptRaise(st);
        if (req->numProcessors != 0)
            return subOptResetConflict(st, 1);
        req->numProcessors = SUB_PROC_RESET;
        req->maxNumProcessors = SUB_PROC_RESET;
        req->delOptions2 |= ZJQ_SUB2_USE_DEF_PROCLIMIT;
        return 0;
    }
    if (req->options4 & ZJQ_SUB4_HOST_FILE) {
        subOptReport(st, subOptMsgHostFileWithHosts);
        return -1;
    }
    if (req->numProcessors != 0)
        return 0;
    int min = 0, max = 0;
    char *cursor = st.arg;
    if (getNextNumPair(&cursor, &min, &max) != 0) {
        subOptReport(st, kNxBadN);
        return -1;
    }
    if (min > 0 && max > 0) {
        if (min != kNxCountUnset) {
            req->numProcessors = min;
            req->maxNumProcessors = min;
        }
        if (max != kNxCountUnset) {
            req->maxNumProcessors = max;
            if (min == kNxCountUnset)
                req->numProcessors = 1;
        }
        if (req->maxNumProcessors < req->numProcessors) {
            subOptReport(st, kNxBadN);
            return -1;
        }
        return 0;
    }
    const char *hpc = batchParams[BT_ZJQ_ENABLE_HPC_ALLOCATION].value;
    subOptReport(st, hpc != nullptr && strcasecmp(hpc, "Y") == 0 ? kNxTasksNotPositive
                                                                 : kNxProcsNotPositive);
    return -1;
}

int nxGroupNCategoryB(SubOptState &st);
const SubOptRow kNxGroupNCategoryB[] = {
    {"network", 0, nxNetwork}, {"networkn", 0, nxNetwork}, {"", 1, nxProcessors}};
int nxGroupNCategoryB(SubOptState &st) {
    st.req->options2 |= kNxCategoryB;
    return subOptDispatch(st, kNxGroupNCategoryB);
}

const SubOptRow kNxGroupN[] = {{"notify", 0, nxNotify},
                               {"notifyn", 0, nxNotifyReset},
                               {"nnodes", 0, nxNnodes},
                               {"", 1, nxGroupNCategoryB}};

// ---- Group of o ----

int nxOutdir(SubOptState &st) {
    st.req->options2 |= kNxCategoryB;
    int rc = 0;
    if (nxResetDone(st, kNxResetOutdir, &rc))
        return rc;
    if (!subOptGate(st.mask4, ZJQ_SUB4_OUTDIR))
        return 0;
    if (std::strlen(nxArg(st)) >= kNxPathMax) {
        subOptReport(st, kNxOutdirTooLong, nxArg(st));
        return -1;
    }
    st.req->outdir = st.arg;
    st.req->options4 |= ZJQ_SUB4_OUTDIR;
    return 0;
}

int nxOutFile(SubOptState &st) {
    submitJobReq *req = st.req;
    req->options2 |= kNxCategoryA;
    int rc = 0;
    if (nxResetDone(st, kNxResetOut, &rc))
        return rc;
    if (!subOptGate(st.mask, ZJQ_SUB_OUT_FILE))
        return 0;
    if (std::strlen(nxArg(st)) > kNxPathMax) {
        subOptReport(st, subOptMsgFileNameTooLong, nxArg(st));
        return -1;
    }
    req->outFile = st.arg;
    req->options |= ZJQ_SUB_OUT_FILE;
    req->options2 &= ~ZJQ_SUB2_OVERWRITE_OUT_FILE;
    if (strcasecmp(st.opt, "oo") == 0)
        req->options2 |= ZJQ_SUB2_OVERWRITE_OUT_FILE;
    st.outFileGiven = 1;
    subOptDropSameErrFile(st);
    return 0;
}

const SubOptRow kNxGroupO[] = {{"outdir", 1, nxOutdir}, {"", 1, nxOutFile}};

// ---- Group of p ----

int nxPendLimit(SubOptState &st) {
    st.req->options2 |= kNxCategoryB;
    return subOptPendTimeLimit(st, "ptln", ZJQ_SUB4_PEND_TIME_LIMIT, kNxIdPendLimit, kNxPtlMsgs);
}

int nxPack(SubOptState &st) {
    if (subOptPackFile())
        return subOptPackRefused(st);
    // -pack and -a exclude each other.
    if (subAdditionalMethods != nullptr)
        return subOptRaise(st);
    packFileName = st.arg;
    return 0;
}

int nxProcLimit(SubOptState &st) {
    submitJobReq *req = st.req;
    req->options2 |= kNxCategoryB;
    int rc = 0;
    if (nxResetDone(st, kNxResetProcLimit, &rc))
        return rc;
    if (req->rLimits[ZQV_RLIMIT_PROCESS] != SUB_LIMIT_NOT_SET)
        return 0;
    if (!isIntStr(nxArg(st))) {
        subOptReport(st, kNxProcLimitBad, nxArg(st));
        return -1;
    }
    const int value = std::atoi(st.arg);
    req->rLimits[ZQV_RLIMIT_PROCESS] = value;
    if (value < 1) {
        subOptReport(st, kNxProcLimitBad, st.arg);
        return -1;
    }
    if (!checkIntProduct(value, 1)) {
        subOptReport(st, kNxProcLimitTooBig, st.arg);
        return -1;
    }
    return 0;
}

const SubOptRow kNxGroupP[] = {
    {"ptl", 0, nxPendLimit}, {"ptln", 0, nxPendLimit}, {"pack", 1, nxPack}, {"", 1, nxProcLimit}};

// ---- Group of q ----

int nxQueue(SubOptState &st) {
    st.req->options2 |= kNxCategoryB;
    int rc = 0;
    if (nxResetDone(st, kNxResetQueue, &rc))
        return rc;
    if (subOptGate(st.mask, ZJQ_SUB_QUEUE)) {
        st.req->options |= ZJQ_SUB_QUEUE;
        st.req->queue = st.arg;
    }
    return 0;
}

const SubOptRow kNxGroupQ[] = {{"", 1, nxQueue}};

// ---- Group of r ----

int nxNotifyCmd(SubOptState &st) {
    st.req->options2 |= kNxCategoryA;
    int rc = 0;
    if (nxResetDone(st, kNxResetNotifyCmd, &rc))
        return rc;
    if (!subOptGate(st.mask3, ZJQ_SUB3_RESIZE_NOTIFY_CMD))
        return 0;
    if (std::strlen(nxArg(st)) > kNxPathMax) {
        subOptReport(st, kNxNotifyCmdTooLong, nxArg(st));
        return -1;
    }
    st.req->notifyCmd = st.arg;
    st.req->options3 |= ZJQ_SUB3_RESIZE_NOTIFY_CMD;
    return 0;
}

int nxRcAccountReset(SubOptState &st) {
    st.req->options2 |= kNxCategoryB;
    if (subOptModify(st) && (nxExtBits(st) & ZJQ_SUB6_RC_ACCOUNT))
        return subOptResetConflict(st, 0);
    setSubExtBits(&st.req->submitExt, ZJQ_SUB6_RC_ACCOUNT_RESET, SUB_EXT_BITS_ID);
    return 0;
}

int nxRcAccount(SubOptState &st) {
    st.req->options2 |= kNxCategoryB;
    if (subOptModify(st) && (nxExtBits(st) & ZJQ_SUB6_RC_ACCOUNT_RESET))
        return subOptResetConflict(st, 0);
    if (subOptGate(st.ext2Mask, ZJQ_SUB6_RC_ACCOUNT)) {
        setSubExtBits(&st.req->submitExt, ZJQ_SUB6_RC_ACCOUNT, SUB_EXT_BITS_ID);
        addIdValuePair(&st.req->submitExt, kNxIdRcAccount, st.arg);
    }
    return 0;
}

int nxRerun(SubOptState &st) {
    submitJobReq *req = st.req;
    req->options2 |= kNxCategoryA;
    const bool notRerun = subOptIs(st, "rn");
    if (subOptModify(st)) {
        if (notRerun) {
            if (req->options & ZJQ_SUB_RERUNNABLE)
                return subOptResetConflict(st, 0);
            req->delOptions |= ZJQ_SUB_RERUNNABLE;
        } else {
            if (req->delOptions & ZJQ_SUB_RERUNNABLE)
                return subOptResetConflict(st, 0);
            req->options |= ZJQ_SUB_RERUNNABLE;
        }
        return 0;
    }
    // Outside modify mode -rn asks for a job that is not rerunnable.
    const bool other = notRerun ? (req->options & ZJQ_SUB_RERUNNABLE) != 0
                                : (req->options3 & ZJQ_SUB3_NOT_RERUNNABLE) != 0;
    if (other) {
        subOptReport(st, kNxRerunBoth);
        return -1;
    }
    if (notRerun)
        req->options3 |= ZJQ_SUB3_NOT_RERUNNABLE;
    else
        req->options |= ZJQ_SUB_RERUNNABLE;
    return 0;
}

const SubOptRow kNxGroupR[] = {{"rnc", 1, nxNotifyCmd},
                               {"rcacctn", 0, nxRcAccountReset},
                               {"rcacct", 0, nxRcAccount},
                               {"", 1, nxRerun}};

// ---- Group of s ----

int nxSmt(SubOptState &st) {
    st.req->options2 |= kNxCategoryB;
    int rc = 0;
    if (nxResetDone(st, kNxResetSmt, &rc))
        return rc;
    if (!subOptGate(st.extMask, ZJQ_SUB5_SMT))
        return 0;
    if (!isIntStr(nxArg(st)) || std::atoi(st.arg) < 0) {
        subOptReport(st, "%s: %s", "-smt", kNxSmtBad);
        return -1;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%d", std::atoi(st.arg));
    addIdValuePair(&st.req->submitExt, kNxIdSmt, text);
    setSubExtOptions(&st.req->submitExt, ZJQ_SUB5_SMT);
    return 0;
}

int nxStepCgroup(SubOptState &st) {
    st.req->options2 |= kNxCategoryB;
    int rc = 0;
    if (nxResetDone(st, kNxResetStepCgroup, &rc))
        return rc;
    if (!subOptGate(st.extMask, ZJQ_SUB5_STEP_CGROUP))
        return 0;
    const char *v = nxArg(st);
    if (strcasecmp(v, "y") != 0 && strcasecmp(v, "n") != 0) {
        subOptReport(st, "%s: %s", "-step_cgroup", kNxStepCgroupBad);
        return -1;
    }
    addIdValuePair(&st.req->submitExt, kNxIdStepCgroup, v);
    setSubExtOptions(&st.req->submitExt, ZJQ_SUB5_STEP_CGROUP);
    return 0;
}

int nxStage(SubOptState &st) {
    subOptReport(st, kNxStage);
    return -1;
}

int nxPriority(SubOptState &st) {
    int rc = 0;
    if (nxResetDone(st, kNxResetPriority, &rc))
        return rc;
    if (!subOptGate(st.mask2, ZJQ_SUB2_JOB_PRIORITY))
        return 0;
    if (!isIntStr(nxArg(st))) {
        subOptReport(st, kNxPriorityBad, nxArg(st));
        return -1;
    }
    st.req->userPriority = std::atoi(st.arg);
    if (st.req->userPriority <= 0) {
        subOptReport(st, kNxPriorityBad, st.arg);
        return -1;
    }
    st.req->options2 |= ZJQ_SUB2_JOB_PRIORITY;
    return 0;
}

int nxSla(SubOptState &st) {
    int rc = 0;
    if (nxResetDone(st, kNxResetSla, &rc))
        return rc;
    if (!subOptGate(st.mask2, ZJQ_SUB2_SLA))
        return 0;
    if (std::strlen(nxArg(st)) >= kNxSlaMax) {
        subOptReport(st, kNxSlaTooLong, nxArg(st));
        return -1;
    }
    st.req->sla = st.arg;
    st.req->options2 |= ZJQ_SUB2_SLA;
    return 0;
}

int nxSignal(SubOptState &st) {
    int rc = 0;
    if (nxResetDone(st, kNxResetSignal, &rc))
        return rc;
    if (!subOptGate(st.mask, ZJQ_SUB_WINDOW_SIG))
        return 0;
    st.req->sigValue = sigNameToNum(st.arg);
    if (st.req->sigValue < 0) {
        subOptReport(st, kNxSignalBad, nxArg(st));
        return -1;
    }
    st.req->options |= ZJQ_SUB_WINDOW_SIG;
    return 0;
}

int nxGroupSCategoryB(SubOptState &st);
const SubOptRow kNxGroupSCategoryB[] = {
    {"sp", 1, nxPriority}, {"sla", 1, nxSla}, {"", 1, nxSignal}};
int nxGroupSCategoryB(SubOptState &st) {
    st.req->options2 |= kNxCategoryB;
    return subOptDispatch(st, kNxGroupSCategoryB);
}

const SubOptRow kNxGroupS[] = {{"smt", 0, nxSmt},
                               {"smtn", 0, nxSmt},
                               {"step_cgroup", 0, nxStepCgroup},
                               {"step_cgroupn", 0, nxStepCgroup},
                               {"stage", 0, nxStage},
                               {"stagen", 0, nxStage},
                               {"", 1, nxGroupSCategoryB}};

// ---- Group of t ----

int nxOrphanTerm(SubOptState &st) {
    submitJobReq *req = st.req;
    const bool isTi = subOptIs(st, "ti");
    if ((isTi && (req->delOptions4 & ZJQ_SUB4_ORPHAN_TERM_NO_WAIT)) ||
        (subOptIs(st, "tin") && (req->options4 & ZJQ_SUB4_ORPHAN_TERM_NO_WAIT))) {
        subOptReport(st, kNxTiAndTin);
        return -1;
    }
    if (isTi && (req->delOptions & ZJQ_SUB_DEPEND_COND)) {
        subOptReport(st, kNxWnAndTi);
        return -1;
    }
    if (subOptBegins(st, "tin"))
        req->delOptions4 |= ZJQ_SUB4_ORPHAN_TERM_NO_WAIT;
    else
        req->options4 |= ZJQ_SUB4_ORPHAN_TERM_NO_WAIT;
    req->options2 |= kNxCategoryB;
    return 0;
}

int nxTty(SubOptState &st) {
    st.req->options3 |= ZJQ_SUB3_INTERACTIVE_TTY;
    return 0;
}

int nxTermTime(SubOptState &st) {
    submitJobReq *req = st.req;
    req->options2 |= kNxCategoryB;
    int rc = 0;
    if (nxResetDone(st, kNxResetTermTime, &rc))
        return rc;
    if (req->termTime != 0)
        return 0;
    const char *copy = subOptCopyArg(st);
    if (copy == nullptr)
        return -1;
    std::string spec(copy);  // cut up by the parser
    const int parsed = parseDateTimeSpec(spec.data(), &req->termTime);
    if (parsed >= 0)
        return 0;
    if (parsed == -2) {
        const std::time_t latest = 2147483647;
        subOptReport(st, kNxTimeTooLate, copy, getTimeText(0, 2, &latest));
        return -1;
    }
    zjqerrno = ZJQE_BAD_TIME;
    if (st.msgBuf != nullptr && *st.msgBuf != nullptr)
        subOptReport(st, "%s: %s", copy, zjq_errmsg());
    else
        zjq_printerrNoNewline(copy);
    return -1;
}

const SubOptRow kNxGroupT[] = {{"ti", 1, nxOrphanTerm}, {"tty", 1, nxTty}, {"", 1, nxTermTime}};

// ---- Group of u ----

int nxUser(SubOptState &st) {
    addIdValuePair(&st.req->submitExt, kNxIdUser, st.arg);
    return 0;
}

int nxShellLimits(SubOptState &st) {
    int rc = 0;
    if (nxResetDone(st, kNxResetShellLimits, &rc))
        return rc;
    if (subOptGate(st.mask3, ZJQ_SUB3_USER_SHELL_LIMITS))
        st.req->options3 |= ZJQ_SUB3_USER_SHELL_LIMITS;
    return 0;
}

int nxMail(SubOptState &st) {
    int rc = 0;
    if (nxResetDone(st, kNxResetMail, &rc))
        return rc;
    if (!subOptGate(st.mask, ZJQ_SUB_MAIL_USER))
        return 0;
    if (std::strlen(nxArg(st)) >= kNxMailMax) {
        subOptReport(st, kNxMailTooLong, nxArg(st));
        return -1;
    }
    st.req->mailUser = st.arg;
    st.req->options |= ZJQ_SUB_MAIL_USER;
    return 0;
}

int nxGroupUCategoryB(SubOptState &st);
const SubOptRow kNxGroupUCategoryB[] = {{"ul", 1, nxShellLimits}, {"", 1, nxMail}};
int nxGroupUCategoryB(SubOptState &st) {
    st.req->options2 |= kNxCategoryB;
    return subOptDispatch(st, kNxGroupUCategoryB);
}

const SubOptRow kNxGroupU[] = {{"user", 0, nxUser}, {"", 1, nxGroupUCategoryB}};

// ---- Group of v ----

int nxSwapLimit(SubOptState &st) {
    st.req->options2 |= kNxCategoryA;
    int rc = 0;
    if (nxResetDone(st, kNxResetSwap, &rc))
        return rc;
    return subOptSizeLimit(st, ZQV_RLIMIT_SWAP, "SWAPLIMIT", 0, 0);
}

const SubOptRow kNxGroupV[] = {{"", 1, nxSwapLimit}};

// ---- Group of w ----

int nxWarnAction(SubOptState &st) {
    submitJobReq *req = st.req;
    req->options2 |= kNxCategoryA;
    int rc = 0;
    if (nxResetDone(st, kNxResetWarnAction, &rc))
        return rc;
    req->options2 |= ZJQ_SUB_JOB_WARNING_ACTION;
    // A later -wa of the same parse replaces the copy of an earlier one.
    if (st.warnActionCopy != nullptr && req->warningAction == st.warnActionCopy)
        std::free(req->warningAction);
    req->warningAction = st.warnActionCopy = dupWarningAction(st.arg);
    if (sigNameToNum(st.arg) < 0) {
        zjqerrno = kNxErrWarningAction;
        subOptReport(st, "%s: %s", nxArg(st), zjq_errmsg());
        return -1;
    }
    return 0;
}

int nxWarnTime(SubOptState &st) {
    submitJobReq *req = st.req;
    req->options2 |= kNxCategoryA;
    int rc = 0;
    if (nxResetDone(st, kNxResetWarnTime, &rc))
        return rc;
    req->warningTimePeriod = parseWarningTime(st.arg);
    if (req->warningTimePeriod > 0) {
        req->options2 |= ZJQ_SUB_JOB_ACTION_WARNING_TIME;
        return 0;
    }
    zjqerrno = kNxErrWarningTime;
    subOptReport(st, "%s: %s", nxArg(st), zjq_errmsg());
    return -1;
}

int nxDepend(SubOptState &st) {
    submitJobReq *req = st.req;
    req->options2 |= kNxCategoryB;
    if (subOptBegins(st, "wn") && (req->options4 & ZJQ_SUB4_ORPHAN_TERM_NO_WAIT)) {
        subOptReport(st, kNxWnAndTi);
        return -1;
    }
    int rc = 0;
    if (nxResetDone(st, kNxResetDepend, &rc))
        return rc;
    if (!subOptGate(st.mask, ZJQ_SUB_DEPEND_COND))
        return 0;
    req->options |= ZJQ_SUB_DEPEND_COND;
    // A condition written in single quotes loses them.
    const std::size_t len = std::strlen(nxArg(st));
    if (len > 2 && st.arg[0] == '\'' && st.arg[len - 1] == '\'') {
        st.arg[len - 1] = '\0';
        st.arg++;
        nt::optarg = st.arg;
    }
    req->dependCond = st.arg;
    return 0;
}

const SubOptRow kNxGroupW[] = {{"wa", 1, nxWarnAction}, {"wt", 1, nxWarnTime}, {"", 1, nxDepend}};

// ---- Group of x ----

int nxExclusive(SubOptState &st) {
    st.req->options2 |= kNxCategoryB;
    int rc = 0;
    if (nxResetDone(st, kNxResetExclusive, &rc))
        return rc;
    st.req->options |= ZJQ_SUB_EXCLUSIVE;
    return 0;
}

const SubOptRow kNxGroupX[] = {{"", 1, nxExclusive}};

// ---- The groups by the option's first letter ----

// A letter group: its rows walked in order.
template <const auto &Rows>
int nxGroup(SubOptState &st) {
    return subOptDispatch(st, Rows);
}

const SubOptRow kNxGroups[] = {
    {"n", 1, nxGroup<kNxGroupN>}, {"o", 1, nxGroup<kNxGroupO>}, {"p", 1, nxGroup<kNxGroupP>},
    {"q", 1, nxGroup<kNxGroupQ>}, {"r", 1, nxGroup<kNxGroupR>}, {"s", 1, nxGroup<kNxGroupS>},
    {"t", 1, nxGroup<kNxGroupT>}, {"u", 1, nxGroup<kNxGroupU>}, {"v", 1, nxGroup<kNxGroupV>},
    {"w", 1, nxGroup<kNxGroupW>}, {"x", 1, nxGroup<kNxGroupX>},
};

}  // namespace

int subOptGroupNtoX(SubOptState &st) {
    return subOptDispatch(st, kNxGroups);
}
