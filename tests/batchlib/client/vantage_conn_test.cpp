// The analytics-service settings: the function words, the server list, the
// connection to the first server that answers, the plain-socket connect and
// the length-prefixed write.
#include "batchlib/client/vantage_conn.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "baselib/comm/channel.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/batch_params.h"
#include "tests/fakes/closed_port.h"
#include "winlib/qwz_errno.h"

namespace {

void setBatchParam(int row, const char *value) {
    std::free(batchParams[row].value);
    batchParams[row].value = value ? strdup(value) : nullptr;
}

// A listening socket on 127.0.0.1 with a free port.
struct Listener {
    int fd = -1;
    int port = 0;
    explicit Listener(int backlog = 8) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr *>(&a), len) == 0 && ::listen(fd, backlog) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
};

using fakes::closedPort;

struct ServerRow {
    std::string host;
    int port;
    std::string text;
};

std::vector<ServerRow> rowsOf(linkedList *list) {
    std::vector<ServerRow> rows;
    for (listEntry *e = list->forw; e != reinterpret_cast<listEntry *>(list); e = e->forw) {
        auto *s = reinterpret_cast<vantageInfo *>(e);
        rows.push_back({s->host, s->port, s->serverText});
    }
    return rows;
}

class VantageConnTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(chanTableInit_(), 0); }
    void TearDown() override {
        setBatchParam(BT_ZQV_QUERY_VTG_FUNCTIONS, nullptr);
        setBatchParam(BT_ZQV_QUERY_VTG_SERVERS, nullptr);
    }
};

TEST_F(VantageConnTest, FunctionWordsMatchWholeWordsWithoutCase) {
    struct Case {
        const char *setting;
        const char *word;
        int expected;
    } cases[] = {
        {nullptr, "energy", 0},      {"all energy", "ENERGY", 1}, {"all  energy ", "all", 1},
        {"hvfsio", "energy", 0},     {"energyx", "energy", 0},    {"energy", "energyx", 0},
        {"\tHvfsIO\t", "hvfsio", 1}, {"", "energy", 0},
    };
    for (const Case &c : cases) {
        setBatchParam(BT_ZQV_QUERY_VTG_FUNCTIONS, c.setting);
        EXPECT_EQ(hasQueryVtgFunction(c.word), c.expected)
            << (c.setting ? c.setting : "(unset)") << " / " << c.word;
    }
}

TEST_F(VantageConnTest, ServerListWords) {
    const std::string longHost(1025, 'h');
    const std::string maxHost(1024, 'm');
    struct Case {
        std::string text;
        std::vector<ServerRow> rows;
    } cases[] = {
        {"https://h1:8443/x", {{"h1", 8443, "https://h1:8443/x"}}},
        {"nohost 127.0.0.1:7001", {{"127.0.0.1", 7001, "127.0.0.1:7001"}}},
        {"a:12abc  b:13", {{"a", 12, "a:12abc"}, {"b", 13, "b:13"}}},
        {"xhttps://h2:9/p", {{"h2", 9, "https://h2:9/p"}}},
        {longHost + ":1 " + maxHost + ":2", {{maxHost, 2, maxHost + ":2"}}},
        {"", {}},
        {"   ", {}},
        {"h:", {{"h", 0, "h:"}}},
    };
    for (const Case &c : cases) {
        linkedList *list = parseVantageServers(c.text.c_str());
        ASSERT_NE(list, nullptr) << c.text;
        std::vector<ServerRow> got = rowsOf(list);
        ASSERT_EQ(got.size(), c.rows.size()) << c.text;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].host, c.rows[i].host) << c.text;
            EXPECT_EQ(got[i].port, c.rows[i].port) << c.text;
            EXPECT_EQ(got[i].text, c.rows[i].text) << c.text;
        }
        EXPECT_EQ(list->numEnts, static_cast<int>(c.rows.size()));
        EXPECT_STREQ(list->name, "vantageInfo");
        listDestroy(list, nullptr);
    }
    EXPECT_EQ(parseVantageServers(nullptr), nullptr);
}

