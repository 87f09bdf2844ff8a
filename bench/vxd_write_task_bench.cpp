// Task data to a remote task: N vxdWriteTask calls of 4 KiB over loopback
// against the test remote-execution daemon, each a header, the data and the
// daemon's acknowledgement.  The floor sends the same bytes and reads the
// same acknowledgement over a plain socket to the same daemon, so the ratio
// is what the library adds to the exchange.
//
// Usage: bench_vxd_write_task [N] [RUNS]   (default 10000 calls, 1 run)

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "baselib/conf/params.h"
#include "baselib/rexec/vxd_connection.h"
#include "baselib/rexec/vxd_message.h"
#include "baselib/rexec/vxd_tasks.h"
#include "bench/bench_timing.h"
#include "tests/fakes/fake_vxd.h"
#include "winlib/qwz_errno.h"

namespace {

constexpr int DATA_BYTES = 4096;
const char *const HOST = "localhost";

void setParam(int row, const char *value) {
    std::free(baseParams[row].value);
    baseParams[row].value = value != nullptr ? strdup(value) : nullptr;
}

bool sendAll(int fd, const char *p, std::size_t n) {
    while (n > 0) {
        const ssize_t cc = ::send(fd, p, n, MSG_NOSIGNAL);
        if (cc <= 0)
            return false;
        p += cc;
        n -= static_cast<std::size_t>(cc);
    }
    return true;
}

bool recvAll(int fd, char *p, std::size_t n) {
    while (n > 0) {
        const ssize_t cc = ::recv(fd, p, n, 0);
        if (cc <= 0)
            return false;
        p += cc;
        n -= static_cast<std::size_t>(cc);
    }
    return true;
}

// The same exchange by hand: a task data header, the data, the ack header.
double floorRun(std::uint16_t port, int calls, const std::string &data) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        std::fprintf(stderr, "floor: cannot connect\n");
        std::exit(1);
    }
    const std::string ackSize = fakes::FakeVxd::encodeHeader(0, 0, 0);
    std::vector<char> ack(ackSize.size());
    bool ok = true;
    const double s = bench::seconds([&] {
        for (int i = 0; i < calls && ok; ++i) {
            const std::string msg =
                fakes::FakeVxd::encodeHeader(11, static_cast<unsigned>(i % 60000),
                                             static_cast<std::uint32_t>(data.size()), 34, 1, 1) +
                data;
            ok = sendAll(fd, msg.data(), msg.size()) && recvAll(fd, ack.data(), ack.size());
        }
    });
    ::close(fd);
    if (!ok) {
        std::fprintf(stderr, "floor: exchange failed\n");
        std::exit(1);
    }
    return s;
}

}  // namespace

int main(int argc, char **argv) {
    const int calls = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 1;
    if (calls <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: bench_vxd_write_task [N] [RUNS]\n");
        return 2;
    }
    char tmpl[] = "/tmp/vxdbenchXXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        return 1;
    const std::string dir = tmpl;
    std::ofstream(dir + "/zqv.conf")
        << "ZQV_CONFDIR=/c\nZQV_SERVERDIR=" << dir << "\nZQV_ENABLE_ZAN=N\n";
    setenv("ZQV_ENVDIR", dir.c_str(), 1);
    setenv("ZQV_REGISTRY_DIR", (dir + "/registry").c_str(), 1);
    setenv("SYSTEMROOT", dir.c_str(), 1);
    unsetenv("ZQV_VXD_PORT");
    unsetenv("ZQV_LOG_MASK");
    if (initenv_(nullptr, nullptr) != 0) {
        std::fprintf(stderr, "initenv_ failed: %d\n", qwzerrno);
        return 1;
    }
    // Long enough for every run; it stops with this program.
    fakes::FakeVxd vxd(3600 * 1000);
    if (!vxd.start())
        return 1;
    setParam(BP_ZQV_AUTH, "none");
    setParam(BP_ZQV_VXD_PORT, std::to_string(vxd.port()).c_str());
    if (vxdClientInit(0, 0) != 0) {
        std::fprintf(stderr, "vxdClientInit failed: %d\n", qwzerrno);
        return 1;
    }
    const int sock = vxdConnect(HOST, VXD_CONN_NO_MXVET);
    if (sock < 0) {
        std::fprintf(stderr, "vxdConnect failed: %d\n", qwzerrno);
        return 1;
    }
    bitSetAdd(vxdAckedSocks, sock);
    if (ackReturnCode_(sock) != 0 || vxdAddTask(1, sock, 0, HOST, 0) != 0) {
        std::fprintf(stderr, "connect acknowledgement or task failed: %d\n", qwzerrno);
        return 1;
    }
    const std::string data(DATA_BYTES, 'x');

    // The library's calls, the floor, then the library's calls again with
    // Nagle's algorithm off on the connection: the header and the data go
    // out in two writes, and a second small write held back until the first
    // is acknowledged costs the daemon's delayed acknowledgement each call.
    auto libRun = [&](std::vector<double> &out) {
        bool ok = true;
        out.push_back(bench::seconds([&] {
            for (int i = 0; i < calls && ok; ++i)
                ok = vxdWriteTask(1, data.data(), DATA_BYTES) == DATA_BYTES;
        }));
        if (!ok) {
            std::fprintf(stderr, "vxdWriteTask failed: %d\n", qwzerrno);
            std::exit(1);
        }
    };
    std::vector<double> lib, floor, noDelay;
    for (int r = 0; r < runs; ++r) {
        libRun(lib);
        floor.push_back(floorRun(vxd.port(), calls, data));
    }
    const int one = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    for (int r = 0; r < runs; ++r) libRun(noDelay);
    const double l = bench::median(lib), f = bench::median(floor), n = bench::median(noDelay);
    std::printf("vxdWriteTask, %d calls of %d bytes, median of %d runs\n", calls, DATA_BYTES, runs);
    std::printf("  library  %8.2f us/call  %7.2f x the floor\n", l * 1e6 / calls,
                f > 0 ? l / f : 0);
    std::printf("  floor    %8.2f us/call  (the same bytes and ack over a plain socket)\n",
                f * 1e6 / calls);
    std::printf("  nodelay  %8.2f us/call  %7.2f x the floor (TCP_NODELAY on the connection)\n",
                n * 1e6 / calls, f > 0 ? n / f : 0);
    ::close(sock);
    vxd.stop();
    std::filesystem::remove_all(dir);
    return 0;
}
