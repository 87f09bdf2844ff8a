// Wire records of the load-information daemon's smaller requests and replies.
#include "baselib/cluster/hxd_request.h"

#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/xdr/xdr_blocks.h"
#include "baselib/xdr/xdr_long_string.h"
#include "winlib/identity.h"
#include "winlib/nt_log.h"
#include "winlib/qwz_errno.h"

namespace {

constexpr int DECISION_HOST_MAX = 40;
constexpr int DECISION_RESREQ_MAX = 512;
constexpr int DECISION_PREF_MAX = 64;
constexpr int CLUSTER_NAME_MAX = 40;

// A string of at most max bytes decoded into a fixed field of size bytes
// (size - 1 characters at most, so the terminator stays in the field).
bool_t xdrFixedStr(XDR *xdrs, char *field, int size, int max) {
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    if (xdrs->x_op == XDR_ENCODE) {
        field[size - 1] = '\0';
        char *p = field;
        return xdr_string(xdrs, &p, static_cast<u_int>(max));
    }
    stringBuf sb{field, (size - 1 < max) ? size - 1 : max};
    return xdr_stringBuf(xdrs, &sb);
}

// Reads or writes a count and, on decode, checks it against the bytes left
// (each element takes at least minBytes) and allocates a zero-filled array.
template <class T>
bool_t xdrCountedArray(XDR *xdrs, std::int32_t *count, T **array, std::uint32_t minBytes) {
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    if (!xdr_int(xdrs, count))
        return FALSE;
    if (xdrs->x_op == XDR_ENCODE)
        return *count >= 0 && (*count == 0 || *array != nullptr);
    *array = nullptr;
    if (*count < 0 || !xdrCountFits_(xdrs, static_cast<std::uint32_t>(*count), minBytes)) {
        *count = 0;
        return FALSE;
    }
    if (*count == 0)
        return TRUE;
    *array = static_cast<T *>(std::calloc(static_cast<size_t>(*count), sizeof(T)));
    if (*array == nullptr) {
        qwzerrno = QWZE_MALLOC;
        *count = 0;
        return FALSE;
    }
    return TRUE;
}

void freeStrings(std::int32_t *count, char ***texts) {
    if (*texts != nullptr) {
        for (int i = 0; i < *count; ++i) std::free((*texts)[i]);
        std::free(*texts);
    }
    *texts = nullptr;
    *count = 0;
}

void freePairs(std::int32_t *count, strPair **pairs) {
    if (*pairs != nullptr) {
        for (int i = 0; i < *count; ++i) {
            std::free((*pairs)[i].name);
            std::free((*pairs)[i].value);
        }
        std::free(*pairs);
    }
    *pairs = nullptr;
    *count = 0;
}

// count texts, each with xdr_dynString, into an allocated array.
bool_t xdrDynStrings(XDR *xdrs, std::int32_t *count, char ***texts) {
    if (xdrs->x_op == XDR_FREE) {
        freeStrings(count, texts);
        return TRUE;
    }
    if (!xdrCountedArray(xdrs, count, texts, 4))
        return FALSE;
    for (int i = 0; i < *count; ++i)
        if (!xdr_dynString(xdrs, &(*texts)[i])) {
            if (xdrs->x_op == XDR_DECODE)
                freeStrings(count, texts);
            return FALSE;
        }
    return TRUE;
}

bool_t xdrPairs(XDR *xdrs, std::int32_t *count, strPair **pairs) {
    if (xdrs->x_op == XDR_FREE) {
        freePairs(count, pairs);
        return TRUE;
    }
    if (!xdrCountedArray(xdrs, count, pairs, 8))
        return FALSE;
    for (int i = 0; i < *count; ++i)
        if (!xdr_strPair(xdrs, &(*pairs)[i], nullptr)) {
            if (xdrs->x_op == XDR_DECODE)
                freePairs(count, pairs);
            return FALSE;
        }
    return TRUE;
}

// Counted bytes of at most max into a fixed block; the encoder sends max.
bool_t xdrFixedBlock(XDR *xdrs, unsigned char *block, u_int max) {
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    u_int n = max;
    if (!xdr_u_int(xdrs, &n))
        return FALSE;
    if (n > max)
        return FALSE;
    if (xdrs->x_op == XDR_DECODE)
        std::memset(block, 0, max);
    return xdr_opaque(xdrs, reinterpret_cast<char *>(block), n);
}

// Moves every long resource-requirement text of a decoded list into resReq;
// the last one wins.
void takeLongResReq(longStrList *longs, char **resReq) {
    for (int i = 0; i < longs->count; ++i)
        if (longs->entries[i].kind == LONGSTR_KIND_STR512) {
            std::free(*resReq);
            *resReq = longs->entries[i].text;
            longs->entries[i].text = nullptr;
        }
}

}  // namespace

