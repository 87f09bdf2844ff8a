// Channel table, connects with a time-out, request/reply exchanges and the
// source ports of client channels, against the loopback test server.
#include "baselib/comm/channel.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/comm/chan_queue.h"
#include "baselib/comm/chan_read_ahead.h"
#include "baselib/comm/socket.h"
#include "baselib/conf/env_query.h"
#include "baselib/hostnames/sock_addr.h"
#include "baselib/xdr/header.h"
#include "tests/baselib/comm/body_sum_message.h"
#include "tests/baselib/comm/checking_mode.h"
#include "tests/fakes/loopback_server.h"
#include "winlib/qwz_errno.h"

using namespace fakes;

namespace {

class ChannelTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(chanTableInit_(), 0); }
    void TearDown() override { chanCloseAll_(); }
};

int threadCount() {
    int n = 0;
    if (DIR *d = opendir("/proc/self/task")) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                ++n;
        closedir(d);
    }
    return n;
}

long long msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 t)
        .count();
}

channel &channelSlot(int chfd) {
    channel *table = nullptr;
    EXPECT_EQ(chanGetTable_(&table), 0);
    return table[chfd];
}

// A stream channel connected to the address (blocking mode).
int connectedChannel(const sockaddr_in &to) {
    const int chfd = chanClientSocketExt_(AF_INET, SOCK_STREAM, 0, 0);
    if (chfd < 0)
        return -1;
    if (chanConnectExt_(chfd, reinterpret_cast<const sockaddr *>(&to), 2000, 0) < 0)
        return -1;
    return chfd;
}

