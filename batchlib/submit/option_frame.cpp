// The frame of the submission option parser: the option loop, the
// end-of-options checks, and the rules that the letter groups share.
#include "batchlib/submit/option_frame.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/env_vars.h"
#include "baselib/runtime/scan_option.h"
#include "baselib/runtime/units.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/submit_job_req.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/pack_mode.h"
#include "batchlib/submit/submit_options.h"
#include "batchlib/submit/usage_handler.h"
#include "batchlib/submit/xvet_methods.h"
#include "batchlib/transport/errors.h"
#include "batchlib/transport/exc_handlers.h"
#include "winlib/getopt.h"

static_assert(SUB_OPT_MSG_SIZE >= QWZ_SCAN_MSG_SIZE, "the scanner writes into the same buffer");

int subOptOFlag = 0;
char subOptOBuffer[40] = "";
int subSpoolDisabled = 0;
char *subAdditionalMethods = nullptr;

namespace {

// The messages of the frame.
const char kFrameResetConflictMsg[] = "You cannot modify and reset at the same time";
const char kFramePackRefusedMsg[] = "Option -%s is not supported in -pack job submission file";
const char kFrameNoMemoryMsg[] = "Memory allocation failed";
const char kFrameHostSpecTwiceMsg[] = "More than one host_spec is specified: <%s> and <%s>";
const char kFrameSizeLimitMsg[] =
    "%s value <%s> is not valid. Limit must be a positive integer. You can use the following "
    "units for the limit: KB (or K), MB (or M), GB (or G), TB (or T), PB (or P), EB (or E), ZB "
    "(or Z)";
const char kFrameTiWithoutWMsg[] = "Cannot specify -ti without -w";
const char kFrameTiEmptyWMsg[] = "Cannot specify -ti with an empty -w string";
const char kFrameProjectTooLongMsg[] =
    "%s: The length of the project name cannot exceed 511 characters";
const char kFrameInteractiveArrayMsg[] = "Interactive job not supported for job arrays";
const char kFrameArrayKMsg[] = "Job array doesn't support -K option";
const char kFrameXFMsg[] = "-XF: ssh X11 forwarding job is not supported on Windows";

// The variables that an earlier parse's options may have left in the
// environment.
const char *const kFrameClearedVars[] = {"ZJQ_SHMODE", "ZJQ_USEPTY", "ZJQ_DOCKER_OPTIONS",
                                         "ZJQ_CONTAINER_OPTIONS", "ZJQ_DOCKER_LIMITS_OPTIONS"};

// The letter groups, found by a prefix of the option text (the three
// families tested in another letter's group come first) or by its first
// letter.  A first letter outside every row raises.
struct FrameGroupRow {
    const char *prefix;  // null: the row is a letter range
    char first, last;
    SubOptGroup group;
};
const FrameGroupRow kFrameGroups[] = {
    {"qhx", 0, 0, subOptGroupRtoC},       {"qxw", 0, 0, subOptGroupDtoM},
    {"vyq_", 0, 0, subOptGroupDtoM},      {nullptr, 'B', 'Q', subOptGroupBtoQ},
    {nullptr, 'R', 'X', subOptGroupRtoC}, {nullptr, 'Z', 'Z', subOptGroupRtoC},
    {nullptr, 'a', 'c', subOptGroupRtoC}, {nullptr, 'd', 'm', subOptGroupDtoM},
    {nullptr, 'n', 'x', subOptGroupNtoX},
};

SubOptGroup frameFindGroup(const char *opt) {
    for (const auto &row : kFrameGroups) {
        if (row.prefix != nullptr) {
            if (std::strncmp(opt, row.prefix, std::strlen(row.prefix)) == 0)
                return row.group;
        } else if (opt[0] >= row.first && opt[0] <= row.last) {
            return row.group;
        }
    }
    return nullptr;
}

void frameFreeCopy(SubOptState &st) {
    std::free(st.argCopy);
    st.argCopy = nullptr;
}

std::uint32_t *frameOptWord(submitJobReq *req, int word) {
    switch (word) {
        case 1:
            return &req->options;
        case 2:
            return &req->options2;
        case 3:
            return &req->options3;
        default:
            return &req->options4;
    }
}

std::uint32_t *frameDelWord(submitJobReq *req, int word) {
    switch (word) {
        case 1:
            return &req->delOptions;
        case 2:
            return &req->delOptions2;
        case 3:
            return &req->delOptions3;
        default:
            return &req->delOptions4;
    }
}

// Whether the option of a reset form was given before (step 1's test).
int frameResetGiven(const submitJobReq *req, const SubResetForm &f) {
    auto *r = const_cast<submitJobReq *>(req);
    const std::uint32_t given = f.givenBits != 0 ? f.givenBits : f.bits;
    switch (f.kind) {
        case SUB_MARK_DEL:
            return (*frameOptWord(r, f.word) & given) != 0;
        case SUB_MARK_LIMIT:
            return subOptLimitSet(req, f.word);
        case SUB_MARK_EXT:
            return (getSubExtOptions(req->submitExt) & given) != 0;
        case SUB_MARK_EXT2:
            return (getSubExtBits(req->submitExt, SUB_EXT_BITS_ID) & given) != 0;
        case SUB_MARK_BEGIN:
            return req->beginTime != 0 && req->beginTime != SUB_LIMIT_RESET;
        case SUB_MARK_TERM:
            return req->termTime != 0 && req->termTime != SUB_LIMIT_RESET;
    }
    return 0;
}

int frameResetMarked(const submitJobReq *req, const SubResetForm &f) {
    auto *r = const_cast<submitJobReq *>(req);
    switch (f.kind) {
        case SUB_MARK_DEL:
            return (*frameDelWord(r, f.word) & f.bits) != 0;
        case SUB_MARK_LIMIT:
            return req->rLimits[f.word] == SUB_LIMIT_RESET;
        case SUB_MARK_EXT:
            return (getSubExtOptions(req->submitExt) & f.bits) != 0;
        case SUB_MARK_EXT2:
            return (getSubExtBits(req->submitExt, SUB_EXT_BITS_ID) & f.bits) != 0;
        case SUB_MARK_BEGIN:
            return req->beginTime == SUB_LIMIT_RESET;
        case SUB_MARK_TERM:
            return req->termTime == SUB_LIMIT_RESET;
    }
    return 0;
}

void frameSetResetMark(submitJobReq *req, const SubResetForm &f) {
    switch (f.kind) {
        case SUB_MARK_DEL:
            *frameDelWord(req, f.word) |= f.bits;
            break;
        case SUB_MARK_LIMIT:
            req->rLimits[f.word] = SUB_LIMIT_RESET;
            break;
        case SUB_MARK_EXT:
            setSubExtOptions(&req->submitExt, f.bits);
            break;
        case SUB_MARK_EXT2:
            setSubExtBits(&req->submitExt, f.bits, SUB_EXT_BITS_ID);
            break;
        case SUB_MARK_BEGIN:
            req->beginTime = SUB_LIMIT_RESET;
            break;
        case SUB_MARK_TERM:
            req->termTime = SUB_LIMIT_RESET;
            break;
    }
}

// A whole 32-bit decimal integer of at least 0 into *value.
bool frameNonNegInt(const char *text, std::int64_t *value) {
    if (!isIntStr(text))
        return false;
    *value = std::atoi(text);
    return *value >= 0;
}

// The end-of-options steps.
int frameEndOfOptions(SubOptState &st) {
    submitJobReq *req = st.req;
    frameFreeCopy(st);
    if (st.plainStart && (req->options4 & ZJQ_SUB4_ORPHAN_TERM_NO_WAIT) != 0 &&
        (req->options & ZJQ_SUB_DEPEND_COND) == 0) {
        subOptReport(st, kFrameTiWithoutWMsg);
        return -1;
    }
    if ((st.plainStart || subOptModify(st)) && (req->options4 & ZJQ_SUB4_ORPHAN_TERM_NO_WAIT) &&
        req->dependCond != nullptr && req->dependCond[0] == '\0') {
        subOptReport(st, kFrameTiEmptyWMsg);
        return -1;
    }
    if (req->projectName != nullptr && std::strlen(req->projectName) > 511) {
        subOptReport(st, kFrameProjectTooLongMsg, req->projectName);
        return -1;
    }
    if (st.severalR) {
        const int rc = subOptMergeLastReq(st);
        if (rc != 0)
            return rc;
    }
    const bool jobArray = (req->options & ZJQ_SUB_JOB_NAME) != 0 && req->jobName != nullptr &&
                          std::strchr(req->jobName, '[') != nullptr;
    if (jobArray && (req->options & ZJQ_SUB_INTERACTIVE) != 0) {
        subOptReport(st, kFrameInteractiveArrayMsg);
        return -1;
    }
    if (jobArray && (req->options2 & ZJQ_SUB2_BLOCK) != 0) {
        subOptReport(st, kFrameArrayKMsg);
        return -1;
    }
    if (st.numXF > 0) {
        subOptReport(st, kFrameXFMsg);
        return -1;
    }
    if (std::ftell(stdin) == 0)
        addIdValuePair(&req->submitExt, 1058, "1");
    return 0;
}

}  // namespace

