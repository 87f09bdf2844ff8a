// Host information from the load-information daemon: the host records of
// request 6 built into hostInfo, the per-host property look-ups, the model
// CPU factor of request 7 and the release of the cached host data.
#include "baselib/cluster/host_info.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/cluster/cluster_info.h"
#include "baselib/cluster/host_list.h"
#include "baselib/cluster/host_records.h"
#include "baselib/cluster/host_topology.h"
#include "baselib/cluster/hxd_call.h"
#include "baselib/cluster/hxd_request.h"
#include "baselib/conf/params.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/hostnames/sock_addr.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "winlib/qwz_errno.h"

namespace {

// The current hostInfo array.
hostInfo *hostRecs = nullptr;
// Number of records in hostRecs. Both change together, because releaseHostRecs needs the count to
// reach the arrays that each record owns.
int hostRecCount = 0;

// The name table of the last host-information reply.
infoNameTable hostNameTable;

// Records point at this array instead of owning a copy, so a record's hostType and hostModel must
// never be freed.
char unknownName[] = "unknown";

// The first and last of the condensed-expression error numbers.
constexpr int CONDENSED_ERR_FIRST = 139;
// Inclusive bound: numbers 139 through 148 make hostQueryNames_ print the list entry that failed
// to expand.
constexpr int CONDENSED_ERR_LAST = 148;

// The host type index that always reads as unknown.
constexpr int UNKNOWN_TYPE_INDEX = 128;

// Host flag bits.
constexpr int HFLAG_SERVER = 0x1;
constexpr int HFLAG_BIT1 = 0x2;
constexpr int HFLAG_SERVER2 = 0x8;
constexpr int HFLAG_BIT4 = 0x10;
constexpr int HFLAG_BIT5 = 0x20;

// Frees just what a record owns: the two name arrays, without the borrowed names in them, and the
// topology copy. Type, model, window text and thresholds point into shared storage and are left
// alone.
void releaseHostRec(hostInfo *h) {
    std::free(h->resList);
    std::free(h->resList2);
    h->resList = h->resList2 = nullptr;
    h->resCount = h->resCount2 = 0;
    xtreeFree_(h->topology);
    h->topology = nullptr;
}

// A null array is accepted because hostRecs is null before the first successful query and after
// freeHostInfoCache_.
void releaseHostRecs(hostInfo *recs, int count) {
    if (recs == nullptr)
        return;
    for (int i = 0; i < count; ++i) releaseHostRec(&recs[i]);
    std::free(recs);
}

void freeExpanded(char **names, int count) {
    if (names == nullptr)
        return;
    for (int i = 0; i < count; ++i) std::free(names[i]);
    std::free(names);
}

// Resolves a host name to its official name; false when it does not resolve.
bool officialName(const char *name, std::string *out) {
    char buf[NS_MAX_NAME + 1];
    if (ns_getHostNameByName_(name, buf, sizeof buf) == nullptr)
        return false;
    *out = buf;
    return true;
}

// Turns the expanded list into the names the request carries.  0, or -1
// with qwzerrno set.
int keepNames(char **expanded, int count, int options, std::vector<std::string> *kept) {
    int skipped = 0;
    for (int i = 0; i < count; ++i) {
        const char *name = expanded[i];
        // expandHostlist keeps a null list entry as an empty slot, so a null passed by the caller
        // ends up here and fails the whole query.
        if (name == nullptr) {
            qwzerrno = QWZE_BAD_ARGS;
            return -1;
        }
        // The cluster test comes before any host look-up, so a name that is both a cluster and a
        // host is sent as the cluster name, unresolved.
        int known = qwz_isknowncluster(name);
        if (known < 0)
            return -1;
        std::string keep;
        bool resolved;
        if (known == 1) {
            keep = name;
            resolved = true;
        } else if (const char *at = std::strchr(name, '@'); at != nullptr) {
            // For "h1@c2" the host part is "h1" and the cluster "c2". The host is resolved first,
            // and the kept name is its official name followed by "@c2".
            std::string host(name, at);
            const char *cluster = at + 1;
            std::string official;
            resolved = officialName(host.c_str(), &official);
            if (resolved) {
                int clusterKnown = qwz_isknowncluster(cluster);
                if (clusterKnown < 0)
                    return -1;
                // HOSTINFO_OPT_SKIP_UNKNOWN covers host names only; an unknown cluster after the
                // '@' fails the query with or without it.
                if (clusterKnown == 0) {
                    qwzerrno = QWZE_BAD_CLUSTER;
                    return -1;
                }
                keep = official + "@" + cluster;
            }
        } else {
            resolved = officialName(name, &keep);
        }
        if (!resolved) {
            if (!(options & HOSTINFO_OPT_SKIP_UNKNOWN)) {
                qwzerrno = QWZE_BAD_HOST;
                return -1;
            }
            std::fprintf(stderr, "%s: %s.\n", name, "unknown host name");
            ++skipped;
            continue;
        }
        kept->push_back(std::move(keep));
    }
    // Two skipped names out of three still make a valid query, three out of three do not. Without
    // this test the request would carry just the local host name that hostQueryNames_ put first.
    if (count > 0 && skipped == count) {
        qwzerrno = QWZE_BAD_HOST;
        return -1;
    }
    return 0;
}

// Adapts the typed routine to the void pointer signature that callHxdVarXdrSize_ takes; the body
// must really be a decisionReq.
bool_t decisionReqBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_decisionReq(xdrs, static_cast<decisionReq *>(body), hdr);
}

