// Requests to the master batch daemon: cluster and job broker choice, busy
// retries with a growing pause, and one call with its connection-level
// retries, proxies and port choice.
#include "batchlib/transport/master_call.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/cluster/cluster_info.h"
#include "baselib/cluster/hxd_call.h"
#include "baselib/cluster/hxd_exchange.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/profiler.h"
#include "baselib/runtime/units.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/daemon_ports.h"
#include "batchlib/transport/errors.h"
#include "batchlib/transport/init.h"
#include "winlib/qwz_errno.h"

namespace {

constexpr int ZJQE_UNKNOWN_HOST_REQ = 34;  // request from an unknown host
constexpr int QDL_NO_MASTER = 381;         // "Qdealer could not access the qhubd"
constexpr int OPCODE_SUBMIT = 1;
constexpr int OPCODE_DEBUG = 29;
constexpr int DEBUG_KIND_QUERY_PORT = 18;

void sleepSeconds(int seconds) {
    if (seconds > 0)
        ::sleep(static_cast<unsigned>(seconds));
}
retrySleepFn retrySleep = sleepSeconds;

bool inList(int value, const int *list, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (list[i] == value)
            return true;
    return false;
}

// The port of a daemon debug request: the query port for kind 18.
std::uint16_t debugReqPort(char *req, int reqLen) {
    XDR xdrs;
    xdrmem_create(&xdrs, req, static_cast<unsigned>(reqLen), XDR_DECODE);
    ZQVHeader hdr{};
    zqvAuth auth{};
    debugReq dbg{};
    bool ok = xdr_ZQVHeader(&xdrs, &hdr) && xdr_zqvAuth(&xdrs, &auth, &hdr);
    if (ok)
        ok = xdr_debugReq(&xdrs, &dbg, &hdr) != 0;
    xdr_destroy(&xdrs);
    if (auth.data != nullptr) {
        XDR fx;
        xdrmem_create(&fx, nullptr, 0, XDR_FREE);
        xdr_zqvAuth(&fx, &auth, &hdr);
        xdr_destroy(&fx);
    }
    if (!ok) {
        logMessage(LOG_ERR, "%s: %s() failed.", "callqhb", "xdr_debugReq");
        return getQhbPort();
    }
    return dbg.opCode == DEBUG_KIND_QUERY_PORT ? getQueryPort() : getQhbPort();
}

// The master or query port of an opcode.
std::uint16_t chooseQhbPort(int opcode, bool remote, char *req, int reqLen) {
    if (opcode == OPCODE_DEBUG)
        return debugReqPort(req, reqLen);
    if (!isRetryableOpcode(opcode) || remote)
        return getQhbPort();
    if (isQueryPortOpcode(opcode) || queryEnhEnabled())
        return getQueryPort();
    return getQhbPort();
}

// The proxies of one callqhb call.
struct proxyState {
    proxyHostEnt **list = nullptr;
    int count = 0;
    int idx = 0;
    bool inUse = false;
    std::string savedMaster;

