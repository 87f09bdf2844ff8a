// One request/reply exchange with a batch daemon over TCP, the follow-on
// packets of a kept query connection and the reply reader of a plain socket.
#include "batchlib/transport/server_conn.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "baselib/comm/chan_queue.h"
#include "baselib/comm/chan_read_ahead.h"
#include "baselib/comm/channel.h"
#include "baselib/comm/socket.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/hostnames/host_cache_report.h"
#include "baselib/hostnames/sock_addr.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/profiler.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/init.h"
#include "winlib/qwz_errno.h"

namespace {

// Connects a channel to addr: a non-blocking start for a negative time-out,
// else a connect within the time-out.  0 or -1.
int connectChan(int chfd, const sockaddr *addr, int timeout) {
    if (timeout < 0)
        return chanOpen2Ext_(chfd, addr, 0) < 0 ? -1 : 0;
    return chanConnectExt_(chfd, addr, timeout * 1000, 0);
}

// Base error numbers that stand for a failed system call.
bool isSysCallError(int code) {
    static const int codes[] = {2, 7, 8, 20, 48, 53, 63, 69, 70, 71, 76, 77, 86, 99};
    for (int c : codes)
        if (c == code)
            return true;
    return false;
}

struct addrListDeleter {
    void operator()(addrinfo *ai) const { ns_freeAddrinfo_(ai); }
};
using addrList = std::unique_ptr<addrinfo, addrListDeleter>;

}  // namespace

int replyWaitMs(int seconds) {
    return (seconds > 0 ? std::min(seconds, INT_MAX / 1000) : sockRecvTimeout_()) * 1000;
}

int serv_connect(const char *host, std::uint16_t port, int timeout) {
    static const char fname[] = "serv_connect";
    if (logClassMask & (LC_TRACE | LC_COMM))
        logMessage(LOG_DEBUG, "%s: Entering this routine...", fname);

    addrList list(host != nullptr ? ns_getAddrinfoByName_(host) : nullptr);
    if (list == nullptr || list->ai_addr == nullptr) {
        zjqerrno = ZJQE_BAD_HOST;
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG1, "%s: ns_getAddrinfoByName_(%s) failed:%m", fname,
                       host != nullptr ? host : "");
        return -1;
    }
    sockaddr_storage addr{};
    std::memcpy(&addr, list->ai_addr,
                std::min(sizeof addr, static_cast<std::size_t>(list->ai_addrlen)));
    sockaddr *sa = reinterpret_cast<sockaddr *>(&addr);
    setSockAddrPort_(sa, port);
    if (logClassOn(LC_TRACE)) {
        char text[128];
        const char *shown = sockaddr_ntop(sa, text, sizeof text, 0);
        logMessage(LOG_DEBUG1, "%s: Server host address is <%s>, port number is <%d>", fname,
                   shown != nullptr ? shown : "<unknown>", ntohs(port));
    }

    const int privileged = requestCommand == 1 && cadenzaCommand != 1;
    int chfd =
        chanClientSocketExt_(addr.ss_family, SOCK_STREAM, 0, privileged ? CHAN_OPT_PRIVPORT : 0);
    if (chfd < 0) {
        zjqerrno = ZJQE_QWZ_LIB;
        return -1;
    }
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG1, "%s: created socket <%d>", fname, chfd);

    if (connectChan(chfd, sa, timeout) == 0)
        return chfd;

    // The cached address may be stale: refresh the entry and try a changed
    // address once.
    int savedErrno = errno;
    int savedQwz = qwzerrno;
    list.reset();
    addrList fresh(ns_refreshEntryByName_(host));
    if (fresh == nullptr || fresh->ai_addr == nullptr) {
        chanClose_(chfd);
        zjqerrno = ZJQE_BAD_HOST;
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG1, "%s: ns_refreshEntryByName_(%s) failed:%m", fname, host);
        return -1;
    }
    sockaddr_storage next{};
    std::memcpy(&next, fresh->ai_addr,
                std::min(sizeof next, static_cast<std::size_t>(fresh->ai_addrlen)));
    sockaddr *nsa = reinterpret_cast<sockaddr *>(&next);
    setSockAddrPort_(nsa, port);
    bool connected = false;
    if (compareSockAddr_(nsa, sa) != 0) {
        // A channel that failed to connect stays usable only for the same
        // family; a fresh one is made for the new address.
        chanClose_(chfd);
        chfd = chanClientSocketExt_(next.ss_family, SOCK_STREAM, 0,
                                    privileged ? CHAN_OPT_PRIVPORT : 0);
        if (chfd < 0) {
            zjqerrno = ZJQE_QWZ_LIB;
            return -1;
        }
        connected = connectChan(chfd, nsa, timeout) == 0;
        savedErrno = errno;
        savedQwz = qwzerrno;
    }
    if (connected)
        return chfd;
    errno = savedErrno;
    qwzerrno = savedQwz;
    if (qwzerrno == QWZE_TIME_OUT)
        zjqerrno = ZJQE_CONN_TIMEOUT;
    else if (qwzerrno == QWZE_CONN_SYS && errno == 10061)
        zjqerrno = ZJQE_CONN_REFUSED;
    else
        zjqerrno = ZJQE_QWZ_LIB;
    chanClose_(chfd);
    errno = savedErrno;
    qwzerrno = savedQwz;
    return -1;
}

