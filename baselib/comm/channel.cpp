// The channel table and the channel calls.
#include "baselib/comm/channel.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "baselib/comm/chan_queue.h"
#include "baselib/comm/chan_read_ahead.h"
#include "baselib/comm/fixed_io.h"
#include "baselib/comm/socket.h"
#include "baselib/conf/env_query.h"
#include "baselib/hostnames/resolver.h"
#include "baselib/hostnames/sock_addr.h"
#include "baselib/proc/nt_lib.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/net_settings.h"
#include "baselib/runtime/settings.h"
#include "baselib/xdr/checksum.h"
#include "baselib/xdr/header.h"
#include "winlib/posix.h"
#include "winlib/qwz_errno.h"
#include "winlib/win_error.h"

int chanErrno = 0;

namespace {

std::atomic<ChanCloseAllListener> closeAllListener{nullptr};

// The process layer's start-up makes the channel table.
[[maybe_unused]] const bool tableStartHooked = (setChannelTableStart(chanTableInit_), true);

channel *chanTable = nullptr;
int tableSize = 0;
int chanIndex = 0;

// Privileged-port counters of chanClientSock and chanClientSocketExt_.
std::uint16_t clientPortCounter = 0;
bool clientPortSeeded = false;
std::uint16_t extPortCounter = 0;
bool extPortSeeded = false;

int udpPortRangeSwitch = 0;

constexpr int MAX_TABLE = 65535;
constexpr int SEND_BUFFER = 32768;
constexpr int ADDR_ROOM = 128;
constexpr int TRANSFER_CALLS = 3000;

// Slots [0, readySlots) are set up; the rest of the table's storage is
// untouched until a slot at or above it is first looked at, so a run that
// opens a few channels does not write the whole table's pages.
int readySlots = 0;

void readySlotsTo(int n) {
    for (int i = readySlots; i < n; ++i) {
        chanTable[i] = channel{};
        chanTable[i].handle = -1;
    }
    if (n > readySlots)
        readySlots = n;
}

bool inTable(int chfd) {
    if (chanTable == nullptr || chfd < 0 || chfd >= tableSize)
        return false;
    if (chfd >= readySlots)
        readySlotsTo(chfd + 1);
    return true;
}

int keepSockError() {
    const int code = win::setLastErrorFromErrno(errno);
    errno = code;
    return code;
}

void closeKeepErrno(std::int64_t sock) {
    const int saved = errno;
    ::close(static_cast<int>(sock));
    errno = saved;
}

std::uint16_t seedPort() {
    const auto t = static_cast<std::uint16_t>(std::time(nullptr) & 0xffff);
    const auto p = static_cast<std::uint16_t>(getpid() & 0xffff);
    auto port = static_cast<std::uint16_t>(PRIV_PORT_HIGH - ((t | p) % 512));
    if (port < PRIV_PORT_LOW)
        port = PRIV_PORT_HIGH;
    return port;
}

socklen_t anyAddress(int sysFam, sockaddr_storage *ss, std::uint16_t port) {
    std::memset(ss, 0, sizeof *ss);
    if (sysFam == AF_INET6) {
        auto *a6 = reinterpret_cast<sockaddr_in6 *>(ss);
        a6->sin6_family = AF_INET6;
        a6->sin6_addr = in6addr_any;
        a6->sin6_port = htons(port);
        return sizeof(sockaddr_in6);
    }
    auto *a4 = reinterpret_cast<sockaddr_in *>(ss);
    a4->sin_family = AF_INET;
    a4->sin_addr.s_addr = htonl(INADDR_ANY);
    a4->sin_port = htons(port);
    return sizeof(sockaddr_in);
}

socklen_t addrLength(const sockaddr *addr) {
    return addr->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

// "address:port" of an address, "<unknown>" when it cannot be formatted.
const char *addrText(const sockaddr *addr, char *buf, int size) {
    if (addr == nullptr || sockaddr_ntop(addr, buf, size, 1) == nullptr)
        return "<unknown>";
    return buf;
}

bool isStream(const channel &ch) {
    return ch.type == CH_TYPE_TCP;
}

bool isFileType(int type) {
    return type == CH_TYPE_FILE || type > CH_TYPE_LISTEN;
}

// Both queue heads of a connected channel; false when memory runs out.
bool makeQueues(channel &ch) {
    if (ch.send == nullptr)
        ch.send = chanNewQueue_();
    if (ch.recv == nullptr)
        ch.recv = chanNewQueue_();
    return ch.send != nullptr && ch.recv != nullptr;
}

void dropQueues(channel &ch) {
    chanFreeQueue_(ch.send);
    chanFreeQueue_(ch.recv);
    ch.send = nullptr;
    ch.recv = nullptr;
}

// A socket that failed after it was put into the slot: closed, the slot
// back to state 1 without a handle.
void abandonSocket(channel &ch) {
    closeKeepErrno(ch.handle);
    ch.handle = -1;
    ch.state = CH_OPEN;
}

// The milliseconds of a channel wait as a select time-out.
timeval msToTimeval(int ms) {
    return timeval{ms / 1000, static_cast<suseconds_t>((ms % 1000) * 1000)};
}

// Binds a client socket to the next privileged port of a counter.  0, or
// -1 with errno the socket error (after 512 tries or another bind error).
int bindClientPrivPort(int sock, int sysFam, std::uint16_t *counter, bool *seeded,
                       bool logAllInUse) {
    if (!*seeded) {
        *counter = seedPort();
        *seeded = true;
    }
    sockaddr_storage ss;
    for (int i = 0; i < 512; ++i) {
        if (*counter < PRIV_PORT_LOW)
            *counter = PRIV_PORT_HIGH;
        const socklen_t len = anyAddress(sysFam, &ss, *counter);
        --*counter;
        if (::bind(sock, reinterpret_cast<sockaddr *>(&ss), len) == 0)
            return 0;
        const int code = keepSockError();
        if (code != win::WSAEADDRINUSE && code != win::WSAEADDRNOTAVAIL)
            return -1;
    }
    if (logAllInUse && (logClassMask & LC_COMM) != 0)
        logMessage(LOG_DEBUG, "%s: Failed: all ports are in use", "chanClientSocketExt_");
    return -1;
}

// The UDP port range of ZQV_UDP_PORT_RANGE when the switch allows it.
bool udpRange(std::uint16_t *low, std::uint16_t *high) {
    if (udpPortRangeSwitch != 1)
        return false;
    const char *text = baseParamValue("ZQV_UDP_PORT_RANGE");
    if (checkPortRange_(text) != 1)
        return false;
    parsePortRange(text, low, high);
    return true;
}

// The common part of the two client-socket calls.
int clientSocket(int family, int type, int protocol, bool privileged, bool ext) {
    const int chfd = chanAllocSlot_();
    if (chfd < 0) {
        qwzerrno = QWZE_NO_CHAN;
        return -1;
    }
    channel &ch = chanTable[chfd];
    int sysFam = ext ? sysFamily_(family) : AF_INET;
    if (sysFam < 0)
        sysFam = AF_INET;
    const int s = ::socket(sysFam, type | SOCK_CLOEXEC, protocol);
    if (s < 0) {
        const int code = keepSockError();
        logMessage(LOG_ERR,
                   "chanClientSock: socket call failed errno=%d AF_INET=%d SOCK_STREAM=%d "
                   "domain=%d type=%d",
                   code, 2, 1, family, type);
        qwzerrno = QWZE_SOCK_SYS;
        return -1;
    }
    ch.handle = s;
    ch.type = type == SOCK_DGRAM ? CH_TYPE_UDP : CH_TYPE_TCP;
    ch.state = CH_OPEN;
    ch.revents2 = 0;
    int sndbuf = SEND_BUFFER;
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
    if (sysFam == AF_INET6) {
        int off = 0;
        setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    }

    int rc = 0;
    std::uint16_t low = 0, high = 0;
    if (privileged) {
        rc = ext ? bindClientPrivPort(s, sysFam, &extPortCounter, &extPortSeeded, true)
                 : bindClientPrivPort(s, sysFam, &clientPortCounter, &clientPortSeeded, false);
    } else if (ext && type == SOCK_DGRAM && udpRange(&low, &high)) {
        rc = -1;
        for (unsigned port = low; port <= high && rc < 0; ++port) {
            sockaddr_storage ss;
            const socklen_t len = anyAddress(sysFam, &ss, static_cast<std::uint16_t>(port));
            rc = ::bind(s, reinterpret_cast<sockaddr *>(&ss), len);
            if (rc < 0) {
                keepSockError();
                if ((logClassMask & LC_COMM) != 0)
                    logMessage(LOG_DEBUG, "%s: %s(%d) failed, %m.", "chanClientSocketExt_",
                               "bind#2", static_cast<int>(port));
            }
        }
        if (rc < 0)
            logMessage(LOG_ERR,
                       "%s: All ports in the range <%d-%d> are in use. Set a different port range "
                       "with the ZQV_UDP_PORT_RANGE parameter in the zqv.conf file.",
                       "chanClientSocketExt_", low, high);
    } else {
        sockaddr_storage ss;
        const socklen_t len = anyAddress(sysFam, &ss, 0);
        rc = ::bind(s, reinterpret_cast<sockaddr *>(&ss), len);
        if (rc < 0) {
            keepSockError();
            if (ext && (logClassMask & LC_COMM) != 0)
                logMessage(LOG_DEBUG, "%s: %s(%d, %d) failed, %m.", "chanClientSocketExt_",
                           "bind#1", s, 0);
        }
    }
    if (rc < 0) {
        closeKeepErrno(s);
        ch.handle = -1;
        qwzerrno = QWZE_SOCK_SYS;
        return -1;
    }
    return chfd;
}

// The common part of chanOpen and chanOpenExt_ once the peer is known.
int openAtOnce(const sockaddr_storage *peer, int options, const char *fname) {
    const int chfd = chanAllocSlot_();
    if (chfd < 0) {
        chanErrno = CHANE_NOSLOT;
        return -1;
    }
    channel &ch = chanTable[chfd];
    ch.type = CH_TYPE_TCP;
    const int s = CreateSock_(peer->ss_family == AF_INET6 ? QWZ_AF_INET6 : AF_INET, SOCK_STREAM,
                              (options & CHAN_OPT_PRIVPORT) ? 3 : 1);
    if (s < 0) {
        chanErrno = CHANE_CONNECT;
        return -1;
    }
    ch.handle = s;
    if (io_nonblock_(s) < 0) {
        abandonSocket(ch);
        chanErrno = CHANE_CONNECT;
        return -1;
    }
    const auto *pa = reinterpret_cast<const sockaddr *>(peer);
    const int cc = ::connect(s, pa, addrLength(pa));
    if (cc == 0) {
        ch.state = CH_CONNECTED;
        ch.revents2 = 0;
        if (!makeQueues(ch)) {
            abandonSocket(ch);
            dropQueues(ch);
            qwzerrno = QWZE_MALLOC;
            return -1;
        }
        return chfd;
    }
    const int code = keepSockError();
    if (code == win::WSAEWOULDBLOCK || code == win::WSAEINPROGRESS) {
        ch.state = CH_CONNECTING;
        return chfd;
    }
    logMessage(LOG_ERR, "%s: connect() failed, cc=%d, errno=%d", fname, cc, code);
    sockaddr_storage local;
    socklen_t llen = sizeof local;
    if (getsockname(s, reinterpret_cast<sockaddr *>(&local), &llen) == 0) {
        char lbuf[80], pbuf[80];
        logMessage(LOG_ERR, "%s: connect() failed, laddr=%s, addr=%s", fname,
                   addrText(reinterpret_cast<sockaddr *>(&local), lbuf, sizeof lbuf),
                   addrText(pa, pbuf, sizeof pbuf));
    }
    abandonSocket(ch);
    errno = code;
    chanErrno = CHANE_CONNECT;
    return -1;
}

// Waits until a connecting socket is writable, within timeoutMs: 1, 0 on
// the time-out, -1 with errno.
int pollWritable(int sock, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Rounded up, so that the wait never ends before the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd pfd{sock, POLLOUT, 0};
        const int rc = ::poll(&pfd, 1, left > 0 ? static_cast<int>(left) : 0);
        if (rc < 0 && errno == EINTR)
            continue;
        return rc;
    }
}

chanConnectWaitFn connectWait = pollWritable;

// Waits for a non-blocking connect within timeoutMs; 0 connected, 1 the
// connect failed (errno), or -1 with qwzerrno set and errno the socket error.
int awaitConnect(int sock, int timeoutMs) {
    const int rc = connectWait(sock, timeoutMs);
    if (rc < 0) {
        keepSockError();
        qwzerrno = QWZE_SELECT_SYS;
        return -1;
    }
    if (rc == 0) {
        errno = win::WSAETIMEDOUT;
        qwzerrno = QWZE_TIME_OUT;
        return -1;
    }
    int soErr = 0;
    socklen_t len = sizeof soErr;
    if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &soErr, &len) < 0) {
        keepSockError();
        qwzerrno = QWZE_THRD_SYS;
        return -1;
    }
    if (soErr == 0)
        return 0;
    errno = soErr;
    return 1;  // the connect failed with errno
}