bool_t xdr_decisionReq(XDR *xdrs, decisionReq *req, ZQVHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        freeStrings(&req->numPrefs, &req->preferredHosts);
        std::free(req->resReq);
        req->resReq = nullptr;
        return TRUE;
    }
    longStrList longs{};
    char empty[1] = "";
    char *resReq = req->resReq;
    if (xdrs->x_op == XDR_ENCODE && resReq == nullptr)
        resReq = empty;
    if (xdrs->x_op == XDR_DECODE) {
        req->resReq = nullptr;
        req->preferredHosts = nullptr;
        req->numPrefs = 0;
        resReq = nullptr;
    }
    bool ok = xdr_int(xdrs, &req->ofWhat) && xdr_int(xdrs, &req->options) &&
              xdrFixedStr(xdrs, req->hostName, sizeof req->hostName, DECISION_HOST_MAX) &&
              xdr_int(xdrs, &req->numHosts) &&
              xdr_strExt(xdrs, &resReq, &longs, LONGSTR_KIND_STR512, DECISION_RESREQ_MAX);
    if (xdrs->x_op == XDR_DECODE)
        req->resReq = resReq;
    ok = ok && xdrCountedArray(xdrs, &req->numPrefs, &req->preferredHosts, 4);
    for (int i = 0; ok && i < req->numPrefs; ++i)
        ok = xdrStrMax_(xdrs, &req->preferredHosts[i], DECISION_PREF_MAX);
    if (ok && xdrHdrVersion_(hdr) >= 34) {
        if (!xdr_longStrList(xdrs, &longs)) {
            logMessage(LOG_ERR, "xdr_decisionReq:version=%d", xdrHdrVersion_(hdr));
            ok = false;
        } else if (xdrs->x_op == XDR_DECODE) {
            takeLongResReq(&longs, &req->resReq);
        }
    }
    freeLongStrList(&longs);
    if (!ok && xdrs->x_op == XDR_DECODE) {
        freeStrings(&req->numPrefs, &req->preferredHosts);
        std::free(req->resReq);
        req->resReq = nullptr;
    }
    return ok ? TRUE : FALSE;
}

int xdrsize_decisionReq(const decisionReq *req) {
    int size = 56 + xdrsize_string(req->resReq);
    for (int i = 0; i < req->numPrefs && req->preferredHosts != nullptr; ++i)
        size += xdrsize_string(req->preferredHosts[i]);
    return size;
}

bool_t xdr_masterIdentityRec(XDR *xdrs, masterIdentityRec *rec, ZQVHeader *) {
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    if (!xdrFixedStr(xdrs, rec->hostName, sizeof rec->hostName, sizeof rec->hostName))
        return FALSE;
    // Counted bytes of exactly 4 and 2: the address and the port.
    u_int n = 4;
    if (!xdr_u_int(xdrs, &n) || n != 4 ||
        !xdr_opaque(xdrs, reinterpret_cast<char *>(&rec->addr), 4))
        return FALSE;
    n = 2;
    if (!xdr_u_int(xdrs, &n) || n != 2 ||
        !xdr_opaque(xdrs, reinterpret_cast<char *>(&rec->portno), 2))
        return FALSE;
    return TRUE;
}

bool_t xdr_clusterNameList(XDR *xdrs, clusterNameList *list, ZQVHeader *) {
    if (xdrs->x_op == XDR_FREE) {
        freeStrings(&list->count, &list->names);
        return TRUE;
    }
    if (!xdrCountedArray(xdrs, &list->count, &list->names, 4))
        return FALSE;
    for (int i = 0; i < list->count; ++i)
        if (!xdrStrMax_(xdrs, &list->names[i], CLUSTER_NAME_MAX)) {
            if (xdrs->x_op == XDR_DECODE)
                freeStrings(&list->count, &list->names);
            return FALSE;
        }
    return TRUE;
}