bool peekReqHeader_(char *req, int reqLen, ZQVHeader *hdr) {
    if (req == nullptr || reqLen <= 0)
        return false;
    XDR xdrs;
    xdrmem_create(&xdrs, req, static_cast<unsigned>(reqLen), XDR_DECODE);
    const bool ok = xdr_ZQVHeader(&xdrs, hdr) != 0;
    xdr_destroy(&xdrs);
    return ok;
}

int handShake_(int chfd, int doIt, int timeout) {
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "handShake_: Entering this routine...");
    if (doIt == 0)
        return 0;

    ZQVHeader hdr{};
    hdr.opcode = QHB_HANDSHAKE_REQ;
    char buf[ZQV_HDR_SIZE_ENHANCED] = {};
    XDR xdrs;
    xdrmem_create(&xdrs, buf, sizeof buf, XDR_ENCODE);
    const bool_t ok = xdr_ZQVHeader(&xdrs, &hdr);
    xdr_destroy(&xdrs);
    if (!ok) {
        zjqerrno = ZJQE_XDR;
        if (logClassOn(LC_COMM))
            logMessage(LOG_DEBUG2, "handShake_: XDR encoding error");
        return -1;
    }

    chanBuf request{};
    request.data = buf;
    request.len = static_cast<std::uint32_t>(getHdrSize_());
    chanBuf reply{};
    ZQVHeader replyHdr{};
    if (chanRpc_(chfd, &request, &reply, &replyHdr, replyWaitMs(timeout)) < 0) {
        zjqerrno = ZJQE_QWZ_LIB;
        return -1;
    }
    std::free(reply.data);  // a handshake reply carries no body; drop any
    if (replyHdr.opcode == QHB_HANDSHAKE_OK)
        return 0;
    zjqerrno = replyHdr.opcode;
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG1, "handShake_: qhubd returned error code <%d>", zjqerrno);
    return -1;
}

