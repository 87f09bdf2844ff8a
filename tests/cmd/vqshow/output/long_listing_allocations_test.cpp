// The long display of a listing allocates nothing per job once warm:
// reading and printing 900 jobs of the classic query costs no more
// allocations than reading them alone.  Standard output goes to /dev/null
// while the jobs are printed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "baselib/cluster/hxd_request.h"
#include "batchlib/client/job_query.h"
#include "cmd/vqshow/output/display_options.h"
#include "cmd/vqshow/output/line_printer.h"
#include "cmd/vqshow/output/long_format.h"
#include "tests/cmd/vqshow/output/cluster_info_reply.h"
#include "tests/cmd/vqshow/output/display_test_util.h"
#include "tests/fakes/listing_fixture.h"

namespace {

using fakes::allocationsOf;
using fakes::kListingCounted;
using fakes::kListingWarm;

class LongListingAllocations : public ListingTest {
  protected:
    void SetUp() override {
        ListingTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The cluster information the display fetches on its first job.
        hxd->setHandler(HXD_INFO_REQ, [](const fakes::HxdSeen &, std::string &body) {
            body = clusterInfoReply();
            return 1;
        });
        setDisplay(&DisplayOptions::unformattedFlag, 0);
        prtLineColumn = 0;
        std::fflush(stdout);
        savedOut_ = dup(STDOUT_FILENO);
        const int devNull = open("/dev/null", O_WRONLY);
        ASSERT_GE(devNull, 0);
        dup2(devNull, STDOUT_FILENO);
        close(devNull);
    }

    void TearDown() override {
        if (savedOut_ >= 0) {
            std::fflush(stdout);
            dup2(savedOut_, STDOUT_FILENO);
            close(savedOut_);
        }
        ListingTest::TearDown();
    }

    int savedOut_ = -1;
};

// Reads the next job and prints it as vqshow -l does.
bool readAndPrint() {
    jobInfoRec *job = zjq_readjobinfo(nullptr);
    if (job == nullptr)
        return false;
    prtJobLongFormat(job, nullptr, -1.0f, 0, 0, 0);
    std::fflush(stdout);
    return true;
}

TEST_F(LongListingAllocations, PrintingAWarmJobAllocatesNothing) {
    ASSERT_TRUE(fakes::openClassicListing()) << zjqerrno;
    ASSERT_GE(allocationsOf(kListingWarm, readAndPrint), 0) << zjqerrno;
    const long reading = allocationsOf(kListingCounted, fakes::readClassicJob);
    ASSERT_GE(reading, 0) << zjqerrno;
    zjq_closejobinfo();

    ASSERT_TRUE(fakes::openClassicListing()) << zjqerrno;
    ASSERT_GE(allocationsOf(kListingWarm, readAndPrint), 0) << zjqerrno;
    const long listing = allocationsOf(kListingCounted, readAndPrint);
    ASSERT_GE(listing, 0) << zjqerrno;
    zjq_closejobinfo();
    // A printer that allocates costs at least one per job of the 900.
    EXPECT_LE(listing - reading, 12) << "reading alone " << reading << ", listing " << listing;
}

}  // namespace