int connectCommon(int chfd, const sockaddr *peer, int timeoutMs, const char *fname) {
    if (!inTable(chfd) || peer == nullptr || chanTable[chfd].state != CH_OPEN ||
        chanTable[chfd].handle < 0) {
        qwzerrno = QWZE_INTERNAL;
        return -1;
    }
    channel &ch = chanTable[chfd];
    const int s = static_cast<int>(ch.handle);
    const socklen_t plen = addrLength(peer);
    char pbuf[80];
    if (ch.type == CH_TYPE_UDP) {
        if (::connect(s, peer, plen) < 0) {
            keepSockError();
            qwzerrno = QWZE_CONN_SYS;
            return -1;
        }
        ch.state = CH_CONNECTED;
        return 0;
    }
    if (timeoutMs == 0) {
        if (::connect(s, peer, plen) < 0) {
            const int code = keepSockError();
            qwzerrno = code == win::WSAETIMEDOUT ? QWZE_TIME_OUT : QWZE_CONN_SYS;
            return -1;
        }
        ch.state = CH_CONNECTED;
        return 0;
    }
    // A non-blocking connect awaited for the time-out; the socket is blocking
    // again afterwards, as a plain connect would leave it.
    if (io_nonblock_(s) < 0) {
        qwzerrno = QWZE_CONN_SYS;
        return -1;
    }
    int rc = ::connect(s, peer, plen);
    if (rc < 0) {
        if (errno == EINPROGRESS || errno == EAGAIN || errno == EINTR)
            rc = awaitConnect(s, timeoutMs);
        else
            rc = 1;
    }
    const int saved = errno;
    io_block_(s);
    errno = saved;
    if (rc == 0) {
        ch.state = CH_CONNECTED;
        return 0;
    }
    if (rc == 1) {
        int code = win::wsaErrorFromErrno(saved);
        if ((logClassMask & (LC_TRACE | LC_COMM)) != 0)
            logMessage(LOG_DEBUG, "%s: connected failed with error=%d, peer=%s, chfd=%d", fname,
                       code, addrText(peer, pbuf, sizeof pbuf), chfd);
        if (code == win::WSAEADDRINUSE)
            code = win::WSAECONNREFUSED;
        win::WSASetLastError(code);
        errno = code;
        qwzerrno = QWZE_CONN_SYS;
    }
    return -1;
}

