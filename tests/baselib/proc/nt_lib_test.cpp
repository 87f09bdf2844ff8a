// Start-up, threads, handle inheritance, paths and locks of the process layer.
#include "baselib/proc/nt_lib.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "baselib/proc/proc_table.h"
#include "tests/baselib/proc/proc_test_util.h"
#include "tests/fakes/log_capture.h"
#include "winlib/qwz_errno.h"

namespace {

TEST(InitNtLib, SecondCallStartsNoSecondManager) {
    ASSERT_EQ(initNtLib_(), 0);
    EXPECT_GT(qwzClockTicks_, 0);
    int pid = startShell("sleep 0.2; exit 5");
    ASSERT_GT(pid, 0);
    int threadsBefore = threadCount();
    // A second start-up neither adds a thread nor clears the table that
    // holds the running child.
    ASSERT_EQ(initNtLib_(), 0);
    EXPECT_EQ(threadCount(), threadsBefore);
    int status = 0;
    EXPECT_EQ(procWaitChld_(pid, &status, nullptr, 0), pid);
    EXPECT_EQ(status, 0x500);
    unsigned major = 0, minor = 99;
    EXPECT_EQ(getVerInfo(&major, &minor), 0);
    EXPECT_GE(major, 5u);
    EXPECT_EQ(getVerInfo(nullptr, nullptr), 0);
    EXPECT_EQ(isVistaWorkstation_(), 0);
}

std::atomic<int> routineArg{0};
win::DWORD storeArg(void *arg) {
    routineArg = static_cast<int>(reinterpret_cast<std::intptr_t>(arg));
    return 7;
}

TEST(ThrdStart, MissingRoutineOrRecordIsRefused) {
    threadRec rec{};
    struct Case {
        thrdRoutine_t routine;
        threadRec *out;
    };
    const Case cases[] = {{nullptr, &rec}, {storeArg, nullptr}, {nullptr, nullptr}};
    int threadsBefore = threadCount();
    for (const auto &c : cases) {
        qwzerrno = 0;
        EXPECT_EQ(thrdStart_(c.routine, nullptr, nullptr, nullptr, c.out), -1);
        EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
    }
    EXPECT_EQ(threadCount(), threadsBefore);
    // A priority that cannot be set: the routine never runs.
    routineArg = 0;
    threadAttr bad{7, 0};
    qwzerrno = 0;
    EXPECT_EQ(thrdStart_(storeArg, reinterpret_cast<void *>(5), nullptr, &bad, &rec), -1);
    EXPECT_EQ(qwzerrno, QWZE_THRD_SYS);
    EXPECT_EQ(routineArg.load(), 0);
}

TEST(ThrdStart, RunsRoutineWithArgumentWithAndWithoutAttributes) {
    threadAttr attr{0, 4096};
    const threadAttr *attrs[] = {nullptr, &attr};
    for (const threadAttr *a : attrs) {
        routineArg = 0;
        threadRec rec{};
        ASSERT_EQ(thrdStart_(storeArg, reinterpret_cast<void *>(11), nullptr, a, &rec), 0);
        EXPECT_NE(rec.threadId, 0u);
        win::DWORD code = 0;
        EXPECT_EQ(waitThreadExit_(rec.handle, &code), rec.handle);
        EXPECT_EQ(code, 7u);
        EXPECT_EQ(routineArg.load(), 11);
        win::CloseHandle(rec.handle);
    }
    win::DWORD code = 0;
    EXPECT_EQ(waitThreadExit_(nullptr, &code), nullptr);
    EXPECT_EQ(code, static_cast<win::DWORD>(QWZE_BAD_ARGS));
}

TEST(HandleInherit, DuplicatesReplaceAndCloseTheOriginal) {
    struct Case {
        int (*op)(win::HANDLE *);
        bool inherited;
    };
    const Case cases[] = {
        {dupHandleNoInherit_, false}, {dupHandleInherit_, true}, {dupSocketInherit_, true}};
    for (const auto &c : cases) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        close(fds[0]);
        win::HANDLE h = win::handleFromFd(fds[1], win::HandleKind::Pipe);
        int oldFd = win::handleFd(h);
        ASSERT_EQ(c.op(&h), 0);
        int fd = win::handleFd(h);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(!(fcntl(fd, F_GETFD) & FD_CLOEXEC), c.inherited);
        if (oldFd != fd) {
            EXPECT_EQ(fcntl(oldFd, F_GETFD), -1);  // the original is closed
        }
        ASSERT_EQ(clearHandleInherit_(&h), 0);
        EXPECT_TRUE(fcntl(win::handleFd(h), F_GETFD) & FD_CLOEXEC);
        win::CloseHandle(h);
    }
    qwzerrno = 0;
    win::HANDLE none = nullptr;
    EXPECT_EQ(clearHandleInherit_(&none), -1);
    EXPECT_EQ(qwzerrno, QWZE_MISC_SYS);
    EXPECT_EQ(dupHandleNoInherit_(&none), -1);
}

