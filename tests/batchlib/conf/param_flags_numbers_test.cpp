// Parameters keywords, continued: flags, whole numbers, estimator settings,
// the common integer group, QHB_REFRESH_TIME and the closing checks.  The
// keyword cases are read from parameters files; the cases that need a state
// no file gives (bits a member already holds, the closing checks' inputs)
// set the record directly and walk the keywords the way the section reader
// does.
#include "batchlib/conf/param_flags_numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/section.h"
#include "baselib/conf/shared_include.h"
#include "baselib/runtime/log.h"
#include "batchlib/client/strict_resreq.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/conf/param_record.h"
#include "batchlib/conf/param_section.h"
#include "batchlib/records/process_switches.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/param_file.h"

// A namespace of its own: the test program is built in unity batches.
namespace {
namespace flagsnumbers_test {

using R = batchParamRec;

// One above the 2147483646 that many of the ranges below end at. It is also a stored result: a
// refused MAX_CONCURRENT_QUERY and a QLK_RUSAGE_UPDATE_INTERVAL of 0 both leave this value.
constexpr int kIntMax = 2147483647;

// One Parameters section whose End line is line 120: the keyword table
// (filled by the test), the record it is read into, and the walk.
struct Section {
    // Indexed by ParamKeyIndex, with one more entry for the null key that ends the table.
    sectKey keys[PK_COUNT + 1];
    batchParamRec rec{};
    ParamSection s{};

    // Leaves every keyword without a value and the record at its defaults. s keeps pointers to rec
    // and keys, so both are ready before it is assigned.
    Section() {
        for (int i = 0; i < PK_COUNT; ++i) keys[i] = {kParamKeyNames[i], nullptr, -1};
        keys[PK_COUNT] = {nullptr, nullptr, -1};
        initBatchParamRec(&rec);
        s = {&rec, keys, "zjq.params", 120};
    }
    // The values were allocated by set and are released with the table. The record is a member, so
    // just what it owns is released here.
    ~Section() {
        freeKeyValues(keys);
        freeBatchParamRec(&rec);
    }
    // A copy would have an s that still points into the source object, and both destructors would
    // free the same texts.
    Section(const Section &) = delete;
    Section &operator=(const Section &) = delete;

