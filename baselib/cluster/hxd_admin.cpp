// Set-up and administrative requests to the load-information daemon.
#include "baselib/cluster/hxd_admin.h"

#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "baselib/auth/user_auth.h"
#include "baselib/auth/xident.h"
#include "baselib/cluster/host_records.h"
#include "baselib/cluster/hxd_call.h"
#include "baselib/cluster/hxd_chan.h"
#include "baselib/cluster/hxd_exchange.h"
#include "baselib/cluster/hxd_request.h"
#include "baselib/comm/channel.h"
#include "baselib/comm/host_service.h"
#include "baselib/conf/params.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/hostnames/sock_addr.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/xdr/xdr_blocks.h"
#include "baselib/xdr/xdr_images.h"
#include "winlib/nt_log.h"
#include "winlib/qwz_errno.h"

namespace {

// Fixed connect time-out of the Windows host list, in milliseconds.
constexpr int WIN_HOSTS_CONNECT_MS = 5000;

const char *const windowsTypes[] = {"NTX86", "NTX64", "NTIA64"};

bool present(const char *text) {
    return text != nullptr && *text != '\0';
}

// Replaces the ZAN_HXD_PORT setting with a copy of the port text.
int putPort(const char *port) {
    char *copy = strdup(port);
    if (copy == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    std::free(baseParams[BP_ZAN_HXD_PORT].value);
    baseParams[BP_ZAN_HXD_PORT].value = copy;
    return 0;
}

// Asks host which host is the master (request 26).
int askHostMaster(const char *host, masterIdentityRec *id) {
    return callHxd_(HXD_GET_HOST_MASTER, nullptr, nullptr, id,
                    reinterpret_cast<ZQVBodyFunc>(xdr_masterIdentityRec), host, 0, nullptr);
}

// The common start of the set-up calls: port setting and request 26.
int setupStart(const char *host, const char *port, masterIdentityRec *id) {
    if (putPort(port) < 0)
        return -1;
    return askHostMaster(host, id);
}

// Owned copies of count texts; false (nothing kept) when one is missing or
// memory runs out.
bool copyTexts(int count, char **texts,
               std::vector<std::unique_ptr<char, decltype(&std::free)>> &out) {
    for (int i = 0; i < count; ++i) {
        if (texts[i] == nullptr) {
            qwzerrno = QWZE_BAD_ARGS;
            out.clear();
            return false;
        }
        out.emplace_back(strdup(texts[i]), &std::free);
        if (out.back() == nullptr) {
            qwzerrno = QWZE_MALLOC;
            out.clear();
            return false;
        }
    }
    return true;
}

using textVec = std::vector<std::unique_ptr<char, decltype(&std::free)>>;

// Builds count pairs over the copies (the pairs borrow them).
bool copyPairs(int count, char **names, char **values, textVec &nameCopies, textVec &valueCopies,
               std::vector<strPair> &pairs) {
    if (!copyTexts(count, names, nameCopies) || !copyTexts(count, values, valueCopies))
        return false;
    for (int i = 0; i < count; ++i) pairs.push_back({nameCopies[i].get(), valueCopies[i].get()});
    return true;
}

int sendToMaster(int reqCode, void *body, ZQVBodyFunc proc, const masterIdentityRec &id) {
    ZQVHeader reply{};
    return callHxd_(reqCode, body, proc, nullptr, nullptr, id.hostName, 0, &reply) < 0 ? -1 : 0;
}

}  // namespace

int hxdSetPairs_(const char *host, const char *port, int count, char **names, char **values) {
    if (!present(host) || !present(port) || count <= 0 || names == nullptr || values == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    masterIdentityRec id{};
    if (setupStart(host, port, &id) < 0)
        return -1;
    textVec n, v;
    std::vector<strPair> pairs;
    if (!copyPairs(count, names, values, n, v, pairs))
        return -1;
    strPairList list{count, pairs.data()};
    return sendToMaster(HXD_SETUP_PAIRS, &list, reinterpret_cast<ZQVBodyFunc>(xdr_strPairList), id);
}

int hxdSetNames_(const char *host, const char *port, int count, char **names) {
    if (!present(host) || !present(port) || count <= 0 || names == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    masterIdentityRec id{};
    if (setupStart(host, port, &id) < 0)
        return -1;
    textVec n;
    if (!copyTexts(count, names, n))
        return -1;
    std::vector<char *> texts;
    for (auto &t : n) texts.push_back(t.get());
    strList list{count, texts.data()};
    return sendToMaster(HXD_SETUP_NAMES, &list, reinterpret_cast<ZQVBodyFunc>(xdr_strList), id);
}

int hxdSetNamedPairs_(const char *host, const char *port, const char *name, int count, char **names,
                      char **values) {
    if (!present(host) || !present(port) || !present(name) || count <= 0 || names == nullptr ||
        values == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    masterIdentityRec id{};
    if (setupStart(host, port, &id) < 0)
        return -1;
    std::unique_ptr<char, decltype(&std::free)> nameCopy(strdup(name), &std::free);
    if (nameCopy == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    textVec n, v;
    std::vector<strPair> pairs;
    if (!copyPairs(count, names, values, n, v, pairs))
        return -1;
    namedStrPairList list{nameCopy.get(), count, pairs.data()};
    return sendToMaster(HXD_SETUP_NAMED_PAIRS, &list,
                        reinterpret_cast<ZQVBodyFunc>(xdr_namedStrPairList), id);
}

int hxdSetText_(const char *host, const char *port, const char *text) {
    if (!present(host) || !present(port) || !present(text)) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    masterIdentityRec id{};
    if (setupStart(host, port, &id) < 0)
        return -1;
    std::unique_ptr<char, decltype(&std::free)> copy(strdup(text), &std::free);
    if (copy == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    strArg arg{copy.get()};
    return sendToMaster(HXD_SETUP_TEXT, &arg, reinterpret_cast<ZQVBodyFunc>(xdr_strArg), id);
}

int hxdGetHostText_(const char *host, const char *port, char *buf, int len) {
    if (!present(host) || !present(port) || buf == nullptr || len <= 0) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    if (putPort(port) < 0)
        return -1;
    // The new port applies at once, not only at the next initialisation.
    if (initHxdPort_() < 0)
        return -1;
    masterIdentityRec id{};
    if (askHostMaster(host, &id) < 0)
        return -1;
    // The text must fit with its terminator.
    buf[0] = '\0';
    stringBuf sb{buf, len - 1};
    auto proc = reinterpret_cast<ZQVBodyFunc>(
        +[](XDR *x, stringBuf *s, ZQVHeader *) { return xdr_stringBuf(x, s); });
    return callHxd_(HXD_HOST_TEXT, nullptr, nullptr, &sb, proc, host, 0, nullptr) < 0 ? -1 : 0;
}

int hxdListWindowsHosts_(const char *host, const char *port, char *buf, int len) {
    if (!present(host) || !present(port) || buf == nullptr || len <= 0) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    if (putPort(port) < 0)
        return -1;
    masterIdentityRec *id = hxdMasterIdentityRec_();
    if (askHostMaster(host, id) < 0)
        return -1;

    // Move the master and stream slots to the master that host named.
    addrinfo *ai = ns_getAddrinfoByName_(id->hostName);
    if (ai == nullptr || ai->ai_addr == nullptr) {
        if (ai != nullptr)
            ns_freeAddrinfo_(ai);
        qwzerrno = QWZE_BAD_HOST;
        return -1;
    }
    sockaddr_storage addr{};
    std::memcpy(&addr, ai->ai_addr, ai->ai_addrlen < sizeof addr ? ai->ai_addrlen : sizeof addr);
    ns_freeAddrinfo_(ai);
    auto *master = reinterpret_cast<sockaddr *>(&hxdSlots_[HXD_SLOT_MASTER].addr);
    auto *stream = reinterpret_cast<sockaddr *>(&hxdSlots_[HXD_SLOT_TCP].addr);
    if (compareSockAddr_(reinterpret_cast<sockaddr *>(&addr), master) != 0) {
        closeHxdChan_(HXD_SLOT_MASTER);
        closeHxdChan_(HXD_SLOT_TCP);
    }
    int masterPort = getSockAddrPort_(master);
    hxdSlots_[HXD_SLOT_MASTER].addr = addr;
    if (masterPort >= 0)
        setSockAddrPort_(master, masterPort);
    hxdSlots_[HXD_SLOT_TCP].addr = addr;
    setSockAddrPort_(stream, id->portno);

    // The stream from a privileged source port, then request 24 over it.
    closeHxdChan_(HXD_SLOT_TCP);
    int chan = chanClientSocketExt_(addr.ss_family, SOCK_STREAM, 0, CHAN_OPT_PRIVPORT);
    if (chan < 0 || chanConnectExt_(chan, stream, WIN_HOSTS_CONNECT_MS, 0) < 0) {
        if (chan >= 0)
            chanClose_(chan);
        setSockAddrType_(stream, SOCKADDR_ANY);
        setSockAddrPort_(stream, 0);
        return -1;
    }
    hxdSlots_[HXD_SLOT_TCP].chan = chan;

    auto names = std::make_unique<infoNameTable>();
    hostInfoReply reply{};
    reply.nameTable = names.get();
    if (callHxd_(HXD_WIN_HOSTS, nullptr, nullptr, &reply,
                 reinterpret_cast<ZQVBodyFunc>(xdr_hostInfoReply), nullptr, HXD_OPT_TCP,
                 nullptr) < 0)
        return -1;

    buf[0] = '\0';
    size_t used = 0;
    for (int i = 0; i < reply.nHost; ++i) {
        const shortHInfo &h = reply.hostMatrix[i];
        int t = h.hostType;
        if (t < 0 || t >= names->typeCount || t >= INFO_MAX_TYPES ||
            names->typeNameList[t] == nullptr)
            continue;
        bool windows = false;
        for (const char *w : windowsTypes)
            windows = windows || std::strcmp(names->typeNameList[t], w) == 0;
        if (!windows)
            continue;
        size_t n = std::strlen(h.hostName);
        // Room is asked for a separating blank even before the first name.
        if (used + 1 + n + 1 > static_cast<size_t>(len))
            return -1;
        if (used > 0)
            buf[used++] = ' ';
        std::memcpy(buf + used, h.hostName, n);
        used += n;
        buf[used] = '\0';
    }
    return 0;
}

int hxdGetIntLists_(int value, intListReply *reply) {
    if (reply == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    const char *self = getMyOfficialHostName_();
    if (self == nullptr)
        return -1;
    std::string host = self;
    intArg arg{value};
    if (callHxd_(HXD_INT_LISTS, &arg, reinterpret_cast<ZQVBodyFunc>(xdr_intArg), reply,
                 reinterpret_cast<ZQVBodyFunc>(xdr_intListEntries), host.c_str(), 0, nullptr) < 0)
        return -1;
    return reply->count;
}

clsDockerImgs *qwz_getDockerImgs(const char *host) {
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG3, "%s: Entering this routine...", "qwz_getDockerImgs");
    auto *rec = static_cast<clsDockerImgs *>(std::calloc(1, sizeof(clsDockerImgs)));
    if (rec == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    if (callHxd_(HXD_CONTAINER_IMAGES, nullptr, nullptr, rec,
                 reinterpret_cast<ZQVBodyFunc>(xdr_clsDockerImgs), host, HXD_OPT_TCP,
                 nullptr) < 0) {
        XDR fx{};
        fx.x_op = XDR_FREE;
        ZQVHeader h{};
        xdr_clsDockerImgs(&fx, rec, &h);
        std::free(rec);
        return nullptr;
    }
    return rec;
}

bool_t xdr_authStrPairList(XDR *xdrs, codedStrPairList *list, ZQVHeader *hdr) {
    if (xdrs == nullptr || list == nullptr || hdr == nullptr)
        return FALSE;
    const char *self = qwz_getmyhostname2();
    if (self == nullptr)
        return FALSE;
    zqvAuth auth{};
    if (xdrs->x_op == XDR_ENCODE) {
        xidentEnv env{};
        env.client = "user";
        env.server = "hxd";
        if (getAuth(&auth, self, &env) < 0)
            return FALSE;
    }
    bool_t ok = xdrs->x_op == XDR_FREE ? TRUE : xdr_zqvAuth(xdrs, &auth, hdr);
    XDR fx{};
    fx.x_op = XDR_FREE;
    xdr_zqvAuth(&fx, &auth, hdr);
    if (!ok)
        return FALSE;
    return xdr_codedStrPairList(xdrs, list, hdr);
}
