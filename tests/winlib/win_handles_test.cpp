// Events, threads, processes and waits of the handle layer.
#include "winlib/win_handles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

extern char **environ;

using namespace win;

namespace {

using Clock = std::chrono::steady_clock;

// Cuts down to whole milliseconds, so a wait of 59.9 ms counts as 59 and fails a check for at
// least 60. The steady clock is not moved by changes to the system time.
long elapsedMs(Clock::time_point t0) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// Returns the pid without waiting for the child; its end is collected later through a process
// handle. -1 means that the shell could not be started.
int spawnShell(const char *script) {
    const char *argv[] = {"/bin/sh", "-c", script, nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
        return -1;
    return pid;
}

// first and second are the results of two polls in a row on a fresh event, which tell an
// auto-reset event from a manual one.
struct EventCase {
    BOOL manual;
    BOOL initial;
    DWORD first;
    DWORD second;
};

TEST(WinEvents, InitialStateAndResetKind) {
    const EventCase cases[] = {
        {0, 0, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {0, 1, WAIT_OBJECT_0, WAIT_TIMEOUT},  // auto-reset: one wait takes it
        {1, 0, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {1, 1, WAIT_OBJECT_0, WAIT_OBJECT_0},  // manual: stays signalled
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "manual=" << c.manual << " initial=" << c.initial);
        HANDLE e = CreateEvent(c.manual, c.initial, nullptr);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(WaitForSingleObject(e, 0), c.first);
        EXPECT_EQ(WaitForSingleObject(e, 0), c.second);
        EXPECT_TRUE(SetEvent(e));
        EXPECT_TRUE(SetEvent(e));  // a second set does not count twice
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
        // The wait above used up the auto-reset event. A manual one is still set here and is
        // cleared only by ResetEvent.
        if (!c.manual) {
            EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
        }
        EXPECT_TRUE(ResetEvent(e));
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
        CloseHandle(e);
    }
}

TEST(WinEvents, NamedEventIsSharedUntilLastClose) {
    HANDLE a = CreateEvent(1, 0, "zqv-test-event");
    // Creating an event under a name in use gives another handle to the same object, which is why
    // setting it through one handle shows in all three. The name goes away only with the last
    // handle.
    HANDLE b = CreateEvent(1, 0, "zqv-test-event");
    HANDLE c = OpenEvent("zqv-test-event");
    ASSERT_TRUE(a && b && c);
    SetEvent(a);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(c, 0), WAIT_OBJECT_0);
    CloseHandle(a);
    CloseHandle(b);
    CloseHandle(c);
    EXPECT_EQ(OpenEvent("zqv-test-event"), nullptr);
    EXPECT_EQ(OpenEvent("zqv-no-such-event"), nullptr);
}

TEST(WinWaits, TimeOutWaitsItsTimeAndSetWakesWaiter) {
    HANDLE e = CreateEvent(0, 0, nullptr);
    auto t0 = Clock::now();
    EXPECT_EQ(WaitForSingleObject(e, 60), WAIT_TIMEOUT);
    // Only a lower limit is checked, because a busy machine can wake the thread late.
    EXPECT_GE(elapsedMs(t0), 60);

    std::thread setter([e] {
        // The delay makes it likely that the main thread is already waiting. If it is not, the
        // result is the same, because the event stays set until a wait takes it.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        SetEvent(e);
    });
    EXPECT_EQ(WaitForSingleObject(e, 5000), WAIT_OBJECT_0);
    setter.join();
    CloseHandle(e);
}

TEST(WinWaits, AnyReturnsLowestSignalledIndexAndRefusesTooMany) {
    // One handle more than the limit, so that the refused call is given real events and fails
    // because of the count alone.
    std::vector<HANDLE> ev(MAXIMUM_WAIT_OBJECTS + 1);
    for (auto &h : ev) h = CreateEvent(1, 0, nullptr);
    SetEvent(ev[40]);
    SetEvent(ev[7]);
    // Event 40 was set first, yet 7 is returned: the lowest index wins, not the earliest signal.
    // The events are manual, so the waits do not use them up.
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, ev.data(), 0, 0), WAIT_OBJECT_0 + 7);
    ResetEvent(ev[7]);
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, ev.data(), 0, 0), WAIT_OBJECT_0 + 40);
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, ev.data(), 0, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(2, ev.data(), 1, 0), WAIT_TIMEOUT);  // not all
    SetEvent(ev[0]);
    SetEvent(ev[1]);
    // When waiting for all, success is plain WAIT_OBJECT_0 and carries no index.
    EXPECT_EQ(WaitForMultipleObjects(2, ev.data(), 1, 0), WAIT_OBJECT_0);
    for (auto h : ev) CloseHandle(h);
}

