// The text and list keywords of the Parameters section, given to their
// handler group with a keyword table filled by the test.
#include "batchlib/conf/param_texts_lists.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "baselib/conf/section.h"
#include "baselib/runtime/log.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/conf/param_parsers.h"
#include "batchlib/conf/param_record.h"
#include "batchlib/conf/param_section.h"
#include "batchlib/records/process_switches.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"

namespace {

constexpr int kEndLine = 40;
const char *const kPrefix = "do_Param: File zjq.params in section Parameters ending at line 40: ";

// One Parameters section as the reader hands it to the group: a keyword
// table with the values the test gives, walked in index order.
class TextSection {
  public:
    TextSection() {
        initBatchParamRec(&rec);
        for (int i = 0; i < PK_COUNT; ++i) keys_[i] = sectKey{kParamKeyNames[i], nullptr, -1};
        keys_[PK_COUNT] = sectKey{nullptr, nullptr, -1};
    }
    ~TextSection() {
        clearValues();
        freeBatchParamRec(&rec);
    }
    TextSection(const TextSection &) = delete;
    TextSection &operator=(const TextSection &) = delete;

    // Gives the keywords their values and walks the table as the reader does;
    // the step of the last keyword handled.
    ParamStep read(const std::vector<std::pair<ParamKeyIndex, std::string>> &values) {
        clearValues();
        for (const auto &[index, value] : values) keys_[index].value = strdup(value.c_str());
        ParamSection s{&rec, keys_, "zjq.params", kEndLine};
        ParamStep step = PARAM_STEP_NEXT;
        for (int i = 0; i < PK_COUNT; ++i) {
            char *value = keys_[i].value;
            if (value == nullptr || *value == '\0')
                continue;
            step = doParamTexts(i, value, s);
            if (step == PARAM_STEP_FAIL)
                break;
        }
        return step;
    }
    ParamStep read(ParamKeyIndex index, const std::string &value) { return read({{index, value}}); }

    batchParamRec rec{};

