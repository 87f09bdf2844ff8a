// Socket factories and privileged ports, listening sockets, the server-socket
// object and whole-message reads.
#include "baselib/comm/socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "baselib/comm/channel.h"
#include "baselib/conf/env_query.h"
#include "baselib/conf/params.h"
#include "baselib/runtime/log_class.h"
#include "baselib/xdr/header.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/loopback_server.h"
#include "tests/fakes/recv_calls.h"
#include "tests/fakes/still_clock.h"
#include "winlib/qwz_errno.h"

using namespace fakes;

namespace {

int socketLocalPort(int s) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    return a.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&a)->sin6_port)
                                   : ntohs(reinterpret_cast<sockaddr_in *>(&a)->sin_port);
}

struct PortCase {
    const char *auth;  // ZQV_AUTH, null: unset
    int options;
    bool privileged;
};

class CreateSockPorts : public ::testing::TestWithParam<PortCase> {};

TEST_P(CreateSockPorts, PrivilegedPortUnlessExternalAuthentication) {
    if (geteuid() != 0)
        GTEST_SKIP() << "privileged ports need root";
    const PortCase &c = GetParam();
    if (c.auth == nullptr)
        unsetenv("ZQV_AUTH");
    else
        setenv("ZQV_AUTH", c.auth, 1);
    const int a = CreateSock_(AF_INET, SOCK_STREAM, c.options);
    const int b = CreateSock_(AF_INET, SOCK_STREAM, c.options);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    if (c.privileged) {
        EXPECT_GE(socketLocalPort(a), PRIV_PORT_LOW);
        EXPECT_LE(socketLocalPort(a), PRIV_PORT_HIGH);
        // The search goes on downwards from the last port taken.
        EXPECT_LT(socketLocalPort(b), socketLocalPort(a));
        EXPECT_GE(socketLocalPort(b), PRIV_PORT_LOW);
    } else {
        EXPECT_GE(socketLocalPort(a), 1024);
        EXPECT_GE(socketLocalPort(b), 1024);
    }
    ::close(a);
    ::close(b);
}

INSTANTIATE_TEST_SUITE_P(Socket, CreateSockPorts,
                         ::testing::Values(PortCase{nullptr, 0, true}, PortCase{"xident", 0, false},
                                           PortCase{"xident", 2, true}));

