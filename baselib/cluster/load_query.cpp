// Load queries, load adjustment and the GPU load-index names.
#include "baselib/cluster/load_query.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "baselib/cluster/cluster_info.h"
#include "baselib/cluster/host_list.h"
#include "baselib/cluster/hxd_call.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "winlib/nt_log.h"
#include "winlib/qwz_errno.h"

namespace {

constexpr int OFFICIAL_NAME_MAX = 256;

int loadOverTcp = 0;
hostLoadReply loadReply{};  // library-owned reply of the last load query
std::string joinedNames;

// The GPU load-index names: bit 0 whole name only, bit 1 a per-GPU index.
struct gpuIndexRow {
    const char *name;
    int flags;
};
constexpr int GPU_IDX_WHOLE = 0x1;
constexpr int GPU_IDX_PER_GPU = 0x2;
const gpuIndexRow gpuIndexNames[] = {
    {"ngpus", 1},
    {"ngpus_excl_p", 1},
    {"ngpus_excl_t", 1},
    {"ngpus_physical", 1},
    {"ngpus_prohibited", 1},
    {"ngpus_shared", 1},
    {"gpu_topology", 3},
    {"gpu_driver", 1},
    {"gpu_shared_avg_ut", 3},
    {"gpu_shared_avg_mut", 3},
    {"gpu_maxfactor", 1},
    {"gpu_matrix", 3},
    {"gpu_mode", 2},
    {"gpu_temp", 2},
    {"gpu_ecc", 2},
    {"gpu_model", 2},
    {"gpu_ut", 2},
    {"gpu_mut", 2},
    {"gpu_mtotal", 2},
    {"gpu_mused", 2},
    {"gpu_pstate", 2},
    {"gpu_status", 2},
    {"gpu_error", 2},
    {"gpu_factor", 2},
    {"gpu_busid", 2},
};
static_assert(sizeof gpuIndexNames / sizeof gpuIndexNames[0] == 25);

int decisionReqSize(void *rec) {
    return xdrsize_decisionReq(static_cast<const decisionReq *>(rec));
}

int loadAdjReqSize(void *rec) {
    return xdrsize_loadAdjReq(static_cast<const loadAdjReq *>(rec));
}

// Frees the strings of a preferred-host array of count slots and the array.
void freePrefs(decisionReq *req, int count) {
    if (req->preferredHosts == nullptr)
        return;
    for (int i = 0; i < count; ++i) std::free(req->preferredHosts[i]);
    std::free(req->preferredHosts);
    req->preferredHosts = nullptr;
}

struct freeNames {
    int count;
    void operator()(char **names) const {
        for (int i = 0; i < count; ++i) std::free(names[i]);
        std::free(names);
    }
};

}  // namespace

void setHxdLoadOverTcp_() {
    loadOverTcp = 1;
}

int isHxdLoadOverTcp_() {
    return loadOverTcp;
}

const char *joinIndexNames_(char **names) {
    if (names == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return nullptr;
    }
    std::string text;
    for (char **p = names; *p != nullptr; ++p) {
        text += *p;
        text += ':';
    }
    joinedNames = std::move(text);
    return joinedNames.c_str();
}

int findGpuIndexName_(const char *name) {
    if (name == nullptr || std::strlen(name) <= 4 ||
        (std::strncmp(name, "gpu_", 4) != 0 && std::strncmp(name, "ngpus", 5) != 0))
        return -1;
    int row = 0;
    for (const gpuIndexRow &r : gpuIndexNames) {
        if (r.flags & GPU_IDX_WHOLE) {
            if (std::strcmp(name, r.name) == 0)
                return row;
        } else {
            size_t n = std::strlen(r.name);
            const char *rest = name + n;
            if (std::strncmp(name, r.name, n) == 0 && *rest != '\0' &&
                std::strspn(rest, "0123456789") == std::strlen(rest))
                return row;
        }
        ++row;
    }
    return -1;
}

