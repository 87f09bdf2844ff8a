// Process table, process manager thread and child-exit signal handlers.
#include "baselib/proc/proc_table.h"

#include <pwd.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/proc/control_pipe.h"
#include "baselib/proc/job_control.h"
#include "baselib/proc/nt_lib.h"
#include "baselib/proc/wait_many.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/units.h"
#include "winlib/qwz_errno.h"
#include "winlib/win_error.h"

win::HANDLE jobCreatedEvent_ = nullptr;
procAllocFn procTableAlloc_ = realloc;

namespace {

constexpr int kGrow = 32;
constexpr int kQueueSize = 32;
constexpr int kNumSignals = 32;  // entries 1..31 are used
constexpr unsigned kManagerStack = 4096;
constexpr win::DWORD kPipeTimeoutMs = 1000;

enum { QUEUE_EMPTY = 0, QUEUE_PROCESS = 1, QUEUE_JOB = 2 };

struct regQueueEnt {
    int kind;
    int slot;
};

win::CRITICAL_SECTION procLock;
procTabEnt *procTab = nullptr;
int numProc = 0;
int maxProc = 0;
regQueueEnt regQueue[kQueueSize];
int numQueued = 0;
procSigHandler sigHandlers[kNumSignals];

// Manager state: entry 0 the registration event, entry 1 the stop event.
win::HANDLE *waitArr = nullptr;
int numEvent = 0;
int maxEvent = 0;
win::DWORD waitTimeout = win::INFINITE;
win::HANDLE procCntlPipe = nullptr;
char pipeUser1[512];
char pipeUser2[512];

win::HANDLE regEvent = nullptr;
win::HANDLE exitEvent = nullptr;
win::HANDLE stopEvent = nullptr;

// Set when the manager thread could not go on; waits then fail instead of
// hanging, and nothing ends the process from inside the library.
std::atomic<bool> managerFailed{false};

std::uint32_t slotState(const procTabEnt &e) {
    return e.flags & PROC_STATE_MASK;
}

void procTabCloseIf(win::HANDLE h) {
    if (h != nullptr && h != win::INVALID_HANDLE_VALUE)
        win::CloseHandle(h);
}

// Closes a slot's handles and frees it; the caller holds the lock.
void freeSlot(int i) {
    procTabCloseIf(procTab[i].hThread);
    procTabCloseIf(procTab[i].hProcess);
    procTabCloseIf(procTab[i].hJobThread);
    procTab[i] = procTabEnt{};
    --numProc;
}

// The job's status word and times, as the job control thread left them.
int jobStatus(zqvRusage *ru, const char *fn) {
    int status;
    if (jobState_.state == JOB_STATE_KILLED) {
        status = PROC_KILLED_STATUS;
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG3, "%s: Job is killed", fn);
    } else {
        status = jobState_.exitCode == static_cast<std::uint32_t>(PROC_KILLED_STATUS)
                     ? PROC_KILLED_STATUS
                     : static_cast<int>(jobState_.exitCode << 8);
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG3, "%s: Job finished", fn);
    }
    if (ru) {
        ru->utime = jobState_.utime;
        ru->stime = jobState_.stime;
    }
    return status;
}

win::DWORD handlerThread(void *arg) {
    auto handler = reinterpret_cast<procSigHandler>(arg);
    handler(PROC_SIGCHLD);
    return 0;
}

void managerFail(const char *what) {
    logMessage(LOG_ERR, "%s: %s; child processes are no longer watched", "manProcThrd", what);
    managerFailed = true;
    win::SetEvent(exitEvent);
}

// Moves the queued registrations into the wait array; the caller holds the
// lock.  False when the array cannot grow.
bool takeRegistrations() {
    for (auto &q : regQueue) {
        if (q.kind == QUEUE_EMPTY)
            continue;
        if (numEvent == maxEvent) {
            auto *grown = static_cast<win::HANDLE *>(
                procTableAlloc_(waitArr, sizeof(win::HANDLE) * (maxEvent + kGrow)));
            if (grown == nullptr)
                return false;
            waitArr = grown;
            maxEvent += kGrow;
        }
        const procTabEnt &e = procTab[q.slot];
        waitArr[numEvent++] = q.kind == QUEUE_JOB ? e.hJobThread : e.hProcess;
        q = regQueueEnt{};
        --numQueued;
    }
    return true;
}