    ~proxyState() { release(); }
    void release() {
        freeProxyHosts(list, count);
        list = nullptr;
        count = 0;
        idx = 0;
    }
    // Marks the current proxy failed and moves to the next one that has not
    // failed; false (list freed, back to the master) when none is left.
    bool rotate() {
        if (list == nullptr)
            return false;
        list[idx]->fail = -1;
        for (int i = (idx + 1) % count; i != idx; i = (i + 1) % count) {
            if (list[i]->fail == 0) {
                idx = i;
                return true;
            }
        }
        release();
        inUse = false;
        return false;
    }
};

// Milliseconds since an arbitrary start, as the seed of the proxy choice.
unsigned tickCount() {
    using namespace std::chrono;
    return static_cast<unsigned>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

retrySleepFn setRetrySleep_(retrySleepFn fn) {
    retrySleepFn old = retrySleep;
    retrySleep = fn != nullptr ? fn : sleepSeconds;
    return old;
}

void retrySleep_(int seconds) {
    retrySleep(seconds);
}

int isRetryableOpcode(int opcode) {
    static const int codes[] = {2,   3,   5,   6,   7,   17,  18,  20,  24,  30,  36,  39,  47,
                                48,  60,  61,  91,  97,  119, 121, 122, 124, 132, 135, 142, 161,
                                163, 164, 200, 201, 202, 203, 220, 222, 226, 230, 234};
    return inList(opcode, codes, sizeof codes / sizeof codes[0]) ? 1 : 0;
}

int isQueryPortOpcode(int opcode) {
    static const int codes[] = {2, 20, 91, 161, 163, 164, 226};
    return inList(opcode, codes, sizeof codes / sizeof codes[0]) ? 1 : 0;
}

namespace {

constexpr char QHB_FNAME[] = "callqhb";

// One callqhb call: its arguments and the state kept across its attempts.
struct qhbCall {
    const ZQVHeader *reqHdr = nullptr;
    const char *clusterName = nullptr;
    char *req = nullptr;
    int reqLen = 0;
    char **replyBody = nullptr;
    ZQVHeader *replyHdr = nullptr;
    int *connectedSock = nullptr;
    int extraFlag = 0;
    lenData *extra = nullptr;
    char *scratchBody = nullptr;
    int ntries = 0;
    proxyState proxy;
    int attempt = 0;
    int chan = -1;  // the connection of the current attempt
    bool waitAgain = false;
    bool refreshed = false;
    std::string host;
    std::uint16_t port = 0;
    int options = 0;
    int opcode = 0;
    bool remote = false;
};

// What an exchange leaves to do next.
enum class qhbNext {
    stands,       // the result of callserver stands (proxy answers only)
    done,         // the call returns
    sameAttempt,  // send again to the (new) host in the same attempt
    newAttempt,   // start a new attempt
};

void qhbDropConn(qhbCall &c) {
    closeServerConn(c.chan);
    c.chan = -1;
}

void qhbDropReply(qhbCall &c) {
    std::free(*c.replyBody);
    *c.replyBody = nullptr;
}

// Every return: the connection goes to the caller on success, else it is
// closed; the proxy list is freed.
int qhbFinish(qhbCall &c, int rc) {
    std::free(c.scratchBody);
    c.scratchBody = nullptr;
    if (rc >= 0 && c.connectedSock != nullptr)
        *c.connectedSock = c.chan;
    else
        closeServerConn(c.chan);
    c.chan = -1;
    c.proxy.release();
    return rc;
}

// Port and options for the current host.
void qhbPrepare(qhbCall &c) {
    if (!c.proxy.inUse)
        c.port = chooseQhbPort(c.opcode, c.remote, c.req, c.reqLen);
    c.options = qhbCallOptions(c.opcode);
    if (c.opcode == OPCODE_SUBMIT)
        c.options |= CALL_SERVER_KEEP_ON_FAIL;
    if (c.proxy.inUse)
        c.options |= CALL_SERVER_PROXY_CODES;
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG1, "%s: qhb_port=%d", QHB_FNAME, ntohs(c.port));
}

// Moves to the next proxy, or back to the master when all failed.
void qhbNextProxy(qhbCall &c) {
    qhbDropConn(c);
    if (c.proxy.rotate()) {
        c.host = c.proxy.list[c.proxy.idx]->hostName;
    } else {
        c.host = c.proxy.savedMaster;
    }
    qhbPrepare(c);
}

// The master host of the cluster, whether the call is remote, and the opcode
// of the request; -1 when one of them cannot be had.
int qhbFindMaster(qhbCall &c) {
    if (c.clusterName != nullptr) {
        char *names[1] = {const_cast<char *>(c.clusterName)};
        int count = 0;
        clusterInfoRec *info = qwz_clusterinfo(nullptr, &count, names, 1, 0);
        if (info == nullptr || count < 1) {
            if (logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG1, "%s: qwz_clusterinfo() failed", QHB_FNAME);
            zjqerrno = ZJQE_BAD_CLUSTER;
            return -1;
        }
        if ((info[0].status & 0x1) == 0) {
            zjqerrno = ZJQE_BAD_CLUSTER;
            if (logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG1, "%s: Remote cluster not OK", QHB_FNAME);
            return -1;
        }
        c.host = info[0].masterHost;
    } else {
        const char *master = getMasterName();
        if (master == nullptr) {
            if (logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG1, "%s: getMasterName() failed", QHB_FNAME);
            return -1;
        }
        c.host = master;
    }
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG1, "%s: masterHost=%s", QHB_FNAME, c.host.c_str());
    if (c.clusterName != nullptr) {
        const char *local = qwz_getclustername();
        if (local == nullptr) {
            if (logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG1, "%s: qwz_getclustername() failed", QHB_FNAME);
            zjqerrno = ZJQE_QWZ_LIB;
            return -1;
        }
        c.remote = std::strcmp(local, c.clusterName) != 0;
    }
    if (c.reqHdr == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", QHB_FNAME, "xdr_ZQVHeader");
        return -1;
    }
    c.opcode = c.reqHdr->opcode;
    if (c.clusterName != nullptr && c.opcode == OPCODE_SUBMIT &&
        std::getenv("ZQV_SUBMIT_TO_CLUSTER") != nullptr && isSubmitClusterEnv() == 1)
        notifyHxdHost_(c.host.c_str());
    return 0;
}

// A proxy at random in place of the master, for a retryable opcode of a call
// that is not remote.
void qhbChooseProxy(qhbCall &c) {
    if (!isRetryableOpcode(c.opcode) || c.remote)
        return;
    proxyState &proxy = c.proxy;
    if (proxy.list == nullptr)
        proxy.list = getProxyHosts(&proxy.count);
    const std::uint16_t proxyPort = getProxyPort();
    if (proxy.count > 0 && proxyPort != 0) {
        std::srand(tickCount());
        (void)std::rand();
        const int r = std::rand();
        proxy.idx =
            static_cast<int>(static_cast<long long>(r / 32767.0 * 1.0 * 1000.0) % proxy.count);
        proxy.savedMaster = c.host;
        c.host = proxy.list[proxy.idx]->hostName;
        proxy.inUse = true;
        c.port = proxyPort;
    }
}

// Host, port and options of a fresh attempt; -1 when the call fails.
int qhbStartAttempt(qhbCall &c) {
    c.proxy.inUse = false;
    c.remote = false;
    if (qhbFindMaster(c) < 0)
        return -1;
    qhbChooseProxy(c);
    qhbPrepare(c);
    return 0;
}

// The codes a proxy copies from its exchange with the master.
qhbNext qhbProxyAnswer(qhbCall &c) {
    if (zjqerrno == ZJQE_CONN_TIMEOUT) {
        logMessage(LOG_INFO, "%s:connection with proxy host<%s> times out.", QHB_FNAME,
                   c.host.c_str());
        qhbDropReply(c);
        qhbNextProxy(c);
        return qhbNext::sameAttempt;  // the same attempt, another host
    }
    if (zjqerrno == ZJQE_MSG_TIMEOUT) {
        c.proxy.list[c.proxy.idx]->fail = -1;
        logMessage(LOG_INFO, "%s:waiting for qhb response times out.", QHB_FNAME);
        qhbDropReply(c);
        qhbDropConn(c);
        return qhbNext::newAttempt;
    }
    if (zjqerrno == ZJQE_NOT_CONNECTED) {
        noticeDown();
        retrySleep_(connTimeout);
        if (c.attempt < c.ntries) {
            qhbDropReply(c);
            qhbDropConn(c);
            return qhbNext::newAttempt;
        }
    }
    return qhbNext::stands;
}

// A failed exchange: another proxy, a new attempt after a notice, or the end
// of the call (done).
qhbNext qhbFailed(qhbCall &c, int rc) {
    c.options &= ~(CALL_SERVER_NO_SEND | CALL_SERVER_USE_SOCKET);
    if (c.proxy.inUse && zjqerrno != QHB_BUSY_JOB_QUERY) {
        qhbNextProxy(c);
        return qhbNext::sameAttempt;
    }
    if (c.proxy.inUse || rc == -1 || c.attempt >= c.ntries)
        return qhbNext::done;

    switch (zjqerrno) {
        case ZJQE_UNKNOWN_HOST_REQ:
            if (c.refreshed) {
                if (logClassOn(LC_TRACE))
                    logMessage(LOG_DEBUG, "%s: call_server() failed: %s", QHB_FNAME, zjq_errmsg());
                return qhbNext::done;
            }
            c.refreshed = true;
            freeCachedMasterName();
            qhbDropConn(c);
            return qhbNext::newAttempt;
        case ZJQE_QWZ_LIB:
            if (qwzerrno == QWZE_TIME_OUT) {
                noticeBusy();
                if (c.opcode == OPCODE_SUBMIT && c.chan >= 0) {
                    // Wait again for the reply on the same connection; the
                    // submission is not sent twice.
                    c.options |= CALL_SERVER_NO_SEND | CALL_SERVER_USE_SOCKET;
                    c.waitAgain = true;
                }
            } else {
                noticeConnectFail();
            }
            break;
        case ZJQE_CONN_TIMEOUT:
            noticeConnectFail();
            break;
        case ZJQE_CONN_REFUSED:
            noticeDown();
            retrySleep_(connTimeout);
            break;
        default:
            if (logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG, "%s: call_server() failed: %s", QHB_FNAME, zjq_errmsg());
            return qhbNext::done;
    }
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG1, "%s: callqhb() failed: %M", QHB_FNAME);
    freeCachedMasterName();
    if (!c.waitAgain)
        qhbDropConn(c);
    return qhbNext::newAttempt;
}

