// A long listing reuses the storage of its job records: once warm, reading a
// job through the classic or the selected-field query allocates no more
// than reading the job's message alone.  Counted with the sanitizer's
// allocation hook on the reading thread (the test master runs on another).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "batchlib/client/field_query.h"
#include "batchlib/client/job_query.h"
#include "batchlib/records/job_info.h"
#include "batchlib/transport/server_conn.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/fake_jobs_ext.h"
#include "tests/fakes/qhb_test_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's run-time calls these on every allocation and
// release of any thread.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void *,
                                                                          std::size_t),
                                                         void (*onFree)(const volatile void *));
#define LISTING_COUNTS_ALLOCATIONS 1
#endif

namespace {

#ifdef LISTING_COUNTS_ALLOCATIONS
thread_local bool tCounting = false;
thread_local long tAllocations = 0;

void countAllocation(const volatile void *, std::size_t) {
    if (tCounting)
        ++tAllocations;
}
void ignoreFree(const volatile void *) {}

bool hooksInstalled() {
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreFree) != 0;
    return installed;
}
#endif

// Jobs read before counting starts, and jobs counted.
constexpr int kWarm = 100;
constexpr int kCounted = 900;

// Allocations made on this thread by count calls of step; -1 when a step
// fails.
long allocationsOf(int count, const std::function<bool()> &step) {
#ifdef LISTING_COUNTS_ALLOCATIONS
    tAllocations = 0;
    tCounting = true;
    bool ok = true;
    for (int i = 0; ok && i < count; i++) ok = step();
    tCounting = false;
    return ok ? tAllocations : -1;
#else
    (void)count;
    (void)step;
    return -1;
#endif
}

// The synthetic jobs, every pending one referring to the reasons of the
// first (job 1), as a master sends jobs pending for the same reasons: the
// query keeps one list and one copy of its information.
fakes::SampleJob listedJob(std::int64_t i) {
    fakes::SampleJob j = fakes::syntheticJob(i);
    if (i > 1 && !j.pendReasons.empty()) {
        j.pendReasons = fakes::syntheticJob(1).pendReasons;
        j.sharesReasonsOf = fakes::syntheticJob(1).jobId();
    }
    return j;
}

// One message of the open query read and dropped, as the reads do before
// they decode it (the body stays in the connection's storage).
bool readMessageOnly() {
    char *body = nullptr;
    ZQVHeader hdr{};
    return readNextPacketKept(&body, recvTimeout, &hdr, jobQueryConn) >= 0;
}

class ListingAllocations : public QhbTest {
  protected:
    void SetUp() override {
        QhbTest::SetUp();
#ifdef LISTING_COUNTS_ALLOCATIONS
        if (!hooksInstalled())
            GTEST_SKIP() << "the allocation hook could not be installed";
#else
        GTEST_SKIP() << "allocations are counted in the sanitizer build";
#endif
        fakes::StreamOptions opts;
        fakes::streamFieldQuery(&opts);
        stream_ =
            std::make_unique<fakes::StreamingJobMaster>(kWarm + kCounted + 50, listedJob, opts);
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

// A listing of one query kind: how it opens, and how it reads one job.
struct ListingCase {
    const char *name;
    std::function<bool()> open;
    std::function<bool()> readJob;
};

bool openClassic() {
    static char empty[] = "";
    static char all[] = "all";
    jobQueryReq req{};
    req.options = 0x1;
    req.userName = all;
    for (char **t : {&req.jobName, &req.queue, &req.hosts, &req.application, &req.jobDescription,
                     &req.projectName, &req.jobGroup, &req.serviceClass, &req.licenseProject,
                     &req.clusterName, &req.rsvId})
        *t = empty;
    return zjq_openjobinfo_req(&req) != nullptr;
}

bool readClassic() {
    jobInfoRec *job = zjq_readjobinfo(nullptr);
    return job != nullptr && job->user != nullptr;
}

// The selected-field query of the keys.
ListingCase selected(const char *name, std::vector<int> keys) {
    auto list = std::make_shared<std::vector<int>>(std::move(keys));
    auto open = [list] {
        return queryJobInfoFields(static_cast<int>(list->size()), list->data(),
                                  const_cast<char *>("")) != nullptr;
    };
    auto read = [list] {
        int more = 0;
        return fetchJobInfoExt(&more, static_cast<int>(list->size()), list->data(),
                               const_cast<char *>("")) != nullptr;
    };
    return {name, open, read};
}

TEST_F(ListingAllocations, WarmReadsAllocateNoMoreThanTheirMessages) {
    std::vector<int> everyKey;
    for (int k = 0; k < JOB_FIELD_COUNT; k++) everyKey.push_back(k);
    const ListingCase cases[] = {
        {"classic", openClassic, readClassic},
        // The keys of a request that flags none.
        selected("selected, default keys", {0, 2, 1, 3, 4, 5, 6, 7, 8, 10}),
        selected("selected, every key", everyKey),
    };
    for (const ListingCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The messages alone: the same jobs read by the transport and
        // dropped undecoded.
        ASSERT_TRUE(c.open()) << zjqerrno;
        ASSERT_GE(allocationsOf(kWarm, c.readJob), 0) << zjqerrno;
        const long messages = allocationsOf(kCounted, readMessageOnly);
        ASSERT_GE(messages, 0) << zjqerrno;
        // The header, the body and the waits of a warm query's messages
        // come from storage kept by the connection.
        EXPECT_EQ(messages, 0);
        zjq_closejobinfo();

        ASSERT_TRUE(c.open()) << zjqerrno;
        ASSERT_GE(allocationsOf(kWarm, c.readJob), 0) << zjqerrno;
        const long listing = allocationsOf(kCounted, c.readJob);
        ASSERT_GE(listing, 0) << zjqerrno;
        zjq_closejobinfo();
        // The classic query's table of the jobs that refer to a reason list
        // grows by doubling, a few times in 900 jobs; a record that
        // allocates costs at least one per job.
        EXPECT_LE(listing - messages, 12)
            << "messages alone " << messages << ", listing " << listing;
    }
}

}  // namespace
