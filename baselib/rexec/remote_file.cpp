// The remote file service client.
#include "baselib/rexec/remote_file.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/cluster/cmd_log.h"
#include "baselib/comm/fixed_io.h"
#include "baselib/comm/socket.h"
#include "baselib/conf/params.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/rexec/portable_errno.h"
#include "baselib/rexec/rexec.h"
#include "baselib/rexec/vxd_connection.h"
#include "baselib/rexec/vxd_message.h"
#include "baselib/rexec/vxd_requests.h"
#include "baselib/rexec/vxd_tasks.h"
#include "winlib/qwz_errno.h"

// ---- Flags and origins ----

namespace {

struct rfFlagRow {
    int local;
    int portable;
};

// Local open bits and their portable bits; read-only is 0 on both sides.
const rfFlagRow rfFlagTable[] = {
    {O_WRONLY, RF_PO_WRONLY},       {O_RDWR, RF_PO_RDWR},   {O_APPEND, RF_PO_APPEND},
    {O_CREAT, RF_PO_CREAT},         {O_TRUNC, RF_PO_TRUNC}, {O_EXCL, RF_PO_EXCL},
    {RF_O_PORTABLE_800, RF_PO_800},
};

// Local origins and their portable numbers.
const rfFlagRow rfWhenceTable[] = {
    {SEEK_SET, RF_SEEK_START},
    {SEEK_CUR, RF_SEEK_CURRENT},
    {SEEK_END, RF_SEEK_END},
};

}  // namespace

int rfOpenFlagsToPortable(int flags) {
    int out = 0;
    for (const rfFlagRow &row : rfFlagTable)
        if ((flags & row.local) == row.local)
            out |= row.portable;
    return out;
}

int rfPortableToOpenFlags(int portable) {
    int out = 0;
    for (const rfFlagRow &row : rfFlagTable)
        if ((portable & row.portable) != 0)
            out |= row.local;
    return out;
}

int rfWhenceToPortable(int whence) {
    for (const rfFlagRow &row : rfWhenceTable)
        if (row.local == whence)
            return row.portable;
    return -1;
}

int rfPortableToWhence(int portable) {
    if (portable == 1)
        return SEEK_SET;
    for (const rfFlagRow &row : rfWhenceTable)
        if (row.portable == portable)
            return row.local;
    return -1;
}

// ---- Body codecs ----

namespace {

bool_t rfXdrInt(XDR *xdrs, std::int32_t *v) {
    return xdr_int(xdrs, reinterpret_cast<int *>(v));
}

// The path field and, at the end of the body, the long-string list; a
// decoded path found in the list under kind takes the empty field's place.
bool_t rfXdrPath(XDR *xdrs, rfRequest *req, int kind) {
    if (xdrs->x_op == XDR_ENCODE) {
        const char *path = req->path != nullptr ? req->path : "";
        char empty[1] = "";
        char *field = std::strlen(path) < static_cast<std::size_t>(RF_PATH_FIELD)
                          ? const_cast<char *>(path)
                          : empty;
        if (field == empty && !addLongStr_(&req->longStrs, kind, path))
            return FALSE;
        return xdr_string(xdrs, &field, RF_PATH_FIELD);
    }
    return xdr_string(xdrs, &req->path, RF_PATH_FIELD);
}

bool_t rfXdrList(XDR *xdrs, rfRequest *req, int kind) {
    if (!xdr_longStrList(xdrs, &req->longStrs))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE && req->path != nullptr && req->path[0] == '\0') {
        const int n = req->longStrs.count < MAX_LONG_STRS ? req->longStrs.count : MAX_LONG_STRS;
        for (int i = 0; i < n; ++i) {
            longStrEntry &e = req->longStrs.entries[i];
            if (e.kind == kind && e.text != nullptr) {
                std::free(req->path);
                req->path = e.text;
                e.text = nullptr;
                break;
            }
        }
    }
    return TRUE;
}

}  // namespace

