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
            for (int i = 0; i < longs.count; ++i)
                if (longs.entries[i].kind == LONGSTR_KIND_STR512) {
                    std::free(req->resReq);
                    req->resReq = longs.entries[i].text;
                    longs.entries[i].text = nullptr;
                }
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
