// The load-information daemon call layer.
#include "baselib/cluster/hxd_call.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <strings.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "baselib/cluster/cmd_log.h"
#include "baselib/cluster/hxd_chan.h"
#include "baselib/cluster/hxd_exchange.h"
#include "baselib/cluster/hxd_request.h"
#include "baselib/cluster/master_conf.h"
#include "baselib/comm/chan_queue.h"
#include "baselib/comm/channel.h"
#include "baselib/comm/fixed_io.h"
#include "baselib/conf/params.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/hostnames/sock_addr.h"
#include "baselib/runtime/env_vars.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/ref_codes.h"
#include "baselib/runtime/units.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_blocks.h"
#include "baselib/xdr/zan_header.h"
#include "winlib/nt_log.h"
#include "winlib/qwz_errno.h"

hxdCallState hxdState_ = {-1, 5, 20, 1, -1, 0, 0, 0, 0, 0};

namespace {

// A configuration load asks the master load daemon through this layer.
[[maybe_unused]] const bool daemonConfHooked = (setDaemonConfLoader(loadConfFromHxd), true);

constexpr int SEND_BUF_DEFAULT = 0x40000;
constexpr int SEND_BUF_EXTRA = 0x4000;
constexpr int HXD_DEBUG_PORT = 36000;
constexpr int HXD_RETRY_PAUSE_SECONDS = 1;
int hxdSecondMs = 1000;

struct replyErrRow {
    int code;
    int err;
};

// Failing reply codes and the base error numbers they become.
const replyErrRow replyErrTable[] = {
    {2, 4},    {3, 21},   {4, 10},   {5, 11},   {6, 3},    {7, 6},    {8, 4},
    {9, 14},   {10, 15},  {11, 16},  {12, 19},  {13, 17},  {14, 18},  {15, 56},
    {16, 57},  {17, 58},  {18, 59},  {21, 66},  {22, 64},  {24, 90},  {25, 89},
    {26, 101}, {28, 111}, {29, 118}, {30, 119}, {31, 120}, {32, 121}, {33, 25},
    {34, 80},  {35, 122}, {37, 123}, {38, 124}, {39, 125}, {40, 127}, {41, 128},
    {44, 135}, {45, 137}, {46, 138}, {47, 149}, {48, 150}, {50, 151},
};

int replyCodeToErrno(int code) {
    for (const replyErrRow &row : replyErrTable)
        if (row.code == code)
            return row.err;
    return 10000 + code;
}

// The twin rows of the settings that have one.
struct twinRow {
    int zqv;
    int zan;
};
const twinRow twinTable[] = {
    {BP_ZQV_HXD_PORT, BP_ZAN_HXD_PORT},
    {BP_ZQV_HXD_DEBUG, BP_ZAN_HXD_DEBUG},
    {BP_ZQV_MASTER_LIST, BP_ZAN_MASTER_LIST},
    {BP_ZQV_DUALSTACK_PREFER_IPV6, BP_ZAN_DUALSTACK_PREFER_IPV6},
};

// Makes a twin pair agree: the ZAN value wins in grid-orchestration mode,
// the ZQV value otherwise.
void syncTwin(int row) {
    for (const twinRow &t : twinTable)
        if (t.zqv == row || t.zan == row) {
            if (isZanEnabled())
                syncParamPair(&baseParams[t.zqv].value, &baseParams[t.zan].value);
            else
                syncParamPair(&baseParams[t.zan].value, &baseParams[t.zqv].value);
            return;
        }
}

bool isSetText(const char *text) {
    return text != nullptr && text[0] != '\0';
}

// The port of the settings or the services entry for the protocol, in host
// order; -1 with qwzerrno 26.
int hxdPortFor(const char *proto) {
    syncTwin(BP_ZQV_HXD_PORT);
    syncTwin(BP_ZQV_HXD_DEBUG);
    const char *text = baseParams[BP_ZAN_HXD_PORT].value;
    if (text == nullptr) {
        if (initenv_(nullptr, nullptr) < 0)
            return -1;
        text = baseParams[BP_ZAN_HXD_PORT].value;
    }
    if (text != nullptr) {
        int port = static_cast<std::uint16_t>(std::strtol(text, nullptr, 10));
        if (port == 0) {
            qwzerrno = QWZE_HXD_NREG;
            return -1;
        }
        return port;
    }
    if (baseParams[BP_ZAN_HXD_DEBUG].value != nullptr)
        return HXD_DEBUG_PORT;
    servent *se = getservbyname("hxd", proto);
    if (se == nullptr) {
        qwzerrno = QWZE_HXD_NREG;
        return -1;
    }
    return ntohs(static_cast<std::uint16_t>(se->s_port));
}

bool isISVReqCode(int code) {
    switch (code) {
        case 1:
        case 2:
        case 4:
        case 5:
        case 6:
        case 8:
        case 15:
        case 16:
            return true;
        default:
            return false;
    }
}

struct freeDeleter {
    void operator()(char *p) const { std::free(p); }
};
using ownedBuf = std::unique_ptr<char, freeDeleter>;

// The receive buffer of one call: a fresh anonymous mapping, which reads as
// zeros beyond whatever a datagram writes, as a cleared buffer does, but
// costs only the pages the reply touches.  Clearing 512 KB of heap instead
// (calloc does once an earlier call has raised the allocator's mapping
// threshold) was most of a short command's page faults.
struct hxdRecvBuf {
    char *data = nullptr;
    hxdRecvBuf() {
        void *p = mmap(nullptr, HXD_RECV_BUF_SIZE, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED)
            data = static_cast<char *>(p);
    }
    hxdRecvBuf(const hxdRecvBuf &) = delete;
    hxdRecvBuf &operator=(const hxdRecvBuf &) = delete;
    ~hxdRecvBuf() { reset(); }
    void reset() {
        if (data != nullptr)
            munmap(data, HXD_RECV_BUF_SIZE);
        data = nullptr;
    }
    char *get() const { return data; }
    explicit operator bool() const { return data != nullptr; }
};

// Decodes the reply body (when a reply record is given) from a stream over
// len bytes of body; 0, or -1 with qwzerrno 1.
int decodeBody(char *body, unsigned len, void *replyRec, ZQVBodyFunc replyProc, ZQVHeader *rhdr) {
    if (replyRec == nullptr || replyProc == nullptr)
        return 0;
    XDR xdrs;
    xdrmem_create(&xdrs, body, len, XDR_DECODE);
    bool ok = replyProc(&xdrs, replyRec, rhdr);
    xdr_destroy(&xdrs);
    if (!ok) {
        qwzerrno = QWZE_BAD_XDR;
        return -1;
    }
    return 0;
}

int callOnce(int reqCode, void *reqRec, ZQVBodyFunc reqProc, hxdSizeFunc sizeFunc, void *replyRec,
             ZQVBodyFunc replyProc, const char *host, int options, ZQVHeader *replyHdr,
             bool repeated) {
    const char *fn = "callHxdVarXdrSize_";
    int sbufSize = sizeFunc != nullptr ? sizeFunc(reqRec) + SEND_BUF_EXTRA : SEND_BUF_DEFAULT;
    if (sbufSize < SEND_BUF_EXTRA)
        sbufSize = SEND_BUF_EXTRA;
    // The encoders write every byte of the body they send; only the header's
    // room is cleared, since a header may be written shorter than the room
    // kept for it.
    ownedBuf sbuf(static_cast<char *>(std::malloc(static_cast<size_t>(sbufSize))));
    if (!sbuf) {
        logMessage(LOG_ERR, "%s: %s(%s) failed.", fn, "malloc", "sbuf");
        return -1;
    }
    std::memset(sbuf.get(), 0, ZQV_HDR_SIZE_ENHANCED);
    hxdRecvBuf rbuf;
    if (!rbuf) {
        logMessage(LOG_ERR, "%s: %s(%s) failed.", fn, "malloc", "rbuf");
        return -1;
    }

    masterHxdDown = 0;

    if (hxdState_.firstCall) {
        if (initHxdPort_() < 0)
            return -1;
        hxdState_.firstCall = 0;
        if (const char *t = baseParams[BP_ZQV_API_CONNTIMEOUT].value) {
            hxdState_.connTimeout = static_cast<int>(std::strtol(t, nullptr, 10));
            if (hxdState_.connTimeout < 1)
                hxdState_.connTimeout = 5;
        }
        if (const char *t = baseParams[BP_ZQV_API_RECVTIMEOUT].value) {
            hxdState_.recvTimeout = static_cast<int>(std::strtol(t, nullptr, 10));
            if (hxdState_.recvTimeout < 1)
                hxdState_.recvTimeout = 20;
        }
    }

    ZQVHeader hdr;
    initZANHeader(&hdr);
    hdr.opcode = static_cast<std::int16_t>(reqCode);
    hdr.refcode = static_cast<std::uint16_t>(getNextRefCode());
    hdr.version = ZQV_HDR_VERSION;
    hdr.reserved0 = static_cast<std::uint16_t>(hxdState_.hdrFlag & 1);
    bool isvFlag = isISVModeRequest_(reqCode) == 1;
    hdr.reserved1 = isvFlag ? 1u : 0u;

    XDR xdrs;
    xdrmem_create(&xdrs, sbuf.get(), static_cast<u_int>(sbufSize), XDR_ENCODE);
    if (!xdr_encodeMsg_ZAN(&xdrs, reqProc != nullptr ? reqRec : nullptr, &hdr, reqProc, 0,
                           nullptr)) {
        xdr_destroy(&xdrs);
        qwzerrno = QWZE_BAD_XDR;
        return -1;
    }
    int reqLen = static_cast<int>(xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);

    if (hxdTcpConfigured_())
        options |= HXD_OPT_TCP;

    ZQVHeader rhdr{};
    ownedBuf body;
    char *bodyData = rbuf.get();
    unsigned bodyLen = HXD_RECV_BUF_SIZE;
    if (options & HXD_OPT_TCP) {
        hxdState_.tcpCallInProgress = 1;
        for (int attempt = 1;; ++attempt) {
            if (!hxdTcpConfigured_())
                host = nullptr;
            char *reply = nullptr;
            if (callHxdTcp_(sbuf.get(), &reply, reqLen, &rhdr, options, host) == 0) {
                body.reset(reply);
                break;
            }
            std::free(reply);
            if (attempt >= getRetryNum()) {
                hxdState_.tcpCallInProgress = 0;
                return -1;
            }
            if (logClassOn(LC_TRACE | LC_COMM))
                logMessage(LOG_DEBUG, "ZQV daemon (HXD) not responding ... still trying");
            sleepMs_(hxdWaitMs_(HXD_RETRY_PAUSE_SECONDS));
        }
        hxdState_.tcpCallInProgress = 0;
        if (rhdr.length != 0) {
            bodyData = body.get();
            bodyLen = rhdr.length;
        }
    } else {
        for (int attempt = 1;; ++attempt) {
            int rc =
                callHxdUdp_(sbuf.get(), rbuf.get(), reqLen, HXD_RECV_BUF_SIZE, &hdr, host, options);
            if (rc < 0 && baseParams[BP_ZQV_SERVER_HOSTS].value != nullptr && reqCode != 2 &&
                host == nullptr && (qwzerrno == QWZE_MASTR_UNKNW || qwzerrno == 101))
                rc = callHxdServerHosts(sbuf.get(), rbuf.get(), reqLen, HXD_RECV_BUF_SIZE, &hdr,
                                        options);
            if (rc == 0)
                break;
            if (attempt >= getRetryNum() || hxdState_.tcpCallInProgress)
                return -1;
            if (logClassOn(LC_TRACE | LC_COMM))
                logMessage(LOG_DEBUG, "ZQV daemon (HXD) not responding ... still trying");
            sleepMs_(hxdWaitMs_(HXD_RETRY_PAUSE_SECONDS));
        }
        if (options & HXD_OPT_NO_REPLY)
            return 0;
        xdrmem_create(&xdrs, rbuf.get(), HXD_RECV_BUF_SIZE, XDR_DECODE);
        bool ok = xdr_ZANHeader(&xdrs, &rhdr);
        unsigned pos = xdr_getpos(&xdrs);
        xdr_destroy(&xdrs);
        // The body must lie inside what the receive buffer holds.
        if (!ok || rhdr.length > HXD_RECV_BUF_SIZE - pos) {
            qwzerrno = QWZE_BAD_XDR;
            return -1;
        }
        bodyData = rbuf.get() + pos;
        bodyLen = rhdr.length;
    }

    if (rhdr.opcode == HXDE_OK) {
        if (decodeBody(bodyData, bodyLen, replyRec, replyProc, &rhdr) < 0)
            return -1;
        if (replyHdr != nullptr)
            *replyHdr = rhdr;
        return 0;
    }
    if (rhdr.opcode == HXDE_ISV_MODE) {
        if (isvFlag || repeated || qwz_getisvmode() == nullptr) {
            setHxdErrno_(HXDE_ISV_MODE);
            return -1;
        }
        sbuf.reset();
        rbuf.reset();
        body.reset();
        return callOnce(reqCode, reqRec, reqProc, sizeFunc, replyRec, replyProc, host, options,
                        replyHdr, true);
    }
    setHxdErrno_(rhdr.opcode);
    return -1;
}

// The vendor-mode text of the last qwz_getisvmode call.
char *isvModeText = nullptr;

// The hosts refreshed bypassing the cache once.
hTab refreshedHosts{};
bool refreshedHostsInit = false;

}  // namespace

