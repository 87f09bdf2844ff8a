// The common part of a submission request.
#include "batchlib/submit/submit_common.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/units.h"
#include "batchlib/client/network_req.h"
#include "batchlib/conf/extsched_check.h"
#include "batchlib/records/small_parsers.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/submit_errors.h"

namespace {

// Stands in for a text the request does not give. It is an array and not a literal because the
// wire's members are plain char pointers. Many members share it, so it must stay empty and must
// never be freed.
char gCommonEmpty[] = "";

// The request's text when its bit is set, else the empty text.
char *commonTextIf(bool set, char *text) {
    // A set bit with a null text also gives the empty text and no error, unlike commonCheckedText,
    // which refuses it.
    return set && text != nullptr ? text : gCommonEmpty;
}

char *commonOrEmpty(char *text) {
    return text != nullptr ? text : gCommonEmpty;
}

// The text must not be null, so callers test that first. A text of exactly max characters passes:
// with 511, a length of 511 is taken and 512 is refused.
bool commonTooLong(const char *text, std::size_t max) {
    return std::strlen(text) > max;
}

// How one limit index travels.
enum commonLimitRule {
    LIMIT_NON_NEGATIVE_RAW,  // at least 0, unconverted; no 64-bit value
    LIMIT_POSITIVE_MEM,      // above 0, converted, both widths
    LIMIT_NON_NEGATIVE_MEM,  // at least 0, converted, both widths
    LIMIT_POSITIVE_RAW,      // above 0, unconverted; no 64-bit value
};

// Looked up by limit index, so the rows must keep the order of the limit numbers. A missing row
// would be zero-filled and silently become LIMIT_NON_NEGATIVE_RAW.
const commonLimitRule kCommonLimitRules[ZQV_RLIM_NLIMITS] = {
    LIMIT_NON_NEGATIVE_RAW,  // CPU time
    LIMIT_POSITIVE_MEM,      // file size
    LIMIT_POSITIVE_MEM,      // data
    LIMIT_POSITIVE_MEM,      // stack
    LIMIT_NON_NEGATIVE_MEM,  // core file
    LIMIT_POSITIVE_MEM,      // resident memory
    LIMIT_POSITIVE_RAW,      // open files
    LIMIT_POSITIVE_RAW,      // second open-file limit
    LIMIT_POSITIVE_MEM,      // swap
    LIMIT_NON_NEGATIVE_RAW,  // run time
    LIMIT_POSITIVE_RAW,      // processes
    LIMIT_POSITIVE_RAW,      // threads
};

// With convert, memory limits are multiplied by 1024, so 2048 travels as 2097152. Times and counts
// ignore the factor.
void copyCommonLimits(const submitJobReq *req, submitReq *wire, bool convert) {
    const std::int64_t factor = convert ? 1024 : 1;
    for (int i = 0; i < ZQV_RLIM_NLIMITS; ++i) {
        // Both widths start at -1, so a value its rule does not take travels as unset. A stack
        // limit of 0 stays -1, while a core file limit of 0 is sent as 0.
        wire->rLimits[i] = -1;
        wire->rLimits64[i] = -1;
        const std::int32_t v = req->rLimits[i];
        const std::int64_t v64 = req->rLimits64[i];
        switch (kCommonLimitRules[i]) {
            case LIMIT_NON_NEGATIVE_RAW:
                if (v >= 0)
                    wire->rLimits[i] = v;
                break;
            case LIMIT_POSITIVE_RAW:
                if (v > 0)
                    wire->rLimits[i] = v;
                break;
            case LIMIT_POSITIVE_MEM:
            case LIMIT_NON_NEGATIVE_MEM: {
                const bool zeroOk = kCommonLimitRules[i] == LIMIT_NON_NEGATIVE_MEM;
                // The product is formed in 64 bits and then narrowed to 32. It relies on
                // commonLimits turning conversion off when a memory limit fails the range check.
                if (v > 0 || (zeroOk && v == 0))
                    wire->rLimits[i] = static_cast<std::int32_t>(v * factor);
                if (v64 > 0 || (zeroOk && v64 == 0))
                    wire->rLimits64[i] = v64 * factor;
                break;
            }
        }
    }
}

}  // namespace