void removeWaitEntry(int n) {
    memmove(&waitArr[n], &waitArr[n + 1], sizeof(win::HANDLE) * (numEvent - n - 1));
    --numEvent;
}

// A watched child or job has ended: waitArr[n]; the caller holds the lock.
// False when its slot was not found.
bool childEnded(int n) {
    win::HANDLE h = waitArr[n];
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "manProcThrd: A process terminated nIndex=%d numEvent=%d", n,
                   numEvent);
    int slot = -1;
    for (int i = 0; i < maxProc && slot < 0; ++i)
        if (slotState(procTab[i]) != PROC_FREE &&
            (procTab[i].hProcess == h || procTab[i].hJobThread == h))
            slot = i;
    if (slot < 0) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_ERR,
                       "manProcThrd: handle %d not found in proc array, numProc=%d maxProc=%d, "
                       "numEvnt=%d maxEvnt=%d",
                       n, numProc, maxProc, numEvent, maxEvent);
        removeWaitEntry(n);
        return false;
    }
    // The slot's handles may be closed below: drop the entry first.
    removeWaitEntry(n);
    procSigHandler handler = sigHandlers[PROC_SIGCHLD];
    if (handler == PROC_SIG_IGN) {
        freeSlot(slot);
        if (numProc == 0)
            win::SetEvent(exitEvent);
    } else {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "manProcThrd: invoking handler");
        procTab[slot].flags = (procTab[slot].flags & ~PROC_STATE_MASK) | PROC_ENDED;
        win::SetEvent(exitEvent);
        if (handler != PROC_SIG_DFL) {
            win::HANDLE t =
                thrdBegin_(handlerThread, kManagerStack, reinterpret_cast<void *>(handler));
            if (t == nullptr || t == win::INVALID_HANDLE_VALUE) {
                // The child stays collectable; only the notice is lost.
                logMessage(LOG_ERR, "%s: cannot start the child-exit handler thread",
                           "manProcThrd");
            } else {
                win::CloseHandle(t);
            }
        }
    }
    return true;
}

}  // namespace

// The wait array is ready when the manager starts (procInit_ makes it), so
// the manager has nothing to report back and its starter need not wait for
// it to run.
win::DWORD manProcThrd(void *) {
    for (;;) {
        win::DWORD r = WaitForMultipleObjects_(numEvent, waitArr, waitTimeout);
        bool found = true;
        if (r == win::WAIT_OBJECT_0) {
            lockMutex_(&procLock);
            bool ok = takeRegistrations();
            if (ok)
                win::ResetEvent(regEvent);
            unlockMutex_(&procLock);
            if (!ok) {
                managerFail("cannot grow the wait array");
                return 1;
            }
        } else if (r == win::WAIT_OBJECT_0 + 1) {
            lockMutex_(&procLock);
            win::CloseHandle(regEvent);
            win::CloseHandle(exitEvent);
            win::CloseHandle(stopEvent);
            regEvent = exitEvent = stopEvent = nullptr;
            unlockMutex_(&procLock);
            return 0;
        } else if (r == win::WAIT_TIMEOUT) {
            // Only the control pipe needs looking at.
        } else if (r == win::WAIT_FAILED) {
            logMessage(LOG_ERR, "%s: WaitForMultipleObjects failed: %N", "manProcThrd");
            managerFail("wait failed");
            return 1;
        } else {
            lockMutex_(&procLock);
            int n = static_cast<int>(r - win::WAIT_OBJECT_0);
            found = n < numEvent && childEnded(n);
            unlockMutex_(&procLock);
        }
        if (found && procCntlPipe != nullptr)
            sigCntlPipeChk(procCntlPipe, 1);
    }
}