bool_t xdr_rfOpenReq(XDR *xdrs, rfRequest *req, ZQVHeader *) {
    return rfXdrPath(xdrs, req, RF_LONGSTR_OPEN) && rfXdrInt(xdrs, &req->flags) &&
           rfXdrInt(xdrs, &req->mode) && rfXdrList(xdrs, req, RF_LONGSTR_OPEN);
}

bool_t xdr_rfCountReq(XDR *xdrs, rfRequest *req, ZQVHeader *) {
    return rfXdrInt(xdrs, &req->fd) && rfXdrInt(xdrs, &req->flags);
}

bool_t xdr_rfFdReq(XDR *xdrs, rfRequest *req, ZQVHeader *) {
    return rfXdrInt(xdrs, &req->fd);
}

bool_t xdr_rfPathReq(XDR *xdrs, rfRequest *req, ZQVHeader *) {
    return rfXdrPath(xdrs, req, RF_LONGSTR_PATH) && rfXdrList(xdrs, req, RF_LONGSTR_PATH);
}

bool_t xdr_rfSeekReq(XDR *xdrs, rfRequest *req, ZQVHeader *) {
    return rfXdrInt(xdrs, &req->fd) && rfXdrInt(xdrs, &req->whence) && rfXdrInt(xdrs, &req->offset);
}

namespace {

// A request codec in the body-routine form.
template <bool_t (*Codec)(XDR *, rfRequest *, ZQVHeader *)>
bool_t rfBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return Codec(xdrs, static_cast<rfRequest *>(body), hdr);
}

}  // namespace

ZQVBodyFunc rfRequestCodec(int opcode) {
    switch (opcode) {
        case RF_OPEN:
            return rfBody<xdr_rfOpenReq>;
        case RF_READ:
        case RF_WRITE:
            return rfBody<xdr_rfCountReq>;
        case RF_CLOSE:
        case RF_FSTAT:
            return rfBody<xdr_rfFdReq>;
        case RF_STAT:
        case RF_QUERY_PATH:
        case RF_REMOVE:
            return rfBody<xdr_rfPathReq>;
        case RF_SEEK:
            return rfBody<xdr_rfSeekReq>;
        default:
            return nullptr;
    }
}

void rfFreeRequest(rfRequest *req) {
    std::free(req->path);
    req->path = nullptr;
    freeLongStrList(&req->longStrs);
    req->longStrs.count = 0;
}

bool_t xdr_rfText(XDR *xdrs, void *body, ZQVHeader *) {
    char *p = static_cast<rfText *>(body)->text;
    return xdr_string(xdrs, &p, RF_TEXT_MAX - 1);
}

bool_t xdr_rfStat(XDR *xdrs, void *body, ZQVHeader *) {
    return xdr_stat(xdrs, static_cast<ntStat *>(body));
}

// ---- Client state ----

