// The Parameters keywords of the first group: the plain flags, integers,
// numbers and texts, and the keywords that are obsolete or unsupported.
// Each kind is one table; a keyword's row says where its value goes, what a
// refused value leaves in the member and how the refusal is reported.
#include <strings.h>

#include <array>
#include <climits>
#include <cstdlib>

#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/conf/hvalues.h"
#include "batchlib/conf/param_section.h"
#include "batchlib/records/small_parsers.h"
#include "batchlib/records/zjq_errno.h"

namespace {

using R = batchParamRec;
using IntMember = int R::*;
using FloatMember = float R::*;
using TextMember = char *R::*;

// A refused value leaves the member as it is.
constexpr int kKeep = INT_MIN;

// The arguments of a message.  The frame's prefix comes first unless the
// message is written whole (the WHOLE forms, which name do_Param and, most
// of them, the file and the section's End line themselves).
enum MsgArgs {
    // The row's message is not formatted at all in this case, so its level and text may be left
    // empty.
    MSG_NONE,        // no message, zjqerrno unchanged
    MSG_PLAIN,       // (no argument)
    MSG_V,           // (value)
    MSG_VK,          // (value, keyword)
    MSG_VD,          // (value, n1)
    MSG_VKD,         // (value, keyword, n1)
    MSG_VKDD,        // (value, keyword, n1, n2)
    MSG_VKDDD,       // (value, keyword, n1, n2, n3)
    // From here on refuse calls logMessage directly, so the format must begin with a %s for the
    // function name. Only the last three forms also pass the file and line.
    MSG_WHOLE_FN,    // (do_Param)
    MSG_WHOLE_FN_V,  // (do_Param, value)
    MSG_WHOLE_V,     // (do_Param, file, line, value)
    MSG_WHOLE_VK,    // (do_Param, file, line, value, keyword)
    MSG_WHOLE_VKK,   // (do_Param, file, line, value, keyword, keyword)
};

// One refusal message. The format's placeholders must agree with args in number, type and order,
// because refuse picks the argument list from args alone and the compiler cannot check a format
// taken from a table.
struct Msg {
    int level;
    MsgArgs args;
    const char *fmt;
    // Read only by the forms with a D in their name, in the order n1, n2, n3. The other rows leave
    // them at 0.
    int n1 = 0, n2 = 0, n3 = 0;
};

// The null format is harmless because refuse returns on MSG_NONE before it reads level or fmt.
constexpr Msg kSilent{0, MSG_NONE, nullptr};

// Reports a refused value and sets zjqerrno 98; a silent message does
// neither.
void refuse(const ParamSection &s, const Msg &m, const char *value, const char *key) {
    // The WHOLE forms print this fixed name, not the name of the function that runs here.
    const char *fn = "do_Param";
    switch (m.args) {
        // Leaves before the assignment at the end, so an error number set by an earlier keyword
        // stays in place.
        case MSG_NONE:
            return;
        // The text goes through "%s" and not as the format itself, so a percent sign in it would
        // be printed as it stands.
        case MSG_PLAIN:
            paramLog(s, m.level, "%s", m.fmt);
            break;
        case MSG_V:
            paramLog(s, m.level, m.fmt, value);
            break;
        case MSG_VK:
            paramLog(s, m.level, m.fmt, value, key);
            break;
        case MSG_VD:
            paramLog(s, m.level, m.fmt, value, m.n1);
            break;
        case MSG_VKD:
            paramLog(s, m.level, m.fmt, value, key, m.n1);
            break;
        case MSG_VKDD:
            paramLog(s, m.level, m.fmt, value, key, m.n1, m.n2);
            break;
        case MSG_VKDDD:
            paramLog(s, m.level, m.fmt, value, key, m.n1, m.n2, m.n3);
            break;
        case MSG_WHOLE_FN:
            logMessage(m.level, m.fmt, fn);
            break;
        case MSG_WHOLE_FN_V:
            logMessage(m.level, m.fmt, fn, value);
            break;
        case MSG_WHOLE_V:
            logMessage(m.level, m.fmt, fn, s.fileName, s.lineNum, value);
            break;
        case MSG_WHOLE_VK:
            logMessage(m.level, m.fmt, fn, s.fileName, s.lineNum, value, key);
            break;
        // The keyword is passed twice because kFlagIgnoring names it twice, once for the bad value
        // and once for what is ignored.
        case MSG_WHOLE_VKK:
            logMessage(m.level, m.fmt, fn, s.fileName, s.lineNum, value, key, key);
            break;
    }
    // Reached by every form but MSG_NONE. The flag, integer and number handlers return
    // PARAM_STEP_NEXT even after a refusal, so this number and the log are what show that a value
    // was refused.
    zjqerrno = ZJQE_ERROR_98;
}

// ---- Flags ----

// The words of a flag besides "y" (true) and "n" (false).
enum FlagWords : unsigned {
    // The values below are single bits, so a row joins them with |, as in FW_YES | FW_NO.
    FW_PLAIN = 0,
    FW_YES = 0x1,       // "yes" is true too
    FW_ALL = 0x2,       // "all" is true too
    FW_NO = 0x4,        // "no" is false too
    // Wins over FW_NO if a row sets both, because flagWord gives up before it looks at any false
    // word.
    FW_NO_FALSE = 0x8,  // no false word: "n" gets the fallback like any other
};

// One flag keyword. flagWord reads only words; doFlag uses the rest to store the result or to
// report the refusal.
struct FlagKey {
    ParamKeyIndex index;
    IntMember member;
    unsigned words;
    // Need not be 0 or 1: ADAPTIVE_CHUNKING falls back to -1, which keeps a refused value apart
    // from both y and n.
    int fallback;  // the member for any other value, kKeep to leave it
    Msg msg;
};

// This text and the next two take the value and then the keyword, so their rows use MSG_VK. The
// wording does not steer the member, the row's fallback does: USE_SUSP_SLOTS reports "ignored" and
// is set to 1.
const char kFlagIgnored[] = "unrecognizable value <%s> for the keyword %s; ignored";
const char kFlagDisabled[] = "unrecognizable value <%s> for the keyword %s; feature disabled";
const char kFlagIncorrect[] = "incorrect value <%s> for the keyword %s; ignored";
// Needs MSG_WHOLE_VKK: function, file, line, value and the keyword twice. A row of the integer
// table uses it too.
const char kFlagIgnoring[] =
    "%s: File %s in the Parameters section ending at line %d: Value <%s> for %s is not valid. "
    "Ignoring %s.";
// Needs MSG_WHOLE_VK. The text promises N, so a row that uses it must have 0 as its fallback.
const char kFlagSetToN[] =
    "%s: File %s in the Parameters section ending at line %d: Value <%s> for %s is not valid. "
    "Setting value to N.";
const char kFlagYorN[] =
    "You specified an incorrect value <%s> for the keyword %s. Y or N are valid values. This "
    "parameter will be ignored";

// The order of the rows is free, since place records where each keyword sits. A new flag needs
// just a row here. Example: "maybe" for USE_SUSP_SLOTS matches no word, so the member becomes 1,
// kFlagIgnored is logged and zjqerrno is set to 98.
constexpr FlagKey kFlags[] = {
    {PK_DISABLE_UACCT_MAP,
     &R::DISABLE_UACCT_MAP,
     FW_PLAIN,
     0,
     {LOG_ERR, MSG_V,
      "unrecognizable value <%s> for the keyword DISABLE_UACCT_MAP; assume user level account "
      "mapping is allowed"}},
    {PK_ENFORCE_FAIRSHARE_PROJ,
     &R::ENFORCE_FAIRSHARE_PROJ,
     FW_PLAIN,
     0,
     {LOG_ERR, MSG_V,
      "unrecognizable value <%s> for the keyword ENFORCE_FAIRSHARE_PROJ; do not enforce "
      "fairshare on -P <project> "}},
    {PK_CHECK_PROJECT_UGRPMEMBERSHIP, &R::CHECK_PROJECT_UGRPMEMBERSHIP, FW_NO_FALSE, 0, kSilent},
    {PK_SCHE_RAW_LOAD, &R::SCHE_RAW_LOAD, FW_NO_FALSE, 0, kSilent},
    {PK_ENABLE_HIST_RUN_TIME,
     &R::ENABLE_HIST_RUN_TIME,
     FW_PLAIN,
     0,
     {LOG_ERR, MSG_V,
      "unrecognizable value <%s> for the keyword ENABLE_HIST_RUN_TIME; feature disabled"}},
    {PK_ENABLE_USER_RESUME,
     &R::ENABLE_USER_RESUME,
     FW_PLAIN,
     0,
     {LOG_ERR, MSG_V,
      "value <%s> for the keyword ENABLE_USER_RESUME must be Y or N; parameter ignored"}},
    {PK_ABS_RUNLIMIT,
     &R::ABS_RUNLIMIT,
     FW_PLAIN,
     0,
     {LOG_ERR, MSG_V, "ABS_RUNLIMIT value <%s> unrecognizable; ignored"}},
    // PARTIAL has a message of its own (doFlag).
    {PK_CONDENSE_PENDING_REASONS,
     &R::CONDENSE_PENDING_REASONS,
     FW_ALL,
     0,
     {LOG_ERR, MSG_V,
      "unrecognizable value <%s> for the keyword CONDENSE_PENDING_REASONS; Default value is "
      "used"}},
    {PK_PARALLEL_SCHED_BY_SLOT,
     &R::PARALLEL_SCHED_BY_SLOT,
     FW_PLAIN,
     0,
     {LOG_ERR, MSG_V,
      "unrecognizable value <%s> for the keyword PARALLEL_SCHED_BY_SLOT; feature disabled"}},
    {PK_JOB_POSITION_CONTROL_BY_ADMIN,
     &R::JOB_POSITION_CONTROL_BY_ADMIN,
     FW_PLAIN,
     0,
     {LOG_ERR, MSG_VK, kFlagDisabled}},
    {PK_USE_SYMBOLIC_JOB_PRIORITY,
     &R::USE_SYMBOLIC_JOB_PRIORITY,
     FW_PLAIN,
     0,
     {LOG_ERR, MSG_V,
      "unrecognizable value <%s> for the keyword USE_SYMBOLIC_JOB_PRIORITY; not to use symbolic "
      "priority for cadenza jobs"}},
    {PK_JOB_PRIORITY_MAPPING_ROUNDING,
     &R::JOB_PRIORITY_MAPPING_ROUNDING,
     FW_PLAIN,
     1,
     {LOG_ERR, MSG_V,
      "unrecognizable value <%s> for the keyword JOB_PRIORITY_MAPPING_ROUNDING; not to use "
      "symbolic priority for cadenza jobs"}},
    {PK_ENABLE_EVENT_STREAM,
     &R::ENABLE_EVENT_STREAM,
     FW_PLAIN,
     0,
     {LOG_ERR, MSG_V, "ENABLE_EVENT_STREAM value <%s> unrecognizable; ignored"}},
    {PK_QHB_ZAN_RECLAIM_BY_QUEUE, &R::QHB_ZAN_RECLAIM_BY_QUEUE, FW_YES | FW_NO_FALSE, 0, kSilent},
    {PK_ENABLE_EXIT_RATE_PER_SLOT,
     &R::ENABLE_EXIT_RATE_PER_SLOT,
     FW_PLAIN,
     0,
     {LOG_ERR, MSG_VK, kFlagDisabled}},
    {PK_SLOT_RESERVE_JLU_QLIMIT,
     &R::SLOT_RESERVE_JLU_QLIMIT,
     FW_PLAIN,
     0,
     {LOG_ERR, MSG_VK, kFlagDisabled}},
    {PK_USE_SUSP_SLOTS, &R::USE_SUSP_SLOTS, FW_PLAIN, 1, {LOG_ERR, MSG_VK, kFlagIgnored}},
    {PK_PRIVILEGED_USER_FORCE_VQTERM, &R::PRIVILEGED_USER_FORCE_VQTERM, FW_NO_FALSE, kKeep,
     kSilent},
    {PK_ENFORCE_ONE_UG_LIMITS,
     &R::ENFORCE_ONE_UG_LIMITS,
     FW_PLAIN,
     0,
     {LOG_ERR, MSG_VK, kFlagYorN}},
    {PK_LOG_RUNTIME_EST_EXCEEDED,
     &R::LOG_RUNTIME_EST_EXCEEDED,
     FW_PLAIN,
     kKeep,
     {LOG_ERR, MSG_VK, kFlagIncorrect}},
    {PK_RUN_TIME_DECAY,
     &R::RUN_TIME_DECAY,
     FW_PLAIN,
     0,
     {LOG_ERR, MSG_V,
      "RUN_TIME_DECAY <%s> is not one of the valid values y|Y|n|N; Parameter set to N."}},
    {PK_STRICT_UG_CONTROL,
     &R::STRICT_UG_CONTROL,
     FW_PLAIN,
     kKeep,
     {LOG_ERR, MSG_VK, kFlagIncorrect}},
    {PK_ENFORCE_UG_TREE, &R::ENFORCE_UG_TREE, FW_PLAIN, kKeep, {LOG_ERR, MSG_VK, kFlagIncorrect}},
    {PK_VYQ_PERMIT_ALTERNATIVE_RESREQ,
     &R::VYQ_PERMIT_ALTERNATIVE_RESREQ,
     FW_YES | FW_NO,
     0,
     {LOG_ERR, MSG_VK, kFlagIncorrect}},
    {PK_IGNORE_HOSTNAME_CHECK, &R::IGNORE_HOSTNAME_CHECK, FW_YES | FW_NO, kKeep, kSilent},
    {PK_VYQ_HOST_DEFRAG_ACCT_DISABLE,
     &R::VYQ_HOST_DEFRAG_ACCT_DISABLE,
     FW_YES | FW_NO,
     0,
     {LOG_ERR, MSG_VK, kFlagIncorrect}},
    {PK_CU_INTERACTION_WITH_HOST_PREF,
     &R::CU_INTERACTION_WITH_HOST_PREF,
     FW_PLAIN,
     1,
     {LOG_ERR, MSG_VK, kFlagIgnored}},
    {PK_ADAPTIVE_CHUNKING,
     &R::ADAPTIVE_CHUNKING,
     FW_PLAIN,
     -1,
     {LOG_WARNING, MSG_WHOLE_VKK, kFlagIgnoring}},
    {PK_TRACK_ELIGIBLE_PENDINFO,
     &R::TRACK_ELIGIBLE_PENDINFO,
     FW_YES | FW_NO,
     0,
     {LOG_ERR, MSG_VK, kFlagIncorrect}},
    {PK_QLK_SORT_BY_SUBMIT_TIME,
     &R::QLK_SORT_BY_SUBMIT_TIME,
     FW_PLAIN,
     0,
     {LOG_WARNING, MSG_WHOLE_VKK, kFlagIgnoring}},
    {PK_JOB_ARRAY_EVENTS_COMBINE,
     &R::JOB_ARRAY_EVENTS_COMBINE,
     FW_PLAIN,
     0,
     {LOG_ERR, MSG_VK, kFlagYorN}},
    {PK_VQLIVE_DUPLICATE_UNIX_UG,
     &R::VQLIVE_DUPLICATE_UNIX_UG,
     FW_PLAIN,
     kKeep,
     {LOG_ERR, MSG_VK, kFlagIncorrect}},
    {PK_ENFORCE_SECURE_PATH,
     &R::ENFORCE_SECURE_PATH,
     FW_YES | FW_NO,
     0,
     {LOG_WARNING, MSG_WHOLE_VK, kFlagSetToN}},
    {PK_AR_RUNLIMIT_CHECK,
     &R::AR_RUNLIMIT_CHECK,
     FW_PLAIN,
     0,
     {LOG_ERR, MSG_V, "AR_RUNLIMIT_CHECK value <%s> unrecognizable; ignored"}},
    {PK_AR_ACCESS_CHECK,
     &R::AR_ACCESS_CHECK,
     FW_PLAIN,
     1,
     {LOG_ERR, MSG_V, "AR_ACCESS_CHECK value <%s> unrecognizable; ignored"}},
    {PK_ENABLE_GPU_HIST_RUN_TIME,
     &R::ENABLE_GPU_HIST_RUN_TIME,
     FW_PLAIN,
     0,
     {LOG_ERR, MSG_V,
      "unrecognizable value <%s> for the keyword ENABLE_GPU_HIST_RUN_TIME; feature disabled"}},
    {PK_GPU_REQ_MERGE, &R::GPU_REQ_MERGE, FW_PLAIN, 0, {LOG_WARNING, MSG_WHOLE_VK, kFlagSetToN}},
    {PK_SHARE_HOSTS_FOR_COMPOUND_RESREQ,
     &R::SHARE_HOSTS_FOR_COMPOUND_RESREQ,
     FW_PLAIN,
     0,
     {LOG_ERR, MSG_V,
      "unrecognizable value <%s> for the keyword SHARE_HOSTS_FOR_COMPOUND_RESREQ; feature "
      "disabled"}},
    {PK_RSV_PREFER_GPU_HOSTS,
     &R::RSV_PREFER_GPU_HOSTS,
     FW_PLAIN,
     0,
     {LOG_ERR, MSG_V,
      "unrecognizable value <%s> for the keyword RSV_PREFER_GPU_HOSTS; feature disabled"}},
};

// 1 for a true word, 0 for a false word, -1 for any other value.
int flagWord(const FlagKey &f, const char *value) {
    // Case does not matter but the whole word must match. The longer words count only when the row
    // asks for them: "yes" for ABS_RUNLIMIT, a FW_PLAIN row, gives -1, so that member ends as 0
    // with an error logged.
    if (strcasecmp(value, "y") == 0 || ((f.words & FW_YES) && strcasecmp(value, "yes") == 0) ||
        ((f.words & FW_ALL) && strcasecmp(value, "all") == 0))
        return 1;
    // Has to stand before the test for "n". For PRIVILEGED_USER_FORCE_VQTERM, whose fallback is
    // kKeep, "n" therefore leaves the member as it was, without a message.
    if (f.words & FW_NO_FALSE)
        return -1;
    if (strcasecmp(value, "n") == 0 || ((f.words & FW_NO) && strcasecmp(value, "no") == 0))
        return 0;
    // An empty value ends here as well, as it equals none of the words.
    return -1;
}

// Stores 1 or 0 for a known word. For anything else it applies the row's fallback first and
// reports afterwards; a refused flag does not stop the section.
ParamStep doFlag(const FlagKey &f, const char *value, ParamSection &s) {
    int &member = s.rec->*f.member;
    const int word = flagWord(f, value);
    if (word >= 0) {
        member = word;
        return PARAM_STEP_NEXT;
    }
    // The marker for "leave it" is INT_MIN and not -1, because -1 is a real fallback of one row.
    if (f.fallback != kKeep)
        member = f.fallback;
    // The fallback above has already put 0 in the member, so this branch changes only the message.
    // Without it PARTIAL would be reported as an unrecognizable value.
    if (f.index == PK_CONDENSE_PENDING_REASONS && strcasecmp(value, "PARTIAL") == 0) {
        refuse(s,
               {LOG_ERR, MSG_PLAIN,
                "value PARTIAL in parameter CONDENSE_PENDING_REASONS is obsolete; parameter "
                "ignored"},
               value, kParamKeyNames[f.index]);
        return PARAM_STEP_NEXT;
    }
    refuse(s, f.msg, value, kParamKeyNames[f.index]);
    return PARAM_STEP_NEXT;
}

// ---- Integers ----

struct IntKey {
    // The keyword's number, used both to find the row and to look up the name printed in messages.
    ParamKeyIndex index;
    IntMember member;
    // Both ends are exclusive. MAX_INFO_DIRS has 0 and 1025 and so takes 1 to 1024; a row that
    // also takes 0 has -1 as lo.
    int lo, hi;   // accepted when lo < value < hi
    // Often differs from both limits: SUB_TRY_INTERVAL gets 60 after a refused value,
    // MAX_PEND_JOBS gets kMax.
    int refused;  // the member after a refused value, kKeep to leave it
    Msg msg;
};

// One less than kMax, because kMax as an exclusive upper limit is itself not accepted. Messages
// that name the largest valid value print this one.
constexpr int kTop = 2147483646;  // the largest value most keywords accept
// Has two roles: the usual exclusive upper limit, and the result by which doInt recognises a
// refused value. The two cannot clash, since an accepted value is below hi and hi is an int, so it
// is at most kMax.
constexpr int kMax = 2147483647;

// Only the upper limit is an argument here and in the next text; the lower one is part of the
// wording. Rows pass the largest accepted value, not hi.
const char kNotBetween0[] = "Value <%s> of %s is not an integer between 0 and %d; ignored";
const char kNotPositive[] = "Value <%s> of %s is not a positive integer between 1 and %d; ignored";
// Says "less than", so its rows pass kMax, the exclusive limit, where the texts above get kTop.
const char kSprunLimit[] =
    "Value <%s> of %s must be an integer greater than or equal to 0 and less than %d";
// The number printed is the default that was stored, so n1 must repeat the row's refused value, as
// 5, 0 and 1800 do below.
const char kVyqDefault[] =
    "Value <%s> of %s must be 0 or a positive integer; setting to the default value (%d).";

// The numbers in a message are not derived from lo and hi, so a changed limit must be changed in
// both places. PREEMPTION_WAIT_TIME shows the link: lo 299 makes 300 the smallest accepted value,
// the message prints 300 and kTop as limits, and the last 300 repeats the refused value.
constexpr IntKey kInts[] = {
    {PK_PG_SUSP_IT, &R::PG_SUSP_IT, -1, kMax, kKeep, {LOG_ERR, MSG_VKD, kNotBetween0, kTop}},
    {PK_SHARED_RESOURCE_UPDATE_FACTOR,
     &R::SHARED_RESOURCE_UPDATE_FACTOR,
     0,
     kMax,
     kMax,
     {LOG_ERR, MSG_VKD, kNotPositive, kTop}},
    {PK_EVENT_UPDATE_INTERVAL, &R::EVENT_UPDATE_INTERVAL, 1, kMax, -1, kSilent},
    {PK_MAX_ACCT_ARCHIVE_FILE,
     &R::MAX_ACCT_ARCHIVE_FILE,
     0,
     kMax,
     -1,
     {LOG_ERR, MSG_VKD, kNotPositive, kTop}},
    {PK_ACCT_ARCHIVE_SIZE,
     &R::ACCT_ARCHIVE_SIZE,
     0,
     kMax,
     -1,
     {LOG_ERR, MSG_VKD, kNotPositive, kTop}},
    {PK_ACCT_ARCHIVE_AGE,
     &R::ACCT_ARCHIVE_AGE,
     0,
     kMax,
     -1,
     {LOG_ERR, MSG_VKD, kNotPositive, kTop}},
    {PK_PREEMPTION_WAIT_TIME,
     &R::PREEMPTION_WAIT_TIME,
     299,
     kMax,
     300,
     {LOG_ERR, MSG_VKDDD,
      "Value <%s> of %s is not a positive integer between %d and %d; use the default value %d ",
      300, kTop, 300}},
    {PK_PEND_REASON_UPDATE_INTERVAL,
     &R::PEND_REASON_UPDATE_INTERVAL,
     0,
     kMax,
     kKeep,
     {LOG_ERR, MSG_VKD, kNotPositive, kTop}},
    {PK_QLK_PENDING_REASON_UPDATE_INTERVAL,
     &R::QLK_PENDING_REASON_UPDATE_INTERVAL,
     -1,
     kMax,
     kKeep,
     {LOG_ERR, MSG_V, "QLK pending reason update interval <%s> is not within range; ignored"}},
    {PK_QLK_PENDING_REASON_PKG_SIZE,
     &R::QLK_PENDING_REASON_PKG_SIZE,
     -1,
     kMax,
     kKeep,
     {LOG_ERR, MSG_V, "QLK pending reason package size <%s> is not within range; ignored"}},
    {PK_JOB_EXIT_RATE_DURATION,
     &R::JOB_EXIT_RATE_DURATION,
     -1,
     kMax,
     kKeep,
     {LOG_ERR, MSG_VKD, kNotBetween0, kTop}},
    {PK_XWARDEN_TRIGGER_DURATION,
     &R::XWARDEN_TRIGGER_DURATION,
     -1,
     kMax,
     kKeep,
     {LOG_ERR, MSG_VKD, kNotBetween0, kTop}},
    {PK_MAX_JOBINFO_QUERY_PERIOD,
     &R::MAX_JOBINFO_QUERY_PERIOD,
     0,
     kMax,
     kMax,
     {LOG_ERR, MSG_VKD, kNotPositive, kTop}},
    {PK_SUB_TRY_INTERVAL,
     &R::SUB_TRY_INTERVAL,
     0,
     kMax,
     60,
     {LOG_ERR, MSG_VKD, kNotPositive, kTop}},
    {PK_MAX_PEND_JOBS, &R::MAX_PEND_JOBS, 0, kMax, kMax, {LOG_ERR, MSG_VKD, kNotPositive, kTop}},
    {PK_MAX_CONCURRENT_JOB_QUERY,
     &R::MAX_CONCURRENT_JOB_QUERY,
     0,
     1001,
     kMax,
     {LOG_ERR, MSG_VKDD, "Value <%s> of %s is not a positive integer between %d and %d; ignored", 1,
      1000}},
    {PK_MIN_SWITCH_PERIOD,
     &R::MIN_SWITCH_PERIOD,
     0,
     kMax,
     0,
     {LOG_ERR, MSG_VKD, kNotPositive, kTop}},
    {PK_DETECT_IDLE_JOB_AFTER,
     &R::DETECT_IDLE_JOB_AFTER,
     0,
     kMax,
     0,
     {LOG_ERR, MSG_VKD, kNotBetween0, kTop}},
    {PK_MAX_INFO_DIRS, &R::MAX_INFO_DIRS, 0, 1025, kKeep, {LOG_ERR, MSG_VKD, kNotPositive, 1024}},
    {PK_SLA_TIMER,
     &R::SLA_TIMER,
     0,
     kMax,
     10,
     {LOG_WARNING, MSG_V, "invalid value of SLA_TIMER %s, using default 10s"}},
    {PK_QHB_ZAN_TIME2LIVE,
     &R::QHB_ZAN_TIME2LIVE,
     0,
     kMax,
     -1,
     {LOG_WARNING, MSG_V, "invalid value of QHB_ZAN_TIME2LIVE %s"}},
    {PK_QHB_ZAN_READ_TIMEOUT,
     &R::QHB_ZAN_READ_TIMEOUT,
     0,
     kMax,
     -1,
     {LOG_WARNING, MSG_V, "invalid value of QHB_ZAN_READ_TIMEOUT %s"}},
    {PK_QHB_ZAN_CONNECT_TIMEOUT,
     &R::QHB_ZAN_CONNECT_TIMEOUT,
     0,
     kMax,
     -1,
     {LOG_WARNING, MSG_V, "invalid value of QHB_ZAN_CONNECT_TIMEOUT %s"}},
    {PK_DEFAULT_SLA_VELOCITY,
     &R::DEFAULT_SLA_VELOCITY,
     0,
     kMax,
     1,
     {LOG_WARNING, MSG_WHOLE_V,
      "\t%s: File %s in section Parameters ending at line %d: invalid value of "
      "DEFAULT_SLA_VELOCITY %s, value must be greater than 0"}},
    {PK_SPRUN_UPDATE_SUMMARY_INTERVAL,
     &R::SPRUN_UPDATE_SUMMARY_INTERVAL,
     -1,
     kMax,
     kMax,
     {LOG_WARNING, MSG_VKD, kSprunLimit, kMax}},
    {PK_SPRUN_UPDATE_SUMMARY_BY_TASK,
     &R::SPRUN_UPDATE_SUMMARY_BY_TASK,
     -1,
     kMax,
     kMax,
     {LOG_WARNING, MSG_VKD, kSprunLimit, kMax}},
    {PK_SPRUN_REQUEUE_LIMIT,
     &R::SPRUN_REQUEUE_LIMIT,
     -1,
     kMax,
     kMax,
     {LOG_WARNING, MSG_VKD, kSprunLimit, kMax}},
    {PK_SPRUN_MAX_TASKS,
     &R::SPRUN_MAX_TASKS,
     -1,
     kMax,
     kMax,
     {LOG_WARNING, MSG_VKD, kSprunLimit, kMax}},
    {PK_SPRUN_RETRY_LIMIT,
     &R::SPRUN_RETRY_LIMIT,
     -1,
     kMax,
     kMax,
     {LOG_WARNING, MSG_VKD, kSprunLimit, kMax}},
    {PK_MAX_JOB_PREEMPT,
     &R::MAX_JOB_PREEMPT,
     0,
     kMax,
     kMax,
     {LOG_WARNING, MSG_VD,
      "Value <%s> of MAX_JOB_PREEMPT is not a positive integer between 1 and %d; ignored", kTop}},
    {PK_MAX_JOB_REQUEUE,
     &R::MAX_JOB_REQUEUE,
     0,
     kMax,
     kMax,
     {LOG_WARNING, MSG_VD,
      "Value <%s> of MAX_JOB_REQUEUE is not a positive integer between  1 and %d; ignored", kTop}},
    {PK_THRESHOLD_JOBS_DISPATCHED_PER_SESSION,
     &R::THRESHOLD_JOBS_DISPATCHED_PER_SESSION,
     0,
     101,
     kMax,
     {LOG_ERR, MSG_VK,
      "value <%s> of <%s> not valid: ignored. Valid values are between 1 and 100."}},
    {PK_MAX_EVENT_STREAM_FILE_NUMBER,
     &R::MAX_EVENT_STREAM_FILE_NUMBER,
     0,
     kMax,
     10,
     {LOG_ERR, MSG_VKDDD,
      "Value <%s> of %s is not a positive integer between %d and %d; use the default value %d.", 1,
      kTop, 10}},
    // SPRUN_MAX_RUNLIMIT shares its member with SPRUN_MAX_RUNTIME.
    {PK_SPRUN_MAX_RUNLIMIT,
     &R::SPRUN_MAX_RUNTIME,
     -1,
     kMax,
     kKeep,
     {LOG_WARNING, MSG_VKD, kSprunLimit, kMax}},
    // The member that the parameter list carries as QLK_UPDATE_INTERVAL.
    {PK_QLK_PLUGIN_UPDATE_INTERVAL,
     &R::QLK_UPDATE_INTERVAL,
     -1,
     kMax,
     kKeep,
     {LOG_ERR, MSG_WHOLE_VK,
      "%s: File %s ending at line %d: Value <%s> of %s is not zero or a positive integer."}},
    {PK_VYQ_JOB_DISPATCH_RETRY_NUM,
     &R::VYQ_JOB_DISPATCH_RETRY_NUM,
     -1,
     kMax,
     5,
     {LOG_WARNING, MSG_VKD, kVyqDefault, 5}},
    {PK_VYQ_JOBVM_RESTORE_DELAY_TIME,
     &R::VYQ_JOBVM_RESTORE_DELAY_TIME,
     -1,
     kMax,
     0,
     {LOG_WARNING, MSG_VKD, kVyqDefault, 0}},
    {PK_VYQ_TIMEOUT_WAITING_QND_START,
     &R::VYQ_TIMEOUT_WAITING_QND_START,
     -1,
     kMax,
     1800,
     {LOG_WARNING, MSG_VKD, kVyqDefault, 1800}},
    {PK_VRX_UPDATE_SUMMARY_INTERVAL,
     &R::VRX_UPDATE_SUMMARY_INTERVAL,
     -1,
     kMax,
     kMax,
     {LOG_WARNING, MSG_VD,
      "Value <%s> of VRX_UPDATE_SUMMARY_INTERVAL is not an integer between 0 and %d; ignored",
      kTop}},
    {PK_VYQ_HOST_DEFRAG_MAX_CONCURRENT_NUM_JOBS,
     &R::VYQ_HOST_DEFRAG_MAX_CONCURRENT_NUM_JOBS,
     0,
     kMax,
     kMax,
     {LOG_ERR, MSG_VKD, kNotPositive, kTop}},
    {PK_MAX_JOB_RESERVED,
     &R::MAX_JOB_RESERVED,
     -1,
     kMax,
     kKeep,
     {LOG_WARNING, MSG_WHOLE_VKK, kFlagIgnoring}},
    {PK_MAX_PEND_SLOTS,
     &R::MAX_PEND_SLOTS,
     0,
     kMax,
     kMax,
     {LOG_ERR, MSG_VKD,
      "                        Value <%s> of %s is not a positive integer between 1 and %d; "
      "ignored",
      kTop}},
    {PK_KB_RECV_TIMEOUT, &R::KB_RECV_TIMEOUT, 1, kMax, 0, kSilent},
};

// Reads the value within the row's limits and stores it, or falls back. Example for MAX_INFO_DIRS:
// "1024" is stored; "1025" is refused, the member keeps its value because of kKeep, and the error
// names 1024 as the limit.
ParamStep doInt(const IntKey &k, const char *value, ParamSection &s) {
    int &member = s.rec->*k.member;
    // The limits are passed as they stand in the table, still exclusive.
    const int n = paramInt(value, k.lo, k.hi);
    if (n != kMax) {
        member = n;
        return PARAM_STEP_NEXT;
    }
    // Happens whether or not the row has a message: a refused EVENT_UPDATE_INTERVAL becomes -1
    // with nothing logged.
    if (k.refused != kKeep)
        member = k.refused;
    refuse(s, k.msg, value, kParamKeyNames[k.index]);
    return PARAM_STEP_NEXT;
}

// The two integers read as a whole integer or the unset value.
ParamStep doIntOrUnset(int index, const char *value, ParamSection &s) {
    // These two keywords share no table row, so the range checks and the messages are written out
    // below.
    const int n = parseIntOrUnset(value);
    if (index == PK_NO_PREEMPT_INTERVAL) {
        // Zero is a valid value for this keyword, unlike for MAX_TOTAL_TIME_PREEMPT below, which
        // is why the two tests differ.
        if (n < 0) {
            s.rec->NO_PREEMPT_INTERVAL = -1;
            // The keyword can be null because the text already names it and MSG_V does not pass it
            // on.
            refuse(s,
                   {LOG_WARNING, MSG_V,
                    "Value <%s> of NO_PREEMPT_INTERVAL must be 0 or a positive integer; setting "
                    "to the default value (0)."},
                   value, nullptr);
        } else {
            s.rec->NO_PREEMPT_INTERVAL = n;
        }
        return PARAM_STEP_NEXT;
    }
    // There is no second test of index: whatever is not NO_PREEMPT_INTERVAL is taken for
    // MAX_TOTAL_TIME_PREEMPT. A further keyword marked ROW_UNSET would need its own branch before
    // this line.
    if (n <= 0) {
        s.rec->MAX_TOTAL_TIME_PREEMPT = -1;
        refuse(s,
               {LOG_WARNING, MSG_V,
                "Value <%s> of MAX_TOTAL_TIME_PREEMPT must be a positive integer; setting to the "
                "default value (largest allowed integer)."},
               value, nullptr);
    } else {
        s.rec->MAX_TOTAL_TIME_PREEMPT = n;
    }
    return PARAM_STEP_NEXT;
}

// ---- Numbers ----

struct FloatKey {
    // A row holds no limits, fallback or message, since doFloat treats all these keywords alike.
    ParamKeyIndex index;
    FloatMember member;
};

// A new factor needs only a row, provided that keeping the old value after a refusal suits it.
constexpr FloatKey kFloats[] = {
    {PK_RUN_TIME_FACTOR, &R::RUN_TIME_FACTOR},
    {PK_WAIT_TIME_FACTOR, &R::WAIT_TIME_FACTOR},
    {PK_RUN_JOB_FACTOR, &R::RUN_JOB_FACTOR},
    {PK_CPU_TIME_FACTOR, &R::CPU_TIME_FACTOR},
    {PK_COMMITTED_RUN_TIME_FACTOR, &R::COMMITTED_RUN_TIME_FACTOR},
    {PK_FWD_PEND_JOB_FACTOR, &R::FWD_PEND_JOB_FACTOR},
    {PK_GPU_RUN_TIME_FACTOR, &R::GPU_RUN_TIME_FACTOR},
};

// A refused number leaves the member as it was; there is no fallback value as with flags and
// integers.
ParamStep doFloat(const FloatKey &k, const char *value, ParamSection &s) {
    const float x = paramFloat(value);
    // 2147483648 is 2 to the power 31, which a float holds exactly, so comparing with != is
    // reliable here. The integer marker 2147483647 has no exact float and would be rounded to this
    // same number.
    if (x != 2147483648.0f)
        s.rec->*k.member = x;
    else
        refuse(s, {LOG_ERR, MSG_VK, "Value <%s> of %s is not a positive number; ignored"}, value,
               kParamKeyNames[k.index]);
    return PARAM_STEP_NEXT;
}

// ---- Texts ----

struct TextKey {
    ParamKeyIndex index;
    // Points to a heap string that belongs to the record, or is null. doText replaces the pointer
    // and must not leave the old text behind.
    TextMember member;
    bool quiet;  // a failed copy leaves the member null and the section goes on
};

// The third column picks the path through doText: false hands the copy and its outcome to
// paramText, true does the copy in place.
constexpr TextKey kTexts[] = {
    {PK_DEFAULT_QUEUE, &R::DEFAULT_QUEUE, false},
    {PK_DEFAULT_HOST_SPEC, &R::DEFAULT_HOST_SPEC, false},
    {PK_SYSTEM_MAPPING_ACCOUNT, &R::SYSTEM_MAPPING_ACCOUNT, true},
    {PK_PREEMPTABLE_RESOURCES, &R::PREEMPTABLE_RESOURCES, false},
    {PK_DEFAULT_APPLICATION, &R::DEFAULT_APPLICATION, false},
    {PK_DEFAULT_USER_GROUP, &R::DEFAULT_USER_GROUP, true},
};

// Replaces a text member. Only the path that is not quiet can return something other than
// PARAM_STEP_NEXT, because it passes on the result of paramText.
ParamStep doText(const TextKey &k, const char *value, ParamSection &s) {
    // A reference to the pointer, so that the record's own member is changed and not a local copy.
    char *&member = s.rec->*k.member;
    if (!k.quiet)
        return paramText(&member, value);
    // Frees the text of an earlier line, so a repeated keyword does not leak; free accepts null
    // for the first one. Since this comes before the copy, value must not point into the old text.
    std::free(member);
    member = putstr_(value);
    return PARAM_STEP_NEXT;
}

// ---- Keywords without effect ----

struct ObsoleteKey {
    ParamKeyIndex index;
    // When true, msg is not looked at, which is why those rows carry kSilent.
    bool reportObsolete;  // the common obsolete-parameter message instead of msg
    Msg msg;
    // Set even though the keyword is obsolete, so the result does not depend on what the user
    // wrote.
    IntMember member;  // set to value; null leaves the default
    int value;
};

// Rows with a null member have 0 in the last column only to fill it; doObsolete does not read it
// then.
constexpr ObsoleteKey kObsolete[] = {
    {PK_ZJQ_MANAGER,
     false,
     {LOG_WARNING, MSG_WHOLE_FN_V,
      "%s: Ignore ZJQ_MANAGER value <%s>; use MANAGERS  defined in cluster file instead"},
     nullptr,
     0},
    {PK_ENABLE_AUTOADJUST, true, kSilent, &R::ENABLE_AUTOADJUST, 0},
    {PK_AUTOADJUST_AT_NUM_PEND, true, kSilent, nullptr, 0},
    {PK_AUTOADJUST_AT_PERCENT, true, kSilent, nullptr, 0},
    {PK_PEND_REASON_MAX_JOBS,
     false,
     {LOG_ERR, MSG_PLAIN, "PEND_REASON_MAX_JOBS is obsolete, ignoring the line"},
     &R::PEND_REASON_MAX_JOBS,
     -1},
    {PK_USER_ADVANCE_RESERVATION,
     false,
     {LOG_ERR, MSG_PLAIN, "Keyword USER_ADVANCE_RESERVATION is obsoleted; parameter ignored"},
     &R::USER_ADVANCE_RESERVATION,
     0},
    {PK_PEND_REASON_UPDATEALL_INTERVAL,
     false,
     {LOG_ERR, MSG_PLAIN, "PEND_REASON_UPDATEALL_INTERVAL is obsolete, ignoring the line"},
     &R::PEND_REASON_UPDATEALL_INTERVAL,
     -1},
    {PK_SCHEDULER_THREADS,
     false,
     {LOG_WARNING, MSG_PLAIN, "SCHEDULER_THREADS is not supported at current platform."},
     &R::SCHEDULER_THREADS,
     0},
    {PK_JOB_SWITCH2_EVENT,
     false,
     {LOG_WARNING, MSG_WHOLE_FN,
      "%s: JOB_SWITCH2_EVENT is obsolete, use JOB_ARRAY_EVENTS_COMBINE instead."},
     &R::JOB_SWITCH2_EVENT,
     0},
};

// The text of value is at most printed, not parsed. Example: "8" for SCHEDULER_THREADS logs the
// warning, sets zjqerrno to 98 and stores 0.
ParamStep doObsolete(const ObsoleteKey &k, const char *value, ParamSection &s) {
    if (k.reportObsolete)
        reportObsoleteParam("do_Param", s.fileName, s.lineNum, kParamKeyNames[k.index]);
    else
        refuse(s, k.msg, value, kParamKeyNames[k.index]);
    // Applies after either kind of report: ENABLE_AUTOADJUST ends as 0 even when the line says Y.
    if (k.member != nullptr)
        s.rec->*k.member = k.value;
    return PARAM_STEP_NEXT;
}

// ---- Lookup by keyword index ----

enum RowKind : unsigned char {
    // The default kind of a Row, so a keyword that no table claims is recognised without an entry
    // of its own.
    ROW_NONE,
    ROW_FLAG,
    ROW_INT,
    // The two keywords of doIntOrUnset. They have no table, so the row number that goes with this
    // kind has no meaning.
    ROW_UNSET,
    ROW_FLOAT,
    ROW_TEXT,
    ROW_OBSOLETE,
};

// kind and at belong together: at 0 is the first row of whichever table kind names.
struct Row {
    RowKind kind = ROW_NONE;
    // An unsigned short is enough for tables of up to 65536 rows; place casts to it without a
    // check.
    unsigned short at = 0;  // the row in its table
};

// Enters the position of each table row under its keyword's index. N is deduced from the array, so
// there is no separate row count to maintain. An entry already there would be overwritten
// silently, which the compile-time check further down rules out.
template <class T, std::size_t N>
void place(std::array<Row, PK_COUNT> &rows, const T (&table)[N], RowKind kind) {
    for (std::size_t i = 0; i < N; ++i)
        rows[table[i].index] = {kind, static_cast<unsigned short>(i)};
}

// Every keyword sits in one table at most.
template <class T, std::size_t N>
constexpr void count(std::array<int, PK_COUNT> &seen, const T (&table)[N]) {
    // This runs during compilation, where access outside an array is not allowed, so a row with an
    // index outside 0 to PK_COUNT - 1 stops the build too.
    for (const T &row : table) ++seen[row.index];
}

// Counts how many times each keyword is claimed. A new table must be added here as well as in
// rowsByIndex, or its duplicates go unnoticed.
constexpr bool eachKeywordOnce() {
    std::array<int, PK_COUNT> seen{};
    count(seen, kFlags);
    count(seen, kInts);
    count(seen, kFloats);
    count(seen, kTexts);
    count(seen, kObsolete);
    // The two keywords without a table are counted by hand, to match the two entries rowsByIndex
    // sets by hand.
    ++seen[PK_NO_PREEMPT_INTERVAL];
    ++seen[PK_MAX_TOTAL_TIME_PREEMPT];
    // A count of 0 is fine, as it marks a keyword this group does not handle.
    for (int n : seen)
        if (n > 1)
            return false;
    return true;
}
// Example: if MAX_PEND_JOBS were also listed in kFloats, its count would be 2 and the build would
// fail here. Otherwise the later place call would win and the integer row would have no effect.
static_assert(eachKeywordOnce(), "a keyword of the first group is in two tables");

// Which table holds each keyword, built once.
const std::array<Row, PK_COUNT> &rowsByIndex() {
    // Filled on the first call and constant afterwards. The language makes the initialisation of a
    // local static happen once even when several threads arrive together, and the returned
    // reference stays valid until the program ends.
    static const std::array<Row, PK_COUNT> rows = [] {
        // The braces start every slot as ROW_NONE, so only claimed keywords need to be entered.
        std::array<Row, PK_COUNT> r{};
        place(r, kFlags, ROW_FLAG);
        place(r, kInts, ROW_INT);
        place(r, kFloats, ROW_FLOAT);
        place(r, kTexts, ROW_TEXT);
        place(r, kObsolete, ROW_OBSOLETE);
        // The 0 is only a filler, as doIntOrUnset goes by the keyword index.
        r[PK_NO_PREEMPT_INTERVAL] = {ROW_UNSET, 0};
        r[PK_MAX_TOTAL_TIME_PREEMPT] = {ROW_UNSET, 0};
        return r;
    }();
    return rows;
}

}  // namespace

