// The submission request's option bits and its "not given" state.
#include "batchlib/records/submit_job_req.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>
#include <string>

namespace {

struct BitRow {
    const char *word;  // which option word the bit belongs to
    const char *name;
    std::uint32_t bit;
    std::uint32_t expected;
};

#define ROW(word, name, value) \
    { word, #name, name, value }

const BitRow kBits[] = {
    ROW("options", ZJQ_SUB_JOB_NAME, 0x1),
    ROW("options", ZJQ_SUB_QUEUE, 0x2),
    ROW("options", ZJQ_SUB_HOSTS, 0x4),
    ROW("options", ZJQ_SUB_IN_FILE, 0x8),
    ROW("options", ZJQ_SUB_OUT_FILE, 0x10),
    ROW("options", ZJQ_SUB_ERR_FILE, 0x20),
    ROW("options", ZJQ_SUB_EXCLUSIVE, 0x40),
    ROW("options", ZJQ_SUB_NOTIFY_END, 0x80),
    ROW("options", ZJQ_SUB_NOTIFY_BEGIN, 0x100),
    ROW("options", ZJQ_SUB_USER_GROUP, 0x200),
    ROW("options", ZJQ_SUB_CHKPNT_PERIOD, 0x400),
    ROW("options", ZJQ_SUB_CHKPNT_DIR, 0x800),
    ROW("options", ZJQ_SUB_RESTART_FORCE, 0x1000),
    ROW("options", ZJQ_SUB_RESTART, 0x2000),
    ROW("options", ZJQ_SUB_RERUNNABLE, 0x4000),
    ROW("options", ZJQ_SUB_WINDOW_SIG, 0x8000),
    ROW("options", ZJQ_SUB_HOST_SPEC, 0x10000),
    ROW("options", ZJQ_SUB_DEPEND_COND, 0x20000),
    ROW("options", ZJQ_SUB_RES_REQ, 0x40000),
    ROW("options", ZJQ_SUB_OTHER_FILES, 0x80000),
    ROW("options", ZJQ_SUB_PRE_EXEC, 0x100000),
    ROW("options", ZJQ_SUB_LOGIN_SHELL, 0x200000),
    ROW("options", ZJQ_SUB_MAIL_USER, 0x400000),
    ROW("options", ZJQ_SUB_MODIFY, 0x800000),
    ROW("options", ZJQ_SUB_MODIFY_ONCE, 0x1000000),
    ROW("options", ZJQ_SUB_PROJECT_NAME, 0x2000000),
    ROW("options", ZJQ_SUB_INTERACTIVE, 0x4000000),
    ROW("options", ZJQ_SUB_PTY, 0x8000000),
    ROW("options", ZJQ_SUB_PTY_SHELL, 0x10000000),
    ROW("options", ZJQ_SUB_EXCEPTION, 0x20000000),
    ROW("options", ZJQ_SUB_TIME_EVENT, 0x40000000),
    ROW("options", ZJQ_SUB_RLIMIT_UNIT_KB, 0x80000000),

    ROW("options2", ZJQ_SUB_HOLD, 0x1),
    ROW("options2", ZJQ_SUB2_MODIFY_CMD, 0x2),
    ROW("options2", ZJQ_SUB2_BLOCK, 0x4),
    ROW("options2", ZJQ_SUB2_IN_FILE_SPOOL, 0x80),
    ROW("options2", ZJQ_SUB2_JOB_CMD_SPOOL, 0x100),
    ROW("options2", ZJQ_SUB2_JOB_PRIORITY, 0x200),
    ROW("options2", ZJQ_SUB2_USE_DEF_PROCLIMIT, 0x400),
    ROW("options2", ZJQ_SUB2_CATEGORY_A, 0x800),
    ROW("options2", ZJQ_SUB2_CATEGORY_B, 0x1000),
    ROW("options2", ZJQ_SUB_JOB_ACTION_WARNING_TIME, 0x2000),
    ROW("options2", ZJQ_SUB_JOB_WARNING_ACTION, 0x4000),
    ROW("options2", ZJQ_SUB2_USE_RSV, 0x8000),
    ROW("options2", ZJQ_SUB2_INTERACTIVE_DETACH, 0x10000),
    ROW("options2", ZJQ_SUB2_JOB_GROUP, 0x40000),
    ROW("options2", ZJQ_SUB2_SLA, 0x80000),
    ROW("options2", ZJQ_SUB_EXTSCHED_PARAM, 0x100000),
    ROW("options2", ZJQ_SUB2_LICENSE_PROJECT, 0x200000),
    ROW("options2", ZJQ_SUB2_OVERWRITE_OUT_FILE, 0x400000),
    ROW("options2", ZJQ_SUB2_OVERWRITE_ERR_FILE, 0x800000),

    ROW("options3", ZJQ_SUB3_APP, 0x1),
    ROW("options3", ZJQ_SUB3_ABSOLUTE_PRIORITY, 0x4),
    ROW("options3", ZJQ_SUB3_DEFAULT_JOBGROUP, 0x8),
    ROW("options3", ZJQ_SUB3_POST_EXEC, 0x10),
    ROW("options3", ZJQ_SUB3_USER_SHELL_LIMITS, 0x20),
    ROW("options3", ZJQ_SUB3_CWD, 0x40),
    ROW("options3", ZJQ_SUB3_RUNTIME_ESTIMATION, 0x80),
    ROW("options3", ZJQ_SUB3_NOT_RERUNNABLE, 0x100),
    ROW("options3", ZJQ_SUB3_JOB_REQUEUE, 0x200),
    ROW("options3", ZJQ_SUB3_INIT_CHKPNT_PERIOD, 0x400),
    ROW("options3", ZJQ_SUB3_MIG, 0x800),
    ROW("options3", ZJQ_SUB3_CHK_RESREQ, 0x2000),
    ROW("options3", ZJQ_SUB3_RUNTIME_ESTIMATION_ACC, 0x4000),
    ROW("options3", ZJQ_SUB3_RUNTIME_ESTIMATION_PERC, 0x8000),
    ROW("options3", ZJQ_SUB3_INTERACTIVE_SSH, 0x10000),
    ROW("options3", ZJQ_SUB3_XJOB_SSH, 0x20000),
    ROW("options3", ZJQ_SUB3_AUTO_RESIZABLE, 0x40000),
    ROW("options3", ZJQ_SUB3_RESIZE_NOTIFY_CMD, 0x80000),
    ROW("options3", ZJQ_SUB3_INTERACTIVE_TTY, 0x200000),
    ROW("options3", ZJQ_SUB3_XFJOB, 0x800000),
    ROW("options3", ZJQ_SUB3_XFJOB_EXCLUSIVE, 0x1000000),
    ROW("options3", ZJQ_SUB_JOB_DESCRIPTION, 0x2000000),

    ROW("options4", ZJQ_SUB4_VYQ_TEMPLATE_NONE, 0x1),
    ROW("options4", ZJQ_SUB4_VYQ_TEMPLATE, 0x2),
    ROW("options4", ZJQ_SUB4_VYQ_MTYPE_VM, 0x4),
    ROW("options4", ZJQ_SUB4_VYQ_MTYPE_PM, 0x8),
    ROW("options4", ZJQ_SUB4_VYQ_PREEMPTACTION_VM, 0x10),
    ROW("options4", ZJQ_SUB4_VYQ_MTYPE_ANY, 0x20),
    ROW("options4", ZJQ_SUB4_OUTDIR, 0x40),
    ROW("options4", ZJQ_QLK_SUB_CLUSTERS, 0x80),
    ROW("options4", ZJQ_SUB4_NETWORK, 0x200),
    ROW("options4", ZJQ_SUB4_VYQ_CHKPNT, 0x400),
    ROW("options4", ZJQ_SUB_FREQUENCY, 0x800),
    ROW("options4", ZJQ_SUB4_EXCLUDE_USER_GROUPS, 0x1000),
    ROW("options4", ZJQ_SUB_ENERGY_POLICY_DATA, 0x2000),
    ROW("options4", ZJQ_SUB_ENERGY_POLICY, 0x4000),
    ROW("options4", ZJQ_SUB4_ORPHAN_TERM_NO_WAIT, 0x8000),
    ROW("options4", ZJQ_SUB4_HOST_FILE, 0x10000),
    ROW("options4", ZJQ_SUB_MEM_SWAP_HOST_LIMIT, 0x20000),
    ROW("options4", ZQV_SUB4_SUB_ENV_VARS, 0x40000),
    ROW("options4", ZJQ_SUB4_VYQ_MIGRATABLE, 0x80000),
    ROW("options4", ZJQ_SUB4_VYQ_NOT_MIGRATABLE, 0x100000),
    ROW("options4", ZJQ_SUB4_DATA_REQ, 0x200000),
    ROW("options4", ZJQ_SUB4_DATA_XFER_JOB, 0x400000),
    ROW("options4", ZJQ_SUB4_DATA_USER_GROUP, 0x800000),
    ROW("options4", ZJQ_SUB4_COLLECT_ENERGY_USAGE, 0x1000000),
    ROW("options4", ZJQ_SUB4_PEND_TIME_LIMIT, 0x2000000),
    ROW("options4", ZJQ_SUB4_ELIGIBLE_PEND_TIME_LIMIT, 0x4000000),
    ROW("options4", ZJQ_SUB4_GPU_REQ, 0x10000000),
    ROW("options4", ZJQ_SUB4_USER_GROUPS_IN_EXT, 0x20000000),
    ROW("options4", ZJQ_SUB4_STAGE, 0x40000000),

    ROW("ext 1045", ZJQ_SUB5_CSM, 0x1),
    ROW("ext 1045", ZJQ_SUB5_CORE_ISOLATION, 0x2),
    ROW("ext 1045", ZJQ_SUB5_CN_MEM, 0x4),
    ROW("ext 1045", ZJQ_SUB5_QXW, 0x8),
    ROW("ext 1045", ZJQ_SUB5_STEP_CGROUP, 0x10),
    ROW("ext 1045", ZJQ_SUB5_ALLOC_FLAGS, 0x20),
    ROW("ext 1045", ZJQ_SUB5_NNODES, 0x40),
    ROW("ext 1045", ZJQ_SUB5_SMT, 0x80),
    ROW("ext 1045", ZJQ_SUB5_SMT_RESET, 0x4000000),
    ROW("ext 1045", ZJQ_SUB5_CORE_ISOLATION_RESET, 0x8000000),
    ROW("ext 1045", ZJQ_SUB5_CN_MEM_RESET, 0x10000000),
    ROW("ext 1045", ZJQ_SUB5_QXW_RESET, 0x20000000),
    ROW("ext 1045", ZJQ_SUB5_STEP_CGROUP_RESET, 0x40000000),
    ROW("ext 1045", ZJQ_SUB5_ALLOC_FLAGS_RESET, 0x80000000),

    ROW("ext 1088", ZJQ_SUB6_NOTIFY_EXIT, 0x1),
    ROW("ext 1088", ZJQ_SUB6_NOTIFY_EXIT_RESET, 0x2),
    ROW("ext 1088", ZJQ_SUB6_NOTIFY, 0x4),
    ROW("ext 1088", ZJQ_SUB6_NOTIFY_RESET, 0x8),
    ROW("ext 1088", ZJQ_SUB6_JOBAFF, 0x10),
    ROW("ext 1088", ZJQ_SUB6_JOBAFF_RESET, 0x20),
    ROW("ext 1088", ZJQ_SUB6_RC_ACCOUNT, 0x40),
    ROW("ext 1088", ZJQ_SUB6_RC_ACCOUNT_RESET, 0x80),

    ROW("xf", XF_OP_SUB2EXEC, 0x1),
    ROW("xf", XF_OP_EXEC2SUB, 0x2),
    ROW("xf", XF_OP_SUB2EXEC_APPEND, 0x4),
    ROW("xf", XF_OP_EXEC2SUB_APPEND, 0x8),
    ROW("xf", XF_OP_URL, 0x20),
};

#undef ROW

TEST(SubmitOptionBits, EachNameIsOneDistinctBitOfItsWord) {
    std::map<std::string, std::uint32_t> used;
    for (const BitRow &row : kBits) {
        SCOPED_TRACE(std::string(row.word) + " " + row.name);
        EXPECT_EQ(row.bit, row.expected);
        EXPECT_EQ(std::popcount(row.bit), 1);
        std::uint32_t &word = used[row.word];
        EXPECT_EQ(word & row.bit, 0u) << "bit already named in this word";
        word |= row.bit;
    }
}

TEST(SubmitOptionBits, ExtensionWordIdsAndLimitIndexes) {
    EXPECT_EQ(SUB_EXT_OPTIONS_ID, 1045);
    EXPECT_EQ(SUB_EXT_BITS_ID, 1088);
    const std::pair<int, int> limits[] = {
        {ZQV_RLIMIT_CPU, 0},    {ZQV_RLIMIT_FSIZE, 1},    {ZQV_RLIMIT_DATA, 2},
        {ZQV_RLIMIT_STACK, 3},  {ZQV_RLIMIT_CORE, 4},     {ZQV_RLIMIT_RSS, 5},
        {ZQV_RLIMIT_NOFILE, 6}, {ZQV_RLIMIT_OPEN_MAX, 7}, {ZQV_RLIMIT_SWAP, 8},
        {ZQV_RLIMIT_RUN, 9},    {ZQV_RLIMIT_PROCESS, 10}, {ZQV_RLIMIT_THREAD, 11},
        {ZQV_RLIM_NLIMITS, 12},
    };
    for (auto [index, want] : limits) EXPECT_EQ(index, want);
}

TEST(SubmitNotSetValues, ResetAndNotGivenMarkersAreDistinct) {
    struct Row {
        const char *what;
        std::int64_t value;
        std::int64_t expected;
    };
    const Row rows[] = {
        {"limit not set", SUB_LIMIT_NOT_SET, -1},
        {"limit reset", SUB_LIMIT_RESET, -2},
        {"processors not given", SUB_PROC_NOT_SET, 0},
        {"processors reset by -nn", SUB_PROC_RESET, 2147483647},
        {"processors reset by the check's file", SUB_PROC_RESET_XVET, 2147483646},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.value, r.expected);
    }
}

TEST(SubmitNotSetValues, InitialisedRequestAsksForNothing) {
    submitJobReq req;
    std::memset(&req, 0x5a, sizeof(req));
    initSubmitJobReq(&req);

    EXPECT_EQ(req.options | req.options2 | req.options3 | req.options4, 0u);
    EXPECT_EQ(req.delOptions | req.delOptions2 | req.delOptions3 | req.delOptions4, 0u);
    for (int i = 0; i < ZQV_RLIM_NLIMITS; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(req.rLimits[i], SUB_LIMIT_NOT_SET);
        EXPECT_EQ(req.rLimits64[i], SUB_LIMIT_NOT_SET);
    }
    EXPECT_EQ(req.numProcessors, SUB_PROC_NOT_SET);
    EXPECT_EQ(req.maxNumProcessors, SUB_PROC_NOT_SET);
    EXPECT_EQ(req.numAskedHosts, 0);
    EXPECT_EQ(req.numAskedClusters, 0);
    EXPECT_EQ(req.numExcludeUsrGroups, 0);
    EXPECT_EQ(req.nxf, 0);
    EXPECT_EQ(req.beginTime, 0);
    EXPECT_EQ(req.termTime, 0);
    EXPECT_EQ(req.command, nullptr);
    EXPECT_EQ(req.jobName, nullptr);
    EXPECT_EQ(req.dataGrp, nullptr);
    EXPECT_EQ(req.askedHosts, nullptr);
    EXPECT_EQ(req.xf, nullptr);
    EXPECT_EQ(req.submitExt, nullptr);

    initSubmitJobReq(nullptr);
}

}  // namespace
