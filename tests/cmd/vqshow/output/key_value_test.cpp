// Tests of the key:value job record of -ruv.
#include "cmd/vqshow/output/key_value.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "baselib/runtime/units.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/records/id_lists.h"
#include "cmd/vqshow/output/line_printer.h"
#include "tests/cmd/vqshow/output/display_test_util.h"

namespace {

// Each test changes fields of one job, calls block() and compares the text that prtJobKeyValue
// writes to stdout. SetUp gives the optional fields values that leave their lines out, so a test
// sees just the lines it asks for.
class KeyValueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setDisplay(&DisplayOptions::unformattedFlag, 1);  // the portal reads the lines unfolded
        prtLineColumn = 0;
        setDisplay(&DisplayOptions::pendReasonLevel, 0);
        limitUnit = 0;
        // Runs before the submit fields are set, so the values chosen afterwards stand whatever it
        // writes.
        initSubmitJobReq(&job.submit);
        job.recordType = 1;
        job.jobId = 123;
        job.status = JOB_STAT_RUN;
        job.user = text("alice");
        // -1 means "not known" here. The zero from job{} would be a value: a run time of 0 is not
        // the same as none.
        job.runTime = -1;
        job.jobPriority = -1;
        job.dstJobId = -1;
        job.srcJobId = -1;
        job.submit.runtimeEstimation = -1;
    }
    void TearDown() override {
        // Releases the pairs that the pending-job test adds; the fixture's other pointers lead to
        // locals or to texts.
        freeIdValueList(&job.submit.submitExt);
        limitUnit = -1;
    }
    // Gives the char pointer the record's fields need. A deque leaves its elements in place on
    // push_back, so earlier pointers stay valid; a growing vector would move short strings and
    // their characters with them.
    char *text(const std::string &s) {
        texts.push_back(s);
        return texts.back().data();
    }
    // Reads the job as it stands at the call, so a test may change fields and call it again, as
    // the table tests do.
    std::string block(jobInfoHead *head = nullptr) {
        testing::internal::CaptureStdout();
        prtJobKeyValue(&job, head, -1.0f);
        return testing::internal::GetCapturedStdout();
    }
    std::deque<std::string> texts;
    jobInfoRec job{};
};

// 1024 Kbytes is still printed in Kbytes, while 1025 moves up a unit and appears as 1Mbytes.
// System time stays 0, so it gets no item.
TEST_F(KeyValueTest, RunningJobWithoutLimits) {
    job.runTime = 60;
    job.runRusage.mem = 1024;
    job.runRusage.swap = 1025;
    job.runRusage.utime = 5;
    job.runRusage.nthreads = 3;
    job.submit.numProcessors = 2;
    job.submit.maxNumProcessors = 4;
    EXPECT_EQ(block(),
              "\nJOBID:123\nJOB_STATUS:RUN\nRUNTIME:60s"
              "\nRUSAGE:MEM(1024Kbytes) SWAP(1Mbytes) RU_UTIME(5s)"
              "\nNUM_PROCESSORS:2 - 4\nNTHREADS:3\n");
}

TEST_F(KeyValueTest, UsageItems) {
    const struct {
        int unit;
        int mem, swap, utime, stime;
        const char *line;  // empty: no RUSAGE line
    } cases[] = {
        {0, 0, 4096, 0, 0, "\nRUSAGE:SWAP(4Mbytes)"},  // first item without a blank
        {0, 0, 0, 0, 7, "\nRUSAGE:RU_STIME(7s)"},      {0, 0, 0, 0, 0, ""},
        {2, 2048, 0, 0, 0, "\nRUSAGE:MEM(2Gbytes)"},  // amounts in the unit for limits
        {2, 1536, 0, 0, 0, "\nRUSAGE:MEM(1.5Gbytes)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        limitUnit = c.unit;
        // The job is shared by all cases, so each one sets all four amounts; otherwise the 4096 of
        // the first would show up in the next.
        job.runRusage.mem = c.mem;
        job.runRusage.swap = c.swap;
        job.runRusage.utime = c.utime;
        job.runRusage.stime = c.stime;
        EXPECT_EQ(block(), std::string("\nJOBID:123\nJOB_STATUS:RUN") + c.line + "\n");
    }
}

TEST_F(KeyValueTest, LimitsPriorityAndProcessIds) {
    job.status = JOB_STAT_USUSP;  // no reason text without a reason bit
    job.submit.runtimeEstimation = 600;
    job.submit.rLimits[ZQV_RLIMIT_RUN] = 3600;
    job.jobPriority = 5;
    pidInfoEnt pids[200];
    // 200 IDs of six digits and a blank need 1400 characters, far beyond the 512 the line may
    // have.
    for (int i = 0; i < 200; ++i) pids[i] = {100000 + i, 1, 1, 0};
    job.runRusage.pidInfo = pids;
    job.runRusage.npids = 200;
    const std::string out = block();
    EXPECT_NE(out.find("\nESTIMATEDRUNTIME:600s\n"), std::string::npos);
    EXPECT_NE(out.find("\nJOBPRIORITY:5\nRUNLIMIT:3600s\n"), std::string::npos);
    const size_t at = out.find("\nPIDSTR:100000 100001 ");
    // Must stop the test here, since the position is used in arithmetic next.
    ASSERT_NE(at, std::string::npos);
    const std::string pidLine = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
    EXPECT_LE(pidLine.size(), 512u);
    // One more ID takes 7 characters, so a line of 505 or fewer would still have had room for it.
    EXPECT_GT(pidLine.size(), 512u - 7) << "stops only when the next ID would not fit";
}

// With start 1000 and 100s run, an estimate of 300 gives 300 - 100 = 200 left and an end at 1300,
// marked E. Without an estimate the limit of 600 gives 500 and 1600, marked L. An estimate of 50
// is already passed: the remaining time comes from the limit, the end from 1000 + 50, both marked
// X.
TEST_F(KeyValueTest, PredictedTimesOfARunningJob) {
    const struct {
        int estimate, limit;
        const char *lines;  // the lines between JOB_STATUS and RUNTIME
    } cases[] = {
        {300, 600, "\nPREDICTEDREMAINTIME:200sE\nPREDICTEDENDTIME:1300sE\nESTIMATEDRUNTIME:300s"},
        {-1, 600, "\nPREDICTEDREMAINTIME:500sL\nPREDICTEDENDTIME:1600sL"},
        {50, 600, "\nPREDICTEDREMAINTIME:500sX\nPREDICTEDENDTIME:1050sX\nESTIMATEDRUNTIME:50s"},
        {-1, -1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.estimate) + " " + std::to_string(c.limit));
        job.runTime = 100;
        job.startTime = 1000;
        job.submit.runtimeEstimation = c.estimate;
        job.submit.rLimits[ZQV_RLIMIT_RUN] = c.limit;
        // Kept apart from the table's lines because it is printed after RUNTIME, and a limit of -1
        // prints nothing.
        const std::string runLimit =
            c.limit >= 0 ? "\nRUNLIMIT:" + std::to_string(c.limit) + "s" : "";
        EXPECT_EQ(block(), std::string("\nJOBID:123\nJOB_STATUS:RUN") + c.lines + "\nRUNTIME:100s" +
                               runLimit + "\n");
    }
}

