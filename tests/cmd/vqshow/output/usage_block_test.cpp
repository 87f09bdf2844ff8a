// Tests of the resource usage block, the MAX MEM and AVG MEM line and the
// byte counts of the long job display.
#include "cmd/vqshow/output/usage_block.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "baselib/conf/pkvps.h"
#include "baselib/runtime/units.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/init.h"
#include "cmd/vqshow/output/line_printer.h"
#include "tests/cmd/vqshow/output/display_test_util.h"

namespace {

// The update time T0 as printed in UTC without the year.
const std::string COLLECTED = "Tue Dec 15 10:00:00: Resource usage collected.";
// Continuation lines start under the text that follows the time stamp: 19 characters of time plus
// ": " make 21. Showing the year adds five more, which gives the 26 used below.
const std::string IND(21, ' ');

class UsageBlockTest : public ::testing::Test {
  protected:
    // Puts the printer's global settings into a known state before each test, including the mask
    // that one test extends. An idle factor of -1 keeps the IDLE_FACTOR line out.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        // The C library picks up the changed TZ here; the expected time stamps depend on it.
        tzset();
        setDisplay(&DisplayOptions::unformattedFlag, 0);
        prtLineColumn = 0;
        displayYear = 0;
        limitUnit = 0;
        hpcExtensionMask = 0x8008;
        job.status = JOB_STAT_RUN;
        job.rusageUpdateTime = T0;
        job.idleFactor = -1;
    }
    // Clears the parameters that tests set; the display flags need no reset here because SetUp()
    // sets them again.
    void TearDown() override {
        setParam(BT_ZJQ_SHORT_PROCINFO, nullptr);
        setParam(BT_ZJQ_VQSHOW_DISPLAY_OLD_PGIDLIST, nullptr);
    }
    template <class Fn>
    std::string capture(Fn fn) {
        // The line printer keeps its current column in a global. Starting at 0 makes a second
        // capture in the same test independent of where the first one ended.
        prtLineColumn = 0;
        testing::internal::CaptureStdout();
        fn();
        return testing::internal::GetCapturedStdout();
    }
    std::string usage() {
        return capture([&] { prtJobRusage(&job); });
    }
    jobInfoRec job{};
};

// An update time alone is not enough to print the block, and DONE and EXIT jobs print nothing even
// with CPU time present.
TEST_F(UsageBlockTest, NothingWithoutUsageOrForFinishedJobs) {
    EXPECT_EQ(usage(), "") << "all zero";
    job.runRusage.utime = 5;
    job.status = JOB_STAT_DONE;
    EXPECT_EQ(usage(), "");
    job.status = JOB_STAT_EXIT;
    EXPECT_EQ(usage(), "");
    job.status = JOB_STAT_PEND;
    // With the CPU time back at zero only memory is left, which a pending job does not show.
    job.runRusage.utime = 0;
    job.runRusage.mem = 100;  // a pending job shows only CPU time
    EXPECT_EQ(usage(), "");
}

// User and system time are added, 3 + 2 = 5, and the 100 of memory stays hidden.
TEST_F(UsageBlockTest, PendingJobShowsOnlyItsCpuTime) {
    job.status = JOB_STAT_PEND;
    job.runRusage.utime = 3;
    job.runRusage.stime = 2;
    job.runRusage.mem = 100;
    EXPECT_EQ(usage(), COLLECTED + "\n" + IND + "The CPU time used is 5 seconds.\n");
    // With the year in the time stamp the continuation line moves right to stay under the text.
    displayYear = 1;
    EXPECT_EQ(usage(), "Tue Dec 15 10:00:00 2026: Resource usage collected.\n" +
                           std::string(26, ' ') + "The CPU time used is 5 seconds.\n");
}

// With unit 0 the amount is in Kbytes and changes unit only above 1024: 1024 stays as it is, while
// 1025 and 1536 both become 1 Mbytes. With unit 2 the same numbers count Mbytes, and 1536 keeps
// its fraction as 1.5 Gbytes.
TEST_F(UsageBlockTest, MemoryTextTruncatesAndScales) {
    const struct {
        int unit;
        int mem;
        const char *text;
    } cases[] = {
        {0, 1024, "MEM: 1024 Kbytes"}, {0, 1025, "MEM: 1 Mbytes"},
        {0, 1536, "MEM: 1 Mbytes"},  // truncated, unlike MAX MEM
        {2, 2048, "MEM: 2 Gbytes"},    {2, 1536, "MEM: 1.5 Gbytes"},
    };
    // A negative swap value leaves the SWAP part out, so the line holds the memory text alone.
    job.runRusage.swap = -1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        limitUnit = c.unit;
        job.runRusage.mem = c.mem;
        EXPECT_EQ(usage(), COLLECTED + "\n" + IND + c.text + "\n");
    }
}

