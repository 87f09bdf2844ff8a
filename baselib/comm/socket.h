// Sockets and privileged ports: socket creation, the process-wide search for
// a privileged source port, the socket factories built on it, listening
// sockets, the server-socket object, a timed connect to a named host, the
// receive of a message within one deadline and the reading of one whole
// message from a plain socket.
//
// Families are given as 2 (IPv4) or 23 (IPv6, the platform's number); the
// system's own IPv6 number is accepted too.  Sockets made here are not
// inherited by child processes.  Failures set qwzerrno and keep the socket
// error in errno as a Winsock code.
#pragma once

#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <cstdint>

// The platform's IPv6 family number.
constexpr int QWZ_AF_INET6 = 23;

// The privileged ports the search walks, from the top down.
constexpr int PRIV_PORT_HIGH = 1023;
constexpr int PRIV_PORT_LOW = 512;

// The largest message body the readers accept (512 MB); a header announcing
// more is refused before anything is allocated.
constexpr std::uint32_t QWZ_MAX_MSG_BODY = 0x20000000u;

// The system family for a family number of the callers (2, 23 or the
// system's own numbers); -1 for any other.
int sysFamily_(int family);

// A socket of the family (IPv4 while the IPv6 flag is off), type and
// protocol; options bit 1 asks for an ordinary socket, which it is here in
// every case.  -1 with errno the Winsock code.
int Socket_(int family, int type, int protocol, int options);
int SocketDefault_(int family, int type, int protocol);

// Switch a socket to non-blocking or blocking mode; 0 or -1.
int io_nonblock_(int sock);
int io_block_(int sock);

// Binds the socket to the next free privileged port (1023 down to 512, then
// around), under one process-wide lock; the address family and address must
// be set.  0, or -1 with qwzerrno 3 (bad arguments) or 7.
int bindPrivPort(int sock, sockaddr *addr, int addrLen);

// A socket bound to the any-address: on a privileged port unless ZQV_AUTH has
// a value (options bit 2 forces the privileged port), else on a port the
// system chooses.  -1 with qwzerrno 3 or 7.
int CreateSock_(int family, int type, int options);
int CreateSockDefault_(int family, int type);
// As CreateSock_ with its own unlocked port counter, and no privileged port
// when non-privileged ports are configured.
int CreateSockXident_(int family, int type, int options);
int CreateSockAuthDefault_(int family, int type);

// Without the listen flag a plain stream socket of family 2 or 23; with it a
// socket listening on the port (backlog 10).  -1, -2 (bind failed) or -3
// (listen failed).
int TcpCreate_(int family, int listen, int port);
// A stream socket listening on the first port of the range that binds (no
// range: a port the system chooses).  -1, or -3 when listen failed without
// a range.
int createSock2PortRange(int family, int firstPort, int lastPort);

// The server-socket object.
struct svrsock {
    std::int32_t sock;
    std::uint16_t port;  // host order
    sockaddr *addr;      // 128-byte block owned by the object
    std::int32_t backlog;
    std::int32_t options;
};

// A listening server socket on the port (or on addr when not null); a
// backlog of 0 or less is 1024.  Freed with svrsockDestroy_; null on failure
// (qwzerrno 23 or 7).
svrsock *svrsockCreate_(int port, int backlog, const sockaddr *addr, int options);
// The accepted socket, or -1 (qwzerrno 3 or 8).
int svrsockAccept_(svrsock *server);
// "host:port" of the local host's official name; the caller frees it.  Null
// on failure.
char *svrsockAddress_(svrsock *server);
// Closes the socket and frees the object.
void svrsockDestroy_(svrsock *server);

// A connected non-blocking stream socket to the host and port (host order)
// within the time-out (null: no limit), or -1 (qwzerrno 46, 7, 86, 70, 71 or
// 12).
int connectHostTimed_(const char *host, int port, timeval *timeout);

// The receive time-out of the base library's calls in seconds:
// ZQV_API_RECVTIMEOUT, 20 when it is not set or below 1.
int sockRecvTimeout_();

// One message being received from a socket: a deadline bounds every receive
// of it, header and body, so that a peer that stalls part-way, or trickles,
// cannot hold the caller past it.
struct sockRecvBound {
    std::int64_t sock;
    bool bounded;  // false: wait without limit
    std::chrono::steady_clock::time_point deadline;
    int error;  // what cut a short read: qwzerrno 12 (time-out) or 71 (select failed); else 0
};

// The clock of the bounds and the wait for a readable socket (1 readable, 0
// the time-out passed, -1 failed), the steady clock and waitReadable_ unless
// a test puts its own in; null restores them.
using recvBoundClockFn = std::chrono::steady_clock::time_point (*)();
using recvBoundWaitFn = int (*)(std::int64_t sock, timeval *timeout);
void setRecvBoundClock_(recvBoundClockFn now, recvBoundWaitFn wait);
// True while the bounds use the steady clock and waitReadable_.
bool recvBoundClockIsReal_();

// A bound of timeoutMs from now; below 1 no limit.
sockRecvBound sockRecvBoundMs_(std::int64_t sock, int timeoutMs);
// Waits until the socket is readable within the bound: 1, 0 when the
// deadline passed, -1 when the wait failed.
int waitBoundReadable_(sockRecvBound *bound);
// One receive of up to n bytes within the bound, waiting (until the
// deadline) only while the socket is empty: the count (1 or more), or 0 when
// the peer closed (errno 10054), the receive failed (errno the socket error)
// or the deadline passed or the wait failed (bound->error).
int recvBoundedSome_(sockRecvBound *bound, char *buf, int n);
// Gathers n bytes until they are in, the peer closes (errno 10054, after
// the one receive that met the end), a receive fails (errno the socket
// error) or the deadline passes (bound->error); the count received.
int recvBounded_(sockRecvBound *bound, char *buf, int n);
// recvBounded_ as the read function of the header readers: the handle is a
// sockRecvBound pointer.
int recvBoundedRead_(std::intptr_t bound, char *buf, int len);

// Reads one message from a socket within the base receive time-out
// (sockRecvTimeout_), header and body together: the body (the caller frees
// it) with *bodyLen its length, or null with *bodyLen -1 and qwzerrno 2
// (short read, the peer closed), 12 (the time-out passed), 71, 0 (no body;
// *bodyLen 0), 23 or 84 (a length above QWZ_MAX_MSG_BODY).
char *recvMsgBlock_(int sock, int *bodyLen);