    // Replaces an earlier value of the same keyword. On the first call the old value is null,
    // which free accepts.
    void set(ParamKeyIndex index, const char *value) {
        std::free(keys[index].value);
        keys[index].value = strdup(value);
    }
    // Gives every keyword with a value to the group in index order, then
    // runs the closing checks; zjqerrno starts at 0.
    void walk() {
        zjqerrno = 0;
        // Index order matters, because a keyword may depend on what one earlier in the table has
        // stored.
        for (int i = 0; i < PK_COUNT; ++i) {
            // A null or empty value counts as not given. A section in which nothing was set
            // therefore goes straight to the closing checks.
            if (keys[i].value != nullptr && keys[i].value[0] != '\0') {
                // PARAM_STEP_NEXT also shows that the keyword belongs to this group; a keyword of
                // another group would give PARAM_STEP_NOT_MINE and fail here.
                EXPECT_EQ(doParamContinued(i, keys[i].value, s), PARAM_STEP_NEXT) << keys[i].key;
            }
        }
        EXPECT_TRUE(paramClosingChecks(s));
    }
};

// The one line logged, or "" when none; more than one fails the test.
std::pair<int, std::string> onlyLine(const std::string &what) {
    const auto &lines = LogCapture::lines();
    // This check does not stop the test, so the first line is still returned when there are more,
    // and the failure text shows the second one.
    EXPECT_LE(lines.size(), 1u) << what << ": " << (lines.size() > 1 ? lines[1].second : "");
    // The pair for an empty log equals a value-initialized one, so a case can write {} for
    // "nothing logged".
    return lines.empty() ? std::pair<int, std::string>{0, ""} : lines.front();
}

// A member of either width, for tables that mix them.
struct Member {
    // Exactly one of the two pointers is set, depending on the constructor that was chosen.
    int R::*narrow = nullptr;
    std::int64_t R::*wide = nullptr;
    // The constructors are implicit on purpose of the tables: a row can give &R::NAME directly,
    // and the member's type selects the overload.
    Member(int R::*m) : narrow(m) {}
    Member(std::int64_t R::*m) : wide(m) {}
    // Widens an int member to 64 bits, so that one comparison serves both kinds.
    std::int64_t get(const R &rec) const { return narrow ? rec.*narrow : rec.*wide; }
};

// The expected value of a member that keeps its record default.
constexpr std::int64_t kDefault = -999;

// The record as initBatchParamRec leaves it.
const batchParamRec &defaults() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const batchParamRec rec = [] {
        batchParamRec r{};
        initBatchParamRec(&r);
        return r;
    }();
    return rec;
}

// One row of a keyword table. Rows that expect no message have an empty tail and give 0 for both
// level and error.
struct KeywordCase {
    const char *line;  // KEY = value
    Member member;
    std::int64_t expect;  // or kDefault
    const char *tail;     // message after the frame prefix; "" none
    int level;
    int error;
};

// Reads each case's line as the only setting of a Parameters section (its
// End line is line 3) and checks the member, the message with its level,
// and zjqerrno.
void readKeywordCases(std::initializer_list<KeywordCase> cases) {
    for (const auto &c : cases) {
        const ParamRead r = readParamFile(paramSection(std::string(c.line) + "\n"));
        // Returns from this helper alone, so the remaining cases of the list are skipped but the
        // calling test goes on.
        ASSERT_NE(r.rec, nullptr) << c.line;
        // kDefault is replaced by the member's value in a freshly initialized record, so a table
        // need not repeat the default number.
        EXPECT_EQ(c.member.get(*r.rec), c.expect == kDefault ? c.member.get(defaults()) : c.expect)
            << c.line;
        // The whole log is compared, not searched: an additional line fails the case just as a
        // missing or reworded one does.
        const std::vector<std::pair<int, std::string>> expected =
            *c.tail ? std::vector<std::pair<int, std::string>>{{c.level, r.prefix(3) + c.tail}}
                    : std::vector<std::pair<int, std::string>>{};
        EXPECT_EQ(r.log, expected) << c.line;
        EXPECT_EQ(r.error, c.error) << c.line;
    }
}

// What an unknown word leaves behind depends on the keyword. SCHED_METRIC_ENABLE falls to 0,
// JOB_INCLUDE_POSTPROC keeps its default, and PERSIST_LIVE_CONFIG ends up as 1. The accepted words
// differ too: "yes" is refused for SCHED_METRIC_ENABLE, while PERSIST_LIVE_CONFIG takes "Yes" and
// "no".
TEST(ParamContinuedFlags, ConvertOrFallBack) {
    // Wording and level of the messages are part of the check, as they vary between keywords: most
    // of these refusals are errors, but RELEASE_MEM_FOR_SUSP_JOBS and a few others log a warning.
    // zjqerrno becomes 98 for either level.
    readKeywordCases({
        {"SCHED_METRIC_ENABLE = y", &R::SCHED_METRIC_ENABLE, 1, "", 0, 0},
        {"SCHED_METRIC_ENABLE = N", &R::SCHED_METRIC_ENABLE, 0, "", 0, 0},
        {"SCHED_METRIC_ENABLE = yes", &R::SCHED_METRIC_ENABLE, 0,
         "unrecognizable value <yes> for the keyword SCHED_METRIC_ENABLE; feature disabled",
         LOG_ERR, 98},
        {"NEWJOB_REFRESH = x", &R::NEWJOB_REFRESH, 0,
         "Value <x> for keyword NEWJOB_REFRESH is not recognized. NEWJOB_REFRESH is ignored.",
         LOG_ERR, 98},
        {"ZJQ_STOP_ASKING_LICENSES_TO_QWZ = n", &R::ZJQ_STOP_ASKING_LICENSES_TO_QWZ, 0, "", 0, 0},
        {"ZJQ_STOP_ASKING_LICENSES_TO_QWZ = Y", &R::ZJQ_STOP_ASKING_LICENSES_TO_QWZ, 1, "", 0, 0},
        {"JOB_INCLUDE_POSTPROC = x", &R::JOB_INCLUDE_POSTPROC, kDefault,
         "Value <x> for keyword JOB_INCLUDE_POSTPROC is not recognized. JOB_INCLUDE_POSTPROC is "
         "ignored.",
         LOG_ERR, 98},
        {"EXTEND_JOB_EXCEPTION_NOTIFY = x", &R::EXTEND_JOB_EXCEPTION_NOTIFY, 0,
         "unrecognizable value <x> for the keyword EXTEND_JOB_EXCEPTION_NOTIFY; feature disabled",
         LOG_ERR, 98},
        {"VQMOVE_MODIFY_RUSAGE = x", &R::VQMOVE_MODIFY_RUSAGE, kDefault,
         "VQMOVE_MODIFY_RUSAGE value <x> is unrecognizable. Ignored.", LOG_ERR, 98},
        {"RESIZABLE_JOBS = Y", &R::RESIZABLE_JOBS, 1, "", 0, 0},
        {"RESIZABLE_JOBS = n", &R::RESIZABLE_JOBS, 0, "", 0, 0},
        {"ZAN_SLOTBASED_VELOCITY_SLA = x", &R::ZAN_SLOTBASED_VELOCITY_SLA, 1,
         "Value <x> for keyword ZAN_SLOTBASED_VELOCITY_SLA is not recognized. "
         "ZAN_SLOTBASED_VELOCITY_SLA is ignored.",
         LOG_ERR, 98},
        {"RELEASE_MEM_FOR_SUSP_JOBS = y", &R::RELEASE_MEM_FOR_SUSP_JOBS, 1, "", 0, 0},
        {"RELEASE_MEM_FOR_SUSP_JOBS = N", &R::RELEASE_MEM_FOR_SUSP_JOBS, kDefault, "", 0, 0},
        {"RELEASE_MEM_FOR_SUSP_JOBS = x", &R::RELEASE_MEM_FOR_SUSP_JOBS, kDefault,
         "Value <x> for keyword RELEASE_MEM_FOR_SUSP_JOBS is not recognized. "
         "RELEASE_MEM_FOR_SUSP_JOBS is ignored.",
         LOG_WARNING, 98},
        {"STRIPING_WITH_MINIMUM_NETWORK = x", &R::STRIPING_WITH_MINIMUM_NETWORK, 0,
         "STRIPING_WITH_MINIMUM_NETWORK value <x> unrecognizable; ignored", LOG_WARNING, 98},
        {"MAX_JOB_PREEMPT_RESET = N", &R::MAX_JOB_PREEMPT_RESET, 0, "", 0, 0},
        // Only Y is a word of these two: N is refused, and the member is 0.
        {"LOG_JOB_SIGNAL_FOR_HOST_UNAVAIL = y", &R::LOG_JOB_SIGNAL_FOR_HOST_UNAVAIL, 1, "", 0, 0},
        {"LOG_JOB_SIGNAL_FOR_HOST_UNAVAIL = N", &R::LOG_JOB_SIGNAL_FOR_HOST_UNAVAIL, 0,
         "Value <N> for keyword LOG_JOB_SIGNAL_FOR_HOST_UNAVAIL is not recognized. "
         "LOG_JOB_SIGNAL_FOR_HOST_UNAVAIL is ignored.",
         LOG_WARNING, 98},
        {"DISABLE_STREAM_METRIC_LOG = n", &R::DISABLE_STREAM_METRIC_LOG, 0,
         "Value <n> for keyword DISABLE_STREAM_METRIC_LOG is not recognized. "
         "DISABLE_STREAM_METRIC_LOG is ignored.",
         LOG_WARNING, 98},
        {"PERSIST_LIVE_CONFIG = Yes", &R::PERSIST_LIVE_CONF, 1, "", 0, 0},
        {"PERSIST_LIVE_CONFIG = no", &R::PERSIST_LIVE_CONF, 0, "", 0, 0},
        {"PERSIST_LIVE_CONFIG = maybe", &R::PERSIST_LIVE_CONF, 1,
         "You specified an incorrect value <maybe> for the keyword PERSIST_LIVE_CONFIG. Y/Yes or "
         "N/No are valid values. This parameter will be ignored",
         LOG_ERR, 98},
        {"DOCKER_IMAGE_AFFINITY = n", &R::DOCKER_IMAGE_AFFINITY, 0, "", 0, 0},
        {"DOCKER_IMAGE_AFFINITY = x", &R::DOCKER_IMAGE_AFFINITY, 0,
         "Unrecognizable value <x> for the keyword DOCKER_IMAGE_AFFINITY; feature disabled",
         LOG_ERR, 98},
        {"SIMPLIFIED_GUARANTEE = x", &R::SIMPLIFIED_GUARANTEE, 0,
         "SIMPLIFIED_GUARANTEE value <x> unrecognizable; ignored", LOG_ERR, 98},
        {"GLOBAL_LIMITS = Y", &R::GLOBAL_LIMITS, 1, "", 0, 0},
        {"ENABLE_RC_ACCOUNT_REQUEST_BY_USER = on", &R::ENABLE_RC_ACCOUNT_REQUEST_BY_USER, 0,
         "Unrecognizable value <on> for the keyword ENABLE_RC_ACCOUNT_REQUEST_BY_USER; feature "
         "disabled",
         LOG_ERR, 98},
    });
}

// The same word gives different results depending on the interval, which is process-wide state and
// not part of the record. With 0 a "y" is refused and the default stays; with 30 it stores 1.
TEST(ParamContinuedFlags, ContainerImageAffinityNeedsTheUpdateInterval) {
    const int saved = getDockerImgUpdateInterval();
    setDockerImgUpdateInterval(0);
    readKeywordCases({
        {"DOCKER_IMAGE_AFFINITY = y", &R::DOCKER_IMAGE_AFFINITY, kDefault,
         "The DOCKER_IMAGE_AFFINITY parameter only takes effect if the "
         "ZQV_DOCKER_IMAGE_UPDATE_INTERVAL parameter is defined as a positive integer in the "
         "zqv.conf file. Ignoring...",
         LOG_ERR, 98},
    });
    setDockerImgUpdateInterval(30);
    readKeywordCases({{"DOCKER_IMAGE_AFFINITY = Y", &R::DOCKER_IMAGE_AFFINITY, 1, "", 0, 0}});
    // Puts the interval back, since later tests in the same program read it too.
    setDockerImgUpdateInterval(saved);
}

// Either mode flag alone is enough to refuse the keyword, so each is tried with the other one off.
// The member is then 0 although the file says "y".
TEST(ParamContinuedFlags, ResizableJobsRefusedInExtraLargeClusters) {
    const int saved = isLargeClusterMode();
    const int saved2 = isLargeClusterMode2();
    for (const auto &[mode1, mode2] : {std::pair{1, 0}, std::pair{0, 1}}) {
        setLargeClusterMode(mode1);
        setLargeClusterMode2(mode2);
        const ParamRead r = readParamFile(paramSection("RESIZABLE_JOBS = y\n"));
        EXPECT_EQ(r.rec->RESIZABLE_JOBS, 0);
        // Written out in full because this message names the section before the file and so does
        // not begin with the usual frame.
        EXPECT_EQ(r.log, (std::vector<std::pair<int, std::string>>{
                             {LOG_ERR,
                              "do_Param: Ignoring RESIZABLE_JOBS in the Parameters section "
                              "ending at line 3 in " +
                                  r.file + " for ZQV/QKW cluster."}}));
        EXPECT_EQ(r.error, 98);
    }
    // Both modes are process-wide and would otherwise make RESIZABLE_JOBS fail in tests that run
    // later.
    setLargeClusterMode(saved);
    setLargeClusterMode2(saved2);
}

// A true value adds bit 0x1 to the bits the member already holds.
TEST(ParamContinuedFlags, ResizableJobsKeepsOtherBits) {
    Section sec;
    // 0x6 has bit 0x1 clear and two others set, so the result tells the cases apart: a plain
    // assignment would leave 0x1, adding the bit leaves 0x7.
    sec.rec.RESIZABLE_JOBS = 0x6;
    sec.set(PK_RESIZABLE_JOBS, "Y");
    sec.walk();
    EXPECT_EQ(sec.rec.RESIZABLE_JOBS, 0x7);
}

// Two keywords count only when ENABLE_EVENT_STREAM, earlier in the table,
// has turned the event stream on in the same section.
TEST(ParamContinuedFlags, EventStreamKeywordsNeedTheStream) {
    // RUNTIME_LOG_INTERVAL passes two checks. "abc" fails the first, for a whole number from 1 to
    // 2147483646; "4" passes that one and fails the second, for 5 to 60. Both leave -1. With the
    // stream off the value is not examined: "abc" gets the message about ENABLE_EVENT_STREAM and
    // the default stays.
    const struct {
        const char *line;
        bool stream;
        int R::*member;
        std::int64_t expect;  // or kDefault
        std::string tail;
    } cases[] = {
        {"INCLUDE_DETAIL_REASONS = n", true, &R::INCLUDE_DETAIL_REASONS, 0, ""},
        {"INCLUDE_DETAIL_REASONS = x", true, &R::INCLUDE_DETAIL_REASONS, 1,
         "INCLUDE_DETAIL_REASONS value <x> unrecognizable; ignored"},
        {"INCLUDE_DETAIL_REASONS = y", false, &R::INCLUDE_DETAIL_REASONS, kDefault,
         "Value of INCLUDE_DETAIL_REASONS will not take effect until ENABLE_EVENT_STREAM is "
         "enabled. Ignoring line."},
        {"RUNTIME_LOG_INTERVAL = 5", true, &R::RUNTIME_LOG_INTERVAL, 5, ""},
        {"RUNTIME_LOG_INTERVAL = 60", true, &R::RUNTIME_LOG_INTERVAL, 60, ""},
        {"RUNTIME_LOG_INTERVAL = abc", true, &R::RUNTIME_LOG_INTERVAL, -1,
         "Value <abc> of RUNTIME_LOG_INTERVAL isn't a positive integer between 1 and 2147483646; "
         "ignored"},
        {"RUNTIME_LOG_INTERVAL = 4", true, &R::RUNTIME_LOG_INTERVAL, -1,
         "Value <4> of RUNTIME_LOG_INTERVAL isn't a positive integer between 5 and 60; ignored"},
        {"RUNTIME_LOG_INTERVAL = abc", false, &R::RUNTIME_LOG_INTERVAL, kDefault,
         "Value of RUNTIME_LOG_INTERVAL will not take effect until ENABLE_EVENT_STREAM is "
         "enabled. Ignoring line."},
    };
    for (const auto &c : cases) {
        const std::string what = std::string(c.line) + (c.stream ? " (stream on)" : "");
        // The stream switch follows the keyword in the file: the table order counts.
        const std::string body =
            std::string(c.line) + "\n" + (c.stream ? "ENABLE_EVENT_STREAM = y\n" : "");
        const ParamRead r = readParamFile(paramSection(body));
        ASSERT_NE(r.rec, nullptr) << what;
        EXPECT_EQ(r.rec->*c.member, c.expect == kDefault ? defaults().*c.member : c.expect) << what;
        const int endLine = c.stream ? 4 : 3;
        const std::vector<std::pair<int, std::string>> expected =
            c.tail.empty()
                ? std::vector<std::pair<int, std::string>>{}
                : std::vector<std::pair<int, std::string>>{{LOG_ERR, r.prefix(endLine) + c.tail}};
        EXPECT_EQ(r.log, expected) << what;
        // Here an expected message and error 98 go together, so the error is derived from the tail
        // and has no column.
        EXPECT_EQ(r.error, c.tail.empty() ? 0 : 98) << what;
    }
}

// Pairs such as 10000 and 10001 for ADVRSV_USER_LIMIT, or 525600 and 525601 for
// DEFAULT_VQAWAIT_TIMEOUT, pin the last accepted value and the first refused one. The number has
// to be the whole text, so "5m" is refused for PREEMPT_DELAY and not read as 5.
TEST(ParamContinuedNumbers, AcceptOrFallBack) {
    // A refused number is not always replaced by the record default. Some keywords store a value
    // of their own, such as 100 for ADVRSV_USER_LIMIT or 600 for POWER_SUSPEND_TIMEOUT.
    // JOB_CWD_TTL accepts 2147483647, which POWER_STATUS_LOG_MAX refuses.
    readKeywordCases({
        {"SCHED_METRIC_SAMPLE_PERIOD = 60", &R::SCHED_METRIC_SAMPLE_PERIOD, 60, "", 0, 0},
        {"SCHED_METRIC_SAMPLE_PERIOD = abc", &R::SCHED_METRIC_SAMPLE_PERIOD, 60,
         "invalid value <abc> of <SCHED_METRIC_SAMPLE_PERIOD> : default value <60> will be used.",
         LOG_ERR, 98},
        {"SCHED_METRIC_SAMPLE_PERIOD = 59", &R::SCHED_METRIC_SAMPLE_PERIOD, 60,
         " Value <59> of SCHED_METRIC_SAMPLE_PERIOD is less than 60 seconds : default value <60> "
         "will be used.",
         LOG_ERR, 98},
        {"JOB_RUNLIMIT_RATIO = 0", &R::JOB_RUNLIMIT_RATIO, 0, "", 0, 0},
        {"JOB_RUNLIMIT_RATIO = -1", &R::JOB_RUNLIMIT_RATIO, kDefault,
         "Value <-1> of <JOB_RUNLIMIT_RATIO> must be a positive integer between 0 and 2147483646. "
         "Ignored.",
         LOG_ERR, 98},
        {"JOB_POSTPROC_TIMEOUT = 0", &R::JOB_POSTPROC_TIMEOUT, kDefault,
         "Value <0> of <JOB_POSTPROC_TIMEOUT> must be a positive integer between 1 and "
         "2147483646. Ignored.",
         LOG_ERR, 98},
        {"ADVRSV_USER_LIMIT = 10000", &R::ADVRSV_USER_LIMIT, 10000, "", 0, 0},
        {"ADVRSV_USER_LIMIT = 10001", &R::ADVRSV_USER_LIMIT, 100,
         "Value <10001> of ADVRSV_USER_LIMIT is not a positive integer between 1 and 10000; "
         "ignored. Default value 100 will be used.",
         LOG_ERR, 98},
        {"PREEMPT_DELAY = 5m", &R::PREEMPT_DELAY, -1,
         "Value <5m> of <PREEMPT_DELAY> must be a non-negative integer between 0 and 2147483646. "
         "Ignored.",
         LOG_ERR, 98},
        {"MAX_PROTOCOL_INSTANCES = 0", &R::MAX_PROTOCOL_INSTANCES, -1,
         "Value <0> of MAX_PROTOCOL_INSTANCES is not a positive integer between 1 and 2147483646; "
         "ignored",
         LOG_WARNING, 98},
        {"MAX_CONCURRENT_QUERY = 1000", &R::MAX_CONCURRENT_QUERY, 1000, "", 0, 0},
        {"MAX_CONCURRENT_QUERY = 1001", &R::MAX_CONCURRENT_QUERY, kIntMax,
         "Value <1001> of MAX_CONCURRENT_QUERY is not a positive integer between 1 and 1000; "
         "ignored",
         LOG_ERR, 98},
        {"POWER_SUSPEND_TIMEOUT = 0", &R::POWER_SUSPEND_TIMEOUT, 600,
         "Value <0> of POWER_SUSPEND_TIMEOUT is not a positive integer between 1 and 2147483646; "
         "ignored",
         LOG_ERR, 98},
        {"POWER_STATUS_LOG_MAX = 2147483647", &R::POWER_STATUS_LOG_MAX, 10000,
         "Value <2147483647> of POWER_STATUS_LOG_MAX is not a positive integer between 1 and "
         "2147483646; ignored",
         LOG_ERR, 98},
        {"POWER_ON_WAIT = 0", &R::POWER_ON_WAIT, 0, "", 0, 0},
        {"POWER_ON_WAIT = -5", &R::POWER_ON_WAIT, 0,
         "Value <-5> of POWER_ON_WAIT must be a non-negative integer between 0 and 2147483646; "
         "ignored",
         LOG_ERR, 98},
        {"ORPHAN_JOB_TERM_GRACE_PERIOD = x", &R::ORPHAN_JOB_TERM_GRACE_PERIOD, kDefault,
         "Value <x> of <ORPHAN_JOB_TERM_GRACE_PERIOD> must be an integer between 0 and "
         "2147483646. Ignored.",
         LOG_ERR, 98},
        {"DEFAULT_VQAWAIT_TIMEOUT = 525600", &R::DEFAULT_VQAWAIT_TIMEOUT, 525600, "", 0, 0},
        {"DEFAULT_VQAWAIT_TIMEOUT = 525601", &R::DEFAULT_VQAWAIT_TIMEOUT, kDefault,
         "Value <525601> of <DEFAULT_VQAWAIT_TIMEOUT> must be a positive integer between 1 and "
         "525600. Ignored.",
         LOG_ERR, 98},
        {"XWARDEN_TRIGGER_INTERVAL = 2147483645", &R::XWARDEN_TRIGGER_INTERVAL, 2147483645, "", 0,
         0},
        {"XWARDEN_TRIGGER_INTERVAL = 2147483646", &R::XWARDEN_TRIGGER_INTERVAL, 0,
         "Value <2147483646> of XWARDEN_TRIGGER_INTERVAL is not a positive integer between 0 and "
         "2147483646; use the default value 0.",
         LOG_ERR, 98},
        {"RC_MAX_REQUESTS = 0", &R::RC_MAX_REQUESTS, 0, "", 0, 0},
        {"ATTR_MAX_NUM = 0", &R::ATTR_MAX_NUM, kDefault,
         "Value <0> of <ATTR_MAX_NUM> must be a integer between 0 and 2147483646. Ignoring.",
         LOG_ERR, 98},
        {"MAX_IDLE_JOBS_REPORT = 1", &R::MAX_IDLE_JOBS_REPORT, 1, "", 0, 0},
        {"JOB_DISPATCH_PACK_SIZE = 0", &R::JOB_DISPATCH_PACK_SIZE, 0, "", 0, 0},
        {"JOB_DISPATCH_PACK_SIZE = big", &R::JOB_DISPATCH_PACK_SIZE, 300,
         "JOB_DISPATCH_PACK_SIZE value <big> is not an integer between 0 and 2147483646; use the "
         "default value 300.",
         LOG_ERR, 98},
        {"JOB_CWD_TTL = 0", &R::JOB_CWD_TTL, 0, "", 0, 0},
        {"JOB_CWD_TTL = 2147483647", &R::JOB_CWD_TTL, 2147483647, "", 0, 0},
    });
}

// A negative number and a word that is no number take the same path: the member is -1, with a
// warning and error 98.
TEST(ParamContinuedNumbers, NegativeWorkingDirectoryLifetimeIsRefused) {
    for (const char *value : {"-1", "ten"}) {
        const ParamRead r =
            readParamFile(paramSection(std::string("JOB_CWD_TTL = ") + value + "\n"));
        EXPECT_EQ(r.rec->JOB_CWD_TTL, -1) << value;
        // This message carries neither the file frame nor the refused value, so both values must
        // give the identical line, and readKeywordCases with its prefix does not fit.
        EXPECT_EQ(r.log, (std::vector<std::pair<int, std::string>>{
                             {LOG_WARNING,
                              "do_Param: JOB_CWD_TTL must be a non-negative integer "
                              "between 0 and 2147483647; ignored"}}))
            << value;
        EXPECT_EQ(r.error, 98) << value;
    }
}

// Keywords are read in table order, not line order: of two keywords that
// set one member, the later in the table wins wherever its line stands.
TEST(ParamContinuedNumbers, LaterKeywordOfASharedMemberWins) {
    // In both bodies the keyword on the first line comes later in the table, so its 4 replaces the
    // 3 of the second line. A reader that followed the lines would leave 3.
    const struct {
        const char *body;
        int R::*member;
    } cases[] = {
        {"EVALUATE_JOB_DEPENDENCY = 4\nDEP_JOBS_EVAL = 3\n", &R::DEP_JOBS_EVAL},
        {"REMOTE_MAX_PREEXEC_RETRY = 4\nMAX_PREEXEC_RETRY = 3\n", &R::MAX_PREEXEC_RETRY},
    };
    for (const auto &c : cases) {
        const ParamRead r = readParamFile(paramSection(c.body));
        EXPECT_EQ(r.rec->*c.member, 4) << c.body;
        // Setting one member through two keywords is not reported.
        EXPECT_TRUE(r.log.empty()) << c.body;
    }
}

// The estimator settings: each case sets a few keywords of one section.
TEST(ParamContinuedEstimator, StartIntervalBoundsTheRuntimePrediction) {
    // The three numbers are the prediction, the limit, and the limit again as the value that is
    // used.
    const char *const larger =
        "Value of ESTIMATOR_MAX_RUNTIME_PREDICTION <%d> cannot be larger than the value of "
        "ESTIMATOR_SIM_START_INTERVAL <%d>. Using the value of ESTIMATOR_SIM_START_INTERVAL <%d>.";
    // Builds the expected text in a local buffer and returns a copy, so the cases can own their
    // strings.
    auto format = [](const char *fmt, int a, int b, int c) {
        char buf[512];
        std::snprintf(buf, sizeof buf, fmt, a, b, c);
        return std::string(buf);
    };
    const int unset = defaults().ESTIMATOR_MAX_RUNTIME_PREDICTION;
    // The cases below write -1 for a start interval that was not given; if the default changed,
    // their expectations would mean nothing, so the test stops here.
    ASSERT_EQ(defaults().ESTIMATOR_SIM_START_INTERVAL, -1);
    // A start interval below 30 is copied into the prediction when none is given: 20 gives 20,
    // while 30 leaves the default. A given prediction is held to the start interval, so 25 with a
    // start of 20 becomes 20. Without a start the limit is 30, and 31 leaves -1. A prediction of
    // "-" logs nothing and keeps the default, but still counts as given and prevents the copy.
    const struct {
        const char *name;
        const char *start;       // ESTIMATOR_SIM_START_INTERVAL, null when not given
        const char *prediction;  // ESTIMATOR_MAX_RUNTIME_PREDICTION, null when not given
        int expectStart;
        int expectPrediction;
        // Filled by format for the rows that quote numbers, hence a string that owns its text.
        std::string tail;
        int error;
    } cases[] = {
        {"short start copied", "20", nullptr, 20, 20, "", 0},
        {"long start not copied", "30", nullptr, 30, unset, "", 0},
        {"given prediction not replaced", "20", "-", 20, unset, "", 0},
        {"prediction within start", "20", "15", 20, 15, "", 0},
        {"prediction above start", "20", "25", 20, 20, format(larger, 25, 20, 20), 98},
        {"no start, prediction up to 30", nullptr, "30", -1, 30, "", 0},
        {"no start, prediction above 30", nullptr, "31", -1, -1, format(larger, 31, 30, 30), 98},
        {"refused prediction takes a short start", "20", "x", 20, 20,
         "Value <x> of ESTIMATOR_MAX_RUNTIME_PREDICTION must be a positive integer between 1 and "
         "2147483646. Using the smaller value between default value <30> and value of "
         "ESTIMATOR_SIM_START_INTERVAL <20>.",
         98},
        {"refused prediction without start", nullptr, "0", -1, unset,
         "Value <0> of ESTIMATOR_MAX_RUNTIME_PREDICTION must be a positive integer between 1 and "
         "2147483646. Using the smaller value between default value <30> and value of "
         "ESTIMATOR_SIM_START_INTERVAL <30>.",
         98},
        {"refused start keeps its default", "0", nullptr, -1, unset,
         "Value <0> of ESTIMATOR_SIM_START_INTERVAL must be a positive integer between 1 and "
         "2147483646. Using the default value <30>.",
         98},
    };
    for (const auto &c : cases) {
        // A null column leaves its keyword out of the file altogether, which is different from
        // giving it a value that is refused.
        std::string body;
        if (c.start)
            body += std::string("ESTIMATOR_SIM_START_INTERVAL = ") + c.start + "\n";
        if (c.prediction)
            body += std::string("ESTIMATOR_MAX_RUNTIME_PREDICTION = ") + c.prediction + "\n";
        const ParamRead r = readParamFile(paramSection(body));
        const int endLine = c.start && c.prediction ? 4 : 3;
        EXPECT_EQ(r.rec->ESTIMATOR_SIM_START_INTERVAL, c.expectStart) << c.name;
        EXPECT_EQ(r.rec->ESTIMATOR_MAX_RUNTIME_PREDICTION, c.expectPrediction) << c.name;
        const std::vector<std::pair<int, std::string>> expected =
            c.tail.empty()
                ? std::vector<std::pair<int, std::string>>{}
                : std::vector<std::pair<int, std::string>>{{LOG_ERR, r.prefix(endLine) + c.tail}};
        EXPECT_EQ(r.log, expected) << c.name;
        EXPECT_EQ(r.error, c.error) << c.name;
    }
}

// The first two settings report a refused value, naming the default. The others keep the default
// without a word: ESTIMATOR_MAX_JOBS_PER_REPORT takes 1000 but drops 1001 and 0 with no message
// and no error. For ESTIMATOR_REPORT_INTERVAL 0 is an ordinary value.
TEST(ParamContinuedEstimator, OtherSettings) {
    readKeywordCases({
        {"ESTIMATOR_MAX_TIME_PREDICTION = 5", &R::ESTIMATOR_MAX_TIME_PREDICTION, 5, "", 0, 0},
        {"ESTIMATOR_MAX_TIME_PREDICTION = 0", &R::ESTIMATOR_MAX_TIME_PREDICTION, kDefault,
         "Value <0> of ESTIMATOR_MAX_TIME_PREDICTION must be a positive integer between 1 and "
         "2147483646. Using the default value <10080>.",
         LOG_ERR, 98},
        {"ESTIMATOR_MAX_JOBS_PREDICTION = x", &R::ESTIMATOR_MAX_JOBS_PREDICTION, kDefault,
         "Value <x> of ESTIMATOR_MAX_JOBS_PREDICTION must be a positive integer between 1 and "
         "2147483646. Using the default value <1000>.",
         LOG_ERR, 98},
        {"ESTIMATOR_MAX_JOBS_PER_REPORT = 1000", &R::ESTIMATOR_MAX_JOBS_PER_REPORT, 1000, "", 0, 0},
        {"ESTIMATOR_MAX_JOBS_PER_REPORT = 1001", &R::ESTIMATOR_MAX_JOBS_PER_REPORT, kDefault, "", 0,
         0},
        {"ESTIMATOR_MAX_JOBS_PER_REPORT = 0", &R::ESTIMATOR_MAX_JOBS_PER_REPORT, kDefault, "", 0,
         0},
        {"ESTIMATOR_SIM_MAX_STEP_TIME = x", &R::ESTIMATOR_SIM_MAX_STEP_TIME, kDefault, "", 0, 0},
        {"ESTIMATOR_REPORT_INTERVAL = 0", &R::ESTIMATOR_REPORT_INTERVAL, 0, "", 0, 0},
        {"ESTIMATOR_SIM_ROUND_UP_TIME = -1", &R::ESTIMATOR_SIM_ROUND_UP_TIME, kDefault, "", 0, 0},
    });
}

// Some values are converted before they are stored. FY_START is kept counting from 0, so 1 becomes
// 0 and 12 becomes 11; 13 passes the general number check and is then refused by a check of its
// own with different wording. DB_LOAD_INTVAL is raised to its minimum: 14 is reported and stored
// as 15.
TEST(ParamCommonIntegers, CheckThenStore) {
    // CHUNK_JOB_DURATION is multiplied by 60: 2 gives 120 and 35791393 gives 2147483580, while
    // 35791394 stores the cap 2147483646. JOB_INFO_MEMORY_CACHE_SIZE is multiplied by 1048576, so
    // 4096 gives 4294967296, which no longer fits 32 bits and needs the wide kind of Member.
    readKeywordCases({
        {"QHB_SLEEP_TIME = 30", &R::QHB_SLEEP_TIME, 30, "", 0, 0},
        {"QHB_SLEEP_TIME = 0", &R::QHB_SLEEP_TIME, kDefault,
         "Value <0> of QHB_SLEEP_TIME is not a positive integer between 1 and 2147483646; ignored",
         LOG_ERR, 98},
        {"RETRY_INTERVAL = 10 s", &R::RETRY_INTERVAL, kDefault,
         "Value <10 s> of RETRY_INTERVAL is not a positive integer between 1 and 2147483646; "
         "ignored",
         LOG_ERR, 98},
        {"EXCEPT_REPLAY_PERIOD = 2147483646", &R::EXCEPT_REPLAY_PERIOD, 2147483646, "", 0, 0},
        {"JOB_DEP_LAST_SUB = 0", &R::JOB_DEP_LAST_SUB, 0, "", 0, 0},
        {"JOB_DEP_LAST_SUB = -1", &R::JOB_DEP_LAST_SUB, kDefault,
         "Value <-1> of JOB_DEP_LAST_SUB is not a positive integer between 1 and 2147483646; "
         "ignored",
         LOG_ERR, 98},
        {"MAX_JOB_MSG_NUM = -1", &R::MAX_JOB_MSG_NUM, kDefault,
         "Value <-1> of MAX_JOB_MSG_NUM is not a positive integer between 0 and 2147483646; "
         "ignored",
         LOG_ERR, 98},
        {"MAX_JOB_ATTA_SIZE = 0", &R::MAX_JOB_ATTA_SIZE, 0, "", 0, 0},
        {"FY_START = 1", &R::FY_START, 0, "", 0, 0},
        {"FY_START = 12", &R::FY_START, 11, "", 0, 0},
        {"FY_START = 13", &R::FY_START, kDefault,
         "Value <13> of FY_START is out of bound (1-12); ignored", LOG_ERR, 98},
        {"FY_START = 0", &R::FY_START, kDefault,
         "Value <0> of FY_START is not a positive integer between 1 and 2147483646; ignored",
         LOG_ERR, 98},
        {"DB_LOAD_INTVAL = 15", &R::DB_LOAD_INTVAL, 15, "", 0, 0},
        {"DB_LOAD_INTVAL = 14", &R::DB_LOAD_INTVAL, 15,
         "Value <14> of DB_LOAD_INTVAL is less than 15 minutes; 15 minutes is used", LOG_ERR, 98},
        {"QLK_RUSAGE_UPDATE_INTERVAL = 0", &R::QLK_RUSAGE_UPDATE_INTERVAL, kIntMax, "", 0, 0},
        {"QLK_RUSAGE_UPDATE_INTERVAL = 9", &R::QLK_RUSAGE_UPDATE_INTERVAL, 9, "", 0, 0},
        {"CHUNK_JOB_DURATION = 2", &R::CHUNK_JOB_DURATION, 120, "", 0, 0},
        {"CHUNK_JOB_DURATION = 35791393", &R::CHUNK_JOB_DURATION, 35791393 * 60, "", 0, 0},
        {"CHUNK_JOB_DURATION = 35791394", &R::CHUNK_JOB_DURATION, 2147483646, "", 0, 0},
        {"JOB_INFO_MEMORY_CACHE_SIZE = 4096", &R::JOB_INFO_MEMORY_CACHE_SIZE, 4294967296LL, "", 0,
         0},
        {"JOB_INFO_MEMORY_CACHE_SIZE = 0", &R::JOB_INFO_MEMORY_CACHE_SIZE, 0, "", 0, 0},
        {"JOB_INFO_MEMORY_CACHE_SIZE = 2147483646", &R::JOB_INFO_MEMORY_CACHE_SIZE,
         2147483646LL * 1048576, "", 0, 0},
        {"LOCAL_MAX_PREEXEC_RETRY = 3", &R::LOCAL_MAX_PREEXEC_RETRY, 3, "", 0, 0},
        {"JOB_INFO_EVENT_DUMP_INTERVAL = -3", &R::JOB_INFO_EVENT_DUMP_INTERVAL, kDefault,
         "Value <-3> of JOB_INFO_EVENT_DUMP_INTERVAL is not a positive integer between 1 and "
         "2147483646; ignored",
         LOG_ERR, 98},
    });
}

// These keywords are judged by log and error alone; no member is compared. A valid number for
// MOCK_PARAM_A still ends in the "Impossible cases" message, while "x" is stopped earlier by the
// number check. ZJQ_ENABLE_PJS accepts 5 silently.
TEST(ParamCommonIntegers, CheckOnlyKeywords) {
    const struct {
        const char *line;
        const char *tail;  // after the "File" of the frame; "" none
        bool blank;        // the frame's usual blank after "File"
        int level;
    } cases[] = {
        {"MOCK_PARAM_A = 3", " in section Parameters ending at line 3: Impossible cases <172>.",
         false, LOG_ERR},
        {"MOCK_PARAM_C = 1", " in section Parameters ending at line 3: Impossible cases <174>.",
         false, LOG_ERR},
        {"NQS_UPDATE_INTERVAL = 9",
         " in section Parameters ending at line 3: Impossible cases <90>.", false, LOG_ERR},
        {"MOCK_PARAM_A = x",
         " in section Parameters ending at line 3: Value <x> of MOCK_PARAM_A is not a positive "
         "integer between 1 and 2147483646; ignored",
         true, LOG_ERR},
        {"ZJQ_ENABLE_PJS = 0",
         " in section Parameters ending at line 3: Value <0> of ZJQ_ENABLE_PJS is not a positive "
         "integer between 1 and 2147483646; ignored",
         true, LOG_ERR},
        {"ZJQ_ENABLE_PJS = 5", "", true, 0},
    };
    for (const auto &c : cases) {
        const ParamRead r = readParamFile(paramSection(std::string(c.line) + "\n"));
        // The line is put together here because the two kinds of message differ in the blank
        // between "File" and the file name, which a single fixed prefix could not express.
        const std::vector<std::pair<int, std::string>> expected =
            *c.tail
                ? std::vector<std::pair<int, std::string>>{{c.level, std::string("do_Param: File") +
                                                                         (c.blank ? " " : "") +
                                                                         r.file + c.tail}}
                : std::vector<std::pair<int, std::string>>{};
        EXPECT_EQ(r.log, expected) << c.line;
        EXPECT_EQ(r.error, *c.tail ? 98 : 0) << c.line;
    }
}

// A successful read of this keyword logs a debug line without the usual frame, so it cannot be a
// row of the table above, where a message always gets the prefix.
TEST(ParamCommonIntegers, CheckIntervalIsTraced) {
    const ParamRead r = readParamFile(paramSection("QCRIER_CHK_INTVL = 7\n"));
    EXPECT_EQ(r.rec->QCRIER_CHK_INTVL, 7);
    // Searches for the line, so other lines in the log do not matter here.
    EXPECT_TRUE(r.logged(LOG_DEBUG, "do_Param: qCrierCheckIntvl =7"));
    EXPECT_EQ(r.error, 0);
}

TEST(ParamCommonIntegers, RefreshTimeAndItsMinimum) {
    // The message about the first number, which quotes the word as it was given and the value used
    // in its place.
    auto first = [](const ParamRead &r, const char *word, int used) {
        return "do_Param: File" + r.file +
               " in section Parameters ending at line 3: QHB_REFRESH_TIME value " + word +
               " is not valid. Specify an integer between 5 and 300. Using value " +
               std::to_string(used) + ".";
    };
    // The message about the optional second number. It quotes the word but, unlike the first, not
    // the value that is stored.
    auto second = [](const ParamRead &r, const char *word) {
        return "do_Param: File" + r.file +
               " in section Parameters ending at line 3: minimum QHB_REFRESH_TIME value " + word +
               " is not valid. Specify an integer between 0 and 300 or let minimum "
               "QHB_REFRESH_TIME use a system generated default value.";
    };
    // Taken from a fresh record, because rows with a single number must leave the minimum as it
    // was.
    const int minimumDefault = defaults().minQhbRefreshTime;
    // The first number is held to 5 to 300: 3 becomes 5 and 400 becomes 300, while a word or a
    // number too large to read gives 5. The second may be 0 to 300; 301 and 500 become 300, and -1
    // becomes 10. "400 500" therefore stores 300 twice and logs both messages. A third word is
    // ignored.
    const struct {
        const char *value;
        int refresh;
        int minimum;
        // Drops to 0 only when the second number is accepted; a corrected one such as 301 leaves
        // the flag at 1 although the stored minimum is 300.
        int stillDefault;
        const char *firstWord;   // the word of the first message, null none
        const char *secondWord;  // the word of the second message, null none
    } cases[] = {
        {"60", 60, minimumDefault, 1, nullptr, nullptr},
        {"60 0", 60, 0, 0, nullptr, nullptr},
        {"5 300", 5, 300, 0, nullptr, nullptr},
        {"300 7 extra", 300, 7, 0, nullptr, nullptr},
        {"400 500", 300, 300, 1, "400", "500"},
        {"3", 5, minimumDefault, 1, "3", nullptr},
        {"abc", 5, minimumDefault, 1, "abc", nullptr},
        {"99999999999", 5, minimumDefault, 1, "99999999999", nullptr},
        {"60 -1", 60, 10, 1, nullptr, "-1"},
        {"60 301", 60, 300, 1, nullptr, "301"},
    };
    for (const auto &c : cases) {
        // The flag is global and "60 0" clears it, so without this line the rows after it would
        // start from the wrong state.
        minRefreshTimeIsDefault = 1;
        const ParamRead r =
            readParamFile(paramSection(std::string("QHB_REFRESH_TIME = ") + c.value + "\n"));
        EXPECT_EQ(r.rec->QHB_REFRESH_TIME, c.refresh) << c.value;
        EXPECT_EQ(r.rec->minQhbRefreshTime, c.minimum) << c.value;
        EXPECT_EQ(isMinRefreshTimeDefault(), c.stillDefault) << c.value;
        std::vector<std::pair<int, std::string>> expected;
        // The order of the two additions matters, because the log is compared in order. The first
        // number yields a warning, the second an error.
        if (c.firstWord)
            expected.emplace_back(LOG_WARNING, first(r, c.firstWord, c.refresh));
        if (c.secondWord)
            expected.emplace_back(LOG_ERR, second(r, c.secondWord));
        EXPECT_EQ(r.log, expected) << c.value;
        EXPECT_EQ(r.error, expected.empty() ? 0 : 98) << c.value;
    }
    // Leaves the flag as the other tests expect to find it, since the last case need not have done
    // so.
    minRefreshTimeIsDefault = 1;
}

// The value is handed over directly and not through the key table, as walk would demand
// PARAM_STEP_NEXT. The answer that a keyword is not of this group is what lets the caller offer it
// to another one.
TEST(ParamContinued, LeavesOtherKeywordsToTheOtherGroups) {
    Section sec;
    // A writable array, not a literal, so that it can be passed where a char pointer is wanted.
    char value[] = "y";
    for (ParamKeyIndex key :
         {PK_ZJQ_MANAGER, PK_PG_SUSP_IT, PK_HIST_HOURS, PK_ENABLE_EVENT_STREAM,
          PK_POWER_SUSPEND_CMD, PK_RELAX_JOB_DISPATCH_ORDER, PK_SCHEDULER_THREADS})
        EXPECT_EQ(doParamContinued(key, value, sec.s), PARAM_STEP_NOT_MINE) << kParamKeyNames[key];
}

// Without a pending-job factor the closing checks copy the run-job factor, here 2.5. An explicit 0
// is kept, so 0 is a setting and not a sign of absence. With neither keyword the member stays at
// 2147483648, the undefined value.
TEST(ParamClosingChecks, PendingJobFactorFollowsTheRunJobFactor) {
    const struct {
        const char *body;
        float expect;
    } cases[] = {
        {"RUN_JOB_FACTOR = 2.5\n", 2.5f},
        {"RUN_JOB_FACTOR = 2.5\nFWD_PEND_JOB_FACTOR = 0\n", 0.0f},
        {"MAX_PEND_JOBS = 10\n", 2147483648.0f},
    };
    for (const auto &c : cases) {
        const ParamRead r = readParamFile(paramSection(c.body));
        ASSERT_NE(r.rec, nullptr) << c.body;
        // Exact comparison is sound here: 2.5, 0 and 2147483648 all have exact float forms.
        EXPECT_EQ(r.rec->FWD_PEND_JOB_FACTOR, c.expect) << c.body;
        EXPECT_TRUE(r.log.empty()) << c.body;
    }
}

// The closing checks after the last keyword of a file.
TEST(ParamClosingChecks, CorrectInconsistentSettings) {
    // The closing checks run for the section as a whole, and their frame has no "ending at line"
    // part, so r.prefix is not used.
    const std::string power = " in section Parameters : ";
    // The suspend and resume commands count only as a pair. If one is missing, the other is
    // dropped and so is a reset command: the first case sets two commands, loses both and still
    // logs a single line. JOB_PRIORITY_OVER_TIME splits "2/10" into 2 and 10, and both go back to
    // -1 when MAX_USER_PRIORITY is not given.
    const struct {
        const char *name;
        const char *body;
        const char *suspend, *resume, *reset;  // the commands left, null none
        int priority, priorityTime;            // JOB_PRIORITY_OVER_TIME left
        const char *tail;                      // after "do_Param: File<file>"; "" none
    } cases[] = {
        {"suspend command alone", "POWER_SUSPEND_CMD = sleep\nPOWER_RESET_CMD = reset\n", nullptr,
         nullptr, nullptr, -1, -1,
         "POWER_RESUME_CMD must be set when POWER_SUSPEND_CMD is defined in zjq.params: EAS power "
         "control feature disabled"},
        {"resume command alone", "POWER_RESUME_CMD = wake\n", nullptr, nullptr, nullptr, -1, -1,
         "POWER_SUSPEND_CMD must be set when POWER_RESUME_CMD is defined in zjq.params: EAS power "
         "control feature disabled"},
        {"all three commands",
         "POWER_SUSPEND_CMD = sleep\nPOWER_RESUME_CMD = wake\nPOWER_RESET_CMD = reset\n", "sleep",
         "wake", "reset", -1, -1, ""},
        {"reset command alone", "POWER_RESET_CMD = reset\n", nullptr, nullptr, nullptr, -1, -1,
         "POWER_RESET_CMD cannot be defined without POWER_SUSPEND_CMD and POWER_RESUME_CMD "
         "configuration in zjq.params; ignored POWER_RESET_CMD"},
        {"priority over time without a maximum", "JOB_PRIORITY_OVER_TIME = 2/10\n", nullptr,
         nullptr, nullptr, -1, -1,
         "MAX_USER_PRIORITY should be defined first so that JOB_PRIORITY_OVER_TIME can be used: "
         "job priority control disabled"},
        {"priority over time with a maximum",
         "JOB_PRIORITY_OVER_TIME = 2/10\nMAX_USER_PRIORITY = 100\n", nullptr, nullptr, nullptr, 2,
         10, ""},
    };
    // A null expectation requires a null command, and strcmp is reached only when neither pointer
    // is null.
    auto same = [](const char *got, const char *want) {
        return want == nullptr ? got == nullptr : got != nullptr && std::strcmp(got, want) == 0;
    };
    for (const auto &c : cases) {
        const ParamRead r = readParamFile(paramSection(c.body));
        ASSERT_NE(r.rec, nullptr) << c.name;
        EXPECT_TRUE(same(r.rec->POWER_SUSPEND_CMD, c.suspend)) << c.name;
        EXPECT_TRUE(same(r.rec->POWER_RESUME_CMD, c.resume)) << c.name;
        EXPECT_TRUE(same(r.rec->POWER_RESET_CMD, c.reset)) << c.name;
        // The two halves of the setting are compared separately, so a check that cleared just one
        // of them would be noticed.
        EXPECT_EQ(r.rec->JOB_PRIORITY_OVER_TIME, c.priority) << c.name;
        EXPECT_EQ(r.rec->JOB_PRIORITY_OVER_TIME2, c.priorityTime) << c.name;
        const std::vector<std::pair<int, std::string>> expected =
            *c.tail ? std::vector<std::pair<int, std::string>>{{LOG_ERR, "do_Param: File" + r.file +
                                                                             power + c.tail}}
                    : std::vector<std::pair<int, std::string>>{};
        EXPECT_EQ(r.log, expected) << c.name;
        EXPECT_EQ(r.error, *c.tail ? 98 : 0) << c.name;
    }
}

// The autoadjust and scheduler-thread checks read members that no keyword
// value makes trigger them (ENABLE_AUTOADJUST and SCHEDULER_THREADS always
// store 0), so the record is set directly here.
TEST(ParamClosingChecks, SettingsNoFileReaches) {
    // arrange changes the initialized record before the walk and check looks at it afterwards.
    // Both are plain function pointers, which works because the lambdas capture nothing.
    struct Case {
        const char *name;
        void (*arrange)(R &);
        void (*check)(const R &);
        std::pair<int, std::string> line;
        int error;
    };
    // Automatic adjustment needs both of its values: the first two cases each take one away by
    // setting it to -1, and the switch goes back to 0. The third gives both, keeps the switch at 1
    // and logs nothing.
    const Case cases[] = {
        {"automatic adjustment without its values",
         [](R &r) {
             r.ENABLE_AUTOADJUST = 1;
             r.AUTOADJUST_AT_NUM_PEND = 5;
             r.AUTOADJUST_AT_PERCENT = -1.0f;
         },
         [](const R &r) { EXPECT_EQ(r.ENABLE_AUTOADJUST, 0); },
         {LOG_ERR,
          "do_Param: File zjq.params ENABLE_AUTOADJUST defined but no valid values "
          "supplied for AUTOADJUST_AT_NUM_PEND or/and AUTOADJUST_AT_PERCENT. "
          "ENABLE_AUTOADJUST has been disabled"},
         0},
        {"automatic adjustment without a pending count",
         [](R &r) {
             r.ENABLE_AUTOADJUST = 1;
             r.AUTOADJUST_AT_NUM_PEND = -1;
             r.AUTOADJUST_AT_PERCENT = 0.5f;
         },
         [](const R &r) { EXPECT_EQ(r.ENABLE_AUTOADJUST, 0); },
         {LOG_ERR,
          "do_Param: File zjq.params ENABLE_AUTOADJUST defined but no valid values "
          "supplied for AUTOADJUST_AT_NUM_PEND or/and AUTOADJUST_AT_PERCENT. "
          "ENABLE_AUTOADJUST has been disabled"},
         0},
        {"automatic adjustment with its values",
         [](R &r) {
             r.ENABLE_AUTOADJUST = 1;
             r.AUTOADJUST_AT_NUM_PEND = 5;
             r.AUTOADJUST_AT_PERCENT = 0.5f;
         },
         [](const R &r) { EXPECT_EQ(r.ENABLE_AUTOADJUST, 1); },
         {},
         0},
        {"scheduler threads without strict requirements",
         [](R &r) { r.SCHEDULER_THREADS = 4; },
         [](const R &r) { EXPECT_EQ(r.SCHEDULER_THREADS, 0); },
         {LOG_WARNING,
          "zjq.params: SCHEDULER_THREADS must be used together with ZQV_STRICT_RESREQ parameter."},
         98},
    };
    for (const auto &c : cases) {
        // A new section per case, so that nothing arranged for one case reaches the next.
        Section sec;
        // Comes after the constructor, which would overwrite these members with defaults, and
        // before the walk that reads them.
        c.arrange(sec.rec);
        // The capture starts after the set-up, so the single line allowed below has to come from
        // the walk.
        LogCapture log;
        // No keyword has a value, so the loop in walk passes over all of them and the arranged
        // members reach the closing checks unchanged.
        sec.walk();
        c.check(sec.rec);
        EXPECT_EQ(onlyLine(c.name), c.line) << c.name;
        // A logged message does not imply an error code: disabling the automatic adjustment leaves
        // zjqerrno at 0, while dropping the scheduler threads sets 98.
        EXPECT_EQ(zjqerrno, c.error) << c.name;
    }

    // With strict resource requirements the scheduler threads stay.
    strictResReqFlag = 1;
    Section sec;
    sec.rec.SCHEDULER_THREADS = 4;
    sec.walk();
    // The same 4 that became 0 in the last case above; the flag is the one difference.
    EXPECT_EQ(sec.rec.SCHEDULER_THREADS, 4);
    // The flag is global, and leaving it on would change the outcome of the scheduler-thread case
    // in a repeated run.
    strictResReqFlag = 0;
}

}  // namespace flagsnumbers_test
}  // namespace