// A running job on one host with two processes in one group.
class RunningJobTest : public UsageBlockTest {
  protected:
    // Runs the base set-up first, then overrides its idle factor, so the IDLE_FACTOR line appears
    // unless a test sets -1 again.
    void SetUp() override {
        UsageBlockTest::SetUp();
        jRusage &ru = job.runRusage;
        ru.utime = 20;
        ru.stime = 10;
        ru.mem = 1025;
        ru.swap = 2048;
        ru.nthreads = 4;
        pids = {{100, 1, 100, 0}, {101, 100, 100, 0}};
        ru.pidInfo = pids.data();
        ru.npids = 2;
        ru.pgid = groups;
        ru.npgids = 1;
        job.idleFactor = 0.5f;
        // The two execution host names are "h1" and "h1.example", which the printer treats as one
        // host; that is why the process group line is shown by default.
        job.exHosts = hosts;
        job.numExHosts = 2;
        // Of these pairs only PIDs and K reach the output. The GPU usage, the DCGM status and the
        // pair with an empty key are dropped, and a null value prints as NULL.
        pairs = {{1, key("PIDs"), key("100 101"), nullptr},
                 {1, key("HOST_GPU_USAGE"), key("x"), nullptr},
                 {1, key("DCGM_STATUS"), key("ok"), nullptr},
                 {1, key(""), key("dropped"), nullptr},
                 {0, key("K"), nullptr, nullptr}};
        host.hostName = hosts[0];
        host.mem = 1025;
        host.swap = 512;
        host.utime = 20;
        host.stime = 10;
        host.params.count = static_cast<int>(pairs.size());
        // Points into the pairs vector, so a test that changes pairs has to set count and entries
        // again.
        host.params.entries = pairs.data();
        job.hostRusage = &host;
        job.numHostRusage = 1;
    }
    // Returns a writable copy of the text. Short strings live inside the string object itself, so
    // a container that moves its elements would leave earlier pointers dangling.
    char *key(const char *s) {
        texts.emplace_back(s);
        return texts.back().data();
    }
    std::vector<pidInfoEnt> pids;
    std::int32_t groups[1] = {100};
    char h1[8] = "h1", h1long[16] = "h1.example";
    char *hosts[2] = {h1, h1long};
    std::deque<std::string> texts;  // stable addresses for the pairs
    std::vector<PKVP> pairs;
    jRusageItem host{};
};

// CPU time is 20 + 10 = 30 seconds. Memory of 1025 truncates to 1 Mbytes, swap of 2048 becomes 2
// Mbytes, and the host's swap of 512 stays in Kbytes. The per-host part is set off by an empty
// line before and after it.
TEST_F(RunningJobTest, WholeBlock) {
    EXPECT_EQ(usage(), COLLECTED + "\n" + IND + "The CPU time used is 30 seconds.\n" + IND +
                           "IDLE_FACTOR(cputime/runtime):   0.50\n" + IND +
                           "MEM: 1 Mbytes;  SWAP: 2 Mbytes;  NTHREAD: 4\n" + IND +
                           "PGID: 100;  PIDs: 100 101 \n" + "\n" + IND + "HOST: h1\n" + IND +
                           "MEM: 1 Mbytes;  SWAP: 512 Kbytes; CPU_TIME: 30 seconds\n" + IND +
                           "PIDs: 100 101\n" + IND + "K: NULL\n" + "\n");
}

// With two different hosts the job-wide PGID line disappears while the per-host part stays. The
// old-list parameter brings the line back in its place before that part.
TEST_F(RunningJobTest, GroupsHiddenAcrossHostsUnlessOldListAsked) {
    char other[8] = "h2";
    // Replaces the second name through the array that job.exHosts already points to, so the job
    // needs no other change.
    hosts[1] = other;
    const std::string hostPart = "\n" + IND + "HOST: h1\n" + IND +
                                 "MEM: 1 Mbytes;  SWAP: 512 Kbytes; CPU_TIME: 30 seconds\n" + IND +
                                 "PIDs: 100 101\n" + IND + "K: NULL\n" + "\n";
    const std::string head = COLLECTED + "\n" + IND + "The CPU time used is 30 seconds.\n" + IND +
                             "IDLE_FACTOR(cputime/runtime):   0.50\n" + IND +
                             "MEM: 1 Mbytes;  SWAP: 2 Mbytes;  NTHREAD: 4\n";
    EXPECT_EQ(usage(), head + hostPart);
    setParam(BT_ZJQ_VQSHOW_DISPLAY_OLD_PGIDLIST, "Y");
    EXPECT_EQ(usage(), head + IND + "PGID: 100;  PIDs: 100 101 \n" + hostPart);
}