int dgramRecv(int chfd, char *buf, int size, sockaddr *from, socklen_t fromRoom, int timeoutMs,
              bool ext) {
    const char *fname = ext ? "chanRcvDgramExt_" : "chanRcvDgram_";
    if (!inTable(chfd) || chanTable[chfd].type != CH_TYPE_UDP) {
        qwzerrno = QWZE_INTERNAL;
        return -1;
    }
    channel &ch = chanTable[chfd];
    const int s = static_cast<int>(ch.handle);
    if ((logClassMask & (LC_TRACE | LC_COMM)) != 0)
        logMessage(LOG_DEBUG2, "%s: Receive on chan %d timeout=%d", fname, chfd, timeoutMs);
    sockaddr_storage sender{};
    socklen_t slen = sizeof sender;
    if (timeoutMs >= 0) {
        timeval tv = msToTimeval(timeoutMs);
        const int cc = waitReadable_(s, timeoutMs == 0 ? nullptr : &tv);
        if (cc < 0) {
            qwzerrno = QWZE_SELECT_SYS;
            return -1;
        }
        if (cc == 0) {
            qwzerrno = QWZE_TIME_OUT;
            return -1;
        }
    }
    // A negative time-out takes what is there and never waits.
    const int flags = timeoutMs < 0 ? MSG_DONTWAIT : 0;
    ssize_t got = ch.state == CH_CONNECTED
                      ? ::recv(s, buf, static_cast<std::size_t>(size), flags)
                      : ::recvfrom(s, buf, static_cast<std::size_t>(size), flags,
                                   reinterpret_cast<sockaddr *>(&sender), &slen);
    if (got < 0) {
        const int code = keepSockError();
        if (timeoutMs >= 0 && ch.state == CH_CONNECTED && code == win::WSAECONNREFUSED)
            qwzerrno = QWZE_HXD_DOWN;
        else if (timeoutMs >= 0 && ext && ch.state == CH_OPEN && code == win::WSAECONNRESET)
            qwzerrno = QWZE_HXD_DOWN;
        else
            qwzerrno = QWZE_MSG_SYS;
        return -1;
    }
    if (ch.state != CH_CONNECTED) {
        if (from != nullptr)
            std::memcpy(from, &sender, std::min<socklen_t>(fromRoom, slen));
        if ((logClassMask & (LC_COMM | LC_XDR)) != 0) {
            char text[80];
            const int saved = errno;
            logMessage(LOG_DEBUG,
                       ext ? "chanRcvDgramExt_: datagram comes from <%s>"
                           : "chanRcvDgram_: datagram is from <%s>",
                       addrText(reinterpret_cast<sockaddr *>(&sender), text, sizeof text));
            errno = saved;
        }
    }
    return 0;
}

