// Pack submission of the batch library: zjq_submitPack of N jobs in one
// request to the test master over loopback, which accepts every job.  Each
// size runs in a child of its own (with a small fixed environment, so that
// every job file is the same size) so that its peak resident size is its
// own; the accepted lines go to /dev/null.  Shown per size: the call's time,
// its time and its processor time (user and system) per job, the request's size, the floor (the
// same number of bytes written over a loopback connection), and the growth of the peak resident
// size over the size before the call, per job.  Both should stay flat per job as N grows: the
// preparation is linear and the request buffer is sized once from the jobs' sizes.
//
// Usage: bench_pack_submit [N ...]   (default: 1000 2500 5000 10000)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "batchlib/records/submit_job_req.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/pack_submit.h"
#include "batchlib/transport/init.h"
#include "bench/library_client.h"
#include "bench/process_memory.h"
#include "tests/fakes/cluster_names.h"
#include "tests/fakes/fake_hxd.h"
#include "tests/fakes/fake_qhb.h"

namespace {

using Clock = std::chrono::steady_clock;

double packSecondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The user and system time of this process so far.
double packCpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The peak resident size of this process so far, in kilobytes.
long packPeakKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

struct PackFigures {
    int rc = 0;
    int accepted = -1;
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time of the call
    long rssBeforeKb = 0;
    long peakKb = 0;
};

// The child's part: N requests built beforehand, then the one timed call.
PackFigures submitPack(const bench::ClientFolder &dir, int jobs) {
    PackFigures f;
    clearenv();
    dir.use();
    setenv("HOME", dir.path().c_str(), 1);
    setenv("PATH", "/usr/bin:/bin", 1);
    setenv("TZ", "UTC", 1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    char prog[] = "bench_pack_submit";
    if (zjq_init(prog) != 0)
        return f;
    std::vector<submitJobReq> reqs(static_cast<std::size_t>(jobs));
    std::vector<submitJobReq *> list;
    std::vector<std::string> commands;
    commands.reserve(reqs.size());
    char queue[] = "normal";
    for (int i = 0; i < jobs; ++i) {
        submitJobReq &r = reqs[static_cast<std::size_t>(i)];
        initSubmitJobReq(&r);
        commands.push_back("sleep " + std::to_string(i));
        r.command = commands.back().data();
        r.queue = queue;
        r.options |= ZJQ_SUB_QUEUE;
        list.push_back(&r);
    }
    packSubmitList pack{static_cast<std::uint32_t>(jobs), list.data()};
    f.rssBeforeKb = selfRssKb();
    const Clock::time_point t0 = Clock::now();
    const double cpu0 = packCpuSeconds();
    int refused = 0;
    f.rc = zjq_submitPack(&pack, nullptr, &f.accepted, &refused);
    f.seconds = packSecondsSince(t0);
    f.cpuSeconds = packCpuSeconds() - cpu0;
    f.peakKb = packPeakKb();
    return f;
}

// Seconds to write bytes bytes over a loopback connection to a reader
// thread (-1 on failure).
double packLoopbackFloor(std::size_t bytes) {
    const int lis = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (lis < 0 || bind(lis, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        listen(lis, 1) != 0 || getsockname(lis, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        if (lis >= 0)
            close(lis);
        return -1;
    }
    std::thread reader([lis]() {
        const int c = accept(lis, nullptr, nullptr);
        std::vector<char> buf(1 << 16);
        while (c >= 0 && read(c, buf.data(), buf.size()) > 0) {
        }
        if (c >= 0)
            close(c);
    });
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    double seconds = -1;
    if (s >= 0 && connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
        std::vector<char> block(bytes, 'x');
        std::size_t sent = 0;
        const Clock::time_point t0 = Clock::now();
        for (ssize_t n; sent < bytes && (n = write(s, block.data() + sent, bytes - sent)) > 0;)
            sent += static_cast<std::size_t>(n);
        seconds = sent == bytes ? packSecondsSince(t0) : -1;
    }
    if (s >= 0)
        close(s);
    reader.join();
    close(lis);
    return seconds;
}

bool runPackSize(int jobs, PackFigures *f, std::size_t *requestBytes, double *floorSeconds) {
    bench::ClientFolder dir;
    const int lifetimeMs = 600000;
    fakes::FakeHxd hxd(0, lifetimeMs);
    hxd.setClusterName("bench");
    hxd.setMaster("localhost", hxd.port());
    fakes::serveClusterNames(hxd, {"bench"});
    fakes::FakeQhb master(0, lifetimeMs);
    master.setHandler(fakes::QHB_SUBMIT_PACK, fakes::packAcceptAllHandler(1, "normal"));
    if (dir.path().empty() || !hxd.ok() || !master.ok())
        return false;
    dir.writeConf(hxd.port(), master.port());
    if (!bench::measureInChild([&]() { return submitPack(dir, jobs); }, f) || f->rc != 1 ||
        f->accepted != jobs)
        return false;
    *requestBytes = 0;
    for (const fakes::QhbSeen &s : master.requests())
        if (s.hdr.opcode == fakes::QHB_SUBMIT_PACK)
            *requestBytes += s.head.size() + s.body.size();
    std::vector<double> floors;
    for (int run = 0; run < 3; ++run) floors.push_back(packLoopbackFloor(*requestBytes));
    std::sort(floors.begin(), floors.end());
    *floorSeconds = floors[1];
    return *floorSeconds >= 0;
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const int n = std::atoi(argv[i]);
        if (n <= 0) {
            std::fprintf(stderr, "usage: %s [N ...]\n", argv[0]);
            return 2;
        }
        sizes.push_back(n);
    }
    if (sizes.empty())
        sizes = {1000, 2500, 5000, 10000};
    std::printf("%8s %9s %9s %9s %11s %9s %7s %11s %12s\n", "jobs", "call s", "us/job",
                "cpu us/job", "request KB", "floor s", "ratio", "growth KB", "growth B/job");
    for (int n : sizes) {
        PackFigures f;
        std::size_t bytes = 0;
        double floor = 0;
        if (!runPackSize(n, &f, &bytes, &floor)) {
            std::fprintf(stderr, "the pack of %d jobs failed (result %d, %d accepted)\n", n, f.rc,
                         f.accepted);
            return 1;
        }
        const long growth = f.peakKb - f.rssBeforeKb;
        std::printf("%8d %9.3f %9.1f %9.1f %11.1f %9.4f %7.1f %11ld %12.0f\n", n, f.seconds,
                    f.seconds * 1e6 / n, f.cpuSeconds * 1e6 / n,
                    static_cast<double>(bytes) / 1024.0, floor, f.seconds / floor, growth,
                    static_cast<double>(growth) * 1024.0 / n);
    }
    return 0;
}
