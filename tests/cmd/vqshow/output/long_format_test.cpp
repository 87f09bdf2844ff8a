// Tests of the long job display driver: the order and conditions of its
// sections, CPU-time normalisation, the array summary and the unformatted
// mode.  A test load-information daemon answers the cluster information
// that the driver fetches once.
#include "cmd/vqshow/output/long_format.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "baselib/cluster/host_records.h"
#include "baselib/cluster/hxd_call.h"
#include "baselib/cluster/hxd_request.h"
#include "baselib/conf/params.h"
#include "baselib/conf/resources.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/init.h"
#include "batchlib/transport/lib_switches.h"
#include "cmd/vqshow/output/line_printer.h"
#include "tests/baselib/cluster/hxd_info_fixture.h"
#include "tests/cmd/vqshow/output/cluster_info_reply.h"
#include "tests/cmd/vqshow/output/display_test_util.h"
#include "tests/cmd/vqshow/output/long_display_env.h"
#include "tests/fakes/fake_hxd.h"
#include "winlib/qwz_errno.h"

namespace {

// Drives prtJobLongFormat with hand-built job records and searches the captured text for the
// sections that should or should not appear. One fixture uses a daemon that knows no host, the
// other a daemon that knows h1 and h2, so CPU factors can be tested with and without a host
// lookup. The driver writes into the record it prints, for example scaled CPU times and shortened
// host names, so a second display within a test starts from what the first one left. Display modes
// are process-wide and are set anew in SetUp.
class LongFormatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An ASSERT inside start() returns from start() alone. This macro ends SetUp as well, so a
        // failed start does not lead on to a job set up without its daemon.
        ASSERT_NO_FATAL_FAILURE(env.start("longfmt"));

        // These settings are globals that outlive a test, and the expected texts depend on them:
        // the header folds at column 80 only while the unformatted flag is off.
        displayYear = 0;
        zjqMode = 1;
        setDisplay(&DisplayOptions::unformattedFlag, 0);
        prtLineColumn = 0;
        // The job starts at T0 + 60 and baseJob puts its end a minute later, so the finish line
        // reads 10:02:00 for a submission at 10:00:00.
        env.baseJob(job, JOB_STAT_DONE, T0, T0 + 60);
        job.cpuTime = 1.5f;
        exHosts[0] = text("hostB");
        job.exHosts = exHosts;
        job.numExHosts = 1;
    }

    // The id-value list belongs to the record and is freed here. stop() then ends this test's
    // daemon, resets the call state and removes the folder; the next start() writes the port of a
    // new daemon to the base parameters.
    void TearDown() override {
        freeIdValueList(&job.submit.submitExt);
        env.stop();
    }

    // The returned pointer stays valid while env lives: the texts are in a deque, whose push_back
    // does not move the strings already there. It is writable, as the record's char pointers
    // require.
    char *text(const std::string &s) { return env.text(s); }
    // Displays the job once and returns the text. A CPU factor of -1 stands for a call without -N.
    // The record is passed by address and keeps whatever the driver changes in it.
    std::string show(float cpuFactor = -1.0f, int pendLevel = 0) {
        testing::internal::CaptureStdout();
        prtJobLongFormat(&job, nullptr, cpuFactor, 0, pendLevel, 0);
        return testing::internal::GetCapturedStdout();
    }

    // Declared ahead of the job so that the texts the record points at outlive it.
    LongDisplayEnv env;
    char *exHosts[1] = {};
    // Value-initialised, so the arrays and sub-records that a test does not set are null pointers
    // with zero counts.
    jobInfoRec job{};
};

TEST_F(LongFormatTest, DoneJobHeaderHistoryAndSections) {
    // Searching backwards from position 0 can match at the very start only, so the check below
    // means that the output begins with the header.
    const std::string out = show();
    // The header folds at column 80 under a 21-blank indent.
    EXPECT_EQ(
        out.rfind("\nJob <1234>, User <alice>, Project <default>, Status <DONE>, Queue <normal>, "
                  "Com\n                     mand <sleep 10>\n",
                  0),
        0u)
        << out;
    const std::size_t submitted = out.find("Tue Dec 15 10:00:00: Submitted from host <hostA>");
    const std::size_t done =
        out.find("Tue Dec 15 10:02:00: Done successfully. The CPU time used is 1.5 seconds.\n");
    const std::size_t sched = out.find("\n SCHEDULING PARAMETERS:\n");
    // These must be fatal checks: npos is the largest size, so a missing section would otherwise
    // satisfy one of the order comparisons below.
    ASSERT_NE(submitted, std::string::npos) << out;
    ASSERT_NE(done, std::string::npos) << out;
    ASSERT_NE(sched, std::string::npos) << out;
    EXPECT_LT(submitted, done);
    EXPECT_LT(done, sched);
    // The cluster information was fetched once for the process.
    show();
    // Two displays, one request at this test's daemon: the second display reuses the answer.
    EXPECT_EQ(env.hxd->count(HXD_INFO_REQ), 1);
}

