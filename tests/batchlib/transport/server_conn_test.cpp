// One exchange with a batch daemon: handshake answers, replies and kept
// connections, extra blocks, failures before and after the handshake,
// time-outs, follow-on packets and the reply reader of a plain socket.
#include "batchlib/transport/server_conn.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "baselib/comm/chan_queue.h"
#include "baselib/comm/channel.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/hostnames/host_cache_report.h"
#include "batchlib/transport/errors.h"
#include "tests/fakes/loopback_server.h"
#include "tests/fakes/qhb_test_fixture.h"
#include "tests/fakes/still_clock.h"

namespace {

using Clock = std::chrono::steady_clock;

double connSecondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

class ServerConnTest : public QhbTest {
  protected:
    std::uint16_t port() const { return htons(static_cast<std::uint16_t>(qhb->port())); }

    // callserver to the test daemon with a request of the opcode.
    int call(int opcode, int options, char **body, ZQVHeader *hdr, int *conn = nullptr,
             lenData *extra = nullptr) {
        req_ = qhbtest::encodeRequest(opcode);
        return callserver("localhost", port(), req_.data(), static_cast<int>(req_.size()), body,
                          hdr, 1, 1, conn, extra != nullptr ? 1 : 0, extra, options);
    }

    std::vector<char> req_;
};

TEST_F(ServerConnTest, ReplyBodyAndCodeComeBackAfterTheHandshake) {
    qhb->script(2, {fakes::replyWith(17, "payload!")});
    char *body = nullptr;
    ZQVHeader hdr{};
    EXPECT_EQ(call(2, 0, &body, &hdr), 8);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(std::string(body, 8), "payload!");
    EXPECT_EQ(hdr.opcode, 17);
    std::free(body);
    ASSERT_EQ(qhb->requests().size(), 1u);
    const fakes::QhbSeen seen = qhb->requests()[0];
    EXPECT_TRUE(seen.handshake);
    EXPECT_EQ(seen.hdr.opcode, 2);
    EXPECT_EQ(seen.body, std::string(req_.begin() + getHdrSize_(), req_.end()));
}

TEST_F(ServerConnTest, HandshakeRefusalsAndFailuresGiveMinusTwo) {
    struct Case {
        int handshake;  // the daemon's answer; -1 drops, -2 never answers
        int zjq;
        const char *text;
    };
    const Case cases[] = {
        {65, 65, "Connection refused by server"},
        {230, 230, nullptr},
        {-1, ZJQE_QWZ_LIB, nullptr},
        {-2, ZJQE_QWZ_LIB, nullptr},
    };
    // The handshake's wait runs on a standing clock: the silent daemon's
    // time-out fires once it holds the connection.
    fakes::StillClock still;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.handshake);
        qhb->scriptHandshake({c.handshake});
        char *body = nullptr;
        ZQVHeader hdr{};
        still.clear();
        EXPECT_EQ(call(2, 0, &body, &hdr), -2);
        EXPECT_LT(still.seconds(), 3.0);  // the connect time-out bounds the wait
        EXPECT_EQ(zjqerrno, c.zjq);
        EXPECT_EQ(body, nullptr);
        if (c.text != nullptr) {
            EXPECT_STREQ(zjq_errnoText(zjqerrno), c.text);
        }
    }
    EXPECT_EQ(qhb->count(2), 0);  // no request follows a failed handshake
}

TEST_F(ServerConnTest, FailedExchangeIsMinusOneAfterHandshakeMinusTwoWithout) {
    struct Case {
        int options;
        bool drop;  // drop the connection, else never answer
        int rc;
        int qwz;  // expected qwzerrno, -1 for any
    };
    const Case cases[] = {
        {0, true, -1, -1},
        {CALL_SERVER_NO_HANDSHAKE, true, -2, -1},
        {0, false, -1, QWZE_TIME_OUT},
        {CALL_SERVER_NO_HANDSHAKE, false, -2, QWZE_TIME_OUT},
    };
    // The receive runs on a standing clock: the time-out fires once the
    // daemon holds the connection.
    fakes::StillClock still;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        SCOPED_TRACE(c.drop);
        qhb->script(2, {c.drop ? fakes::dropConnection() : fakes::neverAnswer()});
        char *body = nullptr;
        ZQVHeader hdr{};
        int conn = 99;
        still.clear();
        EXPECT_EQ(call(2, c.options, &body, &hdr, &conn), c.rc);
        EXPECT_LT(still.seconds(), 3.0);  // the receive time-out is 1 s
        EXPECT_EQ(zjqerrno, ZJQE_QWZ_LIB);
        if (c.qwz >= 0) {
            EXPECT_EQ(qwzerrno, c.qwz);
        }
        EXPECT_EQ(conn, -1);  // closed, not handed back
    }
}