// With every privileged port taken, each search gives up after its 512
// tries with the socket error.  The ports are taken in a child with a
// network of its own, so that nothing else on the host loses them; its exit
// code names the first failed check (99: no network of its own).
TEST(Socket, PrivilegedPortsAllTakenEndEverySearch) {
    if (geteuid() != 0)
        GTEST_SKIP() << "privileged ports need root";
    fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (unshare(CLONE_NEWNET) != 0)
            _exit(99);
        for (int port = PRIV_PORT_LOW; port <= PRIV_PORT_HIGH; ++port) {
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(port));
            if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
                _exit(10);
        }
        unsetenv("ZQV_AUTH");
        if (setBaseParam("ZQV_NON_PRIVILEGED_PORTS", "N") != 0 || chanTableInit_() != 0)
            _exit(11);
        LogCapture capture;
        logClassMask |= LC_COMM;
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        qwzerrno = 0;
        if (bindPrivPort(s, reinterpret_cast<sockaddr *>(&any), sizeof any) != -1 ||
            qwzerrno != QWZE_SOCK_SYS)
            _exit(1);
        if (!LogCapture::saw("bindPrivPort: privilege port between 512 and 1023 can not be used. "
                             "errno=10048 "))
            _exit(2);
        qwzerrno = 0;
        if (CreateSock_(AF_INET, SOCK_STREAM, 0) != -1 || qwzerrno != QWZE_SOCK_SYS)
            _exit(3);
        qwzerrno = 0;
        if (CreateSockXident_(AF_INET, SOCK_STREAM, 0) != -1 || qwzerrno != QWZE_SOCK_SYS)
            _exit(4);
        if (!LogCapture::saw("CreateSockXident_: went through all , "))
            _exit(5);
        qwzerrno = 0;
        if (chanClientSocketExt_(AF_INET, SOCK_STREAM, 0, 1) != -1 || qwzerrno != QWZE_SOCK_SYS)
            _exit(6);
        if (!LogCapture::saw("chanClientSocketExt_: Failed: all ports are in use"))
            _exit(7);
        qwzerrno = 0;
        if (chanClientSock(AF_INET, SOCK_STREAM, 1) != -1 || qwzerrno != QWZE_SOCK_SYS)
            _exit(8);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 99)
        GTEST_SKIP() << "no network namespace of its own";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Socket, BadFamiliesAreRefused) {
    struct {
        int (*call)();
        const char *name;
    } cases[] = {
        {[] { return CreateSock_(99, SOCK_STREAM, 0); }, "CreateSock_"},
        {[] { return CreateSockXident_(0, SOCK_STREAM, 0); }, "CreateSockXident_"},
        {[] { return TcpCreate_(0, 0, 0); }, "TcpCreate_ family 0"},
        {[] { return TcpCreate_(5, 1, 0); }, "TcpCreate_ family 5"},
        {[] { return createSock2PortRange(7, 0, 0); }, "createSock2PortRange"},
    };
    for (const auto &c : cases) {
        qwzerrno = 0;
        EXPECT_EQ(c.call(), -1) << c.name;
        EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS) << c.name;
    }
    EXPECT_EQ(bindPrivPort(0, nullptr, 16), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
}

