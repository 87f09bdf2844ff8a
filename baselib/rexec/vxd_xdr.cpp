// XDR of the remote-execution request bodies and records.
#include "baselib/rexec/vxd_xdr.h"

#include <termios.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "baselib/conf/invoke_cmd.h"
#include "baselib/xdr/rusage_xdr.h"

namespace {

vxdUsageKVPFunc vxdxUsageKVP = nullptr;

// Element routine over a single int.
bool_t vxdxIntElem(XDR *xdrs, std::int32_t *v, ZQVHeader *) {
    return xdrs->x_op == XDR_FREE ? TRUE : xdrInt_(xdrs, v);
}

bool_t vxdxInts(XDR *xdrs, std::int32_t *v, int n) {
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    for (int i = 0; i < n; ++i)
        if (!xdrInt_(xdrs, &v[i]))
            return FALSE;
    return TRUE;
}

// A string of at most max bytes; a null text is sent as the empty string.
bool_t vxdxStr(XDR *xdrs, char **text, std::uint32_t max) {
    if (xdrs->x_op == XDR_ENCODE && *text == nullptr) {
        char empty[1] = {'\0'};
        char *p = empty;
        return xdr_string(xdrs, &p, max);
    }
    return xdrStrMax_(xdrs, text, max);
}

constexpr std::uint32_t vxdxAnyLen = UINT32_MAX - 4;

// A counted list whose entries travel as elements (or bare when element is
// false).  Decode allocates the array, zeroed, and releases everything on a
// failure; free releases every entry and the array.
template <class T>
bool_t vxdxList(XDR *xdrs, std::int32_t *count, T **list, ZQVHeader *hdr,
                bool_t (*proc)(XDR *, T *, ZQVHeader *), std::uint32_t minBytes,
                bool element = true) {
    auto one = [&](T *e) {
        return element ? xdr_arrayElement(xdrs, e, hdr, proc) : proc(xdrs, e, hdr);
    };
    switch (xdrs->x_op) {
        case XDR_ENCODE:
            if (*count < 0 || (*count > 0 && *list == nullptr) || !xdrInt_(xdrs, count))
                return FALSE;
            for (int i = 0; i < *count; ++i)
                if (!one(&(*list)[i]))
                    return FALSE;
            return TRUE;
        case XDR_DECODE: {
            *list = nullptr;
            std::int32_t n = 0;
            if (!xdrInt_(xdrs, &n) || n < 0 || !xdrCountFits_(xdrs, n, minBytes))
                return FALSE;
            *count = 0;
            if (n == 0)
                return TRUE;
            T *arr = static_cast<T *>(std::calloc(n, sizeof(T)));
            if (arr == nullptr)
                return FALSE;
            for (int i = 0; i < n; ++i) {
                if (!one(&arr[i])) {
                    XDR fx{};
                    fx.x_op = XDR_FREE;
                    for (int j = 0; j <= i; ++j) proc(&fx, &arr[j], hdr);
                    std::free(arr);
                    return FALSE;
                }
            }
            *list = arr;
            *count = n;
            return TRUE;
        }
        case XDR_FREE:
            if (*list != nullptr)
                for (int i = 0; i < *count; ++i) proc(xdrs, &(*list)[i], hdr);
            std::free(*list);
            *list = nullptr;
            *count = 0;
            return TRUE;
    }
    return FALSE;
}

// A null-terminated array of count texts (count + 1 entries on decode).
bool_t vxdxStrArray(XDR *xdrs, std::int32_t *count, char ***arr, bool fixDisplay) {
    switch (xdrs->x_op) {
        case XDR_ENCODE:
            if (*count < 0 || (*count > 0 && *arr == nullptr) || !xdrInt_(xdrs, count))
                return FALSE;
            for (int i = 0; i < *count; ++i) {
                char *text = (*arr)[i];
                if (text == nullptr)
                    return FALSE;
                if (fixDisplay && std::strncmp(text, "DISPLAY=", 8) == 0)
                    text = const_cast<char *>(fixDisplayEnv(text));
                if (!xdr_string(xdrs, &text, vxdxAnyLen))
                    return FALSE;
            }
            return TRUE;
        case XDR_DECODE: {
            *arr = nullptr;
            std::int32_t n = 0;
            if (!xdrInt_(xdrs, &n) || n < 0 || !xdrCountFits_(xdrs, n, 4))
                return FALSE;
            char **texts = static_cast<char **>(std::calloc(std::size_t(n) + 1, sizeof(char *)));
            if (texts == nullptr)
                return FALSE;
            for (int i = 0; i < n; ++i) {
                if (!xdrStrMax_(xdrs, &texts[i], vxdxAnyLen)) {
                    XDR fx{};
                    fx.x_op = XDR_FREE;
                    for (int j = 0; j < i; ++j) xdrStrMax_(&fx, &texts[j], vxdxAnyLen);
                    std::free(texts);
                    *count = 0;
                    return FALSE;
                }
            }
            *arr = texts;
            *count = n;
            return TRUE;
        }
        case XDR_FREE:
            if (*arr != nullptr) {
                for (int i = 0; i < *count; ++i) xdrStrMax_(xdrs, &(*arr)[i], vxdxAnyLen);
                std::free(*arr);
            }
            *arr = nullptr;
            *count = 0;
            return TRUE;
    }
    return FALSE;
}

bool_t vxdxLimitWords(XDR *xdrs, uint4Rec *words, ZQVHeader *) {
    return xdrs->x_op == XDR_FREE ? TRUE : xdr_4uint(xdrs, words);
}

// The local terminal flags that the portable bits of each mode word stand
// for, and the local positions of the portable control characters.  A 0
// entry has no local counterpart.
const std::uint32_t vxdxIflagTable[VXD_TERM_IFLAG_BITS] = {
    IGNBRK, BRKINT, IGNPAR, PARMRK, INPCK, ISTRIP, INLCR, IGNCR, ICRNL, IUCLC, IXON, IXANY, IXOFF};
const std::uint32_t vxdxCflagTable[VXD_TERM_CFLAG_BITS] = {
    CS5,   CS6,   CS7,   CS8,    CSTOPB, CREAD,  PARENB,  PARODD,  HUPCL,   CLOCAL,
    B50,   B75,   B110,  B134,   B150,   B200,   B300,    B600,    B1200,   B1800,
    B2400, B4800, B9600, B19200, B38400, B57600, B115200, B230400, CRTSCTS, CMSPAR};
const std::uint32_t vxdxOflagTable[VXD_TERM_OFLAG_BITS] = {
    OPOST, OLCUC, ONLCR, OCRNL, ONOCR, ONLRET, OFILL, OFDEL, NLDLY, CRDLY, TABDLY, BSDLY};
const std::uint32_t vxdxLflagTable[VXD_TERM_LFLAG_BITS] = {ISIG,  ICANON, XCASE,  ECHO,   ECHOE,
                                                           ECHOK, ECHONL, NOFLSH, TOSTOP, IEXTEN};
// Position 17 holds the delayed-suspend character, which this platform lacks.
const int vxdxCcIndex[VXD_TERM_PORTABLE_CC] = {VINTR,    VQUIT,    VERASE,  VKILL,  VEOF,  VEOL,
                                               VEOL2,    VSWTC,    VSTART,  VSTOP,  VSUSP, 17,
                                               VREPRINT, VDISCARD, VWERASE, VLNEXT, VMIN,  VTIME};

bool_t vxdxUsageBody(XDR *xdrs, jRusage *usage, ZQVHeader *hdr) {
    if (!xdr_jRusage2(xdrs, usage, hdr))
        return FALSE;
    if (xdrHdrVersion_(hdr) >= 34 && vxdxUsageKVP != nullptr && !vxdxUsageKVP(xdrs, usage, hdr)) {
        if (xdrs->x_op == XDR_DECODE) {
            XDR fx{};
            fx.x_op = XDR_FREE;
            xdr_jRusage2(&fx, usage, hdr);
        }
        return FALSE;
    }
    return TRUE;
}

bool_t vxdxUsageEntry(XDR *xdrs, vxdUsageEnt *e, ZQVHeader *hdr) {
    if (!vxdxInts(xdrs, &e->id, 1) || !vxdxInts(xdrs, &e->kind, 1))
        return FALSE;
    if (!xdr_arrayElement(xdrs, &e->usage, hdr, xdr_jRusage2))
        return FALSE;
    if (xdrHdrVersion_(hdr) >= 34 && vxdxUsageKVP != nullptr && !vxdxUsageKVP(xdrs, &e->usage, hdr))
        return FALSE;
    return TRUE;
}

bool_t vxdxTriple(XDR *xdrs, vxdTriple *t, ZQVHeader *) {
    return vxdxInts(xdrs, t->v, 3);
}

bool_t vxdxPair(XDR *xdrs, vxdPair *p, ZQVHeader *) {
    return vxdxInts(xdrs, p->v, 2);
}

bool_t vxdxZqvRusage(XDR *xdrs, zqvRusage *ru, ZQVHeader *) {
    return xdrs->x_op == XDR_FREE ? TRUE : xdr_zqvRusage(xdrs, ru);
}

int vxdxStrSize(const char *text) {
    return text == nullptr ? 8 : 8 + static_cast<int>((std::strlen(text) + 1) & ~std::size_t{3});
}

}  // namespace