// One exchange with the current host; *rc is the result when it is done.
qhbNext qhbExchange(qhbCall &c, int *rc) {
    if (c.port == 0) {
        // No port for the daemon: nothing to connect to.
        zjqerrno = ZJQE_SERVICE;
        *rc = -1;
        return qhbNext::done;
    }
    *rc = callserver(c.host.c_str(), c.port, c.req, c.reqLen, c.replyBody, c.replyHdr, connTimeout,
                     recvTimeout, &c.chan, c.extraFlag, c.extra, c.options);
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG3, "call_server: cc=%d zjqerrno=%d qwzerrno=%d", *rc, zjqerrno,
                   qwzerrno);

    if (*rc >= 0 && c.proxy.inUse && (c.options & CALL_SERVER_PROXY_CODES)) {
        const qhbNext next = qhbProxyAnswer(c);
        if (next != qhbNext::stands)
            return next;
    }
    if (*rc >= 0)
        return qhbNext::done;
    const qhbNext next = qhbFailed(c, *rc);
    if (next == qhbNext::done)
        *rc = -1;
    return next;
}

// callqhb with the request header already decoded (null: it could not be).
int callqhbWithHeader(const ZQVHeader *reqHdr, const char *clusterName, char *req, int reqLen,
                      char **replyBody, ZQVHeader *replyHdr, int *connectedSock, int extraFlag,
                      lenData *extra) {
    qhbCall c;
    c.reqHdr = reqHdr;
    c.clusterName = clusterName;
    c.req = req;
    c.reqLen = reqLen;
    c.replyBody = replyBody != nullptr ? replyBody : &c.scratchBody;
    c.replyHdr = replyHdr;
    c.connectedSock = connectedSock;
    c.extraFlag = extraFlag;
    c.extra = extra;
    c.ntries = getNtries();

    for (;;) {
        ++c.attempt;
        if (!c.waitAgain && qhbStartAttempt(c) < 0)
            return qhbFinish(c, -1);
        c.waitAgain = false;

        int rc = 0;
        qhbNext next;
        do {
            next = qhbExchange(c, &rc);
        } while (next == qhbNext::sameAttempt);
        if (next == qhbNext::done)
            return qhbFinish(c, rc);
    }
}

