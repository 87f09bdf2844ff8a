// Tests of the end of a job's history in the long job display: pending and
// suspending reasons, the completion sentence, CPU times and termination
// reasons.
#include "cmd/vqshow/output/finish_lines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>

#include "baselib/conf/shared_file.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/events/exit_reasons.h"
#include "batchlib/reasons/pend_reason_detail.h"
#include "batchlib/reasons/susp_reason.h"
#include "batchlib/transport/init.h"
#include "cmd/vqshow/output/line_printer.h"
#include "tests/cmd/vqshow/output/display_test_util.h"

namespace {

class FinishLinesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        displayYear = 0;
        setDisplay(&DisplayOptions::unformattedFlag, 1);  // exact texts: no folding at column 80
        setDisplay(&DisplayOptions::gpuFlag, 0);
        prtLineColumn = 0;
        initSubmitJobReq(&job.submit);
        job.jobId = 1234;
        job.user = text("alice");
        job.exitInfo = -1;
        job.submitTime = T0;
        job.startTime = T0 + 1;
        job.endTime = T0 + 10;
        exHosts[0] = text("h1");
        job.exHosts = exHosts;
        job.numExHosts = 1;
    }

    char *text(const std::string &s) {
        texts.push_back(s);
        return texts.back().data();
    }

    std::string finish(jobInfoHead *head = nullptr, int level = 0) {
        testing::internal::CaptureStdout();
        prtJobFinish(&job, head, &info, level);
        return testing::internal::GetCapturedStdout();
    }

    std::deque<std::string> texts;
    char *exHosts[1] = {};
    qwzInfo info{};  // no cluster load indices: no daemon is asked
    jobInfoRec job{};
};

TEST_F(FinishLinesTest, DoneJobEndTimeAfterClockSkew) {
    job.status = JOB_STAT_DONE;
    job.cpuTime = 30;
    // Started after its submission: the recorded end time.
    EXPECT_EQ(finish(),
              "Tue Dec 15 10:00:10: Done successfully. The CPU time used is 30.0 seconds.\n\n");
    // Started before its submission (clocks apart): no earlier than the
    // submission plus the CPU time.
    job.startTime = T0 - 5;
    EXPECT_EQ(finish(),
              "Tue Dec 15 10:00:30: Done successfully. The CPU time used is 30.0 seconds.\n\n");
    // The same correction applies with the post-processing bits.
    job.status = 0xc0;
    EXPECT_EQ(finish(),
              "Tue Dec 15 10:00:30: Done successfully. The CPU time used is 30.0 seconds.\n\n");
    // An exited job keeps its recorded end time.
    job.status = 0xa0;
    job.exitStatus = 0x100;
    EXPECT_EQ(
        finish(),
        "Tue Dec 15 10:00:10: Exited with exit code 1. The CPU time used is 30.0 seconds.\n\n");
}

TEST_F(FinishLinesTest, ExitSentences) {
    const struct {
        int exitStatus, exitInfo;
        const char *words;
    } cases[] = {
        {0x0200, -1, "Exited with exit code 2."},
        {0x0009, -1, "Exited by signal 9."},
        {0x0089, -1, "Exited by signal 9."},  // the core-dump bit is not the signal
        {0, -1, "Exited"},
        {0x000f, 14, "Exited by ZQV signal TERM_OWNER."},
    };
    job.status = JOB_STAT_EXIT;
    job.cpuTime = 1.5f;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words);
        job.exitStatus = c.exitStatus;
        job.exitInfo = c.exitInfo;
        std::string expected =
            std::string("Tue Dec 15 10:00:10: ") + c.words + " The CPU time used is 1.5 seconds.\n";
        if (c.exitInfo != -1)
            expected += std::string("Tue Dec 15 10:00:10: Completed <exit>; ") +
                        getExitReasonMsg(c.exitInfo) + ".\n";
        EXPECT_EQ(finish(), expected + "\n");
    }
}

TEST_F(FinishLinesTest, CpuTimeSentence) {
    job.status = JOB_STAT_DONE;
    job.cpuTime = 0;
    EXPECT_EQ(finish(),
              "Tue Dec 15 10:00:10: Done successfully. The CPU time used is unknown.\n\n");
    // A job that never ran on a host has no CPU time sentence.
    job.numExHosts = 0;
    job.cpuTime = 12;
    EXPECT_EQ(finish(), "Tue Dec 15 10:00:10: Done successfully.\n\n");
}