vxdUsageKVPFunc setVxdUsageKVPHook_(vxdUsageKVPFunc func) {
    vxdUsageKVPFunc old = vxdxUsageKVP;
    vxdxUsageKVP = func;
    return old;
}

bool_t xdr_vxdConnectReq(XDR *xdrs, vxdConnectReq *req, ZQVHeader *hdr) {
    const int version = xdrHdrVersion_(hdr);
    const bool freeing = xdrs->x_op == XDR_FREE;
    if (!xdr_afstokens(xdrs, &req->tokens, hdr, nullptr))
        return FALSE;
    if (version >= 3 || freeing) {
        if (!xdr_dynBytes(xdrs, &req->eexec))
            goto fail;
    } else if (xdrs->x_op == XDR_DECODE) {
        req->eexec = countedBytes{0, nullptr};
    }
    if (version >= 19) {
        if (!vxdxInts(xdrs, &req->options, 1))
            goto fail;
    } else if (xdrs->x_op == XDR_DECODE) {
        req->options = 0;
    }
    return TRUE;
fail:
    if (xdrs->x_op == XDR_DECODE) {
        XDR fx{};
        fx.x_op = XDR_FREE;
        xdr_afstokens(&fx, &req->tokens, hdr, nullptr);
        xdr_dynBytes(&fx, &req->eexec);
    }
    return FALSE;
}