int subOptDispatch(SubOptState &st, const SubOptRow *rows, int count) {
    for (int i = 0; i < count; i++) {
        const SubOptRow &row = rows[i];
        if (row.prefix ? subOptBegins(st, row.text) : subOptIs(st, row.text))
            return row.branch(st);
    }
    return subOptRaise(st);
}

// ---- Modes, gates and texts ----

int subOptModify(const SubOptState &st) {
    return (st.req->options & ZJQ_SUB_MODIFY) != 0;
}

int subOptRestart(const SubOptState &st) {
    return (st.req->options & ZJQ_SUB_RESTART) != 0;
}

int subOptPackFile() {
    return packMode == 1;
}

int subOptIs(const SubOptState &st, const char *text) {
    return std::strcmp(st.opt, text) == 0;
}

int subOptBegins(const SubOptState &st, const char *prefix) {
    return std::strncmp(st.opt, prefix, std::strlen(prefix)) == 0;
}

// ---- Messages ----

namespace {

void frameReportV(char **msgBuf, const char *fmt, va_list ap) {
    if (msgBuf != nullptr && *msgBuf != nullptr) {
        // Formatted aside first: an argument may point into the buffer.
        char text[SUB_OPT_MSG_SIZE];
        std::vsnprintf(text, sizeof text, fmt, ap);
        std::memcpy(*msgBuf, text, std::strlen(text) + 1);
    } else {
        std::vfprintf(stderr, fmt, ap);
    }
}

}  // namespace

