// Fixed-length transfers: time-outs of the non-blocking readers, the I/O
// time-out setting, closed peers and broken pipes.
#include "baselib/comm/fixed_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/fakes/loopback_server.h"
#include "tests/fakes/recv_calls.h"
#include "winlib/qwz_errno.h"

namespace {

// The result is cut to whole milliseconds, so 399.9 ms reads as 399 and a lower bound checked
// against it is never met early. The steady clock keeps wall-clock changes out of the measurement.
long long fixedIoMsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 t)
        .count();
}

// A connected socket pair, the first end non-blocking when asked.
struct Pair {
    // -1 marks an end that is not open. A test that closes b itself must put -1 back, or the
    // destructor would close the same descriptor number a second time.
    int a = -1, b = -1;
    // When socketpair fails both ends stay -1, which is what the checks on p.a look for. Only a is
    // made non-blocking; b always blocks.
    explicit Pair(bool nonBlocking) {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) == 0) {
            a = sv[0];
            b = sv[1];
            if (nonBlocking)
                fcntl(a, F_SETFL, fcntl(a, F_GETFL) | O_NONBLOCK);
        }
    }
    ~Pair() {
        if (a >= 0)
            ::close(a);
        if (b >= 0)
            ::close(b);
    }
};

// The paced transfers run on a clock that moves only by the pauses they ask
// for, which are recorded.
long long transferTestMs = 0;
std::vector<int> transferTestPauses;
long long transferTestNow() {
    return transferTestMs;
}
// Moving the clock here is what lets a waiting reader reach its deadline: twenty pauses of 100 ms
// make 2000 ms pass without any real sleep.
void transferTestPause(int ms) {
    transferTestPauses.push_back(ms);
    transferTestMs += ms;
}
// Installs the fake clock for one scope. The destructor also runs when an ASSERT leaves the test
// early, so the fake functions do not stay installed after it.
struct TransferTestClock {
    TransferTestClock() {
        transferTestMs = 1000000;
        transferTestPauses.clear();
        setTransferClock_(transferTestNow, transferTestPause);
    }
    ~TransferTestClock() { setTransferClock_(nullptr, nullptr); }
};

TEST(FixedIo, NonBlockingReadTimesOutAfterTheIoTimeout) {
    setenv("ZQV_IO_TIMEOUT", "2", 1);
    ASSERT_EQ(getIoTimeout_(), 2000);
    Pair p(true);
    ASSERT_GE(p.a, 0);
    char buf[8];
    TransferTestClock clock;
    // Both readers must keep the same contract. The start time and the pause list are taken anew
    // for each, because the fake clock runs on from one reader to the next.
    for (auto reader : {nb_read_fix, nb_recv_fix}) {
        const long long start = transferTestMs;
        transferTestPauses.clear();
        errno = 0;
        EXPECT_EQ(reader(p.a, buf, sizeof buf), 0);
        const long long waited = transferTestMs - start;
        EXPECT_EQ(errno, 10060);
        EXPECT_GE(waited, 2000);
        // The wait may overshoot by some pauses, but 35 pauses of 100 ms would already be too
        // many.
        EXPECT_LT(waited, 3500);
        // Retried every twentieth of the time-out.
        ASSERT_FALSE(transferTestPauses.empty());
        for (int ms : transferTestPauses) EXPECT_EQ(ms, 100);
    }
    // Bytes already there are taken without a pause.
    ::write(p.b, "abcd", 4);
    transferTestPauses.clear();
    EXPECT_EQ(nb_read_fix(p.a, buf, 4), 4);
    EXPECT_TRUE(transferTestPauses.empty());
}