int dgramSend(int chfd, const char *data, int len, const sockaddr *peer, bool ext) {
    if (!inTable(chfd) || chanTable[chfd].type != CH_TYPE_UDP) {
        qwzerrno = QWZE_INTERNAL;
        return -1;
    }
    channel &ch = chanTable[chfd];
    const int s = static_cast<int>(ch.handle);
    if ((logClassMask & (LC_TRACE | LC_COMM)) != 0) {
        char text[80];
        logMessage(LOG_DEBUG3,
                   ext ? "chanSendDgramExt_: Sending message size=%d peer=%s chan=%d"
                       : "chanSendDgram_: Sending message size=%d peer=%s chan=%d",
                   len, addrText(peer, text, sizeof text), chfd);
    }
    ssize_t cc;
    if (ch.state == CH_CONNECTED)
        cc = ::send(s, data, static_cast<std::size_t>(len), MSG_NOSIGNAL);
    else if (peer == nullptr)
        cc = -1, errno = EDESTADDRREQ;
    else
        cc = ::sendto(s, data, static_cast<std::size_t>(len), MSG_NOSIGNAL, peer, addrLength(peer));
    if (cc < 0) {
        keepSockError();
        qwzerrno = QWZE_MSG_SYS;
        return -1;
    }
    return 0;
}

// Sends the 4-byte big-endian length of the extra block and the block.
int sendExtra(int chfd, const chanBuf *extra) {
    unsigned char word[4];
    const std::uint32_t n = extra->len;
    word[0] = static_cast<unsigned char>(n >> 24);
    word[1] = static_cast<unsigned char>(n >> 16);
    word[2] = static_cast<unsigned char>(n >> 8);
    word[3] = static_cast<unsigned char>(n);
    if (chanSendAll_(chfd, reinterpret_cast<char *>(word), 4) != 4)
        return -1;
    const int len = static_cast<int>(extra->len);
    return chanSendAll_(chfd, extra->data, len) == len ? 0 : -1;
}

}  // namespace

// ---- Table and slots ----

int chanTableInit_() {
    if (chanTable != nullptr)
        return 0;
    long size = nt::sysconf(5);
    if (size < 0)
        size = 256;
    if (size > MAX_TABLE)
        size = MAX_TABLE;
    // Not cleared here: each slot is set up free when first looked at.
    auto *table =
        static_cast<channel *>(std::malloc(static_cast<std::size_t>(size) * sizeof(channel)));
    if (table == nullptr)
        return -1;
    chanTable = table;
    tableSize = static_cast<int>(size);
    readySlots = 0;
    chanIndex = 0;
    return 0;
}

int chanTableGrow_() {
    if (chanTable == nullptr)
        return chanTableInit_();
    long size = nt::sysconf(5);
    if (size < 0)
        size = 256;
    if (size <= tableSize)
        return 0;
    auto *table = static_cast<channel *>(
        std::realloc(chanTable, static_cast<std::size_t>(size) * sizeof(channel)));
    if (table == nullptr)
        return -1;
    // The new slots are set up as the ones not yet looked at are.
    chanTable = table;
    tableSize = static_cast<int>(size);
    return 0;
}

int chanAllocSlot_() {
    if (chanTable == nullptr && chanTableInit_() < 0)
        return -1;
    int slot = -1;
    for (int i = 0; i < chanIndex; ++i) {
        if (chanTable[i].handle == -1) {
            slot = i;
            break;
        }
    }
    if (slot < 0)
        slot = chanIndex++;
    if (slot >= tableSize) {
        chanIndex = tableSize;
        return -1;
    }
    if (slot >= readySlots)
        readySlotsTo(slot + 1);
    channel &ch = chanTable[slot];
    chanDropReadAhead_(slot);
    ch.handle = -1;
    ch.state = CH_FREE;
    ch.send = nullptr;
    ch.recv = nullptr;
    ch.chanerr = 0;
    ch.revents2 = 0;
    return slot;
}

int chanTableSize_() {
    return tableSize;
}

int chanGetIndex_() {
    return chanIndex;
}

int chanGetTable_(channel **table) {
    if (chanTable == nullptr || table == nullptr)
        return -1;
    // The caller may index any slot of the table.
    readySlotsTo(tableSize);
    *table = chanTable;
    return 0;
}

channel *chanSlot_(int chfd) {
    return inTable(chfd) ? &chanTable[chfd] : nullptr;
}

std::int64_t chanGetSocket_(int chfd) {
    if (!inTable(chfd)) {
        qwzerrno = QWZE_BAD_CHAN;
        return -1;
    }
    return chanTable[chfd].handle;
}

int chanCheckHandle_(int chfd) {
    if (!inTable(chfd)) {
        qwzerrno = QWZE_INTERNAL;
        return -1;
    }
    const channel &ch = chanTable[chfd];
    if (ch.state != CH_FREE && ch.state != CH_HELD && ch.handle == -1) {
        chanErrno = CHANE_BADHANDLE;
        return -1;
    }
    return 0;
}

void chanHold_(int chfd) {
    if (!inTable(chfd) || chanTable[chfd].state == CH_HELD)
        return;
    chanTable[chfd].prestate = chanTable[chfd].state;
    chanTable[chfd].state = CH_HELD;
}

void chanUnhold_(int chfd) {
    if (inTable(chfd) && chanTable[chfd].state == CH_HELD)
        chanTable[chfd].state = chanTable[chfd].prestate;
}

void chanSetUdpPortRange_(int on) {
    udpPortRangeSwitch = on;
}

int chanGetUdpPortRange_() {
    return udpPortRangeSwitch;
}

int checkPortRange_(const char *text) {
    if (text == nullptr)
        return 0;
    std::uint16_t low = 0, high = 0;
    parsePortRange(text, &low, &high);
    return low >= 1024 && high >= low && high != 0 ? 1 : 0;
}

// ---- Creating channels ----

int chanClientSock(int family, int type, int options) {
    if (family != AF_INET) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    bool privileged = (options & CHAN_OPT_PRIVPORT) != 0;
    if (nonPrivilegedPorts())
        privileged = false;
    return clientSocket(family, type, 0, privileged, false);
}

int chanClientSocketExt_(int family, int type, int protocol, int options) {
    int opts = options;
    if (nonPrivilegedPorts() && !isRootPrivPortAllowed())
        opts &= ~CHAN_OPT_PRIVPORT;
    if (isRootPrivPortForced())
        opts |= CHAN_OPT_PRIVPORT;
    if ((logClassMask & (LC_TRACE | LC_COMM)) != 0)
        logMessage(LOG_DEBUG2, "%s: Enter. options <0x%x>", "chanClientSocketExt_", opts);
    return clientSocket(family, type, protocol, (opts & CHAN_OPT_PRIVPORT) != 0, true);
}

