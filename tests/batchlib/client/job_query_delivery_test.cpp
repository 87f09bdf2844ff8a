// A listing of some thousands of jobs through the classic query, with the
// master's answer delivered 7 bytes at a time as a slow or segmenting
// network does: every record comes back, identical to the listing read from
// an answer sent whole; and a master that stalls inside a record makes the
// read fail within the receive time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "batchlib/client/job_query.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/listing_fixture.h"
#include "tests/fakes/qhb_test_fixture.h"

namespace {

class JobQueryDelivery : public QhbTest {
  protected:
    void TearDown() override {
        zjq_closejobinfo();
        stream_.reset();
        QhbTest::TearDown();
    }

    void streamJobs(std::int64_t count, fakes::StreamOptions opts) {
        zjq_closejobinfo();
        stream_ = std::make_unique<fakes::StreamingJobMaster>(count, fakes::syntheticJob, opts);
        ASSERT_TRUE(stream_->ok());
        setBatch(BT_ZJQ_QHB_PORT, std::to_string(stream_->port()).c_str());
        resetDaemonPorts_();
    }

    static jobQueryReq allJobs() { return fakes::allJobsRequest(); }

    // The head's job IDs and one line per record read, as a listing shows
    // them; a last line tells how the reads ended.
    static std::vector<std::string> listing() {
        std::vector<std::string> lines;
        jobQueryReq req = allJobs();
        jobInfoHead *head = zjq_openjobinfo_req(&req);
        if (head == nullptr)
            return {"open failed " + std::to_string(zjqerrno)};
        std::string ids = "head " + std::to_string(head->numJobs);
        for (int i = 0; i < head->numJobs; ++i)
            ids += std::string(" ") + jobIdToStr(head->jobIds[i]);
        lines.push_back(ids);
        int more = -1;
        while (jobInfoRec *job = zjq_readjobinfo(&more)) {
            std::string line = std::string(jobIdToStr(job->jobId)) + " " + job->user + " " +
                               std::to_string(job->status) + " " + job->submit.queue + " " +
                               job->fromHost + " " + job->submit.command;
            for (int h = 0; h < job->numExHosts; ++h) line += std::string(" ") + job->exHosts[h];
            lines.push_back(line);
            if (more == 0)
                break;
        }
        lines.push_back("end more=" + std::to_string(more) +
                        " zjqerrno=" + std::to_string(more == 0 ? 0 : zjqerrno));
        zjq_closejobinfo();
        return lines;
    }

    std::unique_ptr<fakes::StreamingJobMaster> stream_;
};

TEST_F(JobQueryDelivery, ListingInSevenBytePiecesIsCompleteAndIdentical) {
    constexpr std::int64_t COUNT = 3000;
    recvTimeout = 30;
    fakes::StreamOptions whole;
    whole.headIds = COUNT;
    streamJobs(COUNT, whole);
    const std::vector<std::string> expected = listing();
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(COUNT) + 2) << expected.back();

    fakes::StreamOptions pieces = whole;
    // The head (over 24 KB of job IDs) goes piece by piece with a pause
    // after each, so that the client meets every piece on its own; the
    // records follow in 7-byte pieces without pause.
    pieces.delivery = fakes::inPieces(7, 60, 8 * COUNT);
    streamJobs(COUNT, pieces);
    const std::vector<std::string> got = listing();
    EXPECT_EQ(got.size(), expected.size()) << got.back();
    EXPECT_TRUE(got == expected);
}

TEST_F(JobQueryDelivery, RecordCutPartWayEndsTheRead) {
    constexpr std::int64_t COUNT = 5;
    std::vector<std::int64_t> ids;
    for (std::int64_t i = 0; i < COUNT; ++i) ids.push_back(fakes::syntheticJob(i).jobId());
    // The answer up to 20 bytes into the second record.
    const long long hdr = getHdrSize_();
    const long long cut =
        hdr + static_cast<long long>(fakes::encodeJobHead(ids).size()) + hdr +
        static_cast<long long>(fakes::encodeJobRecord(fakes::syntheticJob(0)).size()) + hdr + 20;
    const struct {
        const char *name;
        fakes::Delivery how;
        int qwz;
        double within;  // seconds; the receive time-out is one
    } cases[] = {
        {"stall", fakes::stallAfter(cut), QWZE_TIME_OUT, 2.0},
        {"close", fakes::closeAfter(cut), QWZE_MSG_SYS, 0.5},
    };
    for (const auto &c : cases) {
        recvTimeout = 1;
        fakes::StreamOptions opts;
        opts.headIds = COUNT;
        opts.delivery = c.how;
        streamJobs(COUNT, opts);
        jobQueryReq req = allJobs();
        ASSERT_NE(zjq_openjobinfo_req(&req), nullptr) << c.name << " " << zjqerrno;
        ASSERT_NE(zjq_readjobinfo(nullptr), nullptr) << c.name << " " << zjqerrno;
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(zjq_readjobinfo(nullptr), nullptr) << c.name;
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_LT(took, c.within) << c.name;
        EXPECT_EQ(zjqerrno, ZJQE_QWZ_LIB) << c.name;
        EXPECT_EQ(qwzerrno, c.qwz) << c.name;
        zjq_closejobinfo();
    }
}

}  // namespace