TEST_F(ServerConnTest, KeepOnFailHandsTheConnectionBackToWaitAgain) {
    // The reply comes after the receive time-out: the first call fails but
    // keeps the connection; a second call only waits on it.
    qhb->script(1, {fakes::replyWith(0, "late", 1500)});
    char *body = nullptr;
    ZQVHeader hdr{};
    int conn = -1;
    EXPECT_EQ(call(1, CALL_SERVER_NO_HANDSHAKE | CALL_SERVER_KEEP_ON_FAIL, &body, &hdr, &conn), -2);
    ASSERT_GE(conn, 0);
    const int rc =
        callserver("localhost", port(), nullptr, 0, &body, &hdr, 1, 2, &conn, 0, nullptr,
                   CALL_SERVER_NO_HANDSHAKE | CALL_SERVER_USE_SOCKET | CALL_SERVER_NO_SEND);
    EXPECT_EQ(rc, 4);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(std::string(body, 4), "late");
    std::free(body);
    closeServerConn(conn);
    EXPECT_EQ(qhb->count(1), 1);  // sent once
}

TEST_F(ServerConnTest, KeptConnectionDeliversFollowOnPacketsUntilTheEnd) {
    std::vector<fakes::QhbPacket> packets = {
        {0, "head", 0}, {0, "job1", 0x5}, {0, "job2", 0x10}, {0, "", 0}};
    qhb->script(2, {fakes::replyPackets(packets)});
    char *body = nullptr;
    ZQVHeader hdr{};
    int conn = -1;
    ASSERT_EQ(call(2, 0, &body, &hdr, &conn), 4);
    std::free(body);
    ASSERT_GE(conn, 0);

    struct Next {
        int rc;
        const char *body;
    };
    const Next next[] = {{0x5, "job1"}, {0x10, "job2"}};
    for (const Next &n : next) {
        EXPECT_EQ(readNextPacket(&body, 1, &hdr, conn), n.rc);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(std::string(body, hdr.length), n.body);
        std::free(body);
    }
    EXPECT_EQ(readNextPacket(&body, 1, &hdr, conn), -1);
    EXPECT_EQ(zjqerrno, ZJQE_EOF);
    EXPECT_EQ(body, nullptr);
    // The end packet closed the channel: its socket is gone.
    EXPECT_LT(chanGetSocket_(conn), 0);
}

TEST_F(ServerConnTest, FollowOnPacketErrors) {
    char *body = reinterpret_cast<char *>(1);
    ZQVHeader hdr{};
    EXPECT_EQ(readNextPacket(&body, 1, &hdr, -1), -1);
    EXPECT_EQ(zjqerrno, ZJQE_NOT_CONNECTED);
    EXPECT_EQ(body, nullptr);

    // A kept connection whose daemon says nothing more times out.
    qhb->script(2, {fakes::replyWith(0, "head")});
    int conn = -1;
    ASSERT_EQ(call(2, 0, &body, &hdr, &conn), 4);
    std::free(body);
    const auto t0 = Clock::now();
    EXPECT_EQ(readNextPacket(&body, 1, &hdr, conn), -1);
    EXPECT_LT(connSecondsSince(t0), 3.0);
    EXPECT_EQ(zjqerrno, ZJQE_QWZ_LIB);
    EXPECT_EQ(qwzerrno, QWZE_TIME_OUT);
    closeServerConn(conn);
}

TEST_F(ServerConnTest, ExtraBlockFollowsTheRequest) {
    qhb->expectExtra(5);
    char extraBytes[] = "extra-bytes";
    lenData extra{11, extraBytes};
    char *body = nullptr;
    ZQVHeader hdr{};
    EXPECT_EQ(call(5, 0, &body, &hdr, nullptr, &extra), 0);
    ASSERT_EQ(qhb->requests().size(), 1u);
    EXPECT_EQ(qhb->requests()[0].extra, "extra-bytes");
}