int vxdAllUnlimited(vxdTaskReq *req) {
    for (vxdRlimit64 &rl : req->rlimits) rl = vxdRlimit64{~std::uint64_t{0}, ~std::uint64_t{0}};
    return 0;
}

bool_t xdr_vxdTaskReq(XDR *xdrs, vxdTaskReq *req, ZQVHeader *hdr) {
    if (xdrs->x_op == XDR_FREE)
        return vxdxStrArray(xdrs, &req->argc, &req->argv, false);
    if (!xdr_raw2(xdrs, &req->port) || !xdrInt_(xdrs, &req->rtaskId) ||
        !xdrInt_(xdrs, &req->umask) || !xdrInt_(xdrs, &req->reserved) ||
        !xdrInt_(xdrs, &req->options))
        return FALSE;
    if (xdrs->x_op == XDR_ENCODE) {
        char *cwd = req->cwd;
        if (!xdr_string(xdrs, &cwd, VXD_MAX_CWD))
            return FALSE;
    } else if (!xdrDecodeFixedStr_(xdrs, req->cwd, sizeof req->cwd, VXD_MAX_CWD)) {
        return FALSE;
    }
    if (!vxdxStrArray(xdrs, &req->argc, &req->argv, false))
        return FALSE;

    std::int32_t nlimits = VXD_NLIMITS;
    bool ok = xdrInt_(xdrs, &nlimits) && nlimits >= 0;
    if (ok && xdrs->x_op == XDR_DECODE) {
        if (nlimits > VXD_NLIMITS)
            nlimits = VXD_NLIMITS;
        vxdAllUnlimited(req);
    }
    for (int i = 0; ok && i < nlimits; ++i) {
        uint4Rec words{};
        if (xdrs->x_op == XDR_ENCODE)
            rlimitEncode64_(i, &req->rlimits[i], &words);
        ok = xdr_arrayElement(xdrs, &words, hdr, vxdxLimitWords);
        if (ok && xdrs->x_op == XDR_DECODE)
            rlimitDecode64_(i, &req->rlimits[i], &words);
    }
    if (!ok && xdrs->x_op == XDR_DECODE) {
        XDR fx{};
        fx.x_op = XDR_FREE;
        vxdxStrArray(&fx, &req->argc, &req->argv, false);
    }
    return ok ? TRUE : FALSE;
}