// Either the parameter or the mask bit selects the short form, and both must give the same text.
// Groups 1, 2 and 3 own one, two and three processes, which also covers "PID" against "PIDs".
TEST_F(RunningJobTest, ShortFormCountsProcessesPerGroup) {
    pids = {{1, 0, 1, 0}, {2, 0, 2, 0}, {3, 0, 2, 0}, {4, 0, 3, 0}, {5, 0, 3, 0}, {6, 0, 3, 0}};
    // Assigning the longer list may have moved the vector's storage, so the pointer is taken
    // again.
    job.runRusage.pidInfo = pids.data();
    job.runRusage.npids = 6;
    std::int32_t three[3] = {1, 2, 3};
    job.runRusage.pgid = three;
    job.runRusage.npgids = 3;
    // Leaves out the host part, the thread count and the idle factor, so that the expected text is
    // about the groups.
    job.numHostRusage = 0;
    job.runRusage.nthreads = 0;
    job.idleFactor = -1;
    // The second pass clears the parameter before it sets the mask bit, so the bit alone must
    // select the short form.
    for (const char *how : {"procinfo", "hpc"}) {
        SCOPED_TRACE(how);
        if (std::strcmp(how, "procinfo") == 0)
            setParam(BT_ZJQ_SHORT_PROCINFO, "y");
        else
            setParam(BT_ZJQ_SHORT_PROCINFO, nullptr), hpcExtensionMask |= HPC_SHORT_PIDLIST;
        EXPECT_EQ(usage(), COLLECTED + "\n" + IND + "The CPU time used is 30 seconds.\n" + IND +
                               "MEM: 1 Mbytes;  SWAP: 2 Mbytes\n" + IND +
                               "PGID(s):  1:1 PID, 2:2 PIDs, 3:3 PIDs\n");
    }
    // The short form also drops the per-host PIDs pair.
    job.numHostRusage = 1;
    // The mask bit is still set from the loop. Finding K shows that the host part was printed at
    // all, so the missing PIDs pair is not just a missing block.
    const std::string out = usage();
    EXPECT_EQ(out.find("PIDs: 100 101"), std::string::npos) << out;
    EXPECT_NE(out.find(IND + "K: NULL\n"), std::string::npos) << out;
}

// Items follow each other on one line without indentation, and the block ends with two newlines.
// The second half adds the thread count and the host part to the same line.
TEST_F(RunningJobTest, UnformattedModeKeepsOneLine) {
    setDisplay(&DisplayOptions::unformattedFlag, 1);
    job.numHostRusage = 0;
    job.runRusage.nthreads = 0;
    job.idleFactor = -1;
    EXPECT_EQ(usage(), COLLECTED +
                           " The CPU time used is 30 seconds. MEM: 1 Mbytes; SWAP: 2 "
                           "MbytesPGID: 100; PIDs: 100 101;\n\n");
    job.numHostRusage = 1;
    job.runRusage.nthreads = 4;
    EXPECT_EQ(usage(), COLLECTED +
                           " The CPU time used is 30 seconds. MEM: 1 Mbytes; SWAP: 2 "
                           "Mbytes; NTHREAD: 4; PGID: 100; PIDs: 100 101;HOST: h1; MEM: 1 "
                           "Mbytes; SWAP: 512 Kbytes; CPU_TIME: 30 seconds;  PIDs: 100 "
                           "101;  K: NULL; \n\n");
}

// A figure of zero or below is left out, and the ";  " separator appears only when both are shown.
// A lead of 1 puts one blank before the first figure; with no figures just the newline remains.
// Unit 0 rounds 1536 Kbytes to 2 Mbytes, while unit 2 keeps 1.5 Gbytes.
TEST_F(UsageBlockTest, MaxAndAverageMemory) {
    const struct {
        int unit;
        int maxMem;
        int avgMem;
        int lead;
        const char *expected;
    } cases[] = {
        {0, 1536, 100, 1, " MAX MEM: 2 Mbytes;  AVG MEM: 100 Kbytes\n"},  // rounded
        {0, 0, 100, 1, " AVG MEM: 100 Kbytes\n"},
        {0, -5, 100, 0, "AVG MEM: 100 Kbytes\n"},
        {0, 1024, 0, 0, "MAX MEM: 1024 Kbytes\n"},
        {2, 2048, 1536, 1, " MAX MEM: 2 Gbytes;  AVG MEM: 1.5 Gbytes\n"},
        {0, 0, 0, 1, "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        limitUnit = c.unit;
        job.maxMem = c.maxMem;
        job.avgMem = c.avgMem;
        EXPECT_EQ(capture([&] { prtMaxAvgMem(&job, c.lead); }), c.expected);
    }
}

// Unit 0 starts at bytes and unit 1 at Kbytes. The count moves up a unit for each division by
// 1024: 1073741824 is 1024 cubed and so becomes 1 Gbytes, 1023 stays in bytes, and 1536 Kbytes
// gives 1.5 Mbytes.
TEST(FormatByteCount, ScalesFromTheGivenUnit) {
    const struct {
        std::int64_t count;
        int unit;
        const char *text;
    } cases[] = {
        {512, 0, "512 bytes"},       {1536, 0, "1.5 Kbytes"}, {0, 0, "0 bytes"},
        {1073741824, 0, "1 Gbytes"}, {1536, 1, "1.5 Mbytes"}, {1023, 0, "1023 bytes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(formatByteCount(c.count, c.unit), c.text);
    }
}

}  // namespace