namespace {

constexpr int RF_HDR_BUF = 72;
constexpr int RF_BODY_BUF = 16384;
constexpr int RF_OPEN_BUF = 4184;
constexpr int RF_PATH_BUF = 4168;
// Excess reply bytes a read drains before it gives the connection up.
constexpr std::uint32_t RF_DRAIN_MAX = 1u << 20;

struct rfState {
    rfConn *conns = nullptr;
    int count = 0;
    int maxConns = 5;
    int serverOptions = 0;
    rfDesc *table = nullptr;
    int tableSize = 0;
    std::int64_t (*clock)() = nullptr;
    rfText queryText{};
    rfText removeText{};
};

rfState &rfS() {
    static rfState s;
    return s;
}

std::int64_t rfNow() {
    return rfS().clock != nullptr ? rfS().clock() : static_cast<std::int64_t>(std::time(nullptr));
}

bool rfEnsureTable() {
    rfState &s = rfS();
    if (s.table != nullptr)
        return true;
    s.table = static_cast<rfDesc *>(std::calloc(RF_DESC_STEP, sizeof(rfDesc)));
    if (s.table == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return false;
    }
    s.tableSize = RF_DESC_STEP;
    return true;
}

// A free entry, growing the table when every entry is taken; -1 with 23.
int rfFreeEntry() {
    rfState &s = rfS();
    for (int i = 0; i < s.tableSize; ++i)
        if (s.table[i].conn == nullptr)
            return i;
    auto *grown = static_cast<rfDesc *>(std::realloc(
        s.table, sizeof(rfDesc) * static_cast<std::size_t>(s.tableSize + RF_DESC_STEP)));
    if (grown == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    std::memset(grown + s.tableSize, 0, sizeof(rfDesc) * RF_DESC_STEP);
    s.table = grown;
    const int at = s.tableSize;
    s.tableSize += RF_DESC_STEP;
    return at;
}

rfDesc *rfEntry(int fd) {
    rfState &s = rfS();
    if (fd < 0 || fd >= s.tableSize || s.table == nullptr || s.table[fd].conn == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return nullptr;
    }
    return &s.table[fd];
}

// Sends one request: the header (a bodiless one for a null body) and body.
int rfSend(int sock, int opcode, rfRequest *body, int bufSize) {
    std::string buf(static_cast<std::size_t>(bufSize), '\0');
    const int rc =
        vxdEncodeSend(sock, opcode, 0, body, buf.data(), bufSize,
                      body != nullptr ? rfRequestCodec(opcode) : nullptr, vxdWriteExact_, nullptr);
    if (body != nullptr) {
        freeLongStrList(&body->longStrs);
        body->longStrs.count = 0;
    }
    return rc < 0 ? -1 : 0;
}

// Judges a reply's status: a negative opcode is the negated portable error.
int rfJudge(const ZQVHeader &hdr) {
    const int status = static_cast<std::int16_t>(hdr.opcode);
    if (status < 0) {
        errno = portableToErrno(-status);
        qwzerrno = QWZE_FILE_SYS;
        return -1;
    }
    return 0;
}

// Sends a request and reads a header-only reply, or one whose body the codec
// decodes; the header in *hdr.  0, or -1 with the message layer's qwzerrno.
int rfExchange(int sock, int opcode, rfRequest *body, int bufSize, ZQVHeader *hdr,
               void *reply = nullptr, ZQVBodyFunc replyFunc = nullptr) {
    if (rfSend(sock, opcode, body, bufSize) != 0)
        return -1;
    std::string in(static_cast<std::size_t>(reply != nullptr ? RF_BODY_BUF : RF_HDR_BUF), '\0');
    *hdr = ZQVHeader{};
    return vxdRecvReply(sock, in.data(), static_cast<int>(in.size()), hdr, reply, replyFunc,
                        vxdReadExact_) < 0
               ? -1
               : 0;
}

void rfUnlink(rfConn *conn) {
    rfState &s = rfS();
    for (rfConn **p = &s.conns; *p != nullptr; p = &(*p)->next) {
        if (*p == conn) {
            *p = conn->next;
            return;
        }
    }
}

// Ends one connection: request 9 without waiting for a reply, the socket
// closed, its descriptors cleared.
void rfEnd(rfConn *conn) {
    rfState &s = rfS();
    rfUnlink(conn);
    rfSend(conn->sock, RF_END, nullptr, RF_HDR_BUF);
    close(conn->sock);
    for (int i = 0; i < s.tableSize; ++i)
        if (s.table[i].conn == conn)
            s.table[i] = rfDesc{};
    std::free(conn->host);
    std::free(conn);
    --s.count;
}

rfConn *rfFind(const char *official) {
    for (rfConn *c = rfS().conns; c != nullptr; c = c->next)
        if (equalHostName_(c->host, official))
            return c;
    return nullptr;
}

bool rfProbe(int fd) {
    return rfIsServiceSocket(fd);
}

int rfTimeout() {
    const char *v = baseParams[BP_ZQV_VXD_TIMEOUT].value;
    const int t = v != nullptr ? std::atoi(v) : 0;
    return t > 0 ? t : 120;
}

// Opens the file-request connection to the server task's port, at the
// address of the task's daemon connection.  The socket, or -1.
int rfConnectTaskPort(int taskId) {
    vxdTask *task = vxdFindTask(taskId);
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (task == nullptr || task->sock < 0 ||
        getpeername(task->sock, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        qwzerrno = QWZE_SOCK_SYS;
        return -1;
    }
    if (addr.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in *>(&addr)->sin_port = task->port;
    else if (addr.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6 *>(&addr)->sin6_port = task->port;
    const int sock = CreateSockDefault_(addr.ss_family, SOCK_STREAM);
    if (sock < 0) {
        qwzerrno = QWZE_CONN_SYS;
        return -1;
    }
    io_nonblock_(sock);
    if (connectTimed_(sock, reinterpret_cast<sockaddr *>(&addr), static_cast<int>(len),
                      rfTimeout()) != 0 ||
        io_block_(sock) != 0) {
        close(sock);
        qwzerrno = QWZE_CONN_SYS;
        return -1;
    }
    return sock;
}

}  // namespace

rfConn *rfConnect(const char *host) {
    rfState &s = rfS();
    if (host == nullptr) {
        qwzerrno = QWZE_BAD_HOST;
        return nullptr;
    }
    const char *fwd = vxdParams[VXD_ZJQ_KRB_TGT_FWD].value;
    if (fwd != nullptr && (fwd[0] == 'y' || fwd[0] == 'Y'))
        base_setTGTdataenv();
    if (!rfEnsureTable())
        return nullptr;
    setLibSocketProbe(LIB_SOCKET_REMOTE_FILE, rfProbe);
    char official[NS_MAX_NAME + 1];
    if (ns_getHostNameByName_(host, official, static_cast<int>(sizeof official)) == nullptr) {
        qwzerrno = QWZE_BAD_HOST;
        return nullptr;
    }
    if (rfConn *c = rfFind(official); c != nullptr) {
        c->lastUse = rfNow();
        return c;
    }
    char task[] = "_rf_Server_";
    char *argv[] = {task, nullptr};
    const int taskId = qwzRexecvWithEnv(official, argv, s.serverOptions | 4);
    if (taskId < 0)
        return nullptr;
    const int sock = rfConnectTaskPort(taskId);
    if (sock < 0)
        return nullptr;
    if (s.count >= s.maxConns) {
        // The idle connection used least recently, not counting the newest.
        rfConn *victim = nullptr;
        for (rfConn *c = s.conns != nullptr ? s.conns->next : nullptr; c != nullptr; c = c->next)
            if (c->openFiles == 0 && (victim == nullptr || c->lastUse < victim->lastUse))
                victim = c;
        if (victim != nullptr && rfDisconnect(victim->host) != 0) {
            close(sock);
            return nullptr;
        }
    }
    auto *conn = static_cast<rfConn *>(std::calloc(1, sizeof(rfConn)));
    char *name = conn != nullptr ? strdup(official) : nullptr;
    if (name == nullptr) {
        std::free(conn);
        close(sock);
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    conn->host = name;
    conn->sock = sock;
    conn->lastUse = rfNow();
    conn->openFiles = 0;
    conn->next = s.conns;
    s.conns = conn;
    ++s.count;
    return conn;
}

int rfDisconnect(const char *host) {
    char official[NS_MAX_NAME + 1];
    rfConn *conn = nullptr;
    if (host != nullptr &&
        ns_getHostNameByName_(host, official, static_cast<int>(sizeof official)) != nullptr)
        conn = rfFind(official);
    if (conn == nullptr) {
        qwzerrno = QWZE_BAD_HOST;
        return -1;
    }
    rfEnd(conn);
    return 0;
}

int rfDisconnectAlias(const char *host) {
    return rfDisconnect(host);
}

int rfSetParam(int param, int value) {
    if (param == RF_PARAM_MAXCONN && value > 0) {
        rfS().maxConns = value;
        return 0;
    }
    if (param == RF_PARAM_SERVER_OPTIONS) {
        rfS().serverOptions = value;
        return 0;
    }
    qwzerrno = QWZE_BAD_ARGS;
    return -1;
}

int qwz_ropen(const char *host, const char *path, int flags, int mode) {
    rfConn *conn = rfConnect(host);
    if (conn == nullptr)
        return -1;
    const int at = rfFreeEntry();
    if (at < 0)
        return -1;
    rfRequest req{};
    req.path = const_cast<char *>(path != nullptr ? path : "");
    req.flags = rfOpenFlagsToPortable(flags);
    req.mode = mode;
    ZQVHeader hdr{};
    if (rfExchange(conn->sock, RF_OPEN, &req, RF_OPEN_BUF, &hdr) != 0 || rfJudge(hdr) != 0)
        return -1;
    rfS().table[at] = rfDesc{conn, static_cast<std::int16_t>(hdr.opcode)};
    ++conn->openFiles;
    return at;
}

int rfRead(int fd, char *buf, int len) {
    rfDesc *d = rfEntry(fd);
    if (d == nullptr)
        return -1;
    if (buf == nullptr || len < 0) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    rfRequest req{};
    req.fd = d->remoteFd;
    req.flags = len;
    ZQVHeader hdr{};
    if (rfExchange(d->conn->sock, RF_READ, &req, RF_HDR_BUF, &hdr) != 0)
        return -1;
    if (hdr.length > static_cast<std::uint32_t>(len)) {
        // More than was asked: nothing is written past the buffer; the
        // stream is kept in step by draining the reply, or given up.
        std::uint32_t left = hdr.length;
        char sink[4096];
        while (left > 0 && hdr.length <= RF_DRAIN_MAX) {
            const int step =
                left < sizeof sink ? static_cast<int>(left) : static_cast<int>(sizeof sink);
            if (b_recv_fix(d->conn->sock, sink, step) != step)
                break;
            left -= static_cast<std::uint32_t>(step);
        }
        if (left > 0)
            rfEnd(d->conn);
        qwzerrno = QWZE_MSG_SYS;
        return -1;
    }
    const int n = static_cast<int>(hdr.length);
    if (n > 0 && b_recv_fix(d->conn->sock, buf, n) != n) {
        qwzerrno = QWZE_MSG_SYS;
        return -1;
    }
    if (rfJudge(hdr) != 0)
        return -1;
    return n;
}

int qwz_rwrite(int fd, const char *data, int len) {
    rfDesc *d = rfEntry(fd);
    if (d == nullptr)
        return -1;
    if ((data == nullptr && len != 0) || len < 0) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    rfRequest req{};
    req.fd = d->remoteFd;
    req.flags = len;
    if (rfSend(d->conn->sock, RF_WRITE, &req, RF_HDR_BUF + 16) != 0)
        return -1;
    if (len > 0 && b_send_fix(d->conn->sock, data, len) != len) {
        qwzerrno = QWZE_MSG_SYS;
        return -1;
    }
    ZQVHeader hdr{};
    char in[RF_HDR_BUF];
    if (vxdRecvReply(d->conn->sock, in, RF_HDR_BUF, &hdr, nullptr, nullptr, vxdReadExact_) < 0 ||
        rfJudge(hdr) != 0)
        return -1;
    return static_cast<int>(hdr.length);
}

int rfClose(int fd) {
    rfDesc *d = rfEntry(fd);
    if (d == nullptr)
        return -1;
    rfRequest req{};
    req.fd = d->remoteFd;
    ZQVHeader hdr{};
    if (rfExchange(d->conn->sock, RF_CLOSE, &req, RF_HDR_BUF, &hdr) != 0)
        return -1;
    rfConn *conn = d->conn;
    *d = rfDesc{};
    if (--conn->openFiles == 0 && rfS().count > rfS().maxConns) {
        const int saved = errno;
        const int savedQ = qwzerrno;
        rfEnd(conn);
        errno = saved;
        qwzerrno = savedQ;
    }
    return rfJudge(hdr);
}

int rfSeek(int fd, int offset, int whence) {
    rfDesc *d = rfEntry(fd);
    if (d == nullptr)
        return -1;
    rfRequest req{};
    req.fd = d->remoteFd;
    req.whence = rfWhenceToPortable(whence);
    req.offset = offset;
    if (req.whence < 0) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    ZQVHeader hdr{};
    if (rfExchange(d->conn->sock, RF_SEEK, &req, RF_HDR_BUF + 16, &hdr) != 0 || rfJudge(hdr) != 0)
        return -1;
    return static_cast<int>(hdr.length);
}

int rfFstat(int fd, ntStat *st) {
    rfDesc *d = rfEntry(fd);
    if (d == nullptr)
        return -1;
    if (st == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    rfRequest req{};
    req.fd = d->remoteFd;
    ZQVHeader hdr{};
    ntStat got{};
    if (rfExchange(d->conn->sock, RF_FSTAT, &req, RF_HDR_BUF + 8, &hdr, &got, xdr_rfStat) != 0 ||
        rfJudge(hdr) != 0)
        return -1;
    *st = got;
    return 0;
}

namespace {

// A host request with a path: request 4, 5 or 8.
int rfPathRequest(const char *host, const char *path, int opcode, void *reply,
                  ZQVBodyFunc replyFunc) {
    rfConn *conn = rfConnect(host);
    if (conn == nullptr)
        return -1;
    rfRequest req{};
    req.path = const_cast<char *>(path != nullptr ? path : "");
    ZQVHeader hdr{};
    if (rfExchange(conn->sock, opcode, &req, RF_PATH_BUF, &hdr, reply, replyFunc) != 0)
        return -1;
    return rfJudge(hdr);
}

}  // namespace

int qwz_rstat(const char *host, const char *path, ntStat *st) {
    if (st == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    ntStat got{};
    if (rfPathRequest(host, path, RF_STAT, &got, xdr_rfStat) != 0)
        return -1;
    *st = got;
    return 0;
}

const char *rfQueryPath(const char *host, const char *path) {
    rfText &t = rfS().queryText;
    t.text[0] = '\0';
    if (rfPathRequest(host, path, RF_QUERY_PATH, &t, xdr_rfText) != 0)
        return nullptr;
    return t.text;
}

int rfRemovePath(const char *host, const char *path) {
    rfText &t = rfS().removeText;
    t.text[0] = '\0';
    return rfPathRequest(host, path, RF_REMOVE, &t, xdr_rfText);
}

// ---- Looking inside ----

rfConn *rfConnections() {
    return rfS().conns;
}

int rfConnectionCount() {
    return rfS().count;
}

int rfDescTableSize() {
    return rfS().tableSize;
}

bool rfIsServiceSocket(int sock) {
    if (sock < 0)
        return false;
    for (rfConn *c = rfS().conns; c != nullptr; c = c->next)
        if (c->sock == sock)
            return true;
    return false;
}

void rfSetClock(std::int64_t (*clock)()) {
    rfS().clock = clock;
}

void rfClientReset_() {
    rfState &s = rfS();
    while (rfConn *c = s.conns) {
        s.conns = c->next;
        close(c->sock);
        std::free(c->host);
        std::free(c);
    }
    std::free(s.table);
    s = rfState{};
}

int rfAdoptConnection_(const char *host, int sock) {
    rfState &s = rfS();
    char official[NS_MAX_NAME + 1];
    if (host == nullptr ||
        ns_getHostNameByName_(host, official, static_cast<int>(sizeof official)) == nullptr) {
        qwzerrno = QWZE_BAD_HOST;
        return -1;
    }
    auto *conn = static_cast<rfConn *>(std::calloc(1, sizeof(rfConn)));
    char *name = conn != nullptr ? strdup(official) : nullptr;
    if (!rfEnsureTable() || name == nullptr) {
        std::free(conn);
        std::free(name);
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    *conn = rfConn{s.conns, name, sock, rfNow(), 0};
    s.conns = conn;
    ++s.count;
    return 0;
}