int isGpuLoadIndex_(const char *name, int *perGpu) {
    int row = findGpuIndexName_(name);
    if (row < 0)
        return 0;
    if (perGpu != nullptr)
        *perGpu = (gpuIndexNames[row].flags & GPU_IDX_PER_GPU) ? 1 : 0;
    return 1;
}

int gpuLoadIndexKind_(const char *name) {
    int row = findGpuIndexName_(name);
    return row < 0 ? 0 : gpuIndexNames[row].flags & GPU_IDX_PER_GPU;
}

hostLoadEnt *loadinfo_(const char *resReq, decisionReq *req, const char *fromHost, int *numHosts,
                       char ***indxList) {
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Entering this routine...", "loadinfo_");
    int nPrefs = req->numPrefs;
    if (req->numHosts <= 0) {
        qwzerrno = QWZE_BAD_ARGS;
        freePrefs(req, nPrefs);
        return nullptr;
    }
    const char *asking = fromHost != nullptr ? fromHost : qwz_getmyhostname2();
    if (asking == nullptr) {
        freePrefs(req, nPrefs);
        return nullptr;
    }
    std::unique_ptr<char, decltype(&std::free)> reqCopy(strdup(resReq != nullptr ? resReq : " "),
                                                        &std::free);
    req->preferredHosts[0] = strdup(asking);
    if (reqCopy == nullptr || req->preferredHosts[0] == nullptr) {
        qwzerrno = QWZE_MALLOC;
        freePrefs(req, nPrefs);
        return nullptr;
    }
    req->resReq = reqCopy.get();

    // The local host alone is asked of the local daemon by datagram; every
    // other query goes by stream.
    int callOpts = HXD_OPT_TCP;
    if (loadOverTcp == 0 && req->ofWhat == DECISION_LISTED_HOSTS && req->numPrefs == 2 &&
        req->numHosts == 1 && equalHostName_(req->preferredHosts[1], req->preferredHosts[0])) {
        callOpts = HXD_OPT_PRIMARY;
        if (getHxdLocalSearch_() != 0)
            setHxdForceSearch_(1);
    }
    const char *callHost = nullptr;
    if (req->options & LOAD_OPT_LOCAL_ONLY) {
        if (callOpts != HXD_OPT_PRIMARY) {
            qwzerrno = QWZE_BAD_ARGS;
            freePrefs(req, nPrefs);
            return nullptr;
        }
        req->options &= ~LOAD_OPT_LOCAL_ONLY;
        callHost = req->preferredHosts[0];
    }
    int rc = callHxdVarXdrSize_(
        HXD_LOAD_REQ, req, reinterpret_cast<ZQVBodyFunc>(xdr_decisionReq), decisionReqSize,
        &loadReply, reinterpret_cast<ZQVBodyFunc>(xdr_hostLoadReply), callHost, callOpts, nullptr);
    if (getHxdForceSearch_() != 0)
        setHxdForceSearch_(0);
    freePrefs(req, nPrefs);
    req->resReq = nullptr;
    if (rc < 0)
        return nullptr;
    if (numHosts != nullptr)
        *numHosts = loadReply.nHosts;
    if (indxList != nullptr)
        *indxList = loadReply.indicies;
    return loadReply.loadMatrix;
}

// Expands condensed host expressions into single names: their count, or -1
// (a condensed-name error is printed with the offending element).
static int loadinfoExpand(char **hostList, int listSize, char ***expanded) {
    int failed = -1;
    int batchErr = 0;
    const int n = expandHostlist(hostList, listSize, expanded, &failed, &batchErr);
    if (n < 0 && qwzerrno >= QWZE_RANGE_OPEN_BRACKET && qwzerrno <= QWZE_MAX_ASKED_HOSTS &&
        failed >= 0 && failed < listSize)
        printLibError(hostList[failed] != nullptr ? hostList[failed] : "");
    return n;
}