  private:
    void clearValues() {
        for (int i = 0; i < PK_COUNT; ++i) {
            std::free(keys_[i].value);
            keys_[i].value = nullptr;
        }
    }
    sectKey keys_[PK_COUNT + 1];
};

// The line that holds the text, or null.
const std::pair<int, std::string> *lineWith(const std::string &text) {
    for (const auto &line : LogCapture::lines()) {
        if (line.second.find(text) != std::string::npos)
            return &line;
    }
    return nullptr;
}

// What one case expects of the log: nothing (null message), or one line
// with the text at the level, and zjqerrno.
void expectLog(const char *message, int level, int error, const std::string &what) {
    if (message == nullptr) {
        EXPECT_TRUE(LogCapture::lines().empty()) << what << ": " << LogCapture::lines()[0].second;
    } else {
        const auto *line = lineWith(message);
        ASSERT_NE(line, nullptr) << what << ": no line with " << message;
        EXPECT_EQ(line->first, level) << what;
    }
    EXPECT_EQ(zjqerrno, error) << what;
}

std::string str(const char *text) {
    return text ? text : "(null)";
}

TEST(ParamTexts, OtherKeywordsAreNotThisGroups) {
    TextSection t;
    ParamSection s{&t.rec, nullptr, "zjq.params", kEndLine};
    char value[] = "x";
    for (int index : {PK_DEFAULT_QUEUE, PK_ENABLE_EVENT_STREAM, PK_ATTR_MAX_NUM, PK_QHX_VALID_SMT})
        EXPECT_EQ(doParamTexts(index, value, s), PARAM_STEP_NOT_MINE) << kParamKeyNames[index];
}

// Keywords that choose an integer member from a word.
TEST(ParamTexts, WordChoices) {
    using Member = int batchParamRec::*;
    const struct {
        ParamKeyIndex key;
        const char *value;
        Member member;
        int expected;
        const char *message;
        int level;
    } cases[] = {
        {PK_JOB_GROUP_CLEAN, "all", &batchParamRec::JOB_GROUP_CLEAN, 2, nullptr, 0},
        {PK_JOB_GROUP_CLEAN, "y", &batchParamRec::JOB_GROUP_CLEAN, 1, nullptr, 0},
        {PK_JOB_GROUP_CLEAN, "maybe", &batchParamRec::JOB_GROUP_CLEAN, 0,
         "do_Param: File zjq.params in section Parameters ending at line 40: value <maybe> for the "
         "keyword JOB_GROUP_CLEAN must be Y or N or ALL; parameter ignored",
         LOG_ERR},
        {PK_JOB_DISTRIBUTE_ON_HOST, "PACK", &batchParamRec::JOB_DISTRIBUTE_ON_HOST, 3, nullptr, 0},
        {PK_JOB_DISTRIBUTE_ON_HOST, "Balance", &batchParamRec::JOB_DISTRIBUTE_ON_HOST, 2, nullptr,
         0},
        {PK_JOB_DISTRIBUTE_ON_HOST, "spread", &batchParamRec::JOB_DISTRIBUTE_ON_HOST, 1,
         "value <spread> for keyword JOB_DISTRIBUTE_ON_HOST not recognized. Default value \"any\" "
         "is used",
         LOG_WARNING},
        {PK_LOCAL_MAX_PREEXEC_RETRY_ACTION, "exit", &batchParamRec::LOCAL_MAX_PREEXEC_RETRY_ACTION,
         1, nullptr, 0},
        {PK_LOCAL_MAX_PREEXEC_RETRY_ACTION, "Suspend",
         &batchParamRec::LOCAL_MAX_PREEXEC_RETRY_ACTION, 0, nullptr, 0},
        {PK_LOCAL_MAX_PREEXEC_RETRY_ACTION, "kill", &batchParamRec::LOCAL_MAX_PREEXEC_RETRY_ACTION,
         0,
         "do_Param: File zjq.params in the Parameters section ending at line 40: <kill> action is "
         "not supported for LOCAL_MAX_PREEXEC_RETRY_ACTION. Ignoring...",
         LOG_ERR},
        {PK_SECURE_INFODIR_USER_ACCESS, "y", &batchParamRec::SECURE_INFODIR_USER_ACCESS, 0,
         "SECURE_INFODIR_USER_ACCESS available only to UNIX platforms; ignored", LOG_WARNING},
        {PK_ALLOCATION_PLANNER, "n", &batchParamRec::ALLOCATION_PLANNER, 0, nullptr, 0},
        {PK_ALLOCATION_PLANNER, "Y", &batchParamRec::ALLOCATION_PLANNER, 0,
         "do_Param: File zjq.params in section Parameters ending at line 40: ALLOCATION_PLANNER "
         "available only to UNIX platforms; Ignoring.",
         LOG_WARNING},
        {PK_PREEMPT_JOBTYPE, "EXCLUSIVE foo AFFINITY", &batchParamRec::PREEMPT_JOBTYPE, 5,
         "do_Param: File zjq.params in section Parameters ending at line 40: the value <foo> for "
         "keyword <PREEMPT_JOBTYPE> is not valid.  Value ignored.",
         LOG_ERR},
        {PK_PREEMPT_JOBTYPE, "backfill  exclusive", &batchParamRec::PREEMPT_JOBTYPE, 3, nullptr, 0},
        {PK_PREEMPT_JOBTYPE, "EXCLUSIVEX", &batchParamRec::PREEMPT_JOBTYPE, 0,
         "the value <EXCLUSIVEX> for keyword <PREEMPT_JOBTYPE> is not valid.", LOG_ERR},
    };
    for (const auto &c : cases) {
        TextSection t;
        t.rec.*c.member = 77;
        LogCapture log;
        zjqerrno = 0;
        EXPECT_EQ(t.read(c.key, c.value), PARAM_STEP_NEXT);
        const std::string what = std::string(kParamKeyNames[c.key]) + " = " + c.value;
        EXPECT_EQ(t.rec.*c.member, c.expected) << what;
        expectLog(c.message, c.level, c.message ? 98 : 0, what);
    }
}

// Keywords whose value is kept as a text, checked or rewritten first.
TEST(ParamTexts, TextValues) {
    using Member = char *batchParamRec::*;
    const std::string long1024(1024, 'x');
    const struct {
        ParamKeyIndex key;
        std::string value;
        Member member;
        const char *expected;  // null: the member is null afterwards; "=": the value
        std::string message;
        bool eventStream;
        int level = LOG_ERR;
    } cases[] = {
        {PK_QLK_RESOURCE_MATCHING_CRITERIA, "a b", &batchParamRec::QLK_RESOURCE_MATCHING_CRITERIA,
         "a b", "", false},
        {PK_ENABLE_DIAGNOSE, "\"QUERY\"", &batchParamRec::ENABLE_DIAGNOSE, "query", "", false},
        {PK_ENABLE_DIAGNOSE, "all", &batchParamRec::ENABLE_DIAGNOSE, "before",
         "ENABLE_DIAGNOSE value <all> unrecognizable; ignored", false},
        {PK_GROUP_PEND_JOBS_BY, "user queue", &batchParamRec::GROUP_PEND_JOBS_BY, "user queue", "",
         true},
        {PK_PENDING_TIME_RANKING, "short[1]", &batchParamRec::PENDING_TIME_RANKING, "before",
         "do_Param: File zjq.params in section Parameters ending at line 40: Value of "
         "PENDING_TIME_RANKING will not take effect until ENABLE_EVENT_STREAM is enabled. "
         "Ignoring line.",
         false},
        {PK_PENDING_REASONS_EXCLUDE, std::string(1023, 'x'),
         &batchParamRec::PENDING_REASONS_EXCLUDE, "=", "", true},
        {PK_PENDING_REASONS_EXCLUDE, long1024, &batchParamRec::PENDING_REASONS_EXCLUDE, "before",
         "of <PENDING_REASONS_EXCLUDE> length greater than 1023 characters. Ignored.", true},
        {PK_ALLOW_EVENT_TYPE, "JOB_NEW", &batchParamRec::ALLOW_EVENT_TYPE, "before",
         "Value of ALLOW_EVENT_TYPE will not take effect until ENABLE_EVENT_STREAM is enabled.",
         false},
        {PK_REMOVE_HUNG_JOBS_FOR, "runlimit:host_unavail,wait_time=5",
         &batchParamRec::REMOVE_HUNG_JOBS_FOR_STR, "runlimit:host_unavail,wait_time=5", "", false},
        {PK_REMOVE_HUNG_JOBS_FOR, "all:runlimit", &batchParamRec::REMOVE_HUNG_JOBS_FOR_STR, nullptr,
         "do_Param: File zjq.params in section Parameters ending at line 40: Incorrect syntax for "
         "REMOVE_HUNG_JOBS_FOR value <all:runlimit>. Ignored.",
         false},
        {PK_QKW_RES_RATIO, "1.5 2/clusterA 3/clusterA", &batchParamRec::QKW_RES_RATIO,
         "1.5 2/clusterA", "in QKW_RES_RATIO is duplicate. Ignored.", false, LOG_WARNING},
        {PK_QKW_RES_RATIO, "0.5", &batchParamRec::QKW_RES_RATIO, "before",
         "do_Param: File zjq.params in section Parameters ending line 40: value <0.5> of "
         "QKW_RES_RATIO value error. parameter ignored",
         false},
        {PK_QKW_RES_RATIO, "2/clusterA", &batchParamRec::QKW_RES_RATIO, "before",
         "do_Param: File zjq.params in section Parameters ending line 40: value <2/clusterA> of "
         "QKW_RES_RATIO format error. parameter ignored",
         false},
        {PK_ROUNDUP_DIGITS, "mem[2] swp[3]", &batchParamRec::ROUNDUP_DIGITS, "MEM[2] SWP[3] ", "",
         false},
        {PK_ROUNDUP_DIGITS, "y", &batchParamRec::ROUNDUP_DIGITS, "Y", "", false},
        {PK_ROUNDUP_DIGITS, "n", &batchParamRec::ROUNDUP_DIGITS, "N", "", false},
        {PK_ROUNDUP_DIGITS, "m e m [ 1 0 ]", &batchParamRec::ROUNDUP_DIGITS, "MEM[10] ", "", false},
        {PK_ROUNDUP_DIGITS, "mem[11]", &batchParamRec::ROUNDUP_DIGITS, "N",
         "do_Param: File zjq.params in section Parameters ending at line 40: You specified an "
         "incorrect value <mem[11]> for the keyword ROUNDUP_DIGITS. Valid values are Y|N, "
         "<attribute>[n] where n is a positive integer between 1 and 10. Ignoring.",
         false},
        {PK_ROUNDUP_DIGITS, "mem[0]", &batchParamRec::ROUNDUP_DIGITS, "N",
         "incorrect value <mem[0]>", false},
        {PK_ROUNDUP_DIGITS, "mem[]", &batchParamRec::ROUNDUP_DIGITS, "N", "incorrect value <mem[]>",
         false},
        {PK_ROUNDUP_DIGITS, "mem[100]", &batchParamRec::ROUNDUP_DIGITS, "N",
         "incorrect value <mem[100]>", false},
        {PK_ROUNDUP_DIGITS, "mem[[2]]", &batchParamRec::ROUNDUP_DIGITS, "N",
         "incorrect value <mem[[2]]>", false},
        {PK_ROUNDUP_DIGITS, "mem]2", &batchParamRec::ROUNDUP_DIGITS, "N", "incorrect value <mem]2>",
         false},
        {PK_ROUNDUP_DIGITS, "mem[2", &batchParamRec::ROUNDUP_DIGITS, "N", "incorrect value <mem[2>",
         false},
        {PK_RESCHED_UPON_QHX_SETUP_ERROR, "1-10 ~5", &batchParamRec::RESCHED_UPON_QHX_SETUP_ERROR,
         "1-10 ~5 ", "", false},
        {PK_RESCHED_UPON_QHX_SETUP_ERROR, "3 ~1-5", &batchParamRec::RESCHED_UPON_QHX_SETUP_ERROR,
         nullptr,
         "do_Param: File zjq.params in section Parameters ending at line 40: Configured value "
         "<3 ~1-5> for the keyword REQUEUE_SETUP_QHX_API_ERROR; There are no effective requeue "
         "values configured; feature disabled",
         false},
        {PK_RESCHED_UPON_QHX_SETUP_ERROR, "x", &batchParamRec::RESCHED_UPON_QHX_SETUP_ERROR,
         nullptr,
         "Configured value <x> for the keyword REQUEUE_SETUP_QHX_API_ERROR; Error parsing <x> "
         "expecting a digit or tilde (~); feature disabled",
         false},
        {PK_ATTR_CREATE_USERS, "u1 ug1", &batchParamRec::ATTR_CREATE_USERS, "u1 ug1", "", false},
        {PK_ATTR_CREATE_USERS, "u1 all", &batchParamRec::ATTR_CREATE_USERS, "all", "", false},
        {PK_ATTR_CREATE_USERS, "none", &batchParamRec::ATTR_CREATE_USERS, "none", "", false},
        {PK_ATTR_CREATE_USERS, "u1 u2 u1", &batchParamRec::ATTR_CREATE_USERS, "before",
         "do_Param: File zjq.params in section Parameters ending at line 40: Value <u1> of "
         "<ATTR_CREATE_USERS> is specified multiple times. Ignoring line.",
         false},
        {PK_ATTR_CREATE_USERS, "all all", &batchParamRec::ATTR_CREATE_USERS, "before",
         "Value <all> of <ATTR_CREATE_USERS> is specified multiple times.", false},
        {PK_ATTR_CREATE_USERS, "none u1 u1", &batchParamRec::ATTR_CREATE_USERS, "before",
         "do_Param: File zjq.params in section Parameters ending at line 40: Value <none u1 u1> of "
         "<ATTR_CREATE_USERS> is invalid. Valid syntax is \"none |(users user_groups ...)|(all)\". "
         "Ignoring line.",
         false},
        {PK_ATTR_CREATE_USERS, "all none", &batchParamRec::ATTR_CREATE_USERS, "before",
         "Value <all none> of <ATTR_CREATE_USERS> is invalid.", false},
        {PK_ATTR_CREATE_USERS, "None", &batchParamRec::ATTR_CREATE_USERS, "None", "", false},
        {PK_COMPUTE_UNIT_TYPES, "  enclosure rack!", &batchParamRec::COMPUTE_UNIT_TYPES,
         "enclosure rack!", "", false},
        {PK_COMPUTE_UNIT_TYPES, "a b a", &batchParamRec::COMPUTE_UNIT_TYPES, "before",
         "do_Param: File zjq.params at line 40: You specified a compute unit type name <a> more "
         "than once for the parameter COMPUTE_UNIT_TYPES. Ignoring line.",
         false},
        {PK_COMPUTE_UNIT_TYPES, "a b@c", &batchParamRec::COMPUTE_UNIT_TYPES, "before",
         "do_Param: File zjq.params at line 40: The compute unit name <b@c> is not valid. No "
         "special characters are allowed. Ignoring line.",
         false},
        {PK_COMPUTE_UNIT_TYPES, "a " + std::string(60, 'n'), &batchParamRec::COMPUTE_UNIT_TYPES,
         "before",
         "do_Param: File zjq.params at line 40: compute unit type name <" + std::string(60, 'n') +
             "> is too long; the number of characters must be less than or equal to 59. Ignoring "
             "line.",
         false},
        {PK_COMPUTE_UNIT_TYPES, "a! b!", &batchParamRec::COMPUTE_UNIT_TYPES, "before",
         "do_Param: File zjq.params at line 40: The compute unit name <b!> is not valid. Ignoring "
         "line.",
         false},
    };
    for (const auto &c : cases) {
        TextSection t;
        t.rec.*c.member = strdup("before");
        t.rec.ENABLE_EVENT_STREAM = c.eventStream ? 1 : 0;
        LogCapture log;
        zjqerrno = 0;
        EXPECT_EQ(t.read(c.key, c.value), PARAM_STEP_NEXT);
        const std::string what = std::string(kParamKeyNames[c.key]) + " = " + c.value.substr(0, 80);
        const char *expected =
            c.expected && std::strcmp(c.expected, "=") == 0 ? c.value.c_str() : c.expected;
        if (expected)
            EXPECT_STREQ(str(t.rec.*c.member).c_str(), expected) << what;
        else
            EXPECT_EQ(t.rec.*c.member, nullptr) << what;
        expectLog(c.message.empty() ? nullptr : c.message.c_str(), c.level,
                  c.message.empty() ? 0 : 98, what);
    }
}

TEST(ParamTexts, EventStreamKeywordsWaitForTheStream) {
    for (ParamKeyIndex key :
         {PK_ALLOW_EVENT_TYPE, PK_GROUP_PEND_JOBS_BY, PK_PENDING_REASONS_EXCLUDE,
          PK_PENDING_TIME_RANKING, PK_PENDING_REASONS_TMP_DIR}) {
        TextSection t;
        LogCapture log;
        zjqerrno = 0;
        t.read(key, "/tmp");
        const std::string message = std::string(kPrefix) + "Value of " + kParamKeyNames[key] +
                                    " will not take effect until ENABLE_EVENT_STREAM is enabled. "
                                    "Ignoring line.";
        expectLog(message.c_str(), LOG_ERR, 98, kParamKeyNames[key]);
    }
}

TEST(ParamTexts, AllowEventTypeChecksTheNames) {
    TextSection t;
    t.rec.ENABLE_EVENT_STREAM = 1;
    LogCapture log;
    zjqerrno = 0;
    t.read(PK_ALLOW_EVENT_TYPE, "NO_SUCH_EVENT");
    EXPECT_EQ(t.rec.ALLOW_EVENT_TYPE, nullptr);
    expectLog(
        "do_Param: File zjq.params in section Parameters ending at line 40: Value <NO_SUCH_EVENT> "
        "of <ALLOW_EVENT_TYPE> contains unrecognized event <NO_SUCH_EVENT>. Ignored.",
        LOG_ERR, 98, "ALLOW_EVENT_TYPE");
}

// Keywords whose value is a number, with or without a unit.
TEST(ParamTexts, NumbersWithUnits) {
    using Member = int batchParamRec::*;
    const struct {
        ParamKeyIndex key;
        std::string value;
        Member member;
        int expected;
        const char *message;
    } cases[] = {
        {PK_ATTR_TTL, "2", &batchParamRec::ATTR_TTL, 120, nullptr},
        {PK_ATTR_TTL, "30M", &batchParamRec::ATTR_TTL, 30, nullptr},
        {PK_ATTR_TTL, "100", &batchParamRec::ATTR_TTL, 6000, nullptr},
        {PK_ATTR_TTL, "5m", &batchParamRec::ATTR_TTL, 10,
         "do_Param: File zjq.params in section Parameters ending at line 40: Value <5m> of "
         "<ATTR_TTL> below minimum allowed value. Setting to 10 minutes."},
        {PK_ATTR_TTL, "0", &batchParamRec::ATTR_TTL, 10, "below minimum allowed value."},
        {PK_ATTR_TTL, "200", &batchParamRec::ATTR_TTL, 6000,
         "do_Param: File zjq.params in section Parameters ending at line 40: Value <200> of "
         "<ATTR_TTL> exceeds maximum allowed value, Setting to 100 hours."},
        {PK_ATTR_TTL, "6001m", &batchParamRec::ATTR_TTL, 6000,
         "Value <6001> of <ATTR_TTL> exceeds"},
        // Hours whose minutes pass the 32-bit range still take the maximum.
        {PK_ATTR_TTL, "2147483647", &batchParamRec::ATTR_TTL, 6000,
         "exceeds maximum allowed value"},
        {PK_ATTR_TTL, "-1", &batchParamRec::ATTR_TTL, 77,
         "do_Param: File zjq.params in section Parameters ending at line 40: Value <-1> of "
         "<ATTR_TTL> must be a integer greater than 0. Ignoring."},
        {PK_ATTR_TTL, "1h", &batchParamRec::ATTR_TTL, 77,
         "Value <1h> of <ATTR_TTL> must be a integer"},
        {PK_ATTR_TTL, "m", &batchParamRec::ATTR_TTL, 77,
         "Value <> of <ATTR_TTL> must be a integer"},
        {PK_XMEMBERS_UPDATE_INTERVAL, "5m", &batchParamRec::XMEMBERS_UPDATE_INTERVAL, 5, nullptr},
        {PK_XMEMBERS_UPDATE_INTERVAL, "5 m", &batchParamRec::XMEMBERS_UPDATE_INTERVAL, 5, nullptr},
        {PK_XMEMBERS_UPDATE_INTERVAL, "12", &batchParamRec::XMEMBERS_UPDATE_INTERVAL, 12, nullptr},
        {PK_XMEMBERS_UPDATE_INTERVAL, "0", &batchParamRec::XMEMBERS_UPDATE_INTERVAL, 77,
         "do_Param: File zjq.params in section Parameters ending at line 40: When specifying "
         "hours, the value <0> for <XMEMBERS_UPDATE_INTERVAL> must be a positive integer between "
         "1 and 2147483646. When specifying minutes, the value <0> for <XMEMBERS_UPDATE_INTERVAL> "
         "must be a positive integer between 1 and 2147483646 and specify the 'm' suffix. "
         "Ignored."},
        {PK_XMEMBERS_UPDATE_INTERVAL, "m", &batchParamRec::XMEMBERS_UPDATE_INTERVAL, 77,
         "the value <m> for <XMEMBERS_UPDATE_INTERVAL> must be"},
        {PK_XMEMBERS_UPDATE_INTERVAL, "5h", &batchParamRec::XMEMBERS_UPDATE_INTERVAL, 77,
         "the value <5h> for"},
        {PK_EVALUATE_JOB_DEPENDENCY_TIMEOUT, "10", &batchParamRec::EVALUATE_JOB_DEPENDENCY_TIMEOUT,
         10000, nullptr},
        {PK_EVALUATE_JOB_DEPENDENCY_TIMEOUT, "250ms",
         &batchParamRec::EVALUATE_JOB_DEPENDENCY_TIMEOUT, 250, nullptr},
        {PK_EVALUATE_JOB_DEPENDENCY_TIMEOUT, "1000000",
         &batchParamRec::EVALUATE_JOB_DEPENDENCY_TIMEOUT, 1000000000, nullptr},
        {PK_EVALUATE_JOB_DEPENDENCY_TIMEOUT, "1000001ms",
         &batchParamRec::EVALUATE_JOB_DEPENDENCY_TIMEOUT, 77,
         "do_Param: File zjq.params in section Parameters ending at line 40: "
         "EVALUATE_JOB_DEPENDENCY_TIMEOUT value <1000001> is not an integer between 1 and "
         "1000000; ignored"},
        {PK_EVALUATE_WAIT_CONDITION_TIMEOUT, "0", &batchParamRec::EVALUATE_WAIT_CONDITION_TIMEOUT,
         77,
         "do_Param: File zjq.params in section Parameters ending at line 40: "
         "EVALUATE_WAIT_CONDITION_TIMEOUT value <0> is not an integer between 1 and 1000000; "
         "ignored"},
        {PK_EVALUATE_WAIT_CONDITION_TIMEOUT, "3 ms",
         &batchParamRec::EVALUATE_WAIT_CONDITION_TIMEOUT, 3, nullptr},
    };
    for (const auto &c : cases) {
        TextSection t;
        t.rec.*c.member = 77;
        LogCapture log;
        zjqerrno = 0;
        EXPECT_EQ(t.read(c.key, c.value), PARAM_STEP_NEXT);
        const std::string what = std::string(kParamKeyNames[c.key]) + " = " + c.value;
        EXPECT_EQ(t.rec.*c.member, c.expected) << what;
        expectLog(c.message, LOG_ERR, c.message ? 98 : 0, what);
    }
    // The unit member follows the value's form even when the number is refused.
    TextSection t;
    t.read(PK_XMEMBERS_UPDATE_INTERVAL, "0m");
    EXPECT_EQ(t.rec.XMEMBERS_UPDATE_INTERVAL_UNIT, 1);
    t.read(PK_XMEMBERS_UPDATE_INTERVAL, "3");
    EXPECT_EQ(t.rec.XMEMBERS_UPDATE_INTERVAL_UNIT, 0);
}

TEST(ParamTexts, PlanNeedsThePlanner) {
    {
        TextSection t;
        t.rec.PLAN_DELAY = 55;
        t.rec.ENABLE_RESERVE = 7;
        LogCapture log;
        zjqerrno = 0;
        t.read({{PK_ALLOCATION_PLANNER, "N"}, {PK_PLAN, "y"}});
        EXPECT_EQ(t.rec.ALLOCATION_PLANNER, 0);
        EXPECT_EQ(t.rec.ENABLE_RESERVE, 0);
        EXPECT_EQ(t.rec.PLAN_DELAY, 55);
        expectLog(
            "do_Param: File zjq.params in section Parameters ending at line 40: You specified <y> "
            "for the keyword PLAN, but ALLOCATION_PLANNER is not enabled. Ignoring.",
            LOG_ERR, 98, "PLAN");
    }
    // With a planner on, the value is parsed into the plan members.
    const struct {
        const char *value;
        int reserve, delay, maxJobs;
        const char *message;
    } cases[] = {
        {"delay[10] max_jobs[5]", 1, 10, 5, nullptr},
        {"n", 0, -1, -1, nullptr},
        {"delay[525601]", 0, -1, -1,
         "do_Param: File zjq.params in section Parameters ending at line 40: You specified an "
         "incorrect value <delay[525601]> for the keyword PLAN. Valid values are y|yes|n|no, "
         "delay[n] (minutes) or max_jobs[m] rsched_time[t] (minutes) where n or t is a positive "
         "integer between 0 and 525600, and m is a positive integer between 1 and 2147483647. "
         "Ignoring."},
    };
    for (const auto &c : cases) {
        TextSection t;
        t.rec.ALLOCATION_PLANNER = 1;
        LogCapture log;
        zjqerrno = 0;
        t.read(PK_PLAN, c.value);
        EXPECT_EQ(t.rec.ENABLE_RESERVE, c.reserve) << c.value;
        EXPECT_EQ(t.rec.PLAN_DELAY, c.delay) << c.value;
        EXPECT_EQ(t.rec.PLAN_MAX_JOBS, c.maxJobs) << c.value;
        expectLog(c.message, LOG_ERR, c.message ? 98 : 0, c.value);
    }
}

TEST(ParamTexts, EstimatedRuntimeHostSpec) {
    const struct {
        const char *value;
        const char *defaultHostSpec;
        int absRunlimit;
        int seconds;
        const char *hostSpec;
        int pending;
        const char *message;
        int level;
        int error;
    } cases[] = {
        {"90", "modelA", 0, 5400, "modelA", 0,
         "do_Param: File zjq.params in section Parameters ending at line 40: The value <90> for "
         "ESTIMATED_RUNTIME does not specify a hostspec. Using the value <modelA> configured for "
         "DEFAULT_HOST_SPEC.",
         LOG_INFO, 0},
        {"90", nullptr, 0, 5400, nullptr, 1, nullptr, 0, 0},
        {"90", "modelA", 1, 5400, nullptr, 0, nullptr, 0, 0},
        {"1:30/hostA", "modelA", 0, 5400, "hostA", 0, nullptr, 0, 0},
        {"1:x", "modelA", 0, -1, nullptr, 0,
         "You specified <1:x> for the keyword ESTIMATED_RUNTIME", LOG_ERR, 98},
    };
    for (const auto &c : cases) {
        TextSection t;
        t.rec.DEFAULT_HOST_SPEC = c.defaultHostSpec ? strdup(c.defaultHostSpec) : nullptr;
        t.rec.ABS_RUNLIMIT = c.absRunlimit;
        estRuntimeHostSpecPending = 0;
        LogCapture log;
        zjqerrno = 0;
        t.read(PK_ESTIMATED_RUNTIME, c.value);
        EXPECT_EQ(t.rec.ESTIMATED_RUNTIME, c.seconds) << c.value;
        if (c.hostSpec)
            EXPECT_STREQ(str(t.rec.HOSTSPEC_ESTIMATED_RUNTIME).c_str(), c.hostSpec) << c.value;
        else
            EXPECT_EQ(t.rec.HOSTSPEC_ESTIMATED_RUNTIME, nullptr) << c.value;
        EXPECT_EQ(estRuntimeHostSpecPending, c.pending) << c.value;
        expectLog(c.message, c.level, c.error, c.value);
    }
    // A refused value also drops a host spec held from before.
    TextSection t;
    t.rec.HOSTSPEC_ESTIMATED_RUNTIME = strdup("hostA");
    t.read(PK_ESTIMATED_RUNTIME, "10/hostB");
    EXPECT_EQ(t.rec.ESTIMATED_RUNTIME, -1);
    EXPECT_EQ(t.rec.HOSTSPEC_ESTIMATED_RUNTIME, nullptr);
    estRuntimeHostSpecPending = 0;
}

TEST(ParamTexts, KillJobsOverRunlimit) {
    TextSection t;
    t.read(PK_KILL_JOBS_OVER_RUNLIMIT, "60:5");
    EXPECT_EQ(t.rec.KILL_JOBS_OVER_RUNLIMIT_INTERVAL, 60);
    EXPECT_EQ(t.rec.KILL_JOBS_OVER_RUNLIMIT_WAITTIME, 5);
    LogCapture log;
    zjqerrno = 0;
    t.read(PK_KILL_JOBS_OVER_RUNLIMIT, "29");
    EXPECT_EQ(t.rec.KILL_JOBS_OVER_RUNLIMIT_INTERVAL, -1);
    EXPECT_EQ(t.rec.KILL_JOBS_OVER_RUNLIMIT_WAITTIME, -1);
    EXPECT_TRUE(LogCapture::saw(std::string(kPrefix) +
                                "Failed to parse KILL_JOBS_OVER_RUNLIMIT=29. Ignoring."));
    EXPECT_EQ(zjqerrno, 98);
}

TEST(ParamTexts, DefaultResreqOrderIsTheLibrarysText) {
    TextSection t;
    char *recordText = t.rec.DEFAULT_RESREQ_ORDER;
    t.read(PK_DEFAULT_RESREQ_ORDER, "  r1m:pg  ");
    EXPECT_STREQ(str(defaultResReqOrder).c_str(), "r1m:pg");
    EXPECT_EQ(t.rec.DEFAULT_RESREQ_ORDER, recordText) << "the record is not touched";
    // Blanks only: no text, and the keywords after it are still read.
    EXPECT_EQ(t.read({{PK_DEFAULT_RESREQ_ORDER, "   "}, {PK_ROUNDUP_DIGITS, "y"}}),
              PARAM_STEP_NEXT);
    EXPECT_EQ(defaultResReqOrder, nullptr);
    EXPECT_STREQ(str(t.rec.ROUNDUP_DIGITS).c_str(), "Y");
}

TEST(ParamTexts, PreExecExitValuesShareOneMember) {
    TextSection t;
    LogCapture log;
    zjqerrno = 0;
    t.read({{PK_PREEXEC_EXCLUDE_EXIT_VALUES, "3"}, {PK_PREEXEC_EXCLUDE_HOST_EXIT_VALUES, "8"}});
    ASSERT_NE(t.rec.PREEXEC_EXCLUDE_HOST_EXIT_VALUES, nullptr);
    EXPECT_NE(std::strstr(t.rec.PREEXEC_EXCLUDE_HOST_EXIT_VALUES, "8"), nullptr);
    EXPECT_EQ(std::strstr(t.rec.PREEXEC_EXCLUDE_HOST_EXIT_VALUES, "3"), nullptr);
    EXPECT_EQ(zjqerrno, 0);
}

TEST(ParamTexts, RelaxDispatchOrderAndObsoleteKeyword) {
    TextSection t;
    t.read(PK_RELAX_JOB_DISPATCH_ORDER, "Y");
    EXPECT_EQ(t.rec.RELAX_JOB_DISPATCH_ORDER, 2);
    EXPECT_EQ(t.rec.MIN_ALLOC_REUSE_TIME, -1);
    LogCapture log;
    zjqerrno = 0;
    t.read(PK_RESIZABLE_JOBS_CMPND_RESREQ, "y");
    EXPECT_FALSE(LogCapture::lines().empty());
    EXPECT_TRUE(LogCapture::saw("RESIZABLE_JOBS_CMPND_RESREQ"));
    EXPECT_EQ(zjqerrno, 98);
}

TEST(ParamTexts, PowerCommands) {
    const struct {
        ParamKeyIndex key;
        const char *value;
        int largeMode;
        const char *expected;
        const char *message;
    } cases[] = {
        {PK_POWER_SUSPEND_CMD, "\"/bin/suspend -f\"", 0, "/bin/suspend -f", nullptr},
        {PK_POWER_RESUME_CMD, " /bin/resume ", 0, "/bin/resume", nullptr},
        {PK_POWER_RESET_CMD, "\"\"", 0, nullptr,
         "do_Param: File zjq.params in section Parameters ending at line 40: POWER_RESET_CMD is "
         "empty; ignored"},
        {PK_POWER_SUSPEND_CMD, "/bin/suspend", 1, "before",
         "do_Param: File zjq.params in section Parameters ending at line 40: Value </bin/suspend> "
         "of POWER_SUSPEND_CMD Cannot be defined in ZQV/QKW mode; ignored"},
        {PK_POWER_RESUME_CMD, "/bin/resume", 2, "before", "Cannot be defined in ZQV/QKW mode"},
    };
    for (const auto &c : cases) {
        TextSection t;
        char **member = c.key == PK_POWER_SUSPEND_CMD  ? &t.rec.POWER_SUSPEND_CMD
                        : c.key == PK_POWER_RESUME_CMD ? &t.rec.POWER_RESUME_CMD
                                                       : &t.rec.POWER_RESET_CMD;
        *member = strdup("before");
        const int mode1 = isLargeClusterMode(), mode2 = isLargeClusterMode2();
        if (c.largeMode == 1)
            setLargeClusterMode(1);
        if (c.largeMode == 2)
            setLargeClusterMode2(1);
        LogCapture log;
        zjqerrno = 0;
        t.read(c.key, c.value);
        setLargeClusterMode(mode1);
        setLargeClusterMode2(mode2);
        if (c.expected)
            EXPECT_STREQ(str(*member).c_str(), c.expected) << c.value;
        else
            EXPECT_EQ(*member, nullptr) << c.value;
        expectLog(c.message, LOG_ERR, c.message ? 98 : 0, c.value);
    }
}

// Keywords that name directories and files, against a private directory.
class ParamPaths : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/param_texts_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        file_ = dir_ + "/zjq.threshold";
        std::ofstream(file_) << "x\n";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_, file_;
};

