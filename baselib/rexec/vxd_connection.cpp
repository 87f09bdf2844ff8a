// Connections to the remote-execution daemon: start-up, the connection table
// and its socket list, connecting with authentication, dropping.
#include "baselib/rexec/vxd_connection.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "baselib/auth/ext_prog.h"
#include "baselib/auth/user_auth.h"
#include "baselib/cluster/cmd_log.h"
#include "baselib/cluster/hxd_call.h"
#include "baselib/comm/fixed_io.h"
#include "baselib/comm/socket.h"
#include "baselib/conf/params.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/rexec/vxd_message.h"
#include "baselib/rexec/vxd_tasks.h"
#include "baselib/runtime/env_vars.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/xdr_blocks.h"
#include "winlib/identity.h"
#include "winlib/posix.h"
#include "winlib/qwz_errno.h"
#include "winlib/user_map.h"

hTab vxdHostTable;
vxdSockNode *vxdSockList = nullptr;
bitSet *vxdAckedSocks = nullptr;
vxdClientState vxdClient{};
confParamEnt vxdParams[VXD_PARAM_COUNT + 1] = {
    {"ZJQ_KRB_TGT_FWD", nullptr},
    {"ZJQ_KRB_LIB_PATH", nullptr},
    {nullptr, nullptr},
};