int procInit_(void *arg) {
    managerFailed = false;
    jobStateClear_();
    numProc = numQueued = 0;
    memset(regQueue, 0, sizeof regQueue);
    free(procTab);
    procTab = static_cast<procTabEnt *>(procTableAlloc_(nullptr, kGrow * sizeof(procTabEnt)));
    if (procTab == nullptr) {
        maxProc = 0;
        return QWZE_MALLOC;
    }
    memset(procTab, 0, kGrow * sizeof(procTabEnt));
    maxProc = kGrow;
    initMutex_(&procLock);
    regEvent = win::CreateEvent(1, 0, nullptr);
    exitEvent = win::CreateEvent(1, 0, nullptr);
    jobCreatedEvent_ = win::CreateEvent(1, 0, nullptr);
    stopEvent = win::CreateEvent(1, 0, nullptr);
    if (!regEvent || !exitEvent || !jobCreatedEvent_ || !stopEvent)
        return QWZE_MISC_SYS;
    for (auto &h : sigHandlers) h = PROC_SIG_DFL;
    waitArr = static_cast<win::HANDLE *>(procTableAlloc_(nullptr, kGrow * sizeof(win::HANDLE)));
    if (waitArr == nullptr) {
        maxEvent = numEvent = 0;
        return QWZE_MALLOC;
    }
    maxEvent = kGrow;
    waitArr[0] = regEvent;
    waitArr[1] = stopEvent;
    numEvent = 2;
    waitTimeout = win::INFINITE;
    win::HANDLE t = thrdBegin_(manProcThrd, kManagerStack, arg);
    if (t == nullptr || t == win::INVALID_HANDLE_VALUE)
        return QWZE_THRD_SYS;
    win::CloseHandle(t);
    return 0;
}

void procRegister_(const procTabEnt *ent, std::uint32_t startFlags) {
    if (ent == nullptr || procTab == nullptr)
        return;
    lockMutex_(&procLock);
    while (numQueued >= kQueueSize) {
        unlockMutex_(&procLock);
        sched_yield();
        lockMutex_(&procLock);
    }
    if (numProc == maxProc) {
        auto *grown = static_cast<procTabEnt *>(
            procTableAlloc_(procTab, sizeof(procTabEnt) * (maxProc + kGrow)));
        if (grown == nullptr) {
            unlockMutex_(&procLock);
            return;
        }
        memset(grown + maxProc, 0, sizeof(procTabEnt) * kGrow);
        procTab = grown;
        maxProc += kGrow;
    }
    int slot = 0;
    while (slotState(procTab[slot]) != PROC_FREE) ++slot;
    procTab[slot] = *ent;
    ++numProc;
    for (auto &q : regQueue) {
        if (q.kind != QUEUE_EMPTY)
            continue;
        q.kind = (startFlags & 0x4) ? QUEUE_JOB : QUEUE_PROCESS;
        q.slot = slot;
        ++numQueued;
        break;
    }
    win::SetEvent(regEvent);
    unlockMutex_(&procLock);
}

int procAdoptHandle_(int pid, win::HANDLE process) {
    procTabEnt e{};
    e.pid = static_cast<std::uint32_t>(pid);
    e.hProcess = process;
    e.flags = PROC_RUNNING;
    procRegister_(&e, 0);
    return 0;
}

int procAdoptPid_(int pid) {
    win::HANDLE h = win::processHandleFromPid(pid);
    if (h == nullptr)
        return static_cast<int>(win::GetLastError());
    return procAdoptHandle_(pid, h);
}

namespace {

// Creates the process control pipe; the caller holds the lock.  False when
// the user name or the pipe cannot be had.
bool makeProcCntlPipe() {
    passwd pw{}, *res = nullptr;
    char buf[1024];
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &res) != 0 || res == nullptr)
        return false;
    snprintf(pipeUser1, sizeof pipeUser1, "%s", res->pw_name);
    snprintf(pipeUser2, sizeof pipeUser2, "%s", res->pw_name);
    char name[128];
    snprintf(name, sizeof name, CNTL_PIPE_NAME_FORMAT, PROC_CNTL_PIPE_PREFIX,
             static_cast<int>(getpid()));
    procCntlPipe = createCntlPipe_(name);
    if (procCntlPipe == nullptr)
        return false;
    waitTimeout = kPipeTimeoutMs;
    win::SetEvent(regEvent);
    return true;
}

}  // namespace

procSigHandler procSignal_(int sig, procSigHandler handler) {
    if (sig < 1 || sig >= kNumSignals || procTab == nullptr)
        return PROC_SIG_DFL;
    lockMutex_(&procLock);
    procSigHandler old = sigHandlers[sig];
    if (sig == PROC_SIGCHLD) {
        if (handler == PROC_SIG_IGN) {
            bool freed = false;
            for (int i = 0; i < maxProc; ++i)
                if (slotState(procTab[i]) == PROC_ENDED) {
                    freeSlot(i);
                    freed = true;
                }
            // Wakes an any-child waiter, which then finds nothing left.
            if (freed)
                win::SetEvent(exitEvent);
            sigHandlers[sig] = handler;
        } else if (handler != PROC_SIG_DFL && numProc > 0) {
            sigHandlers[sig] = handler;
            for (int i = 0; i < maxProc; ++i)
                if (slotState(procTab[i]) == PROC_ENDED) {
                    handler(PROC_SIGCHLD);
                    break;
                }
        } else {
            sigHandlers[sig] = handler;
        }
        unlockMutex_(&procLock);
        return old;
    }
    if (procCntlPipe == nullptr && !makeProcCntlPipe()) {
        unlockMutex_(&procLock);
        return PROC_SIG_ERR;
    }
    sigHandlers[sig] = handler;
    unlockMutex_(&procLock);
    return old;
}

