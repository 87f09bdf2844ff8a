// Sockets and privileged ports.
#include "baselib/comm/socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "baselib/comm/fixed_io.h"
#include "baselib/conf/env_query.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/hostnames/resolver.h"
#include "baselib/hostnames/sock_addr.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/settings.h"
#include "baselib/runtime/thread.h"
#include "baselib/xdr/header.h"
#include "winlib/qwz_errno.h"
#include "winlib/win_error.h"

namespace {

// The search of bindPrivPort: one counter under one lock made once.
std::uint16_t privPortCounter = PRIV_PORT_HIGH;
onceRecord privPortOnce{};
critSec privPortLock;
bool privPortLockMade = false;

void makePrivPortLock(onceRecord *) {
    privPortLockMade = initCritSec(&privPortLock) == 0;
}

// The counter of CreateSockXident_ and its seeded flag (one thread).
std::uint16_t xidentCounter = 0;
bool xidentSeeded = false;

constexpr int ADDR_BLOCK = 128;

// The socket error of a failed call, kept in errno and as the last error.
int sockKeepError() {
    const int code = win::setLastErrorFromErrno(errno);
    errno = code;
    return code;
}

// Closes a socket without losing the error of the call that failed.
void closeKeepErrno(int sock) {
    const int saved = errno;
    ::close(sock);
    errno = saved;
}

// The any-address of the family with port 0.
socklen_t anyAddress(int sysFam, sockaddr_storage *ss) {
    std::memset(ss, 0, sizeof *ss);
    if (sysFam == AF_INET6) {
        auto *a6 = reinterpret_cast<sockaddr_in6 *>(ss);
        a6->sin6_family = AF_INET6;
        a6->sin6_addr = in6addr_any;
        return sizeof(sockaddr_in6);
    }
    auto *a4 = reinterpret_cast<sockaddr_in *>(ss);
    a4->sin_family = AF_INET;
    a4->sin_addr.s_addr = htonl(INADDR_ANY);
    return sizeof(sockaddr_in);
}

void setPort(sockaddr *addr, std::uint16_t port) {
    if (addr->sa_family == AF_INET6)
        reinterpret_cast<sockaddr_in6 *>(addr)->sin6_port = htons(port);
    else
        reinterpret_cast<sockaddr_in *>(addr)->sin_port = htons(port);
}

// A seed in the privileged range from the time and the process ID.
std::uint16_t sockSeedPort() {
    const auto t = static_cast<std::uint16_t>(std::time(nullptr) & 0xffff);
    const auto p = static_cast<std::uint16_t>(getpid() & 0xffff);
    auto port = static_cast<std::uint16_t>(PRIV_PORT_HIGH - ((t | p) % 512));
    if (port < PRIV_PORT_LOW)
        port = PRIV_PORT_HIGH;
    return port;
}

void freeList(addrinfo *list) {
    if (list != nullptr)
        resolverOps().freeaddrinfo(list);
}

// The passive address list of a port for listening sockets.
int passiveList(int family, int port, addrinfo **out) {
    return getAddrinfo_(nullptr, port, AI_PASSIVE, family, SOCK_STREAM, out);
}

// Binds and listens on the entries of a passive list in turn; the socket, or
// -1 (no entry bound) or -3 (listen failed).  exclusive selects exclusive
// address use instead of address reuse.
int listenOnList(addrinfo *list, bool exclusive, const char *fname, bool *listenFailed) {
    for (addrinfo *ai = list; ai != nullptr; ai = ai->ai_next) {
        int s = Socket_(ai->ai_family, ai->ai_socktype, ai->ai_protocol, 0);
        if (s < 0)
            continue;
        int one = 1;
        if (!exclusive && setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) < 0)
            logMessage(LOG_ERR, "%s: cannot set socket options: %s", fname,
                       win::winErrorText(static_cast<std::uint32_t>(sockKeepError())));
        if (::bind(s, ai->ai_addr, ai->ai_addrlen) < 0) {
            sockKeepError();
            closeKeepErrno(s);
            qwzerrno = QWZE_SOCK_SYS;
            continue;
        }
        if (::listen(s, 10) < 0) {
            sockKeepError();
            closeKeepErrno(s);
            qwzerrno = QWZE_SOCK_SYS;
            if (listenFailed)
                *listenFailed = true;
            return -3;
        }
        return s;
    }
    qwzerrno = QWZE_SOCK_SYS;
    return -1;
}

}  // namespace