TEST_F(ServerConnTest, OptionsWithoutReplyOrHandshake) {
    char *body = nullptr;
    ZQVHeader hdr{};
    EXPECT_EQ(call(3, CALL_SERVER_NO_WAIT_REPLY | CALL_SERVER_NO_HANDSHAKE, &body, &hdr), 0);
    EXPECT_EQ(body, nullptr);
    for (int i = 0; i < 100 && qhb->count(3) == 0; ++i) usleep(10000);
    ASSERT_EQ(qhb->count(3), 1);
    EXPECT_FALSE(qhb->requests()[0].handshake);
    EXPECT_EQ(qhb->handshakes(), 0);

    EXPECT_EQ(call(3, CALL_SERVER_USE_SOCKET, &body, &hdr, nullptr), -2);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
}

TEST_F(ServerConnTest, ConnectFailures) {
    fakes::SilentListener silent;
    ASSERT_TRUE(silent.ready());
    struct Case {
        std::uint16_t port;
        int zjq;
    };
    const Case cases[] = {
        {htons(static_cast<std::uint16_t>(qhbtest::closedPort())), ZJQE_CONN_REFUSED},
        {silent.address().sin_port, ZJQE_CONN_TIMEOUT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zjq);
        const auto t0 = Clock::now();
        EXPECT_EQ(serv_connect("127.0.0.1", c.port, 1), -1);
        EXPECT_LT(connSecondsSince(t0), 3.0);
        EXPECT_EQ(zjqerrno, c.zjq);
        char *body = nullptr;
        ZQVHeader hdr{};
        req_ = qhbtest::encodeRequest(2);
        EXPECT_EQ(callserver("127.0.0.1", c.port, req_.data(), static_cast<int>(req_.size()), &body,
                             &hdr, 1, 1, nullptr, 0, nullptr, 0),
                  -2);
        EXPECT_EQ(zjqerrno, c.zjq);
    }
}

TEST_F(ServerConnTest, EnqueueOnlyQueuesRequestAndExtraBlockInOneBuffer) {
    char extraBytes[] = "xyz";
    lenData extra{3, extraBytes};
    char *body = nullptr;
    ZQVHeader hdr{};
    int conn = -1;
    ASSERT_EQ(call(2, CALL_SERVER_ENQUEUE_ONLY, &body, &hdr, &conn, &extra), 0);
    ASSERT_GE(conn, 0);
    channel *table = nullptr;
    ASSERT_EQ(chanGetTable_(&table), 0);
    chanBuf *queue = table[conn].send;
    ASSERT_NE(queue, nullptr);
    chanBuf *buf = queue->forw;
    ASSERT_NE(buf, queue);
    EXPECT_EQ(buf->forw, queue);  // one buffer
    std::string expect(req_.begin(), req_.end());
    expect += std::string("\0\0\0\3xyz", 7);
    ASSERT_EQ(buf->len, expect.size());
    EXPECT_EQ(std::string(buf->data, buf->len), expect);
    EXPECT_EQ(qhb->handshakes(), 1);
    closeServerConn(conn);
}

TEST_F(ServerConnTest, StaleCachedAddressIsRefreshedAndTriedOnce) {
    // The cache holds an address of this host where the daemon does not
    // listen; the fresh look-up gives 127.0.0.1, where it does.
    sockaddr_in stale{};
    stale.sin_family = AF_INET;
    stale.sin_addr.s_addr = htonl(0x7f000002);  // 127.0.0.2
    addrinfo entry{};
    entry.ai_family = AF_INET;
    entry.ai_addrlen = sizeof stale;
    entry.ai_addr = reinterpret_cast<sockaddr *>(&stale);
    char canon[] = "localhost";
    entry.ai_canonname = canon;
    ns_freeAddrinfo_(ns_setHostEntry_(&entry));
    addrinfo *cached = ns_getAddrinfoByName_("localhost");
    ASSERT_NE(cached, nullptr);
    const bool isStale =
        cached->ai_family == AF_INET &&
        reinterpret_cast<sockaddr_in *>(cached->ai_addr)->sin_addr.s_addr == stale.sin_addr.s_addr;
    ns_freeAddrinfo_(cached);
    if (!isStale)
        GTEST_SKIP() << "the host cache did not take the entry";

    const int chfd = serv_connect("localhost", port(), 1);
    ASSERT_GE(chfd, 0) << zjqerrno;
    closeServerConn(chfd);
    for (int i = 0; i < 100 && qhb->connections() == 0; ++i) usleep(10000);
    EXPECT_EQ(qhb->connections(), 1);
}