int checkDependCond(char *) {
    return 0;
}

// Both arrays are left as they are, so commonLimits goes on with the request's own limits.
int getUserShellLimits(std::int32_t *, std::int64_t *) {
    return 0;
}

namespace {

// A text taken when its bit is set: present and at most max characters,
// refused without a number of its own; else empty.
int commonCheckedText(bool set, char *text, std::size_t max, char **out) {
    // With the bit clear the text is not looked at, so a stale or overlong one does no harm.
    if (!set) {
        *out = gCommonEmpty;
        return 0;
    }
    // zjqerrno is left alone on purpose of the contract in the header: zjq_submit presets
    // ZJQE_BAD_ARG, and that is what its caller then sees.
    if (text == nullptr || commonTooLong(text, max))
        return -1;
    *out = text;
    return 0;
}

// The hosts the job asks for; a bad name is named in the reply.
int commonAskedHosts(const submitJobReq *req, submitReq *wire, submitJobReply *reply) {
    // Count and list are both reset, because zjq_submit runs this conversion twice on one wire
    // request and the second pass must not keep hosts of the first.
    if ((req->options & ZJQ_SUB_HOSTS) == 0) {
        wire->numAskedHosts = 0;
        wire->askedHosts = nullptr;
        return 0;
    }
    // A count of 0 with a null list is accepted. A positive count without a list would be
    // dereferenced in the loop below.
    if (req->numAskedHosts < 0 || (req->numAskedHosts > 0 && req->askedHosts == nullptr))
        return -1;
    for (int i = 0; i < req->numAskedHosts; ++i) {
        const char *h = req->askedHosts[i];
        // A name holding both brackets is taken as a range of hosts and is exempt from the length
        // limit. Other names may have at most 62 characters.
        const bool range =
            h != nullptr && std::strchr(h, '[') != nullptr && std::strchr(h, ']') != nullptr;
        if (h == nullptr || (std::strlen(h) >= 63 && !range)) {
            zjqerrno = ZJQE_BAD_HOST;
            // The zero-based index of the first bad name; the loop stops there, so later ones are
            // not reported.
            reply->errorItem = i;
            return -1;
        }
    }
    // The list is shared with the request and not copied, so the request must outlive the wire
    // request.
    wire->numAskedHosts = req->numAskedHosts;
    wire->askedHosts = req->askedHosts;
    return 0;
}

// Dependency, time event, pre-execution command, queue, hosts, clusters,
// host specification and the two times.
int commonPlacement(const submitJobReq *req, submitReq *wire, submitJobReply *reply) {
    if ((req->options & ZJQ_SUB_DEPEND_COND) != 0) {
        if (req->dependCond == nullptr || checkDependCond(req->dependCond) < 0)
            return -1;
        wire->dependCond = req->dependCond;
    } else {
        wire->dependCond = gCommonEmpty;
    }
    wire->timeEvent = commonTextIf((req->options & ZJQ_SUB_TIME_EVENT) != 0, req->timeEvent);
    if (commonCheckedText((req->options & ZJQ_SUB_PRE_EXEC) != 0, req->preExecCmd, 4094,
                          &wire->preExecCmd) < 0)
        return -1;
    if ((req->options & ZJQ_SUB_QUEUE) != 0) {
        if (req->queue == nullptr) {
            zjqerrno = ZJQE_BAD_QUEUE;
            return -1;
        }
        wire->queue = req->queue;
    } else {
        wire->queue = gCommonEmpty;
    }
    if (commonAskedHosts(req, wire, reply) < 0)
        return -1;
    if ((req->options4 & ZJQ_QLK_SUB_CLUSTERS) != 0) {
        wire->numAskedClusters = req->numAskedClusters;
        wire->askedClusters = req->askedClusters;
    } else {
        wire->numAskedClusters = 0;
        wire->askedClusters = nullptr;
    }
    if (commonCheckedText((req->options & ZJQ_SUB_HOST_SPEC) != 0, req->hostSpec, 62,
                          &wire->hostSpec) < 0)
        return -1;
    // The times are copied unchecked here; getCommonParams compares them once the placement and
    // the limits are through.
    wire->beginTime = static_cast<time_t>(req->beginTime);
    wire->termTime = static_cast<time_t>(req->termTime);
    return 0;
}

// The shell limits, the unit the limits travel in, and the limits.
int commonLimits(submitJobReq *req, submitReq *wire) {
    // Asking for the shell limits wins over deleting them when both bits are set.
    if ((req->options3 & ZJQ_SUB3_USER_SHELL_LIMITS) != 0) {
        if (getUserShellLimits(req->rLimits, req->rLimits64) < 0) {
            zjqerrno = ZJQE_SYS_CALL;
            return -1;
        }
    } else if ((req->delOptions3 & ZJQ_SUB3_USER_SHELL_LIMITS) != 0) {
        // Only a limit unset in both widths becomes a reset, and the run limit is left out. The
        // change is made in the request itself, which is why it is not const here.
        for (int i = 0; i < ZQV_RLIM_NLIMITS; ++i)
            if (i != ZQV_RLIMIT_RUN && req->rLimits[i] == -1 && req->rLimits64[i] == -1) {
                req->rLimits[i] = SUB_LIMIT_RESET;
                req->rLimits64[i] = SUB_LIMIT_RESET;
            }
    }
    // Conversion is considered only for a limitUnit of 0 or -1; with another unit the numbers
    // travel as given.
    bool convert = limitUnit == 0 || limitUnit == -1;
    // One memory limit out of range turns conversion off for the whole set, and the option bit
    // tells the receiver which unit it gets. The bit is added to wire->options, so getCommonParams
    // must have copied the request's options before this call.
    if (convert && (!isMemRLimitInRange(req->rLimits) || !isMemRLimit64InRange(req->rLimits64))) {
        wire->options |= ZJQ_SUB_RLIMIT_UNIT_KB;
        convert = false;
    }
    copyCommonLimits(req, wire, convert);
    return 0;
}

// The user group, the excluded user groups and the job group.
int commonGroups(const submitJobReq *req, submitReq *wire) {
    if ((req->options & ZJQ_SUB_USER_GROUP) != 0) {
        if (req->userGroup == nullptr) {
            zjqerrno = ZJQE_BAD_ARG;
            return -1;
        }
        // A missing and an overlong name give the same zjqerrno; errno ENAMETOOLONG tells the
        // second apart.
        if (commonTooLong(req->userGroup, 511)) {
            zjqerrno = ZJQE_BAD_ARG;
            errno = ENAMETOOLONG;
            return -1;
        }
        wire->userGroup = req->userGroup;
    } else {
        wire->userGroup = gCommonEmpty;
    }
    // Tested after the group's own checks, so a missing or overlong group name is reported before
    // the conflict with the exclusion list.
    if ((req->options & ZJQ_SUB_USER_GROUP) != 0 &&
        (req->options4 & ZJQ_SUB4_EXCLUDE_USER_GROUPS) != 0) {
        zjqerrno = ZJQE_SUB_EXCLUDE_AND_GROUP;
        return -1;
    }
    if ((req->options4 & ZJQ_SUB4_EXCLUDE_USER_GROUPS) != 0) {
        wire->numExcludeUsrGroups = req->numExcludeUsrGroups;
        wire->excludeUsrGroups = req->excludeUsrGroups;
    } else {
        wire->numExcludeUsrGroups = 0;
        wire->excludeUsrGroups = nullptr;
    }
    if ((req->options2 & ZJQ_SUB2_JOB_GROUP) != 0) {
        // The order matters: the null test protects the length test, and only a text of bounded
        // length reaches the path check.
        if (req->jobGroup == nullptr || commonTooLong(req->jobGroup, 511) ||
            !isValidJobGroupPath(req->jobGroup)) {
            zjqerrno = ZJQE_BAD_JOBGROUP;
            return -1;
        }
        wire->jobGroup = req->jobGroup;
    } else {
        wire->jobGroup = gCommonEmpty;
    }
    return 0;
}

// Service class, application, license project, submission time, exceptions,
// priority, warning, reservation and the external scheduler options.
int commonScheduling(const submitJobReq *req, submitReq *wire) {
    wire->sla = commonTextIf((req->options2 & ZJQ_SUB2_SLA) != 0, req->sla);
    wire->app = commonTextIf((req->options3 & ZJQ_SUB3_APP) != 0, req->app);
    wire->licenseProject =
        commonTextIf((req->options2 & ZJQ_SUB2_LICENSE_PROJECT) != 0, req->licenseProject);
    // Taken anew on each pass, so the time that travels is that of the last call.
    wire->submitTime = std::time(nullptr);
    wire->exceptList = commonTextIf((req->options & ZJQ_SUB_EXCEPTION) != 0, req->exceptList);
    // -1 marks a priority the request does not give, as it does for the warning time below.
    wire->userPriority = (req->options2 & ZJQ_SUB2_JOB_PRIORITY) != 0 ? req->userPriority : -1;
    wire->warningAction =
        commonTextIf((req->options2 & ZJQ_SUB_JOB_WARNING_ACTION) != 0, req->warningAction);
    wire->warningTimePeriod =
        (req->options2 & ZJQ_SUB_JOB_ACTION_WARNING_TIME) != 0 ? req->warningTimePeriod : -1;
    wire->rsvId = commonTextIf((req->options2 & ZJQ_SUB2_USE_RSV) != 0, req->rsvId);
    if ((req->options2 & ZJQ_SUB_EXTSCHED_PARAM) != 0) {
        if (req->extsched == nullptr || !extSyntaxChk(req->extsched)) {
            zjqerrno = ZJQE_SUB_EXTSCHED;
            // The checker's explanation goes to standard error here, since zjqerrno carries only
            // the general number.
            std::fprintf(stderr, "%s\n", getExtSyntaxErrMsg());
            return -1;
        }
        wire->extsched = req->extsched;
    } else {
        wire->extsched = gCommonEmpty;
    }
    // Empty at this stage; subJob lends the job file to this member for the duration of the send.
    // The data points at the shared empty text and must not be freed.
    wire->extraData.len = 0;
    wire->extraData.data = gCommonEmpty;
    wire->apsString = gCommonEmpty;
    return 0;
}

// Post-execution command, run time estimate, resize command, description and
// the texts taken as they are.
int commonCommandsAndTexts(submitJobReq *req, submitReq *wire) {
    if (commonCheckedText((req->options3 & ZJQ_SUB3_POST_EXEC) != 0, req->postExecCmd, 4094,
                          &wire->postExecCmd) < 0)
        return -1;
    // A negative estimate travels as -1 even with its bit set; 0 counts as a given estimate.
    wire->runtimeEstimation =
        (req->options3 & ZJQ_SUB3_RUNTIME_ESTIMATION) != 0 && req->runtimeEstimation >= 0
            ? req->runtimeEstimation
            : -1;
    if ((req->options3 & ZJQ_SUB3_RESIZE_NOTIFY_CMD) != 0) {
        if (req->notifyCmd == nullptr)
            return -1;
        if (commonTooLong(req->notifyCmd, 4095)) {
            zjqerrno = ZJQE_SUB_NOTIFY_CMD;
            return -1;
        }
        wire->notifyCmd = req->notifyCmd;
    } else {
        wire->notifyCmd = gCommonEmpty;
    }
    if ((req->options3 & ZJQ_SUB_JOB_DESCRIPTION) != 0) {
        if (req->jobDescription == nullptr)
            return -1;
        // The length is measured before the newlines are taken out, so they count towards the 4094
        // characters.
        if (commonTooLong(req->jobDescription, 4094)) {
            zjqerrno = ZJQE_DESC_TOO_LONG;
            return -1;
        }
        // Changes the caller's text in place.
        stripNewlines(req->jobDescription);
        wire->jobDescription = req->jobDescription;
    } else {
        wire->jobDescription = gCommonEmpty;
    }
    // Takes the list as it stands at this pass. The full project name that the driver adds between
    // its two passes reaches the wire only through the second.
    wire->submitExt = req->submitExt;
    wire->flow_id = commonOrEmpty(req->flow_id);
    wire->outdir = commonOrEmpty(req->outdir);
    wire->vyqTmpls = commonOrEmpty(req->vyqTmpls);
    wire->vyqVmActions = commonOrEmpty(req->vyqVmActions);
    // Cleared on each pass, so the forwarded ticket has to be put in after the last one, as
    // driverAuthenticate does. A ticket set earlier would be lost here.
    wire->extraData2.len = 0;
    wire->extraData2.data = nullptr;
    return 0;
}

// The network requirement.
int commonNetwork(const submitJobReq *req, submitReq *wire) {
    if ((req->options4 & ZJQ_SUB4_NETWORK) == 0) {
        // The member must be null or heap memory on entry, which the driver ensures by starting
        // from a zeroed wire request.
        std::free(wire->network.protocols);
        wire->network = submitNetworkAlloc{0, -1, 0, nullptr};
        return 0;
    }
    networkReq net{};
    const int rc = parseNetworkReq(req->networkReq, &net);
    // The parser's result is itself the error number. Its protocol text may be allocated even on
    // failure, so it is freed on this path too.
    if (rc != 0) {
        std::free(net.protocols);
        zjqerrno = rc;
        return -1;
    }
    // Tested after parsing, so a malformed requirement is reported before the conflict with a
    // checkpoint directory.
    if ((req->options & ZJQ_SUB_CHKPNT_DIR) != 0) {
        std::free(net.protocols);
        zjqerrno = ZJQE_SUB_NETWORK_CHKPNT;
        return -1;
    }
    // The old protocols go only once the new ones are accepted, and ownership of the new text
    // passes to the wire request. A refusal above leaves the wire's earlier network data intact.
    std::free(wire->network.protocols);
    wire->network.options = net.options;
    wire->network.nInstance = net.instance;
    wire->network.nProtocol = net.protocolCount;
    wire->network.protocols = net.protocols;
    return 0;
}

}  // namespace