TEST(IsSocket, TellsSocketsFromPipes) {
    int p[2], s[2];
    ASSERT_EQ(pipe(p), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, s), 0);
    win::HANDLE pipeH = win::handleFromFd(p[0], win::HandleKind::Pipe);
    win::HANDLE sockH = win::handleFromFd(s[0], win::HandleKind::Socket);
    EXPECT_EQ(isSocket_(pipeH), 0);
    EXPECT_EQ(isSocket_(sockH), 1);
    win::CloseHandle(pipeH);
    win::CloseHandle(sockH);
    close(p[1]);
    close(s[1]);
}

TEST(WinPaths, HomeDirNeedsDriveAndPath) {
    struct Case {
        const char *drive;
        const char *path;
        const char *expected;
    };
    const Case cases[] = {
        {"C:", "\\Users\\ann", "C:\\Users\\ann"},
        {"C:", nullptr, nullptr},
        {nullptr, "\\Users\\ann", nullptr},
    };
    for (const auto &c : cases) {
        c.drive ? setenv("HOMEDRIVE", c.drive, 1) : unsetenv("HOMEDRIVE");
        c.path ? setenv("HOMEPATH", c.path, 1) : unsetenv("HOMEPATH");
        const char *home = getWinHomeDir();
        if (c.expected) {
            EXPECT_STREQ(home, c.expected);
        } else
            EXPECT_EQ(home, nullptr);
    }
    setenv("HOMEDRIVE", "D:", 1);
    setenv("HOMEPATH", std::string(2000, 'h').c_str(), 1);
    EXPECT_EQ(strlen(getWinHomeDir()), 1023u);
}

TEST(WinPaths, SlashesBecomeBackslashesWithinBounds) {
    EXPECT_STREQ(toBackslashPath("/a/b/c"), "\\a\\b\\c");
    EXPECT_STREQ(toBackslashPath(""), "");
    EXPECT_EQ(strlen(toBackslashPath(std::string(3000, '/').c_str())), 1023u);
    std::string long5000(5000, '/');
    slashToBackslash(long5000.data());
    EXPECT_EQ(long5000.find('/'), 4096u);  // nothing past the first 4096 bytes
}

TEST(NtLocks, RecursiveLockOfTheLogWriter) {
    win::CRITICAL_SECTION lock;
    initMutex_(&lock);
    lockMutex_(&lock);
    lockMutex_(&lock);
    unlockMutex_(&lock);
    unlockMutex_(&lock);
    std::atomic<bool> got{false};
    std::thread other([&] {
        lockMutex_(&lock);
        got = true;
        unlockMutex_(&lock);
    });
    other.join();
    EXPECT_TRUE(got.load());
}

