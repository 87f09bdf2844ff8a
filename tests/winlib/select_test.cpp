// Tests of the select emulation and its wake-ups.
#include "winlib/select.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "winlib/qwz_errno.h"
#include "winlib/socket_pair.h"
#include "winlib/win_error.h"

namespace {

// A connected pair whose ends the tests watch.
struct Sockets {
    int fd[2] = {-1, -1};
    Sockets() { EXPECT_EQ(nt::socketpair(AF_INET, SOCK_STREAM, 0, fd), 0); }
    ~Sockets() {
        close(fd[0]);
        close(fd[1]);
    }
};

win::fd_set setOf(int s) {
    win::fd_set set;
    win::fdZero(&set);
    win::fdSet(s, &set);
    return set;
}

timeval ms(int n) {
    return timeval{n / 1000, (n % 1000) * 1000};
}

std::atomic<int> calls{0};
std::atomic<int> lastSig{-1};
std::thread::id handlerThread;

int countingHandler(int sig) {
    calls++;
    lastSig = sig;
    handlerThread = std::this_thread::get_id();
    return 0;
}

// Asks to stop on its first call only.
int stopOnceHandler(int) {
    return calls++ == 0 ? 1 : 0;
}

TEST(SelectTest, SetHelpers) {
    win::fd_set set;
    win::fdZero(&set);
    for (int s : {5, 6, 7, 6}) win::fdSet(s, &set);
    EXPECT_EQ(set.fd_count, 3u);
    win::fdClr(5, &set);
    ASSERT_EQ(set.fd_count, 2u);
    EXPECT_EQ(set.fd_array[0], 6);
    EXPECT_EQ(set.fd_array[1], 7);
    EXPECT_FALSE(win::fdIsSet(5, &set));
    for (int s = 100; set.fd_count < win::WSA_FD_SETSIZE; ++s) win::fdSet(s, &set);
    win::fdSet(9999, &set);
    EXPECT_EQ(set.fd_count, win::WSA_FD_SETSIZE);
    EXPECT_FALSE(win::fdIsSet(9999, &set));
}

TEST(SelectTest, WithoutHandlersBehavesAsSelect) {
    Sockets s;
    qwzerrno = 0;
    win::fd_set r = setOf(s.fd[0]);
    timeval t = ms(30);
    EXPECT_EQ(ntSelect(0, &r, nullptr, nullptr, &t), 0);
    EXPECT_EQ(r.fd_count, 0u);

    ASSERT_EQ(write(s.fd[1], "x", 1), 1);
    r = setOf(s.fd[0]);
    win::fdSet(s.fd[1], &r);
    win::fd_set w = setOf(s.fd[1]);
    t = ms(1000);
    EXPECT_EQ(ntSelect(0, &r, &w, nullptr, &t), 2);
    ASSERT_EQ(r.fd_count, 1u);
    EXPECT_EQ(r.fd_array[0], s.fd[0]);
    EXPECT_EQ(w.fd_count, 1u);
    EXPECT_EQ(qwzerrno, 0);
}

// Past the few sockets a wait keeps in place, the list moves to the heap
// and every socket keeps its own events and result.
TEST(SelectTest, ManySocketsKeepTheirResults) {
    Sockets pairs[12];
    win::fd_set r, w;
    win::fdZero(&r);
    win::fdZero(&w);
    for (int i = 0; i < 12; i++) {
        win::fdSet(pairs[i].fd[0], &r);
        if (i % 3 == 0) {
            ASSERT_EQ(write(pairs[i].fd[1], "x", 1), 1);
        }
    }
    win::fdSet(pairs[11].fd[0], &w);
    timeval t = ms(1000);
    EXPECT_EQ(win::select(0, &r, &w, nullptr, &t), 5);
    ASSERT_EQ(r.fd_count, 4u);
    for (unsigned i = 0; i < r.fd_count; i++) EXPECT_EQ(r.fd_array[i], pairs[3 * i].fd[0]);
    ASSERT_EQ(w.fd_count, 1u);
    EXPECT_EQ(w.fd_array[0], pairs[11].fd[0]);
}

TEST(SelectTest, SelectFailuresSetErrnoAndCode) {
    int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    close(fd);
    win::fd_set r = setOf(fd);
    timeval t = ms(10);
    EXPECT_EQ(ntSelect(0, &r, nullptr, nullptr, &t), -1);
    EXPECT_EQ(qwzerrno, QWZE_SEL_SELECT);
    EXPECT_EQ(errno, win::WSAENOTSOCK);

    win::fd_set empty;
    win::fdZero(&empty);
    EXPECT_EQ(ntSelect(0, &empty, nullptr, nullptr, &t), -1);
    EXPECT_EQ(errno, win::WSAEINVAL);
}

TEST(SelectTest, WakeupInterruptsTheWaitingThread) {
    ASSERT_EQ(ntSelectAddHandler(14, countingHandler), 1);
    Sockets s;
    std::atomic<bool> havePair{false};
    int result = 99, err = 0, code = 0;
    win::fd_set r = setOf(s.fd[0]);
    std::thread::id waiter;
    std::thread t([&] {
        waiter = std::this_thread::get_id();
        ASSERT_NE(ntSelectGetThreadPair(), nullptr);
        havePair = true;
        timeval tv = ms(10000);
        result = ntSelect(0, &r, nullptr, nullptr, &tv);
        err = errno;
        code = qwzerrno;
    });
    while (!havePair) std::this_thread::yield();
    EXPECT_EQ(ntSelectWakeup(14), 1);
    t.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(err, win::WSAEINTR);
    EXPECT_EQ(code, QWZE_SEL_WAKEUP);
    EXPECT_EQ(r.fd_count, 0u);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(handlerThread, waiter);
}

TEST(SelectTest, PendingMessagesAreReadInOneCall) {
    ASSERT_EQ(ntSelectAddHandler(14, countingHandler), 1);
    ASSERT_EQ(ntSelectAddHandler(2, countingHandler), 1);
    ASSERT_NE(ntSelectGetThreadPair(), nullptr);
    ASSERT_EQ(ntSelectWakeup(14), 1);
    ASSERT_EQ(ntSelectWakeup(2), 1);
    ASSERT_EQ(ntSelectWakeup(7), 1);  // nobody handles 7
    Sockets s;
    ASSERT_EQ(write(s.fd[1], "x", 1), 1);
    win::fd_set r = setOf(s.fd[0]);
    timeval t = ms(2000);
    // The other ready socket is counted and kept.
    EXPECT_EQ(ntSelect(0, &r, nullptr, nullptr, &t), 1);
    EXPECT_EQ(errno, win::WSAEINTR);
    ASSERT_EQ(r.fd_count, 1u);
    EXPECT_EQ(r.fd_array[0], s.fd[0]);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(lastSig, 2);
}

TEST(SelectTest, HandlerThatAsksToStopFailsTheCall) {
    ASSERT_EQ(ntSelectAddHandler(14, stopOnceHandler), 1);
    ASSERT_NE(ntSelectGetThreadPair(), nullptr);
    ASSERT_EQ(ntSelectWakeup(14), 1);
    ASSERT_EQ(ntSelectWakeup(14), 1);
    Sockets s;
    win::fd_set r = setOf(s.fd[0]);
    timeval t = ms(2000);
    EXPECT_EQ(ntSelect(0, &r, nullptr, nullptr, &t), -1);
    EXPECT_EQ(qwzerrno, QWZE_SEL_HANDLER);
    EXPECT_EQ(calls, 1);
    // The second message waits for the next call.
    r = setOf(s.fd[0]);
    EXPECT_EQ(ntSelect(0, &r, nullptr, nullptr, &t), 0);
    EXPECT_EQ(qwzerrno, QWZE_SEL_WAKEUP);
    EXPECT_EQ(calls, 2);
}

TEST(SelectTest, HandlerTableHoldsTen) {
    for (int i = 0; i < NT_SELECT_MAX_HANDLERS; ++i)
        ASSERT_EQ(ntSelectAddHandler(20 + i, countingHandler), 1);
    qwzerrno = 0;
    EXPECT_EQ(ntSelectAddHandler(14, countingHandler), 0);
    EXPECT_EQ(qwzerrno, QWZE_SEL_FULL);
    ASSERT_NE(ntSelectGetThreadPair(), nullptr);
    ASSERT_EQ(ntSelectWakeup(29), 1);
    ASSERT_EQ(ntSelectWakeup(14), 1);
    Sockets s;
    win::fd_set r = setOf(s.fd[0]);
    timeval t = ms(2000);
    EXPECT_EQ(ntSelect(0, &r, nullptr, nullptr, &t), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lastSig, 29);
}

TEST(SelectTest, WakeupSocketGoesToTheFirstGivenSet) {
    ASSERT_EQ(ntSelectAddHandler(14, countingHandler), 1);
    Sockets s;
    win::fd_set w = setOf(s.fd[1]);
    timeval t = ms(1000);
    // Only a write set: the wake-up socket is watched there, is always
    // writable, and is taken out again with nothing to read.
    EXPECT_EQ(ntSelect(0, nullptr, &w, nullptr, &t), 1);
    EXPECT_EQ(qwzerrno, QWZE_SEL_WAKEUP);
    ASSERT_EQ(w.fd_count, 1u);
    EXPECT_EQ(w.fd_array[0], s.fd[1]);
    EXPECT_EQ(calls, 0);
}

TEST(SelectTest, NoSetForTheWakeupSocket) {
    ASSERT_EQ(ntSelectAddHandler(14, countingHandler), 1);
    errno = 5;
    timeval t = ms(10);
    EXPECT_EQ(ntSelect(0, nullptr, nullptr, nullptr, &t), -1);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(qwzerrno, QWZE_SEL_NOSOCK);
}

TEST(SelectTest, WakeupPurgesEndedThreadsAndReachesTheLiving) {
    ASSERT_EQ(ntSelectAddHandler(14, countingHandler), 1);
    win::SOCKET endedPair[2] = {-1, -1};
    std::thread ended([&] {
        win::SOCKET *p = ntSelectGetThreadPair();
        ASSERT_NE(p, nullptr);
        endedPair[0] = p[0];
        endedPair[1] = p[1];
    });
    ended.join();
    ASSERT_GE(endedPair[0], 0);

    Sockets s;
    std::atomic<bool> havePair{false};
    int result = 99;
    std::thread living([&] {
        ASSERT_NE(ntSelectGetThreadPair(), nullptr);
        havePair = true;
        win::fd_set r = setOf(s.fd[0]);
        timeval tv = ms(10000);
        result = ntSelect(0, &r, nullptr, nullptr, &tv);
    });
    while (!havePair) std::this_thread::yield();
    EXPECT_EQ(ntSelectWakeup(14), 1);
    living.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(calls, 1);
    // The ended thread's sockets were closed by the purge.
    EXPECT_EQ(fcntl(endedPair[0], F_GETFD), -1);
    EXPECT_EQ(fcntl(endedPair[1], F_GETFD), -1);
}

TEST(SelectTest, WakeupWithoutThreadPairsGoesToTheGlobalPair) {
    int status = 0;
    EXPECT_EQ(ntSelectWakeup(14), 0);  // no registration: no pair at all
    EXPECT_EQ(qwzerrno, QWZE_SEL_SEND);

    ASSERT_EQ(ntSelectAddHandler(14, countingHandler), 1);
    ASSERT_EQ(ntSelectWakeup(14), 1);
    EXPECT_EQ(ntSelectDrainGlobal(&status), 1);
    EXPECT_EQ(status, win::WSAEWOULDBLOCK);
    EXPECT_EQ(calls, 1);

    ntSelectCloseGlobalPair();
    EXPECT_EQ(ntSelectDrainGlobal(&status), -1);
    EXPECT_EQ(qwzerrno, QWZE_SEL_RECV);
}

}  // namespace