int callmasterBody(const char *clusterName, char *req, int reqLen, char **replyBody,
                   ZQVHeader *replyHdr, int *connectedSock, int extraFlag, lenData *extra) {
    static const char fname[] = "callmaster";
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG1, "%s: Entering this routine...", fname);
    char *scratchBody = nullptr;
    if (replyBody == nullptr)
        replyBody = &scratchBody;
    ZQVHeader scratchHdr{};
    if (replyHdr == nullptr)
        replyHdr = &scratchHdr;

    // The request header, decoded once for every call below.
    ZQVHeader reqHdrRec{};
    const ZQVHeader *reqHdr = peekReqHeader_(req, reqLen, &reqHdrRec) ? &reqHdrRec : nullptr;
    const int opcode = reqHdr != nullptr ? reqHdr->opcode : replyHdr->opcode;

    if (clusterName == nullptr)
        clusterName = getLargeClusterName();
    if (clusterName == nullptr && opcode == OPCODE_SUBMIT) {
        const char *sub = std::getenv("ZQV_SUBMIT_TO_CLUSTER");
        if (sub != nullptr && isSubmitClusterEnv() == 1)
            clusterName = sub;
    }

    if (clusterName == nullptr && getQdlPort() != 0) {
        int n = ZJQ_NTRIES_UNLIMITED;
        const char *v = std::getenv("QDL_NTRIES");
        if (v != nullptr && isIntStr(v)) {
            const long t = std::strtol(v, nullptr, 10);
            if (t >= 0 && t <= 2147483646)
                n = static_cast<int>(t);
        }
        if (n > 0) {
            for (int i = 1; i <= n; ++i) {
                const int rc = callqdlWithHeader_(reqHdr, req, reqLen, replyBody, replyHdr,
                                                  connectedSock, extraFlag, extra);
                const bool noMaster = rc == 0 && replyHdr->opcode == QDL_NO_MASTER;
                if (rc != -2 && !noMaster)
                    return rc;
                if (i == n)
                    break;
                if (noMaster) {
                    std::fputs("qdealer could not reach the qhubd ... still trying\n", stderr);
                    if (connectedSock != nullptr && *connectedSock >= 0) {
                        closeServerConn(*connectedSock);
                        *connectedSock = -1;
                    }
                    retrySleep_(connTimeout);
                } else if (zjqerrno == ZJQE_CONN_TIMEOUT) {
                    std::fputs("Cannot connect to qdealer. Please wait ...\n", stderr);
                } else if (zjqerrno == ZJQE_CONN_REFUSED) {
                    std::fputs("qdealer is down. Please wait ...\n", stderr);
                    retrySleep_(connTimeout);
                } else if (zjqerrno == ZJQE_QWZ_LIB && qwzerrno == QWZE_TIME_OUT) {
                    std::fputs("qdealer is processing your request. Please wait ...\n", stderr);
                } else if (zjqerrno == ZJQE_QWZ_LIB) {
                    std::fputs("Cannot connect to qdealer. Please wait ...\n", stderr);
                } else {
                    if (logClassOn(LC_TRACE))
                        logMessage(LOG_DEBUG, "%s: callQdl() failed: %s", fname, zjq_errmsg());
                    return -1;
                }
                freeCachedMasterName();
            }
            return -1;
        }
    }

    int budget = getNtries();
    const int step = qhbRetrySleep();
    for (int k = 1;; ++k) {
        const int rc = callqhbWithHeader(reqHdr, clusterName, req, reqLen, replyBody, replyHdr,
                                         connectedSock, extraFlag, extra);
        if (!isRetryableOpcode(opcode))
            return rc;
        const int code = rc >= 0 ? replyHdr->opcode : (zjqerrno & 0xffff);
        if (code != QHB_BUSY_JOB_QUERY && code != QHB_BUSY_QUERY)
            return rc;
        noticeQueryMax();
        if (budget != ZJQ_NTRIES_UNLIMITED)
            --budget;
        if (budget <= 0) {
            std::fputs("\n", stderr);
            return rc;
        }
        // The busy reply is dropped before the request is sent again.
        std::free(*replyBody);
        *replyBody = nullptr;
        if (connectedSock != nullptr) {
            closeServerConn(*connectedSock);
            *connectedSock = -1;
        }
        if (batchParams[BT_ZJQ_QHB_QUERY_RETRY_MSG].value == nullptr)
            std::fprintf(stderr, "retrying in %d second(s).\n", step * k);
        retrySleep_(step * k);
    }
}

}  // namespace

