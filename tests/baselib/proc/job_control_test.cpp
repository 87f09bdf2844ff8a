// Jobs: a program with every process it starts, followed to its end,
// stopped, continued, signalled, killed and asked for its usage through its
// job control pipe.
#include "baselib/proc/job_control.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "baselib/proc/control_pipe.h"
#include "baselib/proc/nt_lib.h"
#include "baselib/proc/proc_table.h"
#include "baselib/runtime/log_class.h"
#include "tests/baselib/proc/cntl_pipe_util.h"
#include "tests/baselib/proc/proc_test_util.h"
#include "tests/fakes/log_capture.h"
#include "winlib/job_object.h"
#include "winlib/nt_params.h"

namespace {

std::map<std::string, std::string> &jobTestParams() {
    static std::map<std::string, std::string> m;
    return m;
}

const char *jobTestParam(const char *name) {
    auto it = jobTestParams().find(name);
    return it == jobTestParams().end() ? nullptr : it->second.c_str();
}

// Members of the process group pgid and their state letters.
std::map<int, char> groupStates(int pgid) {
    std::map<int, char> out;
    if (DIR *d = opendir("/proc")) {
        while (dirent *e = readdir(d)) {
            int pid = atoi(e->d_name);
            procFacts f{};
            if (pid > 0 && readProcFacts(pid, &f) && f.pgid == pgid)
                out[pid] = f.state;
        }
        closedir(d);
    }
    return out;
}

bool allInState(int pgid, char state, std::size_t count) {
    auto m = groupStates(pgid);
    if (m.size() != count)
        return false;
    for (auto &[pid, s] : m)
        if (s != state)
            return false;
    return true;
}

class JobControl : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(initNtLib_(), 0);
        jobStateClear_();
        jobTestParams().clear();
        savedReader_ = ntSetParamReader(jobTestParam);
    }
    void TearDown() override {
        if (started_ && !ended_) {
            killJobObject_(rec_.pid, 7);
            collect(5000);
        }
        jobSetListLimit_(0);
        ntSetParamReader(savedReader_);
    }

    // Starts the test job root with its commands as a job.
    bool start(std::vector<std::string> cmds) {
        std::string path = std::string(ZQV_BINARY_DIR) + "/tests/job_root";
        std::vector<const char *> argv{path.c_str()};
        for (auto &c : cmds) argv.push_back(c.c_str());
        argv.push_back(nullptr);
        procStartAttr attr{};
        attr.priority = -1;
        started_ = procStart_(const_cast<char **>(argv.data()), nullptr, PROC_START_JOB, &attr,
                              &rec_) == 0;
        return started_;
    }
    // Collects the job within the limit: true and its status word.
    bool collect(int limitMs = 30000) {
        bool done = eventually(
            [&] {
                int st = -1;
                int r = procWaitChld_(static_cast<int>(rec_.jobNum), &st, nullptr,
                                      PROC_WJOB | PROC_WNOHANG);
                if (r == 0)
                    status_ = st;
                return r == 0;
            },
            limitMs);
        ended_ = ended_ || done;
        return done;
    }
    std::string jobSocket() const {
        return dir_.dir() + "/ZQVJobCntl." + std::to_string(rec_.jobNum);
    }
    int root() const { return static_cast<int>(rec_.pid); }

    CntlPipeDir dir_;
    procTabEnt rec_{};
    bool started_ = false;
    bool ended_ = false;
    int status_ = -1;
    NtParamReader savedReader_ = nullptr;
};

TEST_F(JobControl, JobEndsOnlyWhenTheChildOfItsProgramEnds) {
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(start({"spawn", "1", "800", "exit", "3"}));
    usleep(300 * 1000);
    int st = -1;
    EXPECT_EQ(procWaitChld_(static_cast<int>(rec_.jobNum), &st, nullptr, PROC_WJOB | PROC_WNOHANG),
              -1);
    ASSERT_TRUE(collect());
    EXPECT_EQ(status_, 3 << 8);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(750));
    EXPECT_EQ(groupStates(root()).size(), 0u);
    // One job per process.
    const char *again[] = {"/bin/true", nullptr};
    procTabEnt rec{};
    procStartAttr attr{};
    attr.priority = -1;
    EXPECT_EQ(procStart_(const_cast<char **>(again), nullptr, PROC_START_JOB, &attr, &rec), 3);
}

