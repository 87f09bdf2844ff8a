// Waiting for any one of more than 64 handles.
#include "baselib/proc/wait_many.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tests/baselib/proc/proc_test_util.h"
#include "winlib/win_error.h"

namespace {

struct Events {
    std::vector<win::HANDLE> h;
    explicit Events(size_t n) : h(n) {
        for (auto &e : h) e = win::CreateEvent(1, 0, nullptr);
    }
    ~Events() {
        for (auto e : h) win::CloseHandle(e);
    }
};

struct SignalCase {
    win::DWORD count;
    std::vector<win::DWORD> signalled;
    std::vector<win::DWORD> allowed;  // any of these is a right answer
};

TEST(WaitMany, ReturnsTheIndexInTheWholeArray) {
    const SignalCase cases[] = {
        {3, {2}, {2}},
        {64, {63}, {63}},           // one plain wait
        {65, {64}, {64}},           // the only handle of the second group
        {130, {129}, {129}},        // last handle of the third group
        {200, {70}, {70}},          // inside a middle group
        {300, {5, 299}, {5, 299}},  // two groups at once: one of them
        {128, {127, 64}, {64}},     // the same group: its lowest index
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        int threadsBefore = threadCount();
        Events ev(c.count);
        for (auto i : c.signalled) win::SetEvent(ev.h[i]);
        win::DWORD r = WaitForMultipleObjects_(c.count, ev.h.data(), 5000);
        bool ok = false;
        for (auto a : c.allowed) ok = ok || r == win::WAIT_OBJECT_0 + a;
        EXPECT_TRUE(ok) << "result " << r;
        EXPECT_EQ(win::GetLastError(), 0u);
        // Every worker has returned; their threads are gone a moment later.
        EXPECT_TRUE(eventually([&] { return threadCount() == threadsBefore; }, 2000));
    }
}

TEST(WaitMany, TimeOutEndsEveryWorker) {
    for (win::DWORD count : {10u, 130u}) {
        SCOPED_TRACE(count);
        int threadsBefore = threadCount();
        Events ev(count);
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(WaitForMultipleObjects_(count, ev.h.data(), 80), win::WAIT_TIMEOUT);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - t0)
                      .count();
        EXPECT_GE(ms, 80);
        EXPECT_LT(ms, 5000);
        EXPECT_TRUE(eventually([&] { return threadCount() == threadsBefore; }, 2000));
    }
}

TEST(WaitMany, LateSignalWakesAWaitAboveTheLimit) {
    Events ev(150);
    win::HANDLE target = ev.h[140];
    std::thread setter([target] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        win::SetEvent(target);
    });
    EXPECT_EQ(WaitForMultipleObjects_(150, ev.h.data(), 5000), win::WAIT_OBJECT_0 + 140);
    setter.join();
}

TEST(WaitMany, BadHandleFailsTheWait) {
    Events ev(70);
    win::HANDLE broken = ev.h[66];
    ev.h[66] = nullptr;
    EXPECT_EQ(WaitForMultipleObjects_(70, ev.h.data(), 1000), win::WAIT_FAILED);
    EXPECT_NE(win::GetLastError(), 0u);
    ev.h[66] = broken;
}

}  // namespace