// The name to send for one listed name: a cluster as it is, a host by its
// official name, host@cluster with the official host name. Empty with
// unknown set for a host that does not resolve; false with qwzerrno for a
// name that cannot be asked.
static bool loadinfoPrefName(const char *name, std::string &keep, bool &cluster, bool &unknown) {
    char official[OFFICIAL_NAME_MAX];
    const int known = qwz_isknowncluster(name);
    if (known < 0)
        return false;
    if (known > 0) {
        keep = name;
        cluster = true;
    } else if (const char *at = std::strchr(name, '@')) {
        std::string host(name, at);
        if (ns_getHostNameByName_(host.c_str(), official, sizeof official) == nullptr) {
            unknown = true;
        } else if (qwz_isknowncluster(at + 1) != 1) {
            qwzerrno = QWZE_BAD_CLUSTER;
            return false;
        } else {
            keep = std::string(official) + "@" + (at + 1);
        }
    } else if (ns_getHostNameByName_(name, official, sizeof official) == nullptr) {
        unknown = true;
    } else {
        keep = official;
    }
    return true;
}

// Fills the preferred hosts from slot 1 with the names to send; unknown
// hosts are skipped (and counted) with LOAD_OPT_SKIP_UNKNOWN. -1 with
// qwzerrno on failure.
static int loadinfoPreferred(decisionReq &req, char **expanded, int nExpanded, int options,
                             bool *clusters, int *skipped) {
    int kept = 0;
    for (int i = 0; i < nExpanded; ++i) {
        const char *name = expanded[i];
        if (name == nullptr) {
            qwzerrno = QWZE_BAD_ARGS;
            return -1;
        }
        std::string keep;
        bool unknownHost = false;
        if (!loadinfoPrefName(name, keep, *clusters, unknownHost))
            return -1;
        if (unknownHost) {
            if (options & LOAD_OPT_SKIP_UNKNOWN) {
                std::fprintf(stderr, "qwzload: %s %s\n", "unknown host name", name);
                ++*skipped;
                continue;
            }
            qwzerrno = QWZE_BAD_HOST;
            return -1;
        }
        req.preferredHosts[1 + kept] = strdup(keep.c_str());
        if (req.preferredHosts[1 + kept] == nullptr) {
            qwzerrno = QWZE_MALLOC;
            return -1;
        }
        ++kept;
    }
    return 0;
}

// The requirement with the load-index filter when index names are given;
// false when they cannot be joined.
static bool loadinfoRequirement(const char *resReq, char **indxList, std::string &requirement,
                                bool &haveReq) {
    requirement = resReq != nullptr ? resReq : "";
    haveReq = resReq != nullptr;
    if (indxList == nullptr)
        return true;
    const char *joined = joinIndexNames_(indxList);
    if (joined == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return false;
    }
    requirement =
        haveReq ? requirement + " filter[" + joined + "]" : std::string("filter[") + joined + "]";
    haveReq = true;
    return true;
}