namespace {

// The enqueue-only form: one queued buffer with the request and the extra
// block.  0, or -2 after closing the channel.
int enqueueRequest(int chfd, const char *req, int reqLen, int extraFlag, const lenData *extra,
                   int options) {
    if (logClassOn(LC_COMM))
        logMessage(LOG_DEBUG2, "callserver: Enqueue only");
    if (chanSetMode(chfd, CHAN_MODE_NONBLOCK) < 0) {
        logMessage(LOG_ERR, "%s: %s() failed. %M.", "callserver", "chanSetMode");
        chanClose_(chfd);
        return -2;
    }
    const bool withExtra = extraFlag != 0 && extra != nullptr && extra->len >= 0;
    const int extraLen = withExtra ? extra->len : 0;
    const long total = static_cast<long>(reqLen) + (withExtra ? 4L + extraLen : 0L);
    if (total <= 0)
        return 0;
    chanBuf *buf = nullptr;
    if (total > 0x7fffffffL || chanAllocBuf_(&buf, static_cast<int>(total)) < 0) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "call_server", "chanAllocBuf_",
                   static_cast<int>(total));
        chanClose_(chfd);
        return -2;
    }
    std::memcpy(buf->data, req, reqLen);
    if (withExtra) {
        const std::uint32_t be = htonl(static_cast<std::uint32_t>(extraLen));
        std::memcpy(buf->data + reqLen, &be, 4);
        if (extraLen > 0)
            std::memcpy(buf->data + reqLen + 4, extra->data, extraLen);
    }
    buf->len = static_cast<std::uint32_t>(total);
    if (options & (CALL_SERVER_NONBLOCK | CALL_SERVER_NONBLOCK2)) {
        // Prepared only: the caller drives the connect and the sending.
        chanFreeBuf_(buf);
        return 0;
    }
    if (chanEnqueue_(chfd, buf) < 0) {
        logMessage(LOG_ERR, "%s: %s() failed, errno= %d.", "call_server", "chanEnqueue_",
                   chanErrno);
        chanFreeBuf_(buf);
        chanClose_(chfd);
        return -2;
    }
    return 0;
}

}  // namespace

int callserver(const char *host, std::uint16_t port, char *req, int reqLen, char **replyBody,
               ZQVHeader *replyHdr, int connTimeoutSec, int recvTimeoutSec, int *connectedSock,
               int extraFlag, lenData *extra, int options) {
    static const char fname[] = "call_server";
    if (logClassOn(LC_COMM))
        logMessage(LOG_DEBUG1, "callserver: Entering this routine...");
    if (replyBody != nullptr)
        *replyBody = nullptr;
    zjqerrno = 0;

    int chfd = -1;
    if (options & CALL_SERVER_USE_SOCKET) {
        if (connectedSock == nullptr) {
            logMessage(LOG_ERR, "%s: CALL_SERVER_USE_SOCKET defined, but %s is NULL", fname,
                       "connectedSock");
            zjqerrno = ZJQE_BAD_ARG;
            return -2;
        }
        chfd = *connectedSock;
    } else {
        const int wait =
            (options & (CALL_SERVER_NONBLOCK | CALL_SERVER_NONBLOCK2)) ? -1 : connTimeoutSec;
        static std::uint32_t site;
        chfd = timedCall(1, &site, "call_server:server_connect",
                         [&] { return serv_connect(host, port, wait); });
        if (chfd < 0)
            return -2;
        if (logClassOn(LC_COMM))
            logMessage(LOG_DEBUG1, "%s: serv_connect() get server sock <%d>", fname, chfd);
    }

    const bool handshake = (options & CALL_SERVER_NO_HANDSHAKE) == 0;
    if (handshake) {
        if (handShake_(chfd, 1, connTimeoutSec) < 0) {
            chanClose_(chfd);
            if (connectedSock != nullptr && (options & CALL_SERVER_USE_SOCKET))
                *connectedSock = -1;
            if (logClassOn(LC_COMM))
                logMessage(LOG_DEBUG1, "%s: handShake_(socket=%d, conn_timeout=%d) failed", fname,
                           -1, connTimeoutSec);
            return -2;
        }
        if (logClassOn(LC_COMM))
            logMessage(LOG_DEBUG1, "%s: handShake_() succeeded", fname);
        if (logClassMask & LC_M_LOG)
            logMessage(LOG_DEBUG1, "%s: connection setup done", fname);
    }

    if (options & CALL_SERVER_ENQUEUE_ONLY) {
        const int rc = enqueueRequest(chfd, req, reqLen, extraFlag, extra, options);
        if (rc < 0)
            return rc;
        if (connectedSock != nullptr)
            *connectedSock = chfd;
        else
            chanClose_(chfd);
        return 0;
    }

    chanBuf request{};
    request.data = req;
    request.len = static_cast<std::uint32_t>(reqLen > 0 ? reqLen : 0);
    chanBuf extraBuf{};
    if (extraFlag != 0 && extra != nullptr) {
        extraBuf.data = extra->data;
        extraBuf.len = static_cast<std::uint32_t>(extra->len > 0 ? extra->len : 0);
        request.forw = &extraBuf;
    }
    chanBuf reply{};
    const bool wantReply = (options & CALL_SERVER_NO_WAIT_REPLY) == 0;
    ZQVHeader scratch{};
    ZQVHeader *hdr = replyHdr != nullptr ? replyHdr : &scratch;
    const int rc = chanRpc_(chfd, (options & CALL_SERVER_NO_SEND) ? nullptr : &request,
                            wantReply ? &reply : nullptr, hdr, replyWaitMs(recvTimeoutSec));
    if (rc == 0 && wantReply && (options & CALL_SERVER_PROXY_CODES)) {
        if (hdr->opcode == ZJQE_MSG_TIMEOUT || hdr->opcode == ZJQE_CONN_TIMEOUT ||
            hdr->opcode == ZJQE_NOT_CONNECTED)
            zjqerrno = hdr->opcode;
    }
    if (rc < 0) {
        zjqerrno = ZJQE_QWZ_LIB;
        if ((options & CALL_SERVER_KEEP_ON_FAIL) && connectedSock != nullptr) {
            *connectedSock = chfd;
        } else {
            chanClose_(chfd);
            if (connectedSock != nullptr)
                *connectedSock = -1;
        }
        return handshake ? -1 : -2;
    }

    if (wantReply) {
        if (replyBody != nullptr)
            *replyBody = reply.data;
        else
            std::free(reply.data);
    }
    if (connectedSock != nullptr)
        *connectedSock = chfd;
    else
        chanClose_(chfd);
    return wantReply ? static_cast<int>(hdr->length) : 0;
}

