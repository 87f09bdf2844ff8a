// Daemon ports, proxy hosts, retry settings, the master host name with its
// plug-in, the CPU-factor wait, and the job broker, global policy daemon and
// per-host daemon calls.
#include "batchlib/transport/daemon_ports.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/cluster/cluster_info.h"
#include "baselib/cluster/dyn_lib.h"
#include "baselib/cluster/host_info.h"
#include "baselib/cluster/load_query.h"
#include "baselib/conf/conf_line.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/units.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/errors.h"
#include "batchlib/transport/init.h"
#include "batchlib/transport/master_call.h"
#include "winlib/qwz_errno.h"

namespace {

constexpr int ZJQE_QRD_CLUSTER = 607;  // global policy daemon cluster unset, unknown or not ready

// Process-wide caches, ports in network order.
std::uint16_t qhbPort_ = 0;
std::uint16_t queryPort_ = 0;
std::uint16_t qrdPort_ = 0;
std::uint16_t qdlPort_ = 0;
std::uint16_t proxyPort_ = 0;
bool ntriesRead_ = false;
int ntries_ = ZJQ_NTRIES_UNLIMITED;

// The master name cache and the plug-in state.
bool cacheMasterName_ = false;
char *cachedMasterName_ = nullptr;
bool pluginEnabled_ = true;
bool pluginLoaded_ = false;
void *pluginHandle_ = nullptr;
using masterNameFn = char *(*)();
masterNameFn pluginEntry_ = nullptr;

const char *param(int row) {
    return batchParams[row].value;
}
bool hasValue(int row) {
    return param(row) != nullptr && param(row)[0] != '\0';
}
bool isYes(int row) {
    return param(row) != nullptr && strcasecmp(param(row), "y") == 0;
}
// The value of a whole decimal setting, or false.
bool wholeNumber(int row, int *value) {
    const char *v = param(row);
    if (v == nullptr || !isIntStr(v))
        return false;
    *value = static_cast<int>(std::strtol(v, nullptr, 10));
    return true;
}
std::uint16_t netPort(int value) {
    return htons(static_cast<std::uint16_t>(value & 0xffff));
}
std::uint16_t servicePort(const char *name) {
    const servent *se = getservbyname(name, "tcp");
    return se != nullptr ? static_cast<std::uint16_t>(se->s_port) : 0;
}
// The load-information daemon is silent (time-out, down, master unknown).
bool hxdSilent(int code) {
    return code == QWZE_TIME_OUT || code == QWZE_HXD_DOWN || code == QWZE_MASTR_UNKNW;
}

}  // namespace

std::uint16_t getQhbPort() {
    if (qhbPort_ != 0)
        return qhbPort_;
    int v = 0;
    if (wholeNumber(BT_ZJQ_QHB_PORT, &v)) {
        qhbPort_ = (v & 0xffff) != 0 ? netPort(v) : 0;
    } else if (hasValue(BT_ZJQ_DEBUG)) {
        qhbPort_ = netPort(QHB_DEBUG_PORT);
    } else {
        qhbPort_ = servicePort("qhubd");
    }
    if (qhbPort_ == 0)
        zjqerrno = ZJQE_SERVICE;
    return qhbPort_;
}

std::uint16_t getQueryPort() {
    if (queryPort_ != 0)
        return queryPort_;
    int v = 0;
    if (wholeNumber(BT_ZJQ_QUERY_PORT, &v) && v > 0)
        queryPort_ = netPort(v);
    else
        queryPort_ = getQhbPort();
    return queryPort_;
}

int queryEnhEnabled() {
    int v = 0;
    if (!wholeNumber(BT_ZJQ_QUERY_PORT, &v) || v <= 0)
        return 0;
    return isYes(BT_ZJQ_QUERY_PORT_ENH) || isYes(BT_ZJQ_QUERY_ENH) ? 1 : 0;
}

std::uint16_t getQndPort() {
    int v = 0;
    std::uint16_t port = 0;
    if (wholeNumber(BT_ZJQ_QND_PORT, &v))
        port = v > 0 ? netPort(v) : 0;
    else
        port = servicePort("qnoded");
    if (port == 0)
        zjqerrno = ZJQE_SERVICE;
    return port;
}

std::uint16_t getQrdPort() {
    if (qrdPort_ != 0)
        return qrdPort_;
    int v = 0;
    if (!wholeNumber(BT_ZJQ_QRD_PORT, &v))
        return 0;
    if ((v & 0xffff) == 0) {
        zjqerrno = ZJQE_SERVICE;
        return 0;
    }
    qrdPort_ = netPort(v);
    return qrdPort_;
}