namespace {

unsigned vxdConnRealEuid() {
    return static_cast<unsigned>(nt::geteuid());
}
vxdEuidFn vxdConnEuid = vxdConnRealEuid;

// The results vxdConnectCachedAuth computes once per process.
struct vxdConnCache {
    bool ready;
    zqvAuth auth;
    eData mxvet;
    afstokens tokens;
};
vxdConnCache vxdConnCached{};

// The body of the connect request: the AFS token block, the master check
// program's output and the connect options.
struct vxdConnBody {
    afstokens *tokens;
    countedBytes mxvet;
    std::int32_t options;
};

bool_t vxdConnBodyXdr(XDR *xdrs, void *data, ZQVHeader *hdr) {
    auto *body = static_cast<vxdConnBody *>(data);
    return xdr_afstokens(xdrs, body->tokens, hdr, nullptr) && xdr_dynBytes(xdrs, &body->mxvet) &&
           xdr_int(xdrs, &body->options);
}

void vxdConnFreeAuth(zqvAuth *auth) {
    std::free(auth->data);
    auth->data = nullptr;
    auth->len = 0;
}

void vxdConnFreeEData(eData *out) {
    std::free(out->text);
    out->text = nullptr;
    out->length = 0;
}

void vxdConnFreeCache() {
    vxdConnFreeAuth(&vxdConnCached.auth);
    vxdConnFreeEData(&vxdConnCached.mxvet);
    freeAfsTokens(&vxdConnCached.tokens);
    vxdConnCached = vxdConnCache{};
}

bool vxdConnAuthUnset() {
    const char *auth = baseParamValue("ZQV_AUTH");
    return auth == nullptr || *auth == '\0';
}

// Gives up the effective identity: both IDs become the real user's.
void vxdConnDropIdentity() {
    const int uid = nt::getuid();
    zqvSetXUid(0, uid, uid, 0, reinterpret_cast<setUidFnPtr>(&nt::setuid));
}

int vxdConnPlatformFamily(int sysFamily) {
    return sysFamily == AF_INET6 ? QWZ_AF_INET6 : 2;
}

// The official name of a host name in buf, or null.  A name the resolver
// no longer knows that is itself a key of the table stands for itself, so
// that a slot can always be found and dropped.
char *vxdConnOfficial(const char *host, char *buf) {
    if (host == nullptr || *host == '\0')
        return nullptr;
    if (ns_getHostNameByName_(host, buf, VXD_HOST_BUF) != nullptr)
        return buf;
    if (h_tabReady_(&vxdHostTable) && h_getEnt_(&vxdHostTable, host) != nullptr) {
        std::snprintf(buf, VXD_HOST_BUF, "%s", host);
        return buf;
    }
    return nullptr;
}

HostSock *vxdConnSlotOf(const char *official) {
    if (!h_tabReady_(&vxdHostTable))
        return nullptr;
    hEnt *ent = h_getEnt_(&vxdHostTable, official);
    return ent != nullptr ? static_cast<HostSock *>(ent->data) : nullptr;
}

// Puts addr's address with the VXD port into the client's address.
void vxdConnSetAddr(const addrinfo *ai) {
    std::memset(&vxdClient.vxdAddr, 0, sizeof vxdClient.vxdAddr);
    std::memcpy(&vxdClient.vxdAddr, ai->ai_addr,
                std::min<std::size_t>(ai->ai_addrlen, sizeof vxdClient.vxdAddr));
    const auto port = htons(static_cast<std::uint16_t>(vxdClient.vxdPort));
    if (ai->ai_family == AF_INET6)
        reinterpret_cast<sockaddr_in6 *>(&vxdClient.vxdAddr)->sin6_port = port;
    else
        reinterpret_cast<sockaddr_in *>(&vxdClient.vxdAddr)->sin_port = port;
}

int vxdConnAddrLen() {
    return vxdClient.vxdAddr.ss_family == AF_INET6 ? static_cast<int>(sizeof(sockaddr_in6))
                                                   : static_cast<int>(sizeof(sockaddr_in));
}

int vxdConnTry(int sock, int seconds) {
    io_nonblock_(sock);
    int cc = connectTimed_(sock, reinterpret_cast<sockaddr *>(&vxdClient.vxdAddr), vxdConnAddrLen(),
                           seconds);
    io_block_(sock);
    // Task data goes out as a header and then its bytes, each followed by an
    // acknowledgement: without this every such write waits out the peer's
    // delayed acknowledgement.
    if (cc == 0) {
        const int one = 1;
        (void)setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return cc;
}

void vxdConnCloseKeepErrno(int sock) {
    const int saved = errno;
    ::close(sock);
    errno = saved;
}

// The three forms of connecting.
enum vxdConnMode { VXD_CONN_PLAIN, VXD_CONN_WITH_AUTH, VXD_CONN_CACHED };

// Resolves the host and sets the address to connect to: the official
// name goes to canon and the platform's address family to family.
// reserved tells whether a reserved socket is used.
int vxdConnResolve(const char *host, vxdConnMode mode, bool reserved, char *canon, int *family) {
    addrinfo *ai = ns_getAddrinfoByName_(host);
    if (ai == nullptr) {
        qwzerrno = QWZE_BAD_HOST;
        return -1;
    }
    int hxdFamily = getHxdFamily_();
    if (hxdFamily < 0)
        hxdFamily = 2;
    if ((reserved || mode != VXD_CONN_PLAIN) && ai->ai_family != sysFamily_(hxdFamily)) {
        ns_freeAddrinfo_(ai);
        return -1;
    }
    if (vxdConnOfficial(host, canon) == nullptr) {
        const char *name = ai->ai_canonname != nullptr ? ai->ai_canonname : host;
        std::snprintf(canon, VXD_HOST_BUF, "%s", name);
    }
    vxdConnSetAddr(ai);
    *family = vxdConnPlatformFamily(ai->ai_family);
    ns_freeAddrinfo_(ai);
    return 0;
}

// The next reserved socket, or a new one of the family.
int vxdConnSocket(bool reserved, int family) {
    if (!reserved)
        return CreateSockAuthDefault_(family, SOCK_STREAM);
    const int sock = vxdClient.nextReserved < vxdClient.reservedCount
                         ? getReservedSock(vxdClient.nextReserved)
                         : -1;
    if (sock < 0) {
        qwzerrno = QWZE_NOMORE_SOCK;
        return -1;
    }
    ++vxdClient.nextReserved;
    return sock;
}

// Authentication data, check program output and token block of one
// connection: the caller's, the cache's or computed for this connection.
struct vxdConnCreds {
    zqvAuth ownAuth{};
    eData ownOut{0, nullptr};
    afstokens ownTokens{0, nullptr};
    zqvAuth *auth = nullptr;
    eData *out = &ownOut;
    afstokens *tokens = &ownTokens;
    vxdConnCreds() = default;
    vxdConnCreds(const vxdConnCreds &) = delete;
    vxdConnCreds &operator=(const vxdConnCreds &) = delete;
    // Frees what was computed for this connection only.
    void release() {
        if (auth == &ownAuth)
            vxdConnFreeAuth(&ownAuth);
        vxdConnFreeEData(&ownOut);
        freeAfsTokens(&ownTokens);
    }
};

// Fills the credentials for the mode; false when no authentication data
// could be had.
bool vxdConnGetCreds(vxdConnCreds &c, vxdConnMode mode, const char *canon, int options) {
    xidentEnv env{};
    env.client = "user";
    env.server = "vxd";
    env.auxPass = "yes";
    if (mode == VXD_CONN_CACHED) {
        c.auth = &vxdConnCached.auth;
        c.out = &vxdConnCached.mxvet;
        c.tokens = &vxdConnCached.tokens;
        if (!vxdConnCached.ready) {
            if (getAuth(c.auth, canon, &env) < 0)
                return false;
            putEnvVar("RUN_FOR_CON_VXD", "yes");
            runMXvet_(c.out, nullptr);
            putEnvVar("RUN_FOR_CON_VXD", "");
            vxdConnCached.ready = true;
        }
        return true;
    }
    if (c.auth == nullptr) {
        c.auth = &c.ownAuth;
        const int keep = setKeepDomain4BaseCmd(1);
        const int cc = getAuth(c.auth, canon, &env);
        setKeepDomain4BaseCmd(keep);
        if (cc < 0)
            return false;
    }
    if (mode == VXD_CONN_WITH_AUTH || (options & VXD_CONN_NO_MXVET) == 0) {
        putEnvVar("RUN_FOR_CON_VXD", "yes");
        runMXvet_(c.out, nullptr);
        putEnvVar("RUN_FOR_CON_VXD", "");
    }
    return true;
}

// Connects the socket (once more after a fresh lookup of the host) and
// sends the connect request.
int vxdConnSendConnect(int sock, const char *host, int seconds, vxdConnMode mode, int options,
                       const vxdConnCreds &c) {
    vxdConnBody body{};
    body.tokens = c.tokens;
    body.mxvet = countedBytes{static_cast<std::uint32_t>(c.out->length > 0 ? c.out->length : 0),
                              c.out->text};
    body.options = mode == VXD_CONN_PLAIN ? options : 0;
    const int bufSize = getHdrSize_() + xdrsize_zqvAuth(c.auth) + xdrsize_afstokens(c.tokens) +
                        static_cast<int>(body.mxvet.size) + 64;
    std::unique_ptr<char, decltype(&std::free)> buf(
        static_cast<char *>(std::malloc(static_cast<std::size_t>(bufSize))), &std::free);
    if (buf == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    if (vxdConnTry(sock, seconds) < 0) {
        addrinfo *again = ns_getAddrinfoByNameEx_(host, 1);
        int cc = -1;
        if (again != nullptr) {
            vxdConnSetAddr(again);
            ns_freeAddrinfo_(again);
            cc = vxdConnTry(sock, seconds);
        }
        if (cc < 0) {
            qwzerrno = QWZE_CONN_SYS;
            return -1;
        }
    }
    if (vxdSendRequest(sock, VXD_REQ_CONNECT, &body, buf.get(), bufSize, vxdConnBodyXdr, nullptr,
                       nullptr, c.auth) < 0)
        return -1;
    return 0;
}

int vxdConnOpen(const char *host, vxdConnMode mode, zqvAuth *givenAuth, int options) {
    static const char fname[] = "vxdConnect";
    const char *timeoutText = baseParamValue("ZQV_VXD_TIMEOUT");
    int seconds = timeoutText != nullptr ? std::atoi(timeoutText) : VXD_CONNECT_TIMEOUT;

    char official[VXD_HOST_BUF];
    const bool known = vxdConnOfficial(host, official) != nullptr;
    HostSock *existing = known ? vxdConnSlotOf(official) : nullptr;
    if (existing != nullptr && existing->sock >= 0)
        return existing->sock;
    if (h_tabReady_(&vxdHostTable) && vxdHostTable.count >= VXD_MAX_CONNECTIONS &&
        existing == nullptr) {
        logMessage(LOG_ERR, "%s: %s: a process holds at most %d connections", fname, host,
                   VXD_MAX_CONNECTIONS);
        qwzerrno = QWZE_CONN_SYS;
        return -1;
    }

    const bool reserved = vxdClient.privileged && vxdConnAuthUnset();
    char canon[VXD_HOST_BUF];
    int family = 0;
    if (vxdConnResolve(host, mode, reserved, canon, &family) < 0)
        return -1;
    const int sock = vxdConnSocket(reserved, family);
    if (sock < 0)
        return -1;

    vxdConnCreds creds;
    creds.auth = givenAuth;
    if (!vxdConnGetCreds(creds, mode, canon, options) ||
        vxdConnSendConnect(sock, host, seconds, mode, options, creds) < 0) {
        vxdConnCloseKeepErrno(sock);
        creds.release();
        if (mode == VXD_CONN_CACHED)
            vxdConnFreeCache();  // computed again by the next attempt
        return -1;
    }
    creds.release();
    // A socket number may come back after an earlier connection was dropped:
    // its acknowledgement is pending again.
    if (vxdAckedSocks != nullptr)
        bitSetClear(vxdAckedSocks, sock);
    if (hostIndex_(canon, sock, -1, vxdCurrentRefCode()) < 0) {
        vxdConnCloseKeepErrno(sock);
        return -1;
    }
    return sock;
}

// Frees one slot's node of the socket list: the first with that socket.
void vxdConnUnlinkSock(int sock) {
    for (vxdSockNode **p = &vxdSockList; *p != nullptr; p = &(*p)->next) {
        if ((*p)->sock == sock) {
            vxdSockNode *gone = *p;
            *p = gone->next;
            std::free(gone);
            return;
        }
    }
}

}  // namespace

// ---- Start-up ----

int vxdClientInit(int numPrivSocks, int options) {
    vxdClient.privileged = vxdConnEuid() == 0 ? 1 : 0;
    const bool keepEuid = (options & VXD_INIT_KEEP_EUID) != 0;
    auto giveUp = [&]() {
        if (vxdClient.privileged && !keepEuid)
            vxdConnDropIdentity();
    };
    for (confParamEnt *row = vxdParams; row->name != nullptr; ++row) {
        std::free(row->value);
        row->value = nullptr;
    }
    if (initenv_(vxdParams, nullptr) < 0) {
        giveUp();
        return -1;
    }
    while (vxdSockList != nullptr) {
        vxdSockNode *next = vxdSockList->next;
        std::free(vxdSockList);
        vxdSockList = next;
    }
    if (vxdInitWaiters_() < 0) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }

    int family = getHxdFamily_();
    std::memset(&vxdClient.vxdAddr, 0, sizeof vxdClient.vxdAddr);
    vxdClient.vxdAddr.ss_family = static_cast<sa_family_t>(sysFamily_(family < 0 ? 2 : family));
    int port = 0;
    const char *portText = baseParamValue("ZQV_VXD_PORT");
    if (portText != nullptr) {
        const long n = std::strtol(portText, nullptr, 10);
        port = n > 0 && n <= 65535 ? static_cast<int>(n) : 0;
    } else if (baseParamValue("ZQV_VXD_DEBUG") != nullptr) {
        port = VXD_DEBUG_PORT;
    } else if (servent *se = getservbyname("vxd", "tcp"); se != nullptr) {
        port = ntohs(static_cast<std::uint16_t>(se->s_port));
    }
    if (port == 0) {
        qwzerrno = QWZE_VXD_NREG;
        giveUp();
        return -1;
    }
    vxdClient.vxdPort = port;

    if (!h_tabReady_(&vxdHostTable))
        h_initTab(&vxdHostTable, 0);
    if (vxdAckedSocks == nullptr)
        vxdAckedSocks = bitSetCreate(64 * 32);
    if (!h_tabReady_(&vxdHostTable) || vxdAckedSocks == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    setLibSocketProbe(LIB_SOCKET_REXEC, vxdIsTableSocket);
    vxdClient.initialised = 1;

    if (vxdClient.privileged && vxdConnAuthUnset()) {
        const int got = opensocks_(numPrivSocks);
        vxdClient.reservedCount = got > 0 ? got : 0;
        vxdClient.nextReserved = 0;
        if (!keepEuid)
            vxdConnDropIdentity();
        return got;
    }
    return numPrivSocks;
}

// ---- Connecting ----

int vxdConnect(const char *host, int options) {
    return vxdConnOpen(host, VXD_CONN_PLAIN, nullptr, options);
}

int vxdConnectDefault(const char *host) {
    return vxdConnect(host, 0);
}

int vxdConnectWithAuth(const char *host, zqvAuth *auth) {
    return vxdConnOpen(host, VXD_CONN_WITH_AUTH, auth, 0);
}

int vxdConnectCachedAuth(const char *host) {
    return vxdConnOpen(host, VXD_CONN_CACHED, nullptr, 0);
}

void vxdDropConnection(const char *host) {
    const int sock = vxdRemoveHost(host);
    if (sock < 0)
        return;
    vxdMarkSockLost(sock);
    if (vxdAckedSocks != nullptr)
        bitSetClear(vxdAckedSocks, sock);
}

// ---- The table ----

int hostIndex_(const char *host, int sock, int auxSock, int refCode) {
    static const char fname[] = "hostIndex_";
    if (host == nullptr)
        return -1;
    if (!h_tabReady_(&vxdHostTable))
        h_initTab(&vxdHostTable, 0);
    hEnt *ent = h_getEnt_(&vxdHostTable, host);
    if (ent == nullptr) {
        if (vxdHostTable.count >= VXD_MAX_CONNECTIONS) {
            logMessage(LOG_ERR, "%s: %s: a process holds at most %d connections", fname, host,
                       VXD_MAX_CONNECTIONS);
            qwzerrno = QWZE_CONN_SYS;
            return -1;
        }
        auto *slot = static_cast<HostSock *>(std::malloc(sizeof(HostSock)));
        if (slot == nullptr) {
            logMessage(LOG_ERR, "%s : malloc HostSock failed", fname);
            qwzerrno = QWZE_MALLOC;
            return -1;
        }
        *slot = HostSock{-1, -1, -1};
        int isNew = 0;
        ent = h_addEnt_(&vxdHostTable, host, &isNew);
        if (ent == nullptr) {
            std::free(slot);
            logMessage(LOG_ERR, "%s : malloc HostSock failed", fname);
            qwzerrno = QWZE_MALLOC;
            return -1;
        }
        ent->data = slot;
    }
    auto *slot = static_cast<HostSock *>(ent->data);
    if (sock != -1) {
        if (vxdAddSockHost(ent->key, sock) < 0) {
            logMessage(LOG_ERR, "%s : malloc HostSock failed", fname);
            return -1;
        }
        slot->sock = sock;
    }
    if (auxSock != -1)
        slot->auxSock = auxSock;
    if (refCode >= 0)
        slot->refCode = refCode;
    return 0;
}

HostSock *vxdFindHostSock(const char *host) {
    char official[VXD_HOST_BUF];
    if (vxdConnOfficial(host, official) == nullptr)
        return nullptr;
    return vxdConnSlotOf(official);
}

int vxdHostSock(const char *host, int socks[2]) {
    HostSock *slot = vxdFindHostSock(host);
    if (slot == nullptr)
        return 0;
    socks[0] = slot->sock;
    socks[1] = slot->auxSock;
    return 1;
}

int vxdIsConnected(const char *host) {
    HostSock *slot = vxdFindHostSock(host);
    return slot != nullptr && slot->sock >= 0 ? 1 : 0;
}

int vxdPendingRefCode(const char *host) {
    HostSock *slot = vxdFindHostSock(host);
    return slot != nullptr ? slot->refCode : -1;
}

HostSock *vxdSetPendingRefCode(const char *host, int refCode) {
    HostSock *slot = vxdFindHostSock(host);
    if (slot != nullptr)
        slot->refCode = refCode;
    return slot;
}

int vxdSockToHost(int sock, char *hostBuf) {
    for (const vxdSockNode *node = vxdSockList; node != nullptr; node = node->next) {
        if (node->sock == sock) {
            std::snprintf(hostBuf, VXD_HOST_BUF, "%s", node->host);
            return 0;
        }
    }
    std::strcpy(hostBuf, "ZQV_HOST_NULL");
    return -1;
}

int vxdRemoveHost(const char *host) {
    char official[VXD_HOST_BUF];
    if (vxdConnOfficial(host, official) == nullptr || !h_tabReady_(&vxdHostTable))
        return -1;
    hEnt *ent = h_getEnt_(&vxdHostTable, official);
    if (ent == nullptr)
        return -1;
    const int sock = static_cast<HostSock *>(ent->data)->sock;
    if (sock >= 0)
        vxdConnUnlinkSock(sock);
    h_removeEnt_(&vxdHostTable, ent);
    return sock;
}

char **vxdConnectedHosts() {
    static char *names[VXD_MAX_CONNECTIONS + 1];
    int n = 0;
    if (h_tabReady_(&vxdHostTable)) {
        hWalk walk;
        for (hEnt *ent = h_iterFirst_(&vxdHostTable, &walk);
             ent != nullptr && n < VXD_MAX_CONNECTIONS; ent = h_iterNext_(&walk))
            names[n++] = ent->key;
    }
    names[n] = nullptr;
    return names;
}

int vxdListConnections(vxdConnInfo **list) {
    static vxdConnInfo conns[VXD_MAX_CONNECTIONS];
    int n = 0;
    if (h_tabReady_(&vxdHostTable)) {
        hWalk walk;
        for (hEnt *ent = h_iterFirst_(&vxdHostTable, &walk);
             ent != nullptr && n < VXD_MAX_CONNECTIONS; ent = h_iterNext_(&walk)) {
            const auto *slot = static_cast<const HostSock *>(ent->data);
            conns[n++] = vxdConnInfo{ent->key, slot->sock, slot->auxSock};
        }
    }
    if (list != nullptr)
        *list = conns;
    return n;
}

int vxdAddSockHost(const char *host, int sock) {
    auto *node = static_cast<vxdSockNode *>(std::malloc(sizeof(vxdSockNode)));
    if (node == nullptr) {
        logMessage(LOG_ERR, "%s : malloc HostSock failed", "hostIndex_");
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    *node = vxdSockNode{sock, host, vxdSockList};
    vxdSockList = node;
    return 0;
}

bool vxdIsTableSocket(int fd) {
    if (fd < 0 || !h_tabReady_(&vxdHostTable))
        return false;
    hWalk walk;
    for (hEnt *ent = h_iterFirst_(&vxdHostTable, &walk); ent != nullptr; ent = h_iterNext_(&walk)) {
        const auto *slot = static_cast<const HostSock *>(ent->data);
        if (slot->sock == fd || slot->auxSock == fd)
            return true;
    }
    return false;
}

// ---- Test seams ----

void setVxdEuidSource_(vxdEuidFn fn) {
    vxdConnEuid = fn != nullptr ? fn : vxdConnRealEuid;
}

void vxdClientReset_() {
    while (vxdSockList != nullptr) {
        vxdSockNode *next = vxdSockList->next;
        std::free(vxdSockList);
        vxdSockList = next;
    }
    if (h_tabReady_(&vxdHostTable))
        h_releaseTab_(&vxdHostTable);
    bitSetFree(vxdAckedSocks);
    vxdAckedSocks = nullptr;
    vxdConnFreeCache();
    vxdTasksReset_();
    if (vxdWaiterList != nullptr) {
        tsListDestroy(vxdWaiterList);
        vxdWaiterList = nullptr;
    }
    vxdClient = vxdClientState{};
    setLibSocketProbe(LIB_SOCKET_REXEC, nullptr);
}
