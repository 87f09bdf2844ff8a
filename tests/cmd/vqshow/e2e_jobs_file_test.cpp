// The jobs files of the end-to-end cases: what a block gives, and the faults
// that must stop a case instead of serving a default job.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batchlib/records/job_info.h"
#include "tests/baselib/conf/conf_test_files.h"
#include "tests/fakes/jobs_file.h"

namespace {

using fakes::SampleJob;

TEST(JobsFile, BlocksGiveTheirMembersAndDefaultsElsewhere) {
    const std::string text =
        "# two jobs\n"
        "job 7\n"
        "  status   EXIT\r\n"
        "exHosts    hostc  hostc\thostd\n"
        "command    sleep 10   \n"
        "exitStatus 0x300\n"
        "cpuTime    12.5\n"
        "fwdJobId   -1\n"
        "pendReasons 1300 66036\n"
        "reasonEntries 1303@hostc 0x51e@hosta 62\n"
        "mainReason -1\n"
        "maxMem     1536\n"
        "\n"
        "job 200\n"
        "arrayIndex 3\n"
        "limits 1 2 3 4 5 6 7 8 9 10 11 -1\n";
    std::vector<SampleJob> jobs;
    std::string error;
    ASSERT_TRUE(fakes::parseJobsText(text, "jobs", &jobs, &error)) << error;
    ASSERT_EQ(jobs.size(), 2u);
    const SampleJob &a = jobs[0];
    EXPECT_EQ(a.jobNumber, 7);
    EXPECT_EQ(a.status, JOB_STAT_EXIT);
    EXPECT_EQ(a.exHosts, (std::vector<std::string>{"hostc", "hostc", "hostd"}));
    EXPECT_EQ(a.command, "sleep 10");
    EXPECT_EQ(a.exitStatus, 3 << 8);
    EXPECT_EQ(a.cpuTime, 12.5f);
    EXPECT_EQ(a.pendReasons, (std::vector<int>{1300, 66036}));
    ASSERT_EQ(a.reasonEntries.size(), 3u);
    EXPECT_EQ(a.reasonEntries[0].reason, 1303);
    EXPECT_EQ(a.reasonEntries[0].host, "hostc");
    EXPECT_EQ(a.reasonEntries[1].reason, 1310);
    EXPECT_EQ(a.reasonEntries[1].host, "hosta");
    EXPECT_EQ(a.reasonEntries[2].reason, 62);
    EXPECT_EQ(a.reasonEntries[2].host, "");
    EXPECT_EQ(a.mainReason, -1);
    EXPECT_EQ(a.maxMem, 1536);
    EXPECT_EQ(a.avgMem, 0);
    const SampleJob plain;
    EXPECT_EQ(a.user, plain.user);
    EXPECT_EQ(a.queue, plain.queue);
    EXPECT_EQ(a.submitTime, plain.submitTime);
    EXPECT_EQ(a.fwdJobId, -1);
    const SampleJob &b = jobs[1];
    EXPECT_EQ(b.jobNumber, 200);
    EXPECT_EQ(b.arrayIndex, 3);
    EXPECT_EQ(b.status, plain.status);
    EXPECT_EQ(b.limits.size(), 12u);
    EXPECT_EQ(b.limits.back(), -1);
}

TEST(JobsFile, FaultsNameTheFileAndLine) {
    const struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"job 1\nusagemem 10\n", "case/jobs:2: unknown key 'usagemem'"},
        {"job 1\naffinity hostc\n", "case/jobs:2: unknown key 'affinity'"},
        {"status RUN\n", "case/jobs:1: 'status' before the first job line"},
        {"job 1\nstatus Running\n",
         "case/jobs:2: bad value 'Running', not a state word for 'status'"},
        {"job 1\n\n# memory in KB\nusageMem 200M\n",
         "case/jobs:4: bad value '200M' for 'usageMem'"},
        {"job 1\nusageMem 99999999999\n", "case/jobs:2: bad value '99999999999' for 'usageMem'"},
        {"job 1\ncpuTime 1,5\n", "case/jobs:2: bad value '1,5' for 'cpuTime'"},
        {"job 1\npendReasons 1300 x\n", "case/jobs:2: bad value '1300 x' for 'pendReasons'"},
        {"job 1\nlimits 1 2 3\n", "case/jobs:2: 'limits' takes 12 values, not 3"},
        {"job 1\nreasonEntries 1303@\n", "case/jobs:2: bad value '1303@' for 'reasonEntries'"},
        {"job 1\nreasonEntries slots@hostc\n",
         "case/jobs:2: bad value 'slots@hostc' for 'reasonEntries'"},
        {"job 1\nqueue\n", "case/jobs:2: 'queue' needs a value"},
        {"job 1\nuser bob\nuser carol\n", "case/jobs:3: 'user' named twice in one job"},
        {"job one\n", "case/jobs:1: bad job number 'one'"},
        {"job 0\n", "case/jobs:1: bad job number '0'"},
        {"job 5\nuser bob\njob 5\n", "case/jobs:3: job 5 again (first at line 1)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<SampleJob> jobs(1);
        std::string error;
        EXPECT_FALSE(fakes::parseJobsText(c.text, "case/jobs", &jobs, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(jobs.size(), 1u);  // left as it was
    }
}

TEST(JobsFile, ReadsAFileAndNamesOneThatIsMissing) {
    TempDir dir;
    dir.write("jobs", "job 3\nqueue night\n");
    std::vector<SampleJob> jobs;
    std::string error;
    ASSERT_TRUE(fakes::readJobsFile(dir.path() + "/jobs", &jobs, &error)) << error;
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].queue, "night");
    EXPECT_FALSE(fakes::readJobsFile(dir.path() + "/none", &jobs, &error));
    EXPECT_EQ(error, dir.path() + "/none: cannot be read");
}

}  // namespace