bool_t xdr_vxdEnv(XDR *xdrs, vxdEnv *env, ZQVHeader *) {
    return vxdxStrArray(xdrs, &env->count, &env->env, true);
}

bool_t vxdPortableBits(XDR *xdrs, std::uint32_t *local, const std::uint32_t *table, int n) {
    std::uint32_t word = 0;
    if (!xdrU32_(xdrs, &word))
        return FALSE;
    for (int i = 0; i < n && i < 32; ++i)
        if (word & (1u << i))
            *local |= table[i];
    return TRUE;
}

bool_t xdr_vxdTermModes(XDR *xdrs, vxdTermModes *modes, ZQVHeader *) {
    // The modes are not sent: the remote side keeps its own.
    if (xdrs->x_op != XDR_DECODE)
        return TRUE;
    *modes = vxdTermModes{};
    if (!vxdPortableBits(xdrs, &modes->iflag, vxdxIflagTable, VXD_TERM_IFLAG_BITS) ||
        !vxdPortableBits(xdrs, &modes->cflag, vxdxCflagTable, VXD_TERM_CFLAG_BITS) ||
        !vxdPortableBits(xdrs, &modes->oflag, vxdxOflagTable, VXD_TERM_OFLAG_BITS) ||
        !vxdPortableBits(xdrs, &modes->lflag, vxdxLflagTable, VXD_TERM_LFLAG_BITS) ||
        !xdrInt_(xdrs, &modes->background))
        return FALSE;
    std::memset(modes->cc, 255, sizeof modes->cc);
    for (int i = 0; i < VXD_TERM_PORTABLE_CC; ++i) {
        u_char c = 0;
        if (!xdr_u_char(xdrs, &c))
            return FALSE;
        modes->cc[vxdxCcIndex[i]] = c;
    }
    return TRUE;
}

bool_t xdr_vxdTermReq(XDR *xdrs, vxdTermReq *req, ZQVHeader *hdr) {
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    return xdr_vxdTermModes(xdrs, &req->modes, hdr) && xdr_u_short(xdrs, &req->rows) &&
           xdr_u_short(xdrs, &req->cols) && xdr_u_short(xdrs, &req->xpixel) &&
           xdr_u_short(xdrs, &req->ypixel);
}

bool_t xdr_vxdSigReq(XDR *xdrs, vxdSigReq *req, ZQVHeader *) {
    return vxdxInts(xdrs, &req->id, 1) && vxdxInts(xdrs, &req->idKind, 1) &&
           vxdxInts(xdrs, &req->sig, 1);
}

bool_t xdr_vxdDir(XDR *xdrs, vxdDir *req, ZQVHeader *) {
    return xdrStrMax_(xdrs, &req->dir, VXD_MAX_DIR);
}

bool_t xdr_vxdIntPair(XDR *xdrs, vxdIntPair *pair, ZQVHeader *) {
    return vxdxInts(xdrs, &pair->first, 1) && vxdxInts(xdrs, &pair->second, 1);
}

bool_t xdr_vxdUsageReq(XDR *xdrs, vxdUsageReq *req, ZQVHeader *) {
    return vxdxInts(xdrs, &req->id, 1) && vxdxInts(xdrs, &req->idKind, 1) &&
           vxdxInts(xdrs, &req->options, 1);
}