TEST(FixedIo, TimedReadGetsPiecesOrTimesOut) {
    Pair p(true);
    ASSERT_GE(p.a, 0);
    char buf[6] = {};
    // The gap between the two writes makes the reader meet an empty socket after three of its six
    // bytes. The thread uses p, so it must be joined before the pair goes away.
    std::thread writer([&] {
        ::write(p.b, "abc", 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::write(p.b, "def", 3);
    });
    EXPECT_EQ(nb_read_timeout(p.a, buf, 6, 2000), 6);
    writer.join();
    EXPECT_EQ(std::string(buf, 6), "abcdef");

    const auto start = std::chrono::steady_clock::now();
    // The six bytes are consumed and the writer has ended, so this call can only run out its 400
    // ms, here on the real clock.
    EXPECT_EQ(nb_read_timeout(p.a, buf, 1, 400), 0);
    EXPECT_EQ(errno, 10060);
    EXPECT_GE(fixedIoMsSince(start), 400);
    EXPECT_LT(fixedIoMsSince(start), 1500);
}

struct IoTimeoutCase {
    const char *text;  // null: unset
    int ms;
};

class IoTimeoutSetting : public ::testing::TestWithParam<IoTimeoutCase> {};

TEST_P(IoTimeoutSetting, GivesMilliseconds) {
    if (GetParam().text == nullptr)
        unsetenv("ZQV_IO_TIMEOUT");
    else
        setenv("ZQV_IO_TIMEOUT", GetParam().text, 1);
    EXPECT_EQ(getIoTimeout_(), GetParam().ms);
}

// Unset, zero, negative and non-numeric texts all fall back to 20000. So does "5s", so a number
// with a trailing unit is not read as 5; "7" counts as seconds and gives 7000.
INSTANTIATE_TEST_SUITE_P(FixedIo, IoTimeoutSetting,
                         ::testing::Values(IoTimeoutCase{nullptr, 20000}, IoTimeoutCase{"0", 20000},
                                           IoTimeoutCase{"-3", 20000}, IoTimeoutCase{"abc", 20000},
                                           IoTimeoutCase{"5s", 20000}, IoTimeoutCase{"7", 7000}));

TEST(FixedIo, PeerClosingHalfWayIsReset) {
    Pair p(false);
    ASSERT_GE(p.a, 0);
    ASSERT_EQ(::write(p.b, "half", 4), 4);
    ::close(p.b);
    p.b = -1;
    char buf[8];
    errno = 0;
    // Four of the eight bytes do arrive, yet the result is 0 and not 4: a partial transfer is
    // reported as a failure.
    EXPECT_EQ(b_recv_fix(p.a, buf, 8), 0);
    EXPECT_EQ(errno, 10054);
}

TEST(FixedIo, BlockingTransfersMoveEverything) {
    Pair p(false);
    ASSERT_GE(p.a, 0);
    const std::string data(100000, 'x');
    // The other end must be drained while the send is running, since a blocking send waits once
    // the socket buffer is full.
    std::thread reader([&] {
        std::string got(data.size(), '\0');
        EXPECT_EQ(b_recv_fix(p.b, got.data(), static_cast<int>(got.size())),
                  static_cast<int>(got.size()));
        EXPECT_EQ(got, data);
    });
    EXPECT_EQ(b_send_fix(p.a, data.data(), static_cast<int>(data.size())),
              static_cast<int>(data.size()));
    reader.join();
    // A length of zero returns 0 without needing a buffer or waiting for data.
    EXPECT_EQ(b_recv_fix(p.a, nullptr, 0), 0);
}

// Receives that fail without a reset each use up one call of the budget:
// 3000 calls, or 300000 for blocks of 3072001 bytes and more.
TEST(FixedIo, BlockingReceiveGivesUpAfterItsCalls) {
    // The peer never writes, so on this non-blocking end each receive fails at once and the whole
    // budget is used up without waiting.
    Pair p(true);
    ASSERT_GE(p.a, 0);
    std::vector<char> buf(3072001);
    for (const int n : {3072000, 3072001}) {
        fakes::RecvCalls calls;
        EXPECT_EQ(b_recv_fix(p.a, buf.data(), n), 0) << n;
        EXPECT_EQ(calls.calls(), n < 3072001 ? 3000 : 300000) << n;
    }
}

TEST(FixedIo, WriteToPipeWithoutReaderIsLostConnection) {
    // Without this the write to a pipe that has no reader would end the test process by signal
    // instead of failing with EPIPE.
    signal(SIGPIPE, SIG_IGN);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ::close(fds[0]);
    qwzerrno = 0;
    EXPECT_EQ(nb_write_fix(fds[1], "abc", 3), 0);
    EXPECT_EQ(errno, EPIPE);
    EXPECT_EQ(qwzerrno, QWZE_LOSTCON);
    ::close(fds[1]);
}

TEST(FixedIo, FileReadsAndWrites) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_EQ(b_write_fix(fds[1], "abc", 3), 3);
    char buf[8] = {};
    // Three bytes are returned for a request of eight while the write end is still open, so a
    // short read ends the call.
    EXPECT_EQ(b_read_fix(fds[0], buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "abc");
    ::close(fds[1]);
    EXPECT_EQ(b_read_fix(fds[0], buf, sizeof buf), 0);
    ::close(fds[0]);
    // End of file and a closed descriptor both give 0; the latter also sets errno to 10054.
    EXPECT_EQ(b_read_fix(fds[0], buf, sizeof buf), 0);
    EXPECT_EQ(errno, 10054);
}

TEST(FixedIo, WaitedReceive) {
    Pair p(true);
    ASSERT_GE(p.a, 0);
    char buf[4];
    qwzerrno = 0;
    EXPECT_EQ(nb_recv_timeout(p.a, buf, 4, 1), 0);
    EXPECT_EQ(qwzerrno, QWZE_TIME_OUT);
    ASSERT_EQ(::write(p.b, "wxyz", 4), 4);
    EXPECT_EQ(nb_recv_timeout(p.a, buf, 4, 1), 4);
    // The four bytes have been taken, so nothing is readable. Expiry is -1 here, whereas
    // nb_recv_timeout reports it as 0.
    EXPECT_EQ(waitReadableSec_(p.a, 1), -1);
    EXPECT_EQ(qwzerrno, QWZE_TIME_OUT);
    ::close(p.b);
    p.b = -1;
    EXPECT_EQ(nb_recv_timeout(p.a, buf, 4, 1), 0);
    EXPECT_EQ(errno, 10054);
}

TEST(FixedIo, SelectEventsArguments) {
    int mask = SELECT_READ;
    EXPECT_EQ(selectEvents_(-1, &mask, nullptr), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
    EXPECT_EQ(selectEvents_(0, nullptr, nullptr), -1);
    Pair p(true);
    // The mask carries the request in and the events that occurred out, so it is set again before
    // each use. A fresh pair has room to send but nothing to read, which leaves only SELECT_WRITE
    // and a count of 1.
    mask = SELECT_READ | SELECT_WRITE;
    timeval tv{0, 100000};
    EXPECT_EQ(selectEvents_(p.a, &mask, &tv), 1);
    EXPECT_EQ(mask, SELECT_WRITE);
}

TEST(FixedIo, TimedConnectToSilentListenerExpires) {
    fakes::SilentListener silent;
    ASSERT_TRUE(silent.ready());
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const sockaddr_in to = silent.address();
    qwzerrno = 0;
    EXPECT_EQ(connectTimed_(s, reinterpret_cast<const sockaddr *>(&to), sizeof to, 1), -1);
    EXPECT_EQ(qwzerrno, QWZE_TIME_OUT);
    ::close(s);
    EXPECT_EQ(connectTimed_(-1, reinterpret_cast<const sockaddr *>(&to), sizeof to, 1), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
}

TEST(FixedIo, SleepWithNothingToWait) {
    const auto start = std::chrono::steady_clock::now();
    sleepMs_(0);
    // A negative time returns at once like zero.
    sleepMs_(-5);
    EXPECT_LT(fixedIoMsSince(start), 50);
    sleepMs_(60);
    EXPECT_GE(fixedIoMsSince(start), 60);
}

}  // namespace