int sysFamily_(int family) {
    switch (family) {
        case 0:
            return AF_UNSPEC;
        case AF_INET:
            return AF_INET;
        case QWZ_AF_INET6:
        case AF_INET6:
            return AF_INET6;
        default:
            return -1;
    }
}

int Socket_(int family, int type, int protocol, int /*options*/) {
    // Sockets here work with the file calls whatever the open type, so the
    // open-type switch of other platforms has nothing to do.
    int fam = isIPv6Enabled() ? sysFamily_(family) : AF_INET;
    if (fam < 0)
        fam = family;
    const int s = ::socket(fam, type | SOCK_CLOEXEC, protocol);
    if (s < 0) {
        sockKeepError();
        return -1;
    }
    return s;
}

int SocketDefault_(int family, int type, int protocol) {
    return Socket_(family, type, protocol, 0);
}

int io_nonblock_(int sock) {
    const int flags = fcntl(sock, F_GETFL);
    if (flags < 0 || fcntl(sock, F_SETFL, flags | O_NONBLOCK) < 0) {
        sockKeepError();
        return -1;
    }
    return 0;
}

int io_block_(int sock) {
    const int flags = fcntl(sock, F_GETFL);
    if (flags < 0 || fcntl(sock, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        sockKeepError();
        return -1;
    }
    return 0;
}

int bindPrivPort(int sock, sockaddr *addr, int addrLen) {
    static const char fname[] = "bindPrivPort";
    if (addr == nullptr || addrLen <= 0) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    runOnce(&privPortOnce, makePrivPortLock);
    if (!privPortLockMade)
        return -1;
    enterCritSec(&privPortLock);
    int result = -1;
    int code = 0;
    int tries = 0;
    for (; tries < 512; ++tries) {
        if (privPortCounter < PRIV_PORT_LOW)
            privPortCounter = PRIV_PORT_HIGH;
        setPort(addr, privPortCounter);
        if (::bind(sock, addr, static_cast<socklen_t>(addrLen)) == 0) {
            --privPortCounter;
            result = 0;
            break;
        }
        code = sockKeepError();
        if (code != win::WSAEADDRINUSE && code != win::WSAEADDRNOTAVAIL) {
            logMessage(LOG_ERR, "%s: bind failed, errno=%d, %s", fname, code,
                       win::winErrorText(static_cast<std::uint32_t>(code)));
            qwzerrno = QWZE_SOCK_SYS;
            break;
        }
        --privPortCounter;
    }
    if (tries == 512) {
        logMessage(LOG_WARNING, "%s: privilege port between %d and %d can not be used. errno=%d %s",
                   fname, PRIV_PORT_LOW, PRIV_PORT_HIGH, code,
                   win::winErrorText(static_cast<std::uint32_t>(code)));
        qwzerrno = QWZE_SOCK_SYS;
    }
    leaveCritSec(&privPortLock);
    if (result < 0)
        errno = code;
    return result;
}

// A socket for CreateSock_ and CreateSockXident_; a failure is logged
// under fname and gives -1.
static int openSock(const char *fname, int family, int type, int options) {
    const int s = Socket_(family, type, 0, options);
    if (s < 0) {
        if ((logClassMask & LC_COMM) != 0)
            logMessage(LOG_DEBUG, "%s: Socket_ failed, %s", fname,
                       win::winErrorText(static_cast<std::uint32_t>(errno)));
        qwzerrno = QWZE_SOCK_SYS;
        return -1;
    }
    return s;
}

// The wildcard address of the family socket s was made in.
static socklen_t anyAddressFor(int s, sockaddr_storage *ss) {
    sockaddr_storage local;
    socklen_t got = sizeof local;
    getsockname(s, reinterpret_cast<sockaddr *>(&local), &got);
    return anyAddress(local.ss_family, ss);
}

int CreateSock_(int family, int type, int options) {
    static const char fname[] = "CreateSock_";
    if (family != AF_INET && sysFamily_(family) != AF_INET6) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    const char *auth = baseParamValue("ZQV_AUTH");
    const bool privileged = auth == nullptr || *auth == '\0' || (options & 2) != 0;
    const int s = openSock(fname, family, type, options);
    if (s < 0)
        return -1;
    sockaddr_storage ss;
    const socklen_t len = anyAddressFor(s, &ss);
    int rc;
    if (privileged) {
        rc = bindPrivPort(s, reinterpret_cast<sockaddr *>(&ss), static_cast<int>(len));
    } else {
        rc = ::bind(s, reinterpret_cast<sockaddr *>(&ss), len);
        if (rc < 0) {
            sockKeepError();
            qwzerrno = QWZE_SOCK_SYS;
        }
    }
    if (rc < 0) {
        closeKeepErrno(s);
        return -1;
    }
    return s;
}

int CreateSockDefault_(int family, int type) {
    return CreateSock_(family, type, 0);
}

int CreateSockXident_(int family, int type, int options) {
    static const char fname[] = "CreateSockXident_";
    if (family != AF_INET && sysFamily_(family) != AF_INET6) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    const char *auth = baseParamValue("ZQV_AUTH");
    const bool authSet = auth != nullptr && *auth != '\0';
    if (nonPrivilegedPorts() || (authSet && (options & 2) == 0)) {
        xidentCounter = 0;
        xidentSeeded = false;
    } else if (!xidentSeeded) {
        xidentCounter = sockSeedPort();
        xidentSeeded = true;
    }
    const int s = openSock(fname, family, type, options);
    if (s < 0)
        return -1;
    sockaddr_storage ss;
    const socklen_t len = anyAddressFor(s, &ss);
    for (int i = 0; i < 512; ++i) {
        std::uint16_t port = 0;
        if (xidentSeeded) {
            if (xidentCounter < PRIV_PORT_LOW)
                xidentCounter = PRIV_PORT_HIGH;
            port = xidentCounter--;
        }
        setPort(reinterpret_cast<sockaddr *>(&ss), port);
        if (::bind(s, reinterpret_cast<sockaddr *>(&ss), len) == 0)
            return s;
        const int code = sockKeepError();
        if (!xidentSeeded || (code != win::WSAEADDRINUSE && code != win::WSAEADDRNOTAVAIL)) {
            if ((logClassMask & LC_COMM) != 0)
                logMessage(LOG_DEBUG, "%s: bind failed, %s", fname,
                           win::winErrorText(static_cast<std::uint32_t>(code)));
            closeKeepErrno(s);
            qwzerrno = QWZE_SOCK_SYS;
            return -1;
        }
    }
    if ((logClassMask & LC_COMM) != 0)
        logMessage(LOG_DEBUG, "%s: went through all , %s", fname,
                   win::winErrorText(static_cast<std::uint32_t>(errno)));
    closeKeepErrno(s);
    qwzerrno = QWZE_SOCK_SYS;
    return -1;
}

int CreateSockAuthDefault_(int family, int type) {
    return CreateSockXident_(family, type, 0);
}

int TcpCreate_(int family, int listen, int port) {
    static const char fname[] = "TcpCreate_";
    const int fam = sysFamily_(family);
    if (fam < 0 || (!listen && fam == AF_UNSPEC)) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    if (!listen) {
        const int s = Socket_(family, SOCK_STREAM, 0, 0);
        if (s < 0)
            qwzerrno = QWZE_SOCK_SYS;
        return s;
    }
    addrinfo *list = nullptr;
    const int rc = passiveList(fam, port, &list);
    if (rc != 0) {
        logMessage(LOG_ERR, "%s: %s() failed, %s.", fname, "getaddrinfo", gai_strerror(rc));
        return -1;
    }
    const int s = listenOnList(list, false, fname, nullptr);
    freeList(list);
    return s;
}

int createSock2PortRange(int family, int firstPort, int lastPort) {
    static const char fname[] = "createSock2PortRange";
    const int fam = sysFamily_(family);
    if (fam < 0) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    if (lastPort < firstPort || (firstPort == 0 && lastPort == 0)) {
        addrinfo *list = nullptr;
        const int rc = passiveList(fam, 0, &list);
        if (rc != 0) {
            logMessage(LOG_ERR, "%s: %s() failed, %s.", fname, "getaddrinfo", gai_strerror(rc));
            return -1;
        }
        const int s = listenOnList(list, false, fname, nullptr);
        freeList(list);
        return s;
    }
    for (long port = firstPort; port <= lastPort; ++port) {
        addrinfo *list = nullptr;
        const int rc = passiveList(fam, static_cast<int>(port), &list);
        if (rc != 0) {
            logMessage(LOG_ERR, "%s: %s() failed, %s.", fname, "getaddrinfo", gai_strerror(rc));
            continue;
        }
        bool listenFailed = false;
        int s = listenOnList(list, true, fname, &listenFailed);
        freeList(list);
        if (s >= 0)
            return s;
    }
    logMessage(LOG_ERR,
               "%s: All ports in the range <%d-%d> are in use. Set a different port range with "
               "ZQV_QWIO_PORT_RANGE in zqv.conf.",
               fname, firstPort, lastPort);
    qwzerrno = QWZE_SOCK_SYS;
    return -1;
}

svrsock *svrsockCreate_(int port, int backlog, const sockaddr *addr, int options) {
    static const char fname[] = "svrsockCreate_";
    auto *server = static_cast<svrsock *>(std::calloc(1, sizeof(svrsock)));
    auto *block = static_cast<sockaddr *>(std::calloc(1, ADDR_BLOCK));
    auto fail = [&](int s) -> svrsock * {
        if (s >= 0)
            closeKeepErrno(s);
        std::free(block);
        std::free(server);
        return nullptr;
    };
    if (server == nullptr || block == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return fail(-1);
    }
    int s = -1;
    if (addr != nullptr) {
        const int len = getSockAddrLen_(addr);
        s = Socket_(addr->sa_family, SOCK_STREAM, 0, 0);
        if (s < 0 || len <= 0) {
            qwzerrno = QWZE_SOCK_SYS;
            return fail(s);
        }
        if (::bind(s, addr, static_cast<socklen_t>(len)) < 0) {
            sockKeepError();
            qwzerrno = QWZE_SOCK_SYS;
            return fail(s);
        }
        std::memcpy(block, addr, static_cast<std::size_t>(len));
        port = ntohs(static_cast<std::uint16_t>(getSockAddrPort_(addr)));
    } else {
        addrinfo *list = nullptr;
        const int fam = isIPv6Available_() == 1 ? AF_INET6 : AF_INET;
        const int rc = passiveList(fam, port, &list);
        if (rc != 0) {
            logMessage(LOG_ERR, "%s: %s() failed, %s.", fname, "getaddrinfo", gai_strerror(rc));
            qwzerrno = QWZE_SOCK_SYS;
            return fail(-1);
        }
        for (addrinfo *ai = list; ai != nullptr && s < 0; ai = ai->ai_next) {
            s = Socket_(ai->ai_family, ai->ai_socktype, ai->ai_protocol, 0);
            if (s < 0)
                continue;
            if (::bind(s, ai->ai_addr, ai->ai_addrlen) < 0) {
                sockKeepError();
                closeKeepErrno(s);
                s = -1;
            } else {
                std::memcpy(block, ai->ai_addr, ai->ai_addrlen);
            }
        }
        freeList(list);
        if (s < 0) {
            qwzerrno = QWZE_SOCK_SYS;
            return fail(-1);
        }
    }
    if (backlog <= 0)
        backlog = 1024;
    if (::listen(s, backlog) < 0) {
        sockKeepError();
        qwzerrno = QWZE_SOCK_SYS;
        return fail(s);
    }
    if (port == 0) {
        socklen_t len = ADDR_BLOCK;
        if (getsockname(s, block, &len) < 0) {
            sockKeepError();
            qwzerrno = QWZE_SOCK_SYS;
            return fail(s);
        }
        port = ntohs(static_cast<std::uint16_t>(getSockAddrPort_(block)));
    }
    server->sock = s;
    server->port = static_cast<std::uint16_t>(port);
    server->addr = block;
    server->backlog = backlog;
    server->options = options;
    return server;
}

int svrsockAccept_(svrsock *server) {
    if (server == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    sockaddr_storage peer;
    socklen_t len = sizeof peer;
    const int s = ::accept4(server->sock, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_CLOEXEC);
    if (s < 0) {
        sockKeepError();
        qwzerrno = QWZE_ACCEPT_SYS;
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "svrsockAccept_", "jma accept");
        logMessage(LOG_ERR, "svrsockAccept_ failed, errno=%d", errno);
        return -1;
    }
    return s;
}

char *svrsockAddress_(svrsock *server) {
    if (server == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return nullptr;
    }
    const char *name = qwz_getmyhostname2();
    if (name == nullptr)
        return nullptr;
    const std::size_t size = std::strlen(name) + 6 + 1;
    auto *text = static_cast<char *>(std::malloc(size));
    if (text == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    std::snprintf(text, size, "%s:%u", name, static_cast<unsigned>(server->port));
    return text;
}

void svrsockDestroy_(svrsock *server) {
    if (server == nullptr)
        return;
    if (server->sock >= 0)
        ::close(server->sock);
    std::free(server->addr);
    std::free(server);
}

int connectHostTimed_(const char *host, int port, timeval *timeout) {
    addrinfo *list = ns_getAddrinfoByName_(host);
    if (list == nullptr) {
        qwzerrno = QWZE_BAD_HOST;
        return -1;
    }
    sockaddr_storage peer{};
    std::memcpy(&peer, list->ai_addr, list->ai_addrlen);
    const auto peerLen = static_cast<socklen_t>(list->ai_addrlen);
    ns_freeAddrinfo_(list);
    setPort(reinterpret_cast<sockaddr *>(&peer), static_cast<std::uint16_t>(port));

    const int s = Socket_(peer.ss_family, SOCK_STREAM, 0, 0);
    if (s < 0) {
        qwzerrno = QWZE_SOCK_SYS;
        return -1;
    }
    if (io_nonblock_(s) < 0) {
        closeKeepErrno(s);
        qwzerrno = QWZE_MISC_SYS;
        return -1;
    }
    if (::connect(s, reinterpret_cast<sockaddr *>(&peer), peerLen) == 0)
        return s;
    const int code = sockKeepError();
    if (code != win::WSAEWOULDBLOCK && code != win::WSAEINPROGRESS) {
        closeKeepErrno(s);
        qwzerrno = QWZE_CONN_SYS;
        return -1;
    }
    const timeval atEntry = timeout ? *timeout : timeval{};
    for (int attempt = 0;; ++attempt) {
        timeval tv = atEntry;
        int mask = SELECT_WRITE;
        const int cc = selectEvents_(s, &mask, timeout ? &tv : nullptr);
        if (cc < 0 && errno == win::WSAEINTR && attempt == 0)
            continue;
        if (cc < 0) {
            closeKeepErrno(s);
            qwzerrno = QWZE_SELECT_SYS;
            return -1;
        }
        if (cc == 0) {
            closeKeepErrno(s);
            qwzerrno = QWZE_TIME_OUT;
            return -1;
        }
        break;
    }
    // Writable also when the connect failed: the pending error says which.
    int soErr = 0;
    socklen_t len = sizeof soErr;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &soErr, &len) == 0 && soErr != 0) {
        errno = win::setLastErrorFromErrno(soErr);
        closeKeepErrno(s);
        qwzerrno = QWZE_CONN_SYS;
        return -1;
    }
    return s;
}