const char *hxdParam_(int row) {
    syncTwin(row);
    return baseParams[row].value;
}

int hxdTcpConfigured_() {
    const char *t = baseParams[BP_ZQV_CALL_HXD_WITH_TCP].value;
    return (t != nullptr && strcasecmp(t, "y") == 0) ? 1 : 0;
}

int callHxdVarXdrSize_(int reqCode, void *reqRec, ZQVBodyFunc reqProc, hxdSizeFunc sizeFunc,
                       void *replyRec, ZQVBodyFunc replyProc, const char *host, int options,
                       ZQVHeader *replyHdr) {
    return callOnce(reqCode, reqRec, reqProc, sizeFunc, replyRec, replyProc, host, options,
                    replyHdr, false);
}

int callHxd_(int reqCode, void *reqRec, ZQVBodyFunc reqProc, void *replyRec, ZQVBodyFunc replyProc,
             const char *host, int options, ZQVHeader *replyHdr) {
    return callHxdVarXdrSize_(reqCode, reqRec, reqProc, nullptr, replyRec, replyProc, host, options,
                              replyHdr);
}

int callHxdByTcp_(int reqCode, void *reqRec, ZQVBodyFunc reqProc, void *replyRec,
                  ZQVBodyFunc replyProc, const char *host, int options, ZQVHeader *replyHdr) {
    return callHxdVarXdrSize_(reqCode, reqRec, reqProc, nullptr, replyRec, replyProc, host,
                              options | HXD_OPT_TCP, replyHdr);
}