TEST(Socket, XidentSocketWithNonPrivilegedPortsTakesAnyPort) {
    unsetenv("ZQV_NON_PRIVILEGED_PORTS");
    const int s = CreateSockXident_(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(s, 0);
    EXPECT_GE(socketLocalPort(s), 1024);
    ::close(s);
}

TEST(Socket, PortRangeListener) {
    // A busy one-port range fails; a free one listens on its port.
    const int busy = createSock2PortRange(AF_INET, 0, 0);
    ASSERT_GE(busy, 0);
    const int port = socketLocalPort(busy);
    EXPECT_EQ(createSock2PortRange(AF_INET, port, port), -1);
    ::close(busy);
    const int again = createSock2PortRange(AF_INET, port, port);
    ASSERT_GE(again, 0);
    EXPECT_EQ(socketLocalPort(again), port);
    ::close(again);

    const int top = createSock2PortRange(AF_INET, 65535, 65535);
    if (top >= 0) {
        EXPECT_EQ(socketLocalPort(top), 65535);
        ::close(top);
    }
}

TEST(Socket, TcpCreateListensOrMakesAPlainSocket) {
    const int plain = TcpCreate_(AF_INET, 0, 0);
    ASSERT_GE(plain, 0);
    EXPECT_EQ(socketLocalPort(plain), 0);
    ::close(plain);
    const int listener = TcpCreate_(AF_INET, 1, 0);
    ASSERT_GE(listener, 0);
    EXPECT_GT(socketLocalPort(listener), 0);
    int accepting = 0;
    socklen_t len = sizeof accepting;
    getsockopt(listener, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &len);
    EXPECT_EQ(accepting, 1);
    ::close(listener);
}

TEST(Socket, ServerSocketOnPortZeroReportsItsPort) {
    svrsock *server = svrsockCreate_(0, 0, nullptr, 7);
    ASSERT_NE(server, nullptr);
    EXPECT_GT(server->port, 0);
    EXPECT_EQ(server->port, socketLocalPort(server->sock));
    EXPECT_EQ(server->backlog, 1024);
    EXPECT_EQ(server->options, 7);

    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(server->port);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
    const int accepted = svrsockAccept_(server);
    EXPECT_GE(accepted, 0);
    ::close(accepted);
    ::close(client);
    svrsockDestroy_(server);
    EXPECT_EQ(svrsockAccept_(nullptr), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
}

struct MessageCase {
    const char *name;
    std::string bytes;
    int bodyLen;  // expected *bodyLen
    int error;    // qwzerrno when no body comes back
    std::string body;
};

void PrintTo(const MessageCase &c, std::ostream *os) {
    *os << c.name;
}

class WholeMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(WholeMessages, BodyOrError) {
    const MessageCase &c = GetParam();
    LoopbackServer server({{sendBytes(c.bytes)}});
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in to = server.address();
    ASSERT_EQ(::connect(s, reinterpret_cast<const sockaddr *>(&to), sizeof to), 0);
    int len = 12345;
    qwzerrno = -1;
    char *body = recvMsgBlock_(s, &len);
    EXPECT_EQ(len, c.bodyLen);
    if (c.body.empty()) {
        EXPECT_EQ(body, nullptr);
        EXPECT_EQ(qwzerrno, c.error);
    } else {
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(std::string(body, static_cast<std::size_t>(len)), c.body);
    }
    std::free(body);
    ::close(s);
}

INSTANTIATE_TEST_SUITE_P(
    Socket, WholeMessages,
    ::testing::Values(MessageCase{"Body", framedMessage(16, 9, "payload"), 7, 0, "payload"},
                      MessageCase{"NoBody", wireHeader(16, 9, 0), 0, QWZE_NO_ERR, ""},
                      MessageCase{"ShortHeader", "short", -1, QWZE_MSG_SYS, ""},
                      MessageCase{"ShortBody", wireHeader(16, 9, 10) + "abc", -1, QWZE_MSG_SYS, ""},
                      MessageCase{"LengthAboveCap", wireHeader(16, 9, 0x20000001u), -1,
                                  QWZE_PROTOCOL, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Sets the base receive time-out row (null: unset) for the test's life.
class RecvTimeoutSetting {
  public:
    explicit RecvTimeoutSetting(const char *value) { set(value); }
    ~RecvTimeoutSetting() { set(nullptr); }

  private:
    static void set(const char *value) {
        std::free(baseParams[BP_ZQV_API_RECVTIMEOUT].value);
        baseParams[BP_ZQV_API_RECVTIMEOUT].value = value != nullptr ? strdup(value) : nullptr;
    }
};

TEST(Socket, ReceiveTimeOutDefaultsToTwentySeconds) {
    const struct {
        const char *value;
        int seconds;
    } cases[] = {{nullptr, 20}, {"0", 20}, {"-5", 20}, {"soon", 20}, {"3", 3}, {"7s", 7}};
    for (const auto &c : cases) {
        RecvTimeoutSetting setting(c.value);
        EXPECT_EQ(sockRecvTimeout_(), c.seconds) << (c.value ? c.value : "unset");
    }
}

std::string socketBodyOf(std::size_t n) {
    std::string b(n, '\0');
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<char>('a' + i % 23);
    return b;
}

struct DeliveryCase {
    const char *name;
    Delivery how;
    std::size_t bodyBytes;
    int error;  // qwzerrno when no body comes back; 0: the body comes back whole
    int ends;   // receives that met the end of the stream
    double minSeconds;
    double maxSeconds;
    bool realClock;  // the deadline on the real clock, else on a standing one (the
                     // time waited is the time-outs that fired)
};

void PrintTo(const DeliveryCase &c, std::ostream *os) {
    *os << c.name;
}

// A message read from a plain socket as a real network delivers it, within
// the base receive time-out (1 s here): a stall ends the read at the
// time-out, a trickle cannot outlast it, a close ends it at once after the
// one receive that met the end, and small pieces are gathered whole.  Only
// the trickle needs the real clock; the others run on a standing one, so a
// loaded machine neither cuts the pieces short nor makes a stall wait.
class MessageDelivery : public ::testing::TestWithParam<DeliveryCase> {};

TEST_P(MessageDelivery, WholeBodyOrTheErrorInTime) {
    const DeliveryCase &c = GetParam();
    RecvTimeoutSetting setting("1");
    const std::string body = socketBodyOf(c.bodyBytes);
    LoopbackServer server({{sendBytes(framedMessage(16, 9, body), c.how)}});
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in to = server.address();
    ASSERT_EQ(::connect(s, reinterpret_cast<const sockaddr *>(&to), sizeof to), 0);
    int len = 12345;
    qwzerrno = -1;
    errno = 0;
    std::optional<StillClock> clock;
    if (!c.realClock)
        clock.emplace();
    const auto t0 = std::chrono::steady_clock::now();
    char *got = nullptr;
    int ends = 0;
    {
        RecvCalls counted;
        got = recvMsgBlock_(s, &len);
        ends = counted.ends();
    }
    const double seconds =
        clock ? clock->seconds()
              : std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const int err = errno;
    if (c.error == 0) {
        ASSERT_NE(got, nullptr) << "qwzerrno " << qwzerrno;
        EXPECT_EQ(std::string(got, static_cast<std::size_t>(len)), body);
    } else {
        EXPECT_EQ(got, nullptr);
        EXPECT_EQ(len, -1);
        EXPECT_EQ(qwzerrno, c.error);
        if (c.error == QWZE_MSG_SYS) {
            EXPECT_EQ(err, 10054);
        }
    }
    EXPECT_EQ(ends, c.ends);
    if (clock && c.error == QWZE_TIME_OUT) {
        // One wait, the whole receive time-out, ended it.
        EXPECT_EQ(clock->timeouts(), std::vector<int>{1000});
    }
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LT(seconds, c.maxSeconds);
    std::free(got);
    ::close(s);
}

INSTANTIATE_TEST_SUITE_P(
    Socket, MessageDelivery,
    ::testing::Values(
        DeliveryCase{"StallInsideTheHeader", stallAfter(10), 200, QWZE_TIME_OUT, 0, 0.9, 2.0,
                     false},
        DeliveryCase{"StallAfterTheHeader", stallAfter(16), 200, QWZE_TIME_OUT, 0, 0.9, 2.0, false},
        DeliveryCase{"StallInsideTheBody", stallAfter(66), 200, QWZE_TIME_OUT, 0, 0.9, 2.0, false},
        // A byte every 20 ms: each receive gets data in time, the whole
        // message would take 8 s.
        DeliveryCase{"TrickleSlowerThanTheTimeOut", inPieces(1, 20000), 400, QWZE_TIME_OUT, 0, 0.9,
                     2.0, true},
        DeliveryCase{"CloseAfterTheHeader", closeAfter(16), 200, QWZE_MSG_SYS, 1, 0, 0.5, false},
        DeliveryCase{"CloseInsideTheBody", closeAfter(66), 200, QWZE_MSG_SYS, 1, 0, 0.5, false},
        DeliveryCase{"SevenBytePieces", inPieces(7, 60), 3000, 0, 0, 0, 1.0, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Socket, ConnectHostTimed) {
    LoopbackServer server({{readBytes(1)}});
    timeval tv{2, 0};
    const int s = connectHostTimed_("127.0.0.1", server.port(), &tv);
    ASSERT_GE(s, 0);
    EXPECT_EQ(::send(s, "k", 1, 0), 1);
    ::close(s);
    EXPECT_TRUE(server.waitScripts(2000));

    SilentListener silent;
    ASSERT_TRUE(silent.ready());
    timeval shortWait{0, 300000};
    EXPECT_EQ(connectHostTimed_("127.0.0.1", ntohs(silent.address().sin_port), &shortWait), -1);
    EXPECT_EQ(qwzerrno, QWZE_TIME_OUT);
}

}  // namespace