// Entry point of the group: finds the keyword's row and runs the handler for its kind.
// PARAM_STEP_NOT_MINE means that nothing was stored or reported here; a refused value still counts
// as handled.
ParamStep doParamFirstGroup(int index, char *value, ParamSection &s) {
    // Must come before the lookup, because index is used unchecked as an array position, and the
    // handlers use value and s.rec without testing them again.
    if (index < 0 || index >= PK_COUNT || value == nullptr || s.rec == nullptr)
        return PARAM_STEP_NOT_MINE;
    const Row row = rowsByIndex()[index];
    // There is no default label, so a compiler that warns about unhandled enum values can point
    // out a RowKind added without a case.
    switch (row.kind) {
        case ROW_NONE:
            return PARAM_STEP_NOT_MINE;
        case ROW_FLAG:
            return doFlag(kFlags[row.at], value, s);
        case ROW_INT:
            return doInt(kInts[row.at], value, s);
        // Passes the index itself where the other cases pass a table row, since the function tells
        // its two keywords apart by it.
        case ROW_UNSET:
            return doIntOrUnset(index, value, s);
        case ROW_FLOAT:
            return doFloat(kFloats[row.at], value, s);
        case ROW_TEXT:
            return doText(kTexts[row.at], value, s);
        case ROW_OBSOLETE:
            return doObsolete(kObsolete[row.at], value, s);
    }
    // Not reached for any of the kinds listed, as each case returns; it gives the function a
    // result on every path.
    return PARAM_STEP_NOT_MINE;
}