TEST_F(FinishLinesTest, PerHostCpuTimes) {
    job.status = JOB_STAT_DONE;
    job.cpuTime = 1.5f;
    jRusageItem hosts[2] = {};
    hosts[0].hostName = text("h1");
    hosts[0].utime = 1;
    hosts[1].hostName = text("h2");
    hosts[1].utime = 2;
    hosts[1].stime = 3;
    job.hostRusage = hosts;
    job.numHostRusage = 2;
    // Unformatted: the host items follow the sentence on its line, which the
    // final line end closes.
    EXPECT_EQ(finish(),
              "Tue Dec 15 10:00:10: Done successfully. The CPU time used is 1.5 seconds. HOST: h1; "
              "CPU_TIME: 1 seconds;  HOST: h2; CPU_TIME: 5 seconds; \n");
    // Formatted: one line per host, indented past the time stamp.
    setDisplay(&DisplayOptions::unformattedFlag, 0);
    const std::string indent(20, ' ');
    EXPECT_EQ(finish(),
              "Tue Dec 15 10:00:10: Done successfully. The CPU time used is 1.5 seconds.\n" +
                  indent + " HOST: h1; CPU_TIME: 1 seconds\n" + indent +
                  " HOST: h2; CPU_TIME: 5 seconds\n\n");
    // With the year the indent grows with the time stamp.
    displayYear = 1;
    const std::string out = finish();
    EXPECT_NE(out.find("\n" + std::string(25, ' ') + " HOST: h1;"), std::string::npos) << out;
}

TEST_F(FinishLinesTest, GpuEnergyTotalAfterHosts) {
    job.status = JOB_STAT_DONE;
    job.cpuTime = 1.5f;
    PKVP pairs[2] = {{1, text("PIDS"), text("1 2"), nullptr},
                     {1, text("HOST_GPU_USAGE"), text("0,1-"), nullptr}};
    jRusageItem host{};
    host.hostName = text("h1");
    host.params.count = 2;
    host.params.entries = pairs;
    job.hostRusage = &host;
    job.numHostRusage = 1;
    const std::string base =
        "Tue Dec 15 10:00:10: Done successfully. The CPU time used is 1.5 seconds. HOST: h1; "
        "CPU_TIME: 0 seconds; ";
    // Without -gpu no energy line.
    EXPECT_EQ(finish(), base + "\n");
    setDisplay(&DisplayOptions::gpuFlag, 1);
    const std::string out = finish();
    EXPECT_EQ(out.rfind(base, 0), 0u) << out;
    EXPECT_NE(out.find("GPU Energy Consumed: "), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - 3), ";\n\n") << out;
    // A host without GPU usage gives no energy line.
    host.params.count = 1;
    EXPECT_EQ(finish(), base + "\n");
}

TEST_F(FinishLinesTest, TerminationReasonAndKillReason) {
    job.status = JOB_STAT_EXIT;
    job.exitStatus = 0x0900;
    job.cpuTime = 2;
    keyVal kvs[2] = {{text("KILL_ISSUE_HOST"), text("m1")}, {text("KILL_REASON"), text("oom")}};
    job.ext.sigExt.kvs = kvs;
    job.ext.sigExt.numkvs = 2;
    const std::string head =
        "Tue Dec 15 10:00:10: Exited with exit code 9. The CPU time used is 2.0 seconds.\n";
    job.exitInfo = 0;
    EXPECT_EQ(finish(), head + "Tue Dec 15 10:00:10: Completed <exit>; kill reason: oom.\n\n");
    job.exitInfo = 16;
    EXPECT_EQ(finish(), head + "Tue Dec 15 10:00:10: Completed <exit>; " + getExitReasonMsg(16) +
                            "; kill reason: oom.\n\n");
    job.exitInfo = -1;
    EXPECT_EQ(finish(), head + "\n");
    job.ext.sigExt.numkvs = 1;
    job.exitInfo = 0;
    EXPECT_EQ(finish(), head + "Tue Dec 15 10:00:10: Completed <exit>.\n\n");
    // Only a plain exited job has the termination line.
    job.status = 0xa0;
    EXPECT_EQ(finish(), head + "\n");
}

