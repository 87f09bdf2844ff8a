// Allocation failures along the classic job query against the test master:
// open, read every record, close.  A run that meets the failing allocation
// either absorbs it (and gives what a clean run gives) or stops where it met
// it with the error the library gives for it: a failed open gives no head, a
// failed read gives no record, and the records read before it are whole
// (the same as a clean run's).  LeakSanitizer checks each query.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batchlib/client/job_query.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/qhb_test_fixture.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/faults_common.h"

namespace {

// What one query gave: the records read, and how it ended.
struct QueryRun {
    bool opened = false;
    int numJobs = 0;
    std::vector<std::string> records;
    bool readFailed = false;
    int zjqErr = 0;
    int qwzErr = 0;
};

// A few words of a record, enough to tell a whole one from a damaged one.
std::string describe(const jobInfoRec &job) {
    std::string s = std::string(jobIdToStr(job.jobId)) + " " + job.user + " " +
                    std::to_string(job.status) + " " + std::to_string(job.numExHosts);
    s += std::string(" ") + (job.submit.queue != nullptr ? job.submit.queue : "-");
    s += std::string(" ") + (job.submit.command != nullptr ? job.submit.command : "-");
    for (int i = 0; i < job.numExHosts && job.exHosts != nullptr; ++i)
        s += std::string(" ") + (job.exHosts[i] != nullptr ? job.exHosts[i] : "(null)");
    return s;
}

// How a query stopped by a failed allocation may report it: memory (55); a
// decode that failed (61), which the open and the read report whatever made
// the decoder fail; a failed read of a reply (53, the base library's error
// beside it); for the open's request buffer, a failed system call (54); and
// for the master's address, which the connection resolves first, a host that
// cannot be looked up (23).
bool stopErrorOk(const QueryRun &run) {
    if (run.zjqErr == ZJQE_NO_MEM || run.zjqErr == ZJQE_XDR || run.zjqErr == ZJQE_QWZ_LIB)
        return true;
    return !run.opened && (run.zjqErr == ZJQE_SYS_CALL || run.zjqErr == ZJQE_BAD_HOST);
}

class JobQuerySweep : public QhbTest {
  protected:
    // The sweep outlasts the fixture's daemons: new ones that live longer.
    void SetUp() override {
        QhbTest::SetUp();
        hxd = std::make_unique<fakes::FakeHxd>(0, kDaemonLifetimeMs);
        ASSERT_TRUE(hxd->ok());
        hxd->setMaster("localhost", hxd->port());
        setBase(BP_ZQV_HXD_PORT, std::to_string(hxd->port()).c_str());
        setBase(BP_ZAN_HXD_PORT, std::to_string(hxd->port()).c_str());
        qhb = std::make_unique<fakes::FakeQhb>(0, kDaemonLifetimeMs);
        ASSERT_TRUE(qhb->ok());
        setBatch(BT_ZJQ_QHB_PORT, std::to_string(qhb->port()).c_str());
        resetDaemonPorts_();
        resetHxdCallState_();
    }

    static constexpr int kDaemonLifetimeMs = 300000;