void subOptReport(const SubOptState &st, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    frameReportV(st.msgBuf, fmt, ap);
    va_end(ap);
}

void subOptReportTo(char **msgBuf, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    frameReportV(msgBuf, fmt, ap);
    va_end(ap);
}

void subOptPrint(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
}

void subOptReportBatchError(const SubOptState &st, const char *prefix) {
    if (st.msgBuf != nullptr && *st.msgBuf != nullptr)
        subOptReport(st, "%s", zjq_errmsg());
    else
        zjq_printerrNoNewline(prefix);
}

// The handler that zjq_init installs under "ZJQ_BAD_VQPOSTARGS" lives in
// the transport below this folder, which cannot name the usage printer: the
// printer is registered when the library starts, wherever the option parser
// that raises is linked in.
const SubmitUsagePrinter kUsagePrinterAtStart = (setSubmitUsagePrinter(prtSubmitUsage), nullptr);

int subOptRaise(const SubOptState &st) {
    submitUsageExc exc{static_cast<int>(st.req->options),
                       st.msgBuf != nullptr ? *st.msgBuf : nullptr};
    zjq_raise("ZJQ_BAD_VQPOSTARGS", &exc);
    return -1;
}

int subOptResetConflict(const SubOptState &st, int report) {
    if (report)
        subOptReport(st, kFrameResetConflictMsg);
    else
        subOptPrint(kFrameResetConflictMsg);
    return -1;
}

int subOptPackRefused(const SubOptState &st) {
    subOptReport(st, kFramePackRefusedMsg, st.opt);
    return -1;
}

int subOptNoMemory(const SubOptState &st) {
    subOptReport(st, kFrameNoMemoryMsg);
    return -1;
}

char *subOptCopyArg(SubOptState &st) {
    frameFreeCopy(st);
    st.argCopy = strdup(st.arg != nullptr ? st.arg : "");
    if (st.argCopy == nullptr)
        subOptNoMemory(st);
    return st.argCopy;
}

// ---- The reset rule ----

int subOptLimitSet(const submitJobReq *req, int index) {
    const std::int32_t v = req->rLimits[index];
    const std::int64_t v64 = req->rLimits64[index];
    return (v != SUB_LIMIT_NOT_SET && v != SUB_LIMIT_RESET) ||
           (v64 != SUB_LIMIT_NOT_SET && v64 != SUB_LIMIT_RESET);
}

int subOptResetRule(SubOptState &st, const SubResetForm &f) {
    const bool typedForm = subOptIs(st, f.form);
    if (!subOptModify(st)) {
        // A reset form of an option with an argument comes without one.
        if (typedForm && !f.keepsMeaning)
            return subOptRaise(st);
        return SUB_RESET_GO_ON;
    }
    if (typedForm) {
        if (frameResetGiven(st.req, f))
            return subOptResetConflict(st, f.reportConflict);
        frameSetResetMark(st.req, f);
        return SUB_RESET_DONE;
    }
    if (f.step2 == SUB_STEP2_NONE)
        return SUB_RESET_GO_ON;
    const std::size_t stem = std::strlen(f.form) - 1;
    if ((f.step2 == SUB_STEP2_ANY_TEXT || std::strncmp(st.opt, f.form, stem) == 0) &&
        frameResetMarked(st.req, f))
        return subOptResetConflict(st, f.reportConflict);
    return SUB_RESET_GO_ON;
}

// ---- Value rules ----

