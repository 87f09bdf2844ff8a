// Test set-up of a long listing: the batch transport's test set-up with a
// streaming test master of synthetic jobs on the master port, the classic
// query's open of every job, and the read of one message alone (the cost
// every listing pays before it decodes).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "batchlib/client/job_query.h"
#include "batchlib/records/job_info.h"
#include "batchlib/transport/server_conn.h"
#include "tests/fakes/allocation_count.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/fake_jobs_ext.h"
#include "tests/fakes/qhb_test_fixture.h"

namespace fakes {

// Jobs read before counting starts, and jobs counted.
constexpr int kListingWarm = 100;
constexpr int kListingCounted = 900;

// The synthetic jobs, every pending one referring to the reasons of the
// first (job 1), as a master sends jobs pending for the same reasons: the
// query keeps one list and one copy of its information.
inline SampleJob listedJob(std::int64_t i) {
    SampleJob j = syntheticJob(i);
    if (i > 1 && !j.pendReasons.empty()) {
        j.pendReasons = syntheticJob(1).pendReasons;
        j.sharesReasonsOf = syntheticJob(1).jobId();
    }
    return j;
}

// One message of the open query read and dropped, as the reads do before
// they decode it (the body stays in the connection's storage).
inline bool readMessageOnly() {
    char *body = nullptr;
    ZQVHeader hdr{};
    return readNextPacketKept(&body, recvTimeout, &hdr, jobQueryConn) >= 0;
}

// The request of every job of every user: the other texts empty.
inline jobQueryReq allJobsRequest() {
    static char empty[] = "";
    static char all[] = "all";
    jobQueryReq req{};
    req.options = 0x1;
    req.userName = all;
    for (char **t : {&req.jobName, &req.queue, &req.hosts, &req.application, &req.jobDescription,
                     &req.projectName, &req.jobGroup, &req.serviceClass, &req.licenseProject,
                     &req.clusterName, &req.rsvId})
        *t = empty;
    return req;
}

// The classic query of every job of every user.
inline bool openClassicListing() {
    jobQueryReq req = allJobsRequest();
    return zjq_openjobinfo_req(&req) != nullptr;
}

inline bool readClassicJob() {
    jobInfoRec *job = zjq_readjobinfo(nullptr);
    return job != nullptr && job->user != nullptr;
}

}  // namespace fakes

// Skips where allocations cannot be counted; otherwise streams the listed
// jobs, selected-field queries included.
class ListingTest : public QhbTest {
  protected:
    void SetUp() override {
        QhbTest::SetUp();
        if (!fakes::allocationsCounted())
            GTEST_SKIP() << "allocations are counted in the sanitizer build";
        fakes::StreamOptions opts;
        fakes::streamFieldQuery(&opts);
        stream_ = std::make_unique<fakes::StreamingJobMaster>(
            fakes::kListingWarm + fakes::kListingCounted + 50, fakes::listedJob, opts);
        ASSERT_TRUE(stream_->ok());
        setBatch(BT_ZJQ_QHB_PORT, std::to_string(stream_->port()).c_str());
        resetDaemonPorts_();
        recvTimeout = 30;
    }

    void TearDown() override {
        zjq_closejobinfo();
        stream_.reset();
        QhbTest::TearDown();
    }

    std::unique_ptr<fakes::StreamingJobMaster> stream_;
};
