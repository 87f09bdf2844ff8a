// Fixed-length I/O over sockets, pipes and files.
#include "baselib/comm/fixed_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/settings.h"
#include "winlib/posix.h"
#include "winlib/qwz_errno.h"
#include "winlib/select.h"
#include "winlib/win_error.h"

namespace {

constexpr int DEFAULT_IO_TIMEOUT_MS = 20000;
int ioTimeoutMs = 0;

// Sockets take send and receive, everything else the file calls.  Handles
// here are descriptors, so the kind is read from the descriptor itself.
bool isSock(std::int64_t handle) {
    struct stat st;
    return fstat(static_cast<int>(handle), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The Winsock code of the last failed socket call, also kept as the last
// error.
int sockError() {
    return win::setLastErrorFromErrno(errno);
}

long long steadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The clock and the pause of the paced transfer loops (a test runs them on
// its own time).
transferClockFn transferNowMs = steadyNowMs;
transferPauseFn transferPause = sleepMs_;

ssize_t sendSome(std::int64_t sock, const char *data, int n) {
    return ::send(static_cast<int>(sock), data, static_cast<std::size_t>(n), MSG_NOSIGNAL);
}

ssize_t recvSome(std::int64_t sock, char *buf, int n) {
    return ::recv(static_cast<int>(sock), buf, static_cast<std::size_t>(n), 0);
}

// Repeats one transfer attempt until n bytes are done, pausing pauseMs
// between attempts; a failed attempt (false, errno already set) or running
// past timeoutMs since start (a transferNowMs reading) ends it with 0.
template <typename Attempt>
int transferLoop(int n, long long start, int timeoutMs, int pauseMs, Attempt attempt) {
    int done = 0;
    for (;;) {
        if (!attempt(done))
            return 0;
        if (done == n)
            return n;
        if (transferNowMs() - start > timeoutMs) {
            errno = win::WSAETIMEDOUT;
            return 0;
        }
        transferPause(pauseMs);
    }
}

// The reading loop of the non-blocking readers; pauseMs between attempts.
int nbRead(std::int64_t handle, char *buf, int n, int timeoutMs, int pauseMs) {
    if ((logClassMask & LC_TRACE) != 0)
        logMessage(LOG_DEBUG, "nb_read_fix: Entering this routine...");
    const long long start = transferNowMs();
    if (n <= 0)
        return 0;
    const bool sock = isSock(handle);
    return transferLoop(n, start, timeoutMs, pauseMs, [&](int &done) {
        ssize_t cc =
            sock ? recvSome(handle, buf + done, n - done)
                 : ::read(static_cast<int>(handle), buf + done, static_cast<std::size_t>(n - done));
        if (cc > 0) {
            done += static_cast<int>(cc);
        } else if (cc < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            // Nothing there yet: try again after the pause.
        } else {
            errno = win::WSAECONNRESET;
            return false;
        }
        return true;
    });
}

// The writing loop of nb_write_fix and nb_write_timeout.
int nbWrite(std::int64_t handle, const char *data, int n, int timeoutMs, int pauseMs) {
    const long long start = transferNowMs();
    if (n <= 0)
        return 0;
    const bool sock = isSock(handle);
    return transferLoop(n, start, timeoutMs, pauseMs, [&](int &done) {
        ssize_t cc = sock ? sendSome(handle, data + done, n - done)
                          : ::write(static_cast<int>(handle), data + done,
                                    static_cast<std::size_t>(n - done));
        if (cc > 0) {
            done += static_cast<int>(cc);
        } else if (cc < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The peer is slow: the next attempt follows the pause.
        } else {
            const int err = cc < 0 ? errno : 0;
            if (err == EPIPE) {
                errno = EPIPE;
                qwzerrno = QWZE_LOSTCON;
            } else {
                errno = sock ? win::wsaErrorFromErrno(err)
                             : static_cast<int>(win::winErrorFromErrno(err));
            }
            return false;
        }
        return true;
    });
}

}  // namespace

int b_read_fix(std::int64_t handle, char *buf, int n) {
    if (n <= 0)
        return 0;
    ssize_t cc = ::read(static_cast<int>(handle), buf, static_cast<std::size_t>(n));
    if (cc >= 0)
        return static_cast<int>(cc);
    errno = win::WSAECONNRESET;
    return 0;
}

int b_write_fix(std::int64_t handle, const char *data, int n) {
    if (n <= 0)
        return 0;
    ssize_t cc = isSock(handle)
                     ? sendSome(handle, data, n)
                     : ::write(static_cast<int>(handle), data, static_cast<std::size_t>(n));
    if (cc == n)
        return n;
    const int err = cc < 0 ? errno : 0;
    errno = isSock(handle) ? win::wsaErrorFromErrno(err)
                           : static_cast<int>(win::winErrorFromErrno(err));
    if ((logClassMask & LC_COMM) != 0)
        logMessage(LOG_DEBUG2, "b_write_fix(): sent %d bytes out of %d bytes, errno = %d",
                   static_cast<int>(cc), n, errno);
    return 0;
}

int b_recv_fix(std::int64_t sock, char *buf, int n) {
    if (n <= 0)
        return 0;
    // Receives that bring bytes are gathered however many it takes (a reply
    // may arrive a few bytes at a time); only failed receives use up the
    // call limit.  The end of the stream ends the read at once.
    const int calls = n >= 3072001 ? 300000 : 3000;
    int done = 0;
    int failed = 0;
    while (done < n) {
        ssize_t cc = recvSome(sock, buf + done, n - done);
        if (cc > 0) {
            done += static_cast<int>(cc);
            continue;
        }
        if (cc < 0 && sockError() != win::WSAECONNRESET) {
            if (++failed < calls)
                continue;
            return 0;
        }
        errno = win::WSAECONNRESET;
        return 0;
    }
    return n;
}

int b_send_fix(std::int64_t sock, const char *data, int n) {
    if (n <= 0)
        return 0;
    int done = 0;
    for (int i = 0; i < 3000 && done < n; ++i) {
        ssize_t cc = sendSome(sock, data + done, n - done);
        if (cc > 0) {
            done += static_cast<int>(cc);
        } else if (cc < 0) {
            const int code = sockError();
            errno = code == win::WSAECONNRESET ? win::WSAECONNRESET : code;
            return 0;
        }
    }
    return done == n ? n : 0;
}

int nb_read_fix(std::int64_t handle, char *buf, int n) {
    const int timeout = getIoTimeout_();
    return nbRead(handle, buf, n, timeout, timeout / 20);
}

int nb_write_fix(std::int64_t handle, const char *data, int n) {
    const int timeout = getIoTimeout_();
    return nbWrite(handle, data, n, timeout, timeout / 20);
}

int nb_read_timeout(std::int64_t handle, char *buf, int n, int timeoutMs) {
    return nbRead(handle, buf, n, timeoutMs, timeoutMs / 2);
}

int nb_write_timeout(std::int64_t handle, const char *data, int n, int timeoutMs) {
    return nbWrite(handle, data, n, timeoutMs, timeoutMs / 2);
}

int nb_recv_fix(std::int64_t sock, char *buf, int n) {
    const int timeout = getIoTimeout_();
    const long long start = transferNowMs();
    if (n <= 0)
        return 0;
    return transferLoop(n, start, timeout, timeout / 20, [&](int &done) {
        ssize_t cc = recvSome(sock, buf + done, n - done);
        if (cc > 0) {
            done += static_cast<int>(cc);
        } else if (cc == 0) {
            errno = win::WSAECONNRESET;
            return false;
        } else {
            const int code = sockError();
            if (code != win::WSAEWOULDBLOCK) {
                errno = code;
                return false;
            }
        }
        return true;
    });
}

int nb_send_fix(std::int64_t sock, const char *data, int n) {
    const int timeout = getIoTimeout_();
    const long long start = transferNowMs();
    if (n <= 0)
        return 0;
    return transferLoop(n, start, timeout, timeout / 20, [&](int &done) {
        ssize_t cc = sendSome(sock, data + done, n - done);
        if (cc > 0) {
            done += static_cast<int>(cc);
        } else if (cc < 0) {
            const bool pipe = errno == EPIPE;
            const int code = sockError();
            if (code != win::WSAEWOULDBLOCK) {
                if (pipe || code == win::WSAECONNRESET) {
                    errno = EPIPE;
                    qwzerrno = QWZE_LOSTCON;
                } else {
                    errno = code;
                }
                return false;
            }
        }
        return true;
    });
}

int nb_recv_timeout(std::int64_t sock, char *buf, int n, int seconds) {
    if (n <= 0)
        return 0;
    timeval tv{seconds, 0};
    int done = 0;
    while (done < n) {
        int mask = SELECT_READ;
        const int cc = selectEvents_(sock, &mask, &tv);
        if (cc < 0) {
            qwzerrno = QWZE_SELECT_SYS;
            return 0;
        }
        if (cc == 0) {
            qwzerrno = QWZE_TIME_OUT;
            return 0;
        }
        ssize_t got = recvSome(sock, buf + done, n - done);
        if (got > 0) {
            done += static_cast<int>(got);
        } else if (got == 0) {
            errno = win::WSAECONNRESET;
            return 0;
        } else {
            const int code = sockError();
            if (code != win::WSAEWOULDBLOCK && code != win::WSAEINTR && code != win::WSATRY_AGAIN) {
                errno = code;
                return 0;
            }
        }
    }
    return n;
}

int selectEvents_(std::int64_t sock, int *mask, timeval *timeout) {
    if (mask == nullptr || sock < 0) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    const timeval atEntry = timeout ? *timeout : timeval{};
    for (;;) {
        win::fd_set rd, wr, ex;
        win::fdZero(&rd);
        win::fdZero(&wr);
        win::fdZero(&ex);
        const auto s = static_cast<win::SOCKET>(sock);
        if (*mask & SELECT_READ)
            win::fdSet(s, &rd);
        if (*mask & SELECT_WRITE)
            win::fdSet(s, &wr);
        if (*mask & SELECT_EXCEPT)
            win::fdSet(s, &ex);
        const int cc = ntSelect(s + 1, (*mask & SELECT_READ) ? &rd : nullptr,
                                (*mask & SELECT_WRITE) ? &wr : nullptr,
                                (*mask & SELECT_EXCEPT) ? &ex : nullptr, timeout);
        if (cc < 0) {
            if (errno == win::WSAEINTR) {
                if (timeout)
                    *timeout = atEntry;
                continue;
            }
            return -1;
        }
        int found = 0;
        if ((*mask & SELECT_READ) && win::fdIsSet(s, &rd))
            found |= SELECT_READ;
        if ((*mask & SELECT_WRITE) && win::fdIsSet(s, &wr))
            found |= SELECT_WRITE;
        if ((*mask & SELECT_EXCEPT) && win::fdIsSet(s, &ex))
            found |= SELECT_EXCEPT;
        *mask = found;
        return cc;
    }
}

int waitReadable_(std::int64_t sock, timeval *timeout) {
    int mask = SELECT_READ;
    return selectEvents_(sock, &mask, timeout);
}

int waitReadableSec_(std::int64_t sock, int seconds) {
    timeval tv{seconds, 0};
    const int cc = waitReadable_(sock, seconds == 0 ? nullptr : &tv);
    if (cc < 0) {
        qwzerrno = QWZE_SELECT_SYS;
        return -1;
    }
    if (cc == 0) {
        qwzerrno = QWZE_TIME_OUT;
        return -1;
    }
    return 0;
}

int connectSock_(std::int64_t sock, const sockaddr *addr, int addrLen) {
    if (::connect(static_cast<int>(sock), addr, static_cast<socklen_t>(addrLen)) == 0)
        return 0;
    errno = sockError();
    return -1;
}

int connectTimed_(std::int64_t sock, const sockaddr *addr, int addrLen, int seconds) {
    if (sock < 0 || addr == nullptr || addrLen <= 0) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    if (connectSock_(sock, addr, addrLen) == 0)
        return 0;
    if (errno != win::WSAEWOULDBLOCK && errno != win::WSAEINPROGRESS)
        return -1;
    timeval tv{seconds, 0};
    int mask = SELECT_WRITE | SELECT_EXCEPT;
    const int cc = selectEvents_(sock, &mask, seconds < 0 ? nullptr : &tv);
    if (cc < 0) {
        qwzerrno = QWZE_SELECT_SYS;
        return -1;
    }
    if (cc == 0) {
        qwzerrno = QWZE_TIME_OUT;
        return -1;
    }
    if (mask & SELECT_EXCEPT)
        return -1;
    // The select emulation reports a failed connect as writable: the
    // socket's pending error tells the two apart.
    int soErr = 0;
    socklen_t len = sizeof soErr;
    if (getsockopt(static_cast<int>(sock), SOL_SOCKET, SO_ERROR, &soErr, &len) == 0 && soErr != 0) {
        errno = win::setLastErrorFromErrno(soErr);
        return -1;
    }
    return 0;
}

std::int64_t acceptSock_(std::int64_t sock, sockaddr *addr, socklen_t *addrLen) {
    const int fd = ::accept4(static_cast<int>(sock), addr, addrLen, SOCK_CLOEXEC);
    if (fd < 0) {
        errno = sockError();
        return -1;
    }
    return fd;
}

int getIoTimeout_() {
    if (ioTimeoutMs > 0)
        return ioTimeoutMs;
    int seconds = 0;
    if (const char *text = baseParamValue("ZQV_IO_TIMEOUT"); text != nullptr) {
        const char *end = text + std::strlen(text);
        auto [p, ec] = std::from_chars(text, end, seconds);
        if (ec != std::errc() || p != end || seconds <= 0 || seconds > 2000000)
            seconds = 0;
    }
    ioTimeoutMs = seconds > 0 ? seconds * 1000 : DEFAULT_IO_TIMEOUT_MS;
    return ioTimeoutMs;
}

void setTransferClock_(transferClockFn nowMs, transferPauseFn pause) {
    transferNowMs = nowMs != nullptr ? nowMs : steadyNowMs;
    transferPause = pause != nullptr ? pause : sleepMs_;
}

void sleepMs_(int ms) {
    if (ms <= 0)
        return;
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void blockSignal_(int sig) {
    sigset_t set;
    nt::sigemptyset(&set);
    nt::sigaddset(&set, sig);
    nt::sigprocmask(2, &set, nullptr);
}