int decisionReqSize(void *body) {
    return xdrsize_decisionReq(static_cast<const decisionReq *>(body));
}

bool_t hostReplyBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_hostInfoReply(xdrs, static_cast<hostInfoReply *>(body), hdr);
}

// The names of a resource bit array: bounded by the words the record holds
// and the table's resource names.
int resBits(char ***out, const int *bits, int words, const infoNameTable &table) {
    // The smaller of the two bounds wins: with 40 resource names, one word limits the scan to 32
    // bits, while two words (64 bits) limit it to 40.
    long n = std::min<long>(table.resCount, static_cast<long>(words) * 32);
    return bitsToNameList(out, static_cast<int>(n), bits, table.resNameList);
}

// Fills one zeroed record from its wire form. On false the record is partly filled, and the caller
// must still release it. Names, window text and thresholds are borrowed from the table and the
// decoded reply; the resource arrays and the topology are new memory.
bool expandHost(hostInfo *h, const shortHInfo &w, int nIndex, const infoNameTable &table) {
    std::snprintf(h->hostName, sizeof h->hostName, "%s", w.hostName);
    h->hostType = unknownName;
    // The index has to pass both the count the table reports and the INFO_MAX_TYPES limit before
    // it is used as a subscript. Index 128 reads as unknown even when the table is larger than
    // that.
    if (w.hostType >= 0 && w.hostType != UNKNOWN_TYPE_INDEX && w.hostType < table.typeCount &&
        w.hostType < INFO_MAX_TYPES && table.typeNameList[w.hostType] != nullptr)
        h->hostType = table.typeNameList[w.hostType];
    h->hostModel = unknownName;
    // The default is replaced only together with the model name, so a model index without a name
    // keeps 1.0 even if the table holds a factor for it.
    h->cpuFactor = 1.0f;
    if (w.hostModel >= 0 && w.hostModel < table.modelCount && w.hostModel < INFO_MAX_MODELS &&
        table.modelNameList[w.hostModel] != nullptr) {
        h->hostModel = table.modelNameList[w.hostModel];
        h->cpuFactor = table.modelCpuFactors[w.hostModel];
    }
    h->limit1 = w.limit1;
    h->limit2 = w.limit2;
    h->limit3 = w.limit3;
    h->limit4 = w.limit4;
    h->limit5 = w.limit5;
    // Without bit-array words the resources come from the single mask resClass, and resList2 stays
    // null with a count of 0 from the calloc in expandHosts. With words, both lists are built from
    // arrays of nRInt words.
    if (w.nRInt <= 0) {
        h->resCount = maskToNameList(&h->resList, w.resClass, table.resNameList, table.resCount);
        if (h->resCount < 0)
            return false;
    } else {
        h->resCount = resBits(&h->resList, w.resBitMaps, w.nRInt, table);
        if (h->resCount < 0)
            return false;
        h->resCount2 = resBits(&h->resList2, w.secondBitMaps, w.nRInt, table);
        if (h->resCount2 < 0)
            return false;
    }
    h->windowText = w.windows;
    h->loadIndexCount = nIndex;
    h->loadThresholds = w.busyThreshold;
    // HFLAG_SERVER2 takes precedence: flags 0x9 give 2, 0x1 gives 1 and 0x2 gives 0.
    h->serverFlag = (w.flags & HFLAG_SERVER2) ? 2 : (w.flags & HFLAG_SERVER) ? 1 : 0;
    // Stored inverted: 1 means that the bit is not set.
    h->flagBit1Clear = (w.flags & HFLAG_BIT1) ? 0 : 1;
    h->hostInt1 = w.extInt1;
    h->hostInt2 = w.extInt2;
    h->hostInt3 = w.extInt3;
    h->hostInt4 = w.extInt4;
    // The text stays empty for an address family other than IPv4 or IPv6, and is emptied again
    // when the conversion fails, so it is always a terminated string.
    h->addrText[0] = '\0';
    if ((w.hostAddr.ss_family == AF_INET || w.hostAddr.ss_family == AF_INET6) &&
        sockaddr_ntop(reinterpret_cast<const sockaddr *>(&w.hostAddr), h->addrText,
                      sizeof h->addrText, 0) == nullptr)
        h->addrText[0] = '\0';
    h->hostInt5 = w.extInt5;
    h->hostInt6 = w.extInt6;
    h->hostInt7 = w.extInt7;
    h->topology = nullptr;
    // A root of level XTREE_LEVEL_NONE counts as no topology. Otherwise the tree is copied, since
    // the record has to own it independently of the decoded reply.
    if (w.topology != nullptr && w.topology->levelType != XTREE_LEVEL_NONE) {
        if ((h->topology = xtreeCopy_(w.topology)) == nullptr)
            return false;
        // The flag is recorded as an attribute of the copied tree, so it leaves no trace on a host
        // without a topology.
        if ((w.flags & HFLAG_BIT5) &&
            xtreeSetAttr_(h->topology, XTREE_ATTR_HOST_FLAG_BIT5, XTREE_TYPE_INT, 1) < 0)
            return false;
    }
    h->timeValue = static_cast<std::int64_t>(w.timeValue);
    h->flagBit4 = (w.flags & HFLAG_BIT4) ? 1 : 0;
    return true;
}