TEST_F(JobControl, StopStopsEveryProcessAndContinueResumesThemOnce) {
    ASSERT_TRUE(start({"spawn", "3", "60000", "sleep", "60000"}));
    ASSERT_TRUE(eventually([&] { return groupStates(root()).size() == 4; }));
    int job = static_cast<int>(rec_.jobNum);
    EXPECT_EQ(procSendSignal_(job, 0, 16, 0, CNTL_OPT_JOB), 0);
    EXPECT_TRUE(eventually([&] { return allInState(root(), 'T', 4); }));
    // Stopping a stopped job is nothing to do.
    EXPECT_EQ(rawExchange(jobSocket(), "1024 16 0"), "1025 1027");
    EXPECT_EQ(sigCntlRequest_(nullptr, job, 0, 16, nullptr, 0, CNTL_OPT_JOB), CNTL_REPLY);
    EXPECT_EQ(procSendSignal_(job, 0, 15, 0, CNTL_OPT_JOB), 0);
    EXPECT_TRUE(eventually([&] { return allInState(root(), 'S', 4); }));
    EXPECT_EQ(rawExchange(jobSocket(), "1024 15 0"), "1025 1027");
    // A signal goes to every process: SIGUSR1 ends them all.
    EXPECT_EQ(rawExchange(jobSocket(), "1024 12 0"), "1025 12");
    ASSERT_TRUE(collect());
    EXPECT_EQ(status_, 0x1000007);  // the root ended by a signal
}

TEST_F(JobControl, KillOfAJobThatEndsOnSigintAnswersThatItEnded) {
    // The file tells that the trap is in place before the kill is asked.
    const std::string trapped = dir_.dir() + "/trapped";
    ASSERT_TRUE(start({"trapint", "5", "touch", trapped, "sleep", "60000"}));
    ASSERT_TRUE(eventually([&] { return access(trapped.c_str(), F_OK) == 0; }));
    ASSERT_TRUE(eventually([&] { return groupStates(root()).size() == 1; }));
    EXPECT_EQ(rawExchange(jobSocket(), "1024 7 3000"), "1025 1032");
    ASSERT_TRUE(collect());
    EXPECT_EQ(status_, 5 << 8);
}

TEST_F(JobControl, KillOfAJobWhoseProcessesAllEndOnSigintAnswersThatItEnded) {
    // Their ends come in one pass, more than the first grace step takes in:
    // the group is gone before the next signal, and the job ended by itself.
    ASSERT_TRUE(start({"spawn", "12", "60000", "sleep", "60000"}));
    int job = static_cast<int>(rec_.jobNum);
    ASSERT_TRUE(eventually(
        [&] {
            jRusage ru{};
            bool all = procGetRusage_(job, &ru, CNTL_OPT_JOB) == 0 && ru.npids == 14;
            freeJRusageLists_(&ru);
            return all;
        },
        30000));
    EXPECT_EQ(rawExchange(jobSocket(), "1024 7 3000"), "1025 1032");
    ASSERT_TRUE(collect());
    EXPECT_EQ(status_, 0x1000007);
    EXPECT_EQ(groupStates(root()).size(), 0u);
}

TEST_F(JobControl, KillOfAJobIgnoringSignalsEndsEveryProcess) {
    ASSERT_TRUE(start({"ignore", "spawn", "2", "60000", "sleep", "60000"}));
    ASSERT_TRUE(eventually([&] { return groupStates(root()).size() == 3; }));
    EXPECT_EQ(
        sigCntlRequest_(nullptr, static_cast<int>(rec_.jobNum), 0, 7, nullptr, 100, CNTL_OPT_JOB),
        0);
    ASSERT_TRUE(collect());
    EXPECT_EQ(status_, 0x1000007);
    EXPECT_EQ(groupStates(root()).size(), 0u);
    // Its pipe is gone with it.
    EXPECT_EQ(
        sigCntlRequest_(nullptr, static_cast<int>(rec_.jobNum), 0, 0, nullptr, 0, CNTL_OPT_JOB),
        -1);
}

