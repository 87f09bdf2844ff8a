// Tests of the progress texts of running jobs and the task counters.
#include "cmd/vqshow/job_progress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "batchlib/client/job_info.h"
#include "cmd/vqshow/vqshow.h"

namespace {

// Checks that the progress texts, the CPU and short times, the parsing of task messages and the
// map and reduce totals come out exactly as expected. Records are built in place, with zeroed
// fields except those a case sets, so no batch system is needed. The time texts also depend on
// process-wide state, hmsFlag and the TZ variable, which the tests set before formatting.
constexpr int UNSET = -1;

TEST(JobProgress, TimeLeftAndPercentComplete) {
    const struct {
        int status, estimate, limit, runTime;
        // The letter names the basis: E the estimate, L the limit, X an estimate already outrun.
        // With 3600 estimated and 600 run, 3000 seconds remain (0:50) and 600/3600 is 16.67%. An
        // estimate of 300 is outrun, so the limit counts instead: 6600 seconds remain, 1:50 X.
        const char *left, *percent;
    } cases[] = {
        {JOB_STAT_RUN, 3600, 7200, 600, "0:50 E", "16.67% E"},
        {JOB_STAT_RUN, UNSET, 7200, 600, "1:50 L", "8.33% L"},
        {JOB_STAT_RUN, 300, 7200, 600, "1:50 X", "8.33% X"},
        {JOB_STAT_RUN, 300, UNSET, 600, "   -   ", "100.00% X"},
        {JOB_STAT_RUN, UNSET, UNSET, 600, "   -   ", "   -   "},
        {JOB_STAT_RUN, 3600, 7200, -1, "   -   ", "   -   "},
        {JOB_STAT_PEND, 3600, 7200, 600, "   -   ", "   -   "},
        {JOB_STAT_PSUSP, 3600, 7200, 600, "   -   ", "   -   "},
        {JOB_STAT_WAIT, 3600, 7200, 600, "   -   ", "   -   "},
        {JOB_STAT_RUN, 0, UNSET, 0, "0:0 E", "100.00% E"},  // no division by zero
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.estimate) + " " + std::to_string(c.limit) + " " +
                     std::to_string(c.runTime));
        jobInfoRec job{};
        job.status = c.status;
        job.runTime = c.runTime;
        char text[PROGRESS_TEXT_SIZE];
        EXPECT_EQ(formatTimeLeft(text, c.estimate, c.limit, &job), 0);
        EXPECT_STREQ(text, c.left);
        EXPECT_EQ(formatPercentComplete(text, c.estimate, c.limit, &job), 0);
        EXPECT_STREQ(text, c.percent);
    }
    hmsFlag = 1;
    jobInfoRec job{};
    job.status = JOB_STAT_RUN;
    job.runTime = 600;
    char text[PROGRESS_TEXT_SIZE];
    // Adding the 600 seconds already run leaves 3725, which is 1 h 2 min 5 s.
    formatTimeLeft(text, 3725 + 600, UNSET, &job);
    EXPECT_STREQ(text, "01:02:05 E");
    // The flag is global, so leaving it set would change the time texts of later tests in this
    // process.
    hmsFlag = 0;
}

TEST(JobProgress, CpuTime) {
    EXPECT_STREQ(formatCpuTime(3725.5f), "001:02:05.50");
    EXPECT_STREQ(formatCpuTime(0), "000:00:00.00");
}

TEST(JobProgress, TaskStatus) {
    // Start values that no message here contains, so a counter left unwritten shows up.
    int p = -9, r = -9, d = -9, e = -9;
    EXPECT_EQ(parseTaskStatus("job Tasks: PEND=1 RUN=2 DONE=3 EXIT=4", &p, &r, &d, &e), 0);
    EXPECT_EQ(p, 1);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(d, 3);
    EXPECT_EQ(e, 4);
    // All four counters must follow the "Tasks:" label; an EXIT before it does not count.
    for (const char *bad : {"Tasks: PEND=1 RUN=2 DONE=3", "PEND=1 RUN=2 DONE=3 EXIT=4",
                            "EXIT=4 Tasks: PEND=1 RUN=2 DONE=3", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(parseTaskStatus(bad, &p, &r, &d, &e), -1);
    }
    EXPECT_EQ(parseTaskStatus(nullptr, &p, &r, &d, &e), -1);
}

TEST(JobProgress, TaskCountersFromMessages) {
    char t0[] = "Tasks: PEND=0 RUN=0 DONE=0 EXIT=0";
    char t1[] = "Tasks: PEND=5 RUN=6 DONE=7 EXIT=8";
    char other[] = "MRJobs: ID=a";
    extMsgEnt first{}, second{}, numbered{};
    first.desc = t0;
    second.desc = t1;
    numbered.desc = other;
    numbered.msgId = 3;  // only messages numbered 0 hold task counters
    // The null entry must be skipped. Of the two counter messages the later one wins: 5+6+7+8 is
    // 26, not a sum over both.
    extMsgEnt *msgs[] = {&first, nullptr, &numbered, &second};
    jobInfoRec job{};
    job.externalMsg = msgs;
    job.numExternalMsg = 4;
    int p, r, d, e;
    EXPECT_EQ(sumTaskStatus(&job, &p, &r, &d, &e), 1);
    EXPECT_EQ(p + r + d + e, 26) << "the last message read gives the counters";
    job.numExternalMsg = 1;
    EXPECT_EQ(sumTaskStatus(&job, &p, &r, &d, &e), 0) << "all counters 0";
    first.desc = other;
    EXPECT_EQ(sumTaskStatus(&job, &p, &r, &d, &e), 0);
    EXPECT_EQ(isMapReduceJob(&job), 1);
    first.desc = t1;
    EXPECT_EQ(isMapReduceJob(&job), 0);
    job.numExternalMsg = 0;
    EXPECT_EQ(isMapReduceJob(&job), 0);
}

TEST(JobProgress, ShortTimeAndTaskTotals) {
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the new TZ, so the expected text holds on any host.
    tzset();
    EXPECT_STREQ(formatShortTime(1765791005), "12/15-09:30:05");
    mrProgressRec rec{};
    rec.MAPPEND = 1, rec.MAPRUN = 2, rec.MAPDONE = 3, rec.MAPERROR = 4, rec.MAPCANCEL = 5;
    rec.REDUCEDONE = 10, rec.REDUCERUN = 20;
    EXPECT_EQ(mapTaskTotal(&rec), 15);
    // Failed and cancelled tasks count as finished: 3+4+5 is 12.
    EXPECT_EQ(mapTasksFinished(&rec), 12);
    EXPECT_EQ(reduceTaskTotal(&rec), 30);
    EXPECT_EQ(reduceTasksFinished(&rec), 10);
    EXPECT_EQ(mapTaskTotal(nullptr) + reduceTasksFinished(nullptr), 0);
}

}  // namespace
