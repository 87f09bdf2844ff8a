// The host and remote-cluster information queries: request building, the
// exchange with the master and the library-owned replies.
#include "batchlib/client/host_info_query.h"

#include <rpc/xdr.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "baselib/cluster/cluster_info.h"
#include "baselib/cluster/host_list.h"
#include "baselib/cluster/xtree_xdr.h"
#include "baselib/conf/conf_line.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/log.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/cluster_jobgroup_req_xdr.h"
#include "batchlib/codec/info_req_xdr.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/errors.h"
#include "batchlib/transport/master_call.h"
#include "batchlib/transport/request_auth.h"
#include "winlib/qwz_errno.h"

namespace {

constexpr int HOST_INFO_REQ = 5;
constexpr int RMB_CLU_INFO_REQ = 24;
constexpr int HOST_QUERY_GROUPED = 0x8;          // never passed on by zjq_hostinfo
constexpr int HOST_AUTH_NOT_INTERACTIVE = 0x10;  // option bit of the authentication record
constexpr int REPLY_NO_GROUP_MEMBER = 251;

// The request and reply buffers are released with free, so a plain unique_ptr, which uses delete,
// would not match them.
struct hostFreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
using hostBuf = std::unique_ptr<char, hostFreeDeleter>;

// The decoded reply lives here between calls: the array zjq_hostinfo returns is this one's, so the
// next host query invalidates it, and two host queries must not overlap.
hostInfoEntReply gHostReply;
// Its names member points into gHostNamePtrs, whose elements point into the strings of gHostNames;
// the three are rebuilt together for each request.
infoReq gHostReq;
std::vector<std::string> gHostNames;  // the names the last request sent
std::vector<char *> gHostNamePtrs;
rmbCluInfoReply gCluReply;
rmbCluInfoReplyExt gCluReplyExt;

// Gives the typed encoder the untyped signature exchange expects; the cast holds only if the body
// passed along with it is an infoReq.
bool_t hostInfoReqBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_infoReq(xdrs, static_cast<infoReq *>(body), hdr);
}

bool_t rmbCluReqBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_rmbCluInfoReq(xdrs, static_cast<rmbCluInfoReq *>(body), hdr);
}

// Fails with zjqerrno 23 after printing name, the count -1.
void badHostName(const char *name, int *numHosts) {
    // The error number is set before the print call, so that the message is printed with this
    // error current.
    zjqerrno = ZJQE_BAD_HOST;
    zjq_printerr(name);
    if (numHosts != nullptr)
        *numHosts = -1;
}

// True when a condensed argument holds more than one word.
bool severalWords(const char *name) {
    // The word scanner moves a cursor through writable text, so it works on a copy and the
    // caller's name stays as it was.
    std::string copy(name);
    char *cursor = copy.data();
    return getNextWordBracket(&cursor) != nullptr && getNextWordBracket(&cursor) != nullptr;
}

void freeNames(char **names, int count) {
    for (int i = 0; names != nullptr && i < count; i++) std::free(names[i]);
    std::free(names);
}

// Encodes header and body, calls the master, and returns the reply body
// with its length (-1 after a failure, zjqerrno set).
int exchange(int opcode, void *body, ZQVBodyFunc bodyFunc, int bodySize, bool notInteractive,
             const char *cluster, ZQVHeader *reply, hostBuf *replyBody) {
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    zqvAuth auth{};
    if (authForQuery_(&auth) < 0)
        return -1;
    // Must come before the encoding below, which writes the authentication record into the
    // request.
    if (notInteractive)
        auth.options |= HOST_AUTH_NOT_INTERACTIVE;
    // Room for the encoded request: authentication record, header and the caller's bodySize, which
    // therefore has to cover the encoded body.
    const int size = xdrsize_zqvAuth(&auth) + getHdrSize_() + bodySize;
    hdr.opcode = static_cast<std::int16_t>(opcode);
    int reqLen = 0;
    hostBuf req(encodeMasterRequest_(&hdr, body, bodyFunc, &auth, static_cast<std::size_t>(size),
                                     ZJQE_NO_MEM, &reqLen));
    if (req == nullptr)
        return -1;
    char *raw = nullptr;
    *reply = ZQVHeader{};
    // The reply header starts with the request's opcode; after the call the callers read the same
    // field as the master's result code.
    reply->opcode = static_cast<std::int16_t>(opcode);
    const int len = callmaster(cluster, req.get(), reqLen, &raw, reply, nullptr, 0, nullptr);
    // Ownership is taken before anyone looks at len, so a buffer stored by a failed call is
    // released as well.
    replyBody->reset(raw);
    return len;
}

