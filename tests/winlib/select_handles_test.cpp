// Tests of the select variant that also watches a handle through its watcher.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "winlib/select.h"
#include "winlib/socket_pair.h"
#include "winlib/win_error.h"

namespace {

// An idle socket to select on and a pipe whose read end is the watched handle.
class SelectHandlesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(nt::socketpair(AF_INET, SOCK_STREAM, 0, sock_), 0);
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        pipeWrite_ = p[1];
        handle_ = win::handleFromFd(p[0], win::HandleKind::Pipe);
        ASSERT_NE(handle_, nullptr);
    }
    void TearDown() override {
        ntSelectShutdown();
        win::CloseHandle(handle_);
        close(pipeWrite_);
        close(sock_[0]);
        close(sock_[1]);
    }
    int call(ntHandleSet *set, int timeoutMs) {
        win::fdZero(&read_);
        win::fdSet(sock_[0], &read_);
        timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        return ntSelectHandles(0, set, &read_, nullptr, nullptr, &tv);
    }
    int sock_[2] = {-1, -1};
    int pipeWrite_ = -1;
    win::HANDLE handle_ = nullptr;
    win::fd_set read_;
};

TEST_F(SelectHandlesTest, ReadyHandleAddsOneAndIdleHandleLeavesTheSet) {
    ntHandleSet set{1, {handle_}};
    EXPECT_EQ(call(&set, 50), 0);
    EXPECT_EQ(set.count, 0u);  // not ready: dropped from the set

    set = ntHandleSet{1, {handle_}};
    ASSERT_EQ(write(pipeWrite_, "k", 1), 1);
    EXPECT_EQ(call(&set, 50), 1);
    EXPECT_EQ(set.count, 1u);
    // A later call runs the watcher's next cycle.
    EXPECT_EQ(call(&set, 50), 1);

    ntHandleSet empty{0, {}};
    EXPECT_EQ(call(&empty, 50), 0);
}

int ignoreSignal(int) {
    return 0;
}

TEST_F(SelectHandlesTest, HandleBecomingReadyWakesTheSelect) {
    ASSERT_EQ(ntSelectAddHandler(14, ignoreSignal), 1);
    // The wake-up reaches the threads that have their pair already.
    ASSERT_NE(ntSelectGetThreadPair(), nullptr);
    ntHandleSet set{1, {handle_}};
    std::thread writer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        (void)!write(pipeWrite_, "k", 1);
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(call(&set, 10000), 1);
    EXPECT_EQ(errno, win::WSAEINTR);
    writer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(SelectHandlesTest, SelectFailureShutsTheWatcherDown) {
    ntHandleSet set{1, {handle_}};
    win::fd_set bad;
    win::fdZero(&bad);
    win::fdSet(-5, &bad);
    timeval tv{0, 10000};
    EXPECT_EQ(ntSelectHandles(0, &set, &bad, nullptr, nullptr, &tv), -1);
    // The next call starts a new watcher.
    ASSERT_EQ(write(pipeWrite_, "k", 1), 1);
    EXPECT_EQ(call(&set, 50), 1);
}

}  // namespace
