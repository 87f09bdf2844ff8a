// Datagram and stream exchanges with the load-information daemon.
#include "baselib/cluster/hxd_exchange.h"

#include <arpa/inet.h>
#include <strings.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/cluster/cmd_log.h"
#include "baselib/cluster/hxd_call.h"
#include "baselib/cluster/hxd_chan.h"
#include "baselib/comm/chan_queue.h"
#include "baselib/comm/channel.h"
#include "baselib/comm/fixed_io.h"
#include "baselib/comm/host_service.h"
#include "baselib/conf/env_query.h"
#include "baselib/conf/invoke_cmd.h"
#include "baselib/conf/params.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/hostnames/sock_addr.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/ref_codes.h"
#include "baselib/xdr/xdr_blocks.h"
#include "baselib/xdr/zan_header.h"
#include "winlib/nt_log.h"
#include "winlib/qwz_errno.h"

namespace {

constexpr int SERVER_POLL_MS = 20;

// Process state of the exchanges.
std::string lastNamedHost;  // last named host of a datagram call
std::string tcpTargetHost;  // last stream target host
std::string tcpMasterName;  // master name learnt over streams
std::string rotatedList;    // master list, first word moved to the end
bool rotatedDone = false;
hTab lookedUpHosts{};  // hosts looked up again once after a failure
bool lookedUpInit = false;
masterIdentityRec masterIdentity{};
char clusterName[40] = "";
char masterName[64] = "";

std::vector<std::string> words(const char *text) {
    std::vector<std::string> out;
    if (text == nullptr)
        return out;
    const char *p = text;
    while (*p != '\0') {
        while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
        const char *start = p;
        while (*p != '\0' && *p != ' ' && !(*p >= '\t' && *p <= '\r')) ++p;
        if (p > start)
            out.emplace_back(start, p);
    }
    return out;
}

sockaddr *slotAddr(int slot) {
    return reinterpret_cast<sockaddr *>(&hxdSlots_[slot].addr);
}

// Looks the host up and copies its first address into out (the port is left
// to the caller).  true, or false when the name does not resolve.
bool resolveHost(const std::string &name, int options, sockaddr_storage *out) {
    addrinfo *ai = ns_getAddrinfoByNameEx_(name.c_str(), options);
    if (ai == nullptr || ai->ai_addr == nullptr) {
        if (ai != nullptr)
            ns_freeAddrinfo_(ai);
        return false;
    }
    std::memset(out, 0, sizeof *out);
    std::memcpy(out, ai->ai_addr, ai->ai_addrlen < sizeof *out ? ai->ai_addrlen : sizeof *out);
    ns_freeAddrinfo_(ai);
    return true;
}

// Puts a resolved address into a slot keeping the slot's port (or the given
// one, network order, when not negative).
void setSlotAddr(int slot, const sockaddr_storage &addr, int port) {
    int keep = port >= 0 ? port : getSockAddrPort_(slotAddr(slot));
    hxdSlots_[slot].addr = addr;
    if (keep >= 0)
        setSockAddrPort_(slotAddr(slot), keep);
}

// The host part of a host text with an optional ":port" suffix, and the port
// (host order, -1 for none).
std::string hostPart(const char *host, int *port) {
    *port = -1;
    const char *colon = std::strchr(host, ':');
    if (colon == nullptr)
        return host;
    int p = Getportbyhost_(host, 0);
    if (p > 0 && p < 65536)
        *port = p;
    return std::string(host, colon);
}

bool sameSender(const sockaddr *from, const sockaddr *to) {
    return compareSockAddrMapped_(from, to) == 0 && getSockAddrPort_(from) == getSockAddrPort_(to);
}

int remainingMs(std::chrono::steady_clock::time_point deadline) {
    // Rounded up: a wait of the whole milliseconds left would end before
    // the deadline, and the receive would time out early.
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Decodes a reply header from a datagram buffer; false with qwzerrno 1.
bool decodeReplyHdr(char *rbuf, int rsize, ZQVHeader *hdr, unsigned *bodyPos) {
    XDR xdrs;
    xdrmem_create(&xdrs, rbuf, static_cast<u_int>(rsize), XDR_DECODE);
    bool ok = xdr_ZANHeader(&xdrs, hdr);
    *bodyPos = xdr_getpos(&xdrs);
    xdr_destroy(&xdrs);
    if (!ok || hdr->length > static_cast<unsigned>(rsize) - *bodyPos) {
        qwzerrno = QWZE_BAD_XDR;
        return false;
    }
    return true;
}

bool decodeIdentity(char *body, unsigned len, masterIdentityRec *rec, ZQVHeader *hdr) {
    XDR xdrs;
    xdrmem_create(&xdrs, body, len, XDR_DECODE);
    bool ok = xdr_masterIdentityRec(&xdrs, rec, hdr);
    xdr_destroy(&xdrs);
    return ok;
}

// The address of an identity's host, with the identity's port when asked.
bool identityAddr(const masterIdentityRec &id, sockaddr_storage *out, int options) {
    return resolveHost(id.hostName, options, out);
}

int openSlotChan(int slot) {
    if (hxdSlots_[slot].chan >= 0)
        return 0;
    int af = hxdSlots_[slot].addr.ss_family != 0 ? hxdSlots_[slot].addr.ss_family
                                                 : (hxdState_.family == 23 ? AF_INET6 : AF_INET);
    int chan = chanClientSocketExt_(af, SOCK_DGRAM, 0, rexecCmdFlag ? CHAN_OPT_PRIVPORT : 0);
    if (chan < 0)
        return -1;
    hxdSlots_[slot].chan = chan;
    if (slot == HXD_SLOT_MASTER && logClassOn(LC_TRACE | LC_COMM))
        logMessage(LOG_DEBUG1, "%s: hxdchans_[MASTER] created", "callHxdUdp_()");
    return 0;
}

// One datagram exchange on a chosen slot (steps of sending, receiving,
// falling back and redirecting).
struct udpCall {
    char *sbuf;
    char *rbuf;
    int reqLen;
    int rsize;
    ZQVHeader *reqHdr;
    const char *host;  // the named host, or null
    int options;
    bool fallbackTaken = false;
    bool lookedUpAgain = false;
    bool renewed = false;
    bool redirected = false;
    int redirects = 0;
    masterIdentityRec lastRedirect{};
};

// The look-up-again rule: true when the channel was closed and the name
// entered in the table so that the caller sends again after a new lookup.
bool lookUpAgain(udpCall &c, int slot) {
    const char *name = !lastNamedHost.empty() ? lastNamedHost.c_str() : c.host;
    if (c.fallbackTaken || c.lookedUpAgain || name == nullptr)
        return false;
    if (h_getEnt_(&lookedUpHosts, name) != nullptr)
        return false;
    int isNew = 0;
    h_addEnt_(&lookedUpHosts, name, &isNew);
    c.lookedUpAgain = true;
    closeHxdChan_(slot);
    return true;
}

int exchangeOnSlot(udpCall &c, int slot) {
    for (;;) {
        // Send.
        const char *name = !lastNamedHost.empty() ? lastNamedHost.c_str() : c.host;
        if (c.lookedUpAgain && name != nullptr) {
            int port = -1;
            std::string part = hostPart(name, &port);
            sockaddr_storage addr;
            if (resolveHost(part, firstRefreshOfHost_(part.c_str()) ? NS_OPT_REFRESH : 0, &addr))
                setSlotAddr(slot, addr, port >= 0 ? htons(static_cast<uint16_t>(port)) : -1);
            lastNamedHost.clear();
        }
        if (openSlotChan(slot) < 0)
            return -1;
        if (chanSendDgramExt_(hxdSlots_[slot].chan, c.sbuf, c.reqLen, slotAddr(slot)) < 0) {
            if (lookUpAgain(c, slot))
                continue;
            if (qwzerrno == QWZE_MSG_SYS && !c.renewed) {
                closeHxdChan_(slot);
                c.renewed = true;
                continue;
            }
            return -1;
        }
        if (c.options & HXD_OPT_NO_REPLY)
            return 0;

        // Receive until the reply to this request arrives from where it went.
        auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(hxdWaitMs_(hxdState_.recvTimeout));
        int next = -2;  // -2 receive again, -1 fail, 0 done, else the slot to send to
        while (next == -2) {
            sockaddr_storage from{};
            int left = remainingMs(deadline);
            int rc = left > 0 ? chanRcvDgramExt_(hxdSlots_[slot].chan, c.rbuf, c.rsize,
                                                 reinterpret_cast<sockaddr *>(&from), left)
                              : -1;
            if (left <= 0)
                qwzerrno = QWZE_TIME_OUT;
            if (rc < 0) {
                if (lookUpAgain(c, slot)) {
                    next = slot;
                    break;
                }
                if (qwzerrno != QWZE_TIME_OUT || c.host != nullptr)
                    return -1;
                if (slot == HXD_SLOT_PRIMARY && c.fallbackTaken) {
                    qwzerrno = QWZE_HXD_DOWN;
                    return -1;
                }
                c.fallbackTaken = true;
                next = HXD_SLOT_PRIMARY;
                break;
            }
            // A datagram from another sender is not the reply, whatever its
            // reference code says.
            if (!sameSender(reinterpret_cast<sockaddr *>(&from), slotAddr(slot)))
                continue;
            ZQVHeader rhdr{};
            unsigned pos = 0;
            if (!decodeReplyHdr(c.rbuf, c.rsize, &rhdr, &pos))
                return -1;
            if (rhdr.refcode != c.reqHdr->refcode)
                continue;
            switch (rhdr.opcode) {
                case HXDE_WRONG_MASTER: {
                    masterIdentityRec id{};
                    if (!decodeIdentity(c.rbuf + pos, rhdr.length, &id, &rhdr)) {
                        qwzerrno = QWZE_BAD_XDR;
                        return -1;
                    }
                    sockaddr_storage addr;
                    if (!identityAddr(id, &addr, 0)) {
                        qwzerrno = QWZE_MASTR_UNKNW;
                        return -1;
                    }
                    if (c.redirected && strcasecmp(id.hostName, c.lastRedirect.hostName) == 0 &&
                        hxdSlots_[HXD_SLOT_MASTER].chan >= 0) {
                        qwzerrno = QWZE_TIME_OUT;
                        return -1;
                    }
                    if (++c.redirects > HXD_MAX_REDIRECTS) {
                        qwzerrno = QWZE_TIME_OUT;
                        return -1;
                    }
                    c.redirected = true;
                    c.lastRedirect = id;
                    masterIdentity = id;
                    if (logClassOn(LC_TRACE | LC_COMM))
                        logMessage(LOG_DEBUG,
                                   "%s: got reply HXDE_WRONG_MASTER and tried to contact to new "
                                   "master <%s>",
                                   "callHxdUdp_", id.hostName);
                    setSlotAddr(HXD_SLOT_MASTER, addr, -1);
                    setSlotAddr(HXD_SLOT_TCP, addr, id.portno);
                    closeHxdChan_(HXD_SLOT_MASTER);
                    closeHxdChan_(HXD_SLOT_TCP);
                    next = HXD_SLOT_MASTER;
                    break;
                }
                case HXDE_MASTER_UNKNOWN:
                    qwzerrno = QWZE_MASTR_UNKNW;
                    return -1;
                case HXDE_CONF_NOT_READY:
                    qwzerrno = 101;
                    return -1;
                default:
                    return 0;
            }
        }
        slot = next;
    }
}

int namedHostSlot(udpCall &c, int *slot) {
    int port = -1;
    std::string part = hostPart(c.host, &port);
    if (isVirtualClusterDaemon() && part.size() > 63) {
        qwzerrno = QWZE_BAD_HOST;
        return -1;
    }
    sockaddr_storage addr;
    if (!resolveHost(part, 0, &addr)) {
        qwzerrno = QWZE_BAD_HOST;
        return -1;
    }
    lastNamedHost = c.host;
    if (c.options & HXD_OPT_HOST_PRIMARY) {
        *slot = HXD_SLOT_PRIMARY;
        if (logClassMask & LC_XDR)
            logMessage(LOG_DEBUG1,
                       " %s: Calling hxd on host <%s> using PRIMARY socket, reqCode <%d>",
                       "callHxdUdp_()", c.host, c.reqHdr->opcode);
        if (compareSockAddr_(reinterpret_cast<sockaddr *>(&addr), slotAddr(HXD_SLOT_PRIMARY)) != 0)
            closeHxdChan_(HXD_SLOT_PRIMARY);
    } else {
        *slot = HXD_SLOT_UNBOUND;
        if (logClassMask & LC_COMM)
            logMessage(LOG_DEBUG1,
                       "%s: Calling hxd on host <%s> using UNBOUND socket, reqCode <%d>",
                       "callHxdUdp_()", c.host, c.reqHdr->opcode);
    }
    setSlotAddr(*slot, addr, port >= 0 ? htons(static_cast<uint16_t>(port)) : -1);
    return 0;
}

}  // namespace

int callHxdUdp_(char *sbuf, char *rbuf, int reqLen, int rsize, ZQVHeader *reqHdr, const char *host,
                int options) {
    lastNamedHost.clear();
    if (!lookedUpInit) {
        h_initTab(&lookedUpHosts, 30);
        lookedUpInit = true;
    }
    const char *masterList = hxdParam_(BP_ZQV_MASTER_LIST);
    if (!rotatedDone && masterList != nullptr) {
        rotatedDone = true;
        std::vector<std::string> w = words(masterList);
        if (w.empty()) {
            rotatedList = masterList;
        } else {
            const char *rest = std::strstr(masterList, w[0].c_str()) + w[0].size();
            rotatedList = std::string(rest) + " " + w[0];
        }
    }
    const char *serverHosts = baseParams[BP_ZQV_SERVER_HOSTS].value;
    std::vector<std::string> candidates =
        words(serverHosts != nullptr ? serverHosts : (rotatedDone ? rotatedList.c_str() : nullptr));

    udpCall c{sbuf, rbuf, reqLen, rsize, reqHdr, host, options};
    int slot;
    if ((options & HXD_OPT_PRIMARY) && candidates.empty()) {
        slot = HXD_SLOT_PRIMARY;
        if (logClassMask & LC_COMM)
            logMessage(LOG_DEBUG1, "%s: Calling hxd using PRIMARY socket, reqCode <%d>",
                       "callHxdUdp_()", reqHdr->opcode);
        if (host != nullptr && (isVirtualClusterDaemon() || std::getenv("VIRTUAL_HOSTNAME"))) {
            int p = Getportbyhost_(host, 0);
            if (p > 0 && p < 65536)
                setSockAddrPort_(slotAddr(HXD_SLOT_PRIMARY), htons(static_cast<uint16_t>(p)));
        }
        c.host = nullptr;
    } else if (host != nullptr) {
        if (namedHostSlot(c, &slot) < 0)
            return -1;
    } else if ((hxdSlots_[HXD_SLOT_MASTER].chan >= 0 && getHxdForceSearch_() == 0) ||
               candidates.empty()) {
        slot = HXD_SLOT_MASTER;
        if (logClassMask & LC_COMM)
            logMessage(LOG_DEBUG1, "%s: Calling master hxd, reqCode <%d>", "callHxdUdp_()",
                       reqHdr->opcode);
    } else {
        // Candidate search: the local host first (or the list's first word),
        // then the words of the list, each a whole exchange of its own.
        std::vector<std::string> order;
        const char *self = qwz_getmyhostname2();
        if (getHxdSearchOrder_() == 0 && self != nullptr)
            order.emplace_back(self);
        order.insert(order.end(), candidates.begin(), candidates.end());
        for (const std::string &cand : order)
            if (callHxdUdp_(sbuf, rbuf, reqLen, rsize, reqHdr, cand.c_str(), 0) == 0)
                return 0;
        return -1;
    }
    return exchangeOnSlot(c, slot);
}

int callHxdServerHosts(char *sbuf, char *rbuf, int reqLen, int rsize, ZQVHeader *reqHdr,
                       int options) {
    const char *fn = "callHxdServerHosts";
    if (logClassOn(LC_TRACE | LC_COMM))
        logMessage(LOG_DEBUG, "%s: Entering ...", fn);
    const char *list = baseParams[BP_ZQV_SERVER_HOSTS].value;
    if (list == nullptr)
        return -1;
    if (openSlotChan(HXD_SLOT_UNBOUND) < 0)
        return -1;
    for (const std::string &h : words(list)) {
        if (callHxdUdp_(sbuf, rbuf, reqLen, rsize, reqHdr, h.c_str(), options | HXD_OPT_NO_REPLY) <
            0) {
            if (logClassMask & LC_COMM)
                logMessage(LOG_DEBUG, "%s: callHxdUdp_(%s) failed, %M", fn, h.c_str());
            continue;
        }
        int chan = hxdSlots_[HXD_SLOT_UNBOUND].chan;
        bool nextHost = false;
        while (!nextHost) {
            timeval tv{0, SERVER_POLL_MS * 1000};
            int r = waitReadable_(chanGetSocket_(chan), &tv);
            if (r == 0) {
                if (logClassOn(LC_TRACE | LC_COMM))
                    logMessage(LOG_DEBUG, "%s: timeout ...", fn);
                break;
            }
            if (r < 0)
                break;
            sockaddr_storage from{};
            if (chanRcvDgramExt_(chan, rbuf, rsize, reinterpret_cast<sockaddr *>(&from),
                                 hxdWaitMs_(hxdState_.recvTimeout)) < 0)
                return -1;
            if (!sameSender(reinterpret_cast<sockaddr *>(&from), slotAddr(HXD_SLOT_UNBOUND)))
                continue;
            ZQVHeader rhdr{};
            unsigned pos = 0;
            if (!decodeReplyHdr(rbuf, rsize, &rhdr, &pos))
                return -1;
            if (rhdr.refcode != reqHdr->refcode)
                continue;
            switch (rhdr.opcode) {
                case HXDE_WRONG_MASTER:
                    qwzerrno = QWZE_MASTR_UNKNW;
                    return -1;
                case HXDE_MASTER_UNKNOWN:
                    qwzerrno = QWZE_MASTR_UNKNW;
                    nextHost = true;
                    break;
                case HXDE_CONF_NOT_READY:
                    qwzerrno = 101;
                    nextHost = true;
                    break;
                default:
                    return 0;
            }
        }
    }
    logMessage(LOG_DEBUG,
               "%s: Communication with all servers defined in ZQV_SERVER_HOSTS (%s) timed out", fn,
               list);
    return -1;
}

namespace {

bool isRefused() {
    return errno == 10061 || errno == ECONNREFUSED;
}
bool isUnreachable() {
    return errno == 10051 || errno == ENETUNREACH;
}

void markRefused() {
    qwzerrno = QWZE_HXD_DOWN;
    if (getMasterCandidateFlag() == 0)
        masterHxdDown = 1;
}

void clearTcpTarget() {
    sockaddr *sa = slotAddr(HXD_SLOT_TCP);
    setSockAddrType_(sa, SOCKADDR_ANY);
    setSockAddrPort_(sa, 0);
}

bool hasTcpTarget() {
    return !isSockAddrType_(slotAddr(HXD_SLOT_TCP), SOCKADDR_ANY);
}

int connectTcpSlot() {
    if (hxdSlots_[HXD_SLOT_TCP].chan >= 0)
        return 0;
    int chan = chanClientSocketExt_(hxdSlots_[HXD_SLOT_TCP].addr.ss_family, SOCK_STREAM, 0, 0);
    if (chan < 0)
        return -1;
    if (chanConnectExt_(chan, slotAddr(HXD_SLOT_TCP), hxdWaitMs_(hxdState_.connTimeout), 0) < 0) {
        int saved = errno;
        chanClose_(chan);
        errno = saved;
        return -1;
    }
    hxdSlots_[HXD_SLOT_TCP].chan = chan;
    return 0;
}

// Finds a stream target when the stream slot holds none and the stream
// exchange is configured: the named host, or the master found by asking the
// candidates over streams.  0 or -1.
int findTcpTarget(const char *host) {
    const char *fn = "callHxd_";
    std::vector<std::string> cands;
    const char *self = qwz_getmyhostname2();
    const char *masterList = hxdParam_(BP_ZQV_MASTER_LIST);
    if (host != nullptr) {
        cands.emplace_back(host);
    } else if (const char *sh = baseParams[BP_ZQV_SERVER_HOSTS].value) {
        if (self != nullptr)
            cands.emplace_back(self);
        for (auto &w : words(sh)) cands.push_back(w);
    } else if (masterList != nullptr) {
        if (self != nullptr)
            cands.emplace_back(self);
        std::vector<std::string> w = words(masterList);
        for (size_t i = 1; i < w.size(); ++i) cands.push_back(w[i]);
        if (!w.empty())
            cands.push_back(w[0]);
    }
    if (cands.empty())
        return -1;

    std::vector<char> sbuf(static_cast<size_t>(getHdrSize_()));
    ZQVHeader hdr;
    initZANHeader(&hdr);
    hdr.opcode = HXD_GET_MASTINFO;
    hdr.refcode = static_cast<std::uint16_t>(getNextRefCode());
    hdr.version = ZQV_HDR_VERSION;
    hdr.reserved1 = getISVMode_() != nullptr ? 1u : 0u;
    if (!encodeHdrToBuf_ZAN(sbuf.data(), &hdr)) {
        qwzerrno = QWZE_BAD_XDR;
        return -1;
    }
    (void)fn;
    for (const std::string &cand : cands) {
        logMessage(LOG_DEBUG2, "%s: Trying host (%s) use tcp", "callHxdTcp_", cand.c_str());
        int port = -1;
        std::string part = hostPart(cand.c_str(), &port);
        sockaddr_storage addr;
        if (!resolveHost(part, 0, &addr)) {
            qwzerrno = QWZE_BAD_HOST;
            return -1;
        }
        setSlotAddr(HXD_SLOT_TCP, addr,
                    port >= 0 ? htons(static_cast<uint16_t>(port))
                              : getSockAddrPort_(slotAddr(HXD_SLOT_PRIMARY)));
        bool connected = connectTcpSlot() == 0;
        if (!connected) {
            logMessage(LOG_DEBUG, "%s: == failed in connecting to hxdChans_[TCP]=<%d> <%s>",
                       "callHxdTcp_", hxdSlots_[HXD_SLOT_TCP].chan, cand.c_str());
            if (resolveHost(part, firstRefreshOfHost_(part.c_str()) ? NS_OPT_REFRESH : 0, &addr))
                setSlotAddr(HXD_SLOT_TCP, addr, -1);
            connected = connectTcpSlot() == 0;
        }
        if (!connected) {
            bool refused = isRefused();
            bool unreach = isUnreachable();
            if (refused)
                markRefused();
            closeHxdChan_(HXD_SLOT_TCP);
            if (!refused && !unreach)
                clearTcpTarget();
            continue;
        }
        if (host != nullptr) {
            tcpTargetHost = host;
            closeHxdChan_(HXD_SLOT_TCP);
            return 0;
        }
        chanBuf req{};
        req.data = sbuf.data();
        req.len = static_cast<std::uint32_t>(sbuf.size());
        chanBuf reply{};
        ZQVHeader rhdr{};
        if (chanRpc_(hxdSlots_[HXD_SLOT_TCP].chan, &req, &reply, &rhdr,
                     hxdWaitMs_(hxdState_.recvTimeout)) < 0) {
            closeHxdChan_(HXD_SLOT_TCP);
            continue;
        }
        if (rhdr.opcode == HXDE_MASTER_UNKNOWN) {
            std::free(reply.data);
            closeHxdChan_(HXD_SLOT_TCP);
            qwzerrno = QWZE_MASTR_UNKNW;
            return -1;
        }
        masterIdentityRec id{};
        bool ok = reply.data != nullptr && decodeIdentity(reply.data, rhdr.length, &id, &rhdr);
        std::free(reply.data);
        closeHxdChan_(HXD_SLOT_TCP);
        if (!ok) {
            qwzerrno = QWZE_BAD_XDR;
            return -1;
        }
        if (!identityAddr(id, &addr, 0)) {
            qwzerrno = QWZE_MASTR_UNKNW;
            return -1;
        }
        masterIdentity = id;
        setSlotAddr(HXD_SLOT_MASTER, addr, -1);
        setSlotAddr(HXD_SLOT_TCP, addr, id.portno);
        tcpTargetHost = cand;
        tcpMasterName = id.hostName;
        return 0;
    }
    return -1;
}

}  // namespace

int callHxdTcp_(char *sbuf, char **replyBody, int reqLen, ZQVHeader *replyHdr, int options,
                const char *host) {
    if (logClassOn(LC_TRACE | LC_COMM))
        logMessage(LOG_DEBUG2, "%s: Entering...req_size=%d host %s", "callHxdTcp_", reqLen,
                   host != nullptr ? host : "NULL");
    *replyBody = nullptr;
    if ((host != nullptr && !tcpTargetHost.empty() &&
         !equalHostName_(host, tcpTargetHost.c_str())) ||
        (host != nullptr && !tcpMasterName.empty() &&
         !equalHostName_(host, tcpMasterName.c_str())) ||
        (!tcpTargetHost.empty() && !tcpMasterName.empty() &&
         !equalHostName_(tcpTargetHost.c_str(), tcpMasterName.c_str()))) {
        closeHxdChan_(HXD_SLOT_TCP);
        clearTcpTarget();
    }
    if (!hasTcpTarget()) {
        if (hxdTcpConfigured_()) {
            if (findTcpTarget(host) < 0)
                return -1;
        } else if (hxdMasterName_() == nullptr) {
            return -1;
        }
    }
    if (hxdState_.family < 0)
        return -1;

    bool masterChanged = false;
    for (;;) {
        if (connectTcpSlot() < 0) {
            logMessage(LOG_DEBUG,
                       "%s: 000 failed in connecting to hxdChans_[TCP]=<%d> <%s> errno <%d>",
                       "callHxdTcp_", hxdSlots_[HXD_SLOT_TCP].chan,
                       hxdAddrText_(slotAddr(HXD_SLOT_TCP)), errno);
            bool refused = isRefused();
            bool unreach = isUnreachable();
            if (refused)
                markRefused();
            if (masterChanged || ((refused || unreach) && hxdTcpConfigured_())) {
                clearTcpTarget();
                closeHxdChan_(HXD_SLOT_TCP);
                return -1;
            }
            const char *m = hxdMasterName_();
            sockaddr_storage addr;
            if (m == nullptr ||
                !resolveHost(m, firstRefreshOfHost_(m) ? NS_OPT_REFRESH : 0, &addr)) {
                clearTcpTarget();
                return -1;
            }
            setSlotAddr(HXD_SLOT_TCP, addr, -1);
            closeHxdChan_(HXD_SLOT_TCP);
            masterChanged = true;
            continue;
        }
        chanBuf req{};
        req.data = sbuf;
        req.len = static_cast<std::uint32_t>(reqLen);
        chanBuf reply{};
        if (chanRpc_(hxdSlots_[HXD_SLOT_TCP].chan, &req, &reply, replyHdr,
                     hxdWaitMs_(hxdState_.recvTimeout)) < 0) {
            closeHxdChan_(HXD_SLOT_TCP);
            return -1;
        }
        if (replyHdr->opcode == HXDE_WRONG_MASTER) {
            masterIdentityRec id{};
            sockaddr_storage addr;
            unsigned len = replyHdr->length < 0x4000 ? replyHdr->length : 0x4000;
            bool ok = reply.data != nullptr && decodeIdentity(reply.data, len, &id, replyHdr);
            std::free(reply.data);
            if (!ok) {
                qwzerrno = QWZE_BAD_XDR;
                closeHxdChan_(HXD_SLOT_TCP);
                return -1;
            }
            if (!identityAddr(id, &addr, 0)) {
                qwzerrno = QWZE_MASTR_UNKNW;
                closeHxdChan_(HXD_SLOT_TCP);
                return -1;
            }
            if (compareSockAddr_(reinterpret_cast<sockaddr *>(&addr), slotAddr(HXD_SLOT_MASTER)) ==
                0) {
                qwzerrno = QWZE_TIME_OUT;
                closeHxdChan_(HXD_SLOT_TCP);
                return -1;
            }
            masterIdentity = id;
            setSlotAddr(HXD_SLOT_MASTER, addr, -1);
            setSlotAddr(HXD_SLOT_TCP, addr, id.portno);
            closeHxdChan_(HXD_SLOT_TCP);
            closeHxdChan_(HXD_SLOT_MASTER);
            if (masterChanged) {
                markRefused();
                return -1;
            }
            masterChanged = true;
            continue;
        }
        if (replyHdr->opcode == HXDE_MASTER_UNKNOWN) {
            std::free(reply.data);
            qwzerrno = QWZE_MASTR_UNKNW;
            closeHxdChan_(HXD_SLOT_TCP);
            return -1;
        }
        if (!(options & HXD_OPT_KEEP_CONN))
            closeHxdChan_(HXD_SLOT_TCP);
        *replyBody = reply.data;
        return 0;
    }
}

int getname_(int reqCode, char *buf, int len) {
    if (initenv_(nullptr, nullptr) < 0)
        return -1;
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG, "%s: Entering this routine...", "getname_");
    if (buf == nullptr || len < 1) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    if (reqCode == HXD_GET_CLUSNAME) {
        // The name must fit with its terminator: at most len - 1 characters.
        stringBuf sb{buf, len - 1};
        buf[0] = '\0';
        auto proc = reinterpret_cast<ZQVBodyFunc>(
            +[](XDR *x, stringBuf *s, ZQVHeader *) { return xdr_stringBuf(x, s); });
        return callHxd_(reqCode, nullptr, nullptr, &sb, proc, nullptr, HXD_OPT_PRIMARY, nullptr);
    }
    masterIdentityRec id{};
    if (callHxd_(reqCode, nullptr, nullptr, &id,
                 reinterpret_cast<ZQVBodyFunc>(xdr_masterIdentityRec), nullptr, HXD_OPT_PRIMARY,
                 nullptr) < 0)
        return -1;
    masterIdentity = id;
    sockaddr_storage addr;
    if (!resolveHost(id.hostName, 0, &addr))
        return -1;
    if (compareSockAddr_(reinterpret_cast<sockaddr *>(&addr), slotAddr(HXD_SLOT_MASTER)) != 0) {
        closeHxdChan_(HXD_SLOT_MASTER);
        closeHxdChan_(HXD_SLOT_TCP);
    }
    setSlotAddr(HXD_SLOT_MASTER, addr, -1);
    setSlotAddr(HXD_SLOT_TCP, addr, id.portno);
    std::strncpy(buf, id.hostName, static_cast<size_t>(len));
    buf[len - 1] = '\0';
    return 0;
}