TEST_F(KeyValueTest, PendingJobLimitsAndReasons) {
    job.status = JOB_STAT_PEND;
    job.estimatedStartTime = 1797328800;
    job.submit.options4 = ZJQ_SUB4_PEND_TIME_LIMIT;
    addIdValuePair(&job.submit.submitExt, 1030, "300");
    addIdValuePair(&job.submit.submitExt, 1031, "400");  // its option bit is not set
    addIdValuePair(&job.submit.submitExt, 1032, "0");    // not above 0
    addIdValuePair(&job.submit.submitExt, 1033, "500");
    int reasons[] = {1, 2};
    job.pendReasons = reasons;
    job.numPendReasons = 2;
    const std::string out = block();
    const std::string head = "\nJOBID:123\nJOB_STATUS:PEND\nPREDICTEDSTARTTIME:1797328800s\n";
    EXPECT_EQ(out.substr(0, head.size()), head);
    // The two lines must be adjacent, which also shows that pairs 1031 and 1032 printed nothing
    // between them.
    EXPECT_NE(out.find("\nPLIMIT:300s\nEFFECTIVE_EPLIMIT:500s"), std::string::npos);
    EXPECT_EQ(out.find("EPLIMIT:400s"), std::string::npos);
    const size_t at = out.find("\nPEND_REASONS:");
    ASSERT_NE(at, std::string::npos);
    // The search starts after the line's own leading newline; the next one found must be the last
    // character of the output.
    EXPECT_EQ(out.find('\n', at + 1), out.size() - 1) << "the reasons are joined into one line";
}

TEST_F(KeyValueTest, HostUsageAndClusters) {
    char h1[] = "h1", h2[] = "h2";
    // A host appears once for each slot, so h1 listed twice becomes SLOT_NUM(2).
    char *ex[] = {h1, h1, h2};
    job.exHosts = ex;
    job.numExHosts = 3;
    jRusageItem items[2] = {};
    items[0].hostName = h1;
    items[0].mem = 100;
    items[0].swap = 2048;
    items[0].utime = 3;
    items[1].hostName = h2;
    items[1].stime = 4;
    job.hostRusage = items;
    job.numHostRusage = 2;
    job.fwdCluster = text("east");
    job.srcCluster = text("west");
    // dstJobId keeps its -1 and prints as "-" under the execution cluster, while this ID prints
    // under the source cluster.
    job.srcJobId = 55;
    EXPECT_EQ(block(),
              "\nJOBID:123\nJOB_STATUS:RUN"
              "\nHRUSAGE:HOST_NAME(h1) SLOT_NUM(2) RU_UTIME(3s) RU_STIME(0s)"
              " MEM_USAGE(100Kbytes) SWAP_USAGE(2Mbytes)"
              "\nHOST_NAME(h2) SLOT_NUM(1) RU_UTIME(0s) RU_STIME(4s)"
              " MEM_USAGE(0Kbytes) SWAP_USAGE(0Kbytes)\n"
              "JOBEXECUTIONCLUSTER:east\nREMOTEJOBID:-\n"
              "JOBSOURCECLUSTER:west\nREMOTEJOBID:55\n");
}

// Exit status alone gives no reason line; exitInfo must be nonzero too. Just the TERM_ prefix is
// compared, so the test does not depend on the rest of the wording.
TEST_F(KeyValueTest, ExitReasonOnlyForExitedJobs) {
    job.status = JOB_STAT_EXIT;
    job.exitInfo = 0;
    EXPECT_EQ(block(), "\nJOBID:123\nJOB_STATUS:EXIT\n");
    job.exitInfo = 1;
    const std::string out = block();
    EXPECT_NE(out.find("\nEXIT_REASON:TERM_"), std::string::npos);
    EXPECT_EQ(out.back(), '\n');
}

}  // namespace