TEST(Processes, AliveCheckAndPipedCommand) {
    EXPECT_EQ(isProcessAlive_(getpid()), 0);
    EXPECT_EQ(isProcessAlive_(0), -1);
    // Words in double quotes stay one argument; no shell is involved.
    FILE *fp = cmdPipeOpen_("/usr/bin/printf \"%s|\" \"a b\" c;d");
    ASSERT_NE(fp, nullptr);
    char buf[64] = "";
    size_t n = fread(buf, 1, sizeof buf - 1, fp);
    buf[n] = '\0';
    EXPECT_STREQ(buf, "a b|c;d|");
    int code = cmdPipeClose_(fp);
    EXPECT_TRUE(code == 0 || code == 259) << code;
    qwzerrno = 0;
    EXPECT_EQ(cmdPipeOpen_("/no/such/program"), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_FORK);
}

win::DWORD waitGate(void *gate) {
    win::WaitForSingleObject(static_cast<win::HANDLE>(gate), 10000);
    return 0;
}

TEST(Priorities, ClassesAndThreadPrioritiesOverNiceValues) {
    ASSERT_EQ(initNtLib_(), 0);
    int pid = startShell("exec sleep 30");
    ASSERT_GT(pid, 0);
    // Lowering is always allowed; each class reads back as itself.
    for (win::DWORD cls : {win::BELOW_NORMAL_PRIORITY_CLASS, win::IDLE_PRIORITY_CLASS}) {
        EXPECT_EQ(setProcPriority_(pid, cls), 0);
        win::DWORD got = 0;
        EXPECT_EQ(getProcPriority_(pid, &got), 0);
        EXPECT_EQ(got, cls);
    }
    if (geteuid() != 0) {
        EXPECT_EQ(setProcPriority_(pid, win::HIGH_PRIORITY_CLASS), QWZE_MISC_SYS);
    }
    EXPECT_EQ(setProcPriority_(pid, 0x1234), QWZE_MISC_SYS);
    EXPECT_EQ(getProcPriority_(-5, nullptr), QWZE_MISC_SYS);
    kill(pid, SIGKILL);
    int status = 0;
    EXPECT_EQ(procWaitChld_(pid, &status, nullptr, 0), pid);

    win::HANDLE gate = win::CreateEvent(1, 0, nullptr);
    threadRec rec{};
    threadAttr attr{win::THREAD_PRIORITY_LOWEST, 0};
    ASSERT_EQ(thrdStart_(waitGate, gate, nullptr, &attr, &rec), 0);
    int prio = 99;
    EXPECT_EQ(getThrdPriority_(rec.handle, &prio), 0);
    EXPECT_EQ(prio, win::THREAD_PRIORITY_LOWEST);
    EXPECT_EQ(setThrdPriority_(rec.handle, win::THREAD_PRIORITY_IDLE), 0);
    EXPECT_EQ(getThrdPriority_(rec.handle, &prio), 0);
    EXPECT_EQ(prio, win::THREAD_PRIORITY_IDLE);
    EXPECT_EQ(setThrdPriority_(rec.handle, 7), QWZE_MISC_SYS);
    win::SetEvent(gate);
    EXPECT_EQ(waitThreadExit_(rec.handle, nullptr), rec.handle);
    win::CloseHandle(rec.handle);
    win::CloseHandle(gate);
    EXPECT_STREQ(getVxdDesktop(), "ZQVVXDDESKTOP");
}

// Window stations and desktops have no access lists to open up here: the
// descriptor cannot be set, which is logged, and both routines give 0.
TEST(NtLibStations, NothingToOpenUpGivesZero) {
    LogCapture log;
    int station = 0;
    EXPECT_EQ(setObjAllAccess(&station), 0);
    EXPECT_TRUE(LogCapture::saw("setObjAllAccess: SetUserObjectSecurity failed"));
    EXPECT_EQ(setStationDesktopAllAccess(), 0);
}

}  // namespace