std::uint16_t getQdlPort() {
    if (qdlPort_ != 0)
        return qdlPort_;
    int v = 0;
    if (wholeNumber(BT_ZJQ_QDEALER_PORT, &v) && v > 0)
        qdlPort_ = netPort(v);
    return qdlPort_;
}

const char *getQdlHost() {
    const char *host = param(BT_ZJQ_QDEALER_HOST);
    if (host == nullptr || std::strcmp(host, "ZJQ_MASTER") == 0)
        return getMasterName();
    return host;
}

std::uint16_t getProxyPort() {
    if (proxyPort_ != 0)
        return proxyPort_;
    int v = 0;
    if (wholeNumber(BT_ZQV_PROXY_PORT, &v) && v > 0)
        proxyPort_ = netPort(v);
    return proxyPort_;
}

proxyHostEnt **getProxyHosts(int *count) {
    *count = 0;
    if (!hasValue(BT_ZQV_PROXY_HOSTS))
        return nullptr;
    int nHosts = 0;
    hostLoadEnt *load = qwz_loadquery(nullptr, &nHosts, 0x820, nullptr);
    if (load == nullptr || nHosts <= 0)
        return nullptr;

    std::vector<std::string> words;
    std::string text = param(BT_ZQV_PROXY_HOSTS);
    char *cursor = text.data();
    for (char *w = getNextWord(&cursor); w != nullptr; w = getNextWord(&cursor))
        words.emplace_back(w);

    std::vector<proxyHostEnt *> found;
    bool failed = false;
    for (const std::string &word : words) {
        for (int i = 0; i < nHosts && !failed; ++i) {
            const hostLoadEnt &h = load[i];
            if (h.status != nullptr && (h.status[0] & 0x10000) != 0)
                continue;  // a host the daemon reports unusable
            if (!equalHostName_(word.c_str(), h.hostName))
                continue;
            bool dup = false;
            for (const proxyHostEnt *e : found)
                dup = dup || equalHostName_(e->hostName, word.c_str());
            if (dup)
                continue;
            auto *ent = static_cast<proxyHostEnt *>(std::calloc(1, sizeof(proxyHostEnt)));
            char *name = strdup(word.c_str());
            if (ent == nullptr || name == nullptr) {
                std::free(ent);
                std::free(name);
                failed = true;
                break;
            }
            ent->hostName = name;
            ent->fail = 0;
            found.push_back(ent);
        }
    }
    if (found.empty() || failed) {
        for (proxyHostEnt *e : found) {
            std::free(e->hostName);
            std::free(e);
        }
        if (failed)
            zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    auto **arr = static_cast<proxyHostEnt **>(std::calloc(found.size(), sizeof(proxyHostEnt *)));
    if (arr == nullptr) {
        for (proxyHostEnt *e : found) {
            std::free(e->hostName);
            std::free(e);
        }
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    for (std::size_t i = 0; i < found.size(); ++i) arr[i] = found[i];
    *count = static_cast<int>(found.size());
    return arr;
}

void freeProxyHosts(proxyHostEnt **hosts, int count) {
    if (hosts == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        if (hosts[i] != nullptr) {
            std::free(hosts[i]->hostName);
            std::free(hosts[i]);
        }
    }
    std::free(hosts);
}

int qhbCallOptions(int opcode) {
    if (hasValue(BT_ZQV_QKW) || opcode == 96)
        return CALL_SERVER_NO_HANDSHAKE;
    if (opcode == 1 && !isYes(BT_ZJQ_ENABLE_SUB_HANDSHAKE))
        return CALL_SERVER_NO_HANDSHAKE;
    return 0;
}

int qhbRetrySleep() {
    const char *v = param(BT_ZJQ_QUERY_RETRY_INTERVAL_STEP);
    if (v == nullptr)
        return QHB_RETRY_STEP_DEFAULT;
    if (isIntStr(v)) {
        const long n = std::strtol(v, nullptr, 10);
        if (n > 0)
            return static_cast<int>(n);
    }
    logMessage(LOG_WARNING,
               "%s: ZJQ_QUERY_RETRY_INTERVAL_STEP value <%s> must be a positive integer. Setting "
               "to default value of %d seconds.",
               "qhbRetrySleep", v, QHB_RETRY_STEP_DEFAULT);
    return QHB_RETRY_STEP_DEFAULT;
}

int getNtries() {
    if (!ntriesRead_) {
        ntriesRead_ = true;
        const char *v = std::getenv("ZJQ_NTRIES");
        ntries_ = v != nullptr ? std::atoi(v) : ZJQ_NTRIES_UNLIMITED;
        // A count of 0 or less could never be used up: it means no limit.
        if (ntries_ <= 0)
            ntries_ = ZJQ_NTRIES_UNLIMITED;
    }
    return ntries_;
}

int isApiVerbose() {
    const char *v = param(BT_ZJQ_API_VERBOSE);
    return v != nullptr && strcasecmp(v, "n") == 0 ? 0 : 1;
}

namespace {

// The name from the plug-in library in ZQV_LIBDIR, or null.  The library is
// loaded once, through the platform's ownership check.
const char *pluginMasterName() {
    if (!pluginEnabled_)
        return nullptr;
    if (!pluginLoaded_ && hasValue(BT_ZQV_LIBDIR)) {
        char path[4096];
        std::snprintf(path, sizeof path, "%s/%s", param(BT_ZQV_LIBDIR), MASTER_NAME_LIB);
        pluginHandle_ = openDynLib_(path);
        if (pluginHandle_ == nullptr) {
            pluginEnabled_ = false;
            if (logClassOn(LC_COMM))
                logMessage(LOG_DEBUG1, "%s: No %s found, default to master hxd host.",
                           "getMasterName", path);
            return nullptr;
        }
        pluginEntry_ = reinterpret_cast<masterNameFn>(getDynSym_(pluginHandle_, MASTER_NAME_SYM));
        pluginLoaded_ = true;
        if (logClassOn(LC_COMM))
            logMessage(LOG_DEBUG1, "%s: Lib %s found", "getMasterName", path);
    }
    return pluginEntry_ != nullptr ? pluginEntry_() : nullptr;
}

const char *keep(const char *name) {
    if (!cacheMasterName_ || name == nullptr)
        return name;
    char *copy = strdup(name);
    if (copy == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    std::free(cachedMasterName_);
    cachedMasterName_ = copy;
    return cachedMasterName_;
}

}  // namespace

const char *getMasterName() {
    if (cachedMasterName_ != nullptr)
        return cachedMasterName_;
    const char *name = pluginMasterName();
    if (name != nullptr)
        return keep(name);

    const int tries = getNtries();
    for (int i = 1;; ++i) {
        name = qwz_getmastername();
        if (name != nullptr)
            break;
        if (i >= tries || !hxdSilent(qwzerrno)) {
            zjqerrno = ZJQE_QWZ_LIB;
            return nullptr;
        }
        if (isApiVerbose() == 1)
            std::fprintf(stderr, "ZQV daemon (HXD) not responding ... still trying\n");
        retrySleep_(connTimeout);
    }
    // A failed look-up is never cached: the next call asks again.
    return keep(name);
}

const char *getMasterNameCached() {
    cacheMasterName_ = true;
    return getMasterName();
}

void freeCachedMasterName() {
    std::free(cachedMasterName_);
    cachedMasterName_ = nullptr;
}

float *getCpuFactorWait(const char *name, int kind) {
    for (int i = 1;; ++i) {
        float *f = kind == 1 ? qwz_gethostcpufactor(name) : qwz_getmodelcpufactor(name);
        if (f != nullptr)
            return f;
        if (!hxdSilent(qwzerrno) || i >= CPU_FACTOR_WAIT_TRIES) {
            zjqerrno = ZJQE_QWZ_LIB;
            return nullptr;
        }
        std::fprintf(stderr, "ZQV daemon (HXD) not responding ... still trying\n");
        retrySleep_(connTimeout);
    }
}

int callqdl(char *req, int reqLen, char **replyBody, ZQVHeader *replyHdr, int *connectedSock,
            int extraFlag, lenData *extra) {
    ZQVHeader reqHdr{};
    const bool known = peekReqHeader_(req, reqLen, &reqHdr);
    return callqdlWithHeader_(known ? &reqHdr : nullptr, req, reqLen, replyBody, replyHdr,
                              connectedSock, extraFlag, extra);
}

int callqdlWithHeader_(const ZQVHeader *reqHdr, char *req, int reqLen, char **replyBody,
                       ZQVHeader *replyHdr, int *connectedSock, int extraFlag, lenData *extra) {
    static const char fname[] = "callqdl";
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG1, "%s: Entering this routine...", fname);
    const char *host = getQdlHost();
    if (host == nullptr) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG1, "%s: getQdlHost() failed", fname);
        return -1;
    }
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG1, "%s: qdlHost=%s", fname, host);
    const std::uint16_t port = getQdlPort();
    if (port == 0) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG1, "%s: getQdlPort() failed", fname);
        return -1;
    }
    if (reqHdr == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fname, "xdr_ZQVHeader");
        return -1;
    }
    const int options = qhbCallOptions(reqHdr->opcode);
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG1, "%s: qdlPort=%d", fname, ntohs(port));
    const int rc = callserver(host, port, req, reqLen, replyBody, replyHdr, connTimeout,
                              recvTimeout, connectedSock, extraFlag, extra, options);
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG3, "%s: rc=%d zjqerrno=%d qwzerrno=%d", fname, rc, zjqerrno, qwzerrno);
    return rc;
}