void procCntlPipeUsers_(char *u1, char *u2, std::size_t size) {
    if (procTab == nullptr) {
        snprintf(u1, size, "%s", "");
        snprintf(u2, size, "%s", "");
        return;
    }
    lockMutex_(&procLock);
    snprintf(u1, size, "%s", pipeUser1);
    snprintf(u2, size, "%s", pipeUser2);
    unlockMutex_(&procLock);
}

procSigHandler procSigHandlerOf_(int sig) {
    if (sig < 1 || sig >= kNumSignals || procTab == nullptr)
        return PROC_SIG_DFL;
    lockMutex_(&procLock);
    procSigHandler h = sigHandlers[sig];
    unlockMutex_(&procLock);
    return h;
}

int getExitProcInfo(win::HANDLE process, int *status, zqvRusage *ru) {
    // The exit code is read first: on this platform a child's usage is known
    // once it has been collected.
    win::DWORD code = 0;
    bool haveCode = win::GetExitCodeProcess(process, &code) != 0;
    if (ru) {
        double ut = 0, st = 0;
        std::uint64_t rss = 0;
        if (win::getProcessUsage(process, &ut, &st, &rss)) {
            ru->utime = ut;
            ru->stime = st;
            if (logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG,
                           "getExitProcInfo: kernel.hi=%d kernel.lo=%d user.hi=%d user.lo=%d "
                           "ru_stime=%f ru_utime=%f ",
                           0, 0, 0, 0, st, ut);
            std::int64_t size = static_cast<std::int64_t>(rss);
            std::int64_t scaled = (limitUnit != 0 && limitUnit != -1)
                                      ? rescaleUnitValue64(size, 0, limitUnit)
                                      : (size >> 10);
            ru->maxrss = static_cast<double>(scaled);
            // No page file here: its use is the working set alone.
            ru->nswap = static_cast<double>(scaled);
            if (logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG, "%s: GetProcessMemoryInfo: workingSet=%d, pageFile=%d",
                           "getExitProcInfo", static_cast<int>(size), 0);
        }
    }
    if (status) {
        if (!haveCode) {
            if (logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG,
                           "%s: GetExitCodeProcess failed with handle %#x errno %d, exitCode is %d",
                           "getExitProcInfo", 0u, static_cast<int>(win::GetLastError()), 0);
            *status = PROC_WAIT_SYSFAIL;
            return -1;
        }
        *status = code == static_cast<win::DWORD>(PROC_KILLED_STATUS) ? PROC_KILLED_STATUS
                                                                      : static_cast<int>(code << 8);
    }
    return 0;
}

namespace {

int waitAny(int *status, zqvRusage *ru, int options) {
    for (;;) {
        lockMutex_(&procLock);
        win::ResetEvent(exitEvent);
        if (numProc == 0) {
            unlockMutex_(&procLock);
            *status = PROC_WAIT_NOCHILD;
            return -1;
        }
        if (sigHandlers[PROC_SIGCHLD] != PROC_SIG_IGN) {
            for (int i = 0; i < maxProc; ++i) {
                if (slotState(procTab[i]) != PROC_ENDED)
                    continue;
                int result;
                if (procTab[i].flags & PROC_JOB) {
                    *status = jobStatus(ru, "procWaitChld_");
                    result = 0;
                } else if (getExitProcInfo(procTab[i].hProcess, status, ru) < 0) {
                    unlockMutex_(&procLock);
                    *status = PROC_WAIT_SYSFAIL;
                    return -1;
                } else {
                    result = static_cast<int>(procTab[i].pid);
                }
                freeSlot(i);
                unlockMutex_(&procLock);
                return result;
            }
        }
        unlockMutex_(&procLock);
        if (options & PROC_WNOHANG) {
            *status = PROC_WAIT_NOTYET;
            return -1;
        }
        if (managerFailed ||
            win::WaitForSingleObject(exitEvent, win::INFINITE) != win::WAIT_OBJECT_0) {
            *status = PROC_WAIT_SYSFAIL;
            return -1;
        }
    }
}

bool sameSlot(int i, std::uint32_t pid, win::HANDLE h) {
    return slotState(procTab[i]) != PROC_FREE && procTab[i].pid == pid &&
           (procTab[i].hProcess == h || procTab[i].hJobThread == h);
}

}  // namespace