// getServerMsg over one end of a socket pair; the test writes the other.
class ServerMsgTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
    void TearDown() override {
        ::close(fds_[1]);
        // fds_[0] is closed by getServerMsg on failure; close it otherwise.
        if (open_)
            ::close(fds_[0]);
    }
    void write(const std::string &bytes) {
        ASSERT_EQ(::send(fds_[1], bytes.data(), bytes.size(), 0),
                  static_cast<ssize_t>(bytes.size()));
    }
    int fds_[2] = {-1, -1};
    bool open_ = true;
};

TEST_F(ServerMsgTest, ReadsHeaderAndBody) {
    write(fakes::qhbReplyBytes({12, "abcdef", 0}));
    ZQVHeader hdr{};
    char *body = nullptr;
    EXPECT_EQ(getServerMsg(fds_[0], &hdr, &body), 6);
    EXPECT_EQ(hdr.opcode, 12);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(std::string(body, 6), "abcdef");
    std::free(body);
}

TEST_F(ServerMsgTest, EmptyBodyIsReturnedAsIs) {
    write(fakes::qhbReplyBytes({3, "", 0}));
    ZQVHeader hdr{};
    char *body = nullptr;
    EXPECT_EQ(getServerMsg(fds_[0], &hdr, &body), 0);
    EXPECT_EQ(body, nullptr);
}

TEST_F(ServerMsgTest, OversizeBodyIsRefusedUnread) {
    // The header announces one byte more than the cap; no body follows, so
    // reading it would block: the refusal must come first.
    std::string h = fakes::qhbReplyBytes({0, "", 0});
    const std::uint32_t len = htonl(static_cast<std::uint32_t>(SERVER_MSG_MAX) + 1);
    std::memcpy(&h[8], &len, 4);
    write(h);
    ZQVHeader hdr{};
    char *body = nullptr;
    EXPECT_EQ(getServerMsg(fds_[0], &hdr, &body), -1);
    open_ = false;
    EXPECT_EQ(zjqerrno, ZJQE_PROTOCOL);
    EXPECT_EQ(body, nullptr);
}

TEST_F(ServerMsgTest, CapItselfIsAccepted) {
    std::string h = fakes::qhbReplyBytes({0, "", 0});
    const std::uint32_t len = htonl(static_cast<std::uint32_t>(SERVER_MSG_MAX));
    std::memcpy(&h[8], &len, 4);
    std::thread writer([&] {
        write(h);
        const std::string chunk(65536, 'x');
        for (int sent = 0; sent < SERVER_MSG_MAX; sent += 65536)
            ::send(fds_[1], chunk.data(), chunk.size(), 0);
    });
    ZQVHeader hdr{};
    char *body = nullptr;
    EXPECT_EQ(getServerMsg(fds_[0], &hdr, &body), SERVER_MSG_MAX);
    writer.join();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body[SERVER_MSG_MAX - 1], 'x');
    std::free(body);
}

TEST_F(ServerMsgTest, ShortBodyAndBrokenHeader) {
    write(fakes::qhbReplyBytes({0, "abcdef", 0}).substr(0, getHdrSize_() + 3));
    ::shutdown(fds_[1], SHUT_WR);
    ZQVHeader hdr{};
    char *body = nullptr;
    EXPECT_EQ(getServerMsg(fds_[0], &hdr, &body), -1);
    open_ = false;
    EXPECT_EQ(zjqerrno, ZJQE_SYS_CALL);
    EXPECT_EQ(body, nullptr);
}

TEST_F(ServerMsgTest, HeaderCutShort) {
    write(fakes::qhbReplyBytes({0, "", 0}).substr(0, 5));
    ::shutdown(fds_[1], SHUT_WR);
    ZQVHeader hdr{};
    char *body = nullptr;
    EXPECT_EQ(getServerMsg(fds_[0], &hdr, &body), -1);
    open_ = false;
    EXPECT_TRUE(zjqerrno == ZJQE_SYS_CALL || zjqerrno == ZJQE_XDR) << zjqerrno;
}

}  // namespace
