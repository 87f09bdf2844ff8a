// Process table, manager thread, child-exit handlers and collecting children.
#include "baselib/proc/proc_table.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <future>
#include <vector>

#include "baselib/proc/nt_lib.h"
#include "baselib/proc/proc_start.h"
#include "baselib/runtime/units.h"
#include "tests/baselib/proc/proc_test_util.h"

namespace {

class ProcTable : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(initNtLib_(), 0); }
};

// procWaitChld_ in another thread, given up after the limit (the test then
// fails instead of hanging).
int boundedWait(int pid, int *status, int options = 0, int limitMs = 10000) {
    auto f = std::async(std::launch::async,
                        [=] { return procWaitChld_(pid, status, nullptr, options); });
    if (f.wait_for(std::chrono::milliseconds(limitMs)) != std::future_status::ready) {
        ADD_FAILURE() << "procWaitChld_ did not return";
        std::abort();
    }
    return f.get();
}

TEST_F(ProcTable, AnyChildWithoutChildrenFailsAtOnce) {
    int status = 0;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(boundedWait(0, &status), -1);
    EXPECT_EQ(status, PROC_WAIT_NOCHILD);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(boundedWait(12345, &status), -1);  // never registered
    EXPECT_EQ(status, PROC_WAIT_NOCHILD);
}

TEST_F(ProcTable, StatusWordsOfEndedChildren) {
    struct Case {
        const char *script;
        int status;
    };
    const Case cases[] = {
        {"exit 0", 0},
        {"exit 3", 0x300},
        {"exit 255", 0xff00},
        {"kill -KILL $$", PROC_KILLED_STATUS},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        int pid = startShell(c.script);
        ASSERT_GT(pid, 0);
        int status = -1;
        zqvRusage ru;
        EXPECT_EQ(procWaitChld_(pid, &status, &ru, 0), pid);
        EXPECT_EQ(status, c.status);
        EXPECT_GE(ru.utime, 0);
        EXPECT_GE(ru.stime, 0);
        EXPECT_GT(ru.maxrss, 0);
        EXPECT_EQ(ru.ixrss, -1);                   // not available
        EXPECT_EQ(boundedWait(pid, &status), -1);  // collected once
        EXPECT_EQ(status, PROC_WAIT_NOCHILD);
    }
    // The process layer's own kill.
    int pid = startShell("exec sleep 30");
    killSimpleProcess_(pid);
    int status = 0;
    EXPECT_EQ(boundedWait(pid, &status), pid);
    EXPECT_EQ(status, 0x100);
}

TEST_F(ProcTable, NoHangWithRunningChildAndAnyChildCollection) {
    procTabEnt rec{};
    int pid = startShell("exec sleep 30", 0, &rec);
    ASSERT_GT(pid, 0);
    int status = 0;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(procWaitChld_(pid, &status, nullptr, PROC_WNOHANG), -1);
    EXPECT_EQ(status, PROC_WAIT_NOTYET);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(procWaitChld_(0, &status, nullptr, PROC_WNOHANG), -1);
    EXPECT_EQ(status, PROC_WAIT_NOTYET);
    kill(pid, SIGKILL);
    EXPECT_EQ(boundedWait(0, &status), pid);
    EXPECT_EQ(status, PROC_KILLED_STATUS);
    EXPECT_EQ(boundedWait(0, &status), -1);
    EXPECT_EQ(status, PROC_WAIT_NOCHILD);
}

std::atomic<int> firstCalls{0}, secondCalls{0}, lastSig{0};
void firstHandler(int sig) {
    lastSig = sig;
    ++firstCalls;
}
void secondHandler(int sig) {
    lastSig = sig;
    ++secondCalls;
}

TEST_F(ProcTable, HandlerInstalledWhileAChildWaitsIsCalledAtOnce) {
    EXPECT_EQ(procSignal_(PROC_SIGCHLD, firstHandler), PROC_SIG_DFL);
    int pid = startShell("exit 2");
    ASSERT_GT(pid, 0);
    // The manager calls the handler in a thread of its own.
    ASSERT_TRUE(eventually([] { return firstCalls.load() == 1; }));
    EXPECT_EQ(lastSig.load(), PROC_SIGCHLD);
    lastSig = 0;
    EXPECT_EQ(procSignal_(PROC_SIGCHLD, secondHandler), firstHandler);
    EXPECT_EQ(secondCalls.load(), 1);  // at once, in this thread
    EXPECT_EQ(lastSig.load(), PROC_SIGCHLD);
    int status = 0;
    EXPECT_EQ(procWaitChld_(0, &status, nullptr, 0), pid);
    EXPECT_EQ(status, 0x200);
    EXPECT_EQ(procSignal_(PROC_SIGCHLD, secondHandler), secondHandler);
    EXPECT_EQ(secondCalls.load(), 1);  // nothing waits now
}

