// Defaults and release of the parameters record.
#include "batchlib/conf/param_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "batchlib/codec/batch_param_xdr.h"
#include "tests/fakes/param_file.h"

namespace {

using R = batchParamRec;

// A record in plain memory filled with one byte, as malloc may leave it.
struct DirtyRecord {
    alignas(R) unsigned char bytes[sizeof(R)];
    explicit DirtyRecord(unsigned char fill) { std::memset(bytes, fill, sizeof bytes); }
    R *rec() { return reinterpret_cast<R *>(bytes); }
};

TEST(InitBatchParamRec, NoMemberDependsOnWhatTheMemoryHeld) {
    DirtyRecord a(0x5a), b(0xc3);
    initBatchParamRec(a.rec());
    initBatchParamRec(b.rec());
    ASSERT_STREQ(a.rec()->DEFAULT_RESREQ_ORDER, "r15s:pg");
    ASSERT_STREQ(b.rec()->DEFAULT_RESREQ_ORDER, "r15s:pg");
    EXPECT_NE(a.rec()->DEFAULT_RESREQ_ORDER, b.rec()->DEFAULT_RESREQ_ORDER);
    freeBatchParamRec(a.rec());
    freeBatchParamRec(b.rec());
    // With the one allocated text released on both sides, every byte agrees.
    EXPECT_EQ(std::memcmp(a.bytes, b.bytes, sizeof(R)), 0);
}

TEST(InitBatchParamRec, GivesTheDefaultsOfEachGroup) {
    DirtyRecord d(0xff);
    R &r = *d.rec();
    initBatchParamRec(&r);
    const struct {
        const char *name;
        int R::*member;
        int expect;
    } ints[] = {
        {"undefined", &R::QHB_SLEEP_TIME, 2147483647},
        {"undefined", &R::MAX_PEND_JOBS, 2147483647},
        {"undefined", &R::MAX_IDLE_JOBS_REPORT, 2147483647},
        {"undefined, shared member", &R::SPRUN_MAX_RUNTIME, 2147483647},
        {"database interval", &R::DB_HJOB_COUNT_INTVAL, 2147483647},
        {"database interval", &R::DB_QJOB_COUNT_INTVAL, 2147483647},
        {"database interval", &R::DB_UJOB_COUNT_INTVAL, 2147483647},
        {"database interval", &R::DB_JOB_RES_USAGE_INTVAL, 2147483647},
        {"database interval", &R::DB_DEFAULT_INTVAL, 5},
        {"database interval", &R::DB_LOAD_INTVAL, 60},
        {"obsolete", &R::RESIZABLE_JOBS_CMPND_RESREQ, 0},
        {"minus one", &R::JOB_PRIORITY_OVER_TIME2, -1},
        {"minus one", &R::KILL_JOBS_OVER_RUNLIMIT_WAITTIME, -1},
        {"own value", &R::QHB_REFRESH_TIME, 5},
        {"own value", &R::minQhbRefreshTime, 10},
        {"own value", &R::VYQ_TIMEOUT_WAITING_QND_START, 1800},
        {"own value", &R::MAX_JOB_SCHEDULING_INTERVAL, 45},
        {"own value", &R::QLK_RECLAIM_DELAY, 10},
        {"own value", &R::JOB_PRIORITY_MAPPING_ROUNDING, 1},
        {"own value", &R::ZJQ_STOP_ASKING_LICENSES_TO_QWZ, 1},
        {"own value", &R::ZJQ_SYNC_HOST_STAT_HXD, 1},
        {"own value", &R::SCHED_METRIC_SAMPLE_PERIOD, 60},
        {"own value", &R::USE_SUSP_SLOTS, 1},
        {"own value", &R::MAX_EVENT_STREAM_FILE_NUMBER, 10},
        {"own value", &R::LOG_RUNTIME_EST_EXCEEDED, 1},
        {"own value", &R::ADVRSV_USER_LIMIT, 100},
        {"own value", &R::VYQ_VMJOB_MEM_REQ, 1024},
        {"own value", &R::VYQ_VM_MEMSIZE_STEP, 512},
        {"own value", &R::VYQ_JOB_DISPATCH_RETRY_NUM, 5},
        {"own value", &R::ZAN_SLOTBASED_VELOCITY_SLA, 1},
        {"own value", &R::POWER_SUSPEND_TIMEOUT, 600},
        {"own value", &R::POWER_STATUS_LOG_MAX, 10000},
        {"own value", &R::MAX_JOB_PREEMPT_RESET, 1},
        {"own value", &R::CU_INTERACTION_WITH_HOST_PREF, 1},
        {"own value", &R::ELIGIBLE_PENDINFO_SNAPSHOT_INTERVAL, 5},
        {"own value", &R::JOB_INFO_EVENT_DUMP_INTERVAL, 15},
        {"own value", &R::PERSIST_LIVE_CONF, 1},
        {"own value", &R::RC_MAX_REQUESTS, 300},
        {"own value", &R::AR_ACCESS_CHECK, 1},
        {"own value", &R::KB_RECV_TIMEOUT, 20},
        {"own value", &R::JOB_DISPATCH_PACK_SIZE, 300},
        {"own value", &R::SCH_QRD_TIMEOUT, 1},
        {"undefined", &R::PLAN_RSCHED_TIME, 2147483647},
        {"minus one", &R::ESTIMATED_RUNTIME, -1},
        {"minus one", &R::PLAN_DELAY, -1},
        {"minus one", &R::MIN_ALLOC_REUSE_TIME, -1},
        {"minus one", &R::INCLUDE_DETAIL_REASONS, -1},
        {"zero", &R::jobAcceptIntervalUnit, 0},
        {"zero", &R::validSmtCount, 0},
        {"zero", &R::ENABLE_RC_ACCOUNT_REQUEST_BY_USER, 0},
    };
    for (const auto &c : ints) EXPECT_EQ(r.*c.member, c.expect) << c.name;
    EXPECT_EQ(r.EXCEPT_REPLAY_PERIOD, 2147483647);
    EXPECT_EQ(r.JOB_INFO_MEMORY_CACHE_SIZE, 1073741824);
    EXPECT_EQ(r.RUN_TIME_FACTOR, 2147483648.0f);
    EXPECT_EQ(r.FWD_JOB_FACTOR, 2147483648.0f);
    EXPECT_EQ(r.GPU_RUN_TIME_FACTOR, -1.0f);
    EXPECT_EQ(r.AUTOADJUST_AT_PERCENT, -1.0f);
    EXPECT_EQ(r.WAIT_TIME_FACTOR, 2147483648.0f);
    EXPECT_EQ(r.GLOBAL_EXIT_RATE, 2147483648.0f);
    EXPECT_EQ(r.apsFactorLimit, 1000000.0f);
    EXPECT_EQ(r.DEFAULT_QUEUE, nullptr);
    EXPECT_EQ(r.JOB_PRIORITY_MAPPING, nullptr);
    EXPECT_EQ(r.validSmtList, nullptr);
    EXPECT_STREQ(r.DEFAULT_RESREQ_ORDER, "r15s:pg");
    freeBatchParamRec(&r);
    initBatchParamRec(nullptr);  // left alone
}

// Every owned text and list of the record, each given a heap value.
char *R::*const kTexts[] = {
    &R::DEFAULT_QUEUE,
    &R::DEFAULT_HOST_SPEC,
    &R::DEFAULT_PROJECT,
    &R::JOB_SPOOL_DIR,
    &R::JOB_ATTA_DIR,
    &R::SYSTEM_MAPPING_ACCOUNT,
    &R::PREEMPTABLE_RESOURCES,
    &R::ACCT_ARCHIVE_TIME,
    &R::DEFAULT_APPLICATION,
    &R::EVENT_STREAM_FILE,
    &R::ENABLE_DEFAULT_ZAN_SLA,
    &R::QHB_QUERY_CPUS,
    &R::EXIT_RATE_TYPE,
    &R::DEFAULT_JOBGROUP,
    &R::SPRUN_ACCT_DIR,
    &R::COMPUTE_UNIT_TYPES,
    &R::PREEXEC_EXCLUDE_HOST_EXIT_VALUES,
    &R::DEFAULT_USER_GROUP,
    &R::ALLOW_EVENT_TYPE,
    &R::GROUP_PEND_JOBS_BY,
    &R::PENDING_REASONS_EXCLUDE,
    &R::PENDING_TIME_RANKING,
    &R::PENDING_REASONS_TMP_DIR,
    &R::QKW_RES_RATIO,
    &R::VQSHOW_RES_REQ_DISPLAY,
    &R::ENABLE_DIAGNOSE,
    &R::DIAGNOSE_LOGDIR,
    &R::QLK_RESOURCE_MATCHING_CRITERIA,
    &R::DEFAULT_JOB_CWD,
    &R::DEFAULT_JOB_OUTDIR,
    &R::DEFAULT_RESREQ_ORDER,
    &R::REMOVE_HUNG_JOBS_FOR_STR,
    &R::POWER_SUSPEND_CMD,
    &R::POWER_RESUME_CMD,
    &R::POWER_RESET_CMD,
    &R::PERFORMANCE_THRESHOLD_FILE,
    &R::ESTIMATOR_CPUS,
    &R::HOSTSPEC_ESTIMATED_RUNTIME,
    &R::AR_AVAILABLE_STATUS,
    &R::ATTR_CREATE_USERS,
    &R::ROUNDUP_DIGITS,
    &R::RESCHED_UPON_QHX_SETUP_ERROR,
    &R::DB_SELECT_LOAD,
    &R::JOB_PRIORITY_MAPPING,
};

TEST(FreeBatchParamRec, ReleasesEveryTextOnceAndKeepsTheNumbers) {
    R r;
    initBatchParamRec(&r);
    for (char *R::*text : kTexts) {
        std::free(r.*text);
        r.*text = strdup("value");
    }
    r.validSmtList = static_cast<int *>(std::calloc(2, sizeof(int)));
    r.validSmtCount = 2;
    r.MAX_PEND_JOBS = 12;
    freeBatchParamRec(&r);
    for (char *R::*text : kTexts) EXPECT_EQ(r.*text, nullptr);
    EXPECT_EQ(r.validSmtList, nullptr);
    EXPECT_EQ(r.validSmtCount, 0);
    EXPECT_EQ(r.MAX_PEND_JOBS, 12);
    EXPECT_EQ(r.apsFactorLimit, 1000000.0f);
    // A second call finds nothing to free; the sanitizer catches a double free.
    freeBatchParamRec(&r);
    freeBatchParamRec(nullptr);
}

TEST(ReadParamRecord, EmptySectionLeavesTheDefaults) {
    const ParamRead read = readParamFile("Begin Parameters\nEnd Parameters\n");
    ASSERT_NE(read.rec, nullptr);
    EXPECT_TRUE(read.nothingRead());
    const R &r = *read.rec;
    EXPECT_STREQ(r.DEFAULT_RESREQ_ORDER, "r15s:pg");
    EXPECT_EQ(r.JOB_INFO_MEMORY_CACHE_SIZE, 1073741824);
    EXPECT_EQ(r.MAX_PEND_JOBS, 2147483647);
    EXPECT_EQ(r.HIST_HOURS, 2147483648.0f);
    EXPECT_EQ(read.error, 98);
}

}  // namespace