int localPort(int chfd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(static_cast<int>(chanGetSocket_(chfd)), reinterpret_cast<sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
}

// The connect waits asked for, in milliseconds; each ends as a time-out.
std::vector<int> connectWaits;
int recordConnectWait(int, int timeoutMs) {
    connectWaits.push_back(timeoutMs);
    return 0;
}

TEST_F(ChannelTest, ConnectToSilentPeerTimesOutWithoutLeavingAThread) {
    SilentListener silent;
    ASSERT_TRUE(silent.ready()) << "could not fill the listener's backlog";
    const sockaddr_in to = silent.address();
    const int threadsBefore = threadCount();
    // The whole time-out is waited for in one wait, and its end is the
    // time-out error; the channel stays open for another try.
    connectWaits.clear();
    setChanConnectWait_(recordConnectWait);
    const int chfd = chanClientSocketExt_(AF_INET, SOCK_STREAM, 0, 0);
    ASSERT_GE(chfd, 0);
    qwzerrno = 0;
    EXPECT_EQ(chanConnectExt_(chfd, reinterpret_cast<const sockaddr *>(&to), 1500, 0), -1);
    EXPECT_EQ(setChanConnectWait_(nullptr), &recordConnectWait);
    EXPECT_EQ(connectWaits, std::vector<int>{1500});
    EXPECT_EQ(qwzerrno, QWZE_TIME_OUT);
    EXPECT_EQ(channelSlot(chfd).state, CH_OPEN);
    EXPECT_GE(channelSlot(chfd).handle, 0);
    EXPECT_EQ(threadCount(), threadsBefore);
    EXPECT_EQ(chanClose_(chfd), 0);
    // The shipped wait really waits the time-out out.
    const int real = chanClientSocketExt_(AF_INET, SOCK_STREAM, 0, 0);
    ASSERT_GE(real, 0);
    const auto start = std::chrono::steady_clock::now();
    qwzerrno = 0;
    EXPECT_EQ(chanConnectExt_(real, reinterpret_cast<const sockaddr *>(&to), 150, 0), -1);
    EXPECT_GE(msSince(start), 145);
    EXPECT_EQ(qwzerrno, QWZE_TIME_OUT);
    EXPECT_EQ(channelSlot(real).state, CH_OPEN);
    EXPECT_EQ(threadCount(), threadsBefore);
    EXPECT_EQ(chanClose_(real), 0);
}

TEST_F(ChannelTest, ConnectRefusedIsConnectFailureWithRefusedCode) {
    std::uint16_t port;
    {
        LoopbackServer gone({}, 100);
        port = gone.port();
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    for (int timeout : {0, 1000}) {
        SCOPED_TRACE(timeout);
        const int chfd = chanClientSocketExt_(AF_INET, SOCK_STREAM, 0, 0);
        ASSERT_GE(chfd, 0);
        EXPECT_EQ(chanConnect_(chfd, &to, timeout), -1);
        EXPECT_EQ(qwzerrno, QWZE_CONN_SYS);
        if (timeout != 0) {
            EXPECT_EQ(errno, 10061);
        }
        EXPECT_EQ(channelSlot(chfd).state, CH_OPEN);
        EXPECT_EQ(chanClose_(chfd), 0);
    }
}

TEST_F(ChannelTest, ConnectNeedsAnOpenChannel) {
    LoopbackServer server(std::vector<std::vector<ServerStep>>(1));
    const sockaddr_in to = server.address();
    const int chfd = connectedChannel(to);
    ASSERT_GE(chfd, 0);
    EXPECT_EQ(chanConnectExt_(chfd, reinterpret_cast<const sockaddr *>(&to), 100, 0), -1);
    EXPECT_EQ(qwzerrno, QWZE_INTERNAL);
}

TEST_F(ChannelTest, RpcWithStrictHeaderTakesReplyLengthFromHeader) {
    commtest::CheckingMode strict("y");
    const std::string body = "reply body of 23 bytes.";
    std::vector<ServerStep> script = handshake(24, 300);
    script.push_back(readMessage(24));
    script.push_back(sendBytes(framedMessage(24, 301, body)));
    LoopbackServer server({script});
    const int chfd = connectedChannel(server.address());
    ASSERT_GE(chfd, 0);

    // The handshake: a header-only request and a header-only reply.
    std::string hello = wireHeader(24, 1, 0);
    chanBuf helloReq{};
    helloReq.data = hello.data();
    helloReq.len = static_cast<std::uint32_t>(hello.size());
    chanBuf helloReply{};
    ZQVHeader helloHdr{};
    ASSERT_EQ(chanRpc_(chfd, &helloReq, &helloReply, &helloHdr, 3000), 0);
    EXPECT_EQ(helloHdr.opcode, 300);
    EXPECT_EQ(helloReply.len, 0u);
    EXPECT_EQ(helloReply.data, nullptr);

    std::string request = wireHeader(24, 5, 4) + "ping";
    chanBuf req{};
    req.data = request.data();
    req.len = static_cast<std::uint32_t>(request.size());
    chanBuf reply{};
    ZQVHeader hdr{};
    ASSERT_EQ(chanRpc_(chfd, &req, &reply, &hdr, 3000), 0);
    EXPECT_EQ(hdr.opcode, 301);
    EXPECT_EQ(hdr.length, body.size());
    ASSERT_EQ(reply.len, body.size());
    ASSERT_NE(reply.data, nullptr);
    EXPECT_EQ(std::string(reply.data, reply.len), body);
    std::free(reply.data);

    ASSERT_TRUE(server.waitScripts(2000));
    EXPECT_EQ(server.received().at(0), hello + request);
}

TEST_F(ChannelTest, RpcSendsExtraBlockBehindItsLength) {
    LoopbackServer server({{readBytes(4 + 4 + 3)}});
    const int chfd = connectedChannel(server.address());
    ASSERT_GE(chfd, 0);
    std::string first = "abcd", extra = "xyz";
    chanBuf ext{};
    ext.data = extra.data();
    ext.len = 3;
    chanBuf req{};
    req.data = first.data();
    req.len = 4;
    req.forw = &ext;
    EXPECT_EQ(chanRpc_(chfd, &req, nullptr, nullptr, 0), 0);
    ASSERT_TRUE(server.waitScripts(2000));
    EXPECT_EQ(server.received().at(0), std::string("abcd\0\0\0\3xyz", 11));
}

struct RpcFailureCase {
    const char *name;
    std::vector<ServerStep> script;
    int timeoutMs;
    int result;
    int error;  // qwzerrno after a failure
    std::uint32_t replyLen;
};

void PrintTo(const RpcFailureCase &c, std::ostream *os) {
    *os << c.name;
}

class RpcReplies : public ChannelTest, public ::testing::WithParamInterface<RpcFailureCase> {};

TEST_P(RpcReplies, ResultAndErrorFollowTheReply) {
    const RpcFailureCase &c = GetParam();
    LoopbackServer server({c.script});
    const int chfd = connectedChannel(server.address());
    ASSERT_GE(chfd, 0);
    chanBuf reply{};
    reply.data = reinterpret_cast<char *>(&reply);  // must be replaced or cleared
    ZQVHeader hdr{};
    qwzerrno = 0;
    EXPECT_EQ(chanRpc_(chfd, nullptr, &reply, &hdr, c.timeoutMs), c.result);
    if (c.result < 0) {
        EXPECT_EQ(qwzerrno, c.error);
    } else {
        EXPECT_EQ(reply.len, c.replyLen);
    }
    if (c.result == 0 && c.replyLen == 0) {
        EXPECT_EQ(reply.data, nullptr);
    }
    if (reply.data != reinterpret_cast<char *>(&reply))
        std::free(reply.data);
}

INSTANTIATE_TEST_SUITE_P(
    Channel, RpcReplies,
    ::testing::Values(
        RpcFailureCase{
            "TenBytesThenClose", {sendBytes(std::string(10, 'h'))}, 2000, -1, QWZE_MSG_SYS, 0},
        RpcFailureCase{"BodyCutShort",
                       {sendBytes(wireHeader(16, 1, 100) + std::string(20, 'b'))},
                       2000,
                       -1,
                       QWZE_MSG_SYS,
                       0},
        RpcFailureCase{"HeaderOnly", {sendBytes(wireHeader(16, 1, 0))}, 2000, 0, 0, 0},
        RpcFailureCase{"BodyInPieces",
                       {sendBytes(wireHeader(16, 1, 6) + "ab"), pauseMs(50), sendBytes("cd"),
                        pauseMs(50), sendBytes("ef")},
                       2000,
                       0,
                       0,
                       6},
        RpcFailureCase{"LengthAboveCap",
                       {sendBytes(wireHeader(16, 1, 0x20000001u))},
                       2000,
                       -1,
                       QWZE_PROTOCOL,
                       0},
        RpcFailureCase{"BodySumHolds",
                       {sendBytes(commtest::bodySumMessage(false))},
                       2000,
                       0,
                       0,
                       commtest::BODY_SUM_BODY_LEN},
        RpcFailureCase{"BodySumBroken",
                       {sendBytes(commtest::bodySumMessage(true))},
                       2000,
                       -1,
                       QWZE_BAD_XDR,
                       0},
        RpcFailureCase{"SlowReply",
                       {pauseMs(1500), sendBytes(wireHeader(16, 1, 0))},
                       300,
                       -1,
                       QWZE_TIME_OUT,
                       0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChannelTest, ClosedSlotIsTakenByTheNextChannel) {
    int chans[5];
    for (int i = 0; i < 5; ++i) {
        chans[i] = chanClientSock(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(chans[i], i);
    }
    EXPECT_EQ(chanGetIndex_(), 5);
    EXPECT_EQ(chanClose_(2), 0);
    EXPECT_EQ(channelSlot(2).state, CH_FREE);
    EXPECT_EQ(chanClose_(2), -1);
    EXPECT_EQ(chanErrno, CHANE_BADHANDLE);
    EXPECT_EQ(chanClientSock(AF_INET, SOCK_DGRAM, 0), 2);
    EXPECT_EQ(channelSlot(2).type, CH_TYPE_UDP);
    EXPECT_EQ(chanClientSock(AF_INET, SOCK_STREAM, 0), 5);
    EXPECT_EQ(chanGetIndex_(), 6);
    EXPECT_EQ(chanClose_(-1), -1);
    EXPECT_EQ(qwzerrno, QWZE_INTERNAL);
    EXPECT_EQ(chanClose_(chanTableSize_()), -1);
}

// Slots that no channel took yet read as free wherever they lie, before
// and after the table is handed out whole; outside the table none is found.
TEST_F(ChannelTest, SlotsNeverTakenReadAsFree) {
    const int first = chanClientSock(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(first, 0);
    const int size = chanTableSize_();
    ASSERT_GT(size, first + 2);
    for (const int chfd : {size - 1, first + 1, size / 2}) {
        const channel *ch = chanSlot_(chfd);
        ASSERT_NE(ch, nullptr) << chfd;
        EXPECT_EQ(ch->handle, -1) << chfd;
        EXPECT_EQ(ch->state, CH_FREE) << chfd;
        EXPECT_EQ(ch->send, nullptr) << chfd;
        EXPECT_EQ(chanGetSocket_(chfd), -1) << chfd;
        EXPECT_EQ(chanClose_(chfd), -1) << chfd;
        EXPECT_EQ(chanErrno, CHANE_BADHANDLE) << chfd;
        EXPECT_EQ(chanSetReadAhead_(chfd, 1), -1) << chfd;
    }
    for (const int chfd : {-1, size}) EXPECT_EQ(chanSlot_(chfd), nullptr) << chfd;
    // The next channel still takes the slot after the last one used, and
    // the table handed out whole shows every other slot free.
    const int second = chanClientSock(AF_INET, SOCK_DGRAM, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(channelSlot(second).type, CH_TYPE_UDP);
    for (int i = second + 1; i < size; ++i) {
        ASSERT_EQ(channelSlot(i).handle, -1) << i;
        ASSERT_EQ(channelSlot(i).type, 0) << i;
    }
}

// The handle check, adopted sockets and the refusals of the creating calls.
TEST_F(ChannelTest, HandleChecksAndAdoptedSockets) {
    qwzerrno = 0;
    EXPECT_EQ(chanGetSocket_(chanTableSize_()), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_CHAN);
    qwzerrno = 0;
    EXPECT_EQ(chanCheckHandle_(-1), -1);
    EXPECT_EQ(qwzerrno, QWZE_INTERNAL);
    EXPECT_EQ(chanCheckHandle_(chanTableSize_() - 1), 0);  // free
    const int chfd = chanClientSock(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(chfd, 0);
    EXPECT_EQ(chanCheckHandle_(chfd), 0);
    // In use without a handle; a held slot passes all the same.
    channel &ch = channelSlot(chfd);
    const std::int64_t handle = ch.handle;
    ch.handle = -1;
    chanErrno = 0;
    EXPECT_EQ(chanCheckHandle_(chfd), -1);
    EXPECT_EQ(chanErrno, CHANE_BADHANDLE);
    ch.state = CH_HELD;
    EXPECT_EQ(chanCheckHandle_(chfd), 0);
    ch.state = CH_OPEN;
    ch.handle = handle;

    EXPECT_EQ(chanAdoptListener_(-1, SOCK_STREAM, 0), -1);
    const int dgram = chanAdoptListener_(::socket(AF_INET, SOCK_DGRAM, 0), SOCK_DGRAM, 1);
    ASSERT_GE(dgram, 0);
    EXPECT_EQ(channelSlot(dgram).type, CH_TYPE_UDP);
    EXPECT_EQ(channelSlot(dgram).state, CH_LISTENING);
    EXPECT_EQ(channelSlot(dgram).flag & CH_FLAG_IPV6, CH_FLAG_IPV6);
    const int stream = chanAdoptListener_(::socket(AF_INET, SOCK_STREAM, 0), SOCK_STREAM, 1);
    ASSERT_GE(stream, 0);
    EXPECT_EQ(channelSlot(stream).type, CH_TYPE_LISTEN);

    // A port taken by another listener cannot be bound.
    std::uint16_t port = 0;
    const int taken = listenLoopback(1, &port);
    ASSERT_GE(taken, 0);
    qwzerrno = 0;
    EXPECT_EQ(chanServSocket_(SOCK_STREAM, port, 5, 0), -2);
    EXPECT_EQ(qwzerrno, QWZE_SOCK_SYS);
    ::close(taken);
    chanErrno = 0;
    EXPECT_EQ(chanOpenExt_(nullptr, htons(port), 0), -1);
    EXPECT_EQ(chanErrno, CHANE_NOPEER);
}

// With every slot taken, the next channel is refused (chanOpen by its
// channel error) and the high-water mark stays at the table size.  The
// table is filled in a child, so the high-water mark of this process stays
// low; its exit code names the first failed check.
TEST_F(ChannelTest, FullTableRefusesTheNextChannel) {
    fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int sock = ::socket(AF_INET, SOCK_DGRAM, 0);
        const int size = chanTableSize_();
        for (int i = chanGetIndex_(); i < size; ++i)
            if (chanAdoptListener_(sock, SOCK_DGRAM, 0) < 0)
                _exit(10);
        qwzerrno = 0;
        if (chanAdoptListener_(sock, SOCK_DGRAM, 0) != -1 || qwzerrno != QWZE_NO_CHAN)
            _exit(11);
        qwzerrno = 0;
        if (chanClientSock(AF_INET, SOCK_STREAM, 0) != -1 || qwzerrno != QWZE_NO_CHAN)
            _exit(12);
        chanErrno = 0;
        if (chanOpen(htonl(INADDR_LOOPBACK), htons(9), 0) != -1 || chanErrno != CHANE_NOSLOT)
            _exit(13);
        _exit(chanGetIndex_() == size ? 0 : 14);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

int closeAllCalls = 0;
void countCloseAll() {
    ++closeAllCalls;
}

TEST_F(ChannelTest, CloseAllButOneLeavesTheLoadClientAlone) {
    closeAllCalls = 0;
    const ChanCloseAllListener old = setChanCloseAllListener(countCloseAll);
    const int a = chanClientSock(AF_INET, SOCK_STREAM, 0);
    const int keep = chanClientSock(AF_INET, SOCK_STREAM, 0);
    const int b = chanClientSock(AF_INET, SOCK_DGRAM, 0);
    chanCloseAllBut_(keep);
    EXPECT_EQ(closeAllCalls, 0);
    EXPECT_EQ(channelSlot(a).state, CH_FREE);
    EXPECT_EQ(channelSlot(b).state, CH_FREE);
    EXPECT_GE(channelSlot(keep).handle, 0);
    chanCloseAll_();
    EXPECT_EQ(closeAllCalls, 1);
    EXPECT_EQ(channelSlot(keep).state, CH_FREE);
    setChanCloseAllListener(old);
}

TEST_F(ChannelTest, CloseResetAndCleanIllChannels) {
    int chfd = chanClientSock(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(chfd, 0);
    EXPECT_EQ(chanCloseReset_(&chfd), 0);
    EXPECT_EQ(chfd, -1);
    EXPECT_EQ(chanCloseReset_(&chfd), 0);
    EXPECT_EQ(chanCloseReset_(nullptr), -1);

    // A listed handle frees the slot without closing the descriptor.
    const int keep = chanClientSock(AF_INET, SOCK_STREAM, 0);
    const int ill = chanClientSock(AF_INET, SOCK_STREAM, 0);
    const std::int64_t handle = chanGetSocket_(ill);
    clean_illchannels(&handle, 1, "test");
    EXPECT_EQ(channelSlot(ill).handle, -1);
    EXPECT_EQ(channelSlot(ill).state, CH_FREE);
    EXPECT_GE(channelSlot(keep).handle, 0);
    EXPECT_EQ(fcntl(static_cast<int>(handle), F_GETFD), FD_CLOEXEC) << "descriptor was closed";
    ::close(static_cast<int>(handle));
}

TEST_F(ChannelTest, HoldSavesAndRestoresState) {
    const int chfd = chanClientSock(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(chfd, 0);
    chanHold_(chfd);
    chanHold_(chfd);
    EXPECT_EQ(channelSlot(chfd).state, CH_HELD);
    chanUnhold_(chfd);
    EXPECT_EQ(channelSlot(chfd).state, CH_OPEN);
}

TEST_F(ChannelTest, PortRangeTexts) {
    struct {
        const char *text;
        int usable;
    } cases[] = {{"5000-5001", 1}, {"1024-1024", 1}, {"1023-2000", 0},
                 {"6000-5000", 0}, {"", 0},          {"abc", 0}};
    for (const auto &c : cases) EXPECT_EQ(checkPortRange_(c.text), c.usable) << c.text;
    EXPECT_EQ(checkPortRange_(nullptr), 0);
}

TEST_F(ChannelTest, UdpPortRangeAllInUse) {
    LoopbackServer unused({}, 100);
    // Two datagram sockets hold a two-port range, so a third channel fails.
    int held[2] = {-1, -1};
    std::uint16_t low = 0;
    for (std::uint16_t base = 40000; base < 60000 && low == 0; base += 7) {
        int a = ::socket(AF_INET, SOCK_DGRAM, 0), b = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(base);
        sockaddr_in sb = sa;
        sb.sin_port = htons(base + 1);
        if (::bind(a, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0 &&
            ::bind(b, reinterpret_cast<sockaddr *>(&sb), sizeof sb) == 0) {
            held[0] = a, held[1] = b, low = base;
        } else {
            ::close(a), ::close(b);
        }
    }
    ASSERT_NE(low, 0);
    const std::string range = std::to_string(low) + "-" + std::to_string(low + 1);
    setenv("ZQV_UDP_PORT_RANGE", range.c_str(), 1);
    chanSetUdpPortRange_(1);
    EXPECT_EQ(chanClientSocketExt_(AF_INET, SOCK_DGRAM, 0, 0), -1);
    EXPECT_EQ(qwzerrno, QWZE_SOCK_SYS);
    ::close(held[1]);
    const int chfd = chanClientSocketExt_(AF_INET, SOCK_DGRAM, 0, 0);
    ASSERT_GE(chfd, 0);
    EXPECT_EQ(localPort(chfd), low + 1);
    ::close(held[0]);
}

TEST_F(ChannelTest, DatagramsBetweenChannels) {
    const int server = chanServSocketExt_(2, 0, 0, 0);
    ASSERT_GE(server, 0);
    EXPECT_EQ(channelSlot(server).state, CH_LISTENING);
    EXPECT_EQ(channelSlot(server).type, CH_TYPE_UDP);
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    getsockname(static_cast<int>(chanGetSocket_(server)), reinterpret_cast<sockaddr *>(&bound),
                &len);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port =
        static_cast<std::uint16_t>(getSockAddrPort_(reinterpret_cast<sockaddr *>(&bound)));

    char buf[16] = {};
    sockaddr_storage from{};
    // Nothing waiting: a receive without waiting fails at once, a short wait
    // expires.
    EXPECT_EQ(chanRcvDgramExt_(server, buf, sizeof buf, reinterpret_cast<sockaddr *>(&from), -1),
              -1);
    EXPECT_EQ(qwzerrno, QWZE_MSG_SYS);
    EXPECT_EQ(chanRcvDgramExt_(server, buf, sizeof buf, reinterpret_cast<sockaddr *>(&from), 100),
              -1);
    EXPECT_EQ(qwzerrno, QWZE_TIME_OUT);

    const int client = chanClientSocketExt_(AF_INET, SOCK_DGRAM, 0, 0);
    ASSERT_GE(client, 0);
    ASSERT_EQ(chanSendDgramExt_(client, "hello", 5, reinterpret_cast<sockaddr *>(&to)), 0);
    ASSERT_EQ(chanRcvDgramExt_(server, buf, sizeof buf, reinterpret_cast<sockaddr *>(&from), 1000),
              0);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(reinterpret_cast<sockaddr_in *>(&from)->sin_port, htons(localPort(client)));

    const int stream = chanClientSock(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(chanSendDgram_(stream, "x", 1, &to), -1);
    EXPECT_EQ(qwzerrno, QWZE_INTERNAL);
}

TEST_F(ChannelTest, AcceptedConnectionIsQueuedAndConnected) {
    const int listener = chanServSocket_(SOCK_STREAM, 0, 5, CHAN_OPT_REUSEADDR);
    ASSERT_GE(listener, 0);
    EXPECT_EQ(channelSlot(listener).type, CH_TYPE_LISTEN);
    sockaddr_in to{};
    socklen_t len = sizeof to;
    getsockname(static_cast<int>(chanGetSocket_(listener)), reinterpret_cast<sockaddr *>(&to),
                &len);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int client = connectedChannel(to);
    ASSERT_GE(client, 0);
    sockaddr_storage peer{};
    const int accepted = chanAccept_(listener, reinterpret_cast<sockaddr *>(&peer));
    ASSERT_GE(accepted, 0);
    EXPECT_EQ(channelSlot(accepted).state, CH_CONNECTED);
    EXPECT_NE(channelSlot(accepted).send, nullptr);
    EXPECT_NE(channelSlot(accepted).recv, nullptr);
    EXPECT_EQ(reinterpret_cast<sockaddr_in *>(&peer)->sin_port, htons(localPort(client)));
    EXPECT_EQ(chanAccept_(client, nullptr), -1);
    EXPECT_EQ(qwzerrno, QWZE_INTERNAL);
}

struct SourcePortCase {
    const char *nonPrivileged;  // ZQV_NON_PRIVILEGED_PORTS, null: unset
    bool privileged;
};

void PrintTo(const SourcePortCase &c, std::ostream *os) {
    *os << (c.nonPrivileged ? c.nonPrivileged : "unset");
}

class ClientSourcePorts : public ChannelTest,
                          public ::testing::WithParamInterface<SourcePortCase> {};

TEST_P(ClientSourcePorts, PrivilegedOnlyWhenConfigured) {
    if (geteuid() != 0)
        GTEST_SKIP() << "privileged ports need root";
    ASSERT_EQ(setBaseParam("ZQV_NON_PRIVILEGED_PORTS", GetParam().nonPrivileged), 0);
    for (auto make :
         {+[] { return chanClientSocketExt_(AF_INET, SOCK_STREAM, 0, CHAN_OPT_PRIVPORT); },
          +[] { return chanClientSock(AF_INET, SOCK_STREAM, CHAN_OPT_PRIVPORT); }}) {
        const int chfd = make();
        ASSERT_GE(chfd, 0);
        const int port = localPort(chfd);
        if (GetParam().privileged) {
            EXPECT_GE(port, 512);
            EXPECT_LE(port, 1023);
        } else {
            EXPECT_GE(port, 1024);
        }
        EXPECT_EQ(chanClose_(chfd), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Channel, ClientSourcePorts,
                         ::testing::Values(SourcePortCase{nullptr, false},
                                           SourcePortCase{"y", false}, SourcePortCase{"N", true},
                                           SourcePortCase{"maybe", false}));

// Source ports of client channels seen by an ordinary user.  The checks run
// in a child that gives up root; its exit code names the first failed check.
TEST_F(ChannelTest, OrdinaryUserConnectsWithoutPrivilegedPort) {
    unsetenv("ZQV_NON_PRIVILEGED_PORTS");
    unsetenv("ZQV_AUTH");
    LoopbackServer server({{readBytes(1)}}, 10000);
    const sockaddr_in to = server.address();
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to switch to an ordinary user";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(10);
        // The main road: a client channel asking for a privileged port.
        const int chfd = chanClientSocketExt_(AF_INET, SOCK_STREAM, 0, CHAN_OPT_PRIVPORT);
        if (chfd < 0)
            _exit(11);
        if (chanConnectExt_(chfd, reinterpret_cast<const sockaddr *>(&to), 2000, 0) != 0)
            _exit(12);
        if (localPort(chfd) < 1024)
            _exit(13);
        if (chanSendAll_(chfd, "x", 1) != 1)
            _exit(14);
        // CreateSock_ still seeks a privileged port and cannot have one.
        qwzerrno = 0;
        if (CreateSock_(AF_INET, SOCK_STREAM, 0) != -1)
            _exit(15);
        if (qwzerrno != QWZE_SOCK_SYS || errno != 10013)
            _exit(16);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