TEST_F(VantageConnTest, ConnectsToTheFirstServerThatAnswers) {
    Listener server;
    ASSERT_GT(server.port, 0);
    const std::string list = "nohost 127.0.0.1:" + std::to_string(server.port);
    setBatchParam(BT_ZQV_QUERY_VTG_SERVERS, list.c_str());
    char host[1025] = "", url[4096] = "";
    int port = 0;
    int chfd = connectVantageServer(host, &port, url);
    ASSERT_GE(chfd, 0);
    EXPECT_STREQ(host, "127.0.0.1");
    EXPECT_EQ(port, server.port);
    EXPECT_EQ(std::string(url), "127.0.0.1:" + std::to_string(server.port));
    chanClose_(chfd);
}

TEST_F(VantageConnTest, CompleteFailureLeavesTheLastEntryTried) {
    const int dead = closedPort();
    const std::string list = "127.0.0.1:" + std::to_string(dead) + " https://nohost:8443/x";
    setBatchParam(BT_ZQV_QUERY_VTG_SERVERS, list.c_str());
    char host[1025] = "", url[4096] = "";
    int port = 0;
    EXPECT_EQ(connectVantageServer(host, &port, url), -1);
    EXPECT_STREQ(host, "nohost");
    EXPECT_EQ(port, 8443);
    EXPECT_STREQ(url, "https://nohost:8443/x");

    for (const char *setting : {static_cast<const char *>(nullptr), "", "noport"}) {
        setBatchParam(BT_ZQV_QUERY_VTG_SERVERS, setting);
        EXPECT_EQ(connectVantageServer(host, &port, url), -1);
    }
}

// A server whose accept queue is full drops the connect's first SYN; the
// retry about a second later gets through once a slot is freed.  Connecting
// must wait for it rather than give up after a few milliseconds.
TEST_F(VantageConnTest, ConnectWaitsSecondsNotMilliseconds) {
    Listener server(0);
    ASSERT_GT(server.port, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(server.port));
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
        fillers.push_back(s);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::atomic<bool> done{false};
    std::thread drain([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int i = 0; i < 200 && !done; ++i) {
            int c = ::accept4(server.fd, nullptr, nullptr, SOCK_NONBLOCK);
            if (c >= 0)
                ::close(c);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    int chfd = connectChannelTo("127.0.0.1", server.port);
    const auto took = std::chrono::steady_clock::now() - start;
    done = true;
    drain.join();
    EXPECT_GE(chfd, 0);
    EXPECT_LT(took, std::chrono::seconds(9));
    if (chfd >= 0)
        chanClose_(chfd);
    for (int s : fillers) ::close(s);
}

TEST_F(VantageConnTest, PlainSocketConnect) {
    Listener server;
    int sock = connectSocketTo("127.0.0.1", server.port);
    ASSERT_GE(sock, 0);
    ::close(sock);

    qwzerrno = 0;
    EXPECT_EQ(connectSocketTo("nohost.invalid", 80), -1);
    EXPECT_EQ(qwzerrno, 46);

    qwzerrno = 0;
    EXPECT_EQ(connectSocketTo("127.0.0.1", closedPort()), -1);
    EXPECT_EQ(qwzerrno, 70);
}

TEST_F(VantageConnTest, LengthPrefixedWrite) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    char data[] = "hello";
    lenPrefixedBuf buf{5, data};
    ASSERT_EQ(writeLenPrefixed(sv[0], &buf), 0);
    char got[9] = {};
    ASSERT_EQ(::recv(sv[1], got, sizeof got, MSG_WAITALL), 9);
    EXPECT_EQ(std::string(got, 9), std::string("\0\0\0\5hello", 9));

    // A peer that is gone makes the write short.
    std::signal(SIGPIPE, SIG_IGN);
    ::close(sv[1]);
    zjqerrno = 0;
    EXPECT_EQ(writeLenPrefixed(sv[0], &buf), -1);
    EXPECT_EQ(zjqerrno, ZJQE_SYS_CALL);
    ::close(sv[0]);
}

}  // namespace