bool_t xdr_vxdUsageReply(XDR *xdrs, jRusage *usage, ZQVHeader *hdr) {
    return vxdxUsageBody(xdrs, usage, hdr);
}

bool_t xdr_vxdString(XDR *xdrs, char **text, ZQVHeader *) {
    return xdrStrMax_(xdrs, text, vxdxAnyLen);
}

bool_t xdr_vxdTripleList(XDR *xdrs, vxdTripleList *tl, ZQVHeader *hdr) {
    return vxdxList(xdrs, &tl->count, &tl->list, hdr, vxdxTriple, 16);
}

bool_t xdr_vxdNamedIdLists(XDR *xdrs, vxdNamedIdLists *rec, ZQVHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        xdrStrMax_(xdrs, &rec->name, VXD_NAMED_NAME_MAX);
        xdrStrMax_(xdrs, &rec->text, VXD_NAMED_TEXT_MAX);
        std::free(rec->first);
        std::free(rec->second);
        rec->first = rec->second = nullptr;
        rec->count = 0;
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) {
        rec->name = rec->text = nullptr;
        rec->first = rec->second = nullptr;
    }
    bool ok = vxdxStr(xdrs, &rec->name, VXD_NAMED_NAME_MAX) && xdrInt_(xdrs, &rec->value) &&
              vxdxStr(xdrs, &rec->text, VXD_NAMED_TEXT_MAX);
    std::int32_t count = rec->count;
    ok = ok && xdrInt_(xdrs, &count) && count >= 0;
    if (ok && decoding) {
        ok = xdrCountFits_(xdrs, count, 16);
        if (ok && count > 0) {
            rec->first = static_cast<std::int32_t *>(std::calloc(count, sizeof(std::int32_t)));
            rec->second = static_cast<std::int32_t *>(std::calloc(count, sizeof(std::int32_t)));
            ok = rec->first != nullptr && rec->second != nullptr;
        }
        rec->count = ok ? count : 0;
    } else if (ok && count > 0) {
        ok = rec->first != nullptr && rec->second != nullptr;
    }
    for (int i = 0; ok && i < count; ++i)
        ok = xdr_arrayElement(xdrs, &rec->first[i], hdr, vxdxIntElem) &&
             xdr_arrayElement(xdrs, &rec->second[i], hdr, vxdxIntElem);
    ok = ok && xdr_time_t(xdrs, &rec->time) && vxdxInts(xdrs, rec->tail, 3);
    if (!ok && decoding) {
        XDR fx{};
        fx.x_op = XDR_FREE;
        xdr_vxdNamedIdLists(&fx, rec, hdr);
    }
    return ok ? TRUE : FALSE;
}

int xdrsize_vxdNamedIdLists(const vxdNamedIdLists *rec) {
    // Each of the two lists has count entries.
    return 1640 + 12 * 2 * (rec != nullptr && rec->count > 0 ? rec->count : 0);
}

bool_t xdr_vxdUsageList(XDR *xdrs, vxdUsageList *ul, ZQVHeader *hdr) {
    return vxdxList(xdrs, &ul->count, &ul->list, hdr, vxdxUsageEntry, 16);
}

bool_t xdr_vxdPairList(XDR *xdrs, vxdPairList *pl, ZQVHeader *hdr) {
    return vxdxList(xdrs, &pl->count, &pl->list, hdr, vxdxPair, 12);
}

int xdrsize_vxdPairList(const vxdPairList *pl) {
    return 4 + 12 * (pl != nullptr && pl->count > 0 ? pl->count : 0);
}