// Builds the whole new array before touching hostRecs, so that running out of memory leaves the
// previous array current.
hostInfo *expandHosts(const hostInfoReply &reply) {
    int n = reply.nHost;
    // At least one record is allocated, so a reply with no hosts gives a non-null result and null
    // can mean failure alone. The zeroing matters too: releasing a half-built record relies on its
    // unset pointers being null.
    auto *recs = static_cast<hostInfo *>(std::calloc(n > 0 ? n : 1, sizeof(hostInfo)));
    if (recs == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    for (int i = 0; i < n; ++i) {
        if (!expandHost(&recs[i], reply.hostMatrix[i], reply.nIndex, *reply.nameTable)) {
            // i + 1 includes the record that just failed, because it may already own resource
            // arrays.
            releaseHostRecs(recs, i + 1);
            qwzerrno = QWZE_MALLOC;
            return nullptr;
        }
    }
    releaseHostRecs(hostRecs, hostRecCount);
    hostRecs = recs;
    hostRecCount = n;
    return recs;
}

// The host information of one name (null: the local host) for the property
// calls; null with qwzerrno set, also when the daemon returned no host.
hostInfo *oneHost(const char *host, int *count) {
    if (host == nullptr && (host = qwz_getmyhostname2()) == nullptr)
        return nullptr;
    // The list takes writable char pointers, so the name is copied into a string that lives
    // through the call.
    std::string name = host;
    char *list[] = {name.data()};
    int n = 0;
    hostInfo *info = qwz_gethostinfo("-", &n, list, 1, 0);
    if (info == nullptr)
        return nullptr;
    // A reply without hosts is a success for qwz_gethostinfo and returns a non-null array, so the
    // count has to be tested before callers read info[0].
    if (n < 1) {
        qwzerrno = QWZE_BAD_HOST;
        return nullptr;
    }
    if (count != nullptr)
        *count = n;
    return info;
}

}  // namespace