int procWaitChld_(int pid, int *status, zqvRusage *ru, int options) {
    int dummy;
    if (status == nullptr)
        status = &dummy;
    if (ru)
        initZqvRusage(ru);
    if (procTab == nullptr || managerFailed) {
        *status = procTab == nullptr ? PROC_WAIT_NOCHILD : PROC_WAIT_SYSFAIL;
        return -1;
    }
    if (pid == 0)
        return waitAny(status, ru, options);

    const bool wantJob = (options & PROC_WJOB) != 0;
    lockMutex_(&procLock);
    int slot = -1;
    for (int i = 0; i < maxProc && slot < 0; ++i) {
        const procTabEnt &e = procTab[i];
        if (slotState(e) == PROC_FREE)
            continue;
        if (wantJob ? ((e.flags & PROC_JOB) && e.jobNum == static_cast<std::uint32_t>(pid))
                    : e.pid == static_cast<std::uint32_t>(pid))
            slot = i;
    }
    if (slot < 0) {
        unlockMutex_(&procLock);
        *status = PROC_WAIT_NOCHILD;
        return -1;
    }
    const std::uint32_t slotPid = procTab[slot].pid;
    const bool isJob = (procTab[slot].flags & PROC_JOB) != 0;
    win::HANDLE watched = wantJob ? procTab[slot].hJobThread : procTab[slot].hProcess;
    // Our own handle to the object, so that a collection elsewhere cannot
    // close it under this wait.
    win::HANDLE mine = nullptr;
    bool dupOk = win::DuplicateHandle(watched, &mine) != 0;
    bool running = slotState(procTab[slot]) == PROC_RUNNING;
    unlockMutex_(&procLock);
    if (!dupOk) {
        *status = PROC_WAIT_SYSFAIL;
        return -1;
    }
    if (running) {
        win::DWORD r = win::WaitForSingleObject(mine, (options & PROC_WNOHANG) ? 1 : win::INFINITE);
        if (r == win::WAIT_TIMEOUT || r != win::WAIT_OBJECT_0) {
            win::CloseHandle(mine);
            *status = r == win::WAIT_TIMEOUT ? PROC_WAIT_NOTYET : PROC_WAIT_SYSFAIL;
            return -1;
        }
        // The manager marks the slot a moment after the end.
        for (;;) {
            lockMutex_(&procLock);
            bool marked =
                !sameSlot(slot, slotPid, watched) || slotState(procTab[slot]) == PROC_ENDED;
            unlockMutex_(&procLock);
            if (marked || managerFailed)
                break;
            sched_yield();
        }
        win::ResetEvent(exitEvent);
    }
    lockMutex_(&procLock);
    if (!sameSlot(slot, slotPid, watched)) {
        // Freed meanwhile because child exit is ignored: no child to collect.
        unlockMutex_(&procLock);
        win::CloseHandle(mine);
        *status = PROC_WAIT_NOCHILD;
        return -1;
    }
    int result = 0;
    if (isJob) {
        *status = jobStatus(ru, "procWaitChld_");
    } else if (getExitProcInfo(procTab[slot].hProcess, status, ru) < 0) {
        unlockMutex_(&procLock);
        win::CloseHandle(mine);
        *status = PROC_WAIT_SYSFAIL;
        return -1;
    } else {
        result = static_cast<int>(slotPid);
    }
    freeSlot(slot);
    unlockMutex_(&procLock);
    win::CloseHandle(mine);
    return result;
}

void procTableStats_(int *nProc, int *mProc, int *nEvent, int *mEvent) {
    if (procTab == nullptr) {
        if (nProc)
            *nProc = 0;
        if (mProc)
            *mProc = 0;
        if (nEvent)
            *nEvent = 0;
        if (mEvent)
            *mEvent = 0;
        return;
    }
    lockMutex_(&procLock);
    if (nProc)
        *nProc = numProc;
    if (mProc)
        *mProc = maxProc;
    if (nEvent)
        *nEvent = numEvent;
    if (mEvent)
        *mEvent = maxEvent;
    unlockMutex_(&procLock);
}