int sockRecvTimeout_() {
    const char *value = baseParamValue("ZQV_API_RECVTIMEOUT");
    const long seconds = value != nullptr ? std::strtol(value, nullptr, 10) : 0;
    if (seconds < 1)
        return 20;
    return static_cast<int>(std::min<long>(seconds, INT_MAX / 1000));  // milliseconds fit an int
}

namespace {

std::chrono::steady_clock::time_point steadyNow() {
    return std::chrono::steady_clock::now();
}

// The clock of the receive deadlines and the wait for a readable socket.
recvBoundClockFn boundNow = steadyNow;
recvBoundWaitFn boundWait = waitReadable_;

}  // namespace

void setRecvBoundClock_(recvBoundClockFn now, recvBoundWaitFn wait) {
    boundNow = now != nullptr ? now : steadyNow;
    boundWait = wait != nullptr ? wait : waitReadable_;
}

bool recvBoundClockIsReal_() {
    return boundNow == steadyNow && boundWait == waitReadable_;
}

sockRecvBound sockRecvBoundMs_(std::int64_t sock, int timeoutMs) {
    return sockRecvBound{sock, timeoutMs >= 1, boundNow() + std::chrono::milliseconds(timeoutMs),
                         0};
}

int waitBoundReadable_(sockRecvBound *bound) {
    if (!bound->bounded)
        return boundWait(bound->sock, nullptr);
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(bound->deadline - boundNow()).count();
    if (left <= 0)
        return 0;
    timeval tv{static_cast<time_t>(left / 1000000), static_cast<suseconds_t>(left % 1000000)};
    return boundWait(bound->sock, &tv);
}

