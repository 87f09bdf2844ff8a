// Tests of the host state, job-control signal and exit-reason name lookups.
#include "batchlib/client/state_names.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "baselib/runtime/signals.h"

namespace {

TEST(HostStatusName, EachBitAloneAndFirstMatchOrder) {
    struct Case {
        int status;
        const char *name;  // null: no name
    };
    const Case cases[] = {
        // ok: nothing set but the 0x100000 flag
        {0, "ok"},
        {0x100000, "ok"},
        // each bit alone
        {0x40000, "closed_cu_excl"},
        {0x200, "closed_excl"},
        {0x10, "closed_full"},
        {0x1, "closed_busy"},
        {0x2, "closed_wind"},
        {0x4, "closed_adm"},
        {0x10000, "closed_zan"},
        {0x8, "closed_lock"},
        {0x100, "closed_hxd"},
        {0x20, "unreach"},
        {0x40, "unavail"},
        // each row wins over the next one
        {0x40000 | 0x200, "closed_cu_excl"},
        {0x200 | 0x10, "closed_excl"},
        {0x10 | 0x1, "closed_full"},
        {0x1 | 0x2, "closed_busy"},
        {0x2 | 0x4, "closed_wind"},
        {0x4 | 0x10000, "closed_adm"},
        {0x10000 | 0x8, "closed_zan"},
        {0x8 | 0x100, "closed_lock"},
        {0x100 | 0x20, "closed_hxd"},
        {0x20 | 0x40, "unreach"},
        // the last row loses to every other one, and the ok flag changes nothing
        {0x40 | 0x40000, "closed_cu_excl"},
        {0x100000 | 0x1, "closed_busy"},
        // the disabled bit is passed over only with 0x100 and a bit of 0xc000
        {0x4 | 0x100 | 0x4000, "closed_hxd"},
        {0x4 | 0x100 | 0x8000, "closed_hxd"},
        {0x4 | 0x100 | 0x4000 | 0x10000, "closed_zan"},
        {0x4 | 0x100 | 0x4000 | 0x8, "closed_lock"},
        {0x4 | 0x100, "closed_adm"},
        {0x4 | 0xc000, "closed_adm"},
        // no known bit
        {0x80, nullptr},
        {0x4000, nullptr},
        {0x100000 | 0x1000, nullptr},
        {INT_MIN, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "status 0x" << std::hex << c.status);
        const char *got = getHostStatusName(c.status);
        if (c.name == nullptr) {
            EXPECT_EQ(got, nullptr);
        } else {
            EXPECT_STREQ(got, c.name);
        }
    }
}

// The job-control table as commands and configurations know it.
struct SignalRow {
    const char *name;
    int number;
    int defaultSig;
};
const SignalRow expectedSignals[JOBCTL_SIG_COUNT] = {
    {"SIG_NULL", -65535, -65535},     {"SIG_CHKPNT", -1, -1},
    {"SIG_CHKPNT_COPY", -2, -2},      {"SIG_DELETE_JOB", -3, -3},
    {"SIG_SUSP_USER", -4, 16},        {"SIG_SUSP_LOAD", -5, 16},
    {"SIG_SUSP_PREEMPT", -6, 16},     {"SIG_SUSP_WINDOW", -7, 16},
    {"SIG_SUSP_OTHER", -8, 16},       {"SIG_RESUME_USER", -9, 15},
    {"SIG_RESUME_LOAD", -10, 15},     {"SIG_RESUME_PREEMPT", -11, 15},
    {"SIG_RESUME_WINDOW", -12, 15},   {"SIG_RESUME_OTHER", -13, 15},
    {"SIG_TERM_USER", -14, 7},        {"SIG_TERM_LOAD", -15, 7},
    {"SIG_TERM_PREEMPT", -16, 7},     {"SIG_TERM_WINDOW", -17, 7},
    {"SIG_TERM_OTHER", -18, 7},       {"SIG_TERM_RUNLIMIT", -19, 7},
    {"SIG_TERM_DEADLINE", -20, 7},    {"SIG_TERM_PROCESSLIMIT", -21, 7},
    {"SIG_TERM_FORCE", -22, 7},       {"SIG_KILL_REQUEUE", -23, 7},
    {"SIG_TERM_CPULIMIT", -24, 7},    {"SIG_TERM_MEMLIMIT", -25, 7},
    {"SIG_NULL", -65535, -65535},     {"SIG_NULL", -65535, -65535},
    {"SIG_TERM_THREADLIMIT", -28, 7}, {"SIG_TERM_SWAPLIMIT", -29, 7},
};

// Numbers whose default system signal stands in when none is configured.
bool hasDefault(int sig) {
    return (sig >= -30 && sig <= -28) || (sig >= -26 && sig <= -24) || (sig >= -22 && sig <= -4);
}

TEST(JobCtlSignals, EveryRowByNameByNumberAndDefault) {
    for (int i = 0; i < JOBCTL_SIG_COUNT; i++) {
        const SignalRow &row = expectedSignals[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " " << row.name);
        // SIG_NULL appears three times: the first row's number wins
        EXPECT_EQ(getSigValueByName(row.name), row.number);
        if (i > 0) {
            EXPECT_STREQ(getSigNameByValue(-i), row.name);
        }
        EXPECT_EQ(resolveJobCtlSignal(-i, nullptr), hasDefault(-i) ? row.defaultSig : -i);
        EXPECT_EQ(resolveJobCtlSignal(-i, ""), hasDefault(-i) ? row.defaultSig : -i);
    }
    // -30 has a default but no name
    EXPECT_EQ(resolveJobCtlSignal(-30, nullptr), 7);
    EXPECT_STREQ(getSigNameByValue(-30), "UNKNOWN");
}

TEST(JobCtlSignals, ValueByNameSystemSignalsFirstThenTable) {
    const int term = sigNameToNum("TERM");
    ASSERT_GT(term, 0);
    struct Case {
        const char *name;
        int value;
    };
    const Case cases[] = {
        {"SIG_SUSP_USER", -4},
        {"TERM", term},
        {"SIGTERM", term},
        {"9", 9},
        {"20", 20},
        {"21", JOBCTL_SIG_UNKNOWN},  // numbers from 21 are no system signals
        {"0", JOBCTL_SIG_UNKNOWN},
        {"sig_susp_user", JOBCTL_SIG_UNKNOWN},  // names are case-sensitive
        {"SIG_SUSP_USER ", JOBCTL_SIG_UNKNOWN},
        {"NO_SUCH_SIGNAL", JOBCTL_SIG_UNKNOWN},
        {"", JOBCTL_SIG_UNKNOWN},
        {nullptr, JOBCTL_SIG_UNKNOWN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(getSigValueByName(c.name), c.value);
    }
    EXPECT_EQ(JOBCTL_SIG_UNKNOWN, 2147483647);
}

TEST(JobCtlSignals, NameByValueOutsideTheTableAndBufferReuse) {
    EXPECT_STREQ(getSigNameByValue(-65535), "UNKNOWN");
    EXPECT_STREQ(getSigNameByValue(INT_MIN), "UNKNOWN");
    EXPECT_STREQ(getSigNameByValue(-26), "SIG_NULL");
    EXPECT_STREQ(getSigNameByValue(0), sigNumToName(0));
    EXPECT_STREQ(getSigNameByValue(15), "TERM");
    EXPECT_STREQ(getSigNameByValue(1000), "UNKNOWN");
    // job-control names share one buffer
    const char *first = getSigNameByValue(-4);
    const char *second = getSigNameByValue(-21);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "SIG_TERM_PROCESSLIMIT");
}

TEST(JobCtlSignals, ResolveWithConfiguredName) {
    const int term = sigNameToNum("TERM");
    struct Case {
        int sig;
        const char *configured;
        int result;
    };
    const Case cases[] = {
        {-4, "TERM", term},
        {-4, "9", 9},
        {-4, "SIG_DELETE_JOB", -3},
        {-14, "SIG_NULL", -65535},
        // unusable names leave the number as it is
        {-4, "SIG_CHKPNT", -4},
        {-4, "SIG_CHKPNT_COPY", -4},
        {-4, "bogus", -4},
        // outside the defaulted ranges nothing is resolved
        {-23, nullptr, -23},
        {-23, "TERM", -23},
        {-27, "TERM", -27},
        {-3, nullptr, -3},
        {-31, nullptr, -31},
        {5, "KILL", 5},
        {0, nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.sig << " " << (c.configured ? c.configured : "(null)"));
        EXPECT_EQ(resolveJobCtlSignal(c.sig, c.configured), c.result);
    }
}

TEST(JobCtlSignals, TermAndSuspRangeBoundaries) {
    struct Case {
        int sig;
        int term;
        int susp;
    };
    const Case cases[] = {
        {-31, 0, 0}, {-30, 1, 0}, {-28, 1, 0}, {-27, 0, 0}, {-26, 0, 0},    {-25, 1, 0},
        {-14, 1, 0}, {-13, 0, 0}, {-9, 0, 0},  {-8, 0, 1},  {-4, 0, 1},     {-3, 1, 0},
        {-2, 0, 0},  {-1, 0, 0},  {0, 0, 0},   {15, 0, 0},  {-65535, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sig);
        EXPECT_EQ(isTermSignal(c.sig), c.term);
        EXPECT_EQ(isSuspSignal(c.sig), c.susp);
    }
}

TEST(SuspendAction, EachCauseSelectsItsOwnWord) {
    const char *causes[] = {"WINDOW", "USER", "LOAD", "PREEMPT"};
    for (int set = 0; set < 4; set++) {
        suspendActionWords words{};
        int *slots[] = {&words.window, &words.user, &words.load, &words.preempt};
        *slots[set] = -1;
        for (int asked = 0; asked < 4; asked++) {
            SCOPED_TRACE(std::string(causes[set]) + " set, " + causes[asked] + " asked");
            EXPECT_EQ(hasSuspendAction(&words, causes[asked]), asked == set ? 1 : 0);
        }
    }
    const suspendActionWords all{1, 1, 1, 1};
    EXPECT_EQ(hasSuspendAction(&all, "window"), 0);
    EXPECT_EQ(hasSuspendAction(&all, "OTHER"), 0);
    EXPECT_EQ(hasSuspendAction(&all, ""), 0);
    EXPECT_EQ(hasSuspendAction(&all, nullptr), 0);
    EXPECT_EQ(hasSuspendAction(nullptr, "USER"), 0);
}

TEST(ExitReasonName, EveryCodeAndCodesWithoutName) {
    const char *names[] = {
        nullptr,
        "TERM_PREEMPT",
        "TERM_WINDOW",
        "TERM_LOAD",
        "TERM_OTHER",
        "TERM_RUNLIMIT",
        "TERM_DEADLINE",
        "TERM_PROCESSLIMIT",
        "TERM_FORCE_OWNER",
        "TERM_FORCE_ADMIN",
        "TERM_REQUEUE_OWNER",
        "TERM_REQUEUE_ADMIN",
        "TERM_CPULIMIT",
        "TERM_CHKPNT",
        "TERM_OWNER",
        "TERM_ADMIN",
        "TERM_MEMLIMIT",
        "TERM_EXTERNAL_SIGNAL",
        "TERM_RMS",
        "TERM_ZOMBIE",
        "TERM_SWAP",
        "TERM_THREADLIMIT",
        "TERM_SLURM",
        "TERM_BUCKET_KILL",
        "TERM_CTRL_PID",
        "TERM_CWD_NOTEXIST",
        "TERM_REMOVE_HUNG_JOB",
        "TERM_ORPHAN_SYSTEM",
        "TERM_PRE_EXEC_FAIL",
        "TERM_DATA",
        nullptr,  // 30 has no name
        "TERM_RC_RECLAIM",
        "TERM_QHX_ALLOC",
        "TERM_KUBE",
        "TERM_EXIT_RC_RECLAIM",
        nullptr,  // 35
    };
    for (int code = 0; code < static_cast<int>(std::size(names)); code++) {
        SCOPED_TRACE(code);
        const char *got = getExitReasonName(code);
        if (names[code] == nullptr) {
            EXPECT_EQ(got, nullptr);
        } else {
            EXPECT_STREQ(got, names[code]);
        }
    }
    EXPECT_EQ(getExitReasonName(-1), nullptr);
    EXPECT_EQ(getExitReasonName(INT_MAX), nullptr);
    // the name lives in a buffer the next call overwrites
    const char *first = getExitReasonName(1);
    const char *second = getExitReasonName(34);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "TERM_EXIT_RC_RECLAIM");
}

}  // namespace