int hostQueryNames_(char **hostList, int listSize, int options, std::vector<std::string> *names) {
    const char *me = qwz_getmyhostname2();
    if (me == nullptr)
        return -1;
    // Anything already in names is dropped. On a later failure it can still hold the local name
    // and the names resolved so far.
    names->assign(1, me);
    if (listSize == 0)
        return 0;
    if (hostList == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    char **expanded = nullptr;
    int failed = -1, batchErr = 0;
    int nExpanded = expandHostlist(hostList, listSize, &expanded, &failed, &batchErr);
    if (nExpanded < 0) {
        // failed keeps its initial -1 when the error did not come from a particular entry, for
        // example a negative listSize, and then nothing is printed.
        if (qwzerrno >= CONDENSED_ERR_FIRST && qwzerrno <= CONDENSED_ERR_LAST && failed >= 0 &&
            failed < listSize)
            printLibError(hostList[failed] != nullptr ? hostList[failed] : "");
        return -1;
    }
    int rc = keepNames(expanded, nExpanded, options, names);
    // keepNames has copied what it needs into strings, so the expanded list is released whether it
    // succeeded or not.
    freeExpanded(expanded, nExpanded);
    return rc;
}

hostInfo *qwz_gethostinfo(const char *resReq, int *count, char **hostList, int listSize,
                          int options) {
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG1, "%s: Entering this routine...", "qwz_gethostinfo");
    std::vector<std::string> names;
    if (hostQueryNames_(hostList, listSize, options, &names) < 0)
        return nullptr;

    const char *target = nullptr;
    int callOptions = HXD_OPT_TCP;
    if (options & HOSTINFO_OPT_LOCAL) {
        // The local option needs exactly one listed name that resolves to this host. names then
        // holds two equal entries: {"h1", "h1"} passes, {"h1", "h2"} fails.
        if (listSize == 0 || names.size() != 2 || names[1] != names[0]) {
            qwzerrno = QWZE_BAD_ARGS;
            return nullptr;
        }
        // The bit is used up here and cleared, so the options copied into the request do not
        // contain it.
        options &= ~HOSTINFO_OPT_LOCAL;
        target = names[0].c_str();
        callOptions = HXD_OPT_PRIMARY;
    }

    std::string req = resReq != nullptr ? resReq : " ";
    std::vector<char *> prefs;
    // These pointers refer to the buffers inside names, so names must not be changed until the
    // call has returned.
    for (std::string &n : names) prefs.push_back(n.data());
    decisionReq dreq{};
    dreq.ofWhat = listSize != 0 ? DECISION_LISTED_HOSTS : DECISION_BY_RESREQ;
    dreq.options = options;
    std::strcpy(dreq.hostName, " ");
    dreq.numHosts = 0;
    dreq.resReq = req.data();
    dreq.numPrefs = static_cast<int>(prefs.size());
    dreq.preferredHosts = prefs.data();

    // The name table is the static one because the returned records keep pointers into it after
    // this function ends.
    hostInfoReply reply{0, 0, &hostNameTable, nullptr};
    int rc = callHxdVarXdrSize_(HXD_GET_HOSTINFO, &dreq, decisionReqBody, decisionReqSize, &reply,
                                hostReplyBody, target, callOptions, nullptr);
    if (rc < 0)
        return nullptr;
    if (count != nullptr)
        *count = reply.nHost;
    return expandHosts(reply);
}

