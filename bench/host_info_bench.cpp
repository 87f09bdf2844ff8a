// Host information query of the batch library: zjq_hostinfo of N synthetic
// hosts with K load indices each, answered by the test master over loopback
// from a reply it made once.  Each size runs in a child of its own so that
// its peak resident size is its own; its first call (which also finds the
// master) is not timed, the next five are, and their median is shown.
// The growth is the child's peak resident size after those calls less its
// size before them (the child starts with the parent's pages, the reply the
// test master keeps among them).  Beside it, medians of as many runs: the decode alone of the same
// reply bytes in memory, and the floor, the same number of bytes read over a loopback connection.
// The decode should be linear in hosts × indices: the lines after the table
// compare the sizes that differ in one of them (the cost per added host, and
// per added host-index).
//
// Usage: bench_host_info [HOSTSxINDICES ...]
//        (default: 1000x10 1000x40 10000x10 10000x40)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <rpc/xdr.h>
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

#include "baselib/xdr/header.h"
#include "batchlib/client/host_info_query.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/init.h"
#include "bench/library_client.h"
#include "bench/process_memory.h"
#include "tests/fakes/cluster_names.h"
#include "tests/fakes/fake_hxd.h"
#include "tests/fakes/fake_qhb.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int HOST_INFO_OPCODE = 5;

// Timed runs of each measurement; the median is shown.
constexpr int kRuns = 5;

double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The peak resident size of this process so far, in kilobytes.
long selfPeakKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Size {
    int hosts;
    int indices;
};

struct Figures {
    int entries = -1;          // entries returned, -1 on failure
    double querySeconds = 0;   // the zjq_hostinfo call
    double decodeSeconds = 0;  // the same reply decoded in memory
    long rssBeforeKb = 0;      // resident size before the calls
    long queryPeakKb = 0;      // peak resident size after the calls, before the decodes
};

// The child's part: the queries through the library, then the decode alone
// of the reply bytes the master sends.
Figures queryHosts(const bench::ClientFolder &dir, const fakes::QhbPacket &reply) {
    Figures f;
    dir.use();
    char prog[] = "bench_host_info";
    if (zjq_init(prog) == 0) {
        f.rssBeforeKb = selfRssKb();
        // The first call also finds the master and connects: it is not timed.
        int count = 0;
        if (zjq_hostinfo(nullptr, &count, nullptr, 0) != nullptr)
            f.entries = count;
        std::vector<double> times;
        for (int run = 0; run < kRuns && f.entries >= 0; run++) {
            const Clock::time_point t0 = Clock::now();
            count = 0;  // in: no names, all hosts
            if (zjq_hostinfo(nullptr, &count, nullptr, 0) == nullptr)
                f.entries = -1;
            times.push_back(secondsSince(t0));
        }
        f.querySeconds = median(times);
        f.queryPeakKb = selfPeakKb();

        std::string body = reply.body;
        ZQVHeader hdr{};
        hdr.version = ZQV_HDR_VERSION;
        hdr.reserved0 = reply.reserved0;
        times.clear();
        for (int run = 0; run < kRuns && f.entries >= 0; run++) {
            hostInfoEntReply decoded{};
            XDR in;
            xdrmem_create(&in, body.data(), static_cast<u_int>(body.size()), XDR_DECODE);
            const Clock::time_point t1 = Clock::now();
            if (!xdr_hostInfoEntReply(&in, &decoded, &hdr))
                f.entries = -1;
            times.push_back(secondsSince(t1));
            xdr_destroy(&in);
        }
        f.decodeSeconds = median(times);
    }
    return f;
}

// Seconds to read bytes bytes over a loopback connection from a writer
// thread (-1 on failure).
double loopbackFloor(std::size_t bytes) {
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
    std::thread writer([lis, bytes]() {
        const int c = accept(lis, nullptr, nullptr);
        std::vector<char> block(1 << 16, 'x');
        for (std::size_t sent = 0; c >= 0 && sent < bytes;) {
            const std::size_t n = std::min(block.size(), bytes - sent);
            const ssize_t w = write(c, block.data(), n);
            if (w <= 0)
                break;
            sent += static_cast<std::size_t>(w);
        }
        if (c >= 0)
            close(c);
    });
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    double seconds = -1;
    if (s >= 0 && connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
        std::vector<char> buf(1 << 16);
        std::size_t got = 0;
        const Clock::time_point t0 = Clock::now();
        for (ssize_t n; got < bytes && (n = read(s, buf.data(), buf.size())) > 0;)
            got += static_cast<std::size_t>(n);
        seconds = got == bytes ? secondsSince(t0) : -1;
    }
    if (s >= 0)
        close(s);
    writer.join();
    close(lis);
    return seconds;
}

