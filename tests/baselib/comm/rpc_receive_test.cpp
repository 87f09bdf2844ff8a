// A reply that arrives as a real network delivers it: in small pieces,
// stalled part-way with the connection kept open, or cut by the peer
// closing.  The exchange gathers the pieces, gives up within its time-out
// with the time-out error, and stops at the first end of stream.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "baselib/comm/chan_queue.h"
#include "baselib/comm/channel.h"
#include "baselib/comm/fixed_io.h"
#include "baselib/xdr/header.h"
#include "tests/fakes/loopback_server.h"
#include "tests/fakes/recv_calls.h"
#include "winlib/qwz_errno.h"

using namespace fakes;

namespace {

class RpcReceive : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(chanTableInit_(), 0); }
    void TearDown() override { chanCloseAll_(); }
};

int rpcConnectedChannel(const sockaddr_in &to) {
    const int chfd = chanClientSocketExt_(AF_INET, SOCK_STREAM, 0, 0);
    if (chfd < 0 || chanConnectExt_(chfd, reinterpret_cast<const sockaddr *>(&to), 2000, 0) < 0)
        return -1;
    return chfd;
}

struct Outcome {
    int rc = 0;
    int err = 0;
    std::string body;
    long long ms = 0;
    int recvCalls = 0;
    int ends = 0;
};

// One chanRpc_ read of a reply from a server that plays the steps.
Outcome readReply(const std::vector<ServerStep> &steps, int timeoutMs) {
    LoopbackServer server({steps});
    Outcome out;
    const int chfd = rpcConnectedChannel(server.address());
    if (chfd < 0) {
        out.rc = -99;
        return out;
    }
    chanBuf reply{};
    ZQVHeader hdr{};
    qwzerrno = 0;
    const auto t0 = std::chrono::steady_clock::now();
    {
        RecvCalls counted;
        out.rc = chanRpc_(chfd, nullptr, &reply, &hdr, timeoutMs);
        out.recvCalls = counted.calls();
        out.ends = counted.ends();
    }
    out.ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    out.err = out.rc < 0 ? qwzerrno : 0;
    if (reply.data != nullptr)
        out.body.assign(reply.data, reply.len);
    std::free(reply.data);
    chanClose_(chfd);
    return out;
}

std::string bodyOf(std::size_t n) {
    std::string b(n, '\0');
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<char>('a' + i % 23);
    return b;
}

// A reply cut inside the header, after it or inside the body: a stall ends
// the call at its time-out (200 ms) with the time-out error, a close ends it
// at once with the message error, after the one receive that met the end.
TEST_F(RpcReceive, CutReplyEndsByTheTimeOutOrAtTheClose) {
    const std::string header = wireHeader(16, 1, 100);
    const std::string cuts[] = {header.substr(0, 10), header, header + bodyOf(40)};
    for (const std::string &sent : cuts) {
        for (const bool stall : {true, false}) {
            const std::string name =
                std::to_string(sent.size()) + " bytes, then " + (stall ? "a stall" : "a close");
            // A stall holds the connection far longer than the time-out.
            const Outcome o = readReply({sendBytes(sent), stall ? pauseMs(3000) : closeNow()}, 200);
            EXPECT_EQ(o.rc, -1) << name;
            EXPECT_EQ(o.err, stall ? QWZE_TIME_OUT : QWZE_MSG_SYS) << name;
            EXPECT_EQ(o.ends, stall ? 0 : 1) << name;
            if (!stall) {
                EXPECT_LE(o.recvCalls, 4) << name;
            }
            EXPECT_GE(o.ms, stall ? 190 : 0) << name;
            EXPECT_LT(o.ms, stall ? 800 : 150) << name;
        }
    }
}

TEST_F(RpcReceive, ReplyInSevenBytePiecesIsGatheredWhole) {
    // More pieces than a bounded count of receives would take.  The time-out
    // is far above the pauses' sum, which a loaded machine can stretch.
    const std::string body = bodyOf(30000);
    const Outcome o =
        readReply({sendBytes(wireHeader(16, 1, static_cast<std::uint32_t>(body.size())) + body,
                             inPieces(7, 60))},
                  60000);
    ASSERT_EQ(o.rc, 0) << "qwzerrno " << o.err;
    EXPECT_EQ(o.body, body);
    std::printf("7-byte pieces: %d receives for %zu bytes\n", o.recvCalls, body.size() + 16);
}

// The time-out bounds the whole reply, not each piece: a peer that keeps
// sending a byte now and then cannot hold the call past it.
TEST_F(RpcReceive, TrickleCannotOutlastTheTimeOut) {
    const std::string body = bodyOf(400);
    const Outcome o =
        readReply({sendBytes(wireHeader(16, 1, static_cast<std::uint32_t>(body.size())) + body,
                             inPieces(1, 20000))},
                  300);
    EXPECT_EQ(o.rc, -1);
    EXPECT_EQ(o.err, QWZE_TIME_OUT);
    EXPECT_LT(o.ms, 900);
}

}  // namespace

namespace {

// The blocking exact receive of a plain socket gathers as many short reads
// as the length takes.
TEST(BlockingReceive, GathersSevenBytePieces) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    const std::string data = bodyOf(30000);
    std::thread writer([&] {
        for (std::size_t off = 0; off < data.size(); off += 7) {
            const std::size_t n = std::min<std::size_t>(7, data.size() - off);
            if (::send(sv[1], data.data() + off, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n))
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(60));
        }
        ::close(sv[1]);
    });
    std::string got(data.size(), '\0');
    EXPECT_EQ(b_recv_fix(sv[0], got.data(), static_cast<int>(got.size())),
              static_cast<int>(got.size()));
    writer.join();
    EXPECT_EQ(got, data);
    ::close(sv[0]);
}

}  // namespace