int notifyHxdHost_(const char *host) {
    return callHxd_(HXD_NOTIFY_HOST, nullptr, nullptr, nullptr, nullptr, host, 0, nullptr);
}

void setHxdErrno_(int replyCode) {
    qwzerrno = replyCodeToErrno(replyCode);
}

int initHxdPort_() {
    int port = hxdPortFor("udp");
    if (port < 0)
        return -1;
    int family = getHxdFamily_();
    if (family < 0)
        return -1;
    hxdState_.family = family;
    int af = family == 23 ? AF_INET6 : AF_INET;
    for (int i = 0; i < HXD_SLOT_COUNT; ++i) {
        std::memset(&hxdSlots_[i].addr, 0, sizeof hxdSlots_[i].addr);
        hxdSlots_[i].addr.ss_family = static_cast<sa_family_t>(af);
        hxdSlots_[i].chan = -1;
        if (i == HXD_SLOT_TCP)
            continue;
        sockaddr *sa = reinterpret_cast<sockaddr *>(&hxdSlots_[i].addr);
        setSockAddrType_(sa, SOCKADDR_LOOPBACK);
        setSockAddrPort_(sa, htons(static_cast<std::uint16_t>(port)));
    }
    return 0;
}

int getHxdTcpPort_() {
    int port = hxdPortFor("tcp");
    return port < 0 ? -1 : htons(static_cast<std::uint16_t>(port));
}