TEST_F(ParamPaths, DirectoriesAndFiles) {
    using Member = char *batchParamRec::*;
    const std::string missing = dir_ + "/missing";
    const struct {
        ParamKeyIndex key;
        std::string value;
        Member member;
        const char *expected;  // null: the member is null afterwards; "=": the value
        std::string message;
    } cases[] = {
        {PK_PENDING_REASONS_TMP_DIR, dir_, &batchParamRec::PENDING_REASONS_TMP_DIR, "=", ""},
        {PK_PENDING_REASONS_TMP_DIR, file_, &batchParamRec::PENDING_REASONS_TMP_DIR, "before",
         kPrefix + ("Value <" + file_) +
             "> of PENDING_REASONS_TMP_DIR is not a directory; ignoring line. Default location "
             "(%TEMP%) is used"},
        {PK_PENDING_REASONS_TMP_DIR, missing, &batchParamRec::PENDING_REASONS_TMP_DIR, "before",
         "is not a directory; ignoring line. Default location (%TEMP%) is used"},
        {PK_DIAGNOSE_LOGDIR, dir_, &batchParamRec::DIAGNOSE_LOGDIR, "=", ""},
        {PK_DIAGNOSE_LOGDIR, missing, &batchParamRec::DIAGNOSE_LOGDIR, nullptr,
         kPrefix + ("Value <" + missing) + "> of DIAGNOSE_LOGDIR not valid; ignored"},
        {PK_DEFAULT_JOB_CWD, "relative/dir", &batchParamRec::DEFAULT_JOB_CWD, "relative/dir", ""},
        {PK_DEFAULT_JOB_CWD, "rel|D:\\w", &batchParamRec::DEFAULT_JOB_CWD, nullptr,
         "do_Param: DEFAULT_JOB_CWD is not valid, ignored"},
        {PK_DEFAULT_JOB_OUTDIR, " \"/out/%J\" ", &batchParamRec::DEFAULT_JOB_OUTDIR, "/out/%J", ""},
        {PK_DEFAULT_JOB_OUTDIR, "\"rel|D:\\w\"", &batchParamRec::DEFAULT_JOB_OUTDIR, nullptr,
         "do_Param: DEFAULT_JOB_OUTDIR is not valid, ignored"},
        {PK_PERFORMANCE_THRESHOLD_FILE, file_, &batchParamRec::PERFORMANCE_THRESHOLD_FILE, "=", ""},
        {PK_PERFORMANCE_THRESHOLD_FILE, "zjq.threshold", &batchParamRec::PERFORMANCE_THRESHOLD_FILE,
         nullptr,
         "do_Param: File zjq.params in Parameters section ending at line 40: "
         "PERFORMANCE_THRESHOLD_FILE <zjq.threshold> must be an absolute file path."},
        {PK_PERFORMANCE_THRESHOLD_FILE, missing, &batchParamRec::PERFORMANCE_THRESHOLD_FILE,
         nullptr,
         kPrefix + ("The path <" + missing) +
             "> to PERFORMANCE_THRESHOLD_FILE does not exist or has no read permission; Ignored. "
             "Default performance threshold file location used: "
             "$ZQV_ENVDIR/zjqwork/cluster_name/configdir/zjq.threshold."},
        {PK_PERFORMANCE_THRESHOLD_FILE, dir_, &batchParamRec::PERFORMANCE_THRESHOLD_FILE, nullptr,
         kPrefix + ("PERFORMANCE_THRESHOLD_FILE <" + dir_) +
             "> is not a full file path; Ignored. Default performance threshold file location "
             "used: $ZQV_ENVDIR/zjqwork/cluster_name/configdir/zjq.threshold."},
    };
    for (const auto &c : cases) {
        TextSection t;
        t.rec.ENABLE_EVENT_STREAM = 1;
        t.rec.*c.member = strdup("before");
        LogCapture log;
        zjqerrno = 0;
        t.read(c.key, c.value);
        const std::string what = std::string(kParamKeyNames[c.key]) + " = " + c.value;
        const char *expected =
            c.expected && std::strcmp(c.expected, "=") == 0 ? c.value.c_str() : c.expected;
        if (expected)
            EXPECT_STREQ(str(t.rec.*c.member).c_str(), expected) << what;
        else
            EXPECT_EQ(t.rec.*c.member, nullptr) << what;
        expectLog(c.message.empty() ? nullptr : c.message.c_str(), LOG_ERR,
                  c.message.empty() ? 0 : 98, what);
    }
}

TEST_F(ParamPaths, UnwritableTmpDirIsRefused) {
    const std::string locked = dir_ + "/locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
    if (access(locked.c_str(), W_OK) == 0)
        GTEST_SKIP() << "this user may write to any directory";
    TextSection t;
    t.rec.ENABLE_EVENT_STREAM = 1;
    LogCapture log;
    zjqerrno = 0;
    t.read(PK_PENDING_REASONS_TMP_DIR, locked);
    EXPECT_EQ(t.rec.PENDING_REASONS_TMP_DIR, nullptr);
    expectLog((kPrefix + ("PENDING_REASONS_TMP_DIR <" + locked) +
               "> is not accessible; ignoring line. Default location (%TEMP%) is used")
                  .c_str(),
              LOG_ERR, 98, locked);
}

}  // namespace