int recvBoundedSome_(sockRecvBound *bound, char *buf, int n) {
    if (n <= 0)
        return 0;
    const int sock = static_cast<int>(bound->sock);
    for (;;) {
        // Without a time-out the receive blocks.  With one, what is already
        // there is taken at once, and only an empty socket is awaited, until
        // the deadline.
        const ssize_t cc =
            ::recv(sock, buf, static_cast<std::size_t>(n), bound->bounded ? MSG_DONTWAIT : 0);
        if (cc > 0)
            return static_cast<int>(cc);
        if (cc == 0) {
            // The peer closed: no further receive, and the error text names
            // the reset rather than an earlier call's system error.
            errno = win::WSAECONNRESET;
            win::WSASetLastError(win::WSAECONNRESET);
            return 0;
        }
        if (errno == EINTR)
            continue;
        if (!bound->bounded || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            sockKeepError();
            return 0;
        }
        const int ready = waitBoundReadable_(bound);
        if (ready <= 0) {
            bound->error = ready == 0 ? QWZE_TIME_OUT : QWZE_SELECT_SYS;
            return 0;
        }
    }
}

int recvBounded_(sockRecvBound *bound, char *buf, int n) {
    int done = 0;
    while (done < n) {
        const int cc = recvBoundedSome_(bound, buf + done, n - done);
        if (cc <= 0)
            break;
        done += cc;
    }
    return done;
}