// Keeps the thread alive until the test opens the gate. The time limit lets it end even if that
// never happens, and 42 becomes its exit code.
DWORD blockOn(void *arg) {
    WaitForSingleObject(static_cast<HANDLE>(arg), 10000);
    return 42;
}

TEST(WinThreads, ExitCodeIdAndSignalAtEnd) {
    HANDLE gate = CreateEvent(1, 0, nullptr);
    DWORD tid = 0;
    HANDLE t = CreateThread(0, blockOn, gate, &tid);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(tid, 0u);
    EXPECT_NE(tid, GetCurrentThreadId());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    // While the thread runs the call succeeds and gives STILL_ACTIVE; the real code is there only
    // after the wait on the handle has succeeded.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(t, 20), WAIT_TIMEOUT);
    SetEvent(gate);
    EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    CloseHandle(t);
    CloseHandle(gate);
}

// Lives on the test's stack, so the thread must end before the round does. tid is atomic because
// the thread writes it and the creator reads it.
struct OwnId {
    HANDLE gate;
    std::atomic<DWORD> tid{0};
};

DWORD recordOwnId(void *arg) {
    auto *a = static_cast<OwnId *>(arg);
    a->tid = GetCurrentThreadId();
    WaitForSingleObject(a->gate, 10000);
    return 7;
}

// A creator that does not ask for the ID does not wait for the thread to
// run; GetThreadId then waits for it and gives the thread's own ID.
TEST(WinThreads, IdNotAskedAtCreationIsGivenByGetThreadId) {
    // Whether the thread has already started when GetThreadId is called varies from run to run, so
    // several rounds give both orders a chance.
    for (int round = 0; round < 20; ++round) {
        OwnId a;
        a.gate = CreateEvent(1, 0, nullptr);
        HANDLE t = CreateThread(0, recordOwnId, &a, nullptr);
        ASSERT_NE(t, nullptr);
        const DWORD id = GetThreadId(t);
        EXPECT_NE(id, 0u);
        EXPECT_NE(id, GetCurrentThreadId());
        SetEvent(a.gate);
        ASSERT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
        // Compared only after the thread has ended, because only then is it certain that it has
        // stored its own ID.
        EXPECT_EQ(id, a.tid.load()) << "round " << round;
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeThread(t, &code));
        EXPECT_EQ(code, 7u);
        CloseHandle(t);
        CloseHandle(a.gate);
    }
}

std::atomic<int> apcCalls{0};
// Adds the argument instead of counting calls, so a total of 5 shows both that the procedure ran
// once and that its data arrived.
void countApc(std::uintptr_t data) {
    apcCalls += static_cast<int>(data);
}

struct AlertArgs {
    HANDLE never;
    BOOL alertable;
    DWORD result;
};

DWORD alertableWait(void *arg) {
    auto *a = static_cast<AlertArgs *>(arg);
    a->result = WaitForSingleObjectEx(a->never, 300, a->alertable);
    return 0;
}

// Nobody sets the event, so the wait can end only through the queued procedure or after its 300
// ms. In the alertable case the procedure runs and the wait gives WAIT_IO_COMPLETION; in the other
// it times out and the procedure does not run, not even when the thread ends.
TEST(WinThreads, QueuedProcedureEndsOnlyAlertableWaits) {
    for (BOOL alertable : {1, 0}) {
        SCOPED_TRACE(alertable);
        apcCalls = 0;
        AlertArgs args{CreateEvent(1, 0, nullptr), alertable, 0};
        HANDLE t = CreateThread(0, alertableWait, &args, nullptr);
        ASSERT_NE(t, nullptr);
        // The thread may not have reached its wait yet. The procedure stays queued until then, so
        // both orders give the same result.
        EXPECT_TRUE(QueueUserAPC(countApc, t, 5));
        ASSERT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
        EXPECT_EQ(args.result, alertable ? WAIT_IO_COMPLETION : WAIT_TIMEOUT);
        EXPECT_EQ(apcCalls.load(), alertable ? 5 : 0);
        EXPECT_FALSE(QueueUserAPC(countApc, t, 1));  // the thread has ended
        CloseHandle(t);
        CloseHandle(args.never);
    }
}

struct ExitCase {
    const char *script;
    DWORD code;
};