int getCommonParams(submitJobReq *req, submitReq *wire, submitJobReply *reply) {
    if (req == nullptr || reply == nullptr || wire == nullptr)
        return -1;
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Entering this routine...", "getCommonParams");
    // Copied before the helpers run, because commonLimits may add a bit to the wire's options. A
    // second pass copies them afresh and so decides that bit again.
    wire->options = req->options;
    wire->options2 = static_cast<std::int32_t>(req->options2);
    wire->options3 = static_cast<std::int32_t>(req->options3);
    wire->options4 = static_cast<std::int32_t>(req->options4);

    if (commonPlacement(req, wire, reply) < 0 || commonLimits(req, wire) < 0)
        return -1;
    // A time of 0 or below counts as not given, and equal times pass: with a begin time of 1000,
    // an end of 999 is refused and 1000 is taken.
    if (req->beginTime > 0 && req->termTime > 0 && req->termTime < req->beginTime) {
        zjqerrno = ZJQE_SUB_TERM_BEFORE_BEGIN;
        return -1;
    }
    if (commonGroups(req, wire) < 0 || commonScheduling(req, wire) < 0 ||
        commonCommandsAndTexts(req, wire) < 0 || commonNetwork(req, wire) < 0)
        return -1;
    // A heap copy and not the shared empty text, because the caller frees this member. The
    // previous one is released only after the new one exists, so running out of memory leaves the
    // old pointer valid.
    char *dataGrp = strdup("");
    if (dataGrp == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    std::free(wire->dataGrp);
    wire->dataGrp = dataGrp;
    // The option makes sense only with a dependency, though a modification request may leave that
    // out. On this late refusal the wire is already filled and dataGrp allocated, so the caller
    // has to free it after a failure as well.
    if ((req->options4 & ZJQ_SUB4_ORPHAN_TERM_NO_WAIT) != 0 &&
        (req->options & ZJQ_SUB_DEPEND_COND) == 0 && (req->options & ZJQ_SUB_MODIFY) == 0) {
        zjqerrno = ZJQE_SUB_ORPHAN_NO_DEPEND;
        return -1;
    }
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Okay", "getCommonParams");
    return 0;
}
