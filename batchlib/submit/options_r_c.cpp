// The submission options -R to -Z and of the letter groups a, b and c
// (with -qhx), and the exception list of -X.
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/cluster/host_list.h"
#include "baselib/conf/invoke_cmd.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/linked_list.h"
#include "baselib/runtime/text.h"
#include "baselib/runtime/units.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/submit_job_req.h"
#include "batchlib/records/time_specs.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/option_frame.h"
#include "batchlib/submit/pack_mode.h"
#include "batchlib/submit/res_req_merge.h"
#include "batchlib/submit/submit_options.h"
#include "batchlib/submit/xvet_methods.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/errors.h"

namespace {

// The messages of this group.
const char kRcRejectCommaMsg[] =
    "Syntax error in resource requirements. Commas are not supported in the select statement";
const char kRcOrderBangMsg[] =
    "Specify \"!\" at the start of the order[] section for resource requirement";
const char kRcRusageSlotsMsg[] =
    "Built-in resource \"slots\" is not supported in an rusage[] section. Specify the built-in "
    "resource \"slots\" in the select[] or order[] section of the resource requirement";
const char kRcThreadNotPositiveMsg[] = "%s: THREADLIMIT value should be a positive integer\n";
const char kRcThreadTooBigMsg[] = "%s: THREADLIMIT value is too big\n";
const char kRcEstimateTwiceMsg[] =
    "You must use only one of -We, -We+, or -Wep to modify estimated run time";
const char kRcEstimateHostMsg[] =
    "%s: Host specification is not allowed for -We+ or -Wep. Execution host specification will "
    "be used";
// The doubled percent sign prints as one, since this text goes through the report as a format.
const char kRcPercentSymbolMsg[] = "%s: Do not include the '%%' symbol when running vqalter -Wep";
const char kRcBadPercentMsg[] = "%s: Bad percentage specification";
const char kRcPercentDigitsMsg[] = "%s: More than 2 digits after the decimal point";
const char kRcPercentRangeMsg[] =
    "%s: Completion percentage must be a value greater than 0 and less than or equal to 100";
// The three texts cover a malformed value, one that is not positive and one that is too big.
// optRcWe, optRcW and optRcCpu share subOptMinuteLimit and differ in the set they hand it and in
// the field it fills.
const SubMinuteMsgs kRcRuntimeMsgs = {"%s: Bad RUNTIME specification",
                                      "%s: RUNTIME value should be a positive integer",
                                      "%s: RUNTIME value is too big"};
const SubMinuteMsgs kRcRunLimitMsgs = {"%s: Bad RUNLIMIT specification",
                                       "%s: RUNLIMIT value should be a positive integer",
                                       "%s: RUNLIMIT value is too big"};
const SubMinuteMsgs kRcCpuLimitMsgs = {"%s: Bad CPULIMIT specification",
                                       "%s: CPULIMIT value should be a positive integer",
                                       "%s: CPULIMIT value is too big"};
const char kRcExceptNoMemMsg[] = "%s: %s() failed, %s.";
const char kRcExceptGrowMsg[] = "Unable to allocate memory for -X option";
const char kRcExclusiveMsg[] = "%s options are exclusive";
// Both optRcZ and optRcZs report this same list, so the user sees one message whichever option
// came second.
const char kRcExclusiveNames[] = "Zsn|Zs|Z";
const char kRcFileTooLongMsg[] = "%s: File name too long";
const char kRcSpoolDisabledMsg[] = "The SPOOL_DIR Feature is disabled";
const char kRcParenMismatchMsg[] =
    "%s: Parentheses specifying xvet/xpostvet arguments do not match";
const char kRcParenUseMsg[] = "%s: Incorrect use of xvet/xpostvet argument parentheses";
const char kRcTooManyArgsMsg[] = "%s: The number of xvet/xpostvet arguments exceeds %d";
const char kRcArgTooLongMsg[] = "%s: Xvet/Xpostvet argument exceeds %d characters";
const char kRcAppTooLongMsg[] = "%s: Application profile name too long";
const char kRcLaterThanMsg[] = "%s: Time specified must be earlier than %s";
const char kRcTwoTextsMsg[] = "%s: %s";
const char kRcLibErrorMsg[] = "%s";
const char kRcCwdTooLongMsg[] = "%s: current working directory name too long";

// Extension ids of the values set here.
constexpr unsigned kRcIdRawMethods = 1004;
constexpr unsigned kRcIdQhx = 1046;
constexpr unsigned kRcIdCoreIsolation = 1047;
constexpr unsigned kRcIdCnMem = 1048;
constexpr unsigned kRcIdAllocFlags = 1051;
constexpr unsigned kRcIdCnCu = 1057;
// Key of the method list after merging with the configured methods; kRcIdRawMethods holds the
// argument as the user gave it.
constexpr unsigned kRcIdMethods = 1060;

// The reset forms of the group.
const SubResetForm kRcResetR = {"Rn", SUB_MARK_DEL, 1, ZJQ_SUB_RES_REQ, 0, 0, 0, 0};
// With SUB_MARK_LIMIT the third field is an index into rLimits, not the number of an option word.
const SubResetForm kRcResetS = {"Sn", SUB_MARK_LIMIT, ZQV_RLIMIT_STACK, 0, 0, 0, 0, 0};
const SubResetForm kRcResetT = {"Tn", SUB_MARK_LIMIT, ZQV_RLIMIT_THREAD, 0, 0, 0, 0, 0};
// With SUB_MARK_DEL the third field numbers the option word that the bit belongs to, here
// options2. Word and bit must be changed together, because the same bit value means something else
// in another word.
const SubResetForm kRcResetU = {"Un", SUB_MARK_DEL, 2, ZJQ_SUB2_USE_RSV, 0, 0, 0, 0};
const SubResetForm kRcResetW = {"Wn", SUB_MARK_LIMIT, ZQV_RLIMIT_RUN, 0, 0, 0, 0, 0};
const SubResetForm kRcResetWe = {"Wen", SUB_MARK_DEL, 3, ZJQ_SUB3_RUNTIME_ESTIMATION, 0, 0, 0, 0};
const SubResetForm kRcResetX = {"Xn", SUB_MARK_DEL, 1, ZJQ_SUB_EXCEPTION, 0, 0, 0, 0};
const SubResetForm kRcResetZs = {"Zsn", SUB_MARK_DEL, 2, ZJQ_SUB2_JOB_CMD_SPOOL, 0, 1, 0, 0};
// With SUB_MARK_EXT there are two bits of the extension word: the one that records the reset, then
// the one that optRcAllocFlags sets for a value.
const SubResetForm kRcResetAllocFlags = {
    "alloc_flagsn", SUB_MARK_EXT, 0, ZJQ_SUB5_ALLOC_FLAGS_RESET, ZJQ_SUB5_ALLOC_FLAGS, 0, 0, 0};
const SubResetForm kRcResetApp = {"appn", SUB_MARK_DEL, 3, ZJQ_SUB3_APP, 0, 0, 0, 0};
const SubResetForm kRcResetAps = {"apsn", SUB_MARK_DEL, 3, ZJQ_SUB3_ABSOLUTE_PRIORITY, 0, 0, 0, 0};
const SubResetForm kRcResetAr = {"arn", SUB_MARK_DEL, 3, ZJQ_SUB3_AUTO_RESIZABLE, 0, 1, 0, 0};
// A later -b finds beginTime set and is skipped: no second step.
const SubResetForm kRcResetB = {"bn", SUB_MARK_BEGIN, 0, 0, 0, 0, 1, SUB_STEP2_NONE};
const SubResetForm kRcResetCoreIsolation = {"core_isolationn",
                                            SUB_MARK_EXT,
                                            0,
                                            ZJQ_SUB5_CORE_ISOLATION_RESET,
                                            ZJQ_SUB5_CORE_ISOLATION,
                                            0,
                                            0,
                                            0};
const SubResetForm kRcResetCnMem = {
    "cn_memn", SUB_MARK_EXT, 0, ZJQ_SUB5_CN_MEM_RESET, ZJQ_SUB5_CN_MEM, 0, 0, 0};
const SubResetForm kRcResetClusters = {
    "clustersn", SUB_MARK_DEL, 4, ZJQ_QLK_SUB_CLUSTERS, 0, 0, 0, 0};
const SubResetForm kRcResetCwd = {"cwdn", SUB_MARK_DEL, 3, ZJQ_SUB3_CWD, 0, 0, 0, 0};
const SubResetForm kRcResetC = {"cn", SUB_MARK_LIMIT, ZQV_RLIMIT_CPU, 0, 0, 0, 0, 0};

// The exception list's capacity, and the list it belongs to.
std::size_t exceptCapacity = 0;
// Ownership is decided by comparing pointers: addExcept resizes a request's list only when it is
// this very block. The pointer and exceptCapacity describe one list at a time and must be updated
// together.
char *exceptOwnList = nullptr;

// Adds a category bit and clears none, so a request can carry both. Category A comes from -We, -W
// and -c. The handlers of -R, -V, -XF, -a, -cn_cu, -qhx and -clusters add neither.
void optRcCategory(SubOptState &st, std::uint32_t bit) {
    st.req->options2 |= bit;
}

// Runs the reset rule; true when the option is done (*rc says how).
bool optRcResetDone(SubOptState &st, const SubResetForm &form, int *rc) {
    // On SUB_RESET_GO_ON *rc is left alone and the caller goes on to read its argument.
    // SUB_RESET_DONE gives 0, and any other result gives -1.
    const int r = subOptResetRule(st, form);
    if (r == SUB_RESET_GO_ON)
        return false;
    *rc = r == SUB_RESET_DONE ? 0 : -1;
    return true;
}

// The failed split's or merge's batch error, when it set one.
int optRcMergeFailed(SubOptState &st, int rc) {
    // A failure that left no positive zjqerrno is passed on without a report here; the caller's
    // code is returned unchanged in both cases.
    if (zjqerrno > 0)
        subOptReportBatchError(st, nullptr);
    return rc;
}

// Folds several -R strings together, one step behind. The newest string waits in req->resReq, and
// the one before it is sorted into st.merge when the next arrives. With -R A -R B -R C, A is
// sorted when B comes and B when C comes, while C stays pending until subOptMergeLastReq takes it.
int optRcR(SubOptState &st) {
    submitJobReq *req = st.req;
    int rc = 0;
    if (optRcResetDone(st, kRcResetR, &rc))
        return rc;
    // Both flags stick once true and are updated before the gate is asked, so a string that the
    // gate then turns away still counts in the compatibility check of a later -R.
    if (!st.compoundR)
        st.compoundR = isCompoundResReq(st.arg);
    if (!st.multiPhaseR)
        st.multiPhaseR = isMultiPhaseRusage(st.arg);
    if (!subOptGate(st.mask, ZJQ_SUB_RES_REQ))
        return 0;
    if (req->resReq != nullptr) {
        st.severalR = 1;
        // The flags already include the current string here, so the check judges the new string
        // together with the earlier ones before anything is merged.
        char *errBuf = st.msgBuf != nullptr ? *st.msgBuf : nullptr;
        if (!checkMultiResReqCompat(1, st.compoundR, st.multiPhaseR, errBuf))
            return -1;
        rc = sortBySections(req->resReq, st.merge.merged, st.merge.firstMerge, st.merge.counts,
                            &resReqRusageAlts.alts, &resReqRusageAlts.count);
        if (rc != 0)
            return optRcMergeFailed(st, rc);
        // The sections now live in st.merge, so the old string can go. The pointer is cleared at
        // once because the replacement below can fail and return early.
        std::free(req->resReq);
        req->resReq = nullptr;
    }
    req->resReq = replaceDashwithTypeEqualAny(st.arg);
    if (req->resReq == nullptr)
        return -1;
    // This takes the address of the pointer, so code after it must read req->resReq again and not
    // keep the earlier value.
    convertCusValInResreq(&req->resReq);

    // The split serves only the checks below; the request keeps the whole string, and the merge
    // splits it again later.
    char *sections[RES_REQ_NSECTIONS] = {};
    int counts[RES_REQ_NSECTIONS] = {};
    rc = splitReqSections(req->resReq, sections, counts);
    if (rc != 0) {
        zjqerrno = ZJQE_BAD_RESREQ;
        return optRcMergeFailed(st, rc);
    }
    // Commas in select[] are refused only when the parameter is set to "y" in either case; unset
    // or with another value they pass this point.
    const char *reject = batchParams[BT_ZJQ_VQPOST_REJECT_COMMA].value;
    if (reject != nullptr && strcasecmp(reject, "y") == 0 &&
        mbStrChr(sections[RES_REQ_SELECT], ',') != nullptr) {
        subOptReport(st, kRcRejectCommaMsg);
        return -1;
    }
    char *order = sections[RES_REQ_ORDER];
    // A section holding just one blank skips its check, here and for rusage[] below.
    if (std::strcmp(order, " ") != 0) {
        trimWhiteSpace(order);
        if (!checkBangAtStart(order, nullptr)) {
            subOptReport(st, kRcOrderBangMsg);
            return -1;
        }
    }
    char *rusage = sections[RES_REQ_RUSAGE];
    if (std::strcmp(rusage, " ") != 0) {
        trimWhiteSpace(rusage);
        if (hasSlotsKeyword(rusage)) {
            subOptReport(st, kRcRusageSlotsMsg);
            return -1;
        }
    }
    // The option bit comes last, so a string that fails one of the checks above does not set it.
    req->options |= ZJQ_SUB_RES_REQ;
    return 0;
}

// The category is added before the reset rule runs, so -Sn marks the request just as -S does. The
// other handlers that call optRcCategory keep this order too.
int optRcS(SubOptState &st) {
    optRcCategory(st, ZJQ_SUB2_CATEGORY_B);
    int rc = 0;
    if (optRcResetDone(st, kRcResetS, &rc))
        return rc;
    return subOptSizeLimit(st, ZQV_RLIMIT_STACK, "STACKLIMIT", 0, 0);
}

int optRcT(SubOptState &st) {
    submitJobReq *req = st.req;
    optRcCategory(st, ZJQ_SUB2_CATEGORY_B);
    int rc = 0;
    if (optRcResetDone(st, kRcResetT, &rc))
        return rc;
    // The first value wins: once the limit differs from SUB_LIMIT_NOT_SET, a later -T returns
    // success without its argument being looked at.
    if (req->rLimits[ZQV_RLIMIT_THREAD] != SUB_LIMIT_NOT_SET)
        return 0;
    if (!isIntStr(st.arg)) {
        subOptReport(st, kRcThreadNotPositiveMsg, st.arg);
        return -1;
    }
    const int value = std::atoi(st.arg);
    req->rLimits[ZQV_RLIMIT_THREAD] = value;
    // Catches 0, which is a number but not a usable limit.
    if (value < 1) {
        subOptReport(st, kRcThreadNotPositiveMsg, st.arg);
        return -1;
    }
    if (!checkIntProduct(value, 1)) {
        subOptReport(st, kRcThreadTooBigMsg, st.arg);
        return -1;
    }
    return 0;
}

int optRcU(SubOptState &st) {
    optRcCategory(st, ZJQ_SUB2_CATEGORY_B);
    int rc = 0;
    if (optRcResetDone(st, kRcResetU, &rc))
        return rc;
    if (subOptGate(st.mask2, ZJQ_SUB2_USE_RSV)) {
        st.req->options2 |= ZJQ_SUB2_USE_RSV;
        st.req->rsvId = st.arg;
    }
    return 0;
}

// Prints the banner and ends the process with status 0, so options after -V are not handled.
// Inside a pack file it is refused instead, since exiting there would drop the other jobs.
int optRcV(SubOptState &st) {
    if (subOptPackFile())
        return subOptPackRefused(st);
    std::fputs(versionBannerText(), stderr);
    std::exit(0);
}

// The part before the "." of -Wep, or its fraction, as an integer of at
// least 0.
bool optRcPercentPart(const char *text, int *value) {
    if (!isIntStr(text))
        return false;
    *value = std::atoi(text);
    return *value >= 0;
}

int optRcPercentBad(SubOptState &st) {
    // Uses argCopy because optRcPercentage has already cut st.arg at the dot. An argument such as
    // "50%" gets the hint about the symbol, other malformed text the general message.
    subOptReport(st,
                 std::strchr(st.argCopy, '%') != nullptr ? kRcPercentSymbolMsg : kRcBadPercentMsg,
                 st.argCopy);
    return -1;
}

// Turns the argument of -Wep into a whole part and hundredths. For "12.5" the text is cut into
// "12" and "5", giving 12 and 50. The range test sees 1250, and the stored word is 12 * 2^24 + 50
// = 201326642.
int optRcPercentage(SubOptState &st) {
    char *dot = std::strchr(st.arg, '.');
    // Overwrites the dot in the argument itself, so that each part is a string of its own. From
    // here on only st.argCopy holds the full text, which is why the messages quote that.
    if (dot != nullptr)
        *dot = '\0';
    int whole = 0;
    if (!optRcPercentPart(st.arg, &whole))
        return optRcPercentBad(st);
    int hundredths = 0;
    if (dot != nullptr) {
        const char *fraction = dot + 1;
        if (std::strlen(fraction) >= 3) {
            subOptReport(st, kRcPercentDigitsMsg, st.argCopy);
            return -1;
        }
        if (!optRcPercentPart(fraction, &hundredths))
            return optRcPercentBad(st);
        // A single digit means tenths: ".5" is 50 hundredths, while ".05" is already 5.
        if (std::strlen(fraction) == 1)
            hundredths *= 10;
    }
    // Comparing in hundredths checks both parts at once: "0.00" gives 0 and is refused, "100"
    // gives 10000 and passes, "100.01" gives 10001 and is refused.
    const long long value = static_cast<long long>(whole) * 100 + hundredths;
    if (value <= 0 || value > 10000) {
        subOptReport(st, kRcPercentRangeMsg, st.argCopy);
        return -1;
    }
    // The whole part goes into the top byte and the hundredths into the low bits. The range check
    // must come first: with at most 100 on top the result stays below 2^31 and fits the signed
    // field.
    st.req->runtimeEstimation = static_cast<std::int32_t>((static_cast<unsigned>(whole) << 24) |
                                                          static_cast<unsigned>(hundredths));
    return 0;
}

// Serves -We, -We+, -Wep and the reset -Wen. All three value forms write runtimeEstimation, so the
// ACC and PERC bits of options3 are what tells a reader how to take the number.
int optRcWe(SubOptState &st) {
    submitJobReq *req = st.req;
    optRcCategory(st, ZJQ_SUB2_CATEGORY_A);
    int rc = 0;
    if (optRcResetDone(st, kRcResetWe, &rc))
        return rc;
    if (!subOptGate(st.mask3, ZJQ_SUB3_RUNTIME_ESTIMATION))
        return 0;
    req->options3 |= ZJQ_SUB3_RUNTIME_ESTIMATION;
    // When a job is being modified, a second estimate that gets past the gate is an error and not
    // silently ignored, because the three forms change the same field in different ways.
    if (subOptModify(st) && st.numRunEstimates > 0) {
        subOptReport(st, kRcEstimateTwiceMsg);
        return -1;
    }
    st.numRunEstimates++;
    const bool accumulated = subOptIs(st, "We+");
    const bool percentage = subOptIs(st, "Wep");
    if (accumulated)
        req->options3 |= ZJQ_SUB3_RUNTIME_ESTIMATION_ACC;
    if (percentage)
        req->options3 |= ZJQ_SUB3_RUNTIME_ESTIMATION_PERC;
    // The copy must be taken before parsing, since optRcPercentage writes into st.arg.
    if (subOptCopyArg(st) == nullptr)
        return -1;
    // "30/hostA" is accepted for plain -We but refused for -We+ and -Wep. A slash with nothing
    // behind it is not caught by this test.
    const char *slash = std::strchr(st.arg, '/');
    if ((accumulated || percentage) && slash != nullptr && slash[1] != '\0') {
        subOptReport(st, kRcEstimateHostMsg, st.argCopy);
        return -1;
    }
    if (percentage)
        return optRcPercentage(st);
    return subOptMinuteLimit(st, &req->runtimeEstimation, kRcRuntimeMsgs);
}

int optRcW(SubOptState &st) {
    optRcCategory(st, ZJQ_SUB2_CATEGORY_A);
    int rc = 0;
    if (optRcResetDone(st, kRcResetW, &rc))
        return rc;
    // As with -T, the first limit given stays and later ones are skipped without an error.
    if (st.req->rLimits[ZQV_RLIMIT_RUN] != SUB_LIMIT_NOT_SET)
        return 0;
    return subOptMinuteLimit(st, &st.req->rLimits[ZQV_RLIMIT_RUN], kRcRunLimitMsgs);
}

int optRcXF(SubOptState &st) {
    if (subOptPackFile())
        return subOptPackRefused(st);
    // Only counts the occurrences; the request itself is not touched here.
    st.numXF++;
    return 0;
}

int optRcX(SubOptState &st) {
    optRcCategory(st, ZJQ_SUB2_CATEGORY_B);
    int rc = 0;
    if (optRcResetDone(st, kRcResetX, &rc))
        return rc;
    if (!subOptGate(st.mask, ZJQ_SUB_EXCEPTION))
        return 0;
    // addExcept reports its own failure, so nothing is printed here, and the option bit is set
    // only once the condition is in the list.
    if (addExcept(st.req, st.arg, st.msgBuf) != 0)
        return -1;
    st.req->options |= ZJQ_SUB_EXCEPTION;
    return 0;
}

int optRcZ(SubOptState &st) {
    submitJobReq *req = st.req;
    optRcCategory(st, ZJQ_SUB2_CATEGORY_B);
    // Looks at both words so that -Z is refused after -Zsn as well as after -Zs.
    if (((req->options2 | req->delOptions2) & ZJQ_SUB2_JOB_CMD_SPOOL) != 0) {
        subOptReport(st, kRcExclusiveMsg, kRcExclusiveNames);
        return -1;
    }
    if (std::strlen(st.arg) >= 4096) {
        subOptReport(st, kRcFileTooLongMsg, st.arg);
        return -1;
    }
    req->newCommand = st.arg;
    req->options2 |= ZJQ_SUB2_MODIFY_CMD;
    return 0;
}

int optRcZs(SubOptState &st) {
    submitJobReq *req = st.req;
    optRcCategory(st, ZJQ_SUB2_CATEGORY_B);
    // Both this test and the next come before the reset rule, so -Zsn too fails when spooling is
    // disabled or when -Z has already named a new command.
    if (subSpoolDisabled == 1) {
        subOptReport(st, kRcSpoolDisabledMsg);
        return -1;
    }
    if ((req->options2 & ZJQ_SUB2_MODIFY_CMD) != 0) {
        subOptReport(st, kRcExclusiveMsg, kRcExclusiveNames);
        return -1;
    }
    int rc = 0;
    if (optRcResetDone(st, kRcResetZs, &rc))
        return rc;
    if (!subOptGate(st.mask2, ZJQ_SUB2_JOB_CMD_SPOOL))
        return 0;
    // Only a modification takes the command from the argument; for a new job -Zs just sets its
    // bit. The length limit equals that of optRcZ: 4095 characters pass, 4096 do not.
    if (subOptModify(st)) {
        if (std::strlen(st.arg) > 4095) {
            subOptReport(st, kRcFileTooLongMsg, st.arg);
            return -1;
        }
        req->newCommand = st.arg;
        req->options2 |= ZJQ_SUB2_MODIFY_CMD;
    }
    req->options2 |= ZJQ_SUB2_JOB_CMD_SPOOL;
    return 0;
}

// The method text of a list: "name(raw arguments)" or "name", blank
// separated.
void optRcMethodText(linkedList *list, std::string *text) {
    // The list is circular with its header as the end mark, hence the comparison with the list
    // itself; the null test covers a list without entries.
    for (listEntry *e = listGetFrontEntry(list); e != nullptr && e != (listEntry *)list;
         e = e->forw) {
        // The cast relies on the list links standing at the start of xvetEnt.
        const auto *method = reinterpret_cast<const xvetEnt *>(e);
        if (!text->empty())
            *text += ' ';
        *text += method->name;
        if (method->rawArgs != nullptr) {
            *text += '(';
            *text += method->rawArgs;
            *text += ')';
        }
    }
}

// Merges the user's methods with the configured ones and stores the resulting text. With "a(1) b"
// configured and "b(2) c" given, b is already present and keeps its configured form, c moves to
// the back, and the stored text is "a(1) b c".
int optRcMethods(SubOptState &st) {
    submitJobReq *req = st.req;
    linkedList *user = nullptr;
    switch (parseXvetNameAndArgs(st.arg, &user)) {
        case XVET_PARSE_OK:
            break;
        case XVET_PARSE_PAREN_MISMATCH:
            subOptReport(st, kRcParenMismatchMsg, st.arg);
            return -1;
        case XVET_PARSE_PAREN_NO_NAME:
            subOptReport(st, kRcParenUseMsg, st.arg);
            return -1;
        case XVET_PARSE_TOO_MANY_ARGS:
            subOptReport(st, kRcTooManyArgsMsg, st.arg, XVET_MAX_ARGS);
            return -1;
        case XVET_PARSE_ARG_TOO_LONG:
            subOptReport(st, kRcArgTooLongMsg, st.arg, XVET_MAX_ARG_LEN);
            return -1;
        case XVET_PARSE_NO_MEMORY:
            return -1;
        default:
            break;
    }
    linkedList *configured = nullptr;
    const char *defaults = batchParams[BT_ZJQ_XVET_METHOD].value;
    // The configured methods are read only when the user's argument produced a list; otherwise
    // nothing is merged in.
    if (defaults != nullptr && user != nullptr)
        parseXvetNameAndArgs(defaults, &configured);
    linkedList *list = user;
    if (configured != nullptr) {
        // The user's methods that the configuration lacks go behind the
        // configured ones; the others keep the configured place and
        // arguments.
        listEntry *e = listGetFrontEntry(user);
        while (e != nullptr && e != (listEntry *)user) {
            // The successor is fetched first, because moving the entry to the other list rewrites
            // its links.
            listEntry *next = e->forw;
            auto *method = reinterpret_cast<xvetEnt *>(e);
            if (findXvetByName(configured, method->name) == nullptr) {
                // The entry changes owner here: it must leave the user's list before it joins the
                // other, or both frees below would release it.
                listRemoveEntry(user, e);
                listInsertEntryAtBack(configured, e);
            }
            e = next;
        }
        list = configured;
    }
    std::string text;
    if (list != nullptr)
        optRcMethodText(list, &text);
    // The text has to be built before this point, as list is just another name for one of these
    // two. Freeing the user's list drops the methods that the configured ones displaced.
    freeXvetList(user);
    freeXvetList(configured);

    // Within a pack file the raw argument travels with the job's own request. Otherwise it goes
    // into the global subAdditionalMethods, where a later -a replaces the earlier text.
    if (subOptPackFile()) {
        addIdValuePair(&req->submitExt, kRcIdRawMethods, st.arg);
    } else {
        if (packFileName != nullptr)
            return subOptRaise(st);
        char *copy = strdup(st.arg);
        if (copy == nullptr)
            return subOptNoMemory(st);
        std::free(subAdditionalMethods);
        subAdditionalMethods = copy;
    }
    addIdValuePair(&req->submitExt, kRcIdMethods, text.c_str());
    return 0;
}

int optRcAllocFlags(SubOptState &st) {
    optRcCategory(st, ZJQ_SUB2_CATEGORY_B);
    int rc = 0;
    if (optRcResetDone(st, kRcResetAllocFlags, &rc))
        return rc;
    if (subOptGate(st.extMask, ZJQ_SUB5_ALLOC_FLAGS)) {
        addIdValuePair(&st.req->submitExt, kRcIdAllocFlags, st.arg);
        setSubExtOptions(&st.req->submitExt, ZJQ_SUB5_ALLOC_FLAGS);
    }
    return 0;
}

int optRcApp(SubOptState &st) {
    optRcCategory(st, ZJQ_SUB2_CATEGORY_B);
    int rc = 0;
    if (optRcResetDone(st, kRcResetApp, &rc))
        return rc;
    if (!subOptGate(st.mask3, ZJQ_SUB3_APP))
        return 0;
    // A name of 60 characters is the longest accepted.
    if (std::strlen(st.arg) >= 61) {
        subOptReport(st, kRcAppTooLongMsg, st.arg);
        return -1;
    }
    st.req->options3 |= ZJQ_SUB3_APP;
    st.req->app = st.arg;
    return 0;
}

int optRcAps(SubOptState &st) {
    optRcCategory(st, ZJQ_SUB2_CATEGORY_B);
    int rc = 0;
    if (optRcResetDone(st, kRcResetAps, &rc))
        return rc;
    if (subOptGate(st.mask3, ZJQ_SUB3_ABSOLUTE_PRIORITY)) {
        st.req->spsString = st.arg;
        st.req->options3 |= ZJQ_SUB3_ABSOLUTE_PRIORITY;
    }
    return 0;
}

int optRcAr(SubOptState &st) {
    optRcCategory(st, ZJQ_SUB2_CATEGORY_B);
    int rc = 0;
    if (optRcResetDone(st, kRcResetAr, &rc))
        return rc;
    if (subOptGate(st.mask3, ZJQ_SUB3_AUTO_RESIZABLE))
        st.req->options3 |= ZJQ_SUB3_AUTO_RESIZABLE;
    return 0;
}

int optRcBegin(SubOptState &st) {
    submitJobReq *req = st.req;
    optRcCategory(st, ZJQ_SUB2_CATEGORY_B);
    int rc = 0;
    if (optRcResetDone(st, kRcResetB, &rc))
        return rc;
    // Zero stands for no begin time, so the first -b that sets one wins and later ones are
    // skipped.
    if (req->beginTime != 0)
        return 0;
    if (subOptCopyArg(st) == nullptr)
        return -1;
    std::int64_t when = 0;
    const int result = parseDateTimeSpec(st.arg, &when);
    if (result >= 0) {
        req->beginTime = when;
        return 0;
    }
    // The result -2 means the time is too late; the message names the bound, which is the largest
    // signed 32-bit time. Other negative results are reported as a bad time below.
    if (result == -2) {
        const time_t latest = 2147483647;
        subOptReport(st, kRcLaterThanMsg, st.argCopy, getTimeText(0, 2, &latest));
        return -1;
    }
    zjqerrno = ZJQE_BAD_TIME;
    // With a message buffer the argument and the error text go into it as one message; without one
    // they are printed directly, led by the argument.
    if (st.msgBuf != nullptr && *st.msgBuf != nullptr)
        subOptReport(st, kRcTwoTextsMsg, st.argCopy, zjq_errmsg());
    else
        zjq_printerrNoNewline(st.argCopy);
    return -1;
}

int optRcCnCu(SubOptState &st) {
    // There is no mask bit for this option, so the extension list itself is searched, and the
    // first value stays.
    if (findIdValue(st.req->submitExt, kRcIdCnCu) == nullptr)
        addIdValuePair(&st.req->submitExt, kRcIdCnCu, st.arg);
    return 0;
}

int optRcQhx(SubOptState &st) {
    if (subOptGate(st.extMask, ZJQ_SUB5_CSM)) {
        addIdValuePair(&st.req->submitExt, kRcIdQhx, st.arg);
        setSubExtOptions(&st.req->submitExt, ZJQ_SUB5_CSM);
    }
    return 0;
}

// A value of the extension option word stored as its number.
void optRcStoreNumber(SubOptState &st, unsigned id, int value, std::uint32_t bit) {
    // Sixteen bytes hold any 32-bit int, whose longest text is 11 characters plus the terminator.
    // Storing the parsed number also evens out the spelling: "007" is stored as "7".
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    addIdValuePair(&st.req->submitExt, id, text);
    setSubExtOptions(&st.req->submitExt, bit);
}

int optRcCoreIsolation(SubOptState &st) {
    optRcCategory(st, ZJQ_SUB2_CATEGORY_B);
    int rc = 0;
    if (optRcResetDone(st, kRcResetCoreIsolation, &rc))
        return rc;
    if (!subOptGate(st.extMask, ZJQ_SUB5_CORE_ISOLATION))
        return 0;
    // The limits 7 and -1 lie just outside the allowed range of 0 to 6, and 2147483647 comes back
    // for text that is refused.
    const int level = strToIntInRange(st.arg, 7, -1);
    if (level == 2147483647) {
        subOptReport(st, kRcTwoTextsMsg, "-core_isolation", "value must be 0|1|2|3|4|5|6");
        return -1;
    }
    optRcStoreNumber(st, kRcIdCoreIsolation, level, ZJQ_SUB5_CORE_ISOLATION);
    return 0;
}

int optRcCnMem(SubOptState &st) {
    optRcCategory(st, ZJQ_SUB2_CATEGORY_B);
    int rc = 0;
    if (optRcResetDone(st, kRcResetCnMem, &rc))
        return rc;
    if (!subOptGate(st.extMask, ZJQ_SUB5_CN_MEM))
        return 0;
    // The digit test comes first because atoi alone would accept "12abc" as 12.
    if (!isIntStr(st.arg) || std::atoi(st.arg) <= 0) {
        subOptReport(st, kRcTwoTextsMsg, "-cn_mem", "the value must be a positive integer");
        return -1;
    }
    optRcStoreNumber(st, kRcIdCnMem, std::atoi(st.arg), ZJQ_SUB5_CN_MEM);
    return 0;
}

int optRcClusters(SubOptState &st) {
    submitJobReq *req = st.req;
    int rc = 0;
    if (optRcResetDone(st, kRcResetClusters, &rc))
        return rc;
    if (!subOptGate(st.mask4, ZJQ_QLK_SUB_CLUSTERS))
        return 0;
    req->options4 |= ZJQ_QLK_SUB_CLUSTERS;
    if (splitWordList(st.arg, &req->askedClusters, &req->numAskedClusters) != 0) {
        zjqerrno = ZJQE_QWZ_LIB;
        subOptReport(st, kRcLibErrorMsg, getLibErrMsg());
        return -1;
    }
    // An argument without a single name splits without error, so the empty result needs its own
    // test.
    if (req->numAskedClusters == 0)
        return subOptRaise(st);
    return 0;
}

int optRcCwd(SubOptState &st) {
    optRcCategory(st, ZJQ_SUB2_CATEGORY_B);
    int rc = 0;
    if (optRcResetDone(st, kRcResetCwd, &rc))
        return rc;
    if (!subOptGate(st.mask3, ZJQ_SUB3_CWD))
        return 0;
    // The longest directory accepted is 4094 characters, one less than for the command file of -Z.
    if (std::strlen(st.arg) >= 4095) {
        subOptReport(st, kRcCwdTooLongMsg, st.arg);
        return -1;
    }
    st.req->options3 |= ZJQ_SUB3_CWD;
    st.req->cwd = st.arg;
    return 0;
}

int optRcCpu(SubOptState &st) {
    optRcCategory(st, ZJQ_SUB2_CATEGORY_A);
    int rc = 0;
    if (optRcResetDone(st, kRcResetC, &rc))
        return rc;
    if (st.req->rLimits[ZQV_RLIMIT_CPU] != SUB_LIMIT_NOT_SET)
        return 0;
    return subOptMinuteLimit(st, &st.req->rLimits[ZQV_RLIMIT_CPU], kRcCpuLimitMsgs);
}

// The rows of the group, in the order the texts are tried.
const SubOptRow kRcRows[] = {
    {"R", 0, optRcR},
    {"Rn", 0, optRcR},
    {"S", 0, optRcS},
    {"Sn", 0, optRcS},
    {"T", 0, optRcT},
    {"Tn", 0, optRcT},
    {"U", 0, optRcU},
    {"Un", 0, optRcU},
    {"V", 0, optRcV},
    {"We", 1, optRcWe},
    {"W", 1, optRcW},
    {"XF", 1, optRcXF},
    {"X", 1, optRcX},
    {"Zs", 1, optRcZs},
    {"Z", 1, optRcZ},
    {"alloc_flags", 0, optRcAllocFlags},
    {"alloc_flagsn", 0, optRcAllocFlags},
    {"app", 1, optRcApp},
    {"aps", 1, optRcAps},
    {"ar", 1, optRcAr},
    {"a", 1, optRcMethods},
    {"b", 1, optRcBegin},
    {"cn_cu", 0, optRcCnCu},
    {"qhx", 0, optRcQhx},
    {"core_isolation", 0, optRcCoreIsolation},
    {"core_isolationn", 0, optRcCoreIsolation},
    {"cn_mem", 0, optRcCnMem},
    {"cn_memn", 0, optRcCnMem},
    {"clusters", 1, optRcClusters},
    {"cwd", 1, optRcCwd},
    {"c", 1, optRcCpu},
};

}  // namespace