TEST_F(ProcTable, IgnoredChildExitFreesEndedChildren) {
    firstCalls = 0;
    procSignal_(PROC_SIGCHLD, firstHandler);
    ASSERT_GT(startShell("exit 1"), 0);
    // The handler runs once the manager has marked the child ended.
    ASSERT_TRUE(eventually([] { return firstCalls.load() == 1; }));
    int n = -1;
    procTableStats_(&n, nullptr, nullptr, nullptr);
    EXPECT_EQ(n, 1);
    // Ignoring frees the ended child at once ...
    EXPECT_EQ(procSignal_(PROC_SIGCHLD, PROC_SIG_IGN), firstHandler);
    procTableStats_(&n, nullptr, nullptr, nullptr);
    EXPECT_EQ(n, 0);
    // ... and the manager frees later ones when they end.
    for (int i = 0; i < 3; ++i) ASSERT_GT(startShell("sleep 0.1"), 0);
    int status = 0;
    EXPECT_EQ(boundedWait(0, &status), -1);
    EXPECT_EQ(status, PROC_WAIT_NOCHILD);
    procTableStats_(&n, nullptr, nullptr, nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(firstCalls.load(), 1);
}

TEST_F(ProcTable, TableAndWaitArrayGrowBeyondTheirFirstSize) {
    std::vector<int> pids;
    int numProc = 0, maxProc = 0, numEvent = 0, maxEvent = 0;
    for (int i = 0; i < 70; ++i) {
        int pid = startShell("exec sleep 30");
        ASSERT_GT(pid, 0);
        pids.push_back(pid);
        procTableStats_(&numProc, &maxProc, nullptr, nullptr);
        if (i == 31) {
            EXPECT_EQ(maxProc, 32);
        }
        if (i == 32) {
            EXPECT_EQ(maxProc, 64);  // the 33rd child
        }
    }
    EXPECT_EQ(numProc, 70);
    EXPECT_EQ(maxProc, 96);
    // Two control events plus every child are watched.
    ASSERT_TRUE(eventually([&] {
        procTableStats_(nullptr, nullptr, &numEvent, &maxEvent);
        return numEvent == 72;
    }));
    EXPECT_EQ(maxEvent, 96);
    // A child above the 64-handle limit is seen when it ends.
    kill(pids[68], SIGKILL);
    int status = 0;
    EXPECT_EQ(boundedWait(0, &status), pids[68]);
    EXPECT_EQ(status, PROC_KILLED_STATUS);
    for (size_t i = 0; i < pids.size(); ++i)
        if (i != 68)
            kill(pids[i], SIGKILL);
    for (size_t i = 0; i < pids.size() - 1; ++i) EXPECT_GT(boundedWait(0, &status), 0);
    EXPECT_EQ(boundedWait(0, &status), -1);
    EXPECT_EQ(status, PROC_WAIT_NOCHILD);
    ASSERT_TRUE(eventually([&] {
        procTableStats_(&numProc, nullptr, &numEvent, nullptr);
        return numProc == 0 && numEvent == 2;
    }));
}

void noop(int) {}

TEST_F(ProcTable, OtherSignalsKeepTheirHandlers) {
    EXPECT_EQ(procSignal_(11, noop), PROC_SIG_DFL);
    EXPECT_EQ(procSignal_(11, PROC_SIG_IGN), noop);
    EXPECT_EQ(procSignal_(11, PROC_SIG_DFL), PROC_SIG_IGN);
    for (int bad : {0, 32, -1}) EXPECT_EQ(procSignal_(bad, noop), PROC_SIG_DFL);
    EXPECT_EQ(procSignal_(12, noop), PROC_SIG_DFL);  // untouched by the bad ones
}

TEST_F(ProcTable, AdoptedProcessIsCollected) {
    procTabEnt rec{};
    int pid = startShell("sleep 0.1", PROC_START_UNMANAGED, &rec);
    ASSERT_GT(pid, 0);
    // An unmanaged child's handles stay with the caller.
    win::CloseHandle(rec.hThread);
    win::CloseHandle(rec.hProcess);
    int status = 0;
    EXPECT_EQ(boundedWait(pid, &status), -1);  // not registered
    EXPECT_EQ(status, PROC_WAIT_NOCHILD);
    EXPECT_EQ(procAdoptPid_(pid), 0);
    EXPECT_EQ(boundedWait(pid, &status), pid);
    EXPECT_EQ(status, 0);
    EXPECT_NE(procAdoptPid_(0), 0);
}

TEST_F(ProcTable, UsageSizesFollowTheLimitUnit) {
    procTabEnt rec{};
    int pid = startShell("exit 0", PROC_START_UNMANAGED, &rec);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(win::WaitForSingleObject(rec.hProcess, 10000), win::WAIT_OBJECT_0);
    std::uint64_t bytes = 0;
    int status = -1;
    zqvRusage ru;
    initZqvRusage(&ru);
    ASSERT_EQ(getExitProcInfo(rec.hProcess, &status, &ru), 0);
    ASSERT_TRUE(win::getProcessUsage(rec.hProcess, nullptr, nullptr, &bytes));
    struct Case {
        int unit;
        double expected;
    };
    const Case cases[] = {
        {-1, static_cast<double>(bytes >> 10)},  // unset: kilobytes
        {0, static_cast<double>(bytes >> 10)},
        {2, static_cast<double>(rescaleUnitValue64(static_cast<std::int64_t>(bytes), 0, 2))},
    };
    const int saved = limitUnit;
    for (const auto &c : cases) {
        limitUnit = c.unit;
        initZqvRusage(&ru);
        ASSERT_EQ(getExitProcInfo(rec.hProcess, &status, &ru), 0);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(ru.maxrss, c.expected) << c.unit;
        EXPECT_EQ(ru.nswap, c.expected) << c.unit;
    }
    limitUnit = saved;
    win::CloseHandle(rec.hProcess);
    win::CloseHandle(rec.hThread);
}

}  // namespace