int getHxdFamily_() {
    bool v4 = isIPv4Available_() == 1;
    bool v6 = isIPv6Available_() == 1;
    const char *pref = hxdParam_(BP_ZQV_DUALSTACK_PREFER_IPV6);
    if (!v4)
        return v6 ? 23 : -1;
    if (v6 && pref != nullptr && strcasecmp(pref, "y") == 0)
        return 23;
    return 2;
}

int getRetryNum() {
    if (hxdState_.retryNum > 0)
        return hxdState_.retryNum;
    int n = 1;
    if (const char *t = baseParams[BP_ZQV_HXD_API_NTRIES].value) {
        int v = isDigitStr(t) ? strToIntInRange(t, 65536, 0) : 0;
        if (v <= 0 || v >= 65536) {
            logMessage(LOG_ERR,
                       "%s: The value you set for ZQV_HXD_API_NTRIES <%s> is not valid. Valid "
                       "values are between 1 and 65535. The default value of 1 is being applied "
                       "instead",
                       "getRetryNum", t);
            v = 1;
        }
        n = v;
    }
    if (logClassOn(LC_TRACE | LC_COMM))
        logMessage(LOG_DEBUG, "ZQV_HXD_API_NTRIES is %d", n);
    hxdState_.retryNum = n;
    return n;
}