hostLoadEnt *qwz_loadinfo(const char *resReq, int *numHosts, int options, const char *fromHost,
                          char **hostList, int listSize, char ***indxList) {
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Entering this routine...", "qwz_loadinfo");
    if (indxList == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return nullptr;
    }
    int wanted = numHosts != nullptr ? *numHosts : 1;
    decisionReq req{};
    req.ofWhat =
        (hostList != nullptr && listSize != 0) ? DECISION_LISTED_HOSTS : DECISION_BY_RESREQ;
    req.options = options;
    std::strcpy(req.hostName, " ");
    req.numHosts = wanted;

    char **expanded = nullptr;
    int nExpanded = 0;
    if (req.ofWhat == DECISION_LISTED_HOSTS) {
        nExpanded = loadinfoExpand(hostList, listSize, &expanded);
        if (nExpanded < 0)
            return nullptr;
    }
    std::unique_ptr<char *, freeNames> expandedOwner(expanded, freeNames{nExpanded});

    if (wanted == 0) {
        req.options &= ~LOAD_OPT_EXACT;
        req.numHosts = req.ofWhat == DECISION_LISTED_HOSTS ? nExpanded : DECISION_ALL_HOSTS;
    }

    // Slot 0 is the asking host, filled by loadinfo_.
    int slots = nExpanded + 1;
    req.preferredHosts =
        static_cast<char **>(std::calloc(static_cast<size_t>(slots), sizeof(char *)));
    if (req.preferredHosts == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    int skipped = 0;
    bool clusters = false;
    if (loadinfoPreferred(req, expanded, nExpanded, options, &clusters, &skipped) < 0) {
        freePrefs(&req, slots);
        return nullptr;
    }
    req.numPrefs = 1 + nExpanded;

    // Counting.  An exact query can be refused here only when a list was
    // given: without one the daemon decides how many hosts qualify.
    if (req.ofWhat == DECISION_LISTED_HOSTS && wanted > nExpanded &&
        (req.options & LOAD_OPT_EXACT) && !clusters) {
        qwzerrno = QWZE_NO_HOST;
        freePrefs(&req, slots);
        return nullptr;
    }
    if (clusters && wanted == 0) {
        req.options &= ~LOAD_OPT_EXACT;
        req.numHosts = DECISION_ALL_HOSTS;
        req.numPrefs -= skipped;
    } else {
        req.numHosts -= skipped;
        req.numPrefs -= skipped;
    }

    // Only the named load indices are reported.
    std::string requirement;
    bool haveReq = false;
    if (!loadinfoRequirement(resReq, *indxList, requirement, haveReq)) {
        freePrefs(&req, slots);
        return nullptr;
    }

    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: loadReq.ofWhat=%d loadReq.numHosts=%d loadReq..numPrefs=%d",
                   "qwz_loadinfo", req.ofWhat, req.numHosts, req.numPrefs);
    if (req.numHosts <= 0) {
        qwzerrno = QWZE_BAD_HOST;
        freePrefs(&req, slots);
        return nullptr;
    }
    // loadinfo_ releases the preferred hosts: the kept names sit in slots 1
    // to numPrefs - 1.
    hostLoadEnt *out = nullptr;
    {
        int n = 0;
        out = loadinfo_(haveReq ? requirement.c_str() : nullptr, &req, fromHost, &n, indxList);
        if (out != nullptr && numHosts != nullptr)
            *numHosts = n;
    }
    freePrefs(&req, slots);
    return out;
}

hostLoadEnt *qwz_loadquery(const char *resReq, int *numHosts, int options, const char *fromHost) {
    char **none = nullptr;
    return qwz_loadinfo(resReq, numHosts, options, fromHost, nullptr, 0, &none);
}

hostLoadEnt *qwz_loadofhosts(const char *resReq, int *numHosts, int options, const char *fromHost,
                             char **hostList, int listSize) {
    char **none = nullptr;
    return qwz_loadinfo(resReq, numHosts, options, fromHost, hostList, listSize, &none);
}

int qwz_loadadj(const char *resReq, placeEnt *placeInfo, int listSize) {
    if (listSize <= 0 || placeInfo == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    for (int i = 0; i < listSize; ++i) {
        char official[HOST_NAME_FIELD];
        qwzerrno = QWZE_NO_ERR;
        if (ns_getHostNameByName_(placeInfo[i].hostName, official, sizeof official) == nullptr) {
            if (qwzerrno == QWZE_NO_ERR)
                qwzerrno = QWZE_BAD_HOST;
            return -1;
        }
        std::memcpy(placeInfo[i].hostName, official, sizeof official);
        if (placeInfo[i].numTask < 0)
            placeInfo[i].numTask = 0;
    }
    std::unique_ptr<char, decltype(&std::free)> reqCopy(strdup(resReq != nullptr ? resReq : " "),
                                                        &std::free);
    if (reqCopy == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    loadAdjReq req{listSize, reqCopy.get(), placeInfo};
    return callHxdVarXdrSize_(HXD_LOAD_ADJ, &req, reinterpret_cast<ZQVBodyFunc>(xdr_loadAdjReq),
                              loadAdjReqSize, nullptr, nullptr, nullptr, HXD_OPT_TCP, nullptr) < 0
               ? -1
               : 0;
}

void resetLoadQueryState_() {
    loadOverTcp = 0;
    joinedNames.clear();
}