int callqrd(char *req, int reqLen, char **replyBody, ZQVHeader *replyHdr, int *connectedSock,
            int extraFlag, lenData *extra) {
    static const char fname[] = "callqrd";
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG1, "%s: Entering this routine...", fname);
    const char *cluster = param(BT_ZJQ_QRD_CLUSTER);
    if (cluster == nullptr) {
        zjqerrno = ZJQE_QRD_CLUSTER;
        return -1;
    }
    char *names[1] = {const_cast<char *>(cluster)};
    int count = 0;
    clusterInfoRec *info = qwz_clusterinfo(nullptr, &count, names, 1, 0);
    if (info == nullptr || count < 1) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG1, "%s: qwz_clusterinfo() failed", fname);
        zjqerrno =
            qwzerrno == QWZE_BAD_CLUSTER || info != nullptr ? ZJQE_QRD_CLUSTER : ZJQE_QWZ_LIB;
        return -1;
    }
    if ((info[0].status & 0x1) == 0) {
        zjqerrno = ZJQE_QRD_CLUSTER;
        return -1;
    }
    const std::string host = info[0].masterHost;

    ZQVHeader reqHdr{};
    const bool known = peekReqHeader_(req, reqLen, &reqHdr);
    int rc = -1;
    const int tries = getNtries();
    for (int i = 0; i < tries; ++i) {
        if (!known) {
            logMessage(LOG_ERR, "%s: %s() failed.", fname, "xdr_ZQVHeader");
            break;
        }
        const std::uint16_t port = getQrdPort();
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG1, "%s: qrdPort=%d", fname, ntohs(port));
        rc = callserver(host.c_str(), port, req, reqLen, replyBody, replyHdr, connTimeout,
                        recvTimeout, connectedSock, extraFlag, extra, 0);
        logMessage(LOG_DEBUG3, "call_server: cc=%d zjqerrno=%d qwzerrno=%d", rc, zjqerrno,
                   qwzerrno);
        if (rc != -2)
            break;
        if (zjqerrno == ZJQE_QWZ_LIB) {
            std::fputs(qwzerrno == QWZE_TIME_OUT
                           ? "QRD is processing your request. Please wait ...\n"
                           : "QRD is down. Please wait...\n",
                       stderr);
        } else if (zjqerrno == ZJQE_CONN_TIMEOUT) {
            std::fputs("Cannot connect to QRD. Please wait ...\n", stderr);
        } else if (zjqerrno == ZJQE_CONN_REFUSED) {
            std::fputs("QRD is down. Please wait...\n", stderr);
            retrySleep_(connTimeout);
        } else {
            if (logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG1, "%s: call_server() failed: %s\n", fname, zjq_errmsg());
            break;
        }
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG1, "%s: call_server() failed: %M\n", fname);
    }
    return rc;
}

