// The long display's AFFINITY table of jobs read from the test master: the
// binding entries of each job's record, as the classic read fills them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/runtime/units.h"
#include "batchlib/client/job_query.h"
#include "batchlib/records/job_info.h"
#include "cmd/vqshow/output/estimate_lines.h"
#include "cmd/vqshow/output/line_printer.h"
#include "tests/cmd/vqshow/output/display_test_util.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/qhb_test_fixture.h"

namespace {

// Serves sample jobs from the test master, reads them back through the client calls and compares
// the table printed for each. A test installs the jobs, opens the query and then reads one job per
// call, in the order installed; the fixture sets the display state before and closes the query
// afterwards.
class AffinityTableTest : public QhbTest {
  protected:
    void SetUp() override {
        QhbTest::SetUp();
        setDisplay(&DisplayOptions::unformattedFlag, 1);  // exact texts: no folding at column 80
        // These are globals that outlive a test, so a column or unit left by earlier output would
        // change the expected text.
        prtLineColumn = 0;
        limitUnit = 0;
    }
    void TearDown() override {
        // Also runs when an ASSERT has ended the test early, so the query does not stay open for
        // the next test.
        zjq_closejobinfo();
        QhbTest::TearDown();
    }

    // Returns the printed text; an empty string means no table at all.
    static std::string table(const jobInfoRec *job) {
        testing::internal::CaptureStdout();
        prtAffinityAlloc(job, 1, 0, 0);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(AffinityTableTest, RowsOfEachJobReadFromTheMaster) {
    std::vector<fakes::SampleJob> jobs(2);
    jobs[0].jobNumber = 91;
    jobs[0].status = JOB_STAT_RUN;
    jobs[0].exHosts = {"hostA", "hostB"};
    // The name is printed without "@clusterX". The list "0,1" takes two rows, the second with just
    // the id 1, and hostB's zero size prints as a dash.
    jobs[0].affinity = {{"hostA@clusterX", 2048.0f, {{4, "0,1", 3, 1, 0, 5}}},
                        {"hostB", 0.0f, {{2, "3", 0, 0, -1, 2}}}};
    jobs[1].jobNumber = 92;
    jobs[1].status = JOB_STAT_RUN;
    jobs[1].exHosts = {"hostA"};
    fakes::installClassicQuery(*qhb, jobs);
    ASSERT_NE(zjq_openjobinfo(0, nullptr, "all", nullptr, nullptr, 0x1), nullptr) << zjqerrno;

    jobInfoRec *job = zjq_readjobinfo(nullptr);
    ASSERT_NE(job, nullptr) << zjqerrno;
    EXPECT_EQ(table(job),
              "\n"
              " AFFINITY:\n"
              "                     CPU BINDING                          MEMORY BINDING\n"
              "                     ------------------------             --------------------\n"
              " HOST                TYPE   LEVEL  EXCL   IDS             POL   NUMA SIZE\n"
              " hostA               core   thread socket 0               local 0    2048.0MB\n"
              "                                          1             \n"
              " hostB               numa   numa   -      3               -     -    -\n");

    // The next job has no binding: no table, nothing left of the first.
    job = zjq_readjobinfo(nullptr);
    ASSERT_NE(job, nullptr) << zjqerrno;
    EXPECT_EQ(table(job), "");
}

}  // namespace