// A record without thresholds shows both rows unset, whether its arrays
// are missing or still point at what an earlier record of the reply held.
TEST_F(LongFormatTest, RecordWithoutThresholdsShowsBothRowsUnset) {
    // In its own tests printThresholds leaves out the loadStop row when the stop array is null.
    // The driver has to show both rows for such a record.
    const std::string rows =
        "           r15s   r1m  r15m   ut      pg    io   ls    it    tmp    swp    mem\n"
        " loadSched   -     -     -     -       -     -    -     -     -      -      -  \n"
        " loadStop    -     -     -     -       -     -    -     -     -      -      -  \n";
    // If the driver went by the pointers and not by numLoadIndices, these values would appear in
    // the rows as 1.0 in place of the dashes.
    float earlierSched[11], earlierStop[11];
    for (int i = 0; i < 11; i++) earlierSched[i] = earlierStop[i] = 1.0f;
    struct Case {
        const char *name;
        float *sched;
        float *stop;
    };
    const Case cases[] = {
        {"no arrays", nullptr, nullptr},
        {"arrays of an earlier record", earlierSched, earlierStop},
    };
    for (const Case &c : cases) {
        job.numLoadIndices = 0;
        job.loadSched = c.sched;
        job.loadStop = c.stop;
        const std::string out = show();
        EXPECT_NE(out.find(" SCHEDULING PARAMETERS:\n" + rows), std::string::npos) << c.name << "\n"
                                                                                   << out;
    }
}

TEST_F(LongFormatTest, ArraySummaryPrintsCountersAndNothingMore) {
    // The status stays DONE, so the missing finish line and scheduling section below are due to
    // the record type alone.
    job.recordType = JOB_RECORD_ARRAY;
    // total, pending, suspended while pending, running, system-suspended,
    // user-suspended, exited, done
    const int counters[8] = {10, 2, 1, 3, 0, 1, 1, 2};
    // The record's order differs from the printed one: DONE is the last counter but the third
    // column, and PSUSP the third counter but the last column. The seven counters after the total
    // add up to it: 2 + 1 + 3 + 0 + 1 + 1 + 2 = 10.
    std::memcpy(job.counters, counters, sizeof counters);
    const std::string out = show();
    const std::string block =
        "\n COUNTERS:\n NJOBS PEND DONE RUN EXIT SSUSP USUSP PSUSP\n"
        "    10    2   2    3    1     0     1     1\n";
    // The subtraction below is unsigned and would wrap on a shorter output, making substr throw.
    ASSERT_GE(out.size(), block.size()) << out;
    // Comparing the tail, not just searching for the block, also proves that nothing is printed
    // after the counters.
    EXPECT_EQ(out.substr(out.size() - block.size()), block) << out;
    EXPECT_EQ(out.find("Done successfully"), std::string::npos) << out;
    EXPECT_EQ(out.find("SCHEDULING PARAMETERS"), std::string::npos) << out;
}