int cmdCallQND_(const char *host, char *req, int reqLen, char **replyBody, ZQVHeader *replyHdr,
                int *connectedSock) {
    static const char fname[] = "cmdCallQND_";
    if (logClassOn(LC_COMM))
        logMessage(LOG_DEBUG, "%s: Entering this routine... host=<%s>", fname,
                   host != nullptr ? host : "");
    const std::uint16_t port = getQndPort();
    if (logClassOn(LC_COMM))
        logMessage(LOG_DEBUG, "%s: qnd_port=%d", fname, ntohs(port));
    const int rc = callserver(host, port, req, reqLen, replyBody, replyHdr, connTimeout,
                              recvTimeout != 0 ? recvTimeout : 100, connectedSock, 0, nullptr,
                              CALL_SERVER_NO_HANDSHAKE);
    if (rc < 0) {
        if (logClassOn(LC_COMM))
            logMessage(LOG_DEBUG, "%s: cc=%d zjqerrno=%d qwzerrno=%d", fname, rc, zjqerrno,
                       qwzerrno);
        return -1;
    }
    return rc;
}

void resetDaemonPorts_() {
    qhbPort_ = queryPort_ = qrdPort_ = qdlPort_ = proxyPort_ = 0;
    ntriesRead_ = false;
    ntries_ = ZJQ_NTRIES_UNLIMITED;
    freeCachedMasterName();
    cacheMasterName_ = false;
    if (pluginHandle_ != nullptr)
        closeDynLib_(pluginHandle_);
    pluginHandle_ = nullptr;
    pluginEntry_ = nullptr;
    pluginLoaded_ = false;
    pluginEnabled_ = true;
}
