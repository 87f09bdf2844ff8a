// Cluster-level questions to the load-information daemon: the known-cluster
// list (request 12), the cluster records (request 9), the cluster definitions
// (request 8) and the master's name.
#include "baselib/cluster/cluster_info.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/cluster/host_records.h"
#include "baselib/cluster/hxd_call.h"
#include "baselib/cluster/hxd_exchange.h"
#include "baselib/cluster/hxd_request.h"
#include "baselib/conf/params.h"
#include "baselib/runtime/profiler.h"
#include "winlib/qwz_errno.h"

namespace {

// ---- Known-cluster list ----

char **knownNames = nullptr;
int knownCount = 0;
bool knownFetchNeeded = true;

// ---- Cluster records of the last qwz_clusterinfo ----

clusterInfoRec *clusterRecs = nullptr;
int clusterRecCount = 0;

// ---- qwz_info and qwz_getdynres ----

qwzInfo infoRec;
resourceEntry **dynResList = nullptr;

void releaseClusterRec(clusterInfoRec *rec) {
    std::free(rec->resList);
    std::free(rec->typeList);
    std::free(rec->modelList);
    rec->resList = rec->typeList = rec->modelList = nullptr;
    rec->resCount = rec->typeCount = rec->modelCount = 0;
    if (rec->adminList != nullptr)
        for (int i = 0; i < rec->adminCount; ++i) std::free(rec->adminList[i]);
    std::free(rec->adminList);
    std::free(rec->adminIdList);
    rec->adminList = nullptr;
    rec->adminIdList = nullptr;
    rec->adminCount = 0;
}

void releaseClusterRecs() {
    if (clusterRecs != nullptr)
        for (int i = 0; i < clusterRecCount; ++i) releaseClusterRec(&clusterRecs[i]);
    std::free(clusterRecs);
    clusterRecs = nullptr;
    clusterRecCount = 0;
}

// Copies a fixed name field of the wire record into one of the record.
void copyName(char *dst, std::size_t size, const char *src) {
    std::snprintf(dst, size, "%s", src != nullptr ? src : "");
}

// The number of names a bit array may select: never more than the words the
// wire sent hold, the table holds, or the table's capacity.
int bitsOver(int wireBits, int words, int tableCount, int capacity) {
    long n = std::min<long>(wireBits, capacity);
    n = std::min<long>(n, static_cast<long>(words) * 32);
    n = std::min<long>(n, tableCount);
    return n > 0 ? static_cast<int>(n) : 0;
}

// One name list of a cluster: from the 32-bit mask when the wire sent no
// bits, else from the bit array.  false when a builder fails.
bool nameList(char ***out, int *count, int mask, int wireBits, const int *bits, int wireCount,
              char **names, int tableCount, int capacity) {
    int n;
    if (wireBits == 0) {
        n = maskToNameList(out, mask, names, std::min(tableCount, 32));
    } else {
        int limit = bitsOver(wireCount, clusterBitWords(wireBits), tableCount, capacity);
        n = bitsToNameList(out, limit, bits, names);
    }
    if (n < 0)
        return false;
    *count = n;
    return true;
}

bool expandCluster(clusterInfoRec *rec, const clusterWireRec &w, const infoNameTable &table) {
    copyName(rec->clusterName, sizeof rec->clusterName, w.clusterName);
    copyName(rec->masterHost, sizeof rec->masterHost, w.masterName);
    copyName(rec->extName, sizeof rec->extName, w.extName);
    copyName(rec->extName2, sizeof rec->extName2, w.extName2);
    copyName(rec->extName3, sizeof rec->extName3, w.extName3);
    copyName(rec->extText, sizeof rec->extText, w.extText);
    rec->status = w.status;
    rec->extInt1 = w.int4;
    rec->extInt2 = w.int2;
    rec->extInt3 = w.int3;
    rec->extInt4 = w.int11;
    if (w.nAdmins > 0) {
        rec->adminIdList = static_cast<int *>(std::calloc(w.nAdmins, sizeof(int)));
        rec->adminList = static_cast<char **>(std::calloc(w.nAdmins, sizeof(char *)));
        if (rec->adminIdList == nullptr || rec->adminList == nullptr)
            return false;
        rec->adminCount = w.nAdmins;
        for (int i = 0; i < w.nAdmins; ++i) {
            rec->adminIdList[i] = w.adminIds != nullptr ? w.adminIds[i] : -1;
            const char *name = w.admins != nullptr && w.admins[i] != nullptr ? w.admins[i] : "";
            if ((rec->adminList[i] = strdup(name)) == nullptr)
                return false;
        }
    }
    // Resources are selected over the table's resource names; types and
    // models over as many names as the wire's bit count says.  Both are
    // bounded by the words that were sent and by the table's capacity, so a
    // reply that claims more allocates and reads no more than that.
    return nameList(&rec->resList, &rec->resCount, w.resClass, w.nResBits, w.resBitArray,
                    table.resCount, table.resNameList, table.resCount, table.resCount) &&
           nameList(&rec->typeList, &rec->typeCount, w.typeClass, w.nTypeBits, w.typeBitArray,
                    w.nTypeBits, const_cast<char **>(table.typeNameList), table.typeCount,
                    INFO_MAX_TYPES) &&
           nameList(&rec->modelList, &rec->modelCount, w.modelClass, w.nModelBits, w.modelBitArray,
                    w.nModelBits, const_cast<char **>(table.modelNameList), table.modelCount,
                    INFO_MAX_MODELS);
}

clusterInfoRec *expandClusters(const clusterInfoReply &reply) {
    releaseClusterRecs();
    int n = reply.count;
    auto *recs = static_cast<clusterInfoRec *>(std::calloc(n > 0 ? n : 1, sizeof(clusterInfoRec)));
    if (recs == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    for (int i = 0; i < n; ++i) {
        if (!expandCluster(&recs[i], reply.clusters[i], *reply.nameTable)) {
            for (int j = 0; j <= i; ++j) releaseClusterRec(&recs[j]);
            std::free(recs);
            qwzerrno = QWZE_MALLOC;
            return nullptr;
        }
    }
    clusterRecs = recs;
    clusterRecCount = n;
    return recs;
}

bool_t clusterNamesBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_clusterNameList(xdrs, static_cast<clusterNameList *>(body), hdr);
}

bool_t clusterReqBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_clusterInfoReq(xdrs, static_cast<clusterInfoReq *>(body), hdr);
}

