// Classic job query of the batch library: open, read and close N synthetic
// jobs streamed by the test master over loopback, with the time per job and
// the peak memory of the reading process.  Each size runs in a child of its
// own so that its peak is its own; the growth of the peak between sizes is
// the memory the reads keep per job (the head's job-ID list takes 8 bytes
// per job).
//
// Usage: bench_job_query [N ...]   (default N: 100000 400000)

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batchlib/client/job_query.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/init.h"
#include "bench/library_client.h"
#include "bench/process_memory.h"
#include "tests/fakes/cluster_names.h"
#include "tests/fakes/fake_hxd.h"
#include "tests/fakes/fake_jobs.h"

namespace {

struct Figures {
    std::int64_t records = -1;  // records read, -1 on failure
    double seconds = 0;         // open to close
    long rssBeforeKb = 0;       // resident size before the open
    long peakKb = 0;            // peak resident size of the child
};

// The child's part: the query through the library.
Figures readAllJobs(const bench::ClientFolder &dir) {
    Figures f;
    dir.use();
    char prog[] = "bench_job_query";
    if (zjq_init(prog) == 0) {
        static char empty[] = "";
        static char all[] = "all";
        jobQueryReq req{};
        req.options = 0x1;  // every job
        req.userName = all;
        for (char **t : {&req.jobName, &req.queue, &req.hosts, &req.application,
                         &req.jobDescription, &req.projectName, &req.jobGroup, &req.serviceClass,
                         &req.licenseProject, &req.clusterName, &req.rsvId})
            *t = empty;
        f.rssBeforeKb = selfRssKb();
        const auto start = std::chrono::steady_clock::now();
        if (zjq_openjobinfo_req(&req) != nullptr) {
            std::int64_t n = 0;
            int more = -1;
            while (zjq_readjobinfo(&more) != nullptr) ++n;
            if (zjqerrno == ZJQE_EOF)
                f.records = n;
        }
        zjq_closejobinfo();
        f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    f.peakKb = bench::peakRssKb();
    return f;
}

bool runOneSize(std::int64_t n, Figures *f) {
    bench::ClientFolder dir;
    if (dir.path().empty())
        return false;
    const int lifetimeMs = 600000;
    fakes::FakeHxd hxd(0, lifetimeMs);
    hxd.setClusterName("bench");
    hxd.setMaster("localhost", hxd.port());
    fakes::serveClusterNames(hxd, {"bench"});
    fakes::StreamOptions opts;
    opts.headIds = n;  // the head lists every job ID, as a real master's does
    fakes::StreamingJobMaster master(n, fakes::syntheticJob, opts, lifetimeMs);
    if (!hxd.ok() || !master.ok())
        return false;
    dir.writeConf(hxd.port(), master.port());
    return bench::measureInChild([&dir]() { return readAllJobs(dir); }, f) && f->records == n;
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<std::int64_t> sizes;
    for (int i = 1; i < argc; ++i) {
        const long long n = std::atoll(argv[i]);
        if (n <= 0) {
            std::fprintf(stderr, "usage: %s [N ...]\n", argv[0]);
            return 2;
        }
        sizes.push_back(n);
    }
    if (sizes.empty())
        sizes = {100000, 400000};

    std::printf("%10s %10s %12s %12s %12s %12s\n", "jobs", "seconds", "us/job", "RSS open KB",
                "peak KB", "peak B/job");
    std::vector<Figures> all;
    for (const std::int64_t n : sizes) {
        Figures f;
        if (!runOneSize(n, &f)) {
            std::fprintf(stderr, "the query of %lld jobs failed (%lld read)\n",
                         static_cast<long long>(n), static_cast<long long>(f.records));
            return 1;
        }
        std::printf(
            "%10lld %10.3f %12.2f %12ld %12ld %12.1f\n", static_cast<long long>(n), f.seconds,
            f.seconds * 1e6 / static_cast<double>(n), f.rssBeforeKb, f.peakKb,
            static_cast<double>(f.peakKb - f.rssBeforeKb) * 1024.0 / static_cast<double>(n));
        all.push_back(f);
    }
    for (std::size_t i = 1; i < all.size(); ++i) {
        const double growth = static_cast<double>(all[i].peakKb - all[i - 1].peakKb) * 1024.0 /
                              static_cast<double>(sizes[i] - sizes[i - 1]);
        std::printf("peak growth from %lld to %lld jobs: %.1f bytes/job (a job ID is 8 bytes)\n",
                    static_cast<long long>(sizes[i - 1]), static_cast<long long>(sizes[i]), growth);
    }
    return 0;
}