int callqhb(const char *clusterName, char *req, int reqLen, char **replyBody, ZQVHeader *replyHdr,
            int *connectedSock, int extraFlag, lenData *extra) {
    ZQVHeader reqHdr{};
    const bool known = peekReqHeader_(req, reqLen, &reqHdr);
    return callqhbWithHeader(known ? &reqHdr : nullptr, clusterName, req, reqLen, replyBody,
                             replyHdr, connectedSock, extraFlag, extra);
}

int callmaster(const char *clusterName, char *req, int reqLen, char **replyBody,
               ZQVHeader *replyHdr, int *connectedSock, int extraFlag, lenData *extra) {
    static std::uint32_t site;
    return timedCall(0, &site, "callmaster", [&] {
        return callmasterBody(clusterName, req, reqLen, replyBody, replyHdr, connectedSock,
                              extraFlag, extra);
    });
}

char *encodeMasterRequest_(ZQVHeader *hdr, void *body, ZQVBodyFunc bodyFunc, zqvAuth *auth,
                           std::size_t size, int noMemError, int *reqLen) {
    char *buf = static_cast<char *>(std::calloc(1, size));
    if (buf == nullptr) {
        const int saved = errno;
        xdr_freeWith_(xdr_zqvAuth, auth, nullptr);
        errno = saved;
        zjqerrno = noMemError;
        return nullptr;
    }
    XDR xdrs;
    xdrmem_create(&xdrs, buf, static_cast<unsigned>(size), XDR_ENCODE);
    const int encoded = xdr_encodeMsg(&xdrs, body, hdr, bodyFunc, 0, auth);
    *reqLen = static_cast<int>(xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    xdr_freeWith_(xdr_zqvAuth, auth, nullptr);
    if (!encoded) {
        std::free(buf);
        zjqerrno = ZJQE_XDR;
        return nullptr;
    }
    return buf;
}
