// Select emulation: Winsock-style select over poll, wake-up socket pairs that
// let registered signal handlers interrupt a waiting select, and the variant
// that also watches a Windows handle through a watcher thread.
#include "winlib/select.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "winlib/nt_log.h"
#include "winlib/qwz_errno.h"
#include "winlib/socket_pair.h"
#include "winlib/win_error.h"

namespace win {

void fdZero(fd_set *set) {
    set->fd_count = 0;
}

void fdSet(SOCKET s, fd_set *set) {
    if (fdIsSet(s, set) || set->fd_count >= WSA_FD_SETSIZE)
        return;
    set->fd_array[set->fd_count++] = s;
}

void fdClr(SOCKET s, fd_set *set) {
    for (std::uint32_t i = 0; i < set->fd_count; ++i) {
        if (set->fd_array[i] != s)
            continue;
        std::memmove(&set->fd_array[i], &set->fd_array[i + 1],
                     (set->fd_count - i - 1) * sizeof(SOCKET));
        --set->fd_count;
        return;
    }
}

int fdIsSet(SOCKET s, const fd_set *set) {
    std::uint32_t n = set->fd_count < WSA_FD_SETSIZE ? set->fd_count : WSA_FD_SETSIZE;
    for (std::uint32_t i = 0; i < n; ++i)
        if (set->fd_array[i] == s)
            return 1;
    return 0;
}

namespace {

// The poll list of one select: a few sockets in place (a wait on one socket
// allocates nothing), more on the heap.
class PollList {
  public:
    pollfd *data() { return heap_.empty() ? inPlace_ : heap_.data(); }
    const pollfd *data() const { return heap_.empty() ? inPlace_ : heap_.data(); }
    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    const pollfd *begin() const { return data(); }
    const pollfd *end() const { return data() + n_; }

    // Index of the socket, adding it when new; may throw std::bad_alloc.
    std::size_t index(SOCKET s, short events) {
        pollfd *fds = data();
        for (std::size_t i = 0; i < n_; ++i) {
            if (fds[i].fd == s) {
                fds[i].events |= events;
                return i;
            }
        }
        if (heap_.empty() && n_ == kInPlace)
            heap_.assign(inPlace_, inPlace_ + n_);
        if (heap_.empty())
            inPlace_[n_] = pollfd{s, events, 0};
        else
            heap_.push_back(pollfd{s, events, 0});
        return n_++;
    }