TEST(WinProcesses, ExitCodesOfEndedChildren) {
    const ExitCase cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        {"kill -TERM $$", 0x1000007},  // ended by a signal
        {"kill -SEGV $$", 0xC0000005},
    };
    // Runs all scripts with and without waiter threads; the way an ended child is collected must
    // not change its code. Children ended by a signal get a code picked by that signal.
    for (BOOL waiter : {0, 1}) {
        useProcessWaiterThreads(waiter);
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.script << (waiter ? " (waiter thread)" : ""));
            int pid = spawnShell(c.script);
            ASSERT_GT(pid, 0);
            HANDLE p = processHandleFromPid(pid);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(processId(p), pid);
            ASSERT_EQ(WaitForSingleObject(p, 10000), WAIT_OBJECT_0);
            // None of the expected codes is 1234, so a call that writes nothing would be noticed.
            DWORD code = 1234;
            EXPECT_TRUE(GetExitCodeProcess(p, &code));
            EXPECT_EQ(code, c.code);
            double ut = -1, st = -1;
            std::uint64_t rss = 0;
            EXPECT_TRUE(getProcessUsage(p, &ut, &st, &rss));
            EXPECT_GE(ut, 0);
            EXPECT_GT(rss, 0u);
            CloseHandle(p);
        }
    }
    // The setting applies to the whole process, so it is put back for later tests.
    useProcessWaiterThreads(0);
}

TEST(WinProcesses, TerminateGivesItsCodeToEveryHandle) {
    // exec makes the shell become sleep, so the pid belongs to the process that is to be ended and
    // no child is left running.
    int pid = spawnShell("exec sleep 30");
    HANDLE p = processHandleFromPid(pid);
    ASSERT_NE(p, nullptr);
    HANDLE dup = nullptr;
    ASSERT_TRUE(DuplicateHandle(p, &dup));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(p, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(p, 20), WAIT_TIMEOUT);
    EXPECT_TRUE(TerminateProcess(p, 0x1000007));
    // Waiting on the duplicate shows that both handles refer to one process: its end and its code
    // reach the handle that was not used for ending it.
    ASSERT_EQ(WaitForSingleObject(dup, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(dup, &code));
    EXPECT_EQ(code, 0x1000007u);
    EXPECT_TRUE(GetExitCodeProcess(p, &code));
    EXPECT_EQ(code, 0x1000007u);
    EXPECT_FALSE(TerminateProcess(p, 1));  // already collected
    CloseHandle(p);
    CloseHandle(dup);
    EXPECT_EQ(processHandleFromPid(0), nullptr);
}

TEST(WinHandles, DescriptorCopiesHaveTheirOwnInheritFlag) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    HANDLE r = handleFromFd(fds[0], HandleKind::Pipe);
    HANDLE w = handleFromFd(fds[1], HandleKind::Pipe);
    EXPECT_EQ(handleKind(r), HandleKind::Pipe);
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(w, &copy));
    EXPECT_NE(handleFd(copy), handleFd(w));
    // A duplicate starts as not inherited, whatever its source has. The descriptors from pipe have
    // no FD_CLOEXEC, and w still lacks it below, so wrapping a descriptor leaves its flag alone.
    EXPECT_TRUE(fcntl(handleFd(copy), F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(setHandleInherit(copy, 1));
    EXPECT_FALSE(fcntl(handleFd(copy), F_GETFD) & FD_CLOEXEC);
    EXPECT_FALSE(fcntl(handleFd(w), F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(setHandleInherit(w, 0));
    EXPECT_TRUE(fcntl(handleFd(w), F_GETFD) & FD_CLOEXEC);
    // Both ends write into the same pipe; the reader sees data.
    ASSERT_EQ(write(handleFd(copy), "x", 1), 1);
    // A pipe handle counts as signalled once there is data to read, so the byte written through
    // the copy ends this wait.
    EXPECT_EQ(WaitForSingleObject(r, 1000), WAIT_OBJECT_0);
    HANDLE ev = CreateEvent(0, 0, nullptr);
    // An event has no descriptor, so there is no inherit flag to set and the call fails.
    EXPECT_EQ(handleFd(ev), -1);
    EXPECT_FALSE(setHandleInherit(ev, 1));
    for (HANDLE h : {r, w, copy, ev}) EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

TEST(WinLocks, CriticalSectionIsRecursiveAndExcludesOthers) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        EnterCriticalSection(&cs);
        entered = true;
        LeaveCriticalSection(&cs);
    });
    // Gives the other thread time to get in if the lock failed to hold it off; without the pause
    // the check could pass just because that thread had not started.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(entered.load());
    // The section was entered twice, so this first leave only lowers the count from 2 to 1, and
    // the other thread must wait for the second.
    LeaveCriticalSection(&cs);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(entered.load());  // still held once
    LeaveCriticalSection(&cs);
    other.join();
    EXPECT_TRUE(entered.load());
    DeleteCriticalSection(&cs);
}

}  // namespace
