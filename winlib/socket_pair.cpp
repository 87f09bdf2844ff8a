// A connected pair of loopback stream sockets, the platform's socketpair.
#include "winlib/socket_pair.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "winlib/nt_log.h"
#include "winlib/nt_params.h"
#include "winlib/win_error.h"

namespace {

// Emulates a socket pair by connecting two TCP sockets over the loopback address. nt::socketpair
// binds a listener to a port the system picks, connects a second socket to it, and hands that
// socket's own address to acceptOwnPeer, which accepts until the peer matches or a deadline
// passes. Listening, connecting and accepting run in that order on one thread. The listener is
// closed on each path that opened it, and the caller gets descriptors only on success. The test
// hook and its argument are file-wide state, read between listen and connect.
SocketPairListenHook listenHook = nullptr;
void *listenHookArg = nullptr;

constexpr int ACCEPT_WAIT_SECONDS = 30;

// Sets the address to the family's loopback address with port 0.
bool setLoopback(sockaddr_storage *ss, int family, socklen_t *len) {
    // Zeroing first leaves the port at 0, which tells bind to choose a free one; the real number
    // is known only after getsockname.
    std::memset(ss, 0, sizeof(*ss));
    if (family == AF_INET) {
        auto *in = reinterpret_cast<sockaddr_in *>(ss);
        in->sin_family = AF_INET;
        in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        *len = sizeof(sockaddr_in);
        return true;
    }
    if (family == AF_INET6) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(ss);
        in6->sin6_family = AF_INET6;
        in6->sin6_addr = in6addr_loopback;
        *len = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

// Copies the port of from into to (both of the same family).
void copyPort(sockaddr *to, const sockaddr_storage &from) {
    if (to->sa_family == AF_INET)
        reinterpret_cast<sockaddr_in *>(to)->sin_port =
            reinterpret_cast<const sockaddr_in &>(from).sin_port;
    else if (to->sa_family == AF_INET6)
        reinterpret_cast<sockaddr_in6 *>(to)->sin6_port =
            reinterpret_cast<const sockaddr_in6 &>(from).sin6_port;
}

// True when the two addresses name the same host address and port.
bool sameEndpoint(const sockaddr_storage &a, const sockaddr_storage &b) {
    // The family must match before the casts below, since it decides which layout the storage
    // holds. Ports and addresses stay in network byte order, which is enough for an equality test.
    if (a.ss_family != b.ss_family)
        return false;
    if (a.ss_family == AF_INET) {
        const auto &x = reinterpret_cast<const sockaddr_in &>(a);
        const auto &y = reinterpret_cast<const sockaddr_in &>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6) {
        const auto &x = reinterpret_cast<const sockaddr_in6 &>(a);
        const auto &y = reinterpret_cast<const sockaddr_in6 &>(b);
        return x.sin6_port == y.sin6_port &&
               std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof(x.sin6_addr)) == 0;
    }
    return false;
}

void closeIf(int &fd) {
    if (fd >= 0)
        ::close(fd);
    // Resetting the caller's variable makes a second call on it harmless, because a descriptor of
    // -1 is skipped.
    fd = -1;
}

// Waits for the listener and accepts the connection whose peer is `own`;
// connections from any other peer are closed.  The accepted socket or -1.
int acceptOwnPeer(int listener, const sockaddr_storage &own) {
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so interrupted waits and refused peers do not extend it: a
    // foreign connection after 10 seconds leaves 20 for our own.
    const auto deadline = Clock::now() + std::chrono::seconds(ACCEPT_WAIT_SECONDS);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // poll takes a negative time-out as wait without limit, so a deadline already past is
        // turned into 0, which still checks the listener once.
        if (left.count() < 0)
            left = std::chrono::milliseconds(0);
        pollfd p{listener, POLLIN, 0};
        int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0) {
            win::WSASetLastError(win::WSAETIMEDOUT);
            if (ntLogClassOn(NT_LC_TRACE))
                ntLog(LOG_DEBUG, "pairsocket(), select() timed out.");
            return -1;
        }
        if (n < 0) {
            int err = errno;
            win::setLastErrorFromErrno(err);
            // Puts errno back in case the call above changed it, so that %m and the caller see the
            // error of poll.
            errno = err;
            if (ntLogClassOn(NT_LC_TRACE))
                ntLog(LOG_DEBUG, "pairsocket(), select() failed: %m");
            return -1;
        }
        sockaddr_storage peer{};
        socklen_t len = sizeof(peer);
        int fd = ::accept4(listener, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED)
                continue;
            win::setLastErrorFromErrno(errno);
            ntLog(LOG_ERR, "%s: %s() failed, %m.", "socketpair", "accept");
            return -1;
        }
        // own is what getsockname reported for the connecting socket, so address and port together
        // pick out that one connection even when another local process got into the queue first.
        if (sameEndpoint(peer, own))
            return fd;
        // Somebody else reached the listener: refuse it and wait for our own.
        ::close(fd);
        ntLog(LOG_DEBUG, "%s: connection from a foreign peer refused", "socketpair");
    }
}

}  // namespace