// The index of the offending name that a reply of code 23 or 251 carries
// first; -1 when the body holds none.
int offendingIndex(char *body, int len) {
    int index = -1;
    // An XDR integer takes four bytes, so a shorter body cannot hold an index.
    if (body == nullptr || len < 4)
        return -1;
    XDR in;
    xdrmem_create(&in, body, static_cast<unsigned>(len), XDR_DECODE);
    if (!xdr_int(&in, &index))
        index = -1;
    xdr_destroy(&in);
    return index;
}

}  // namespace

// Releases only the text figure, network entries, affinity text and topology of an entry in the
// library's reply. The host name and the per-index arrays are not touched, because the codec keeps
// those arrays as slices of shared blocks.
void freeHostInfoEntExtras(hostInfoEnt *ent) {
    if (ent == nullptr)
        return;
    std::free(ent->textFigure);
    ent->textFigure = nullptr;
    // The network entries' names go through the entry codec's release until
    // the configuration reader's freeNetworkInfo is built.
    for (int i = 0; ent->networkInfoArray != nullptr && i < ent->numNetwork; i++)
        xdr_freeWith_(xdr_networkInfo, &ent->networkInfoArray[i], nullptr);
    std::free(ent->networkInfoArray);
    ent->networkInfoArray = nullptr;
    ent->numNetwork = 0;
    std::free(ent->affinity);
    ent->affinity = nullptr;
    xtreeFree_(ent->topology);
    ent->topology = nullptr;
}