namespace {

// The count a packet of a query gives: its flag word without the header's
// two marks, which the header keeps so.
int packetCount(ZQVHeader *h) {
    h->reserved1 &= ~(ZQV_HDR_EXTENDED | ZQV_HDR_CURRENT);
    return static_cast<int>(h->reserved1);
}

// One packet of a kept query connection, its body in storage of the
// caller's (malloc) or, when kept, of the channel.  tryTake: a kept read
// may first take the packet from the read-ahead buffer.
[[gnu::noinline]] int readQueryPacket(char **body, int timeoutSec, ZQVHeader *hdr, int chfd,
                                      bool kept, bool tryTake) {
    if (body != nullptr)
        *body = nullptr;
    if (chfd < 0) {
        zjqerrno = ZJQE_NOT_CONNECTED;
        return -1;
    }
    chanBuf reply{};
    ZQVHeader scratch;
    ZQVHeader *h = hdr;
    if (h == nullptr) {
        scratch = ZQVHeader{};
        h = &scratch;
    }
    // A kept read of a channel that reads ahead already, whose buffer holds
    // the whole packet, takes it at once, as chanReadKept_ would (which logs
    // its steps when asked).
    int taken = -1;
    if (kept && tryTake && (logClassMask & (LC_COMM | LC_PERFM)) == 0)
        taken = chanTakeAheadMessage_(chfd, h, &reply.data);
    if (taken < 0) {
        // The packets of a kept connection follow each other to the end
        // packet and nothing else reads the connection: it reads ahead, many
        // packets to a receive.  Without the buffer it reads as before, and
        // the errors are the read's own.
        const int savedQwz = qwzerrno;
        if (chanSetReadAhead_(chfd, 1) < 0)
            qwzerrno = savedQwz;
        const int waitMs = replyWaitMs(timeoutSec);
        const int rc = kept ? chanReadKept_(chfd, &reply, h, waitMs)
                            : chanRpc_(chfd, nullptr, &reply, h, waitMs);
        if (rc < 0) {
            zjqerrno = ZJQE_QWZ_LIB;
            return -1;
        }
    }
    if (h->length == 0) {
        chanClose_(chfd);
        zjqerrno = ZJQE_EOF;
        return -1;
    }
    if (body != nullptr)
        *body = reply.data;
    else if (!kept)
        std::free(reply.data);
    return packetCount(h);
}

}  // namespace