// The copy in the static buffer outlives the next host query, unlike the record it came from. A
// name longer than 39 characters is cut.
const char *qwz_gethosttype(const char *host) {
    static char typeName[40];
    hostInfo *info = oneHost(host, nullptr);
    if (info == nullptr)
        return nullptr;
    std::snprintf(typeName, sizeof typeName, "%s", info[0].hostType);
    return typeName;
}

const char *qwz_gethostmodel(const char *host) {
    static char modelName[40];
    hostInfo *info = oneHost(host, nullptr);
    if (info == nullptr)
        return nullptr;
    std::snprintf(modelName, sizeof modelName, "%s", info[0].hostModel);
    return modelName;
}

float *qwz_gethostcpufactor(const char *host) {
    static float factor;
    hostInfo *info = oneHost(host, nullptr);
    if (info == nullptr)
        return nullptr;
    factor = info[0].cpuFactor;
    return &factor;
}

int getHostCpuFactor_(const char *host, float *factor) {
    if (factor == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    *factor = 0;
    int n = 0;
    hostInfo *info = oneHost(host, &n);
    if (info == nullptr)
        return -1;
    // A name that stands for several hosts has no single factor, so the first record's value is
    // not used.
    if (n > 1)
        return -2;
    *factor = info[0].cpuFactor;
    return 0;
}

float *qwz_getmodelcpufactor(const char *model) {
    static float modelFactor;
    if (model == nullptr) {
        float *f = qwz_gethostcpufactor(nullptr);
        if (f == nullptr)
            return nullptr;
        // Copied into this function's own static, so a later qwz_gethostcpufactor call does not
        // change the value returned here.
        modelFactor = *f;
        return &modelFactor;
    }
    if (initenv_(nullptr, nullptr) < 0)
        return nullptr;
    auto nameBody = [](XDR *xdrs, void *body, ZQVHeader *) -> bool_t {
        auto *name = static_cast<char **>(body);
        return xdr_string(xdrs, name, INFO_NAME_SIZE);
    };
    auto floatBody = [](XDR *xdrs, void *body, ZQVHeader *) -> bool_t {
        return xdr_float(xdrs, static_cast<float *>(body));
    };
    // xdr_string takes a char **, hence the cast; encoding the request only reads the string.
    char *name = const_cast<char *>(model);
    float value = 0;
    if (callHxd_(HXD_GET_CPUF, &name, nameBody, &value, floatBody, nullptr, 0, nullptr) < 0)
        return nullptr;
    modelFactor = value;
    return &modelFactor;
}

// Resetting pointer and count makes a second call harmless for the records and lets the next query
// start from an empty state.
int freeHostInfoCache_() {
    releaseHostRecs(hostRecs, hostRecCount);
    hostRecs = nullptr;
    hostRecCount = 0;
    freeKnownClusters_();
    return 0;
}

// ---- Platform of the master ----

namespace {

// -1 until both host types have been obtained; then 0 or 1 for the rest of the process.
int crossPlatform = -1;

}  // namespace

int isMasterCrossPlatform() {
    if (crossPlatform >= 0) {
        return crossPlatform;
    }
    const char *fn = "isMasterCrossPlatform()";
    const char *master = qwz_getmastername();
    // The failure paths return 0 without storing it, so the next call tries again.
    if (master == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed. %M.", fn, "qwz_getmastername");
        return 0;
    }
    std::string masterName(master);
    const char *type = qwz_gethosttype(masterName.c_str());
    if (type == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed. %M.", fn, "qwz_gethosttype");
        return 0;
    }
    // The comparison covers the first two letters in either case, so "NTX64" and "nt" both match.
    // The result must be kept before the next look-up, which overwrites the same static buffer
    // that type points to.
    bool masterNt = strncasecmp(type, "NT", 2) == 0;
    type = qwz_gethosttype(nullptr);
    if (type == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed. %M.", fn, "qwz_gethosttype");
        return 0;
    }
    bool localNt = strncasecmp(type, "NT", 2) == 0;
    crossPlatform = masterNt != localNt ? 1 : 0;
    return crossPlatform;
}