// Expands the names, drops the previous reply, sends either the names or a cluster to ask, and
// decodes into gHostReply. The caller frees the returned holder but not the array in it. On null,
// *numHosts is -1 for a name that was refused or could not be expanded, the index of a null or
// overlong name, and otherwise mostly 0.
hostInfoHolder *getHostInfoCore(char **hosts, int *numHosts, char *resReq, int options) {
    // Condensed names: one word each, then expanded.
    char **expanded = nullptr;
    int expandedCount = 0;
    // Holds the addresses of the two variables, so at any return it frees the list as it stands
    // then. This is possible because the names sent are copied into gHostNames.
    struct expandedRelease {
        char ***names;
        int *count;
        ~expandedRelease() { freeNames(*names, *count); }
    } releaseExpanded{&expanded, &expandedCount};
    if (hosts != nullptr && numHosts != nullptr && *numHosts > 0) {
        for (int i = 0; i < *numHosts; i++) {
            if (hosts[i] != nullptr && std::strchr(hosts[i], '[') != nullptr &&
                severalWords(hosts[i])) {
                badHostName(hosts[i], numHosts);
                return nullptr;
            }
        }
        int failed = -1, error = 0;
        expandedCount = expandHostlist(hosts, *numHosts, &expanded, &failed, &error);
        if (expandedCount < 0) {
            expandedCount = 0;
            // The expansion's own error is current only while the message is printed; the caller
            // then finds the general bad-host number.
            zjqerrno = error;
            zjq_printerr(failed >= 0 && failed < *numHosts ? hosts[failed] : nullptr);
            zjqerrno = ZJQE_BAD_HOST;
            *numHosts = -1;
            return nullptr;
        }
        hosts = expanded;
        *numHosts = expandedCount;
    }
    // A null numHosts becomes -1 and is refused below as a bad argument. A count of 1 without a
    // host list passes and means the local host.
    int count = numHosts != nullptr ? *numHosts : -1;
    if (numHosts != nullptr)
        *numHosts = 0;
    if (count < 0 || (count > 1 && hosts == nullptr)) {
        zjqerrno = ZJQE_BAD_ARG;
        return nullptr;
    }

    // From here on the array returned by the previous query is no longer usable; the argument
    // failures above leave it intact. The zero count keeps a later call from walking the old
    // entries if this one fails before decoding.
    for (int i = 0; gHostReply.hosts != nullptr && i < gHostReply.numHosts; i++)
        freeHostInfoEntExtras(&gHostReply.hosts[i]);
    gHostReply.numHosts = 0;
    gHostNames.clear();
    gHostNamePtrs.clear();

    const char *cluster = nullptr;
    if (count > 0 && hosts != nullptr) {
        // The first name that is a known cluster redirects the whole query to it, and no host
        // names are sent: for hostA and clusterB, with clusterB known, cluster is clusterB and
        // numNames is 0.
        for (int i = 0; i < count && cluster == nullptr; i++)
            if (hosts[i] != nullptr && qwz_isknowncluster(hosts[i]) == 1)
                cluster = hosts[i];
        if (cluster == nullptr) {
            for (int i = 0; i < count; i++) {
                if (hosts[i] == nullptr || std::strlen(hosts[i]) > HOST_QUERY_NAME_MAX) {
                    zjqerrno = ZJQE_BAD_HOST;
                    // Reports the position in the expanded list: if the third name is too long,
                    // *numHosts is 2.
                    if (numHosts != nullptr)
                        *numHosts = i;
                    return nullptr;
                }
                gHostNames.emplace_back(hosts[i]);
            }
        }
    } else if (count == 1) {
        const char *me = qwz_getmyhostname2();
        gHostNames.emplace_back(me != nullptr ? me : "");
    }
    std::string clusterName = cluster != nullptr ? cluster : "";
    gHostReq = infoReq{};
    gHostReq.options = options;
    // Counted before the local name or the empty string below is added, so those travel in the
    // list without being counted.
    gHostReq.numNames = static_cast<int>(gHostNames.size());
    // A resource requirement without hosts sends the local host name as names[0] with numNames
    // still 0; the option bit tells that it is there.
    if (count == 0 && resReq != nullptr) {
        const char *me = qwz_getmyhostname2();
        gHostNames.emplace_back(me != nullptr ? me : "");
        gHostReq.options |= HOST_QUERY_LOCAL_NAME;
    }
    if (gHostNames.empty())
        gHostNames.emplace_back("");
    int namesSize = 0;
    // Pointers are taken only when the list is complete, since adding a string could move the
    // others and leave earlier pointers dangling.
    for (std::string &n : gHostNames) {
        gHostNamePtrs.push_back(n.data());
        namesSize += 65;
    }
    gHostReq.names = gHostNamePtrs.data();
    char empty[] = "";
    gHostReq.resReq = resReq != nullptr ? resReq : empty;
    if (resReq != nullptr)
        gHostReq.options |= HOST_QUERY_RES_REQ;
    // Each listed name counts 65 bytes, including one that numNames leaves out: three names and a
    // 20-character requirement give 20 + 195 + 124 = 339.
    const int bodySize =
        (resReq != nullptr ? static_cast<int>(std::strlen(resReq)) : 0) + namesSize + 124;

    ZQVHeader reply{};
    hostBuf body;
    const int len = exchange(HOST_INFO_REQ, &gHostReq, hostInfoReqBody, bodySize,
                             (options & HOST_QUERY_NOT_INTERACTIVE) != 0,
                             cluster != nullptr ? clusterName.c_str() : nullptr, &reply, &body);
    // The request is static, but resReq points at the caller's text or the local empty buffer, so
    // the pointer is dropped before either can go away.
    gHostReq.resReq = nullptr;
    if (len < 0)
        return nullptr;
    zjqerrno = reply.opcode;
    if (zjqerrno == ZJQE_BAD_HOST || zjqerrno == REPLY_NO_GROUP_MEMBER) {
        // The index comes from the master: a name is printed only when it
        // is one of those sent.
        const int index = offendingIndex(body.get(), len);
        // The bound is numNames, not the list's size, so an added local or empty name is never
        // taken for the offending one. With two names sent, index 2 prints no name.
        const int sent = gHostReq.numNames;
        zjq_printerr(index >= 0 && index < sent
                         ? gHostNames[static_cast<std::size_t>(index)].c_str()
                         : nullptr);
        if (numHosts != nullptr)
            *numHosts = -1;
        return nullptr;
    }
    if (zjqerrno != ZJQE_NO_ERROR)
        return nullptr;
    XDR in;
    xdrmem_create(&in, body.get(), static_cast<unsigned>(len), XDR_DECODE);
    const bool_t ok = xdr_hostInfoEntReply(&in, &gHostReply, &reply);
    xdr_destroy(&in);
    if (!ok) {
        // After a failed decode the entries may be half filled; the zero count keeps the next
        // query from releasing them one by one.
        gHostReply.numHosts = 0;
        zjqerrno = ZJQE_XDR;
        return nullptr;
    }
    if (numHosts != nullptr)
        *numHosts = gHostReply.numHosts;
    // An empty answer also returns null, but with zjqerrno at ZJQE_NO_ERROR and *numHosts 0, which
    // is how a caller tells it from a failure.
    if (gHostReply.numHosts == 0)
        return nullptr;
    auto *holder = static_cast<hostInfoHolder *>(std::malloc(sizeof(hostInfoHolder)));
    if (holder == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    holder->hostInfo = gHostReply.hosts;
    return holder;
}

hostInfoEnt *zjq_hostinfo(char **hosts, int *numHosts, char *resReq, int options) {
    // The grouped bit is masked out, so a caller setting it gets a plain query.
    hostInfoHolder *holder =
        getHostInfoCore(hosts, numHosts, resReq, options & ~HOST_QUERY_GROUPED);
    if (holder == nullptr)
        return nullptr;
    // Only the holder is freed; the entries stay in gHostReply and must not be freed by the
    // caller.
    hostInfoEnt *ents = holder->hostInfo;
    std::free(holder);
    return ents;
}

hostInfoEnt *getHostInfoPlain(char **hosts, int *numHosts) {
    return zjq_hostinfo(hosts, numHosts, nullptr, 0);
}

namespace {

// The opcode-24 exchange; the reply body decoded by decode.  -1 with
// zjqerrno set, or the count stored.
template <class Fn>
bool remoteClusterCall(int *numClusters, char **clusters, int count, bool notInteractive,
                       Fn decode) {
    // This failure is reported in qwzerrno, before any request is built, and leaves *numClusters
    // as it was.
    if (count != 0 && clusters == nullptr) {
        qwzerrno = 3;
        return false;
    }
    rmbCluInfoReq req{count, clusters};
    ZQVHeader reply{};
    hostBuf body;
    const int len = exchange(RMB_CLU_INFO_REQ, &req, rmbCluReqBody, 2048, notInteractive, nullptr,
                             &reply, &body);
    if (len < 0)
        return false;
    zjqerrno = reply.opcode;
    // Only a refusal by the master sets the count to 0; after a failed exchange or decode it keeps
    // the caller's value, so callers should test the returned pointer first.
    if (zjqerrno != ZJQE_NO_ERROR) {
        if (numClusters != nullptr)
            *numClusters = 0;
        return false;
    }
    XDR in;
    xdrmem_create(&in, body.get(), static_cast<unsigned>(len), XDR_DECODE);
    // The decoder passed in chooses the static reply to fill, which lets both reply layouts share
    // this exchange.
    const bool ok = decode(&in, &reply);
    xdr_destroy(&in);
    if (!ok) {
        zjqerrno = ZJQE_XDR;
        return false;
    }
    return true;
}

}  // namespace

rmbCluInfoEnt *getRemoteClusterInfo(int *numClusters, char **clusters, int count) {
    if (!remoteClusterCall(numClusters, clusters, count, false, [](XDR *in, ZQVHeader *h) {
            return xdr_rmbCluInfoReply(in, &gCluReply, h) != 0;
        }))
        return nullptr;
    if (numClusters != nullptr)
        *numClusters = gCluReply.numClusters;
    // The array belongs to gCluReply: the caller does not free it, and the next call decodes over
    // it.
    return gCluReply.clusters;
}

rmbCluInfoExtResult *getRemoteClusterInfoExt(int *numClusters, char **clusters, int count,
                                             int options) {
    // The previous extension goes with this call; its entries with the
    // decode.
    xdr_freeWith_(xdr_rmbCluInfoExt, &gCluReplyExt.ext, nullptr);
    if (!remoteClusterCall(numClusters, clusters, count, (options & 0x1) != 0,
                           [](XDR *in, ZQVHeader *h) {
                               return xdr_rmbCluInfoReplyExt(in, &gCluReplyExt, h) != 0;
                           }))
        return nullptr;
    // Only this small wrapper is the caller's to free. Its members are plain copies, so the
    // cluster array and whatever the extension points to remain the library's and last until a
    // later call replaces them.
    auto *out = static_cast<rmbCluInfoExtResult *>(std::calloc(1, sizeof(rmbCluInfoExtResult)));
    if (out == nullptr) {
        if (numClusters != nullptr)
            *numClusters = 0;
        return nullptr;
    }
    out->clusters = gCluReplyExt.reply.clusters;
    out->ext = gCluReplyExt.ext;
    if (numClusters != nullptr)
        *numClusters = gCluReplyExt.reply.numClusters;
    return out;
}

rmbCluInfoExtResult *getRemoteClusterInfoExtPlain(int *numClusters, char **clusters, int count) {
    return getRemoteClusterInfoExt(numClusters, clusters, count, 0);
}

// Only host, loadSched, loadStop and textFigure become dst's own; the other pointers are still
// src's. So src must outlive dst's use of them, and dst must not go to freeHostInfoEntMembers,
// which would free src's data.
int copyHostInfo(hostInfoEnt *dst, const hostInfoEnt *src, const char *name) {
    if (dst == nullptr || src == nullptr)
        return -1;
    *dst = *src;
    const char *from = name != nullptr ? name : src->host;
    dst->host = putstr_(from);
    if (dst->host == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "copyHostInfo", "malloc",
                   static_cast<int>(std::strlen(from != nullptr ? from : "") + 1));
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    // Cleared before the early return, so a host without load indices yields 0 with these three
    // null instead of pointing at src's.
    dst->loadSched = dst->loadStop = nullptr;
    dst->textFigure = nullptr;
    const int n = src->numLoadIndices;
    if (n <= 0)
        return 0;
    dst->loadSched = static_cast<float *>(std::calloc(static_cast<std::size_t>(n), sizeof(float)));
    dst->loadStop = static_cast<float *>(std::calloc(static_cast<std::size_t>(n), sizeof(float)));
    dst->textFigure = putstr_(src->textFigure);
    if (dst->loadSched == nullptr || dst->loadStop == nullptr || dst->textFigure == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "copyHostInfo", "malloc");
        // Undoes the four allocations and nulls the pointers, so the caller has nothing to release
        // after -1.
        std::free(dst->host);
        std::free(dst->loadSched);
        std::free(dst->loadStop);
        std::free(dst->textFigure);
        dst->host = dst->textFigure = nullptr;
        dst->loadSched = dst->loadStop = nullptr;
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    // A null source array leaves the zeros from calloc, so dst has n readable values in both
    // arrays either way.
    for (int i = 0; i < n; i++) {
        if (src->loadSched != nullptr)
            dst->loadSched[i] = src->loadSched[i];
        if (src->loadStop != nullptr)
            dst->loadStop[i] = src->loadStop[i];
    }
    return 0;
}
