// The remote-execution message layer: reference codes, requests, replies,
// acknowledgements, the reply-code table and the waiters.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>

#include "baselib/comm/socket.h"
#include "baselib/runtime/errors.h"
#include "tests/baselib/rexec/vxd_connection_fixture.h"
#include "tests/fakes/loopback_server.h"

namespace {

// A request without a body that the test daemon acknowledges (working
// directory) or leaves unanswered (environment, not acknowledged).
constexpr int VXD_MSG_ACKED_OP = 8;
constexpr int VXD_MSG_SILENT_OP = 14;

int vxdMsgSendBare(int sock, int opcode) {
    char buf[128];
    return vxdSendRequest(sock, opcode, nullptr, buf, sizeof buf, nullptr, nullptr, nullptr,
                          nullptr);
}

// Decoder of a two-int reply: the second int into the waiter's result.
int vxdMsgDecodePair(vxdWaiter *w) {
    if (vxdReplyToErrno(w->replyCode) != 0)
        return -1;
    if (w->bodyLen != 8)
        return -1;
    XDR x;
    xdrmem_create(&x, w->body, 8, XDR_DECODE);
    int a = 0, b = 0;
    const bool ok = xdr_int(&x, &a) && xdr_int(&x, &b);
    xdr_destroy(&x);
    if (!ok)
        return -1;
    *static_cast<int *>(w->result) = b;
    return 0;
}

int vxdMsgCountDone(vxdWaiter *, void *user) {
    ++*static_cast<int *>(user);
    return 7;
}

// ---- Reference codes ----

TEST_F(VxdClientTest, ReferenceCodesWrapFrom65534To10) {
    const int sock = connectAcked();
    ASSERT_GE(sock, 0) << qwzerrno;
    vxdSetRefCounter_(65533);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(vxdMsgSendBare(sock, VXD_MSG_SILENT_OP), 0);
    ASSERT_EQ(vxd->waitSeen(5), 5u);
    const auto seen = vxd->seen();
    const unsigned want[] = {65533, 65534, 10, 11};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(seen[1 + i].refcode, want[i]) << i;
    EXPECT_EQ(vxdCurrentRefCode(), 11);
    EXPECT_EQ(vxdPendingRefCode(vxdTestHost()), 11);
    EXPECT_EQ(vxdNewRefCode(-1), 12);
    EXPECT_EQ(vxdPendingRefCode(vxdTestHost()), 11);  // no socket, no host
}

// ---- Acknowledgements ----

TEST_F(VxdClientTest, AcknowledgementCodeAndVersionAreKept) {
    const int sock = connectAcked();
    ASSERT_GE(sock, 0) << qwzerrno;
    EXPECT_EQ(vxdLastAckVersion(), 34);
    struct Case {
        int code, version, rc, error;
    };
    const Case cases[] = {
        {0, 33, 0, 0},
        {38, 34, 0, 0},
        {5, 34, -1, QWZE_DENIED},
        {19, 33, -1, QWZE_VXD_ACCESS},
        {99, 34, -1, 10099},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        vxd->setAck(c.code, c.version);
        ASSERT_EQ(vxdMsgSendBare(sock, VXD_MSG_ACKED_OP), 0);
        EXPECT_EQ(ackReturnCode_(sock), c.rc);
        EXPECT_EQ(qwzerrno, c.error);
        EXPECT_EQ(vxdLastAckVersion(), c.version);
    }
}

TEST(VxdReplyCodes, EveryCodeMapsToItsErrorAndText) {
    struct Row {
        int reply;
        int error;
        const char *text;
    };
    const Row rows[] = {
        {0, 0, nullptr},
        {38, 0, nullptr},
        {2, 28, "VXD is serving too many connections"},
        {3, 29, "Bad user ID"},
        {4, 30, "Root user rejected"},
        {5, 31, "User permission denied"},
        {6, 33, "Protocol error with VXD"},
        {7, 34, "VXD callback fails; see VXD error log for more details"},
        {8, 35, "VXD malloc fails"},
        {9, 36, "Fatal error in VXD; check VXD error log for more details"},
        {10, 37, "VXD cannot alloc pty"},
        {11, 37, "VXD cannot alloc pty"},
        {12, 38, "VXD cannot allocate socketpair as stdin/stdout/stderr for task"},
        {13, 39, "VXD fork fails"},
        {15, 54, "No such directory"},
        {16, 43, "No such remote child"},
        {17, 44, "Permission denied"},
        {18, 52, "Incompatible versions of tty params"},
        {19, 55, "Directory may not be accessible"},
        {21, 57, "Request from a non-ZQV host rejected"},
        {23, 88, "Failed to get rusage"},
        {24, 91, "Failed to contact VXD parent"},
        {32, 103, "Requested label is not valid"},
        {33, 104, "Requested label is above your allowed range"},
        {34, 106, "Request label doesn't dominate current label"},
        {35, 105, "Request label rejected by /etc/rhost.conf"},
        {36, 92,
         "Failed to get user password. Use the qwzpasswd command to register user password"},
        {37, 87, "Failed to logon user"},
        {39, 69, "File operation failed"},
        {1, 10001, nullptr},
        {14, 10014, nullptr},
        {20, 10020, nullptr},
        {40, 10040, nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.reply);
        qwzerrno = -7;
        EXPECT_EQ(vxdReplyToErrno(r.reply), r.error);
        EXPECT_EQ(qwzerrno, r.error);
        if (r.text != nullptr) {
            EXPECT_NE(std::string(getLibErrMsg()).find(r.text), std::string::npos)
                << getLibErrMsg();
        }
    }
}

// ---- Waiters ----

TEST_F(VxdClientTest, EarlierAsynchronousReplyReachesItsWaiterDuringALaterAck) {
    const int sock = connectAcked();
    ASSERT_GE(sock, 0) << qwzerrno;
    vxd->setReq9Reply(1, 4242);
    vxd->holdReplies(9);
    // The acknowledged request lets the held reply out just before its ack.
    vxd->onRequest(VXD_MSG_ACKED_OP, [](fakes::VxdSession &s, const fakes::VxdSeen &) {
        s.daemon().releaseHeld();
        s.ack();
    });
    char buf[64];
    int pair[2] = {3, -1};
    ASSERT_EQ(vxdSendRequest(
                  sock, 9, pair, buf, sizeof buf,
                  [](XDR *xdrs, void *body, ZQVHeader *) -> bool_t {
                      int *p = static_cast<int *>(body);
                      return xdr_int(xdrs, &p[0]) && xdr_int(xdrs, &p[1]);
                  },
                  nullptr, nullptr, nullptr),
              0);
    int result = 0;
    int doneCalls = 0;
    vxdWaiter *w = vxdNewWaiter(3, vxdCurrentRefCode(), sock, &result, vxdMsgDecodePair,
                                vxdMsgCountDone, &doneCalls);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(vxdMsgSendBare(sock, VXD_MSG_ACKED_OP), 0);
    EXPECT_EQ(ackReturnCode_(sock), 0) << qwzerrno;
    EXPECT_EQ(w->received, 1u);
    EXPECT_EQ(w->replyCode, 0);
    EXPECT_EQ(result, 4242);
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(w->entry, nullptr);  // out of the list
    EXPECT_EQ(vxdWaitWaiter(w), 0);
    vxdFreeWaiter(w);
}

TEST_F(VxdClientTest, WaitWaiterReadsItsReplyAndRunsItsRoutines) {
    const int sock = connectAcked();
    ASSERT_GE(sock, 0) << qwzerrno;
    struct Case {
        int code;
        int want;  // the wait's result
        int result;
    };
    // Success: the done routine's result; a failing reply code: the decoder's.
    for (const Case c : {Case{0, 7, 99}, Case{17, -1, 0}}) {
        SCOPED_TRACE(c.code);
        vxd->setReq9Reply(0, 99, c.code);
        ASSERT_EQ(vxdMsgSendBare(sock, 9), 0);
        int result = 0, doneCalls = 0;
        vxdWaiter *w = vxdNewWaiter(1, vxdCurrentRefCode(), sock, &result, vxdMsgDecodePair,
                                    vxdMsgCountDone, &doneCalls);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(vxdWaitWaiter(w), c.want);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(doneCalls, 1);
        vxdFreeWaiter(w);
    }
}

TEST_F(VxdClientTest, ReplyWithoutAWaiterFailsTheRead) {
    const int sock = connectAcked();
    ASSERT_GE(sock, 0) << qwzerrno;
    vxd->onRequest(VXD_MSG_ACKED_OP, [](fakes::VxdSession &s, const fakes::VxdSeen &req) {
        s.reply(0, vxdBe32(1), 34, static_cast<int>(req.refcode) + 100);
        s.ack();
    });
    ASSERT_EQ(vxdMsgSendBare(sock, VXD_MSG_ACKED_OP), 0);
    EXPECT_EQ(ackReturnCode_(sock), -1);
    EXPECT_EQ(qwzerrno, QWZE_PROTOC_VXD);
}

TEST_F(VxdClientTest, ReplyBodyAboveTheCapIsRefusedAndTheConnectionDropped) {
    const int sock = connectAcked();
    ASSERT_GE(sock, 0) << qwzerrno;
    vxd->onRequest(9, [](fakes::VxdSession &s, const fakes::VxdSeen &req) {
        s.send(fakes::FakeVxd::encodeHeader(0, req.refcode, QWZ_MAX_MSG_BODY + 1) + "xxxx");
    });
    ASSERT_EQ(vxdMsgSendBare(sock, 9), 0);
    int result = 0;
    vxdWaiter *w =
        vxdNewWaiter(1, vxdCurrentRefCode(), sock, &result, vxdMsgDecodePair, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(vxdWaitWaiter(w), -1);
    EXPECT_EQ(qwzerrno, QWZE_MSG_SYS);
    EXPECT_EQ(vxdIsConnected(vxdTestHost()), 0);
    vxdFreeWaiter(w);
    ::close(sock);
}

TEST_F(VxdClientTest, FreeingAWaiterStillInTheListUnlinksIt) {
    vxdWaiter *a = vxdNewWaiter(1, 500, -1, nullptr, nullptr, nullptr, nullptr);
    vxdWaiter *b = vxdNewWaiter(2, 501, -1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    vxdFreeWaiter(a);
    ZQVHeader hdr{};
    hdr.refcode = 500;
    EXPECT_EQ(vxdDispatchReply(-1, &hdr), -1);
    EXPECT_EQ(qwzerrno, QWZE_PROTOC_VXD);
    hdr.refcode = 501;
    EXPECT_EQ(vxdDispatchReply(-1, &hdr), 0);
    EXPECT_EQ(b->received, 1u);
    vxdFreeWaiter(b);
}

// ---- Sending ----

TEST_F(VxdClientTest, RequestWithAListeningSocketTakesTheCallBack) {
    const int sock = connectAcked();
    ASSERT_GE(sock, 0) << qwzerrno;
    std::uint16_t port = 0;
    int listener = fakes::listenLoopback(4, &port);
    ASSERT_GE(listener, 0);
    std::thread caller([port] {
        const int c = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::send(c, "hi", 2, 0);
        ::close(c);
    });
    const int before = listener;
    char buf[64];
    timeval tv{5, 0};
    EXPECT_EQ(vxdSendRequest(sock, VXD_MSG_SILENT_OP, nullptr, buf, sizeof buf, nullptr, &listener,
                             &tv, nullptr),
              0);
    caller.join();
    EXPECT_NE(listener, before);
    char got[2] = {};
    EXPECT_EQ(::recv(listener, got, 2, MSG_WAITALL), 2);
    ::close(listener);

    // Nobody calls back: the wait ends with the time-out.
    listener = fakes::listenLoopback(4, &port);
    ASSERT_GE(listener, 0);
    timeval shortWait{0, 20000};
    EXPECT_EQ(vxdSendRequest(sock, VXD_MSG_SILENT_OP, nullptr, buf, sizeof buf, nullptr, &listener,
                             &shortWait, nullptr),
              -1);
    EXPECT_EQ(qwzerrno, QWZE_TIME_OUT);
    ::close(listener);
}

int vxdMsgShortWrite(std::intptr_t, const char *, int len) {
    return len - 1;
}
int vxdMsgFullWrite(std::intptr_t, const char *, int len) {
    return len;
}

TEST(VxdEncodeSend, EncodeAndSendFailuresAreTold) {
    char small[8];
    int body = 5;
    auto intBody = [](XDR *xdrs, void *b, ZQVHeader *) -> bool_t {
        return xdr_int(xdrs, static_cast<int *>(b));
    };
    EXPECT_EQ(vxdEncodeSend(0, 4, 0, &body, small, sizeof small, intBody, vxdMsgFullWrite, nullptr),
              -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_XDR);
    char buf[128];
    EXPECT_EQ(vxdEncodeSend(0, 4, 0, &body, buf, sizeof buf, intBody, vxdMsgShortWrite, nullptr),
              -2);
    EXPECT_EQ(qwzerrno, QWZE_MSG_SYS);
}

TEST(VxdRecvReply, ReadsTheHeaderAndDecodesTheBody) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    const std::string msg =
        fakes::FakeVxd::encodeHeader(23, 77, 8) + vxdBe32(5) + vxdBe32(0xFFFFFFFE);
    ASSERT_EQ(::send(sv[1], msg.data(), msg.size(), 0), static_cast<ssize_t>(msg.size()));
    char buf[64];
    ZQVHeader hdr{};
    int pair[2] = {0, 0};
    auto pairBody = [](XDR *xdrs, void *b, ZQVHeader *) -> bool_t {
        int *p = static_cast<int *>(b);
        return xdr_int(xdrs, &p[0]) && xdr_int(xdrs, &p[1]);
    };
    EXPECT_EQ(vxdRecvReply(sv[0], buf, sizeof buf, &hdr, pair, pairBody, vxdReadExact_), 0);
    EXPECT_EQ(hdr.opcode, 23);
    EXPECT_EQ(hdr.refcode, 77);
    EXPECT_EQ(pair[0], 5);
    EXPECT_EQ(pair[1], -2);
    // A header cut short.
    ASSERT_EQ(::send(sv[1], msg.data(), 10, 0), 10);
    ::shutdown(sv[1], SHUT_WR);
    EXPECT_EQ(vxdRecvReply(sv[0], buf, sizeof buf, &hdr, pair, pairBody, vxdReadExact_), -2);
    ::close(sv[0]);
    ::close(sv[1]);
}

}  // namespace