TEST_F(FinishLinesTest, TerminationWaitingForAnUnreachableHost) {
    job.status = JOB_STAT_EXIT;
    job.reason = 0x2;
    job.exitStatus = 0x0100;
    job.cpuTime = 2;
    job.exitInfo = 14;
    const std::string out = finish();
    EXPECT_EQ(
        out.rfind("Tue Dec 15 10:00:10: Termination request issued; the job will be killed once "
                  "the host is ok; The CPU time used is 2.0 seconds.\n",
                  0),
        0u)
        << out;
    // Killed by its owner or an administrator without cleanup: an ordinary
    // exit sentence.
    for (int info : {8, 9, 26}) {
        job.exitInfo = info;
        EXPECT_EQ(finish().find("Termination request"), std::string::npos) << info;
    }
}

TEST_F(FinishLinesTest, PendingReasonsAtEachLevel) {
    job.status = JOB_STAT_PEND;
    // The last reason (25) is one after which no time-event lines follow.
    int reasons[] = {6703, 25};
    job.pendReasons = reasons;
    job.numPendReasons = 2;
    for (int level = 0; level <= 3; level++) {
        SCOPED_TRACE(level);
        const std::string reasonText = zjq_pendreason_ex(level, &job, nullptr, job.clusterIdx);
        ASSERT_FALSE(reasonText.empty());
        // The reasons fold even in the unformatted mode, which is restored.
        setDisplay(&DisplayOptions::unformattedFlag, 1);
        EXPECT_EQ(finish(nullptr, level), " PENDING REASONS:\n" + reasonText + "\n");
        EXPECT_EQ(displayOptions().unformattedFlag, 1);
    }
    // The external scheduler's detail text follows an external scheduler
    // reason.
    job.auxText = text("from the scheduler");
    const std::string out = finish();
    EXPECT_NE(out.find("External scheduler reason"), std::string::npos) << out;
    EXPECT_NE(out.find(" Detail reason: from the scheduler\n"), std::string::npos) << out;
}

TEST_F(FinishLinesTest, SuspendingReasonsAndOtherStates) {
    job.status = JOB_STAT_USUSP;
    job.reason = 0x1;
    const std::string reasonText =
        zjq_suspreason_ex(job.reason, job.subreasons, job.auxText, initLoadIndex(&job, &info));
    const std::string out = finish();
    const std::size_t title = out.find(" SUSPENDING REASONS:\n");
    ASSERT_NE(title, std::string::npos) << out;
    EXPECT_EQ(out.substr(title), " SUSPENDING REASONS:\n" + reasonText);
    // Without reason bits only the title.
    job.reason = 0;
    const std::string bare = finish();
    EXPECT_EQ(bare.substr(bare.size() - 21), " SUSPENDING REASONS:\n");
    // Waiting, provisioning and unknown jobs end with a bare line end.
    for (int status : {0x200, 0x20000, 0x10000}) {
        job.status = status;
        EXPECT_EQ(finish(), "\n") << status;
    }
}

TEST(CompletionWords, OneSentencePerState) {
    setenv("TZ", "UTC", 1);
    tzset();
    displayYear = 0;
    setDisplay(&DisplayOptions::unformattedFlag, 1);
    const struct {
        int status, exitStatus, exitInfo;
        std::string sentence;
    } cases[] = {
        {JOB_STAT_DONE, 0, 0, "Completed <done>."},
        {JOB_STAT_DONE, 0x300, 0, "Completed <done>. Success Exit Code: 3."},
        {JOB_STAT_EXIT, 0x100, 0, "Completed <exit>."},
        {JOB_STAT_EXIT, 0x100, 16, std::string("Completed <exit>; ") + getExitReasonMsg(16) + "."},
        {0xc0, 0, 0, "qnoded unavail <zombi>."},
    };
    for (const auto &c : cases) {
        jobInfoRec job{};
        job.status = c.status;
        job.exitStatus = c.exitStatus;
        job.exitInfo = c.exitInfo;
        job.endTime = T0;
        testing::internal::CaptureStdout();
        prtCompletionWords(&job);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Tue Dec 15 10:00:00: " + c.sentence + "\n");
    }
}

}  // namespace
