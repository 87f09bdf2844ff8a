// Tests of the loopback socket pair.
#include "winlib/socket_pair.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "winlib/nt_log.h"

namespace {

std::vector<std::string> pairLogged;

void captureLog(int, const char *fmt, va_list) {
    pairLogged.emplace_back(fmt);
}

bool samePeer(int accepted, int connecting) {
    sockaddr_storage peer{}, local{};
    socklen_t a = sizeof(peer), b = sizeof(local);
    if (getpeername(accepted, reinterpret_cast<sockaddr *>(&peer), &a) != 0)
        return false;
    if (getsockname(connecting, reinterpret_cast<sockaddr *>(&local), &b) != 0)
        return false;
    return a == b && std::memcmp(&peer, &local, a) == 0;
}

// Reads what arrives within a bounded wait; -1 when nothing does.
ssize_t readBounded(int fd, char *buf, std::size_t size) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1)
        return -1;
    return read(fd, buf, size);
}

void expectConnected(int pair[2]) {
    EXPECT_TRUE(samePeer(pair[0], pair[1]));
    ASSERT_EQ(write(pair[1], "ping", 4), 4);
    char buf[8] = {};
    ASSERT_EQ(readBounded(pair[0], buf, sizeof(buf)), 4);
    EXPECT_STREQ(buf, "ping");
    ASSERT_EQ(write(pair[0], "pong!", 5), 5);
    ASSERT_EQ(readBounded(pair[1], buf, sizeof(buf)), 5);
    EXPECT_EQ(std::string(buf, 5), "pong!");
}

TEST(SocketPairTest, StreamPairIsConnectedBothWays) {
    int pair[2] = {-1, -1};
    ASSERT_EQ(nt::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    expectConnected(pair);
    close(pair[0]);
    close(pair[1]);
}

TEST(SocketPairTest, OtherTypesFailWithoutLogging) {
    ntSetLogWriter(captureLog);
    pairLogged.clear();
    int pair[2] = {-1, -1};
    EXPECT_EQ(nt::socketpair(AF_INET, SOCK_DGRAM, 0, pair), -1);
    EXPECT_EQ(pair[0], -1);
    EXPECT_TRUE(pairLogged.empty());
    ntSetLogWriter(nullptr);
}

// A stranger that reaches the listener before the pair connects.
int stranger = -1;

void connectStranger(const sockaddr *addr, socklen_t len, void *) {
    stranger = socket(addr->sa_family, SOCK_STREAM, 0);
    ASSERT_GE(stranger, 0);
    ASSERT_EQ(connect(stranger, addr, len), 0);
}

TEST(SocketPairTest, ForeignConnectionIsRefused) {
    setSocketPairListenHook(connectStranger, nullptr);
    int pair[2] = {-1, -1};
    ASSERT_EQ(nt::socketpair(AF_INET, SOCK_STREAM, 0, pair), 0);
    setSocketPairListenHook(nullptr, nullptr);
    ASSERT_GE(stranger, 0);
    expectConnected(pair);

    // The stranger's connection was closed: it reads the end of the stream.
    pollfd p{stranger, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    char c;
    EXPECT_LE(read(stranger, &c, 1), 0);
    close(stranger);
    close(pair[0]);
    close(pair[1]);
}

}  // namespace
