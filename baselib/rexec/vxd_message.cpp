// The message layer of the remote-execution client: reference codes, request
// sending, reply reading, the reply-code table and the reply waiters.
#include "baselib/rexec/vxd_message.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "baselib/comm/fixed_io.h"
#include "baselib/comm/socket.h"
#include "baselib/rexec/vxd_connection.h"
#include "baselib/rexec/vxd_tasks.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "winlib/qwz_errno.h"

tsList *vxdWaiterList = nullptr;

namespace {

// The next code the counter gives, and the code last taken.
int vxdMsgCounter = 0;
int vxdMsgCurrent = 0;
// The header version of the last acknowledgement read.
int vxdMsgAckVersion = 0;

constexpr int VXD_MSG_HDR_BUF = ZQV_HDR_SIZE_ENHANCED;

// The reply codes the daemon sends and the error numbers they stand for.
struct vxdReplyRow {
    int reply;
    int error;
};
const vxdReplyRow vxdReplyTable[] = {
    {0, 0},
    {38, 0},
    {2, QWZE_VXD_MAXCONN},
    {3, QWZE_BADUSER},
    {4, QWZE_ROOT},
    {5, QWZE_DENIED},
    {6, QWZE_PROTOC_VXD},
    {7, QWZE_VXD_CALLBACK},
    {8, QWZE_VXD_NOMEM},
    {9, QWZE_VXD_FATAL},
    {10, QWZE_VXD_PTY},
    {11, QWZE_VXD_PTY},
    {12, QWZE_VXD_SOCKETPAIR},
    {13, QWZE_VXD_FORK},
    {15, QWZE_VXD_SYS},
    {16, QWZE_RES_INVCHILD},
    {17, QWZE_RES_KILLED},
    {18, QWZE_VXD_VERSION},
    {19, QWZE_VXD_ACCESS},
    {21, QWZE_NOZQVHOST},
    {23, QWZE_RES_RUSAGE},
    {24, QWZE_VXD_PARENT},
    {32, QWZE_MLS_INVALID},
    {33, QWZE_MLS_CLEARANCE},
    {34, QWZE_MLS_DOMINATE},
    {35, QWZE_MLS_RHOST},
    {36, QWZE_NO_PASSWD},
    {37, QWZE_LOGON_FAIL},
    {39, QWZE_FILE_SYS},
};

// Match routine of the waiter list: the key is a reference code widened to a
// pointer; its low 32 bits are compared with the waiter's code.
int vxdMsgMatchWaiter(void *key, void *data, void *) {
    const auto code = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(key));
    const auto *waiter = static_cast<const vxdWaiter *>(data);
    if (waiter->refCode == code)
        return 0;
    return waiter->refCode < code ? -1 : 1;
}

}  // namespace

// ---- Reference codes ----

int vxdNewRefCode(int sock) {
    int code;
    if (vxdMsgCounter >= 65535) {
        code = 10;
        vxdMsgCounter = 11;
    } else {
        code = vxdMsgCounter++;
    }
    vxdMsgCurrent = code;
    char host[VXD_HOST_BUF];
    if (sock >= 0 && vxdSockToHost(sock, host) == 0)
        hostIndex_(host, -1, -1, code);
    return code;
}

int vxdCurrentRefCode() {
    return vxdMsgCurrent;
}
void vxdSetCurrentRefCode(int code) {
    vxdMsgCurrent = code;
}
void vxdSetRefCounter_(int next) {
    vxdMsgCounter = next;
}

// ---- Exact transfers ----

int vxdReadExact_(std::intptr_t sock, char *buf, int n) {
    int done = 0;
    while (done < n) {
        const ssize_t cc =
            ::recv(static_cast<int>(sock), buf + done, static_cast<std::size_t>(n - done), 0);
        if (cc > 0) {
            done += static_cast<int>(cc);
        } else if (cc < 0 && errno == EINTR) {
            continue;
        } else {
            if (cc == 0)
                errno = ECONNRESET;
            break;
        }
    }
    return done;
}