bool_t xdr_strPair(XDR *xdrs, strPair *pair, ZQVHeader *) {
    if (xdrs->x_op == XDR_DECODE) {
        pair->name = nullptr;
        pair->value = nullptr;
    }
    return (xdr_dynString(xdrs, &pair->name) && xdr_dynString(xdrs, &pair->value)) ? TRUE : FALSE;
}

bool_t xdr_strPairList(XDR *xdrs, strPairList *list, ZQVHeader *) {
    return xdrPairs(xdrs, &list->count, &list->pairs);
}

bool_t xdr_strList(XDR *xdrs, strList *list, ZQVHeader *) {
    return xdrDynStrings(xdrs, &list->count, &list->texts);
}

bool_t xdr_namedStrPairList(XDR *xdrs, namedStrPairList *list, ZQVHeader *) {
    if (xdrs->x_op == XDR_DECODE)
        list->name = nullptr;
    if (!xdr_dynString(xdrs, &list->name))
        return FALSE;
    if (xdrPairs(xdrs, &list->count, &list->pairs))
        return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        std::free(list->name);
        list->name = nullptr;
    }
    return FALSE;
}

bool_t xdr_strArg(XDR *xdrs, strArg *arg, ZQVHeader *) {
    if (xdrs->x_op == XDR_DECODE)
        arg->text = nullptr;
    return xdr_dynString(xdrs, &arg->text);
}

bool_t xdr_intArg(XDR *xdrs, intArg *arg, ZQVHeader *) {
    return xdr_int(xdrs, &arg->value);
}

bool_t xdr_passwdReq(XDR *xdrs, passwdReq *req, ZQVHeader *) {
    if (xdrs->x_op == XDR_DECODE)
        req->userName = nullptr;
    if (xdr_dynString(xdrs, &req->userName) && xdrFixedBlock(xdrs, req->block1, HXD_PASSWD_BLOCK) &&
        xdrFixedBlock(xdrs, req->block2, HXD_PASSWD_BLOCK))
        return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        std::free(req->userName);
        req->userName = nullptr;
    }
    return FALSE;
}

bool_t xdr_passwdAuthReq(XDR *xdrs, passwdAuthReq *req, ZQVHeader *hdr) {
    if (xdrs->x_op == XDR_DECODE) {
        req->userName = nullptr;
        req->auth.data = nullptr;
    }
    if (xdr_dynString(xdrs, &req->userName) && xdrFixedBlock(xdrs, req->block1, HXD_PASSWD_BLOCK) &&
        xdrFixedBlock(xdrs, req->block2, HXD_PASSWD_BLOCK) && xdr_zqvAuth(xdrs, &req->auth, hdr))
        return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        std::free(req->userName);
        req->userName = nullptr;
        std::free(req->auth.data);
        req->auth.data = nullptr;
    }
    return FALSE;
}

bool_t xdr_userTimeRec(XDR *xdrs, userTimeRec *rec, ZQVHeader *hdr) {
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    if (!xdr_int(xdrs, &rec->kind) || !xdr_time_t(xdrs, &rec->time) || !xdr_int(xdrs, &rec->uid))
        return FALSE;
    if (xdrHdrVersion_(hdr) >= 9)
        return xdrFixedStr(xdrs, rec->userName, sizeof rec->userName, 40);
    if (xdrs->x_op == XDR_DECODE) {
        rec->userName[0] = '\0';
        if (getZQVUserByUid_(rec->uid, rec->userName, sizeof rec->userName) != 0)
            rec->userName[0] = '\0';
    }
    return TRUE;
}

// ---- Load replies, placements, shared resources, load vectors ----