int recvBoundedRead_(std::intptr_t bound, char *buf, int len) {
    return recvBounded_(reinterpret_cast<sockRecvBound *>(bound), buf, len);
}

char *recvMsgBlock_(int sock, int *bodyLen) {
    if (bodyLen == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return nullptr;
    }
    *bodyLen = -1;
    sockRecvBound rx = sockRecvBoundMs_(sock, sockRecvTimeout_() * 1000);
    char hbuf[ZQV_HDR_SIZE_ENHANCED] = {};
    XDR xdrs;
    xdrmem_create(&xdrs, hbuf, sizeof hbuf, XDR_DECODE);
    ZQVHeader hdr{};
    const int rc = readDecodeHdrPtr_(&rx, hbuf, recvBoundedRead_, &xdrs, &hdr);
    xdr_destroy(&xdrs);
    if (rc < 0) {
        // A header cut by the time-out is a time-out, not a broken message.
        qwzerrno = rx.error != 0 ? rx.error : QWZE_MSG_SYS;
        return nullptr;
    }
    if (hdr.length == 0) {
        *bodyLen = 0;
        qwzerrno = QWZE_NO_ERR;
        return nullptr;
    }
    if (hdr.length > QWZ_MAX_MSG_BODY) {
        logMessage(LOG_ERR, "%s: message length %u is above the limit of %u bytes", "recvMsgBlock_",
                   hdr.length, QWZ_MAX_MSG_BODY);
        qwzerrno = QWZE_PROTOCOL;
        return nullptr;
    }
    auto *body = static_cast<char *>(std::malloc(hdr.length));
    if (body == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    const int n = static_cast<int>(hdr.length);
    if (recvBounded_(&rx, body, n) != n) {
        std::free(body);
        qwzerrno = rx.error != 0 ? rx.error : QWZE_MSG_SYS;
        return nullptr;
    }
    *bodyLen = n;
    return body;
}