  private:
    static constexpr std::size_t kInPlace = 8;
    pollfd inPlace_[kInPlace];
    std::vector<pollfd> heap_;
    std::size_t n_ = 0;
};

// Keeps in the set the sockets whose poll result shows one of the bits.
int keepReady(fd_set *set, const PollList &fds, short bits) {
    if (set == nullptr)
        return 0;
    std::uint32_t kept = 0;
    std::uint32_t n = set->fd_count < WSA_FD_SETSIZE ? set->fd_count : WSA_FD_SETSIZE;
    for (std::uint32_t i = 0; i < n; ++i) {
        for (const pollfd &p : fds) {
            if (p.fd == set->fd_array[i]) {
                if (p.revents & bits)
                    set->fd_array[kept++] = set->fd_array[i];
                break;
            }
        }
    }
    set->fd_count = kept;
    return static_cast<int>(kept);
}

}  // namespace

int select(int /*count*/, fd_set *readSet, fd_set *writeSet, fd_set *exceptSet,
           const timeval *timeout) {
    PollList fds;
    try {
        const struct {
            fd_set *set;
            short events;
        } sets[] = {{readSet, POLLIN}, {writeSet, POLLOUT}, {exceptSet, POLLPRI}};
        for (const auto &s : sets) {
            if (s.set == nullptr)
                continue;
            std::uint32_t n = s.set->fd_count < WSA_FD_SETSIZE ? s.set->fd_count : WSA_FD_SETSIZE;
            for (std::uint32_t i = 0; i < n; ++i) {
                if (s.set->fd_array[i] < 0) {
                    WSASetLastError(WSAENOTSOCK);
                    return -1;
                }
                fds.index(s.set->fd_array[i], s.events);
            }
        }
    } catch (const std::bad_alloc &) {
        WSASetLastError(WSAENOBUFS);
        return -1;
    }
    if (fds.empty()) {
        WSASetLastError(WSAEINVAL);
        return -1;
    }

    using Clock = std::chrono::steady_clock;
    long long waitMs = -1;
    if (timeout != nullptr) {
        if (timeout->tv_sec < 0 || timeout->tv_usec < 0) {
            WSASetLastError(WSAEINVAL);
            return -1;
        }
        waitMs = static_cast<long long>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
    int n;
    for (;;) {
        int ms = -1;
        if (waitMs >= 0) {
            // Rounded up, so that the wait never ends before the deadline.
            auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            ms = left < 0 ? 0 : (left > 0x7fffffff ? 0x7fffffff : static_cast<int>(left));
        }
        n = ::poll(fds.data(), fds.size(), ms);
        if (n >= 0 || errno != EINTR)
            break;
    }
    if (n < 0) {
        WSASetLastError(wsaErrorFromErrno(errno));
        return -1;
    }
    for (const pollfd &p : fds) {
        if (p.revents & POLLNVAL) {
            WSASetLastError(WSAENOTSOCK);
            return -1;
        }
    }
    if (n == 0) {
        for (fd_set *s : {readSet, writeSet, exceptSet})
            if (s)
                s->fd_count = 0;
        return 0;
    }
    int ready = keepReady(readSet, fds, POLLIN | POLLHUP | POLLERR);
    ready += keepReady(writeSet, fds, POLLOUT | POLLERR);
    ready += keepReady(exceptSet, fds, POLLPRI | POLLERR);
    return ready;
}

}  // namespace win

namespace {

struct HandlerEntry {
    int sig;
    NtSelectHandler handler;
};

HandlerEntry handlers[NT_SELECT_MAX_HANDLERS];
std::atomic<int> handlerCount{0};
std::atomic<bool> wakeupOn{false};

// Global pair {write end, read end}, made at the first registration.
win::SOCKET globalPair[2] = {-1, -1};

// Per-thread pairs keyed by the thread ID, guarded by tableLock.
std::once_flag tableOnce;
win::CRITICAL_SECTION tableLock;
std::map<long, win::SOCKET *> *threadPairs = nullptr;
std::time_t lastPurge = 0;

constexpr int PURGE_INTERVAL_SECONDS = 60;

void setUpTable() {
    std::call_once(tableOnce, [] {
        win::InitializeCriticalSection(&tableLock);
        threadPairs = new (std::nothrow) std::map<long, win::SOCKET *>();
        lastPurge = std::time(nullptr);
    });
}

long currentThreadId() {
    return static_cast<long>(::syscall(SYS_gettid));
}

bool setNonBlocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Makes a pair {write end, read end} with a non-blocking read end.
bool makeWakeupPair(win::SOCKET pair[2]) {
    int sv[2];
    if (nt::socketpair(AF_INET, SOCK_STREAM, 0, sv) != 0)
        return false;
    if (!setNonBlocking(sv[0])) {
        win::setLastErrorFromErrno(errno);
        ::close(sv[0]);
        ::close(sv[1]);
        return false;
    }
    pair[0] = sv[1];
    pair[1] = sv[0];
    return true;
}

void closePair(win::SOCKET pair[2]) {
    for (int i = 0; i < 2; ++i) {
        if (pair[i] >= 0)
            ::close(pair[i]);
        pair[i] = -1;
    }
}

// Runs the handlers of one message in registration order; false when one of
// them asks the waiting call to stop.
bool runHandlers(const char *msg) {
    char text[NT_SELECT_MSG_SIZE + 1];
    std::memcpy(text, msg, NT_SELECT_MSG_SIZE);
    text[NT_SELECT_MSG_SIZE] = '\0';
    int sig = std::atoi(text);
    int n = handlerCount.load();
    for (int i = 0; i < n; ++i) {
        if (handlers[i].sig == sig && handlers[i].handler(sig) != 0)
            return false;
    }
    return true;
}

// Reads wake-up messages until the read fails or ends.  Returns false when a
// handler asked to stop; else *err holds the Winsock error that ended the
// reading (WSAECONNRESET for the end of the stream).
bool drainSocket(win::SOCKET s, int *err) {
    for (;;) {
        char msg[NT_SELECT_MSG_SIZE];
        ssize_t n = ::recv(s, msg, sizeof(msg), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *err = n == 0 ? win::WSAECONNRESET : win::wsaErrorFromErrno(errno);
            return true;
        }
        if (n < NT_SELECT_MSG_SIZE)
            std::memset(msg + n, 0, NT_SELECT_MSG_SIZE - n);
        if (!runHandlers(msg))
            return false;
    }
}

// Whether the thread with this ID has ended: 1 ended, 0 alive, -1 unknown
// (the message is logged).
int threadEnded(long tid) {
    std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
    FILE *f = std::fopen(path.c_str(), "r");
    if (f == nullptr) {
        if (errno == ENOENT || errno == ESRCH)
            return 1;
        win::setLastErrorFromErrno(errno);
        ntLog(LOG_DEBUG, "%s: %s() failed, %N.", "ntSelectHTabCleanup", "OpenThread");
        return -1;
    }
    char buf[512];
    std::size_t n = std::fread(buf, 1, sizeof(buf) - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // The state follows the parenthesised command name.
    const char *close = std::strrchr(buf, ')');
    if (close == nullptr || close[1] != ' ' || close[2] == '\0') {
        win::SetLastError(win::ERROR_INVALID_HANDLE);
        ntLog(LOG_ERR, "%s: %s() failed, %N.", "ntSelectHTabCleanup", "GetExitCodeThread");
        return -1;
    }
    char state = close[2];
    return state == 'Z' || state == 'X' ? 1 : 0;
}

}  // namespace

int ntSelectAddHandler(int sig, NtSelectHandler handler) {
    int n = handlerCount.load();
    if (n >= NT_SELECT_MAX_HANDLERS) {
        qwzerrno = QWZE_SEL_FULL;
        return 0;
    }
    if (n == 0 && globalPair[0] < 0) {
        if (!makeWakeupPair(globalPair)) {
            qwzerrno = QWZE_SEL_PAIR;
            return 0;
        }
    }
    handlers[n] = HandlerEntry{sig, handler};
    handlerCount.store(n + 1);
    wakeupOn.store(true);
    return 1;
}

void ntSelectHTabCleanup() {
    setUpTable();
    if (threadPairs == nullptr)
        return;
    win::EnterCriticalSection(&tableLock);
    for (auto it = threadPairs->begin(); it != threadPairs->end();) {
        if (threadEnded(it->first) == 1) {
            closePair(it->second);
            std::free(it->second);
            it = threadPairs->erase(it);
        } else {
            ++it;
        }
    }
    win::LeaveCriticalSection(&tableLock);
}

win::SOCKET *ntSelectGetThreadPair() {
    setUpTable();
    if (threadPairs == nullptr) {
        qwzerrno = QWZE_NO_MEM;
        return nullptr;
    }
    win::SOCKET *pair = nullptr;
    win::EnterCriticalSection(&tableLock);
    std::time_t now = std::time(nullptr);
    if (now - lastPurge >= PURGE_INTERVAL_SECONDS) {
        ntSelectHTabCleanup();
        lastPurge = now;
    }
    const long tid = currentThreadId();
    auto it = threadPairs->find(tid);
    if (it != threadPairs->end()) {
        pair = it->second;
    } else {
        pair = static_cast<win::SOCKET *>(std::calloc(2, sizeof(win::SOCKET)));
        if (pair == nullptr) {
            qwzerrno = QWZE_NO_MEM;
        } else if (!makeWakeupPair(pair)) {
            std::free(pair);
            pair = nullptr;
            qwzerrno = QWZE_SEL_PAIR;
        } else {
            try {
                threadPairs->emplace(tid, pair);
            } catch (const std::bad_alloc &) {
                closePair(pair);
                std::free(pair);
                pair = nullptr;
                qwzerrno = QWZE_NO_MEM;
            }
        }
    }
    win::LeaveCriticalSection(&tableLock);
    return pair;
}

int ntSelectWakeup(int sig) {
    char msg[NT_SELECT_MSG_SIZE] = {};
    std::snprintf(msg, sizeof(msg), "%d", sig);
    setUpTable();
    bool ok = true;
    int err = 0;
    auto sendTo = [&](win::SOCKET s) {
        ssize_t n = s < 0 ? -1 : ::send(s, msg, sizeof(msg), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n != static_cast<ssize_t>(sizeof(msg))) {
            ok = false;
            err = s < 0 ? win::WSAENOTSOCK : win::wsaErrorFromErrno(errno);
        }
    };
    win::EnterCriticalSection(&tableLock);
    if (threadPairs != nullptr && !threadPairs->empty()) {
        ntSelectHTabCleanup();
        lastPurge = std::time(nullptr);
        for (auto &entry : *threadPairs) sendTo(entry.second[0]);
    } else {
        sendTo(globalPair[0]);
    }
    win::LeaveCriticalSection(&tableLock);
    if (!ok) {
        qwzerrno = QWZE_SEL_SEND;
        errno = err;
        return 0;
    }
    return 1;
}

int ntSelect(int count, win::fd_set *readSet, win::fd_set *writeSet, win::fd_set *exceptSet,
             const timeval *timeout) {
    const bool on = wakeupOn.load();
    win::SOCKET wake = -1;
    win::fd_set *target = nullptr;
    if (on) {
        win::SOCKET *pair = ntSelectGetThreadPair();
        if (pair == nullptr) {
            errno = win::WSAGetLastError();
            qwzerrno = QWZE_SEL_NOSOCK;
            return -1;
        }
        wake = pair[1];
        target = readSet ? readSet : writeSet ? writeSet : exceptSet;
        if (target == nullptr) {
            errno = 0;
            qwzerrno = QWZE_SEL_NOSOCK;
            return -1;
        }
        win::fdSet(wake, target);
    }

    int result = win::select(count, readSet, writeSet, exceptSet, timeout);
    if (result < 0) {
        errno = win::WSAGetLastError();
        qwzerrno = QWZE_SEL_SELECT;
        return -1;
    }
    if (result <= 0 || !on)
        return result;
    win::fd_set *marked = nullptr;
    for (win::fd_set *s : {readSet, writeSet, exceptSet}) {
        if (s != nullptr && win::fdIsSet(wake, s)) {
            marked = s;
            break;
        }
    }
    if (marked == nullptr)
        return result;

    int err = 0;
    if (!drainSocket(wake, &err)) {
        errno = win::WSAEINTR;
        qwzerrno = QWZE_SEL_HANDLER;
        return -1;
    }
    if (err != win::WSAEWOULDBLOCK) {
        errno = err;
        qwzerrno = QWZE_SEL_RECV;
        return -1;
    }
    qwzerrno = QWZE_SEL_WAKEUP;
    errno = win::WSAEINTR;
    win::fdClr(wake, marked);
    return result - 1;
}

int ntSelectDrainGlobal(int *status) {
    int err = win::WSAENOTSOCK;
    if (globalPair[1] >= 0 && !drainSocket(globalPair[1], &err)) {
        if (status)
            *status = -1;
        qwzerrno = QWZE_SEL_HANDLER;
        return 0;
    }
    if (status)
        *status = err;
    if (err != win::WSAEWOULDBLOCK) {
        qwzerrno = QWZE_SEL_RECV;
        return -1;
    }
    return 1;
}

void ntSelectCloseGlobalPair() {
    closePair(globalPair);
}

// ---- Select with a watched handle ------------------------------------------

namespace {

win::HANDLE event0 = nullptr;       // the select call has ended
win::HANDLE threadEvent = nullptr;  // the watcher has finished its cycle
win::HANDLE eventX = nullptr;       // start the watcher's next cycle
win::HANDLE watcherThread = nullptr;
std::atomic<ntHandleSet *> watchedSet{nullptr};
std::atomic<bool> selectInProgress{false};
std::atomic<bool> watcherDead{false};
std::atomic<bool> watcherStop{false};
std::atomic<int> watcherReady{0};

constexpr win::DWORD WATCHER_STOP_WAIT_MS = 2000;
constexpr win::DWORD POLL_SLICE_MS = 100;

long lastErr() {
    return static_cast<long>(win::GetLastError());
}

// Ends the watcher after a fatal failure.
win::DWORD watcherFatal(const char *format) {
    std::fprintf(stderr, format, lastErr());
    return static_cast<win::DWORD>(ntSelectThreadExit(-1));
}

// Whether the first handle of the set is ready; -1 after a fatal failure.
int firstHandleReady(win::HANDLE h) {
    win::DWORD w = win::WaitForSingleObject(h, 0);
    if (w == win::WAIT_FAILED)
        return -1;
    if (w != win::WAIT_OBJECT_0)
        return 0;
    int fd = win::handleFd(h);
    if (fd >= 0 && ::isatty(fd))
        return isRealKeyEvent(h);
    return 1;
}

win::DWORD watcherMain(void *) {
    for (;;) {
        ntHandleSet *set = watchedSet.load();
        win::HANDLE waitOn[win::MAXIMUM_WAIT_OBJECTS];
        waitOn[0] = event0;
        win::DWORD numHdl = 1;
        std::uint32_t setCount = set ? set->count : 0;
        if (setCount > NT_HANDLE_SET_SIZE)
            setCount = NT_HANDLE_SET_SIZE;
        for (std::uint32_t i = 0; i < setCount; ++i) waitOn[numHdl++] = set->handles[i];

        win::DWORD w = win::WaitForMultipleObjects(numHdl, waitOn, 0, win::INFINITE);
        if (watcherStop.load())
            return 1;
        if (w == win::WAIT_FAILED) {
            if (win::GetLastError() != win::ERROR_INVALID_HANDLE)
                return watcherFatal("WaitForMultipleObjects error %ld\n");
            std::fprintf(stderr, "You should not see this line.\n");
            std::fprintf(stderr,
                         "numHdl=%d, gR2->fd_count=%d, gHEvent0=%p, gR2->fd_array[0]=%p, "
                         "handle[0]=%p, handle[1]=%p.\n",
                         static_cast<int>(numHdl), static_cast<int>(setCount),
                         static_cast<void *>(event0),
                         setCount ? static_cast<void *>(set->handles[0]) : nullptr,
                         static_cast<void *>(waitOn[0]),
                         numHdl > 1 ? static_cast<void *>(waitOn[1]) : nullptr);
            watcherReady.store(0);
        } else {
            if (w == win::WAIT_OBJECT_0 + 1 && selectInProgress.load())
                ntSelectWakeup(0);
            if (setCount == 0) {
                watcherReady.store(0);
            } else {
                int ready = firstHandleReady(set->handles[0]);
                if (ready < 0)
                    return watcherFatal("WaitForSingleObject stdin in thread error %ld\n");
                watcherReady.store(ready);
                if (!ready) {
                    // Drop the handle that is not ready; the later ones move down.
                    std::memmove(&set->handles[0], &set->handles[1],
                                 (set->count - 1) * sizeof(win::HANDLE));
                    --set->count;
                }
            }
        }

        if (!win::SetEvent(threadEvent))
            return watcherFatal("SetEvent threadEvent in thread error %ld\n");
        if (win::WaitForSingleObject(eventX, win::INFINITE) == win::WAIT_FAILED)
            return watcherFatal("WaitForSingleObject eventX in thread error %ld\n");
        if (watcherStop.load())
            return 1;
        if (!win::ResetEvent(eventX))
            return watcherFatal("ResetEvent eventX in thread error %ld\n");
    }
}

// Creates the named manual-reset event; prints the message on failure.
bool createWatchEvent(win::HANDLE *ev, const char *prefix, const char *message) {
    char name[64];
    std::snprintf(name, sizeof(name), "%s-%d", prefix, static_cast<int>(::getpid()));
    *ev = win::CreateEvent(1, 0, name);
    if (*ev == nullptr) {
        std::fprintf(stderr, message, lastErr());
        return false;
    }
    return true;
}

int handlesFail() {
    ntSelectShutdown();
    return -1;
}

}  // namespace

void ntSelectCloseWatchEvents() {
    for (win::HANDLE *ev : {&event0, &threadEvent, &eventX}) {
        if (*ev != nullptr)
            win::CloseHandle(*ev);
        *ev = nullptr;
    }
}

void ntSelectShutdown() {
    ntSelectCloseGlobalPair();
    if (watcherThread != nullptr) {
        // The watcher ends with exit code 1 at its next wake-up.
        watcherStop.store(true);
        if (event0)
            win::SetEvent(event0);
        if (eventX)
            win::SetEvent(eventX);
        win::WaitForSingleObject(watcherThread, WATCHER_STOP_WAIT_MS);
        win::CloseHandle(watcherThread);
        watcherThread = nullptr;
    }
    ntSelectCloseWatchEvents();
    selectInProgress.store(false);
}

int ntSelectThreadExit(int code) {
    watcherDead.store(true);
    ntSelectWakeup(0);
    return code;
}

int ntSelectHandles(int count, ntHandleSet *handleSet, win::fd_set *readSet, win::fd_set *writeSet,
                    win::fd_set *exceptSet, const timeval *timeout) {
    selectInProgress.store(true);
    watchedSet.store(handleSet);

    if (watcherThread == nullptr) {
        ntSelectCloseWatchEvents();
        if (!createWatchEvent(&event0, "event0", "CreateEvent event0 error %ld\n") ||
            !createWatchEvent(&threadEvent, "threadEvent", "CreateEvent threadEvent error %ld\n") ||
            !createWatchEvent(&eventX, "eventX", "CreateEvent eventX error %ld\n"))
            return handlesFail();
        watcherDead.store(false);
        watcherStop.store(false);
        win::DWORD tid = 0;
        watcherThread = win::CreateThread(0, watcherMain, nullptr, &tid);
        if (watcherThread == nullptr) {
            std::fprintf(stderr, "thrdStart_ error %d, %ld\n", qwzerrno, lastErr());
            return handlesFail();
        }
    } else {
        if (!win::ResetEvent(event0)) {
            std::fprintf(stderr, "ResetEvent event0 error %ld\n", lastErr());
            return handlesFail();
        }
        if (!win::ResetEvent(threadEvent)) {
            std::fprintf(stderr, "ResetEvent threadEvent error %ld\n", lastErr());
            return handlesFail();
        }
        if (!win::SetEvent(eventX)) {
            std::fprintf(stderr, "SetEvent eventX error %ld\n", lastErr());
            return handlesFail();
        }
    }

    int result = ntSelect(count, readSet, writeSet, exceptSet, timeout);
    const int selectErrno = errno;
    if (result == -1) {
        std::fprintf(stderr, "NTSelect failed, LastErr=%ld, errno=%ld, qwzerrno=%ld\n", lastErr(),
                     static_cast<long>(errno), static_cast<long>(qwzerrno));
        return handlesFail();
    }

    selectInProgress.store(false);
    if (!win::SetEvent(event0)) {
        std::fprintf(stderr, "SetEvent event0 error %ld\n", lastErr());
        return handlesFail();
    }
    // Wait for the watcher's cycle; a watcher that died never signals.
    for (;;) {
        win::DWORD w = win::WaitForSingleObject(threadEvent, POLL_SLICE_MS);
        if (w == win::WAIT_OBJECT_0)
            break;
        if (w == win::WAIT_FAILED) {
            std::fprintf(stderr, "WaitForSingleObject threadEvent error %ld\n", lastErr());
            return handlesFail();
        }
        if (watcherDead.load())
            break;
    }
    if (watcherDead.load())
        return handlesFail();
    // Callers tell an interruption by errno, as after ntSelect.
    errno = selectErrno;
    return result + watcherReady.load();
}

int isRealKeyEvent(win::HANDLE console) {
    int fd = win::handleFd(console);
    if (fd < 0) {
        win::SetLastError(win::ERROR_INVALID_HANDLE);
        std::fprintf(stderr, "isRealKeyEvent: GetNumberOfConsoleInputEvents error %ld.\n",
                     lastErr());
        return 0;
    }
    // A terminal has no other input events than keys: pending input is a key.
    pollfd p{fd, POLLIN, 0};
    int n = ::poll(&p, 1, 0);
    if (n < 0) {
        win::setLastErrorFromErrno(errno);
        std::fprintf(stderr, "isRealKeyEvent: PeekConsoleInput error %ld\n", lastErr());
        return 0;
    }
    return n > 0 && (p.revents & POLLIN) ? 1 : 0;
}