int chanServSocket_(int type, int port, int backlog, int options) {
    const int chfd = chanAllocSlot_();
    if (chfd < 0) {
        qwzerrno = QWZE_NO_CHAN;
        return -1;
    }
    const int s = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (s < 0) {
        keepSockError();
        qwzerrno = QWZE_SOCK_SYS;
        return -1;
    }
    if (options & CHAN_OPT_REUSEADDR) {
        int one = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    sockaddr_storage ss;
    const socklen_t len = anyAddress(AF_INET, &ss, static_cast<std::uint16_t>(port));
    if (::bind(s, reinterpret_cast<sockaddr *>(&ss), len) < 0) {
        keepSockError();
        closeKeepErrno(s);
        qwzerrno = QWZE_SOCK_SYS;
        return -2;
    }
    if (backlog > 0 && ::listen(s, backlog) < 0) {
        keepSockError();
        closeKeepErrno(s);
        qwzerrno = QWZE_SOCK_SYS;
        return -3;
    }
    channel &ch = chanTable[chfd];
    ch.handle = s;
    ch.state = CH_LISTENING;
    ch.revents2 = 0;
    ch.type = type == SOCK_DGRAM ? CH_TYPE_UDP : CH_TYPE_LISTEN;
    return chfd;
}

int chanServSocketExt_(int type, int port, int backlog, int options) {
    const int chfd = chanAllocSlot_();
    if (chfd < 0) {
        qwzerrno = QWZE_NO_CHAN;
        return -1;
    }
    const bool dgram = type == 2;
    const int sockType = dgram ? SOCK_DGRAM : SOCK_STREAM;
    addrinfo *list = nullptr;
    const int fam = isIPv6Available_() == 1 ? AF_INET6 : AF_INET;
    const int rc = getAddrinfo_(nullptr, port, AI_PASSIVE, fam, sockType, &list);
    if (rc != 0) {
        logMessage(LOG_ERR, "%s: %s() failed, %s.", "chanServSocketExt_", "getaddrinfo",
                   gai_strerror(rc));
        return -1;
    }
    int s = -1;
    bool v6 = false;
    for (addrinfo *ai = list; ai != nullptr && s < 0; ai = ai->ai_next) {
        s = ::socket(ai->ai_family, sockType | SOCK_CLOEXEC, dgram ? 17 : 6);
        if (s < 0)
            continue;
        if ((options & CHAN_OPT_REUSEADDR) && ai->ai_family == AF_INET6) {
            int off = 0;
            setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        }
        if (::bind(s, ai->ai_addr, ai->ai_addrlen) < 0) {
            keepSockError();
            closeKeepErrno(s);
            s = -1;
            qwzerrno = QWZE_SOCK_SYS;
            continue;
        }
        v6 = ai->ai_family == AF_INET6;
    }
    resolverOps().freeaddrinfo(list);
    if (s < 0) {
        qwzerrno = QWZE_SOCK_SYS;
        return -1;
    }
    if (!dgram && backlog > 0 && ::listen(s, backlog) < 0) {
        keepSockError();
        closeKeepErrno(s);
        qwzerrno = QWZE_SOCK_SYS;
        return -3;
    }
    channel &ch = chanTable[chfd];
    ch.handle = s;
    ch.state = CH_LISTENING;
    ch.revents2 = 0;
    ch.type = dgram ? CH_TYPE_UDP : CH_TYPE_LISTEN;
    ch.flag = dgram && v6 ? CH_FLAG_IPV6 : 0;
    return chfd;
}

static int acceptCommon(int chfd, sockaddr *peer, const char *closeFmt, bool ext) {
    if (!inTable(chfd) || chanTable[chfd].type != CH_TYPE_LISTEN) {
        qwzerrno = QWZE_INTERNAL;
        return -1;
    }
    sockaddr_storage ss;
    socklen_t len = sizeof ss;
    const int s = ::accept4(static_cast<int>(chanTable[chfd].handle),
                            reinterpret_cast<sockaddr *>(&ss), &len, SOCK_CLOEXEC);
    if (s < 0) {
        keepSockError();
        qwzerrno = QWZE_SOCK_SYS;
        return -1;
    }
    if (peer != nullptr)
        std::memcpy(peer, &ss, std::min<socklen_t>(len, ADDR_ROOM));
    const int nc = chanAdoptStream_(s, CHAN_OPT_NONBLOCK);
    if (nc < 0) {
        const int saved = errno;
        const int ret = ::close(s);
        if (ret < 0) {
            const int code = win::wsaErrorFromErrno(errno);
            if (ext)
                logMessage(LOG_ERR, closeFmt, "chanAcceptExt_", ret, code);
            else
                logMessage(LOG_ERR, closeFmt, ret, code);
        }
        errno = saved;
    }
    return nc;
}

int chanAccept_(int chfd, sockaddr *peer) {
    return acceptCommon(chfd, peer, "chanAccept_: closesocket failed, ret=%d code=%d", false);
}

int chanAcceptExt_(int chfd, sockaddr *peer) {
    return acceptCommon(chfd, peer, "%s: closesocket failed, ret=%d code=%d", true);
}

int chanAdoptStream_(int sock, int options) {
    const int chfd = chanAllocSlot_();
    if (chfd < 0) {
        qwzerrno = QWZE_NO_CHAN;
        return -1;
    }
    if ((options & CHAN_OPT_NONBLOCK) && io_nonblock_(sock) < 0) {
        qwzerrno = QWZE_SOCK_SYS;
        return -1;
    }
    channel &ch = chanTable[chfd];
    ch.handle = sock;
    ch.type = CH_TYPE_TCP;
    ch.state = CH_CONNECTED;
    ch.revents2 = 0;
    if (!(options & CHAN_OPT_NOQUEUE) && !makeQueues(ch)) {
        abandonSocket(ch);
        dropQueues(ch);
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    return chfd;
}

int chanAdoptStream2_(int sock, int options) {
    const int rc = chanAdoptStream_(sock, options);
    return rc < 0 ? -1 : rc;
}

int chanAdoptListener_(int sock, int type, int ipv6) {
    if (sock == -1)
        return -1;
    const int chfd = chanAllocSlot_();
    if (chfd < 0) {
        qwzerrno = QWZE_NO_CHAN;
        return -1;
    }
    channel &ch = chanTable[chfd];
    ch.handle = sock;
    ch.state = CH_LISTENING;
    ch.revents2 = 0;
    if (type == SOCK_DGRAM) {
        ch.type = CH_TYPE_UDP;
        ch.flag = ipv6 ? (ch.flag | CH_FLAG_IPV6) : (ch.flag & ~CH_FLAG_IPV6);
    } else {
        ch.type = CH_TYPE_LISTEN;
    }
    return chfd;
}

// ---- Connecting ----

int chanOpen(std::uint32_t addr, std::uint16_t port, int options) {
    sockaddr_storage peer{};
    auto *a4 = reinterpret_cast<sockaddr_in *>(&peer);
    a4->sin_family = AF_INET;
    a4->sin_addr.s_addr = addr;
    a4->sin_port = port;
    return openAtOnce(&peer, options, "chanOpen");
}

int chanOpenExt_(const sockaddr *addr, std::uint16_t port, int options) {
    if (addr == nullptr) {
        chanErrno = CHANE_NOPEER;
        return -1;
    }
    sockaddr_storage peer{};
    std::memcpy(&peer, addr, addrLength(addr));
    if (peer.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6 *>(&peer)->sin6_port = port;
    else
        reinterpret_cast<sockaddr_in *>(&peer)->sin_port = port;
    return openAtOnce(&peer, options, "chanOpenExt_");
}

int chanOpen2Ext_(int chfd, const sockaddr *peer, int /*ignored*/) {
    if (!inTable(chfd) || peer == nullptr || chanTable[chfd].state != CH_OPEN ||
        chanTable[chfd].handle < 0) {
        qwzerrno = QWZE_INTERNAL;
        return -1;
    }
    channel &ch = chanTable[chfd];
    const int s = static_cast<int>(ch.handle);
    char pbuf[80];
    if ((logClassMask & (LC_TRACE | LC_COMM)) != 0)
        logMessage(LOG_DEBUG2, "chanOpen2Ext_: Connecting chan=%d to peer %s ", chfd,
                   addrText(peer, pbuf, sizeof pbuf));
    if (io_nonblock_(s) < 0) {
        abandonSocket(ch);
        chanErrno = CHANE_CONNECT;
        return -1;
    }
    const int cc = ::connect(s, peer, addrLength(peer));
    if (cc == 0) {
        ch.state = CH_CONNECTED;
        if (!makeQueues(ch)) {
            abandonSocket(ch);
            dropQueues(ch);
            qwzerrno = QWZE_MALLOC;
            return -1;
        }
        return chfd;
    }
    const int code = keepSockError();
    if (code == win::WSAEWOULDBLOCK || code == win::WSAEINPROGRESS) {
        ch.state = CH_CONNECTING;
        return 0;
    }
    logMessage(LOG_ERR, "chanOpen2Ext_: connect() failed, cc=%d, errno=%d", cc, code);
    sockaddr_storage local;
    socklen_t llen = sizeof local;
    char lbuf[80];
    const char *ltext = getsockname(s, reinterpret_cast<sockaddr *>(&local), &llen) == 0
                            ? addrText(reinterpret_cast<sockaddr *>(&local), lbuf, sizeof lbuf)
                            : "<unknown>";
    logMessage(LOG_ERR, "chanOpen2Ext_: connect() failed, laddr=%s, peer=%s", ltext,
               addrText(peer, pbuf, sizeof pbuf));
    abandonSocket(ch);
    errno = code;
    chanErrno = CHANE_CONNECT;
    return -1;
}

int chanConnect_(int chfd, const sockaddr_in *peer, int timeoutMs) {
    if (inTable(chfd) && peer != nullptr && (logClassMask & (LC_TRACE | LC_COMM)) != 0) {
        char pbuf[80];
        logMessage(LOG_DEBUG2, "chanConnect_: Connecting chan=%d to peer %s timeout %d", chfd,
                   addrText(reinterpret_cast<const sockaddr *>(peer), pbuf, sizeof pbuf),
                   timeoutMs);
    }
    return connectCommon(chfd, reinterpret_cast<const sockaddr *>(peer), timeoutMs, "chanConnect_");
}

chanConnectWaitFn setChanConnectWait_(chanConnectWaitFn wait) {
    const chanConnectWaitFn old = connectWait;
    connectWait = wait != nullptr ? wait : pollWritable;
    return old;
}

int chanConnectExt_(int chfd, const sockaddr *peer, int timeoutMs, int options) {
    if (inTable(chfd) && peer != nullptr && (logClassMask & LC_COMM) != 0) {
        char pbuf[80];
        logMessage(LOG_DEBUG,
                   "chanConnectExt_: Connecting chan=%d to peer %s timeout %d "
                   "channels[chfd].type = <%d> options = <0x%x>",
                   chfd, addrText(peer, pbuf, sizeof pbuf), timeoutMs, chanTable[chfd].type,
                   options);
    }
    return connectCommon(chfd, peer, timeoutMs, "chanConnect_");
}

// ---- Datagrams ----

int chanSendDgram_(int chfd, const char *data, int len, const sockaddr_in *peer) {
    return dgramSend(chfd, data, len, reinterpret_cast<const sockaddr *>(peer), false);
}

int chanSendDgramExt_(int chfd, const char *data, int len, const sockaddr *peer) {
    return dgramSend(chfd, data, len, peer, true);
}

int chanRcvDgram_(int chfd, char *buf, int size, sockaddr_in *from, int timeoutMs) {
    return dgramRecv(chfd, buf, size, reinterpret_cast<sockaddr *>(from), sizeof(sockaddr_in),
                     timeoutMs, false);
}

int chanRcvDgramExt_(int chfd, char *buf, int size, sockaddr *from, int timeoutMs) {
    return dgramRecv(chfd, buf, size, from, ADDR_ROOM, timeoutMs, true);
}

// ---- Exchanges ----

namespace {

// A body read for a failed reply goes: freed, or left to the channel.
void chanDropBody(chanBuf *reply, bool kept) {
    if (!kept)
        std::free(reply->data);
    reply->data = nullptr;
}

// The reply half of an exchange: waits for the reply, reads its header into
// *hdr and its body into reply, in storage of the caller's (malloc) or, when
// kept, of the channel (chanRecvKept_).
int chanReadReply(const char *fname, int chfd, chanBuf *reply, ZQVHeader *hdr, int timeoutMs,
                  bool kept) {
    const bool perf = (logClassMask & (LC_COMM | LC_PERFM)) != 0;
    if (perf)
        logMessage(LOG_DEBUG, "%s: waiting for reply timeout=%d ms", fname, timeoutMs);
    chanBoundedRead rd{chfd, sockRecvBoundMs_(chanTable[chfd].handle, timeoutMs)};
    sockRecvBound &rx = rd.rx;
    // A channel that reads ahead takes what its buffer and the socket hold
    // at once and waits only when both are empty; its reads end with the
    // same errors as this wait would give.
    if (chanReadsAhead_(chfd) == 0) {
        const int cc = waitBoundReadable_(&rx);
        if (cc == 0) {
            qwzerrno = QWZE_TIME_OUT;
            return -1;
        }
        if (cc < 0) {
            qwzerrno = QWZE_SELECT_SYS;
            return -1;
        }
    }
    if (perf)
        logMessage(LOG_DEBUG2, "%s: reading reply header", fname);
    // Word-aligned as a message's start: a receiving thread started while
    // it is read keeps the messages after it at word boundaries.
    alignas(8) char hbuf[ZQV_HDR_SIZE_ENHANCED] = {};
    XDR xdrs;
    xdrmem_create(&xdrs, hbuf, sizeof hbuf, XDR_DECODE);
    const int rc = readDecodeHdrPtr_(&rd, hbuf, chanRecvBoundedRead_, &xdrs, hdr);
    xdr_destroy(&xdrs);
    if (rc < 0) {
        // A header cut by the time-out is a time-out, not a broken message.
        if (rc == -2 && rx.error != 0)
            qwzerrno = rx.error;
        return -1;
    }
    chanCountMessage_(chfd);
    if (hdr->length > 1048576 && perf)
        logMessage(LOG_DEBUG2, "%s: reading reply size=%d", fname, static_cast<int>(hdr->length));
    // A length beyond the cap is a damaged or hostile header: refused before
    // anything is allocated.
    if (hdr->length > QWZ_MAX_MSG_BODY) {
        logMessage(LOG_ERR, "%s: reply length %u is above the limit of %u bytes", fname,
                   hdr->length, QWZ_MAX_MSG_BODY);
        reply->data = nullptr;
        reply->len = 0;
        qwzerrno = QWZE_PROTOCOL;
        return -1;
    }
    reply->len = hdr->length;
    if (hdr->length == 0) {
        reply->data = nullptr;
    } else {
        const int n = static_cast<int>(hdr->length);
        int got;
        if (kept) {
            got = chanRecvKept_(&rd, n, &reply->data);
            if (got < 0)
                return -1;
        } else {
            reply->data = static_cast<char *>(std::malloc(hdr->length));
            if (reply->data == nullptr) {
                qwzerrno = QWZE_MALLOC;
                return -1;
            }
            got = chanRecvBounded_(&rd, reply->data, n);
        }
        if (got != n) {
            chanDropBody(reply, kept);
            if (perf)
                logMessage(LOG_DEBUG, "%s: read only %d bytes", fname, got);
            qwzerrno = rx.error != 0 ? rx.error : QWZE_MSG_SYS;
            return -1;
        }
        if ((hdr->reserved1 & ZQV_HDR_EXTENDED) && (hdr->reserved1 & ZQV_HDR_BODY_SUM)) {
            XDR body;
            xdrmem_create(&body, reply->data, hdr->length, XDR_DECODE);
            const int ok = validateCheckSum(&body, hdr, 0, nullptr);
            xdr_destroy(&body);
            if (ok < 0) {
                logMessage(LOG_ERR,
                           "%s: Checksum validation failed. This occurs when ZQV_STRICT_CHECKING "
                           "is not enabled properly or the data packet had been modified.",
                           fname);
                chanDropBody(reply, kept);
                qwzerrno = QWZE_BAD_XDR;
                return -1;
            }
        }
    }
    if (perf)
        logMessage(LOG_DEBUG, "%s: Leaving...repy_size=%d", fname, static_cast<int>(reply->len));
    return 0;
}

}  // namespace

int chanRpc_(int chfd, chanBuf *request, chanBuf *reply, ZQVHeader *hdr, int timeoutMs) {
    static const char fname[] = "chanRpc_()";
    const bool comm = (logClassMask & LC_COMM) != 0;
    const bool perf = (logClassMask & (LC_COMM | LC_PERFM)) != 0;
    if (comm)
        logMessage(LOG_DEBUG1, "%s: Entering ... chfd=%d", fname, chfd);
    if (!inTable(chfd)) {
        qwzerrno = QWZE_BAD_CHAN;
        return -1;
    }
    if (request != nullptr) {
        if (perf)
            logMessage(LOG_DEBUG2, "%s: sending %d bytes", fname, static_cast<int>(request->len));
        const int n = static_cast<int>(request->len);
        if (chanSendAll_(chfd, request->data, n) != n)
            return -1;
        if (request->forw != nullptr && request->forw != request) {
            if (comm)
                logMessage(LOG_DEBUG1, "%s: sending %d extra bytes", fname,
                           static_cast<int>(request->forw->len));
            if (sendExtra(chfd, request->forw) < 0)
                return -1;
        }
    }
    if (reply == nullptr)
        return 0;
    if (hdr == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    return chanReadReply(fname, chfd, reply, hdr, timeoutMs, false);
}

int chanReadKept_(int chfd, chanBuf *reply, ZQVHeader *hdr, int timeoutMs) {
    if (!inTable(chfd)) {
        qwzerrno = QWZE_BAD_CHAN;
        return -1;
    }
    if (reply == nullptr || hdr == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    // A message that the buffer holds whole is taken at once: no wait, so
    // neither a deadline; the general read logs its steps when asked.
    if ((logClassMask & (LC_COMM | LC_PERFM)) == 0) {
        const int n = chanTakeKeptMessage_(chfd, hdr, &reply->data);
        if (n >= 0) {
            reply->len = static_cast<std::uint32_t>(n);
            return 0;
        }
    }
    return chanReadReply("chanReadKept_()", chfd, reply, hdr, timeoutMs, true);
}

int chanSendAll_(int chfd, const char *data, int n) {
    if (!inTable(chfd) || !isStream(chanTable[chfd]))
        return -1;
    if (n <= 0)
        return 0;
    const int s = static_cast<int>(chanTable[chfd].handle);
    int done = 0;
    for (int i = 0; i < TRANSFER_CALLS && done < n; ++i) {
        const ssize_t cc = ::send(s, data + done, static_cast<std::size_t>(n - done), MSG_NOSIGNAL);
        if (cc < 0) {
            errno = win::setLastErrorFromErrno(errno) + 100000;
            return -1;
        }
        done += static_cast<int>(cc);
    }
    return done == n ? n : -1;
}

int chanRecvAll_(int chfd, char *buf, int n) {
    if (!inTable(chfd) || !isStream(chanTable[chfd])) {
        qwzerrno = QWZE_INTERNAL;
        return -1;
    }
    if (n <= 0)
        return 0;
    const int s = static_cast<int>(chanTable[chfd].handle);
    // Short reads are gathered however many it takes; only receives that
    // move nothing (interrupted ones) count against the call limit.  The
    // end of the stream ends the read at once.  Bytes read ahead come first.
    int done = chanTakeBuffered_(chfd, buf, n);
    int idle = 0;
    while (done < n) {
        const ssize_t cc = ::recv(s, buf + done, static_cast<std::size_t>(n - done), 0);
        if (cc > 0) {
            done += static_cast<int>(cc);
            continue;
        }
        if (cc == 0) {
            // The peer closed mid-message: the error text names the reset,
            // not whatever system error an earlier call left behind.
            errno = win::WSAECONNRESET;
            win::WSASetLastError(win::WSAECONNRESET);
            qwzerrno = QWZE_MSG_SYS;
            return -1;
        }
        if (errno == EINTR && ++idle < TRANSFER_CALLS)
            continue;
        keepSockError();
        qwzerrno = QWZE_SOCK_SYS;
        return -1;
    }
    return n;
}

int chanReadNonBlock_(int chfd, char *buf, int n, int seconds) {
    if (!inTable(chfd) || chanTable[chfd].handle < 0) {
        qwzerrno = QWZE_BAD_CHAN;
        return -1;
    }
    const auto s = chanTable[chfd].handle;
    if (io_nonblock_(static_cast<int>(s)) < 0) {
        qwzerrno = QWZE_FILE_SYS;
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "chanReadNonBlock_", "io_nonblock_");
        return -1;
    }
    const int have = chanTakeBuffered_(chfd, buf, n);
    if (have == n)
        return n;
    return nb_recv_timeout(s, buf + have, n - have, seconds) == n - have ? n : 0;
}

// ---- Closing ----

int chanClose_(int chfd) {
    if (!inTable(chfd)) {
        qwzerrno = QWZE_INTERNAL;
        return -1;
    }
    if ((logClassMask & LC_COMM) != 0 && chfd < chanIndex)
        dump_channel(chfd, LOG_DEBUG, "chanClose_");
    channel &ch = chanTable[chfd];
    if (ch.handle == -1) {
        chanErrno = CHANE_BADHANDLE;
        return -1;
    }
    // A thread receiving the socket ends before the socket does.
    chanDropReadAhead_(chfd);
    if (!(ch.flag & CH_FLAG_INVALID)) {
        const int s = static_cast<int>(ch.handle);
        if (isFileType(ch.type)) {
            ::close(s);
        } else {
            ::shutdown(s, SHUT_WR);
            const int ret = ::close(s);
            if (ret < 0)
                logMessage(LOG_DEBUG, "%s: closesocket() failed: socket=%d ret=%d code=%d",
                           "chanClose_", s, ret, win::wsaErrorFromErrno(errno));
        }
    }
    dropQueues(ch);
    ch.state = CH_FREE;
    ch.revents2 = 0;
    ch.flag = 0;
    ch.handle = -1;
    return 0;
}

int chanCloseReset_(int *chfd) {
    if (chfd == nullptr)
        return -1;
    if (*chfd == -1)
        return 0;
    const int rc = chanClose_(*chfd);
    if (rc == 0)
        *chfd = -1;
    return rc;
}

ChanCloseAllListener setChanCloseAllListener(ChanCloseAllListener listener) {
    return closeAllListener.exchange(listener);
}

void chanCloseAll_() {
    for (int i = 0; i < chanIndex; ++i)
        if (chanTable[i].state != CH_FREE)
            chanClose_(i);
    if (ChanCloseAllListener listener = closeAllListener.load())
        listener();
}

void chanCloseAllBut_(int keep) {
    for (int i = 0; i < chanIndex; ++i)
        if (i != keep && chanTable[i].state != CH_FREE)
            chanClose_(i);
}

void clean_illchannels(const std::int64_t *handles, int count, const char *caller) {
    if (handles == nullptr || count <= 0 || caller == nullptr) {
        logMessage(LOG_ERR, "%s: Invalid argument.( openfd %#x num %d caller %#x)",
                   "clean_illchannels",
                   static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(handles)), count,
                   static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(caller)));
        return;
    }
    for (int i = 0; i < chanIndex; ++i) {
        channel &ch = chanTable[i];
        if (ch.state == CH_FREE || ch.handle == -1)
            continue;
        bool listed = false;
        for (int k = 0; k < count && !listed; ++k) listed = handles[k] == ch.handle;
        if (!listed)
            continue;
        logMessage(LOG_WARNING,
                   "%s/%s: Internal error. The handle %d in the channel is invalid. The channel "
                   "will be freed.",
                   caller, "clean_illchannels", static_cast<int>(ch.handle));
        dump_channel(i, LOG_WARNING, caller);
        ch.flag |= CH_FLAG_INVALID;
        chanClose_(i);
    }
}