int checkIntProduct(int a, int b) {
    const float product = static_cast<float>(a) * static_cast<float>(b);
    return product < 2147483648.0f ? 1 : 0;
}

int subOptSizeLimit(SubOptState &st, int index, const char *name, int unit, int zeroOk) {
    submitJobReq *req = st.req;
    if (req->rLimits[index] != SUB_LIMIT_NOT_SET || req->rLimits64[index] != SUB_LIMIT_NOT_SET)
        return 0;
    const char *arg = st.arg != nullptr ? st.arg : "";
    if (isIntStr(arg)) {
        req->rLimits[index] = std::atoi(arg);
        if (req->rLimits[index] > 0 || (zeroOk && req->rLimits[index] == 0))
            return 0;
    }
    req->rLimits[index] = SUB_LIMIT_NOT_SET;
    if (isInt64Str(arg)) {
        req->rLimits64[index] = std::strtoll(arg, nullptr, 10);
        if (req->rLimits64[index] > 0)
            return 0;
    }
    const std::int64_t value = convUnitString2Int(arg, unit);
    if (value != -1) {
        if (value > 2147483647)
            req->rLimits64[index] = value;
        else
            req->rLimits[index] = static_cast<std::int32_t>(value);
        return 0;
    }
    subOptReport(st, kFrameSizeLimitMsg, name, arg);
    return -1;
}

int subOptHostSpec(SubOptState &st) {
    char *slash = st.arg != nullptr ? std::strchr(st.arg, '/') : nullptr;
    if (slash == nullptr || slash[1] == '\0')
        return 0;
    *slash = '\0';
    char *host = slash + 1;
    st.req->options |= ZJQ_SUB_HOST_SPEC;
    if (st.req->hostSpec != nullptr && std::strcmp(st.req->hostSpec, host) != 0) {
        subOptReport(st, kFrameHostSpecTwiceMsg, st.req->hostSpec, host);
        return -1;
    }
    st.req->hostSpec = host;
    return 0;
}

int subOptMinuteLimit(SubOptState &st, std::int32_t *seconds, const SubMinuteMsgs &msgs) {
    if (subOptCopyArg(st) == nullptr)
        return -1;
    if (subOptHostSpec(st) != 0)
        return -1;
    char *colon = std::strchr(st.arg, ':');
    if (colon != nullptr)
        *colon = '\0';
    std::int64_t first = 0, second = 0;
    if (!frameNonNegInt(st.arg, &first) ||
        (colon != nullptr && !frameNonNegInt(colon + 1, &second))) {
        subOptReport(st, msgs.bad, st.argCopy);
        return -1;
    }
    // Wrapped as 32 bits: hours that overflow count as below 0.
    const auto value = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(colon != nullptr ? first * 60 + second : first));
    if (value < 0) {
        subOptReport(st, msgs.notPositive, st.argCopy);
        return -1;
    }
    if (!checkIntProduct(value, 60)) {
        subOptReport(st, msgs.tooBig, st.arg);
        return -1;
    }
    *seconds = value * 60;
    return 0;
}

// ---- The parser ----

int scanSubmitOptions(int argc, char **argv, const char *optionSpec, submitJobReq *req,
                      std::uint32_t optionsMask, std::uint32_t options2Mask,
                      std::uint32_t options3Mask, std::uint32_t options4Mask, std::uint32_t extMask,
                      std::uint32_t ext2Mask, char **msgBuf) {
    SubOptState st{};
    st.argc = argc;
    st.argv = argv;
    st.optionSpec = optionSpec;
    st.req = req;
    st.mask = optionsMask;
    st.mask2 = options2Mask;
    st.mask3 = options3Mask;
    st.mask4 = options4Mask;
    st.extMask = extMask;
    st.ext2Mask = ext2Mask;
    st.msgBuf = msgBuf;
    st.plainStart = req->options == 0;
    // Every parse starts from an empty alternatives list, so that a later
    // parse in the process merges no alternatives of an earlier one.
    if (resetRusageAltList(&resReqRusageAlts) != 0) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    for (const char *name : kFrameClearedVars) putEnvVar(name, "");
    initResReqMergeState(&st.merge);

    int rc = 0;
    for (;;) {
        const char *opt = scanOption(argc, argv, optionSpec, msgBuf);
        if (opt == nullptr) {
            rc = frameEndOfOptions(st);
            break;
        }
        st.opt = opt;
        st.arg = nt::optarg;
        const SubOptGroup group = frameFindGroup(opt);
        rc = group != nullptr ? group(st) : subOptRaise(st);
        frameFreeCopy(st);
        if (rc != 0)
            break;
    }
    frameFreeCopy(st);
    freeResReqMergeState(&st.merge);
    return rc;
}