namespace {

constexpr int INDEX_NAME_FIELD = 40;

// Library-owned storage of the last decoded load reply.
struct loadHolder {
    char (*names)[INDEX_NAME_FIELD] = nullptr;
    char **nameIndex = nullptr;
    int nameCap = 0;
    hostLoadEnt *hosts = nullptr;
    int *status = nullptr;
    float *li = nullptr;
} loadStore;

void releaseLoadHosts() {
    std::free(loadStore.hosts);
    std::free(loadStore.status);
    std::free(loadStore.li);
    loadStore.hosts = nullptr;
    loadStore.status = nullptr;
    loadStore.li = nullptr;
}

void releaseLoadStore() {
    releaseLoadHosts();
    std::free(loadStore.names);
    std::free(loadStore.nameIndex);
    loadStore.names = nullptr;
    loadStore.nameIndex = nullptr;
    loadStore.nameCap = 0;
}

bool_t hostLoadElem(XDR *xdrs, void *elem, ZQVHeader *hdr, void *extra) {
    return xdr_hostLoadEnt(xdrs, static_cast<hostLoadEnt *>(elem), hdr, *static_cast<int *>(extra));
}

bool_t placeElem(XDR *xdrs, void *elem, ZQVHeader *hdr, void *) {
    return xdr_placeEnt(xdrs, static_cast<placeEnt *>(elem), hdr);
}

bool_t sharedElem(XDR *xdrs, void *elem, ZQVHeader *hdr, void *) {
    return xdr_sharedRsrcEnt(xdrs, static_cast<sharedRsrcEnt *>(elem), hdr);
}

// Placement entries as elements; decoded into *store (replacing it).
bool_t xdrPlaceEntries(XDR *xdrs, std::int32_t *count, placeEnt **entries, ZQVHeader *hdr,
                       placeEnt **store) {
    if (xdrs->x_op == XDR_DECODE) {
        std::free(*store);
        *store = nullptr;
        *entries = nullptr;
        if (!xdrCountedArray(xdrs, count, store, 8))
            return FALSE;
        *entries = *store;
    }
    for (int i = 0; i < *count; ++i)
        if (!xdr_arrayElement(xdrs, &(*entries)[i], hdr, placeElem, nullptr))
            return FALSE;
    return TRUE;
}

placeEnt *adjStore = nullptr;
placeEnt *placeStore = nullptr;

}  // namespace

bool_t xdr_hostLoadReply(XDR *xdrs, hostLoadReply *reply, ZQVHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        releaseLoadStore();
        reply->indicies = nullptr;
        reply->loadMatrix = nullptr;
        reply->nHosts = 0;
        return TRUE;
    }
    if (!xdr_int(xdrs, &reply->nHosts) || !xdr_int(xdrs, &reply->nIdx))
        return FALSE;
    int nHosts = reply->nHosts;
    int nIdx = reply->nIdx;
    if (xdrs->x_op == XDR_DECODE) {
        reply->indicies = nullptr;
        reply->loadMatrix = nullptr;
        // Every name takes 4 bytes at least, every host element 12.
        if (nHosts < 0 || nIdx < 0 || !xdrCountFits_(xdrs, static_cast<std::uint32_t>(nIdx), 4) ||
            !xdrCountFits_(xdrs, static_cast<std::uint32_t>(nHosts), 12))
            return FALSE;
        if (nIdx + 1 > loadStore.nameCap) {
            auto *names = static_cast<char(*)[INDEX_NAME_FIELD]>(
                std::realloc(loadStore.names, static_cast<size_t>(nIdx + 1) * INDEX_NAME_FIELD));
            if (names != nullptr)
                loadStore.names = names;
            auto **index = static_cast<char **>(
                std::realloc(loadStore.nameIndex, static_cast<size_t>(nIdx + 1) * sizeof(char *)));
            if (index != nullptr)
                loadStore.nameIndex = index;
            if (names == nullptr || index == nullptr)
                return FALSE;
            loadStore.nameCap = nIdx + 1;
        }
        for (int i = 0; i < nIdx; ++i) {
            loadStore.nameIndex[i] = loadStore.names[i];
            if (!xdrFixedStr(xdrs, loadStore.names[i], INDEX_NAME_FIELD, INDEX_NAME_FIELD))
                return FALSE;
        }
        loadStore.nameIndex[nIdx] = nullptr;
        reply->indicies = loadStore.nameIndex;
        // The matrix is sized by both counts: every host element carries its
        // length, its name, its status words and nIdx values, so the bytes
        // left must hold that much per host before it is allocated.
        const std::uint64_t perHost =
            8 + 4 * (static_cast<std::uint64_t>(hostLoadStatusWords(nIdx)) + nIdx);
        const std::uint32_t left = xdrBytesLeft_(xdrs);
        if (left != UINT32_MAX && static_cast<std::uint64_t>(nHosts) * perHost > left)
            return FALSE;
        releaseLoadHosts();
        int words = hostLoadStatusWords(nIdx) + 1;
        size_t n = static_cast<size_t>(nHosts);
        loadStore.hosts = static_cast<hostLoadEnt *>(std::calloc(n + 1, sizeof(hostLoadEnt)));
        loadStore.status = static_cast<int *>(std::calloc(n * words + 1, sizeof(int)));
        loadStore.li = static_cast<float *>(std::calloc(n * nIdx + 1, sizeof(float)));
        if (loadStore.hosts == nullptr || loadStore.status == nullptr || loadStore.li == nullptr) {
            releaseLoadHosts();
            return FALSE;
        }
        for (int i = 0; i < nHosts; ++i) {
            loadStore.hosts[i].status = loadStore.status + static_cast<size_t>(i) * words;
            loadStore.hosts[i].li = loadStore.li + static_cast<size_t>(i) * nIdx;
        }
        reply->loadMatrix = loadStore.hosts;
    } else {
        for (int i = 0; i < nIdx; ++i)
            if (!xdrFixedStr(xdrs, reply->indicies[i], INDEX_NAME_FIELD, INDEX_NAME_FIELD))
                return FALSE;
    }
    for (int i = 0; i < nHosts; ++i)
        if (!xdr_arrayElement(xdrs, &reply->loadMatrix[i], hdr, hostLoadElem, &nIdx))
            return FALSE;
    reply->flags = xdrs->x_op == XDR_DECODE ? 0 : reply->flags;
    if (xdrHdrVersion_(hdr) >= 5 && !xdr_int(xdrs, &reply->flags))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE)
        reply->extra = 0;
    if (xdrHdrVersion_(hdr) >= 13 && !xdr_u_int(xdrs, &reply->extra))
        return FALSE;
    return TRUE;
}

