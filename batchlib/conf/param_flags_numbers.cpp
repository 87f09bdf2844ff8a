// Parameters keywords, continued: flags and whole numbers with rules of
// their own, the estimator settings, the common integer group with its
// per-keyword stores, and the checks that run after the last keyword.
#include "batchlib/conf/param_flags_numbers.h"

#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "baselib/conf/conf_line.h"
#include "baselib/conf/shared_include.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/units.h"
#include "batchlib/client/strict_resreq.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/conf/param_section.h"
#include "batchlib/records/process_switches.h"
#include "batchlib/records/small_parsers.h"
#include "batchlib/records/zjq_errno.h"

int minRefreshTimeIsDefault = 1;

int isMinRefreshTimeDefault() {
    return minRefreshTimeIsDefault;
}

// The handlers live in a namespace of their own: the library is built in
// unity batches, where the Parameters groups' file-local names meet.
namespace {
namespace flagsnumbers {

using R = batchParamRec;

constexpr int kIntMax = 2147483647;
constexpr int kIntTop = 2147483646;  // the largest value kind I accepts
// A row's member value that means "the member keeps what it holds".
constexpr int kKeep = -2147483647 - 1;

// The message tails shared by several keywords (after the frame prefix).
constexpr const char *kNotRecognized =
    "Value <%s> for keyword %s is not recognized. %s is ignored.";
constexpr const char *kDisabledLower =
    "unrecognizable value <%s> for the keyword %s; feature disabled";
constexpr const char *kDisabledUpper =
    "Unrecognizable value <%s> for the keyword %s; feature disabled";
constexpr const char *kFromOne =
    "Value <%s> of <%s> must be a positive integer between 1 and %d. Ignored.";
constexpr const char *kFromZero =
    "Value <%s> of <%s> must be a positive integer between 0 and %d. Ignored.";
constexpr const char *kIgnoring =
    "Value <%s> of <%s> must be a integer between 0 and %d. Ignoring.";
constexpr const char *kBetween =
    "Value <%s> of %s is not a positive integer between %d and %d; ignored";
constexpr const char *kNeedsStream =
    "Value of %s will not take effect until ENABLE_EVENT_STREAM is enabled. Ignoring line.";
constexpr const char *kNonNegative =
    "Value <%s> of %s must be a non-negative integer between 0 and %d; ignored";

// What a message tail prints after the frame: V the value, K the keyword,
// N the row's numbers in order.
enum class Args { NONE, V, V_K, V_K_K, K_V, V_K_N, V_K_N_N, V_K_N_N_N, V_N_N };

struct Message {
    const char *tail;
    int level;
    Args args;
    int n[3];
};

// A message without a text: no line and no error number.
constexpr Message kSilent = {nullptr, 0, Args::NONE, {}};

constexpr Message say(const char *tail, Args args, int level = LOG_ERR, int n0 = 0, int n1 = 0,
                      int n2 = 0) {
    return {tail, level, args, {n0, n1, n2}};
}

// Logs a row's message for a refused value and sets zjqerrno to 98; a
// silent message does neither.
void refuse(const ParamSection &s, const Message &m, const char *value, const char *key) {
    const int *n = m.n;
    switch (m.args) {
        case Args::NONE:
            return;
        case Args::V:
            paramLog(s, m.level, m.tail, value);
            break;
        case Args::V_K:
            paramLog(s, m.level, m.tail, value, key);
            break;
        case Args::V_K_K:
            paramLog(s, m.level, m.tail, value, key, key);
            break;
        case Args::K_V:
            paramLog(s, m.level, m.tail, key, value);
            break;
        case Args::V_K_N:
            paramLog(s, m.level, m.tail, value, key, n[0]);
            break;
        case Args::V_K_N_N:
            paramLog(s, m.level, m.tail, value, key, n[0], n[1]);
            break;
        case Args::V_K_N_N_N:
            paramLog(s, m.level, m.tail, value, key, n[0], n[1], n[2]);
            break;
        case Args::V_N_N:
            paramLog(s, m.level, m.tail, value, n[0], n[1]);
            break;
    }
    zjqerrno = ZJQE_ERROR_98;
}

// Rows of a table are sorted by keyword index; the row of an index or null.
template <typename Row, std::size_t N>
constexpr const Row *findRow(const Row (&rows)[N], int index) {
    std::size_t lo = 0, hi = N;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (rows[mid].index < index)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < N && rows[lo].index == index ? &rows[lo] : nullptr;
}

template <typename Row, std::size_t N>
constexpr bool sortedByIndex(const Row (&rows)[N]) {
    for (std::size_t i = 1; i < N; ++i)
        if (rows[i - 1].index >= rows[i].index)
            return false;
    return true;
}

// A keyword that only counts with the event stream on: false (after the
// message) when ENABLE_EVENT_STREAM, read earlier, left it off.
bool eventStreamOn(const ParamSection &s, const char *key) {
    if (s.rec->ENABLE_EVENT_STREAM != 0)
        return true;
    paramLog(s, LOG_ERR, kNeedsStream, key);
    zjqerrno = ZJQE_ERROR_98;
    return false;
}

// ---- Flags ----

// The words a flag takes: y and n, also yes and no, only n, only y.
enum class Words { Y_N, YES_NO, N_ONLY, Y_ONLY };

// What a flag needs besides its words.
enum class Gate {
    NONE,
    EVENT_STREAM,   // read only with the event stream on
    LARGE_CLUSTER,  // refused whole in the extra-large cluster mode; a true
                    // value sets bit 0x1, keeping the other bits
    DOCKER,         // a true value needs the container-image update interval
};

struct FlagRow {
    int index;
    int batchParamRec::*member;
    int preset;  // stored before the value is looked at, unless kKeep
    Words words;
    int falseValue;  // what a false word stores, or kKeep
    int fallback;    // what another value stores, or kKeep
    Message message;
    Gate gate;
};

constexpr Message notRecognized(int level = LOG_ERR) {
    return say(kNotRecognized, Args::V_K_K, level);
}

constexpr FlagRow kFlags[] = {
    {PK_SCHED_METRIC_ENABLE, &R::SCHED_METRIC_ENABLE, kKeep, Words::Y_N, 0, 0,
     say(kDisabledLower, Args::V_K), Gate::NONE},
    {PK_NEWJOB_REFRESH, &R::NEWJOB_REFRESH, kKeep, Words::Y_N, 0, 0, notRecognized(), Gate::NONE},
    {PK_ZJQ_STOP_ASKING_LICENSES_TO_QWZ, &R::ZJQ_STOP_ASKING_LICENSES_TO_QWZ, kKeep, Words::N_ONLY,
     0, 1, kSilent, Gate::NONE},
    {PK_JOB_INCLUDE_POSTPROC, &R::JOB_INCLUDE_POSTPROC, kKeep, Words::Y_N, 0, kKeep,
     notRecognized(), Gate::NONE},
    {PK_SIM_CPU_FACTOR, &R::SIM_CPU_FACTOR, kKeep, Words::Y_N, 0, 0, notRecognized(), Gate::NONE},
    {PK_EXTEND_JOB_EXCEPTION_NOTIFY, &R::EXTEND_JOB_EXCEPTION_NOTIFY, kKeep, Words::Y_N, 0, 0,
     say("unrecognizable value <%s> for the keyword EXTEND_JOB_EXCEPTION_NOTIFY; feature disabled",
         Args::V),
     Gate::NONE},
    {PK_INCLUDE_DETAIL_REASONS, &R::INCLUDE_DETAIL_REASONS, kKeep, Words::Y_N, 0, 1,
     say("INCLUDE_DETAIL_REASONS value <%s> unrecognizable; ignored", Args::V), Gate::EVENT_STREAM},
    {PK_SCHED_PER_JOB_SORT, &R::SCHED_PER_JOB_SORT, kKeep, Words::Y_N, 0, kKeep, notRecognized(),
     Gate::NONE},
    {PK_VQMOVE_MODIFY_RUSAGE, &R::VQMOVE_MODIFY_RUSAGE, kKeep, Words::Y_N, 0, kKeep,
     say("VQMOVE_MODIFY_RUSAGE value <%s> is unrecognizable. Ignored.", Args::V), Gate::NONE},
    {PK_RESIZABLE_JOBS, &R::RESIZABLE_JOBS, kKeep, Words::Y_N, 0, 0, notRecognized(),
     Gate::LARGE_CLUSTER},
    {PK_ZAN_SLOTBASED_VELOCITY_SLA, &R::ZAN_SLOTBASED_VELOCITY_SLA, kKeep, Words::Y_N, 0, 1,
     notRecognized(), Gate::NONE},
    {PK_RELEASE_MEM_FOR_SUSP_JOBS, &R::RELEASE_MEM_FOR_SUSP_JOBS, kKeep, Words::Y_N, kKeep, kKeep,
     notRecognized(LOG_WARNING), Gate::NONE},
    {PK_STRIPING_WITH_MINIMUM_NETWORK, &R::STRIPING_WITH_MINIMUM_NETWORK, kKeep, Words::Y_N, 0, 0,
     say("STRIPING_WITH_MINIMUM_NETWORK value <%s> unrecognizable; ignored", Args::V, LOG_WARNING),
     Gate::NONE},
    {PK_MAX_JOB_PREEMPT_RESET, &R::MAX_JOB_PREEMPT_RESET, kKeep, Words::Y_N, 0, 1, notRecognized(),
     Gate::NONE},
    {PK_LOG_JOB_SIGNAL_FOR_HOST_UNAVAIL, &R::LOG_JOB_SIGNAL_FOR_HOST_UNAVAIL, 0, Words::Y_ONLY,
     kKeep, kKeep, notRecognized(LOG_WARNING), Gate::NONE},
    {PK_DISABLE_STREAM_METRIC_LOG, &R::DISABLE_STREAM_METRIC_LOG, 0, Words::Y_ONLY, kKeep, kKeep,
     notRecognized(LOG_WARNING), Gate::NONE},
    {PK_PERSIST_LIVE_CONFIG, &R::PERSIST_LIVE_CONF, 1, Words::YES_NO, 0, kKeep,
     say("You specified an incorrect value <%s> for the keyword %s. Y/Yes or N/No are valid "
         "values. This parameter will be ignored",
         Args::V_K),
     Gate::NONE},
    {PK_DOCKER_IMAGE_AFFINITY, &R::DOCKER_IMAGE_AFFINITY, kKeep, Words::Y_N, 0, 0,
     say(kDisabledUpper, Args::V_K), Gate::DOCKER},
    {PK_SIMPLIFIED_GUARANTEE, &R::SIMPLIFIED_GUARANTEE, kKeep, Words::Y_N, 0, 0,
     say("%s value <%s> unrecognizable; ignored", Args::K_V), Gate::NONE},
    {PK_SAME_JOB_AFFINITY, &R::SAME_JOB_AFFINITY, kKeep, Words::Y_N, 0, 0,
     say(kDisabledUpper, Args::V_K), Gate::NONE},
    {PK_GLOBAL_LIMITS, &R::GLOBAL_LIMITS, kKeep, Words::Y_N, 0, 0, say(kDisabledUpper, Args::V_K),
     Gate::NONE},
    {PK_DEFAULT_RC_ACCOUNT_PER_PROJECT, &R::DEFAULT_RC_ACCOUNT_PER_PROJECT, kKeep, Words::Y_N, 0, 0,
     say(kDisabledUpper, Args::V_K), Gate::NONE},
    {PK_ENABLE_RC_ACCOUNT_REQUEST_BY_USER, &R::ENABLE_RC_ACCOUNT_REQUEST_BY_USER, kKeep, Words::Y_N,
     0, 0, say(kDisabledUpper, Args::V_K), Gate::NONE},
};
static_assert(sortedByIndex(kFlags));

bool isTrueWord(Words words, const char *value) {
    if (words == Words::N_ONLY)
        return false;
    return strcasecmp(value, "y") == 0 || (words == Words::YES_NO && strcasecmp(value, "yes") == 0);
}

bool isFalseWord(Words words, const char *value) {
    if (words == Words::Y_ONLY)
        return false;
    return strcasecmp(value, "n") == 0 || (words == Words::YES_NO && strcasecmp(value, "no") == 0);
}

ParamStep doFlag(const FlagRow &row, const char *value, ParamSection &s) {
    const char *key = kParamKeyNames[row.index];
    int &member = s.rec->*row.member;
    if (row.gate == Gate::EVENT_STREAM && !eventStreamOn(s, key))
        return PARAM_STEP_NEXT;
    if (row.gate == Gate::LARGE_CLUSTER &&
        (isLargeClusterMode() != 0 || isLargeClusterMode2() != 0)) {
        logMessage(LOG_ERR,
                   "%s: Ignoring RESIZABLE_JOBS in the Parameters section ending at line %d in %s "
                   "for ZQV/QKW cluster.",
                   "do_Param", s.lineNum, s.fileName);
        member = 0;
        zjqerrno = ZJQE_ERROR_98;
        return PARAM_STEP_NEXT;
    }
    if (row.preset != kKeep)
        member = row.preset;

    if (isTrueWord(row.words, value)) {
        if (row.gate == Gate::DOCKER && getDockerImgUpdateInterval() <= 0) {
            paramLog(s, LOG_ERR,
                     "The %s parameter only takes effect if the ZQV_DOCKER_IMAGE_UPDATE_INTERVAL "
                     "parameter is defined as a positive integer in the zqv.conf file. Ignoring...",
                     key);
            zjqerrno = ZJQE_ERROR_98;
        } else if (row.gate == Gate::LARGE_CLUSTER) {
            member |= 0x1;
        } else {
            member = 1;
        }
    } else if (isFalseWord(row.words, value)) {
        if (row.falseValue != kKeep)
            member = row.falseValue;
    } else {
        if (row.fallback != kKeep)
            member = row.fallback;
        refuse(s, row.message, value, key);
    }
    return PARAM_STEP_NEXT;
}

// ---- Whole numbers with bounds of their own ----

struct NumberRow {
    int index;
    int batchParamRec::*member;
    int preset;    // stored before the value is looked at, unless kKeep
    int lo, hi;    // accepted when lo < value < hi
    int fallback;  // what a refused value stores, or kKeep
    Message message;
};

constexpr NumberRow kNumbers[] = {
    {PK_JOB_RUNLIMIT_RATIO, &R::JOB_RUNLIMIT_RATIO, kKeep, -1, kIntMax, kKeep,
     say(kFromZero, Args::V_K_N, LOG_ERR, kIntTop)},
    {PK_JOB_POSTPROC_TIMEOUT, &R::JOB_POSTPROC_TIMEOUT, kKeep, 0, kIntMax, kKeep,
     say(kFromOne, Args::V_K_N, LOG_ERR, kIntTop)},
    {PK_ADVRSV_USER_LIMIT, &R::ADVRSV_USER_LIMIT, kKeep, 0, 10001, 100,
     say("Value <%s> of %s is not a positive integer between %d and %d; ignored. Default value %d "
         "will be used.",
         Args::V_K_N_N_N, LOG_ERR, 1, 10000, 100)},
    {PK_PREEMPT_DELAY, &R::PREEMPT_DELAY, kKeep, -1, kIntMax, -1,
     say("Value <%s> of <%s> must be a non-negative integer between 0 and %d. Ignored.",
         Args::V_K_N, LOG_ERR, kIntTop)},
    {PK_JOB_PREPROC_TIMEOUT, &R::JOB_PREPROC_TIMEOUT, kKeep, 0, kIntMax, kKeep,
     say(kFromOne, Args::V_K_N, LOG_ERR, kIntTop)},
    {PK_QKW_RES_UPDATE_INTERVAL, &R::QKW_RES_UPDATE_INTERVAL, kKeep, 0, kIntMax, kKeep,
     say(kFromZero, Args::V_K_N, LOG_ERR, kIntTop)},
    {PK_DEP_JOBS_EVAL, &R::DEP_JOBS_EVAL, kKeep, 0, kIntMax, kKeep,
     say(kFromOne, Args::V_K_N, LOG_ERR, kIntTop)},
    {PK_EVALUATE_JOB_DEPENDENCY, &R::DEP_JOBS_EVAL, kKeep, 0, kIntMax, kKeep,
     say(kFromOne, Args::V_K_N, LOG_ERR, kIntTop)},
    {PK_MAX_PROTOCOL_INSTANCES, &R::MAX_PROTOCOL_INSTANCES, kKeep, 0, kIntMax, -1,
     say("Value <%s> of %s is not a positive integer between 1 and %d; ignored", Args::V_K_N,
         LOG_WARNING, kIntTop)},
    {PK_MAX_CONCURRENT_QUERY, &R::MAX_CONCURRENT_QUERY, kKeep, 0, 1001, kIntMax,
     say(kBetween, Args::V_K_N_N, LOG_ERR, 1, 1000)},
    {PK_POWER_SUSPEND_TIMEOUT, &R::POWER_SUSPEND_TIMEOUT, kKeep, 0, kIntMax, 600,
     say(kBetween, Args::V_K_N_N, LOG_ERR, 1, kIntTop)},
    {PK_POWER_STATUS_LOG_MAX, &R::POWER_STATUS_LOG_MAX, kKeep, 0, kIntMax, 10000,
     say(kBetween, Args::V_K_N_N, LOG_ERR, 1, kIntTop)},
    {PK_POWER_ON_WAIT, &R::POWER_ON_WAIT, kKeep, -1, kIntMax, 0,
     say(kNonNegative, Args::V_K_N, LOG_ERR, kIntTop)},
    {PK_ORPHAN_JOB_TERM_GRACE_PERIOD, &R::ORPHAN_JOB_TERM_GRACE_PERIOD, kKeep, -1, kIntMax, kKeep,
     say("Value <%s> of <%s> must be an integer between 0 and %d. Ignored.", Args::V_K_N, LOG_ERR,
         kIntTop)},
    {PK_DEFAULT_VQAWAIT_TIMEOUT, &R::DEFAULT_VQAWAIT_TIMEOUT, kKeep, 0, 525601, kKeep,
     say(kFromOne, Args::V_K_N, LOG_ERR, 525600)},
    {PK_XWARDEN_TRIGGER_INTERVAL, &R::XWARDEN_TRIGGER_INTERVAL, 0, -1, kIntTop, 0,
     say("Value <%s> of %s is not a positive integer between %d and %d; use the default value %d.",
         Args::V_K_N_N_N, LOG_ERR, 0, kIntTop, 0)},
    {PK_RC_MAX_REQUESTS, &R::RC_MAX_REQUESTS, kKeep, -1, kIntMax, kKeep,
     say(kIgnoring, Args::V_K_N, LOG_ERR, kIntTop)},
    {PK_ATTR_MAX_NUM, &R::ATTR_MAX_NUM, kKeep, 0, kIntMax, kKeep,
     say(kIgnoring, Args::V_K_N, LOG_ERR, kIntTop)},
    {PK_JOB_DISPATCH_PACK_SIZE, &R::JOB_DISPATCH_PACK_SIZE, 300, -1, kIntMax, 300,
     say("JOB_DISPATCH_PACK_SIZE value <%s> is not an integer between 0 and %d; use the default "
         "value %d.",
         Args::V_N_N, LOG_ERR, kIntTop, 300)},
    {PK_SCH_QRD_TIMEOUT, &R::SCH_QRD_TIMEOUT, kKeep, 0, kIntMax, kKeep,
     say(kIgnoring, Args::V_K_N, LOG_ERR, kIntTop)},
    {PK_MAX_IDLE_JOBS_REPORT, &R::MAX_IDLE_JOBS_REPORT, kKeep, 0, kIntMax, kKeep,
     say(kIgnoring, Args::V_K_N, LOG_ERR, kIntTop)},
};
static_assert(sortedByIndex(kNumbers));

ParamStep doNumber(const NumberRow &row, const char *value, ParamSection &s) {
    int &member = s.rec->*row.member;
    if (row.preset != kKeep)
        member = row.preset;
    const int number = paramInt(value, row.lo, row.hi);
    if (number != kIntMax) {
        member = number;
    } else {
        if (row.fallback != kKeep)
            member = row.fallback;
        refuse(s, row.message, value, kParamKeyNames[row.index]);
    }
    return PARAM_STEP_NEXT;
}

// SCHED_METRIC_SAMPLE_PERIOD: a whole number of at least 60 seconds, else 60.
ParamStep doSamplePeriod(const char *value, ParamSection &s) {
    const char *key = kParamKeyNames[PK_SCHED_METRIC_SAMPLE_PERIOD];
    const int number = paramInt(value, 0);
    if (number == kIntMax) {
        paramLog(s, LOG_ERR, "invalid value <%s> of <%s> : default value <%d> will be used.", value,
                 key, 60);
    } else if (number < 60) {
        paramLog(s, LOG_ERR,
                 " Value <%s> of %s is less than %d seconds : default value <%d> will be used.",
                 value, key, 60, 60);
    } else {
        s.rec->SCHED_METRIC_SAMPLE_PERIOD = number;
        return PARAM_STEP_NEXT;
    }
    s.rec->SCHED_METRIC_SAMPLE_PERIOD = 60;
    zjqerrno = ZJQE_ERROR_98;
    return PARAM_STEP_NEXT;
}

// RUNTIME_LOG_INTERVAL: 5 to 60, read only with the event stream on.
ParamStep doRuntimeLogInterval(const char *value, ParamSection &s) {
    const char *key = kParamKeyNames[PK_RUNTIME_LOG_INTERVAL];
    if (!eventStreamOn(s, key))
        return PARAM_STEP_NEXT;
    if (!isIntStr(value)) {
        paramLog(s, LOG_ERR, "Value <%s> of %s isn't a positive integer between 1 and %d; ignored",
                 value, key, kIntTop);
    } else if (const int number = std::atoi(value); number < 5 || number > 60) {
        paramLog(s, LOG_ERR, "Value <%s> of %s isn't a positive integer between 5 and 60; ignored",
                 value, key);
    } else {
        s.rec->RUNTIME_LOG_INTERVAL = number;
        return PARAM_STEP_NEXT;
    }
    s.rec->RUNTIME_LOG_INTERVAL = -1;
    zjqerrno = ZJQE_ERROR_98;
    return PARAM_STEP_NEXT;
}

// JOB_CWD_TTL: 0 to 2147483647; anything else stores -1.
ParamStep doJobCwdTtl(const char *value, ParamSection &s) {
    const int number = parseIntOrUnset(value);
    if (number < 0) {
        logMessage(LOG_WARNING,
                   "%s: JOB_CWD_TTL must be a non-negative integer between 0 and %d; ignored",
                   "do_Param", kIntMax);
        s.rec->JOB_CWD_TTL = -1;
        zjqerrno = ZJQE_ERROR_98;
    } else {
        s.rec->JOB_CWD_TTL = number;
    }
    return PARAM_STEP_NEXT;
}

// ---- Estimator settings ----

struct EstimatorRow {
    int index;
    int batchParamRec::*member;
    int lo;            // kind I lower bound
    int storedUpTo;    // a larger valid value is dropped silently
    int shownDefault;  // the default a refusal message names; 0: silent
};

constexpr EstimatorRow kEstimators[] = {
    {PK_ESTIMATOR_MAX_TIME_PREDICTION, &R::ESTIMATOR_MAX_TIME_PREDICTION, 0, kIntMax, 10080},
    {PK_ESTIMATOR_MAX_JOBS_PREDICTION, &R::ESTIMATOR_MAX_JOBS_PREDICTION, 0, kIntMax, 1000},
    {PK_ESTIMATOR_MAX_JOBS_PER_REPORT, &R::ESTIMATOR_MAX_JOBS_PER_REPORT, 0, 1000, 0},
    {PK_ESTIMATOR_REPORT_INTERVAL, &R::ESTIMATOR_REPORT_INTERVAL, -1, kIntMax, 0},
    {PK_ESTIMATOR_SIM_MAX_STEP_TIME, &R::ESTIMATOR_SIM_MAX_STEP_TIME, 0, kIntMax, 0},
    {PK_ESTIMATOR_SIM_ROUND_UP_TIME, &R::ESTIMATOR_SIM_ROUND_UP_TIME, -1, kIntMax, 0},
    {PK_ESTIMATOR_SIM_START_INTERVAL, &R::ESTIMATOR_SIM_START_INTERVAL, 0, kIntMax, 30},
};
static_assert(sortedByIndex(kEstimators));

// The largest runtime prediction without a start interval of its own.
constexpr int kRuntimePredictionDefault = 30;

ParamStep doEstimator(const EstimatorRow &row, const char *value, ParamSection &s) {
    const char *key = kParamKeyNames[row.index];
    const int number = paramInt(value, row.lo);
    if (number == kIntMax) {
        if (row.shownDefault != 0) {
            paramLog(s, LOG_ERR,
                     "Value <%s> of %s must be a positive integer between 1 and %d. Using the "
                     "default value <%d>.",
                     value, key, kIntTop, row.shownDefault);
            zjqerrno = ZJQE_ERROR_98;
        }
        return PARAM_STEP_NEXT;
    }
    if (number > row.storedUpTo)
        return PARAM_STEP_NEXT;
    s.rec->*row.member = number;
    // A short start interval caps the runtime prediction when the section
    // does not give one.
    if (row.index == PK_ESTIMATOR_SIM_START_INTERVAL &&
        paramValue(s, PK_ESTIMATOR_MAX_RUNTIME_PREDICTION) == nullptr &&
        number < kRuntimePredictionDefault)
        s.rec->ESTIMATOR_MAX_RUNTIME_PREDICTION = number;
    return PARAM_STEP_NEXT;
}

// ESTIMATOR_MAX_RUNTIME_PREDICTION: at most the start interval read before
// it (index 243 comes first), or 30 without one.
ParamStep doRuntimePrediction(const char *value, ParamSection &s) {
    const char *key = kParamKeyNames[PK_ESTIMATOR_MAX_RUNTIME_PREDICTION];
    const int start = s.rec->ESTIMATOR_SIM_START_INTERVAL;
    const int shown = start > 0 ? start : kRuntimePredictionDefault;
    const int number = paramInt(value, 0);
    if (number == kIntMax) {
        if (start > 0 && start < kRuntimePredictionDefault)
            s.rec->ESTIMATOR_MAX_RUNTIME_PREDICTION = start;
        paramLog(s, LOG_ERR,
                 "Value <%s> of %s must be a positive integer between 1 and %d. Using the smaller "
                 "value between default value <%d> and value of ESTIMATOR_SIM_START_INTERVAL <%d>.",
                 value, key, kIntTop, kRuntimePredictionDefault, shown);
        zjqerrno = ZJQE_ERROR_98;
        return PARAM_STEP_NEXT;
    }
    if ((start > 0 && start < number) || (start == -1 && number > kRuntimePredictionDefault)) {
        paramLog(
            s, LOG_ERR,
            "Value of ESTIMATOR_MAX_RUNTIME_PREDICTION <%d> cannot be larger than the value of "
            "ESTIMATOR_SIM_START_INTERVAL <%d>. Using the value of "
            "ESTIMATOR_SIM_START_INTERVAL <%d>.",
            number, shown, shown);
        zjqerrno = ZJQE_ERROR_98;
        s.rec->ESTIMATOR_MAX_RUNTIME_PREDICTION = start;
    } else {
        s.rec->ESTIMATOR_MAX_RUNTIME_PREDICTION = number;
    }
    return PARAM_STEP_NEXT;
}

// ---- The common integer group ----

enum class Store {
    NUMBER,       // the number into the member
    WIDE,         // the number into the 64-bit member
    NOTHING,      // the value is only checked
    IMPOSSIBLE,   // a valid value is reported as an impossible case
    QCRIER,       // the number, then a debug line
    MONTH,        // FY_START: 1 to 12, stored as a month from 0
    AT_LEAST_15,  // DB_LOAD_INTVAL: below 15 becomes 15
    ZERO_UNSET,   // 0 stores the undefined value
    MINUTES,      // minutes into seconds, capped
    MEGABYTES,    // megabytes into bytes, 64-bit
    REFRESH,      // QHB_REFRESH_TIME: one or two words of its own
};

struct CommonRow {
    int index;
    Store store;
    int batchParamRec::*member;
    std::int64_t batchParamRec::*wide;
    int lo;          // kind I lower bound
    int shownLower;  // the lower end the refusal message names
};

constexpr CommonRow number(int index, int batchParamRec::*member, int lo = 0, int shownLower = 1) {
    return {index, Store::NUMBER, member, nullptr, lo, shownLower};
}
constexpr CommonRow special(int index, Store store, int batchParamRec::*member = nullptr,
                            int lo = 0, int shownLower = 1) {
    return {index, store, member, nullptr, lo, shownLower};
}
constexpr CommonRow wide(int index, Store store, std::int64_t batchParamRec::*member, int lo,
                         int shownLower) {
    return {index, store, nullptr, member, lo, shownLower};
}

constexpr CommonRow kCommon[] = {
    number(PK_QHB_SLEEP_TIME, &R::QHB_SLEEP_TIME),
    number(PK_CLEAN_PERIOD, &R::CLEAN_PERIOD),
    number(PK_MAX_RETRY, &R::MAX_RETRY),
    number(PK_QND_SLEEP_TIME, &R::QND_SLEEP_TIME),
    number(PK_MAX_JOB_NUM, &R::MAX_JOB_NUM),
    number(PK_RETRY_INTERVAL, &R::RETRY_INTERVAL),
    number(PK_MAX_QND_FAIL, &R::MAX_QND_FAIL),
    number(PK_PREEM_PERIOD, &R::PREEM_PERIOD),
    number(PK_NQS_QUEUES_FLAGS, &R::NQS_QUEUES_FLAGS),
    number(PK_NQS_REQUESTS_FLAGS, &R::NQS_REQUESTS_FLAGS),
    number(PK_MAX_PREEXEC_RETRY, &R::MAX_PREEXEC_RETRY),
    special(PK_ZJQ_ENABLE_PJS, Store::NOTHING),
    special(PK_QCRIER_CHK_INTVL, Store::QCRIER, &R::QCRIER_CHK_INTVL),
    number(PK_RUSAGE_UPDATE_RATE, &R::RUSAGE_UPDATE_RATE),
    number(PK_RUSAGE_UPDATE_PERCENT, &R::RUSAGE_UPDATE_PERCENT),
    number(PK_COND_CHECK_TIME, &R::COND_CHECK_TIME),
    number(PK_MAX_QND_CONNS, &R::MAX_QND_CONNS),
    number(PK_EVENT_WATCH_TIME, &R::EVENT_WATCH_TIME),
    number(PK_MAX_SCHED_STAY, &R::MAX_SCHED_STAY),
    number(PK_FRESH_PERIOD, &R::FRESH_PERIOD),
    number(PK_RSCHED_INTERVAL, &R::RSCHED_INTERVAL),
    special(PK_FY_START, Store::MONTH, &R::FY_START),
    number(PK_MAX_JOB_ARRAY_SIZE, &R::MAX_JOB_ARRAY_SIZE),
    wide(PK_EXCEPT_REPLAY_PERIOD, Store::WIDE, &R::EXCEPT_REPLAY_PERIOD, 0, 1),
    number(PK_JOB_TERMINATE_INTERVAL, &R::JOB_TERMINATE_INTERVAL),
    number(PK_JOB_RUN_TIMES, &R::JOB_RUN_TIMES),
    number(PK_DB_DEFAULT_INTVAL, &R::DB_DEFAULT_INTVAL),
    number(PK_DB_HJOB_COUNT_INTVAL, &R::DB_HJOB_COUNT_INTVAL),
    number(PK_DB_QJOB_COUNT_INTVAL, &R::DB_QJOB_COUNT_INTVAL),
    number(PK_DB_UJOB_COUNT_INTVAL, &R::DB_UJOB_COUNT_INTVAL),
    number(PK_DB_JOB_RES_USAGE_INTVAL, &R::DB_JOB_RES_USAGE_INTVAL),
    special(PK_DB_LOAD_INTVAL, Store::AT_LEAST_15, &R::DB_LOAD_INTVAL),
    number(PK_DB_JOB_INFO_INTVAL, &R::DB_JOB_INFO_INTVAL),
    number(PK_JOB_DEP_LAST_SUB, &R::JOB_DEP_LAST_SUB, -1, 1),
    number(PK_JOB_SYN_JGRP, &R::JOB_SYN_JGRP),
    number(PK_MAX_USER_PRIORITY, &R::MAX_USER_PRIORITY),
    number(PK_MAX_JOB_MSG_NUM, &R::MAX_JOB_MSG_NUM, -1, 0),
    number(PK_MAX_JOB_ATTA_SIZE, &R::MAX_JOB_ATTA_SIZE, -1, 1),
    special(PK_QHB_REFRESH_TIME, Store::REFRESH),
    special(PK_QLK_RUSAGE_UPDATE_INTERVAL, Store::ZERO_UNSET, &R::QLK_RUSAGE_UPDATE_INTERVAL, -1,
            0),
    number(PK_PRE_EXEC_DELAY, &R::PRE_EXEC_DELAY),
    number(PK_QLK_RECLAIM_DELAY, &R::QLK_RECLAIM_DELAY),
    special(PK_CHUNK_JOB_DURATION, Store::MINUTES, &R::CHUNK_JOB_DURATION),
    special(PK_NQS_UPDATE_INTERVAL, Store::IMPOSSIBLE),
    number(PK_MAX_JOB_NAME_DEP, &R::MAX_JOB_NAME_DEP),
    number(PK_REMOTE_MAX_PREEXEC_RETRY, &R::MAX_PREEXEC_RETRY),
    number(PK_LOCAL_MAX_PREEXEC_RETRY, &R::LOCAL_MAX_PREEXEC_RETRY),
    special(PK_MOCK_PARAM_A, Store::IMPOSSIBLE),
    special(PK_MOCK_PARAM_B, Store::IMPOSSIBLE),
    special(PK_MOCK_PARAM_C, Store::IMPOSSIBLE),
    number(PK_CLEAN_PERIOD_DONE, &R::CLEAN_PERIOD_DONE),
    wide(PK_JOB_INFO_MEMORY_CACHE_SIZE, Store::MEGABYTES, &R::JOB_INFO_MEMORY_CACHE_SIZE, -1, 0),
    number(PK_JOB_INFO_EVENT_DUMP_INTERVAL, &R::JOB_INFO_EVENT_DUMP_INTERVAL),
};
static_assert(sortedByIndex(kCommon));

// The refresh time's bounds and fallbacks.
constexpr int kRefreshLow = 5;
constexpr int kRefreshHigh = 300;
constexpr int kMinRefreshDefault = 10;

// QHB_REFRESH_TIME: the refresh time, then optionally the minimum refresh
// time, each corrected to a bound or a default when refused.
void storeRefreshTimes(char *value, ParamSection &s) {
    char *cursor = value;
    const char *word = getNextWord(&cursor);
    const int refresh = word != nullptr ? paramInt(word, 0) : kRefreshLow;
    if (refresh >= kRefreshLow && refresh <= kRefreshHigh) {
        s.rec->QHB_REFRESH_TIME = refresh;
    } else {
        const bool above = refresh != kIntMax && refresh > kRefreshHigh;
        s.rec->QHB_REFRESH_TIME = above ? kRefreshHigh : kRefreshLow;
        logMessage(LOG_WARNING,
                   "%s: File%s in section Parameters ending at line %d: QHB_REFRESH_TIME value %s "
                   "is not valid. Specify an integer between %d and %d. Using value %d.",
                   "do_Param", s.fileName, s.lineNum, word != nullptr ? word : "NULL", kRefreshLow,
                   kRefreshHigh, s.rec->QHB_REFRESH_TIME);
        zjqerrno = ZJQE_ERROR_98;
    }

    word = getNextWord(&cursor);
    if (word == nullptr)
        return;
    const int minimum = paramInt(word, -1);
    if (minimum <= kRefreshHigh) {
        s.rec->minQhbRefreshTime = minimum;
        minRefreshTimeIsDefault = 0;
        return;
    }
    s.rec->minQhbRefreshTime = minimum != kIntMax ? kRefreshHigh : kMinRefreshDefault;
    logMessage(LOG_ERR,
               "%s: File%s in section Parameters ending at line %d: minimum QHB_REFRESH_TIME value "
               "%s is not valid. Specify an integer between %d and %d or let minimum "
               "QHB_REFRESH_TIME use a system generated default value.",
               "do_Param", s.fileName, s.lineNum, word, 0, kRefreshHigh);
    zjqerrno = ZJQE_ERROR_98;
}

// The largest minute count whose seconds CHUNK_JOB_DURATION stores as such.
constexpr int kMaxChunkMinutes = 35791394;

ParamStep doCommon(const CommonRow &row, char *value, ParamSection &s) {
    if (row.store == Store::REFRESH) {
        storeRefreshTimes(value, s);
        return PARAM_STEP_NEXT;
    }
    const char *key = kParamKeyNames[row.index];
    const int number = paramInt(value, row.lo);
    if (number == kIntMax) {
        paramLog(s, LOG_ERR, kBetween, value, key, row.shownLower, kIntTop);
        zjqerrno = ZJQE_ERROR_98;
        return PARAM_STEP_NEXT;
    }
    batchParamRec &rec = *s.rec;
    switch (row.store) {
        case Store::NUMBER:
            rec.*row.member = number;
            break;
        case Store::WIDE:
            rec.*row.wide = number;
            break;
        case Store::NOTHING:
        case Store::REFRESH:
            break;
        case Store::IMPOSSIBLE:
            logMessage(LOG_ERR,
                       "%s: File%s in section Parameters ending at line %d: Impossible cases <%d>.",
                       "do_Param", s.fileName, s.lineNum, row.index);
            zjqerrno = ZJQE_ERROR_98;
            break;
        case Store::QCRIER:
            rec.*row.member = number;
            logMessage(LOG_DEBUG, "%s: qCrierCheckIntvl =%d", "do_Param", number);
            break;
        case Store::MONTH:
            if (number <= 12) {
                rec.*row.member = number - 1;
            } else {
                paramLog(s, LOG_ERR, "Value <%s> of %s is out of bound (1-12); ignored", value,
                         key);
                zjqerrno = ZJQE_ERROR_98;
            }
            break;
        case Store::AT_LEAST_15:
            if (number >= 15) {
                rec.*row.member = number;
            } else {
                rec.*row.member = 15;
                paramLog(s, LOG_ERR, "Value <%s> of %s is less than 15 minutes; 15 minutes is used",
                         value, key);
                zjqerrno = ZJQE_ERROR_98;
            }
            break;
        case Store::ZERO_UNSET:
            rec.*row.member = number == 0 ? kIntMax : number;
            break;
        case Store::MINUTES:
            rec.*row.member = number >= kMaxChunkMinutes ? kIntTop : number * 60;
            break;
        case Store::MEGABYTES:
            rec.*row.wide = static_cast<std::int64_t>(number) * 1048576;
            break;
    }
    return PARAM_STEP_NEXT;
}

ParamStep dispatch(int index, char *value, ParamSection &s) {
    if (const FlagRow *row = findRow(kFlags, index))
        return value != nullptr ? doFlag(*row, value, s) : PARAM_STEP_NEXT;
    if (const NumberRow *row = findRow(kNumbers, index))
        return value != nullptr ? doNumber(*row, value, s) : PARAM_STEP_NEXT;
    if (const EstimatorRow *row = findRow(kEstimators, index))
        return value != nullptr ? doEstimator(*row, value, s) : PARAM_STEP_NEXT;
    if (const CommonRow *row = findRow(kCommon, index))
        return value != nullptr ? doCommon(*row, value, s) : PARAM_STEP_NEXT;
    ParamStep (*handler)(const char *, ParamSection &) = nullptr;
    switch (index) {
        case PK_SCHED_METRIC_SAMPLE_PERIOD:
            handler = doSamplePeriod;
            break;
        case PK_RUNTIME_LOG_INTERVAL:
            handler = doRuntimeLogInterval;
            break;
        case PK_JOB_CWD_TTL:
            handler = doJobCwdTtl;
            break;
        case PK_ESTIMATOR_MAX_RUNTIME_PREDICTION:
            handler = doRuntimePrediction;
            break;
        default:
            return PARAM_STEP_NOT_MINE;
    }
    return value != nullptr ? handler(value, s) : PARAM_STEP_NEXT;
}

bool closingChecks(ParamSection &s) {
    batchParamRec &rec = *s.rec;
    const char *file = s.fileName;

    // The power commands work as a pair; the reset command needs both.
    if ((rec.POWER_SUSPEND_CMD == nullptr) != (rec.POWER_RESUME_CMD == nullptr)) {
        const bool suspendGiven = rec.POWER_SUSPEND_CMD != nullptr;
        logMessage(LOG_ERR,
                   "%s: File%s in section Parameters : %s must be set when %s is defined in "
                   "zjq.params: EAS power control feature disabled",
                   "do_Param", file, suspendGiven ? "POWER_RESUME_CMD" : "POWER_SUSPEND_CMD",
                   suspendGiven ? "POWER_SUSPEND_CMD" : "POWER_RESUME_CMD");
        for (char **cmd : {&rec.POWER_SUSPEND_CMD, &rec.POWER_RESUME_CMD, &rec.POWER_RESET_CMD}) {
            std::free(*cmd);
            *cmd = nullptr;
        }
        zjqerrno = ZJQE_ERROR_98;
    }
    if (rec.POWER_RESET_CMD != nullptr && rec.POWER_SUSPEND_CMD == nullptr &&
        rec.POWER_RESUME_CMD == nullptr) {
        logMessage(LOG_ERR,
                   "%s: File%s in section Parameters : POWER_RESET_CMD cannot be defined without "
                   "POWER_SUSPEND_CMD and POWER_RESUME_CMD configuration in zjq.params; ignored "
                   "POWER_RESET_CMD",
                   "do_Param", file);
        std::free(rec.POWER_RESET_CMD);
        rec.POWER_RESET_CMD = nullptr;
        zjqerrno = ZJQE_ERROR_98;
    }

    if (rec.MAX_USER_PRIORITY < 1 && rec.JOB_PRIORITY_OVER_TIME > 0 &&
        rec.JOB_PRIORITY_OVER_TIME2 > 0) {
        logMessage(
            LOG_ERR,
            "%s: File%s in section Parameters : MAX_USER_PRIORITY should be defined first so "
            "that JOB_PRIORITY_OVER_TIME can be used: job priority control disabled",
            "do_Param", file);
        rec.JOB_PRIORITY_OVER_TIME = -1;
        rec.JOB_PRIORITY_OVER_TIME2 = -1;
        zjqerrno = ZJQE_ERROR_98;
    }

    if (rec.ENABLE_AUTOADJUST == 1 &&
        (rec.AUTOADJUST_AT_NUM_PEND == -1 || rec.AUTOADJUST_AT_PERCENT == -1.0f)) {
        rec.ENABLE_AUTOADJUST = 0;
        logMessage(
            LOG_ERR,
            "%s: File %s ENABLE_AUTOADJUST defined but no valid values supplied for "
            "AUTOADJUST_AT_NUM_PEND or/and AUTOADJUST_AT_PERCENT. ENABLE_AUTOADJUST has been "
            "disabled",
            "do_Param", file);
    }

    if (rec.FWD_PEND_JOB_FACTOR == 2147483648.0f)
        rec.FWD_PEND_JOB_FACTOR = rec.RUN_JOB_FACTOR;

    if (rec.SCHEDULER_THREADS > 0 && strictResReqFlag == 0) {
        logMessage(LOG_WARNING,
                   "%s: SCHEDULER_THREADS must be used together with ZQV_STRICT_RESREQ parameter.",
                   file);
        rec.SCHEDULER_THREADS = 0;
        zjqerrno = ZJQE_ERROR_98;
    }
    return true;
}

}  // namespace flagsnumbers
}  // namespace

ParamStep doParamContinued(int index, char *value, ParamSection &s) {
    return flagsnumbers::dispatch(index, value, s);
}

bool paramClosingChecks(ParamSection &s) {
    return flagsnumbers::closingChecks(s);
}