int setISVMode(const char *mode) {
    if (putEnvVar("ZQV_ISV_MODE", mode) != 0) {
        logMessage(LOG_ERR, "%s: %s() failed.", "setISVMode", "putenv");
        return 0;
    }
    if (logClassOn(LC_TRACE | LC_COMM))
        logMessage(LOG_DEBUG2, "%s: set ISV mode <%s>", "setISVMode", mode);
    return 1;
}

const char *getISVMode_() {
    const char *t = std::getenv("ZQV_ISV_MODE");
    return isSetText(t) ? t : nullptr;
}

int isISVModeRequest_(int reqCode) {
    return (getISVMode_() != nullptr && reqCode <= 16 && isISVReqCode(reqCode)) ? 1 : 0;
}

const char *qwz_getisvmode() {
    if (initenv_(nullptr, nullptr) < 0)
        return nullptr;
    std::free(isvModeText);
    isvModeText = nullptr;
    char *text = nullptr;
    auto proc = reinterpret_cast<ZQVBodyFunc>(
        +[](XDR *x, char **t, ZQVHeader *) { return xdr_dynString(x, t); });
    if (callHxd_(HXD_GET_ISVMODE, nullptr, nullptr, &text, proc, nullptr, 0, nullptr) < 0) {
        std::free(text);
        return nullptr;
    }
    if (!isSetText(text)) {
        std::free(text);
        return nullptr;
    }
    setISVMode(text);
    isvModeText = text;
    return isvModeText;
}

void setHxdHdrFlag_(int value) {
    hxdState_.hdrFlag = value;
}
void setHxdLocalSearch_(int value) {
    hxdState_.localSearch = value;
}
int getHxdLocalSearch_() {
    return hxdState_.localSearch;
}
void setHxdForceSearch_(int value) {
    hxdState_.forceSearch = value;
}
int getHxdForceSearch_() {
    return hxdState_.forceSearch;
}
void setHxdSearchOrder_(int value) {
    hxdState_.searchOrder = value;
}
int getHxdSearchOrder_() {
    return hxdState_.searchOrder;
}

int openHxdDgramChan_(const sockaddr *addr) {
    int af = hxdState_.family == 23 ? AF_INET6 : AF_INET;
    int chan = chanClientSocketExt_(af, SOCK_DGRAM, 0, rexecCmdFlag ? CHAN_OPT_PRIVPORT : 0);
    if (chan < 0)
        return -1;
    if (addr != nullptr && chanConnectExt_(chan, addr, 0, 0) < 0) {
        chanClose_(chan);
        return -1;
    }
    return chan;
}

int recvHxdDgram_(int chan, char *buf, int size) {
    sockaddr_storage from{};
    return chanRcvDgramExt_(chan, buf, size, reinterpret_cast<sockaddr *>(&from),
                            hxdWaitMs_(hxdState_.recvTimeout));
}