bool_t xdr_loadAdjReq(XDR *xdrs, loadAdjReq *req, ZQVHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        std::free(req->resReq);
        req->resReq = nullptr;
        std::free(adjStore);
        adjStore = nullptr;
        req->placeInfo = nullptr;
        req->count = 0;
        return TRUE;
    }
    longStrList longs{};
    char empty[1] = "";
    char *resReq = xdrs->x_op == XDR_ENCODE ? (req->resReq ? req->resReq : empty) : nullptr;
    if (xdrs->x_op == XDR_DECODE)
        req->resReq = nullptr;
    bool ok = xdr_int(xdrs, &req->count) &&
              xdr_strExt(xdrs, &resReq, &longs, LONGSTR_KIND_STR512, DECISION_RESREQ_MAX);
    if (xdrs->x_op == XDR_DECODE)
        req->resReq = resReq;
    if (ok && xdrs->x_op == XDR_DECODE) {
        // The count was read first; the entries follow the requirement.
        std::int32_t count = req->count;
        std::free(adjStore);
        adjStore = nullptr;
        req->placeInfo = nullptr;
        if (count < 0 || !xdrCountFits_(xdrs, static_cast<std::uint32_t>(count), 8)) {
            ok = false;
        } else if (count > 0) {
            adjStore =
                static_cast<placeEnt *>(std::calloc(static_cast<size_t>(count), sizeof(placeEnt)));
            ok = adjStore != nullptr;
            req->placeInfo = adjStore;
        }
    }
    for (int i = 0; ok && i < req->count; ++i)
        ok = xdr_arrayElement(xdrs, &req->placeInfo[i], hdr, placeElem, nullptr);
    if (ok && xdrHdrVersion_(hdr) >= 34) {
        ok = xdr_longStrList(xdrs, &longs);
        if (ok && xdrs->x_op == XDR_DECODE)
            takeLongResReq(&longs, &req->resReq);
    }
    freeLongStrList(&longs);
    if (!ok && xdrs->x_op == XDR_DECODE) {
        std::free(req->resReq);
        req->resReq = nullptr;
        std::free(adjStore);
        adjStore = nullptr;
        req->placeInfo = nullptr;
        req->count = 0;
    }
    return ok ? TRUE : FALSE;
}

int xdrsize_loadAdjReq(const loadAdjReq *req) {
    return xdrsize_string(req->resReq) + 4 + 68 * req->count;
}