bool_t clusterReplyBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_clusterInfoReply(xdrs, static_cast<clusterInfoReply *>(body), hdr);
}

bool_t qwzInfoBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_qwzInfo(xdrs, static_cast<qwzInfo *>(body), hdr);
}

}  // namespace

int qwz_isknowncluster(const char *name) {
    if (name == nullptr)
        return 0;
    if (knownFetchNeeded) {
        clusterNameList list{0, nullptr};
        if (callHxd_(HXD_CLUSTER_NAMES, nullptr, nullptr, &list, clusterNamesBody, nullptr, 0,
                     nullptr) < 0)
            return -1;
        freeKnownClusters_();
        knownNames = list.names;
        knownCount = list.names != nullptr ? list.count : 0;
        knownFetchNeeded = false;
    }
    for (int i = 0; i < knownCount; ++i)
        if (knownNames[i] != nullptr && std::strcmp(knownNames[i], name) == 0)
            return 1;
    return 0;
}

void freeKnownClusters_() {
    if (knownNames != nullptr)
        for (int i = 0; i < knownCount; ++i) std::free(knownNames[i]);
    std::free(knownNames);
    knownNames = nullptr;
    knownCount = 0;
    // An emptied list is fetched again by the next check rather than
    // answering that no cluster is known.
    knownFetchNeeded = true;
}