TEST_F(JobControl, KillSparingOneProcessLeavesItRunning) {
    ASSERT_TRUE(start({"spawn", "2", "60000", "sleep", "60000"}));
    int job = static_cast<int>(rec_.jobNum);
    // Once the monitor lists the children, a kill sparing the root ends them.
    ASSERT_TRUE(eventually(
        [&] {
            jRusage ru{};
            bool all = procGetRusage_(job, &ru, CNTL_OPT_JOB) == 0 && ru.npids == 4;
            freeJRusageLists_(&ru);
            return all;
        },
        30000));
    EXPECT_EQ(rawExchange(jobSocket(), "1033 7 0 " + std::to_string(root())), "1025 7");
    // The children end (their parent, the root, has not collected them).
    auto running = [&] {
        std::size_t n = 0;
        for (auto &[pid, state] : groupStates(root())) n += state != 'Z';
        return n;
    };
    EXPECT_TRUE(eventually([&] { return running() == 1; }));
    EXPECT_NE(groupStates(root())[root()], 'Z');
    // The root ends on SIGINT within the grace time of a whole kill.
    EXPECT_EQ(rawExchange(jobSocket(), "1024 7 3000"), "1025 1032");
    ASSERT_TRUE(collect());
    EXPECT_EQ(status_, 0x1000007);
}

TEST_F(JobControl, UsageThroughTheJobPipe) {
    ASSERT_TRUE(start({"spawn", "2", "60000", "sleep", "60000"}));
    ASSERT_TRUE(eventually([&] { return groupStates(root()).size() == 3; }));
    int job = static_cast<int>(rec_.jobNum);
    // The monitor lists the processes about once a second.
    jRusage ru{};
    ASSERT_TRUE(eventually(
        [&] {
            freeJRusageLists_(&ru);
            return procGetRusage_(job, &ru, CNTL_OPT_JOB) == 0 && ru.npids == 4;
        },
        30000));
    EXPECT_EQ(ru.pidInfo[0].pid, job);
    for (int i = 0; i < ru.npids; ++i) EXPECT_EQ(ru.pidInfo[i].pgid, job);
    ASSERT_EQ(ru.npgids, 1);
    EXPECT_EQ(ru.pgid[0], job);
    EXPECT_GE(ru.nthreads, 4);
    EXPECT_GT(ru.mem, 0);
    freeJRusageLists_(&ru);
    // Without the job option the call refuses.
    EXPECT_EQ(procGetRusage_(job, &ru, 0), -1);
    // A usage request without a record is refused by the client itself.
    EXPECT_EQ(sigCntlRequest_(nullptr, job, 0, CNTL_USAGE, nullptr, 0, CNTL_OPT_JOB), CNTL_BAD_REQ);
}

TEST_F(JobControl, NoDriverGivesDebugModeAndABadCheckIntervalIsIgnored) {
    jobTestParams()["ZQV_JOB_PROC_CHKINTERVAL"] = "abc";
    LogCapture logs;
    std::uint32_t savedClasses = logClassMask;
    logClassMask |= LC_TRACE;
    bool kernelBefore = useQtrk_() == 1;
    ASSERT_TRUE(start({"exit", "0"}));
    EXPECT_EQ(useQtrk_(), 0);
    ASSERT_TRUE(collect());
    logClassMask = savedClasses;
    EXPECT_TRUE(
        LogCapture::saw("jobCntlThrd: invalid value of ZQV_JOB_PROC_CHKINTERVAL abc, ignored"));
    if (kernelBefore) {
        EXPECT_TRUE(LogCapture::saw("jobCntlThrd: Use Debug-Mode QTRK"));
    }
}

TEST_F(JobControl, ListsThatCannotGrowEndTheJobNotTheProcess) {
    jobSetListLimit_(3);
    ASSERT_TRUE(start({"spawn", "4", "60000", "sleep", "60000"}));
    ASSERT_TRUE(collect());
    EXPECT_EQ(status_, 0x1000007);
    EXPECT_TRUE(eventually([&] { return groupStates(root()).empty(); }));
}

TEST(JobSignals, NamesAndPosixSignalsOfTheProcessLayer) {
    struct Case {
        int sig;
        const char *name;
        int posix;
    } cases[] = {{1, "SIGABRT", SIGABRT},  {6, "SIGINT", SIGINT},    {7, "SIGKILL", SIGKILL},
                 {11, "SIGTERM", SIGTERM}, {14, "SIGCHLD", SIGCHLD}, {19, "SIGTTOU", SIGTTOU}};
    for (const Case &c : cases) {
        EXPECT_STREQ(jobSignalName_(c.sig), c.name);
        EXPECT_EQ(jobPosixSignal_(c.sig), c.posix);
    }
    EXPECT_EQ(jobSignalName_(0), nullptr);
    EXPECT_EQ(jobSignalName_(20), nullptr);
    // Outside the table, and the three that are not catchable.
    for (int sig : {0, 20, 7, 15, 16}) EXPECT_EQ(jobCntlSig(sig), -1) << sig;
}

}  // namespace