TEST_F(LongFormatTest, CpuTimesNormalisedByTheFactorOfN) {
    jRusageItem host{};
    host.hostName = text("hostB");
    host.utime = 100;
    host.stime = 50;
    job.hostRusage = &host;
    job.numHostRusage = 1;
    job.cpuTime = 150;
    // The host is unknown, so its factor is that of the first execution
    // host (1.0 here): the times are divided by 0.5.
    const std::string out = show(0.5f);
    // The scaled times are stored back in the host's record: 100 * 1.0 / 0.5 = 200 and 50 * 1.0 /
    // 0.5 = 100. The finish line and the host line then both report 300 seconds.
    EXPECT_EQ(host.utime, 200);
    EXPECT_EQ(host.stime, 100);
    EXPECT_FLOAT_EQ(job.cpuTime, 300.0f);
    EXPECT_NE(out.find("Done successfully. The CPU time used is 300.0 seconds.\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" HOST: hostB; CPU_TIME: 300 seconds\n"), std::string::npos) << out;

    // Without per-host records the job's own time is scaled.
    job.numHostRusage = 0;
    job.hostRusage = nullptr;
    // Now the job's own time is what gets scaled: 10 * 1.0 / 2.0 = 5.
    job.cpuTime = 10;
    show(2.0f);
    EXPECT_FLOAT_EQ(job.cpuTime, 5.0f);
    // Without -N nothing changes.
    show();
    EXPECT_FLOAT_EQ(job.cpuTime, 5.0f);
}

TEST_F(LongFormatTest, PendingJobReasonsAtEachLevel) {
    job.status = JOB_STAT_PEND;
    // A job that has not started has neither times nor execution hosts, so the values from SetUp
    // are cleared.
    job.startTime = job.endTime = 0;
    job.numExHosts = 0;
    int reasons[] = {6703, 25};
    job.pendReasons = reasons;
    job.numPendReasons = 2;
    // The level changes how much detail is shown, but the section and this reason must be there at
    // each one. The search starts at the title so that the text counts only when it follows it.
    for (int level = 0; level <= 3; level++) {
        SCOPED_TRACE(level);
        const std::string out = show(-1.0f, level);
        const std::size_t title = out.find("\n PENDING REASONS:\n");
        ASSERT_NE(title, std::string::npos) << out;
        EXPECT_NE(out.find("External scheduler reason", title), std::string::npos) << out;
        EXPECT_EQ(out.find("Done successfully"), std::string::npos) << out;
    }
}

TEST_F(LongFormatTest, EstimatedStartSentences) {
    job.status = JOB_STAT_PEND;
    job.startTime = job.endTime = 0;
    job.numExHosts = 0;
    // An hour after T0, hence 11:00:00. Without additional information the sentence speaks of the
    // earliest possible start, not of an estimate.
    job.estimatedStartTime = T0 + 3600;
    std::string out = show();
    EXPECT_NE(
        out.find("\nTue Dec 15 11:00:00: Job will start no sooner than indicated time stamp;\n"),
        std::string::npos)
        << out;
    EXPECT_EQ(out.find("Estimated job start time"), std::string::npos) << out;

    // Additional information changes the sentence and is printed on a line of its own, indented by
    // 21 blanks like the folded header.
    job.additionalInfo = text("on hostC");
    out = show();
    EXPECT_NE(out.find("\nTue Dec 15 11:00:00: Estimated job start time;\n" + std::string(21, ' ') +
                       "on hostC\n"),
              std::string::npos)
        << out;

    // A simulation-based estimate replaces the sentence; a started job has none.
    jobEstimation estimation{0x1, T0 + 7200, nullptr, 0, 0};
    job.estimation = &estimation;
    out = show();
    EXPECT_EQ(out.find("Estimated job start time"), std::string::npos) << out;
    // With the simulation estimate gone and estimatedStartTime still set, the running status is
    // the one thing left that can suppress the sentence.
    job.estimation = nullptr;
    job.status = JOB_STAT_RUN;
    job.startTime = T0 + 60;
    out = show();
    EXPECT_EQ(out.find("Estimated job start time"), std::string::npos) << out;
}

TEST_F(LongFormatTest, UnformattedModeStillFoldsTheSections) {
    setDisplay(&DisplayOptions::unformattedFlag, 1);
    // Far longer than a line, so the header would fold here if the unformatted flag were not
    // obeyed.
    job.submit.command = text(std::string(200, 'c'));
    const std::string out = show();
    // The header is one line however long.
    EXPECT_EQ(
        out.rfind("\nJob <1234>, User <alice>, Project <default>, Status <DONE>, Queue <normal>, "
                  "Command <" +
                      std::string(200, 'c') + ">\n",
                  0),
        0u)
        << out;
    EXPECT_NE(out.find("\n SCHEDULING PARAMETERS:\n"), std::string::npos) << out;
    // The mode is restored after the sections that fold.
    EXPECT_EQ(displayOptions().unformattedFlag, 1);
}

TEST_F(LongFormatTest, OptionalSections) {
    char *hosts[] = {text("hostF")};
    int slots[] = {3};
    allocHostInfo file{1, hosts, slots};
    // Having a host file in the record is not enough; the section also needs the display flag,
    // which is why the first display expects none.
    job.allocHostInfo = &file;
    std::string out = show();
    EXPECT_EQ(out.find("USER-SPECIFIED HOST FILE:"), std::string::npos) << out;
    setDisplay(&DisplayOptions::hostFileFlag, 1);
    out = show();
    EXPECT_NE(out.find("\n USER-SPECIFIED HOST FILE:\n"), std::string::npos) << out;
    setDisplay(&DisplayOptions::hostFileFlag, 0);

    // No scheduling parameters in the qjx modes.
    zjqMode = 2;
    out = show();
    EXPECT_EQ(out.find("SCHEDULING PARAMETERS"), std::string::npos) << out;
    zjqMode = 1;

    // Memory usage of a finished job that used CPU time.
    job.maxMem = 2048;
    job.avgMem = 1024;
    out = show();
    EXPECT_NE(out.find("\n MEMORY USAGE:\n"), std::string::npos) << out;
    job.cpuTime = 0;
    out = show();
    EXPECT_EQ(out.find("MEMORY USAGE"), std::string::npos) << out;
}

TEST_F(LongFormatTest, ExtraLargeClusterModeCutsClusterSuffixes) {
    job.fromHost = text("hostA@big");
    exHosts[0] = text("hostB@big");
    job.submit.hostSpec = text("hostB@big");
    // Cutting the suffixes changes the names in the record itself, so the display that keeps them
    // has to run first; afterwards there would be no suffix left to keep.
    setLargeClusterMode(1);
    setDisplay(&DisplayOptions::clusterNameFlag, 1);  // -cname keeps them
    std::string out = show();
    EXPECT_NE(out.find("Submitted from host <hostA@big>"), std::string::npos) << out;
    EXPECT_STREQ(job.exHosts[0], "hostB@big");
    setDisplay(&DisplayOptions::clusterNameFlag, 0);
    out = show();
    EXPECT_NE(out.find("Submitted from host <hostA>"), std::string::npos) << out;
    EXPECT_STREQ(job.fromHost, "hostA");
    EXPECT_STREQ(job.exHosts[0], "hostB");
    EXPECT_STREQ(job.submit.hostSpec, "hostB");
    // SetUp does not reset this mode, so it has to be put back here. The checks above are EXPECTs,
    // which let the test reach this line even when one fails.
    setLargeClusterMode(0);
}

TEST_F(LongFormatTest, TimedStepsAreLoggedByLevel) {
    // Log lines of level info and above go to the console.
    logState = 2;
    logMask = 127;
    testing::internal::CaptureStderr();
    // Class mask "2" switches the timing lines on for the first display; two null arguments switch
    // them off again before the second.
    setLogClassMask(nullptr, "2");
    show();
    setLogClassMask(nullptr, nullptr);
    show();
    const std::string log = testing::internal::GetCapturedStderr();
    for (const char *step : {"L0 qwz_info rtime", "L1 prtFileNames rtime", "L1 prtSubDetails rtime",
                             "L1 prtJobStart rtime", "L1 prtJobFinish rtime",
                             "L1 prtJobPredispatched rtime", "L1 initLoadIndex rtime"}) {
        SCOPED_TRACE(step);
        // The first search shows that the step was timed, and the second, starting one character
        // further on, that it was not logged again by the untimed display.
        const std::size_t at = log.find(step);
        ASSERT_NE(at, std::string::npos) << log;
        // Once: the second job runs untimed.
        EXPECT_EQ(log.find(step, at + 1), std::string::npos) << log;
    }
    // This step is not logged at the chosen class mask, so its name must not appear.
    EXPECT_EQ(log.find("prtBTTime"), std::string::npos) << log;
}

TEST_F(LongFormatTest, ClusterInformationFailureEndsTheProgram) {
    // The child runs the test anew, so the daemon is its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The failing rule is set before the death statement because the child repeats the test body
    // up to that point and needs the same rule on its own daemon. The status 255 is what an exit
    // code of -1 becomes when cut to eight bits.
    fakes::HxdRule failing;
    failing.replyCode = 6;
    env.hxd->setRule(HXD_INFO_REQ, failing);
    EXPECT_EXIT(prtJobLongFormat(&job, nullptr, -1.0f, 0, 0, 0), testing::ExitedWithCode(255),
                "qwz_info: ");
}

// The same driver against a daemon that knows hosts h1 (CPU factor 7.0) and
// h2 (2.5).
class LongFormatHostsTest : public infofix::InfoTest {
  protected:
    void SetUp() override {
        // Must come first: it provides the daemon whose handler is set next. Host requests keep
        // the answers of the base fixture, and just the cluster information is given here.
        infofix::InfoTest::SetUp();
        hxd->setHandler(HXD_INFO_REQ, [](const fakes::HxdSeen &, std::string &body) {
            body = clusterInfoReply();
            return 1;
        });
        // The zone is set here because this fixture does not go through LongDisplayEnv::start().
        setenv("TZ", "UTC", 1);
        tzset();
        displayYear = 0;
        zjqMode = 1;
        setDisplay(&DisplayOptions::unformattedFlag, 0);
        prtLineColumn = 0;
        // Initialises the whole submit part, so it has to precede the request fields filled in
        // below.
        initSubmitJobReq(&job.submit);
        job.jobId = 77;
        job.user = name("alice");
        job.fromHost = name("h2");
        job.status = JOB_STAT_DONE;
        job.exitInfo = -1;
        job.submitTime = T0;
        job.startTime = T0 + 60;
        job.endTime = T0 + 600;
        exHosts[0] = name("h1");
        job.exHosts = exHosts;
        job.numExHosts = 1;
        job.submit.hostSpec = name("h1");
        // In seconds. Divided by h1's factor of 7 this is 514 seconds, or 8.6 minutes; with a
        // factor of 1 it is 60.0.
        job.submit.runtimeEstimation = 3600;
        // -1 marks a limit as unset, so the job carries no resource limits.
        for (int i = 0; i < ZQV_RLIM_NLIMITS; i++) {
            job.submit.rLimits[i] = -1;
            job.submit.rLimits64[i] = -1;
        }
    }
    void TearDown() override {
        // Frees the pairs that a test may have added to the record before the base fixture shuts
        // down.
        freeIdValueList(&job.submit.submitExt);
        infofix::InfoTest::TearDown();
    }
    // Like text() in the other fixture: the deque keeps earlier strings in place, so pointers
    // already stored in the record stay valid.
    char *name(const std::string &s) {
        names.push_back(s);
        return names.back().data();
    }

    std::deque<std::string> names;
    char *exHosts[1] = {};
    jobInfoRec job{};
};

TEST_F(LongFormatHostsTest, CpuTimesNormalisedToTheFactorOfN) {
    jRusageItem hosts[2] = {};
    hosts[0].hostName = name("h1");
    hosts[0].utime = 100;
    hosts[0].stime = 50;
    hosts[1].hostName = name("h2");
    hosts[1].utime = 10;
    job.hostRusage = hosts;
    job.numHostRusage = 2;
    // 160 is the unscaled total of both hosts. After scaling, the job's time is the sum of the
    // host times, 200 + 100 + 7 = 307, and not 160 times a single factor.
    job.cpuTime = 160;
    testing::internal::CaptureStdout();
    prtJobLongFormat(&job, nullptr, 3.5f, 0, 0, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // Each host's seconds times its factor over 3.5, cut to whole seconds.
    EXPECT_EQ(hosts[0].utime, 200);
    EXPECT_EQ(hosts[0].stime, 100);
    // 10 * 2.5 / 3.5 is 7.14, cut to 7. h2 uses its own factor, not that of the first execution
    // host.
    EXPECT_EQ(hosts[1].utime, 7);
    EXPECT_FLOAT_EQ(job.cpuTime, 307.0f);
    EXPECT_NE(out.find("The CPU time used is 307.0 seconds.\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" HOST: h1; CPU_TIME: 300 seconds\n"), std::string::npos) << out;
    // The estimate is given on the first execution host, whose factor is 7.
    EXPECT_NE(out.find(" ESTIMATED_RUNTIME:\n 8.6 min of h1\n"), std::string::npos) << out;
}

TEST_F(LongFormatHostsTest, AbsoluteRunLimitLeavesTheHostOut) {
    // With this entry set to Y and a factor given by -N, the run time is shown without a host.
    // TearDown frees the list.
    addIdValuePair(&job.submit.submitExt, 1021, "Y");
    testing::internal::CaptureStdout();
    prtJobLongFormat(&job, nullptr, 3.5f, 0, 0, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // The newline directly after "min" is what proves that no host name follows.
    EXPECT_NE(out.find(" ESTIMATED_RUNTIME:\n 8.6 min\n"), std::string::npos) << out;
    // Without -N the factor stays 1.
    job.submit.submitExt->values[0][0] = 'N';
    testing::internal::CaptureStdout();
    prtJobLongFormat(&job, nullptr, -1.0f, 0, 0, 0);
    const std::string plain = testing::internal::GetCapturedStdout();
    // 3600 / 1 / 60 = 60.0 minutes, and with the entry at N the host name is back.
    EXPECT_NE(plain.find(" ESTIMATED_RUNTIME:\n 60.0 min of h1\n"), std::string::npos) << plain;
}

}  // namespace