bool_t xdr_placeInfoList(XDR *xdrs, placeInfoList *list, ZQVHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        std::free(placeStore);
        placeStore = nullptr;
        list->entries = nullptr;
        list->count = 0;
        return TRUE;
    }
    if (xdrs->x_op == XDR_ENCODE && !xdr_int(xdrs, &list->count))
        return FALSE;
    if (xdrPlaceEntries(xdrs, &list->count, &list->entries, hdr, &placeStore))
        return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        std::free(placeStore);
        placeStore = nullptr;
        list->entries = nullptr;
        list->count = 0;
    }
    return FALSE;
}

bool_t xdr_sharedRsrcReq(XDR *xdrs, sharedRsrcReq *req, ZQVHeader *) {
    if (xdrs->x_op == XDR_FREE) {
        freeStrings(&req->count, &req->resources);
        std::free(req->hostName);
        req->hostName = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        req->resources = nullptr;
        req->hostName = nullptr;
    }
    std::int32_t count = req->count;
    if (!xdr_int(xdrs, &count) || !xdr_int(xdrs, &req->options))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        if (count < 0 || !xdrCountFits_(xdrs, static_cast<std::uint32_t>(count), 4))
            return FALSE;
        req->count = count;
        if (count > 0) {
            req->resources =
                static_cast<char **>(std::calloc(static_cast<size_t>(count), sizeof(char *)));
            if (req->resources == nullptr) {
                req->count = 0;
                return FALSE;
            }
        }
    }
    bool ok = true;
    for (int i = 0; ok && i < req->count; ++i) ok = xdr_dynString(xdrs, &req->resources[i]);
    ok = ok && xdr_dynString(xdrs, &req->hostName);
    if (!ok && xdrs->x_op == XDR_DECODE) {
        freeStrings(&req->count, &req->resources);
        std::free(req->hostName);
        req->hostName = nullptr;
    }
    return ok ? TRUE : FALSE;
}

bool_t xdr_sharedRsrcReply(XDR *xdrs, sharedRsrcReply *reply, ZQVHeader *hdr) {
    auto release = [&] {
        if (reply->entries != nullptr) {
            XDR fx{};
            fx.x_op = XDR_FREE;
            for (int i = 0; i < reply->count; ++i) xdr_sharedRsrcEnt(&fx, &reply->entries[i], hdr);
            std::free(reply->entries);
        }
        reply->entries = nullptr;
        reply->count = 0;
    };
    if (xdrs->x_op == XDR_FREE) {
        release();
        return TRUE;
    }
    std::int32_t count = reply->count;
    if (!xdr_int(xdrs, &count) || !xdr_int(xdrs, &reply->value))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        reply->entries = nullptr;
        reply->count = 0;
        if (count < 0 || !xdrCountFits_(xdrs, static_cast<std::uint32_t>(count), 12))
            return FALSE;
        if (count > 0) {
            reply->entries = static_cast<sharedRsrcEnt *>(
                std::calloc(static_cast<size_t>(count), sizeof(sharedRsrcEnt)));
            if (reply->entries == nullptr)
                return FALSE;
        }
        // Count what is decoded so that a failure frees only those.
        for (int i = 0; i < count; ++i) {
            reply->count = i + 1;
            if (!xdr_arrayElement(xdrs, &reply->entries[i], hdr, sharedElem, nullptr)) {
                release();
                return FALSE;
            }
        }
        reply->count = count;
        return TRUE;
    }
    for (int i = 0; i < reply->count; ++i)
        if (!xdr_arrayElement(xdrs, &reply->entries[i], hdr, sharedElem, nullptr))
            return FALSE;
    return TRUE;
}

bool_t xdr_loadVectorRec(XDR *xdrs, loadVectorRec *rec, ZQVHeader *hdr) {
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    if (!xdr_loadVectors(xdrs, &rec->vectors, hdr))
        return FALSE;
    for (auto &group : rec->groups)
        for (std::int32_t &v : group)
            if (!xdr_int(xdrs, &v))
                return FALSE;
    return (xdrFixedStr(xdrs, rec->text1, sizeof rec->text1, 64) &&
            xdrFixedStr(xdrs, rec->text2, sizeof rec->text2, 64) &&
            xdrFixedStr(xdrs, rec->text3, sizeof rec->text3, 256))
               ? TRUE
               : FALSE;
}