bool_t xdr_vxdTimedRec(XDR *xdrs, vxdTimedRec *rec, ZQVHeader *) {
    if (xdrs->x_op == XDR_FREE) {
        xdrStrMax_(xdrs, &rec->text1, vxdxAnyLen);
        xdrStrMax_(xdrs, &rec->text2, vxdxAnyLen);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE)
        rec->text1 = rec->text2 = nullptr;
    static const int order[] = {0, 3, 2, 4, 5, 0, 1};
    for (int idx : order)
        if (!xdrInt_(xdrs, &rec->v[idx]))
            return FALSE;
    if (!xdr_time_t(xdrs, &rec->time) || !vxdxStr(xdrs, &rec->text1, vxdxAnyLen))
        return FALSE;
    if (!vxdxStr(xdrs, &rec->text2, vxdxAnyLen)) {
        if (xdrs->x_op == XDR_DECODE) {
            XDR fx{};
            fx.x_op = XDR_FREE;
            xdrStrMax_(&fx, &rec->text1, vxdxAnyLen);
        }
        return FALSE;
    }
    return TRUE;
}

bool_t xdr_vxdFamilyRec(XDR *xdrs, vxdFamilyRec *rec, ZQVHeader *hdr) {
    if (!vxdxInts(xdrs, &rec->v[0], 1))
        return FALSE;
    if (xdrHdrVersion_(hdr) >= 5)
        return vxdxInts(xdrs, &rec->v[1], 2);
    if (xdrs->x_op == XDR_DECODE)
        rec->v[1] = rec->v[2] = -1;
    return TRUE;
}

bool_t xdr_vxdKeyVal(XDR *xdrs, vxdKeyVal *kv, ZQVHeader *) {
    if (xdrs->x_op == XDR_FREE) {
        xdrStrMax_(xdrs, &kv->key, vxdxAnyLen);
        xdrStrMax_(xdrs, &kv->value, vxdxAnyLen);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE)
        kv->key = kv->value = nullptr;
    if (!vxdxStr(xdrs, &kv->key, vxdxAnyLen))
        return FALSE;
    if (!vxdxStr(xdrs, &kv->value, vxdxAnyLen)) {
        if (xdrs->x_op == XDR_DECODE) {
            XDR fx{};
            fx.x_op = XDR_FREE;
            xdrStrMax_(&fx, &kv->key, vxdxAnyLen);
        }
        return FALSE;
    }
    return TRUE;
}

bool_t xdr_vxdKeyValRec(XDR *xdrs, vxdKeyValRec *rec, ZQVHeader *hdr) {
    return vxdxInts(xdrs, rec->v, 3) &&
           vxdxList(xdrs, &rec->count, &rec->pairs, hdr, xdr_vxdKeyVal, 12);
}

bool_t xdr_vxdKeyValList(XDR *xdrs, vxdKeyValList *list, ZQVHeader *hdr) {
    return vxdxList(xdrs, &list->count, &list->pairs, hdr, xdr_vxdKeyVal, 12);
}

int xdrsize_vxdKeyVal(const vxdKeyVal *kv) {
    return vxdxStrSize(kv->key) + vxdxStrSize(kv->value);
}

namespace {
int vxdxPairsSize(int count, const vxdKeyVal *pairs) {
    int size = 0;
    for (int i = 0; pairs != nullptr && i < count; ++i) size += 4 + xdrsize_vxdKeyVal(&pairs[i]);
    return size;
}
}  // namespace

int xdrsize_vxdKeyValRec(const vxdKeyValRec *rec) {
    return 16 + vxdxPairsSize(rec->count, rec->pairs);
}

int xdrsize_vxdKeyValList(const vxdKeyValList *list) {
    return 4 + vxdxPairsSize(list->count, list->pairs);
}

bool_t xdr_vxdRusageRec(XDR *xdrs, vxdRusageRec *rec, ZQVHeader *hdr) {
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    if (!xdrInt_(xdrs, &rec->kind))
        return FALSE;
    if (rec->kind != 1)
        return TRUE;
    if (!xdrInt_(xdrs, &rec->value))
        return FALSE;
    zqvRusage z{};
    if (xdrs->x_op == XDR_ENCODE)
        rusage2ZqvRusage(&rec->ru, &z);
    if (!xdr_arrayElement(xdrs, &z, hdr, vxdxZqvRusage))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE)
        zqvRusage2Rusage(&z, &rec->ru);
    return TRUE;
}

bool_t xdrSkipHeader(XDR *xdrs, int offset) {
    return xdr_setpos(xdrs, static_cast<u_int>(offset + getHdrSize_()));
}
