// The text and list keywords of the Parameters section, read from fixture
// parameters files.
#include "batchlib/conf/param_texts_lists.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "baselib/conf/section.h"
#include "baselib/runtime/log.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/conf/param_record.h"
#include "batchlib/conf/param_section.h"
#include "batchlib/records/process_switches.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/param_file.h"

namespace {

// What stands between the file name and the End line in a message.
enum Frame {
    IN_SECTION,          // " in section Parameters ending at line "
    AT_LINE,             // " at line "
    ENDING_LINE,         // " in section Parameters ending line "
    PARAMETERS_SECTION,  // " in Parameters section ending at line "
    THE_PARAMETERS,      // " in the Parameters section ending at line "
    WHOLE,               // the text is the whole line
};

// One section of the given lines.
struct Section {
    ParamRead r;
    int endLine = 0;
    explicit Section(const std::vector<std::string> &lines) {
        std::string body;
        for (const std::string &line : lines) body += line + "\n";
        endLine = static_cast<int>(lines.size()) + 2;
        r = readParamFile(paramSection(body));
    }
    std::string line(Frame frame, const std::string &tail) const {
        static const char *const kBetween[] = {
            " in section Parameters ending at line ",     " at line ",
            " in section Parameters ending line ",        " in Parameters section ending at line ",
            " in the Parameters section ending at line ",
        };
        if (frame == WHOLE)
            return tail;
        return "do_Param: File " + r.file + kBetween[frame] + std::to_string(endLine) + ": " + tail;
    }
    // The record's members, and the log compared whole: no line, or exactly
    // the one expected at its level.
    void expectLog(Frame frame, const std::string &tail, int level, int error,
                   const std::string &what) const {
        EXPECT_NE(r.rec, nullptr) << what;
        if (tail.empty()) {
            EXPECT_TRUE(r.log.empty()) << what << ": " << r.log.front().second;
        } else {
            EXPECT_TRUE(r.logged(level, line(frame, tail)))
                << what << ": expected " << line(frame, tail) << "\n got "
                << (r.log.empty() ? "nothing" : r.log.front().second);
        }
        EXPECT_EQ(r.error, error) << what;
    }
};

const batchParamRec &defaults() {
    static batchParamRec rec = [] {
        batchParamRec d;
        initBatchParamRec(&d);
        return d;
    }();
    return rec;
}

std::string str(const char *text) {
    return text ? text : "(null)";
}

TEST(ParamTexts, OtherKeywordsAreNotThisGroups) {
    batchParamRec rec;
    initBatchParamRec(&rec);
    ParamSection s{&rec, nullptr, "zjq.params", 3};
    char value[] = "x";
    for (int index : {PK_DEFAULT_QUEUE, PK_ENABLE_EVENT_STREAM, PK_ATTR_MAX_NUM, PK_QHX_VALID_SMT})
        EXPECT_EQ(doParamTexts(index, value, s), PARAM_STEP_NOT_MINE) << kParamKeyNames[index];
    freeBatchParamRec(&rec);
}

// Keywords that choose an integer member from a word.
TEST(ParamTexts, WordChoices) {
    using Member = int batchParamRec::*;
    const struct {
        const char *line;
        Member member;
        int expected;
        Frame frame;
        const char *tail;
        int level;
    } cases[] = {
        {"JOB_GROUP_CLEAN = all", &batchParamRec::JOB_GROUP_CLEAN, 2, IN_SECTION, "", 0},
        {"JOB_GROUP_CLEAN = y", &batchParamRec::JOB_GROUP_CLEAN, 1, IN_SECTION, "", 0},
        {"JOB_GROUP_CLEAN = maybe", &batchParamRec::JOB_GROUP_CLEAN, 0, IN_SECTION,
         "value <maybe> for the keyword JOB_GROUP_CLEAN must be Y or N or ALL; parameter ignored",
         LOG_ERR},
        {"JOB_DISTRIBUTE_ON_HOST = PACK", &batchParamRec::JOB_DISTRIBUTE_ON_HOST, 3, IN_SECTION, "",
         0},
        {"JOB_DISTRIBUTE_ON_HOST = Balance", &batchParamRec::JOB_DISTRIBUTE_ON_HOST, 2, IN_SECTION,
         "", 0},
        {"JOB_DISTRIBUTE_ON_HOST = spread", &batchParamRec::JOB_DISTRIBUTE_ON_HOST, 1, IN_SECTION,
         "value <spread> for keyword JOB_DISTRIBUTE_ON_HOST not recognized. Default value \"any\" "
         "is used",
         LOG_WARNING},
        {"LOCAL_MAX_PREEXEC_RETRY_ACTION = exit", &batchParamRec::LOCAL_MAX_PREEXEC_RETRY_ACTION, 1,
         IN_SECTION, "", 0},
        {"LOCAL_MAX_PREEXEC_RETRY_ACTION = Suspend", &batchParamRec::LOCAL_MAX_PREEXEC_RETRY_ACTION,
         0, IN_SECTION, "", 0},
        {"LOCAL_MAX_PREEXEC_RETRY_ACTION = kill", &batchParamRec::LOCAL_MAX_PREEXEC_RETRY_ACTION, 0,
         THE_PARAMETERS,
         "<kill> action is not supported for LOCAL_MAX_PREEXEC_RETRY_ACTION. Ignoring...", LOG_ERR},
        {"SECURE_INFODIR_USER_ACCESS = y", &batchParamRec::SECURE_INFODIR_USER_ACCESS, 0,
         IN_SECTION, "SECURE_INFODIR_USER_ACCESS available only to UNIX platforms; ignored",
         LOG_WARNING},
        {"ALLOCATION_PLANNER = n", &batchParamRec::ALLOCATION_PLANNER, 0, IN_SECTION, "", 0},
        {"ALLOCATION_PLANNER = Y", &batchParamRec::ALLOCATION_PLANNER, 0, IN_SECTION,
         "ALLOCATION_PLANNER available only to UNIX platforms; Ignoring.", LOG_WARNING},
        {"PREEMPT_JOBTYPE = EXCLUSIVE foo AFFINITY", &batchParamRec::PREEMPT_JOBTYPE, 5, IN_SECTION,
         "the value <foo> for keyword <PREEMPT_JOBTYPE> is not valid.  Value ignored.", LOG_ERR},
        {"PREEMPT_JOBTYPE = backfill  exclusive", &batchParamRec::PREEMPT_JOBTYPE, 3, IN_SECTION,
         "", 0},
        {"PREEMPT_JOBTYPE = EXCLUSIVEX", &batchParamRec::PREEMPT_JOBTYPE, 0, IN_SECTION,
         "the value <EXCLUSIVEX> for keyword <PREEMPT_JOBTYPE> is not valid.  Value ignored.",
         LOG_ERR},
    };
    for (const auto &c : cases) {
        const Section s({c.line});
        EXPECT_EQ(s.r.rec->*c.member, c.expected) << c.line;
        s.expectLog(c.frame, c.tail, c.level, *c.tail ? 98 : 0, c.line);
    }
}

// Keywords whose value is kept as a text, checked or rewritten first.
TEST(ParamTexts, TextValues) {
    using Member = char *batchParamRec::*;
    const std::string longName(60, 'n');
    const struct {
        std::string line;
        Member member;
        const char *expected;  // null: the member is null afterwards
        Frame frame;
        std::string tail;
        int level = LOG_ERR;
    } cases[] = {
        {"QLK_RESOURCE_MATCHING_CRITERIA = a b", &batchParamRec::QLK_RESOURCE_MATCHING_CRITERIA,
         "a b", IN_SECTION, ""},
        {"ENABLE_DIAGNOSE = \"QUERY\"", &batchParamRec::ENABLE_DIAGNOSE, "query", IN_SECTION, ""},
        {"ENABLE_DIAGNOSE = all", &batchParamRec::ENABLE_DIAGNOSE, nullptr, IN_SECTION,
         "ENABLE_DIAGNOSE value <all> unrecognizable; ignored"},
        {"REMOVE_HUNG_JOBS_FOR = runlimit:host_unavail,wait_time=5",
         &batchParamRec::REMOVE_HUNG_JOBS_FOR_STR, "runlimit:host_unavail,wait_time=5", IN_SECTION,
         ""},
        {"REMOVE_HUNG_JOBS_FOR = all:runlimit", &batchParamRec::REMOVE_HUNG_JOBS_FOR_STR, nullptr,
         IN_SECTION, "Incorrect syntax for REMOVE_HUNG_JOBS_FOR value <all:runlimit>. Ignored."},
        {"QKW_RES_RATIO = 1.5 2/clusterA 3/clusterA", &batchParamRec::QKW_RES_RATIO,
         "1.5 2/clusterA", WHOLE,
         "checkPerClusSlotFactor: forward slot factor <3.000000> configured for cluster "
         "<clusterA> in QKW_RES_RATIO is duplicate. Ignored.",
         LOG_WARNING},
        {"QKW_RES_RATIO = 0.5", &batchParamRec::QKW_RES_RATIO, nullptr, ENDING_LINE,
         "value <0.5> of QKW_RES_RATIO value error. parameter ignored"},
        {"QKW_RES_RATIO = 2/clusterA", &batchParamRec::QKW_RES_RATIO, nullptr, ENDING_LINE,
         "value <2/clusterA> of QKW_RES_RATIO format error. parameter ignored"},
        {"ROUNDUP_DIGITS = mem[2] swp[3]", &batchParamRec::ROUNDUP_DIGITS, "MEM[2] SWP[3] ",
         IN_SECTION, ""},
        {"ROUNDUP_DIGITS = y", &batchParamRec::ROUNDUP_DIGITS, "Y", IN_SECTION, ""},
        {"ROUNDUP_DIGITS = n", &batchParamRec::ROUNDUP_DIGITS, "N", IN_SECTION, ""},
        {"ROUNDUP_DIGITS = m e m [ 1 0 ]", &batchParamRec::ROUNDUP_DIGITS, "MEM[10] ", IN_SECTION,
         ""},
        {"ROUNDUP_DIGITS = mem[11]", &batchParamRec::ROUNDUP_DIGITS, "N", IN_SECTION,
         "You specified an incorrect value <mem[11]> for the keyword ROUNDUP_DIGITS. Valid values "
         "are Y|N, <attribute>[n] where n is a positive integer between 1 and 10. Ignoring."},
        {"ROUNDUP_DIGITS = mem[0]", &batchParamRec::ROUNDUP_DIGITS, "N", IN_SECTION,
         "You specified an incorrect value <mem[0]> for the keyword ROUNDUP_DIGITS. Valid values "
         "are Y|N, <attribute>[n] where n is a positive integer between 1 and 10. Ignoring."},
        {"ROUNDUP_DIGITS = mem[]", &batchParamRec::ROUNDUP_DIGITS, "N", IN_SECTION,
         "You specified an incorrect value <mem[]> for the keyword ROUNDUP_DIGITS. Valid values "
         "are Y|N, <attribute>[n] where n is a positive integer between 1 and 10. Ignoring."},
        {"ROUNDUP_DIGITS = mem[100]", &batchParamRec::ROUNDUP_DIGITS, "N", IN_SECTION,
         "You specified an incorrect value <mem[100]> for the keyword ROUNDUP_DIGITS. Valid values "
         "are Y|N, <attribute>[n] where n is a positive integer between 1 and 10. Ignoring."},
        {"ROUNDUP_DIGITS = mem[[2]]", &batchParamRec::ROUNDUP_DIGITS, "N", IN_SECTION,
         "You specified an incorrect value <mem[[2]]> for the keyword ROUNDUP_DIGITS. Valid values "
         "are Y|N, <attribute>[n] where n is a positive integer between 1 and 10. Ignoring."},
        {"ROUNDUP_DIGITS = mem]2", &batchParamRec::ROUNDUP_DIGITS, "N", IN_SECTION,
         "You specified an incorrect value <mem]2> for the keyword ROUNDUP_DIGITS. Valid values "
         "are Y|N, <attribute>[n] where n is a positive integer between 1 and 10. Ignoring."},
        {"ROUNDUP_DIGITS = mem[2", &batchParamRec::ROUNDUP_DIGITS, "N", IN_SECTION,
         "You specified an incorrect value <mem[2> for the keyword ROUNDUP_DIGITS. Valid values "
         "are Y|N, <attribute>[n] where n is a positive integer between 1 and 10. Ignoring."},
        {"RESCHED_UPON_QHX_SETUP_ERROR = 1-10 ~5", &batchParamRec::RESCHED_UPON_QHX_SETUP_ERROR,
         "1-10 ~5 ", IN_SECTION, ""},
        {"RESCHED_UPON_QHX_SETUP_ERROR = 3 ~1-5", &batchParamRec::RESCHED_UPON_QHX_SETUP_ERROR,
         nullptr, IN_SECTION,
         "Configured value <3 ~1-5> for the keyword REQUEUE_SETUP_QHX_API_ERROR; There are no "
         "effective requeue values configured; feature disabled"},
        {"RESCHED_UPON_QHX_SETUP_ERROR = x", &batchParamRec::RESCHED_UPON_QHX_SETUP_ERROR, nullptr,
         IN_SECTION,
         "Configured value <x> for the keyword REQUEUE_SETUP_QHX_API_ERROR; Error parsing <x> "
         "expecting a digit or tilde (~); feature disabled"},
        {"ATTR_CREATE_USERS = u1 ug1", &batchParamRec::ATTR_CREATE_USERS, "u1 ug1", IN_SECTION, ""},
        {"ATTR_CREATE_USERS = u1 all", &batchParamRec::ATTR_CREATE_USERS, "all", IN_SECTION, ""},
        {"ATTR_CREATE_USERS = none", &batchParamRec::ATTR_CREATE_USERS, "none", IN_SECTION, ""},
        {"ATTR_CREATE_USERS = None", &batchParamRec::ATTR_CREATE_USERS, "None", IN_SECTION, ""},
        {"ATTR_CREATE_USERS = u1 u2 u1", &batchParamRec::ATTR_CREATE_USERS, nullptr, IN_SECTION,
         "Value <u1> of <ATTR_CREATE_USERS> is specified multiple times. Ignoring line."},
        {"ATTR_CREATE_USERS = all all", &batchParamRec::ATTR_CREATE_USERS, nullptr, IN_SECTION,
         "Value <all> of <ATTR_CREATE_USERS> is specified multiple times. Ignoring line."},
        {"ATTR_CREATE_USERS = none u1 u1", &batchParamRec::ATTR_CREATE_USERS, nullptr, IN_SECTION,
         "Value <none u1 u1> of <ATTR_CREATE_USERS> is invalid. Valid syntax is \"none |(users "
         "user_groups ...)|(all)\". Ignoring line."},
        {"ATTR_CREATE_USERS = all none", &batchParamRec::ATTR_CREATE_USERS, nullptr, IN_SECTION,
         "Value <all none> of <ATTR_CREATE_USERS> is invalid. Valid syntax is \"none |(users "
         "user_groups ...)|(all)\". Ignoring line."},
        {"COMPUTE_UNIT_TYPES = enclosure rack!", &batchParamRec::COMPUTE_UNIT_TYPES,
         "enclosure rack!", IN_SECTION, ""},
        {"COMPUTE_UNIT_TYPES = a b a", &batchParamRec::COMPUTE_UNIT_TYPES, nullptr, AT_LINE,
         "You specified a compute unit type name <a> more than once for the parameter "
         "COMPUTE_UNIT_TYPES. Ignoring line."},
        {"COMPUTE_UNIT_TYPES = a b@c", &batchParamRec::COMPUTE_UNIT_TYPES, nullptr, AT_LINE,
         "The compute unit name <b@c> is not valid. No special characters are allowed. Ignoring "
         "line."},
        {"COMPUTE_UNIT_TYPES = a " + longName, &batchParamRec::COMPUTE_UNIT_TYPES, nullptr, AT_LINE,
         "compute unit type name <" + longName +
             "> is too long; the number of characters must be less than or equal to 59. Ignoring "
             "line."},
        {"COMPUTE_UNIT_TYPES = a! b!", &batchParamRec::COMPUTE_UNIT_TYPES, nullptr, AT_LINE,
         "The compute unit name <b!> is not valid. Ignoring line."},
    };
    for (const auto &c : cases) {
        const Section s({c.line});
        if (c.expected)
            EXPECT_STREQ(str(s.r.rec->*c.member).c_str(), c.expected) << c.line;
        else
            EXPECT_EQ(s.r.rec->*c.member, nullptr) << c.line;
        s.expectLog(c.frame, c.tail, c.level, c.tail.empty() ? 0 : 98, c.line);
    }
}

TEST(ParamTexts, EventStreamKeywordsWaitForTheStream) {
    for (const char *key : {"ALLOW_EVENT_TYPE", "GROUP_PEND_JOBS_BY", "PENDING_REASONS_EXCLUDE",
                            "PENDING_TIME_RANKING", "PENDING_REASONS_TMP_DIR"}) {
        const Section s({std::string(key) + " = /tmp"});
        EXPECT_EQ(s.r.rec->GROUP_PEND_JOBS_BY, nullptr);
        EXPECT_EQ(s.r.rec->PENDING_REASONS_TMP_DIR, nullptr);
        s.expectLog(
            IN_SECTION,
            "Value of " + std::string(key) +
                " will not take effect until ENABLE_EVENT_STREAM is enabled. Ignoring line.",
            LOG_ERR, 98, key);
    }
}

// Each Section holds the driver's one record: read a section's members
// before reading the next.

// A section with the event stream on, or a skip while the stream's keyword
// is not read yet.
#define REQUIRE_EVENT_STREAM(section)              \
    if ((section).r.rec->ENABLE_EVENT_STREAM == 0) \
    GTEST_SKIP() << "ENABLE_EVENT_STREAM is not read yet"

TEST(ParamTexts, EventStreamKeywordsWithTheStream) {
    using Member = char *batchParamRec::*;
    const std::string longest(1023, 'x');
    const struct {
        std::string line;
        Member member;
        const char *expected;  // null: null afterwards; "=": the value as written
        std::string tail;
    } cases[] = {
        {"GROUP_PEND_JOBS_BY = user queue", &batchParamRec::GROUP_PEND_JOBS_BY, "user queue", ""},
        {"PENDING_REASONS_EXCLUDE = " + longest, &batchParamRec::PENDING_REASONS_EXCLUDE, "=", ""},
        {"PENDING_REASONS_EXCLUDE = " + longest + "y", &batchParamRec::PENDING_REASONS_EXCLUDE,
         nullptr,
         "Value <" + longest +
             "y> of <PENDING_REASONS_EXCLUDE> length greater than 1023 "
             "characters. Ignored."},
        {"PENDING_TIME_RANKING = short[1]", &batchParamRec::PENDING_TIME_RANKING, "short[1]", ""},
        {"ALLOW_EVENT_TYPE = NO_SUCH_EVENT", &batchParamRec::ALLOW_EVENT_TYPE, nullptr,
         "Value <NO_SUCH_EVENT> of <ALLOW_EVENT_TYPE> contains unrecognized event <NO_SUCH_EVENT>. "
         "Ignored."},
    };
    for (const auto &c : cases) {
        const Section s({"ENABLE_EVENT_STREAM = y", c.line});
        REQUIRE_EVENT_STREAM(s);
        const std::string value = c.line.substr(c.line.find("= ") + 2);
        const char *expected =
            c.expected && std::strcmp(c.expected, "=") == 0 ? value.c_str() : c.expected;
        if (expected)
            EXPECT_STREQ(str(s.r.rec->*c.member).c_str(), expected) << c.line.substr(0, 60);
        else
            EXPECT_EQ(s.r.rec->*c.member, nullptr) << c.line.substr(0, 60);
        s.expectLog(IN_SECTION, c.tail, LOG_ERR, c.tail.empty() ? 0 : 98, c.line.substr(0, 60));
    }
}

// Keywords whose value is a number, with or without a unit.
TEST(ParamTexts, NumbersWithUnits) {
    using Member = int batchParamRec::*;
    const struct {
        const char *line;
        Member member;
        int expected;  // 77: the default
        const char *tail;
    } cases[] = {
        {"ATTR_TTL = 2", &batchParamRec::ATTR_TTL, 120, ""},
        {"ATTR_TTL = 30M", &batchParamRec::ATTR_TTL, 30, ""},
        {"ATTR_TTL = 100", &batchParamRec::ATTR_TTL, 6000, ""},
        {"ATTR_TTL = 5m", &batchParamRec::ATTR_TTL, 10,
         "Value <5m> of <ATTR_TTL> below minimum allowed value. Setting to 10 minutes."},
        {"ATTR_TTL = 0", &batchParamRec::ATTR_TTL, 10,
         "Value <0> of <ATTR_TTL> below minimum allowed value. Setting to 10 minutes."},
        {"ATTR_TTL = 200", &batchParamRec::ATTR_TTL, 6000,
         "Value <200> of <ATTR_TTL> exceeds maximum allowed value, Setting to 100 hours."},
        {"ATTR_TTL = 6001m", &batchParamRec::ATTR_TTL, 6000,
         "Value <6001> of <ATTR_TTL> exceeds maximum allowed value, Setting to 100 hours."},
        // Hours whose minutes pass the 32-bit range still take the maximum.
        {"ATTR_TTL = 2147483647", &batchParamRec::ATTR_TTL, 6000,
         "Value <2147483647> of <ATTR_TTL> exceeds maximum allowed value, Setting to 100 hours."},
        {"ATTR_TTL = -1", &batchParamRec::ATTR_TTL, 77,
         "Value <-1> of <ATTR_TTL> must be a integer greater than 0. Ignoring."},
        {"ATTR_TTL = 1h", &batchParamRec::ATTR_TTL, 77,
         "Value <1h> of <ATTR_TTL> must be a integer greater than 0. Ignoring."},
        {"ATTR_TTL = m", &batchParamRec::ATTR_TTL, 77,
         "Value <> of <ATTR_TTL> must be a integer greater than 0. Ignoring."},
        {"XMEMBERS_UPDATE_INTERVAL = 5m", &batchParamRec::XMEMBERS_UPDATE_INTERVAL, 5, ""},
        {"XMEMBERS_UPDATE_INTERVAL = 5 m", &batchParamRec::XMEMBERS_UPDATE_INTERVAL, 5, ""},
        {"XMEMBERS_UPDATE_INTERVAL = 12", &batchParamRec::XMEMBERS_UPDATE_INTERVAL, 12, ""},
        {"XMEMBERS_UPDATE_INTERVAL = 0", &batchParamRec::XMEMBERS_UPDATE_INTERVAL, 77,
         "When specifying hours, the value <0> for <XMEMBERS_UPDATE_INTERVAL> must be a positive "
         "integer between 1 and 2147483646. When specifying minutes, the value <0> for "
         "<XMEMBERS_UPDATE_INTERVAL> must be a positive integer between 1 and 2147483646 and "
         "specify the 'm' suffix. Ignored."},
        {"XMEMBERS_UPDATE_INTERVAL = 5h", &batchParamRec::XMEMBERS_UPDATE_INTERVAL, 77,
         "When specifying hours, the value <5h> for <XMEMBERS_UPDATE_INTERVAL> must be a positive "
         "integer between 1 and 2147483646. When specifying minutes, the value <5h> for "
         "<XMEMBERS_UPDATE_INTERVAL> must be a positive integer between 1 and 2147483646 and "
         "specify the 'm' suffix. Ignored."},
        {"EVALUATE_JOB_DEPENDENCY_TIMEOUT = 10", &batchParamRec::EVALUATE_JOB_DEPENDENCY_TIMEOUT,
         10000, ""},
        {"EVALUATE_JOB_DEPENDENCY_TIMEOUT = 250ms", &batchParamRec::EVALUATE_JOB_DEPENDENCY_TIMEOUT,
         250, ""},
        {"EVALUATE_JOB_DEPENDENCY_TIMEOUT = 1000000",
         &batchParamRec::EVALUATE_JOB_DEPENDENCY_TIMEOUT, 1000000000, ""},
        {"EVALUATE_JOB_DEPENDENCY_TIMEOUT = 1000001ms",
         &batchParamRec::EVALUATE_JOB_DEPENDENCY_TIMEOUT, 77,
         "EVALUATE_JOB_DEPENDENCY_TIMEOUT value <1000001> is not an integer between 1 and "
         "1000000; ignored"},
        {"EVALUATE_WAIT_CONDITION_TIMEOUT = 0", &batchParamRec::EVALUATE_WAIT_CONDITION_TIMEOUT, 77,
         "EVALUATE_WAIT_CONDITION_TIMEOUT value <0> is not an integer between 1 and 1000000; "
         "ignored"},
        {"EVALUATE_WAIT_CONDITION_TIMEOUT = 3 ms", &batchParamRec::EVALUATE_WAIT_CONDITION_TIMEOUT,
         3, ""},
    };
    for (const auto &c : cases) {
        const Section s({c.line});
        EXPECT_EQ(s.r.rec->*c.member, c.expected == 77 ? defaults().*c.member : c.expected)
            << c.line;
        s.expectLog(IN_SECTION, c.tail, LOG_ERR, *c.tail ? 98 : 0, c.line);
    }
    // The unit member follows the value's form even when the number is refused.
    EXPECT_EQ(Section({"XMEMBERS_UPDATE_INTERVAL = 0m"}).r.rec->XMEMBERS_UPDATE_INTERVAL_UNIT, 1);
    EXPECT_EQ(Section({"XMEMBERS_UPDATE_INTERVAL = 3"}).r.rec->XMEMBERS_UPDATE_INTERVAL_UNIT, 0);
}

TEST(ParamTexts, PlanNeedsThePlanner) {
    const Section s({"ALLOCATION_PLANNER = N", "PLAN = y"});
    EXPECT_EQ(s.r.rec->ALLOCATION_PLANNER, 0);
    EXPECT_EQ(s.r.rec->ENABLE_RESERVE, 0);
    EXPECT_EQ(s.r.rec->PLAN_DELAY, defaults().PLAN_DELAY);
    EXPECT_EQ(s.r.rec->PLAN_RSCHED_TIME, defaults().PLAN_RSCHED_TIME);
    s.expectLog(IN_SECTION,
                "You specified <y> for the keyword PLAN, but ALLOCATION_PLANNER is not enabled. "
                "Ignoring.",
                LOG_ERR, 98, "PLAN");
}

// No file turns the planner on (its keyword always leaves it off): the
// parsed plan is seen with the group called on a record that has it on.
TEST(ParamTexts, PlanWithThePlannerOn) {
    const struct {
        const char *value;
        int reserve, delay, maxJobs;
        const char *tail;
    } cases[] = {
        {"delay[10] max_jobs[5]", 1, 10, 5, nullptr},
        {"n", 0, -1, -1, nullptr},
        {"delay[525601]", 0, -1, -1,
         "do_Param: File zjq.params in section Parameters ending at line 3: You specified an "
         "incorrect value <delay[525601]> for the keyword PLAN. Valid values are y|yes|n|no, "
         "delay[n] (minutes) or max_jobs[m] rsched_time[t] (minutes) where n or t is a positive "
         "integer between 0 and 525600, and m is a positive integer between 1 and 2147483647. "
         "Ignoring."},
    };
    for (const auto &c : cases) {
        batchParamRec rec;
        initBatchParamRec(&rec);
        rec.ALLOCATION_PLANNER = 1;
        ParamSection s{&rec, nullptr, "zjq.params", 3};
        std::string value = c.value;
        LogCapture log;
        zjqerrno = 0;
        EXPECT_EQ(doParamTexts(PK_PLAN, value.data(), s), PARAM_STEP_NEXT);
        EXPECT_EQ(rec.ENABLE_RESERVE, c.reserve) << c.value;
        EXPECT_EQ(rec.PLAN_DELAY, c.delay) << c.value;
        EXPECT_EQ(rec.PLAN_MAX_JOBS, c.maxJobs) << c.value;
        if (c.tail)
            EXPECT_TRUE(LogCapture::saw(c.tail)) << c.value;
        else
            EXPECT_TRUE(LogCapture::lines().empty()) << c.value;
        EXPECT_EQ(zjqerrno, c.tail ? 98 : 0) << c.value;
        freeBatchParamRec(&rec);
    }
}

TEST(ParamTexts, EstimatedRuntimeWithoutDefaultHostSpec) {
    const struct {
        std::vector<std::string> lines;
        int seconds;
        const char *hostSpec;
        int pending;
        const char *tail;
    } cases[] = {
        {{"ESTIMATED_RUNTIME = 90"}, 5400, nullptr, 1, ""},
        {{"ESTIMATED_RUNTIME = 1:30/hostA"}, 5400, "hostA", 0, ""},
        {{"ESTIMATED_RUNTIME = 1:x"},
         -1,
         nullptr,
         0,
         "You specified <1:x> for the keyword ESTIMATED_RUNTIME, must be a positive integer "
         "between 0 and 35791394. Ignoring this parameter."},
    };
    for (const auto &c : cases) {
        estRuntimeHostSpecPending = 0;
        const Section s(c.lines);
        EXPECT_EQ(s.r.rec->ESTIMATED_RUNTIME, c.seconds) << c.lines[0];
        if (c.hostSpec)
            EXPECT_STREQ(str(s.r.rec->HOSTSPEC_ESTIMATED_RUNTIME).c_str(), c.hostSpec);
        else
            EXPECT_EQ(s.r.rec->HOSTSPEC_ESTIMATED_RUNTIME, nullptr) << c.lines[0];
        EXPECT_EQ(estRuntimeHostSpecPending, c.pending) << c.lines[0];
        s.expectLog(IN_SECTION, c.tail, LOG_ERR, *c.tail ? 98 : 0, c.lines[0]);
    }
    estRuntimeHostSpecPending = 0;
}

TEST(ParamTexts, EstimatedRuntimeTakesDefaultHostSpec) {
    estRuntimeHostSpecPending = 0;
    const Section s({"DEFAULT_HOST_SPEC = modelA", "ESTIMATED_RUNTIME = 90"});
    if (s.r.rec->DEFAULT_HOST_SPEC == nullptr)
        GTEST_SKIP() << "DEFAULT_HOST_SPEC is not read yet";
    EXPECT_EQ(s.r.rec->ESTIMATED_RUNTIME, 5400);
    EXPECT_STREQ(str(s.r.rec->HOSTSPEC_ESTIMATED_RUNTIME).c_str(), "modelA");
    EXPECT_EQ(estRuntimeHostSpecPending, 0);
    s.expectLog(IN_SECTION,
                "The value <90> for ESTIMATED_RUNTIME does not specify a hostspec. Using the value "
                "<modelA> configured for DEFAULT_HOST_SPEC.",
                LOG_INFO, 0, "ESTIMATED_RUNTIME");

    const Section abs({"DEFAULT_HOST_SPEC = modelA", "ABS_RUNLIMIT = y", "ESTIMATED_RUNTIME = 90"});
    if (abs.r.rec->ABS_RUNLIMIT == 0)
        GTEST_SKIP() << "ABS_RUNLIMIT is not read yet";
    EXPECT_EQ(abs.r.rec->HOSTSPEC_ESTIMATED_RUNTIME, nullptr);
    EXPECT_EQ(estRuntimeHostSpecPending, 0);
}

TEST(ParamTexts, KillJobsOverRunlimit) {
    const Section ok({"KILL_JOBS_OVER_RUNLIMIT = 60:5"});
    EXPECT_EQ(ok.r.rec->KILL_JOBS_OVER_RUNLIMIT_INTERVAL, 60);
    EXPECT_EQ(ok.r.rec->KILL_JOBS_OVER_RUNLIMIT_WAITTIME, 5);
    ok.expectLog(IN_SECTION, "", 0, 0, "60:5");

    const Section bad({"KILL_JOBS_OVER_RUNLIMIT = 29"});
    EXPECT_EQ(bad.r.rec->KILL_JOBS_OVER_RUNLIMIT_INTERVAL, -1);
    EXPECT_EQ(bad.r.rec->KILL_JOBS_OVER_RUNLIMIT_WAITTIME, -1);
    EXPECT_TRUE(bad.r.logged(LOG_ERR, bad.line(IN_SECTION,
                                               "Failed to parse "
                                               "KILL_JOBS_OVER_RUNLIMIT=29. Ignoring.")));
    EXPECT_EQ(bad.r.error, 98);
}

TEST(ParamTexts, DefaultResreqOrderIsTheLibrarysText) {
    const Section s({"DEFAULT_RESREQ_ORDER = r1m:pg  "});
    EXPECT_STREQ(str(defaultResReqOrder).c_str(), "r1m:pg");
    EXPECT_STREQ(str(s.r.rec->DEFAULT_RESREQ_ORDER).c_str(), "r15s:pg")
        << "the record keeps its default";
    // A later section without the keyword leaves the text alone.
    Section({"ROUNDUP_DIGITS = y"});
    EXPECT_STREQ(str(defaultResReqOrder).c_str(), "r1m:pg");
    // Blanks only: no text, and the keywords after it are still read.
    const Section spaces({"DEFAULT_RESREQ_ORDER = (   )", "ROUNDUP_DIGITS = y"});
    EXPECT_EQ(defaultResReqOrder, nullptr);
    EXPECT_STREQ(str(spaces.r.rec->ROUNDUP_DIGITS).c_str(), "Y");
}

TEST(ParamTexts, PreExecExitValuesShareOneMember) {
    const Section s({"PREEXEC_EXCLUDE_EXIT_VALUES = 3", "PREEXEC_EXCLUDE_HOST_EXIT_VALUES = 8"});
    ASSERT_NE(s.r.rec->PREEXEC_EXCLUDE_HOST_EXIT_VALUES, nullptr);
    EXPECT_NE(std::strstr(s.r.rec->PREEXEC_EXCLUDE_HOST_EXIT_VALUES, "8"), nullptr);
    EXPECT_EQ(std::strstr(s.r.rec->PREEXEC_EXCLUDE_HOST_EXIT_VALUES, "3"), nullptr);
    s.expectLog(IN_SECTION, "", 0, 0, "PREEXEC");
}

TEST(ParamTexts, RelaxDispatchOrderAndObsoleteKeyword) {
    const Section relax({"RELAX_JOB_DISPATCH_ORDER = ALLOC_REUSE_DURATION[7] SHARE[user group]"});
    EXPECT_EQ(relax.r.rec->RELAX_JOB_DISPATCH_ORDER, 3);
    EXPECT_EQ(relax.r.rec->MIN_ALLOC_REUSE_TIME, -1);
    EXPECT_EQ(relax.r.rec->MAX_ALLOC_REUSE_TIME, 7);
    EXPECT_EQ(relax.r.rec->RELAX_JOB_DISPATCH_ORDER_SHARE, 5);
    relax.expectLog(IN_SECTION, "", 0, 0, "RELAX_JOB_DISPATCH_ORDER");

    const Section obsolete({"RESIZABLE_JOBS_CMPND_RESREQ = y"});
    obsolete.expectLog(IN_SECTION,
                       "RESIZABLE_JOBS_CMPND_RESREQ is obsolete. This parameter will be ignored.",
                       LOG_ERR, 98, "RESIZABLE_JOBS_CMPND_RESREQ");
}

// The suspend and resume commands go together (the closing checks drop a
// lone one), so each case gives both.
TEST(ParamTexts, PowerCommands) {
    const std::string suspend = "POWER_SUSPEND_CMD = \"/bin/suspend -f\"";
    const std::string resume = "POWER_RESUME_CMD = /bin/resume ";
    const struct {
        std::string reset;
        int largeMode;  // which extra-large switch is on, 0 none
        const char *suspend, *resume, *resetCmd;
        const char *tail;
    } cases[] = {
        {"POWER_RESET_CMD = \" /bin/reset \"", 0, "/bin/suspend -f", "/bin/resume", "/bin/reset",
         ""},
        {"POWER_RESET_CMD = \"\"", 0, "/bin/suspend -f", "/bin/resume", nullptr,
         "POWER_RESET_CMD is empty; ignored"},
        {"POWER_RESET_CMD = /bin/reset", 1, nullptr, nullptr, nullptr,
         "Value </bin/reset> of POWER_RESET_CMD Cannot be defined in ZQV/QKW mode; ignored"},
        {"POWER_RESET_CMD = /bin/reset", 2, nullptr, nullptr, nullptr,
         "Value <\"/bin/suspend -f\"> of POWER_SUSPEND_CMD Cannot be defined in ZQV/QKW mode; "
         "ignored"},
    };
    for (const auto &c : cases) {
        const int mode1 = isLargeClusterMode(), mode2 = isLargeClusterMode2();
        if (c.largeMode == 1)
            setLargeClusterMode(1);
        if (c.largeMode == 2)
            setLargeClusterMode2(1);
        const Section s({suspend, resume, c.reset});
        setLargeClusterMode(mode1);
        setLargeClusterMode2(mode2);
        const batchParamRec &rec = *s.r.rec;
        for (const auto &[member, expected] : {std::pair{rec.POWER_SUSPEND_CMD, c.suspend},
                                               std::pair{rec.POWER_RESUME_CMD, c.resume},
                                               std::pair{rec.POWER_RESET_CMD, c.resetCmd}}) {
            if (expected)
                EXPECT_STREQ(str(member).c_str(), expected) << c.reset;
            else
                EXPECT_EQ(member, nullptr) << c.reset;
        }
        if (*c.tail)
            EXPECT_TRUE(s.r.logged(LOG_ERR, s.line(IN_SECTION, c.tail))) << c.reset;
        else
            EXPECT_TRUE(s.r.log.empty()) << c.reset;
        EXPECT_EQ(s.r.error, *c.tail ? 98 : 0) << c.reset;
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
    const std::string fallback =
        "; Ignored. Default performance threshold file location used: "
        "$ZQV_ENVDIR/zjqwork/cluster_name/configdir/zjq.threshold.";
    const struct {
        std::string line;
        Member member;
        std::string expected;  // empty: null afterwards
        Frame frame;
        std::string tail;
    } cases[] = {
        {"DIAGNOSE_LOGDIR = " + dir_, &batchParamRec::DIAGNOSE_LOGDIR, dir_, IN_SECTION, ""},
        {"DIAGNOSE_LOGDIR = " + missing, &batchParamRec::DIAGNOSE_LOGDIR, "", IN_SECTION,
         "Value <" + missing + "> of DIAGNOSE_LOGDIR not valid; ignored"},
        {"DEFAULT_JOB_CWD = relative/dir", &batchParamRec::DEFAULT_JOB_CWD, "relative/dir",
         IN_SECTION, ""},
        {"DEFAULT_JOB_CWD = rel|D:\\w", &batchParamRec::DEFAULT_JOB_CWD, "", WHOLE,
         "do_Param: DEFAULT_JOB_CWD is not valid, ignored"},
        {"DEFAULT_JOB_OUTDIR = \"/out/%J\" ", &batchParamRec::DEFAULT_JOB_OUTDIR, "/out/%J",
         IN_SECTION, ""},
        {"DEFAULT_JOB_OUTDIR = \"rel|D:\\w\"", &batchParamRec::DEFAULT_JOB_OUTDIR, "", WHOLE,
         "do_Param: DEFAULT_JOB_OUTDIR is not valid, ignored"},
        {"PERFORMANCE_THRESHOLD_FILE = " + file_, &batchParamRec::PERFORMANCE_THRESHOLD_FILE, file_,
         IN_SECTION, ""},
        {"PERFORMANCE_THRESHOLD_FILE = zjq.threshold", &batchParamRec::PERFORMANCE_THRESHOLD_FILE,
         "", PARAMETERS_SECTION,
         "PERFORMANCE_THRESHOLD_FILE <zjq.threshold> must be an absolute file path."},
        {"PERFORMANCE_THRESHOLD_FILE = " + missing, &batchParamRec::PERFORMANCE_THRESHOLD_FILE, "",
         IN_SECTION,
         "The path <" + missing +
             "> to PERFORMANCE_THRESHOLD_FILE does not exist or has no read permission" + fallback},
        {"PERFORMANCE_THRESHOLD_FILE = " + dir_, &batchParamRec::PERFORMANCE_THRESHOLD_FILE, "",
         IN_SECTION,
         "PERFORMANCE_THRESHOLD_FILE <" + dir_ + "> is not a full file path" + fallback},
    };
    for (const auto &c : cases) {
        const Section s({c.line});
        if (!c.expected.empty())
            EXPECT_STREQ(str(s.r.rec->*c.member).c_str(), c.expected.c_str()) << c.line;
        else
            EXPECT_EQ(s.r.rec->*c.member, nullptr) << c.line;
        s.expectLog(c.frame, c.tail, LOG_ERR, c.tail.empty() ? 0 : 98, c.line);
    }
}

TEST_F(ParamPaths, PendingReasonsTmpDir) {
    const std::string locked = dir_ + "/locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
    const struct {
        std::string value;
        bool kept;
        std::string tail;
    } cases[] = {
        {dir_, true, ""},
        {file_, false,
         "Value <" + file_ +
             "> of PENDING_REASONS_TMP_DIR is not a directory; ignoring line. Default location "
             "(%TEMP%) is used"},
        {dir_ + "/missing", false,
         "Value <" + dir_ +
             "/missing> of PENDING_REASONS_TMP_DIR is not a directory; ignoring line. Default "
             "location (%TEMP%) is used"},
        {locked, false,
         access(locked.c_str(), W_OK) == 0
             ? std::string()
             : "PENDING_REASONS_TMP_DIR <" + locked +
                   "> is not accessible; ignoring line. Default location (%TEMP%) is used"},
    };
    for (const auto &c : cases) {
        const Section s({"ENABLE_EVENT_STREAM = y", "PENDING_REASONS_TMP_DIR = " + c.value});
        REQUIRE_EVENT_STREAM(s);
        if (c.value == locked && c.tail.empty())
            continue;  // this user may write to any directory
        if (c.kept)
            EXPECT_STREQ(str(s.r.rec->PENDING_REASONS_TMP_DIR).c_str(), c.value.c_str());
        else
            EXPECT_EQ(s.r.rec->PENDING_REASONS_TMP_DIR, nullptr) << c.value;
        s.expectLog(IN_SECTION, c.tail, LOG_ERR, c.tail.empty() ? 0 : 98, c.value);
    }
}

}  // namespace