clusterInfoRec *qwz_clusterinfo(const char *resReq, int *count, char **clusterList, int listSize,
                                int options) {
    if (listSize < 0 || (listSize > 0 && clusterList == nullptr)) {
        qwzerrno = QWZE_BAD_ARGS;
        return nullptr;
    }
    if (initenv_(nullptr, nullptr) < 0)
        return nullptr;
    for (int i = 0; i < listSize; ++i) {
        int known = qwz_isknowncluster(clusterList[i]);
        if (known < 0)
            return nullptr;
        if (known == 0) {
            qwzerrno = QWZE_BAD_CLUSTER;
            return nullptr;
        }
    }
    clusterInfoReq req{const_cast<char *>(resReq != nullptr ? resReq : ""), listSize, options,
                       clusterList};
    // The name table is local to the call; its names live in the library's
    // name storage until the next reply that carries a table.
    infoNameTable table{};
    clusterInfoReply reply{0, &table, nullptr};
    if (callHxd_(HXD_CLUSTER_INFO, &req, clusterReqBody, &reply, clusterReplyBody, nullptr,
                 HXD_OPT_TCP, nullptr) < 0)
        return nullptr;
    if (count != nullptr)
        *count = reply.count;
    return expandClusters(reply);
}

qwzInfo *qwz_info() {
    // The whole call is timed at level 1 when the profiler asks for it.
    static std::uint32_t site = 0;
    return timedCall(1, &site, "qwz_info", []() -> qwzInfo * {
        if (initenv_(nullptr, nullptr) < 0)
            return nullptr;
        XDR freeStream;
        freeStream.x_op = XDR_FREE;
        xdr_qwzInfo(&freeStream, &infoRec, nullptr);
        if (callHxd_(HXD_INFO_REQ, nullptr, nullptr, &infoRec, qwzInfoBody, nullptr, HXD_OPT_TCP,
                     nullptr) < 0)
            return nullptr;
        return &infoRec;
    });
}

resourceEntry **qwz_getdynres(qwzInfo *info) {
    std::free(dynResList);
    dynResList = nullptr;
    if (info == nullptr && (info = qwz_info()) == nullptr)
        return nullptr;
    auto wanted = [](const resourceEntry &r) {
        return (r.flags & RESF_DYNAMIC) && (r.flags & RESF_GLOBAL);
    };
    int n = 0;
    for (int i = 0; info->resTable != nullptr && i < info->nRes; ++i)
        if (wanted(info->resTable[i]))
            ++n;
    dynResList = static_cast<resourceEntry **>(std::calloc(n + 1, sizeof(resourceEntry *)));
    if (dynResList == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    int k = 0;
    for (int i = 0; info->resTable != nullptr && i < info->nRes; ++i)
        if (wanted(info->resTable[i]))
            dynResList[k++] = &info->resTable[i];
    dynResList[k] = nullptr;
    return dynResList;
}

int maskToNameList(char ***out, int mask, char **names, int nameCount) {
    int limit = std::min(nameCount, 32);
    auto bits = static_cast<unsigned>(mask);
    int n = 0;
    for (int i = 0; names != nullptr && i < limit; ++i)
        if ((bits >> i) & 1u && names[i] != nullptr)
            ++n;
    if (n == 0) {
        *out = nullptr;
        return 0;
    }
    auto *list = static_cast<char **>(std::calloc(n, sizeof(char *)));
    if (list == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    int k = 0;
    for (int i = 0; i < limit; ++i)
        if ((bits >> i) & 1u && names[i] != nullptr)
            list[k++] = names[i];
    *out = list;
    return k;
}

int bitsToNameList(char ***out, int count, const int *bits, char **names) {
    if (count <= 0 || bits == nullptr)
        return 0;
    auto *list = static_cast<char **>(std::calloc(count, sizeof(char *)));
    if (list == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    int k = 0;
    for (int j = 0; names != nullptr && j < count; ++j)
        if ((static_cast<unsigned>(bits[j / 32]) >> (j % 32)) & 1u && names[j] != nullptr)
            list[k++] = names[j];
    if (k == 0) {
        std::free(list);
        *out = nullptr;
        return 0;
    }
    *out = list;
    return k;
}

const char *qwz_getmastername() {
    return hxdMasterName_();
}