const char *qwz_getclustername() {
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG, "%s: Entering this routine...", "qwz_getclustername");
    if (clusterName[0] != '\0')
        return clusterName;
    if (getname_(HXD_GET_CLUSNAME, clusterName, sizeof clusterName) < 0) {
        clusterName[0] = '\0';
        return nullptr;
    }
    return clusterName;
}

const char *hxdMasterName_() {
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG, "%s: Entering this routine...", "qwz_getmastername");
    bool local = getHxdLocalSearch_() != 0;
    if (local)
        setHxdForceSearch_(1);
    int rc = getname_(HXD_GET_MASTINFO, masterName, sizeof masterName);
    if (local)
        setHxdForceSearch_(0);
    return rc < 0 ? nullptr : masterName;
}

const masterIdentityRec *getHxdMasterIdentity_() {
    return &masterIdentity;
}

masterIdentityRec *hxdMasterIdentityRec_() {
    return &masterIdentity;
}

void resetHxdExchangeState_() {
    lastNamedHost.clear();
    tcpTargetHost.clear();
    tcpMasterName.clear();
    rotatedList.clear();
    rotatedDone = false;
    if (lookedUpInit) {
        h_releaseTab_(&lookedUpHosts);
        lookedUpInit = false;
    }
    masterIdentity = {};
    clusterName[0] = '\0';
    masterName[0] = '\0';
}