int vxdWriteExact_(std::intptr_t sock, const char *buf, int n) {
    int done = 0;
    while (done < n) {
        const ssize_t cc = ::send(static_cast<int>(sock), buf + done,
                                  static_cast<std::size_t>(n - done), MSG_NOSIGNAL);
        if (cc > 0)
            done += static_cast<int>(cc);
        else if (cc < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return done;
}

void vxdDropSock_(int sock) {
    if (sock < 0)
        return;
    // The peer sees the end at once; the descriptor stays the caller's.
    ::shutdown(sock, SHUT_RDWR);
    char host[VXD_HOST_BUF];
    if (vxdSockToHost(sock, host) == 0)
        vxdDropConnection(host);
    else
        vxdMarkSockLost(sock);
}

// ---- Sending and receiving ----

int vxdEncodeSend(int sock, int opcode, int length, void *body, char *buf, int bufSize,
                  ZQVBodyFunc bodyFunc, ZQVWriteFunc sendFunc, zqvAuth *auth) {
    ZQVHeader hdr;
    initZQVHeader(&hdr);
    hdr.opcode = static_cast<std::int16_t>(opcode);
    hdr.refcode = static_cast<std::uint16_t>(vxdMsgCurrent);
    unsigned options = 0;
    if (body == nullptr) {
        hdr.length = static_cast<std::uint32_t>(length);
        options = ZQV_MSG_KEEP_LENGTH;
    }
    XDR xdrs;
    xdrmem_create(&xdrs, buf, static_cast<u_int>(bufSize), XDR_ENCODE);
    if (!xdr_encodeMsg(&xdrs, body, &hdr, bodyFunc, options, auth)) {
        xdr_destroy(&xdrs);
        qwzerrno = QWZE_BAD_XDR;
        return -1;
    }
    const int len = static_cast<int>(xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    if (sendFunc(sock, buf, len) != len) {
        qwzerrno = QWZE_MSG_SYS;
        return -2;
    }
    return 0;
}

int vxdSendRequest(int sock, int opcode, void *body, char *buf, int bufSize, ZQVBodyFunc bodyFunc,
                   int *listenSock, timeval *timeout, zqvAuth *auth) {
    vxdNewRefCode(sock);
    if (vxdEncodeSend(sock, opcode, 0, body, buf, bufSize, bodyFunc, vxdWriteExact_, auth) < 0)
        return -1;
    if (listenSock == nullptr || *listenSock < 0)
        return 0;
    const int cc = waitReadable_(*listenSock, timeout);
    if (cc == 0) {
        qwzerrno = QWZE_TIME_OUT;
        return -1;
    }
    if (cc < 0) {
        qwzerrno = QWZE_SELECT_SYS;
        return -1;
    }
    const std::int64_t accepted = acceptSock_(*listenSock, nullptr, nullptr);
    if (accepted < 0) {
        qwzerrno = QWZE_ACCEPT_SYS;
        return -1;
    }
    ::close(*listenSock);
    *listenSock = static_cast<int>(accepted);
    return 0;
}

int vxdRecvReply(int sock, char *buf, int bufSize, ZQVHeader *hdr, void *body, ZQVBodyFunc bodyFunc,
                 ZQVReadFunc readFunc) {
    char hbuf[VXD_MSG_HDR_BUF];
    XDR xdrs;
    xdrmem_create(&xdrs, hbuf, sizeof hbuf, XDR_DECODE);
    int cc = readDecodeHdrWith_(sock, hbuf, readFunc, &xdrs, hdr);
    xdr_destroy(&xdrs);
    if (cc < 0)
        return cc;
    if (hdr->length == 0 || body == nullptr)
        return 0;
    xdrmem_create(&xdrs, buf, static_cast<u_int>(bufSize), XDR_DECODE);
    cc = readDecodeMsg_(sock, buf, hdr, readFunc, &xdrs, body, bodyFunc, nullptr);
    xdr_destroy(&xdrs);
    return cc;
}

int expectReturnCode_(int sock, int refCode, ZQVHeader *hdr) {
    static const char fname[] = "expectReturnCode_";
    for (;;) {
        if ((logClassMask & LC_TRACE) != 0)
            logMessage(LOG_DEBUG, "%s: calling readDecodeHdr_...", fname);
        char hbuf[VXD_MSG_HDR_BUF];
        XDR xdrs;
        xdrmem_create(&xdrs, hbuf, sizeof hbuf, XDR_DECODE);
        int cc = readDecodeHdrWith_(sock, hbuf, vxdReadExact_, &xdrs, hdr);
        xdr_destroy(&xdrs);
        if (cc < 0)
            return cc;
        if (hdr->opcode == VXD_TASK_DATA) {
            cc = vxdQueueTaskMsg(sock, hdr->refcode, hdr);
            if (cc < 0)
                return cc;
            continue;
        }
        if (static_cast<int>(hdr->refcode) == refCode)
            return 0;
        cc = vxdDispatchReply(sock, hdr);
        if (cc < 0)
            return cc;
    }
}

int ackReturnCode_(int sock) {
    if ((logClassMask & LC_TRACE) != 0)
        logMessage(LOG_DEBUG, "%s: Entering this routine...", "ackReturnCode_");
    char host[VXD_HOST_BUF];
    int pending = -1;
    if (vxdSockToHost(sock, host) == 0)
        pending = vxdPendingRefCode(host);
    vxdMsgCurrent = pending;
    ZQVHeader hdr;
    if (expectReturnCode_(sock, pending, &hdr) < 0)
        return -1;
    vxdMsgAckVersion = hdr.version;
    return vxdReplyToErrno(hdr.opcode) == 0 ? 0 : -1;
}

int vxdLastAckVersion() {
    return vxdMsgAckVersion;
}

int vxdReplyToErrno(int replyCode) {
    int error = replyCode + 10000;
    for (const vxdReplyRow &row : vxdReplyTable) {
        if (row.reply == replyCode) {
            error = row.error;
            break;
        }
    }
    qwzerrno = error;
    return error;
}

// ---- Waiters ----

int vxdInitWaiters_() {
    if (vxdWaiterList != nullptr)
        return 0;
    if (tsListCreateRaw(&vxdWaiterList, vxdMsgMatchWaiter, nullptr) < 0) {
        vxdWaiterList = nullptr;
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    return 0;
}

vxdWaiter *vxdNewWaiter(int taskId, int refCode, int sock, void *result, vxdDecodeFn decode,
                        vxdDoneFn done, void *user) {
    if (vxdInitWaiters_() < 0)
        return nullptr;
    auto *waiter = static_cast<vxdWaiter *>(std::calloc(1, sizeof(vxdWaiter)));
    auto *entry = static_cast<tsListEntry *>(std::calloc(1, sizeof(tsListEntry)));
    if (waiter == nullptr || entry == nullptr) {
        std::free(waiter);
        std::free(entry);
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    waiter->taskId = taskId;
    waiter->refCode = refCode;
    waiter->sock = sock;
    waiter->result = result;
    waiter->decode = decode;
    waiter->done = done;
    waiter->user = user;
    entry->data = waiter;
    waiter->entry = entry;
    tsListPushBackEntry(entry, vxdWaiterList);
    return waiter;
}

int vxdWaitWaiter(vxdWaiter *waiter) {
    if (waiter->received)
        return 0;
    ZQVHeader hdr;
    const int cc = expectReturnCode_(waiter->sock, waiter->refCode, &hdr);
    if (cc < 0)
        return cc;
    return vxdDispatchReply(waiter->sock, &hdr);
}

void vxdFreeWaiter(vxdWaiter *waiter) {
    if (waiter == nullptr)
        return;
    if (waiter->entry != nullptr)
        tsListFreeEntry(waiter->entry, vxdWaiterList);
    std::free(waiter->body);
    std::free(waiter);
}

int vxdDispatchReply(int sock, ZQVHeader *hdr) {
    tsListEntry *entry =
        vxdWaiterList != nullptr
            ? tsListFind(reinterpret_cast<void *>(static_cast<std::uintptr_t>(hdr->refcode)),
                         vxdWaiterList, nullptr)
            : nullptr;
    if (entry == nullptr) {
        qwzerrno = QWZE_PROTOC_VXD;
        return -1;
    }
    auto *waiter = static_cast<vxdWaiter *>(entry->data);
    tsListUnlink(entry);
    auto freeEntry = [&]() {
        std::free(entry);
        waiter->entry = nullptr;
    };
    waiter->replyCode = hdr->opcode;
    waiter->received = 1;
    if (hdr->length != 0) {
        if (hdr->length > QWZ_MAX_MSG_BODY) {
            freeEntry();
            vxdDropSock_(sock);
            qwzerrno = QWZE_MSG_SYS;
            return -1;
        }
        char *body = static_cast<char *>(std::malloc(hdr->length));
        if (body == nullptr) {
            freeEntry();
            qwzerrno = QWZE_MALLOC;
            return -1;
        }
        const int len = static_cast<int>(hdr->length);
        if (vxdReadExact_(sock, body, len) != len) {
            std::free(body);
            freeEntry();
            qwzerrno = QWZE_MSG_SYS;
            return -1;
        }
        std::free(waiter->body);
        waiter->body = body;
        waiter->bodyLen = len;
    }
    int cc = 0;
    if (waiter->decode != nullptr) {
        cc = waiter->decode(waiter);
        std::free(waiter->body);
        waiter->body = nullptr;
        waiter->bodyLen = 0;
        if (cc < 0) {
            if (waiter->done != nullptr)
                waiter->done(waiter, waiter->user);
            freeEntry();
            return cc;
        }
    }
    if (waiter->done != nullptr)
        cc = waiter->done(waiter, waiter->user);
    freeEntry();
    return cc;
}