int readNextPacket(char **body, int timeoutSec, ZQVHeader *hdr, int chfd) {
    return readQueryPacket(body, timeoutSec, hdr, chfd, false, false);
}

int readNextPacketKept(char **body, int timeoutSec, ZQVHeader *hdr, int chfd) {
    // The usual packet of a listing lies whole in the read-ahead buffer:
    // taken here, as readQueryPacket takes it, without its set-up.
    if (body != nullptr && hdr != nullptr && chfd >= 0 &&
        (logClassMask & (LC_COMM | LC_PERFM)) == 0) {
        *body = nullptr;
        char *data = nullptr;
        if (chanTakeAheadMessage_(chfd, hdr, &data) >= 0) {
            if (hdr->length == 0) {
                chanClose_(chfd);
                zjqerrno = ZJQE_EOF;
                return -1;
            }
            *body = data;
            return packetCount(hdr);
        }
        return readQueryPacket(body, timeoutSec, hdr, chfd, true, false);
    }
    return readQueryPacket(body, timeoutSec, hdr, chfd, true, true);
}

void closeServerConn(int chfd) {
    if (chfd >= 0)
        chanClose_(chfd);
}

int getServerMsg(int sock, ZQVHeader *hdr, char **body) {
    static const char fname[] = "getServerMsg";
    sockRecvBound rx = sockRecvBoundMs_(sock, replyWaitMs(recvTimeout));
    char buf[ZQV_HDR_SIZE_ENHANCED] = {};
    XDR xdrs;
    xdrmem_create(&xdrs, buf, sizeof buf, XDR_DECODE);
    const int rc = readDecodeHdrPtr_(&rx, buf, recvBoundedRead_, &xdrs, hdr);
    xdr_destroy(&xdrs);
    if (rc < 0) {
        // A header cut by the time-out is a failed receive, not a broken
        // message: qwzerrno tells the time-out.
        if (rc == -2 && rx.error != 0)
            qwzerrno = rx.error;
        if (isSysCallError(qwzerrno) || qwzerrno == QWZE_TIME_OUT) {
            zjqerrno = ZJQE_SYS_CALL;
            if (logClassOn(LC_COMM))
                logMessage(LOG_DEBUG1,
                           "%s: readDecodeHdr_() failed for read reply header from qhubd: %m",
                           fname);
        } else {
            zjqerrno = ZJQE_XDR;
        }
        ::close(sock);
        return -1;
    }
    const std::int64_t len = static_cast<std::int32_t>(hdr->length);
    if (len <= 0)
        return static_cast<int>(len);
    if (len > SERVER_MSG_MAX) {
        ::close(sock);
        zjqerrno = ZJQE_PROTOCOL;
        if (logClassOn(LC_COMM))
            logMessage(LOG_DEBUG1, "%s: qhubd's reply header length <%d> is greater than <%d>",
                       fname, static_cast<int>(len), SERVER_MSG_MAX);
        return -1;
    }
    char *data = static_cast<char *>(std::malloc(static_cast<std::size_t>(len)));
    if (data == nullptr) {
        ::close(sock);
        zjqerrno = ZJQE_NO_MEM;
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG1, "call_server: malloc (%d) failed:%m", static_cast<int>(len));
        return -1;
    }
    if (recvBounded_(&rx, data, static_cast<int>(len)) != len) {
        const int err = errno;
        ::close(sock);
        std::free(data);
        if (body != nullptr)
            *body = nullptr;
        qwzerrno = rx.error != 0 ? rx.error : QWZE_MSG_SYS;
        zjqerrno = ZJQE_SYS_CALL;
        errno = err;
        if (logClassOn(LC_COMM))
            logMessage(LOG_DEBUG1, "%s: b_read_fix() failed for read message from qhubd: %m",
                       fname);
        return -1;
    }
    if (body != nullptr)
        *body = data;
    else
        std::free(data);
    return static_cast<int>(len);
}