    // The master answers the classic query of these jobs with packets made
    // once, as installClassicQuery would make them for every request: the
    // sweep asks thousands of times.
    void servePrepared(const std::vector<const fakes::SampleJob *> &picked,
                       const std::vector<fakes::SampleJob> &all) {
        std::vector<std::int64_t> ids;
        for (const fakes::SampleJob *j : picked) ids.push_back(j->jobId());
        std::vector<fakes::QhbPacket> records;
        const std::vector<fakes::SampleJob> sent = fakes::resolveSharedReasons(picked, all);
        for (std::size_t i = 0; i < sent.size(); i++) {
            unsigned reserved0 = 0;
            std::string body = fakes::encodeJobRecord(sent[i], ZQV_HDR_VERSION, &reserved0);
            records.push_back(fakes::QhbPacket{0, std::move(body),
                                               static_cast<std::uint32_t>(sent.size() - i - 1),
                                               static_cast<std::uint16_t>(reserved0)});
        }
        records.push_back(fakes::QhbPacket{0, {}, 0});
        std::vector<fakes::QhbPacket> plain{{0, fakes::encodeJobHeadReasons(ids, picked), 0}};
        std::vector<fakes::QhbPacket> grouped{
            {0,
             fakes::encodeJobHeadGroups(ids, fakes::sampleHostGroups(), 0, ZQV_HDR_VERSION, picked),
             0}};
        plain.insert(plain.end(), records.begin(), records.end());
        grouped.insert(grouped.end(), records.begin(), records.end());
        qhb->setHandler(fakes::QHB_JOB_QUERY, [plain, grouped](const fakes::QhbSeen &seen) {
            jobQueryReq req{};
            if (!fakes::decodeJobQueryRequest(seen, &req))
                return std::vector<fakes::QhbPacket>{{61, {}, 0}};
            const bool withGroups = (req.options & JQ_OPT_HOST_GROUPS) != 0;
            fakes::freeDecodedJobQuery(&req);
            return withGroups ? grouped : plain;
        });
    }

    QueryRun query(int options) {
        QueryRun run;
        faults::clearErrors();
        jobInfoHead *head = zjq_openjobinfo(0, nullptr, "all", nullptr, nullptr, options);
        if (head != nullptr) {
            run.opened = true;
            run.numJobs = head->numJobs;
            int more = 0;
            for (int i = 0; i < run.numJobs; ++i) {
                jobInfoRec *job = zjq_readjobinfo(&more);
                if (job == nullptr) {
                    run.readFailed = true;
                    break;
                }
                run.records.push_back(describe(*job));
            }
        }
        run.zjqErr = zjqerrno;
        run.qwzErr = qwzerrno;
        zjq_closejobinfo();
        return run;
    }
};

TEST_F(JobQuerySweep, EveryFailedAllocationEndsTheQueryWithTheMemoryError) {
    // A few jobs of the sample cluster: running on four hosts, pending with
    // reasons and sharing another job's reasons.
    const std::vector<fakes::SampleJob> all = fakes::sampleCluster();
    std::vector<const fakes::SampleJob *> picked;
    for (const fakes::SampleJob &j : all)
        if (j.arrayIndex == 0 && (j.jobNumber == 105 || j.jobNumber == 120 || j.jobNumber == 121))
            picked.push_back(&j);
    ASSERT_EQ(picked.size(), 3u);
    servePrepared(picked, all);
    // All jobs, with the host-group table in the head (the plain head is a
    // case of the decode sweep).
    for (int options : {0x1 | JQ_OPT_HOST_GROUPS}) {
        SCOPED_TRACE(options);
        const QueryRun clean = query(options);
        ASSERT_TRUE(clean.opened) << clean.zjqErr;
        ASSERT_FALSE(clean.readFailed) << clean.zjqErr;
        ASSERT_EQ(clean.numJobs, 3);
        QueryRun run;
        const long allocations = faults::sweepAllocations(
            [&] { run = query(options); },
            [&](long n, bool injected) {
                SCOPED_TRACE("allocation " + std::to_string(n));
                // A failure the library absorbs (a cache left empty, a
                // retried call) must not change what the query gives.
                if (!injected || (run.opened && !run.readFailed)) {
                    EXPECT_EQ(run.records, clean.records);
                    return;
                }
                EXPECT_TRUE(stopErrorOk(run))
                    << "zjqerrno " << run.zjqErr << ", qwzerrno " << run.qwzErr;
                ASSERT_LE(run.records.size(), clean.records.size());
                EXPECT_EQ(run.records,
                          std::vector<std::string>(
                              clean.records.begin(),
                              clean.records.begin() + static_cast<long>(run.records.size())));
            });
        EXPECT_GT(allocations, 0);
        RecordProperty("allocations" + std::to_string(options), static_cast<int>(allocations));
        EXPECT_TRUE(faults::noLeaksSoFar());
    }
}

}  // namespace
