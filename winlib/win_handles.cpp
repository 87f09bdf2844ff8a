// Kernel-object handles over Linux descriptors: events, threads, processes, waits.
#include "winlib/win_handles.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "winlib/win_error.h"

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace win {

namespace {

// A waitable object: its descriptor is readable while it is signalled.
struct Object {
    virtual ~Object() = default;
    virtual int waitFd() const = 0;
    // Called when a wait has seen the descriptor readable; false when another
    // waiter took the signal first (auto-reset events).
    virtual bool acquire() { return true; }
};

int newEventFd() {
    return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

void fdSignal(int fd) {
    std::uint64_t one = 1;
    ssize_t n = write(fd, &one, sizeof one);
    (void)n;
}

bool fdDrain(int fd) {
    std::uint64_t v;
    return read(fd, &v, sizeof v) == static_cast<ssize_t>(sizeof v);
}

bool fdReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

struct EventObject : Object {
    int fd;
    bool manual;
    std::string name;
    std::mutex lock;  // keeps the counter at 0 or 1
    EventObject(int f, bool m) : fd(f), manual(m) {}
    ~EventObject() override { close(fd); }
    int waitFd() const override { return fd; }
    bool acquire() override { return manual || fdDrain(fd); }
    void set() {
        std::lock_guard<std::mutex> g(lock);
        if (!fdReadable(fd))
            fdSignal(fd);
    }
    void reset() {
        std::lock_guard<std::mutex> g(lock);
        fdDrain(fd);
    }
};

struct ThreadObject;
thread_local ThreadObject *currentThread = nullptr;

struct ThreadObject : Object {
    int doneFd;  // signalled when the routine has returned
    int apcFd;   // signalled while procedures are queued
    std::atomic<DWORD> exitCode{STILL_ACTIVE};
    std::mutex lock;
    std::condition_variable started;
    DWORD tid = 0;
    std::deque<std::pair<ApcRoutine, std::uintptr_t>> apcs;
    // What the new thread runs, and its reference to this object, taken
    // over by the thread as it starts: nothing is allocated for the start,
    // so a thread frees nothing before its routine runs.
    ThreadRoutine routine = nullptr;
    void *arg = nullptr;
    std::shared_ptr<ThreadObject> startRef;
    ThreadObject(int d, int a) : doneFd(d), apcFd(a) {}
    ~ThreadObject() override {
        close(doneFd);
        close(apcFd);
    }
    int waitFd() const override { return doneFd; }
    void runApcs() {
        for (;;) {
            std::pair<ApcRoutine, std::uintptr_t> apc;
            {
                std::lock_guard<std::mutex> g(lock);
                if (apcs.empty()) {
                    fdDrain(apcFd);
                    return;
                }
                apc = apcs.front();
                apcs.pop_front();
            }
            apc.first(apc.second);
        }
    }
};

// Exit codes given by TerminateProcess, by pid, until the child is collected:
// every handle to the process reads the same code.
std::mutex terminateLock;
std::map<int, DWORD> &terminateCodes() {
    static auto *m = new std::map<int, DWORD>;
    return *m;
}

// The code TerminateProcess gave the pid, forgotten once read.
bool takeTerminateCode(int pid, DWORD *code) {
    std::lock_guard<std::mutex> g(terminateLock);
    auto it = terminateCodes().find(pid);
    if (it == terminateCodes().end())
        return false;
    *code = it->second;
    terminateCodes().erase(it);
    return true;
}

struct ProcessObject : Object {
    int pid;
    int fd;  // pidfd, or an eventfd that the waiter thread signals
    bool viaWaiter;
    std::mutex lock;
    bool reaped = false;
    bool codeKnown = false;
    DWORD code = STILL_ACTIVE;
    rusage usage{};
    ProcessObject(int p, int f, bool w) : pid(p), fd(f), viaWaiter(w) {}
    ~ProcessObject() override { close(fd); }
    int waitFd() const override { return fd; }

    DWORD codeFromStatus(int si_code, int status) {
        DWORD given = 0;
        bool terminated = takeTerminateCode(pid, &given);
        if (si_code == CLD_EXITED)
            return static_cast<DWORD>(status);
        if (terminated)
            return given;
        // A child ended by a signal: a fault reads as an access violation,
        // any other signal as a kill of the process layer.
        if (status == SIGSEGV || status == SIGBUS)
            return 0xC0000005;
        return 0x1000007;
    }
    // Reads the exit code without blocking, reaping the child once.
    bool poll(DWORD *out) {
        std::lock_guard<std::mutex> g(lock);
        if (!codeKnown && !viaWaiter) {
            siginfo_t info{};
            rusage ru{};
            long r = syscall(SYS_waitid, P_PIDFD, fd, &info, WEXITED | WNOHANG, &ru);
            if (r == 0 && info.si_pid != 0) {
                code = codeFromStatus(info.si_code, info.si_status);
                usage = ru;
                codeKnown = reaped = true;
            } else if (r != 0) {
                // Not our child (or already reaped elsewhere): only the end
                // itself can be seen.
                if (!fdReadable(fd)) {
                    *out = STILL_ACTIVE;
                    return true;
                }
                return false;
            }
        }
        *out = codeKnown ? code : STILL_ACTIVE;
        return true;
    }
};

struct FdObject : Object {
    int fd;
    explicit FdObject(int f) : fd(f) {}
    ~FdObject() override {
        if (fd >= 0)
            close(fd);
    }
    int waitFd() const override { return fd; }
};

}  // namespace

struct Handle {
    HandleKind kind;
    std::shared_ptr<Object> obj;
};

namespace {

bool valid(HANDLE h) {
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

template <class T>
T *as(HANDLE h, HandleKind kind) {
    if (!valid(h) || h->kind != kind)
        return nullptr;
    return static_cast<T *>(h->obj.get());
}

HANDLE newHandle(HandleKind kind, std::shared_ptr<Object> obj) {
    return new (std::nothrow) Handle{kind, std::move(obj)};
}

std::mutex namedLock;
std::map<std::string, std::weak_ptr<EventObject>> &namedEvents() {
    static auto *m = new std::map<std::string, std::weak_ptr<EventObject>>;
    return *m;
}

BOOL fail(std::uint32_t code) {
    SetLastError(code);
    return 0;
}

}  // namespace

HANDLE handleFromFd(int fd, HandleKind kind) {
    if (fd < 0)
        return nullptr;
    auto obj = std::make_shared<FdObject>(fd);
    return newHandle(kind, obj);
}

int handleFd(HANDLE h) {
    if (!valid(h))
        return -1;
    if (h->kind != HandleKind::File && h->kind != HandleKind::Socket && h->kind != HandleKind::Pipe)
        return -1;
    return static_cast<FdObject *>(h->obj.get())->fd;
}

HandleKind handleKind(HANDLE h) {
    return h->kind;
}

HANDLE CreateEvent(BOOL manualReset, BOOL initialState, const char *name) {
    std::unique_lock<std::mutex> g(namedLock, std::defer_lock);
    if (name != nullptr && *name != '\0') {
        g.lock();
        auto it = namedEvents().find(name);
        if (it != namedEvents().end()) {
            if (auto ev = it->second.lock()) {
                SetLastError(ERROR_ALREADY_EXISTS);
                return newHandle(HandleKind::Event, ev);
            }
        }
    }
    int fd = newEventFd();
    if (fd < 0) {
        setLastErrorFromErrno(errno);
        return nullptr;
    }
    auto ev = std::make_shared<EventObject>(fd, manualReset != 0);
    if (initialState)
        fdSignal(fd);
    if (g.owns_lock()) {
        ev->name = name;
        namedEvents()[name] = ev;
    }
    SetLastError(ERROR_SUCCESS);
    return newHandle(HandleKind::Event, ev);
}

HANDLE OpenEvent(const char *name) {
    if (name == nullptr)
        return fail(ERROR_INVALID_PARAMETER), nullptr;
    std::lock_guard<std::mutex> g(namedLock);
    auto it = namedEvents().find(name);
    if (it != namedEvents().end()) {
        if (auto ev = it->second.lock())
            return newHandle(HandleKind::Event, ev);
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

BOOL SetEvent(HANDLE event) {
    auto *ev = as<EventObject>(event, HandleKind::Event);
    if (ev == nullptr)
        return fail(ERROR_INVALID_HANDLE);
    ev->set();
    return 1;
}

BOOL ResetEvent(HANDLE event) {
    auto *ev = as<EventObject>(event, HandleKind::Event);
    if (ev == nullptr)
        return fail(ERROR_INVALID_HANDLE);
    ev->reset();
    return 1;
}

namespace {

// Without pidfds a thread waits for the child and signals an eventfd.
HANDLE processHandleByWaiter(int pid) {
    int fd = newEventFd();
    if (fd < 0)
        return setLastErrorFromErrno(errno), nullptr;
    auto obj = std::make_shared<ProcessObject>(pid, fd, true);
    try {
        std::thread([obj] {
            int status = 0;
            rusage ru{};
            pid_t r;
            do {
                r = wait4(obj->pid, &status, 0, &ru);
            } while (r < 0 && errno == EINTR);
            {
                std::lock_guard<std::mutex> g(obj->lock);
                if (r == obj->pid) {
                    obj->code = WIFEXITED(status)
                                    ? obj->codeFromStatus(CLD_EXITED, WEXITSTATUS(status))
                                    : obj->codeFromStatus(CLD_KILLED, WTERMSIG(status));
                    obj->usage = ru;
                    obj->codeKnown = obj->reaped = true;
                }
            }
            fdSignal(obj->fd);
        }).detach();
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return newHandle(HandleKind::Process, obj);
}

}  // namespace

std::atomic<bool> forceWaiterThreads{false};

void useProcessWaiterThreads(BOOL on) {
    forceWaiterThreads = on != 0;
}

HANDLE processHandleFromPid(int pid) {
    if (pid <= 0)
        return fail(ERROR_INVALID_PARAMETER), nullptr;
    if (forceWaiterThreads)
        return processHandleByWaiter(pid);
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        if (errno == ESRCH)
            return fail(ERROR_INVALID_PARAMETER), nullptr;
        return processHandleByWaiter(pid);
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    return newHandle(HandleKind::Process, std::make_shared<ProcessObject>(pid, fd, false));
}

namespace {

// A job object: the process group whose id is its root process's id.
struct JobObject : Object {
    int pgid;
    explicit JobObject(int g) : pgid(g) {}
    int waitFd() const override { return -1; }
};

}  // namespace

HANDLE jobHandleForGroup(int pgid) {
    if (pgid <= 0)
        return fail(ERROR_INVALID_PARAMETER), nullptr;
    std::shared_ptr<JobObject> obj(new (std::nothrow) JobObject(pgid));
    if (!obj)
        return fail(ERROR_NOT_ENOUGH_MEMORY), nullptr;
    HANDLE h = newHandle(HandleKind::Job, obj);
    if (h == nullptr)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

int jobGroupId(HANDLE job) {
    auto *j = as<JobObject>(job, HandleKind::Job);
    return j ? j->pgid : -1;
}

int processId(HANDLE process) {
    auto *p = as<ProcessObject>(process, HandleKind::Process);
    return p ? p->pid : -1;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD *code) {
    auto *p = as<ProcessObject>(process, HandleKind::Process);
    if (p == nullptr || code == nullptr)
        return fail(ERROR_INVALID_HANDLE);
    if (!p->poll(code))
        return fail(ERROR_ACCESS_DENIED);
    return 1;
}

BOOL getProcessUsage(HANDLE process, double *utime, double *stime, std::uint64_t *maxRss) {
    auto *p = as<ProcessObject>(process, HandleKind::Process);
    if (p == nullptr)
        return fail(ERROR_INVALID_HANDLE);
    std::lock_guard<std::mutex> g(p->lock);
    if (!p->reaped)
        return fail(ERROR_INVALID_PARAMETER);
    auto secs = [](const timeval &tv) { return tv.tv_sec + tv.tv_usec / 1e6; };
    if (utime)
        *utime = secs(p->usage.ru_utime);
    if (stime)
        *stime = secs(p->usage.ru_stime);
    if (maxRss)
        *maxRss = static_cast<std::uint64_t>(p->usage.ru_maxrss) * 1024;
    return 1;
}

BOOL TerminateProcess(HANDLE process, DWORD exitCode) {
    auto *p = as<ProcessObject>(process, HandleKind::Process);
    if (p == nullptr)
        return fail(ERROR_INVALID_HANDLE);
    std::lock_guard<std::mutex> g(p->lock);
    if (p->reaped)
        return fail(ERROR_ACCESS_DENIED);
    // The code is noted before the kill, so that whoever collects the child
    // finds it.  The first code given stays.
    bool noted;
    {
        std::lock_guard<std::mutex> t(terminateLock);
        noted = terminateCodes().emplace(p->pid, exitCode).second;
    }
    int r = p->viaWaiter
                ? kill(p->pid, SIGKILL)
                : static_cast<int>(syscall(SYS_pidfd_send_signal, p->fd, SIGKILL, nullptr, 0));
    if (r != 0) {
        int err = errno;
        if (noted) {
            std::lock_guard<std::mutex> t(terminateLock);
            terminateCodes().erase(p->pid);
        }
        setLastErrorFromErrno(err);
        return 0;
    }
    return 1;
}

namespace {

void *threadMain(void *raw) {
    std::shared_ptr<ThreadObject> self = std::move(static_cast<ThreadObject *>(raw)->startRef);
    {
        std::lock_guard<std::mutex> g(self->lock);
        self->tid = static_cast<DWORD>(gettid());
    }
    self->started.notify_all();
    currentThread = self.get();
    DWORD code = self->routine(self->arg);
    currentThread = nullptr;
    self->exitCode = code;
    fdSignal(self->doneFd);
    return nullptr;
}

}  // namespace

HANDLE CreateThread(unsigned stackSize, ThreadRoutine routine, void *arg, DWORD *threadId) {
    if (routine == nullptr)
        return fail(ERROR_INVALID_PARAMETER), nullptr;
    int done = newEventFd();
    int apc = newEventFd();
    if (done < 0 || apc < 0) {
        setLastErrorFromErrno(errno);
        if (done >= 0)
            close(done);
        if (apc >= 0)
            close(apc);
        return nullptr;
    }
    std::shared_ptr<ThreadObject> obj;
    HANDLE h = nullptr;
    try {
        obj = std::make_shared<ThreadObject>(done, apc);
    } catch (...) {
        close(done);
        close(apc);
    }
    if (obj)
        h = newHandle(HandleKind::Thread, obj);
    if (h == nullptr)
        return fail(ERROR_NOT_ENOUGH_MEMORY), nullptr;
    obj->routine = routine;
    obj->arg = arg;
    obj->startRef = obj;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // Stacks smaller than the platform's default are raised to it: the
    // small stacks of the original platform do not hold a Linux thread.
    size_t deflt = 0;
    pthread_attr_getstacksize(&attr, &deflt);
    if (stackSize > deflt)
        pthread_attr_setstacksize(&attr, stackSize);
    pthread_t t;
    int rc = pthread_create(&t, &attr, threadMain, obj.get());
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        obj->startRef.reset();
        delete h;
        setLastErrorFromErrno(rc);
        return nullptr;
    }
    // Only a caller that asks for the thread's ID waits for the thread to
    // run; GetThreadId waits for it otherwise.
    if (threadId) {
        std::unique_lock<std::mutex> g(obj->lock);
        obj->started.wait(g, [&] { return obj->tid != 0; });
        *threadId = obj->tid;
    }
    return h;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD *code) {
    auto *t = as<ThreadObject>(thread, HandleKind::Thread);
    if (t == nullptr || code == nullptr)
        return fail(ERROR_INVALID_HANDLE);
    *code = t->exitCode.load();
    return 1;
}

DWORD GetThreadId(HANDLE thread) {
    auto *t = as<ThreadObject>(thread, HandleKind::Thread);
    if (t == nullptr)
        return 0;
    std::unique_lock<std::mutex> g(t->lock);
    t->started.wait(g, [&] { return t->tid != 0; });
    return t->tid;
}

DWORD GetCurrentThreadId() {
    return static_cast<DWORD>(gettid());
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

DWORD QueueUserAPC(ApcRoutine routine, HANDLE thread, std::uintptr_t data) {
    auto *t = as<ThreadObject>(thread, HandleKind::Thread);
    if (t == nullptr || routine == nullptr)
        return fail(ERROR_INVALID_HANDLE);
    std::lock_guard<std::mutex> g(t->lock);
    if (fdReadable(t->doneFd))
        return fail(ERROR_INVALID_HANDLE);
    try {
        t->apcs.emplace_back(routine, data);
    } catch (...) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    fdSignal(t->apcFd);
    return 1;
}

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(DWORD ms, Clock::time_point deadline) {
    if (ms == INFINITE)
        return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        return 0;
    // Round up so that a wait never ends before its time.
    return static_cast<int>(left.count()) + 1;
}

DWORD waitHandles(DWORD count, const HANDLE *handles, BOOL waitAll, DWORD ms, BOOL alertable) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // On the stack: a wait allocates nothing (a thread that only waits
    // never needs a heap arena of its own).
    std::array<pollfd, MAXIMUM_WAIT_OBJECTS + 1> fds{};
    for (DWORD i = 0; i < count; ++i) {
        if (!valid(handles[i])) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        fds[i] = pollfd{handles[i]->obj->waitFd(), POLLIN, 0};
    }
    ThreadObject *self = alertable ? currentThread : nullptr;
    nfds_t nfds = count;
    if (self) {
        fds[count] = pollfd{self->apcFd, POLLIN, 0};
        ++nfds;
    }
    auto deadline = Clock::now() + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
    for (;;) {
        for (nfds_t i = 0; i < nfds; ++i) fds[i].revents = 0;
        int r = poll(fds.data(), nfds, remainingMs(ms, deadline));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            setLastErrorFromErrno(errno);
            return WAIT_FAILED;
        }
        if (self && (fds[count].revents & POLLIN)) {
            self->runApcs();
            return WAIT_IO_COMPLETION;
        }
        if (r > 0) {
            if (!waitAll) {
                for (DWORD i = 0; i < count; ++i) {
                    if (fds[i].revents & (POLLIN | POLLERR | POLLHUP)) {
                        if (handles[i]->obj->acquire())
                            return WAIT_OBJECT_0 + i;
                    }
                }
            } else {
                bool all = true;
                for (DWORD i = 0; i < count && all; ++i)
                    all = (fds[i].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
                if (all) {
                    // Take every object; an auto-reset event lost to another
                    // waiter meanwhile sends us round again.
                    bool took = true;
                    for (DWORD i = 0; i < count; ++i) took = handles[i]->obj->acquire() && took;
                    if (took)
                        return WAIT_OBJECT_0;
                } else if (remainingMs(ms, deadline) != 0) {
                    // Some are signalled, not all: look again shortly.
                    usleep(1000);
                    continue;
                }
            }
        }
        if (remainingMs(ms, deadline) == 0) {
            SetLastError(ERROR_SUCCESS);
            return WAIT_TIMEOUT;
        }
    }
}

}  // namespace

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds) {
    return waitHandles(1, &h, 0, milliseconds, 0);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE *handles, BOOL waitAll, DWORD milliseconds) {
    return waitHandles(count, handles, waitAll, milliseconds, 0);
}

DWORD WaitForSingleObjectEx(HANDLE h, DWORD milliseconds, BOOL alertable) {
    return waitHandles(1, &h, 0, milliseconds, alertable);
}

DWORD WaitForMultipleObjectsEx(DWORD count, const HANDLE *handles, BOOL waitAll, DWORD milliseconds,
                               BOOL alertable) {
    return waitHandles(count, handles, waitAll, milliseconds, alertable);
}

BOOL setHandleInherit(HANDLE h, BOOL inherit) {
    int fd = handleFd(h);
    if (fd < 0)
        return fail(ERROR_INVALID_HANDLE);
    int flags = fcntl(fd, F_GETFD);
    if (flags < 0) {
        setLastErrorFromErrno(errno);
        return 0;
    }
    flags = inherit ? (flags & ~FD_CLOEXEC) : (flags | FD_CLOEXEC);
    if (fcntl(fd, F_SETFD, flags) < 0) {
        setLastErrorFromErrno(errno);
        return 0;
    }
    return 1;
}

BOOL DuplicateHandle(HANDLE source, HANDLE *target) {
    if (!valid(source) || target == nullptr)
        return fail(ERROR_INVALID_HANDLE);
    if (handleFd(source) >= 0) {
        // Descriptors get a descriptor of their own, so that each handle has
        // its own inherit flag; the copy is not inherited.
        int fd = fcntl(handleFd(source), F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            setLastErrorFromErrno(errno);
            return 0;
        }
        HANDLE h = handleFromFd(fd, source->kind);
        if (h == nullptr) {
            close(fd);
            return fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        *target = h;
        return 1;
    }
    HANDLE h = newHandle(source->kind, source->obj);
    if (h == nullptr)
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    *target = h;
    return 1;
}

BOOL CloseHandle(HANDLE h) {
    if (!valid(h))
        return fail(ERROR_INVALID_HANDLE);
    if (h->kind == HandleKind::Event) {
        // The last handle of a named event removes its name.
        auto *ev = static_cast<EventObject *>(h->obj.get());
        if (!ev->name.empty()) {
            std::lock_guard<std::mutex> g(namedLock);
            if (h->obj.use_count() == 1)
                namedEvents().erase(ev->name);
        }
    }
    delete h;
    return 1;
}

void InitializeCriticalSection(CRITICAL_SECTION *cs) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&cs->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

void EnterCriticalSection(CRITICAL_SECTION *cs) {
    pthread_mutex_lock(&cs->mutex);
}

void LeaveCriticalSection(CRITICAL_SECTION *cs) {
    pthread_mutex_unlock(&cs->mutex);
}

void DeleteCriticalSection(CRITICAL_SECTION *cs) {
    pthread_mutex_destroy(&cs->mutex);
}

}  // namespace win