const char *hxdAddrText_(const sockaddr *addr) {
    static char text[256];
    if (sockaddr_ntop(addr, text, sizeof text, 1) == nullptr)
        text[0] = '\0';
    return text;
}

int firstRefreshOfHost_(const char *host) {
    if (host == nullptr)
        return 1;
    if (!refreshedHostsInit) {
        h_initTab(&refreshedHosts, 30);
        refreshedHostsInit = true;
    }
    int isNew = 0;
    h_addEnt_(&refreshedHosts, host, &isNew);
    return isNew ? 1 : 0;
}

int cmdCallHXD_(const char *host, char *request, int reqLen, char **replyBody,
                ZQVHeader *replyHdr) {
    bool comm = (logClassMask & LC_COMM) != 0;
    if (comm)
        logMessage(LOG_DEBUG, "%s: Entering this routine ... host=<%s>", "cmdCallHXD_",
                   host != nullptr ? host : "NULL");
    *replyBody = nullptr;
    qwzerrno = 0;
    int port = getHxdTcpPort_();
    if (port < 0)
        return -1;
    if (comm)
        logMessage(LOG_DEBUG, "%s: hxd_port = %d", "cmdCallHXD_",
                   ntohs(static_cast<uint16_t>(port)));
    addrinfo *ai = host != nullptr ? ns_getAddrinfoByName_(host) : nullptr;
    if (ai == nullptr) {
        qwzerrno = QWZE_BAD_HOST;
        if (logClassMask & LC_TRACE)
            logMessage(LOG_DEBUG, "cmdCallHXD: ns_getAddrinfoByName_(%s) failed:%m",
                       host != nullptr ? host : "NULL");
        return -1;
    }
    sockaddr_storage addr{};
    std::memcpy(&addr, ai->ai_addr, ai->ai_addrlen < sizeof addr ? ai->ai_addrlen : sizeof addr);
    ns_freeAddrinfo_(ai);
    sockaddr *sa = reinterpret_cast<sockaddr *>(&addr);
    setSockAddrPort_(sa, port);
    if (logClassMask & LC_TRACE) {
        char text[256];
        const char *shown = sockaddr_ntop(sa, text, sizeof text, 0);
        logMessage(LOG_DEBUG1, "serv_connect: Server host address is <%s>, port number is <%d>",
                   shown != nullptr ? shown : "<unknown>", ntohs(static_cast<uint16_t>(port)));
    }
    int chan = chanClientSocketExt_(addr.ss_family, SOCK_STREAM, 0, 0);
    if (chan < 0)
        return -1;
    if (chanConnectExt_(chan, sa, hxdWaitMs_(hxdState_.connTimeout), 0) < 0) {
        if (errno == 10061 || errno == ECONNREFUSED)
            qwzerrno = QWZE_HXD_DOWN;
        chanClose_(chan);
        return -1;
    }
    chanBuf req{};
    req.data = request;
    req.len = static_cast<std::uint32_t>(reqLen);
    chanBuf reply{};
    ZQVHeader hdr{};
    if (chanRpc_(chan, &req, &reply, &hdr, hxdWaitMs_(hxdState_.recvTimeout)) < 0) {
        chanClose_(chan);
        return -1;
    }
    chanClose_(chan);
    *replyBody = reply.data;
    if (replyHdr != nullptr)
        *replyHdr = hdr;
    return static_cast<int>(hdr.length);
}

int setHxdSecondMs_(int ms) {
    const int old = hxdSecondMs;
    hxdSecondMs = ms > 0 ? ms : 1000;
    return old;
}

int hxdWaitMs_(int seconds) {
    return seconds * hxdSecondMs;
}

void resetHxdCallState_() {
    for (int i = 0; i < HXD_SLOT_COUNT; ++i) closeHxdChan_(i);
    hxdState_ = {-1, 5, 20, 1, -1, 0, 0, 0, 0, 0};
    std::free(isvModeText);
    isvModeText = nullptr;
    if (refreshedHostsInit) {
        h_releaseTab_(&refreshedHosts);
        refreshedHostsInit = false;
    }
    resetHxdExchangeState_();
}