void setSocketPairListenHook(SocketPairListenHook hook, void *arg) {
    listenHook = hook;
    listenHookArg = arg;
}

namespace nt {

int socketpair(int /*domain*/, int type, int /*protocol*/, int pair[2]) {
    if (type != SOCK_STREAM || pair == nullptr) {
        win::WSASetLastError(win::WSAEINVAL);
        return -1;
    }

    // Asking for IPv4 alone makes the family used below AF_INET, whatever domain the caller
    // passed.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *local = nullptr;
    int gai = ::getaddrinfo("localhost", nullptr, &hints, &local);
    if (gai != 0 || local == nullptr) {
        if (gai == EAI_SYSTEM)
            win::setLastErrorFromErrno(errno);
        ntLog(LOG_ERR, "%s: %s(%s) failed, %m.", "socketpair", "ns_getAddrinfoByName_",
              "localhost");
        if (local)
            ::freeaddrinfo(local);
        return -1;
    }

    int listener = -1;
    int conn = -1;
    int accepted = -1;
    sockaddr_storage bound{};
    sockaddr_storage own{};
    sockaddr_storage target{};
    socklen_t len = 0;
    const int family = local->ai_family;

    do {
        listener = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0) {
            win::setLastErrorFromErrno(errno);
            ntLog(LOG_ERR, "%s: %s() failed, %m.", "socketpair", "socket");
            break;
        }
        if (!setLoopback(&bound, family, &len) ||
            ::bind(listener, reinterpret_cast<sockaddr *>(&bound), len) < 0) {
            win::setLastErrorFromErrno(errno);
            ntLog(LOG_ERR, "%s: %s() failed, %N.", "socketpair", "bind");
            break;
        }
        // bind was given port 0, so the address is read back to learn the port that the connecting
        // socket must use.
        len = sizeof(bound);
        if (::getsockname(listener, reinterpret_cast<sockaddr *>(&bound), &len) < 0) {
            win::setLastErrorFromErrno(errno);
            ntLog(LOG_ERR, "%s: %s() failed, %N.", "socketpair", "getsockname");
            break;
        }
        // Once the socket listens, the system completes connections by itself. That is why the
        // blocking connect below can return before accept is called on this same thread.
        if (::listen(listener, 1) < 0) {
            win::setLastErrorFromErrno(errno);
            ntLog(LOG_ERR, "%s: %s() failed, %N.", "socketpair", "listen");
            break;
        }
        if (listenHook)
            listenHook(reinterpret_cast<sockaddr *>(&bound), len, listenHookArg);

        conn = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (conn < 0) {
            win::setLastErrorFromErrno(errno);
            ntLog(LOG_ERR, "%s: %s() failed, %m.", "socketpair", "Socket_");
            break;
        }
        // The resolved address carries no port, because getaddrinfo was given no service; copyPort
        // fills in the one the listener received.
        std::memcpy(&target, local->ai_addr, local->ai_addrlen);
        copyPort(reinterpret_cast<sockaddr *>(&target), bound);
        int rc;
        do {
            rc = ::connect(conn, reinterpret_cast<sockaddr *>(&target), local->ai_addrlen);
        } while (rc < 0 && errno == EINTR);
        if (rc < 0) {
            win::setLastErrorFromErrno(errno);
            ntLog(LOG_ERR, "%s: %s() failed, %m.", "socketpair", "connect");
            break;
        }
        // This must follow connect, which is what gives the socket its local address and port. A
        // connection the hook made earlier has a different port and is therefore refused.
        len = sizeof(own);
        if (::getsockname(conn, reinterpret_cast<sockaddr *>(&own), &len) < 0) {
            win::setLastErrorFromErrno(errno);
            ntLog(LOG_ERR, "%s: %s() failed, %N.", "socketpair", "getsockname");
            break;
        }
        accepted = acceptOwnPeer(listener, own);
    } while (false);

    // Reached by success and by each break above. The listener has served its purpose either way,
    // while conn is closed only when no connection was accepted.
    closeIf(listener);
    ::freeaddrinfo(local);
    if (accepted < 0) {
        closeIf(conn);
        return -1;
    }
    // The caller's array is written only here, so a failed call leaves it untouched.
    pair[0] = accepted;
    pair[1] = conn;
    return 0;
}

}  // namespace nt