// Finds the handler through kRcRows, whose order matters. A row marked 1 also takes longer texts,
// which is how "Wen", "We+" and "Wep" reach optRcWe through "We". Longer names must therefore
// stand before their prefixes: put "c" ahead of "clusters" or "W" ahead of "We", and the short row
// would take both.
int subOptGroupRtoC(SubOptState &st) {
    return subOptDispatch(st, kRcRows);
}

// Closes the chain that optRcR leaves open: the last -R string is still in req->resReq and is
// sorted in here before all sections are joined. It is meant to run once after the options are
// read, since it releases the merge state.
int subOptMergeLastReq(SubOptState &st) {
    submitJobReq *req = st.req;
    const int rc = sortBySections(req->resReq, st.merge.merged, st.merge.firstMerge,
                                  st.merge.counts, &resReqRusageAlts.alts, &resReqRusageAlts.count);
    if (rc != 0)
        return optRcMergeFailed(st, rc);
    char *merged = mergeSections(st.merge.merged, st.merge.counts);
    // The state is released after the joined string is built and before the result is tested, so
    // it goes in both cases.
    freeResReqMergeState(&st.merge);
    if (merged == nullptr)
        return optRcMergeFailed(st, -1);
    // The pending string is replaced only after the merge has succeeded; on failure the request
    // keeps it.
    std::free(req->resReq);
    req->resReq = merged;
    return 0;
}