bool runOneSize(const Size &size, Figures *f, std::size_t *replyBytes, double *floorSeconds) {
    bench::ClientFolder dir;
    const int lifetimeMs = 600000;
    fakes::FakeHxd hxd(0, lifetimeMs);
    hxd.setClusterName("bench");
    hxd.setMaster("localhost", hxd.port());
    fakes::serveClusterNames(hxd, {"bench"});
    fakes::FakeQhb master(0, lifetimeMs);
    const fakes::QhbPacket reply = fakes::syntheticHostsReply(size.hosts, size.indices);
    master.setHandler(HOST_INFO_OPCODE, [&reply](const fakes::QhbSeen &) {
        return std::vector<fakes::QhbPacket>{reply};
    });
    *replyBytes = fakes::qhbReplyBytes(reply).size();
    if (dir.path().empty() || !hxd.ok() || !master.ok() || reply.body.empty())
        return false;
    dir.writeConf(hxd.port(), master.port());
    if (!bench::measureInChild([&]() { return queryHosts(dir, reply); }, f) ||
        f->entries != size.hosts)
        return false;
    std::vector<double> floors;
    for (int run = 0; run < kRuns; run++) {
        floors.push_back(loopbackFloor(*replyBytes));
        if (floors.back() < 0)
            return false;
    }
    *floorSeconds = median(floors);
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<Size> sizes;
    for (int i = 1; i < argc; ++i) {
        Size s{};
        if (std::sscanf(argv[i], "%dx%d", &s.hosts, &s.indices) != 2 || s.hosts <= 0 ||
            s.indices <= 0) {
            std::fprintf(stderr, "usage: %s [HOSTSxINDICES ...]\n", argv[0]);
            return 2;
        }
        sizes.push_back(s);
    }
    if (sizes.empty())
        sizes = {{1000, 10}, {1000, 40}, {10000, 10}, {10000, 40}};

    std::printf("%8s %7s %10s %9s %10s %9s %10s %10s %7s %9s\n", "hosts", "indices", "reply KB",
                "query s", "us/host", "decode s", "ns/cell", "floor s", "ratio", "growth KB");
    std::vector<Figures> all;
    for (const Size &s : sizes) {
        Figures f;
        std::size_t bytes = 0;
        double floor = 0;
        if (!runOneSize(s, &f, &bytes, &floor)) {
            std::fprintf(stderr, "the query of %d hosts with %d indices failed (%d returned)\n",
                         s.hosts, s.indices, f.entries);
            return 1;
        }
        std::printf("%8d %7d %10.1f %9.4f %10.3f %9.4f %10.2f %10.4f %7.1f %9ld\n", s.hosts,
                    s.indices, static_cast<double>(bytes) / 1024.0, f.querySeconds,
                    f.querySeconds * 1e6 / s.hosts, f.decodeSeconds,
                    f.decodeSeconds * 1e9 / (static_cast<double>(s.hosts) * s.indices), floor,
                    f.querySeconds / floor, f.queryPeakKb - f.rssBeforeKb);
        all.push_back(f);
    }
    // Sizes that differ in one dimension: a linear decode costs the same per
    // added host (at the same indices) and per added host-index (at the
    // same hosts) whatever the sizes.
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        for (std::size_t j = i + 1; j < sizes.size(); ++j) {
            const Size &a = sizes[i], &b = sizes[j];
            if ((a.indices == b.indices) == (a.hosts == b.hosts))
                continue;
            const double added = a.indices == b.indices
                                     ? static_cast<double>(b.hosts - a.hosts)
                                     : static_cast<double>(a.hosts) * (b.indices - a.indices);
            const double cellsA = static_cast<double>(a.hosts) * a.indices;
            const double cellsB = static_cast<double>(b.hosts) * b.indices;
            std::printf(
                "%dx%d over %dx%d: decode %.2f times, %.1f ns per added %s; query "
                "%.2f times; peak growth %.1f bytes per host-index\n",
                b.hosts, b.indices, a.hosts, a.indices, all[j].decodeSeconds / all[i].decodeSeconds,
                (all[j].decodeSeconds - all[i].decodeSeconds) * 1e9 / added,
                a.indices == b.indices ? "host" : "host-index",
                all[j].querySeconds / all[i].querySeconds,
                static_cast<double>((all[j].queryPeakKb - all[j].rssBeforeKb) -
                                    (all[i].queryPeakKb - all[i].rssBeforeKb)) *
                    1024.0 / (cellsB - cellsA));
        }
    }
    return 0;
}