// Appends one condition to the request's list, joined by semicolons, with spare room to save later
// allocations. A first condition "a" gets 1 + 256 = 257 bytes, and adding "b" then writes "a;b" in
// place. Returns -1 after reporting when memory runs out, leaving the request's list as it was.
int addExcept(submitJobReq *req, const char *condition, char **msgBuf) {
    while (*condition == ' ') condition++;
    const std::size_t add = std::strlen(condition);
    if (req->exceptList == nullptr) {
        const std::size_t capacity = add + 256;
        char *list = static_cast<char *>(std::malloc(capacity));
        if (list == nullptr) {
            // The report goes to the caller's buffer if there is one; otherwise zjqerrno is set
            // and the text printed.
            if (msgBuf != nullptr && *msgBuf != nullptr) {
                subOptReportTo(msgBuf, kRcExceptNoMemMsg, "addExcept", "malloc",
                               std::strerror(errno));
            } else {
                zjqerrno = ZJQE_NO_MEM;
                zjq_printerrNoNewline(kRcExceptGrowMsg);
            }
            return -1;
        }
        std::memcpy(list, condition, add + 1);
        req->exceptList = exceptOwnList = list;
        exceptCapacity = capacity;
        return 0;
    }
    const std::size_t used = std::strlen(req->exceptList);
    // A list that this routine did not start is copied into one it owns.
    const bool owned = req->exceptList == exceptOwnList;
    // For a foreign list the capacity counts just its text and terminator, so the test below
    // always enlarges it.
    std::size_t capacity = owned ? exceptCapacity : used + 1;
    // The result needs used + add + 2 bytes, for the separator and the terminator. With capacity
    // 257, used 200 and add 56 that is 258, so the block grows to 257 + 56 + 256 = 569.
    if (!owned || used + add + 1 >= capacity) {
        if (used + add + 1 >= capacity)
            capacity += add + 256;
        // The result is held in a local variable because a failed realloc leaves the old block
        // valid, and the request must go on pointing to it. A foreign list is only read, not
        // resized.
        char *list = static_cast<char *>(owned ? std::realloc(req->exceptList, capacity)
                                               : std::malloc(capacity));
        if (list == nullptr) {
            if (msgBuf != nullptr && *msgBuf != nullptr) {
                subOptReportTo(msgBuf, kRcExceptGrowMsg);
            } else {
                zjqerrno = ZJQE_NO_MEM;
                zjq_printerrNoNewline(kRcExceptGrowMsg);
            }
            return -1;
        }
        if (!owned)
            std::memcpy(list, req->exceptList, used + 1);
        req->exceptList = exceptOwnList = list;
        exceptCapacity = capacity;
    }
    // The separator overwrites the old terminator; the copy after it brings the new one along
    // through add + 1.
    std::memcpy(req->exceptList + used, ";", 1);
    std::memcpy(req->exceptList + used + 1, condition, add + 1);
    return 0;
}
