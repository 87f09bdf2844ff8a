// XDR of the authentication data, key/value parameter lists and AFS tokens.
#include "baselib/xdr/auth_xdr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/xdr/xdr_blocks.h"

namespace {

bool kindHasData(std::int32_t kind) {
    return kind >= 2 && kind <= 4;
}

std::uint64_t authPadded(std::uint32_t n) {
    return (std::uint64_t{n} + 3u) & ~std::uint64_t{3};
}

bool_t intElem(XDR *xdrs, void *elem, ZQVHeader *, void *) {
    return xdr_int(xdrs, static_cast<int *>(elem));
}

// A counted block of exactly the record's length word or less, into a block
// the decoder allocates.
bool_t authData(XDR *xdrs, zqvAuth *auth) {
    std::uint32_t n = static_cast<std::uint32_t>(auth->len);
    if (xdrs->x_op == XDR_ENCODE) {
        if (auth->len < 0 || (auth->len > 0 && auth->data == nullptr))
            return FALSE;
        return xdr_u_int(xdrs, &n) && (n == 0 || xdr_opaque(xdrs, auth->data, n));
    }
    if (auth->len < 0 || authPadded(n) + 4 > xdrBytesLeft_(xdrs) + std::uint64_t{0})
        return FALSE;
    std::uint32_t sent = 0;
    if (!xdr_u_int(xdrs, &sent) || sent > n)
        return FALSE;
    if (n > 0) {
        auth->data = static_cast<char *>(calloc(n, 1));
        if (auth->data == nullptr)
            return FALSE;
    }
    return sent == 0 || xdr_opaque(xdrs, auth->data, sent);
}

}  // namespace

bool_t xdr_zqvAuth(XDR *xdrs, zqvAuth *auth, ZQVHeader *hdr) {
    if (xdrs == nullptr || auth == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free(auth->data);
        auth->data = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE)
        auth->data = nullptr;
    stringBuf name{auth->username, ZQV_AUTH_NAME_MAX};
    std::int32_t kind = auth->kind;
    bool_t ok = xdr_int(xdrs, &auth->uid) && xdr_int(xdrs, &auth->gid) &&
                xdr_stringBuf(xdrs, &name) && xdr_int(xdrs, &kind);
    if (ok) {
        auth->kind = static_cast<zqvAuthKind>(kind);
        if (kindHasData(kind))
            ok = xdr_int(xdrs, &auth->len) && authData(xdrs, auth);
        else
            ok = xdr_arrayElement(xdrs, &auth->len, hdr, intElem, nullptr);
    }
    if (ok) {
        if (xdrs->x_op == XDR_ENCODE) {
            auth->options |= 1;
            ok = xdr_int(xdrs, &auth->options);
        } else if (xdrHdrVersion_(hdr) >= 6) {
            ok = xdr_int(xdrs, &auth->options);
        } else {
            auth->options = -1;
        }
    }
    if (!ok && xdrs->x_op == XDR_DECODE) {
        free(auth->data);
        auth->data = nullptr;
    }
    return ok;
}

int xdrsize_zqvAuth(const zqvAuth *auth) {
    if (auth == nullptr)
        return 0;
    int n = static_cast<int>(strnlen(auth->username, sizeof auth->username)) & ~3;
    if (kindHasData(auth->kind))
        return n + (auth->len & ~3) + 48;
    return n + 44;
}

// ---- Key/value parameter lists ----

namespace {

void freePairTexts(PKVP *p) {
    free(p->key);
    free(p->value);
    free(p->extra);
    p->key = p->value = p->extra = nullptr;
}

void freePairs(PKVPs *pairs, int upTo) {
    for (int i = 0; pairs->entries != nullptr && i < upTo; i++) freePairTexts(&pairs->entries[i]);
    free(pairs->entries);
    free(pairs->text);
    pairs->entries = nullptr;
    pairs->text = nullptr;
    pairs->count = 0;
}

bool_t pairElem(XDR *xdrs, void *elem, ZQVHeader *, void *) {
    auto *p = static_cast<PKVP *>(elem);
    if (xdrs->x_op == XDR_ENCODE)
        p->flags = (p->value != nullptr ? 1 : 0) | (p->extra != nullptr ? 2 : 0);
    else if (xdrs->x_op == XDR_DECODE)
        *p = PKVP{};
    if (!xdr_int(xdrs, &p->flags) || !xdr_dynString(xdrs, &p->key))
        return FALSE;
    if ((p->flags & 1) && !xdr_dynString(xdrs, &p->value))
        return FALSE;
    if ((p->flags & 2) && !xdr_dynString(xdrs, &p->extra))
        return FALSE;
    return TRUE;
}

int sizeOfText(const char *text) {
    return text == nullptr ? 8 : static_cast<int>(((strlen(text) + 1) & ~size_t{3}) + 8);
}

}  // namespace

bool_t xdr_PKVPs(XDR *xdrs, PKVPs *pairs, ZQVHeader *hdr) {
    if (xdrs == nullptr || pairs == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freePairs(pairs, pairs->count);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        pairs->count = 0;
        pairs->text = nullptr;
        pairs->entries = nullptr;
    }
    if (!xdr_int(xdrs, &pairs->count) || !xdr_dynString(xdrs, &pairs->text)) {
        if (xdrs->x_op == XDR_DECODE)
            freePairs(pairs, 0);
        return FALSE;
    }
    int count = pairs->count;
    if (xdrs->x_op == XDR_DECODE && count > 0) {
        // Each entry takes at least its length, flags and key length words.
        if (!xdrCountFits_(xdrs, static_cast<std::uint32_t>(count), 12)) {
            freePairs(pairs, 0);
            return FALSE;
        }
        pairs->entries = static_cast<PKVP *>(calloc(static_cast<size_t>(count), sizeof(PKVP)));
        if (pairs->entries == nullptr) {
            freePairs(pairs, 0);
            return FALSE;
        }
    }
    if (count > 0 && pairs->entries == nullptr)
        return FALSE;
    for (int i = 0; i < count; i++) {
        if (!xdr_arrayElement(xdrs, &pairs->entries[i], hdr, pairElem, nullptr)) {
            if (xdrs->x_op == XDR_DECODE)
                freePairs(pairs, i + 1);
            return FALSE;
        }
    }
    return TRUE;
}

int xdrsize_PKVP(const PKVP *pair) {
    if (pair == nullptr)
        return 0;
    return sizeOfText(pair->key) + sizeOfText(pair->value) + sizeOfText(pair->extra) + 8;
}

int xdrsize_PKVPs(const PKVPs *pairs) {
    if (pairs == nullptr)
        return 0;
    int total = sizeOfText(pairs->text) + 4;
    for (int i = 0; pairs->entries != nullptr && i < pairs->count; i++)
        total += xdrsize_PKVP(&pairs->entries[i]);
    return total;
}

// ---- AFS tokens ----

namespace {

// Blob offsets after the ticket of length t.
constexpr std::int64_t kClearLenAt = 4, kHandleAt = 8, kKeyAt = 12, kUidAt = 20, kStartAt = 24,
                       kEndAt = 28, kFlagAt = 32, kCellAt = 36;
constexpr int kClearTokenLen = 24;
constexpr std::uint32_t kCellMax = 512;

bool_t blobWord(XDR *xdrs, char *blob, std::int64_t at) {
    std::int32_t w;
    memcpy(&w, blob + at, sizeof w);
    if (!xdr_int(xdrs, &w))
        return FALSE;
    memcpy(blob + at, &w, sizeof w);
    return TRUE;
}

bool_t tokenElem(XDR *xdrs, void *elem, ZQVHeader *, void *) {
    auto *tok = static_cast<afsToken *>(elem);
    bool decode = xdrs->x_op == XDR_DECODE;
    if (!xdr_int(xdrs, &tok->blobLen) || tok->blobLen < 0)
        return FALSE;
    if (decode) {
        if (tok->blobLen > AFS_TOKEN_BLOB_MAX)
            return FALSE;
        if (tok->blobLen > 0) {
            tok->blob = static_cast<char *>(calloc(static_cast<size_t>(tok->blobLen), 1));
            if (tok->blob == nullptr)
                return FALSE;
        }
    }
    // The ticket length decides every later offset: all of them and the
    // cell name's first byte must lie inside the blob.
    if (tok->blob == nullptr || tok->blobLen < 4)
        return FALSE;
    std::int32_t t;
    memcpy(&t, tok->blob, sizeof t);
    if (!xdr_int(xdrs, &t) || t < 0 || std::int64_t{t} + kCellAt >= tok->blobLen)
        return FALSE;
    memcpy(tok->blob, &t, sizeof t);
    char *at = tok->blob + t;
    std::int32_t clearLen;
    memcpy(&clearLen, at + kClearLenAt, sizeof clearLen);
    if (!xdr_int(xdrs, &clearLen) || clearLen != kClearTokenLen)
        return FALSE;
    memcpy(at + kClearLenAt, &clearLen, sizeof clearLen);

    std::uint32_t keyLen = 8;
    if (!blobWord(xdrs, at, kHandleAt) || !xdr_u_int(xdrs, &keyLen) || keyLen > 8 ||
        (keyLen > 0 && !xdr_opaque(xdrs, at + kKeyAt, keyLen)) || !blobWord(xdrs, at, kUidAt) ||
        !blobWord(xdrs, at, kStartAt) || !blobWord(xdrs, at, kEndAt) ||
        !blobWord(xdrs, at, kFlagAt))
        return FALSE;

    // The cell name with its terminator stays inside the blob.
    std::int64_t room = tok->blobLen - (t + kCellAt);
    char *cell = at + kCellAt;
    std::uint32_t cellMax = room - 1 < kCellMax ? static_cast<std::uint32_t>(room - 1) : kCellMax;
    if (decode) {
        if (!xdrDecodeFixedStr_(xdrs, cell, static_cast<std::size_t>(room), cellMax))
            return FALSE;
    } else {
        if (memchr(cell, '\0', static_cast<size_t>(room)) == nullptr ||
            !xdr_string(xdrs, &cell, cellMax))
            return FALSE;
    }

    if (!xdr_int(xdrs, &tok->block2Len) || tok->block2Len < 0)
        return FALSE;
    if (tok->block2Len == 0)
        return TRUE;
    std::uint32_t n = static_cast<std::uint32_t>(tok->block2Len);
    if (decode) {
        if (authPadded(n) + 4 > xdrBytesLeft_(xdrs))
            return FALSE;
        tok->block2 = static_cast<char *>(calloc(n, 1));
        if (tok->block2 == nullptr)
            return FALSE;
        std::uint32_t sent = 0;
        return xdr_u_int(xdrs, &sent) && sent <= n &&
               (sent == 0 || xdr_opaque(xdrs, tok->block2, sent));
    }
    if (tok->block2 == nullptr)
        return FALSE;
    return xdr_u_int(xdrs, &n) && xdr_opaque(xdrs, tok->block2, n);
}

}  // namespace

void freeAfsTokens(afstokens *toks) {
    if (toks == nullptr)
        return;
    for (int i = 0; toks->tokens != nullptr && i < toks->count; i++) {
        free(toks->tokens[i].blob);
        free(toks->tokens[i].block2);
    }
    free(toks->tokens);
    toks->tokens = nullptr;
    toks->count = 0;
}

bool_t xdr_afstokens(XDR *xdrs, afstokens *toks, ZQVHeader *hdr, void *extra) {
    if (xdrs == nullptr || toks == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeAfsTokens(toks);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE)
        toks->tokens = nullptr;
    if (!xdr_int(xdrs, &toks->count))
        return FALSE;
    if (toks->count == 0) {
        toks->tokens = nullptr;
        return TRUE;
    }
    if (toks->count < 0) {
        toks->count = 0;
        return FALSE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        // Each token element takes at least 48 bytes.
        if (!xdrCountFits_(xdrs, static_cast<std::uint32_t>(toks->count), 48)) {
            toks->count = 0;
            return FALSE;
        }
        toks->tokens =
            static_cast<afsToken *>(calloc(static_cast<size_t>(toks->count), sizeof(afsToken)));
        if (toks->tokens == nullptr) {
            perror("xdr_afstokens: calloc tok");
            toks->count = 0;
            return FALSE;
        }
    } else if (toks->tokens == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < toks->count; i++) {
        if (!xdr_arrayElement(xdrs, &toks->tokens[i], hdr, tokenElem, extra)) {
            if (xdrs->x_op == XDR_DECODE) {
                // The tokens done and the failing one.
                toks->count = i + 1;
                freeAfsTokens(toks);
            }
            return FALSE;
        }
    }
    return TRUE;
}

int xdrsize_afstokens(const afstokens *toks) {
    if (toks == nullptr)
        return 0;
    std::int64_t total = std::int64_t{32} * toks->count;
    for (int i = 0; toks->tokens != nullptr && i < toks->count; i++)
        total += std::int64_t{toks->tokens[i].blobLen} + toks->tokens[i].block2Len;
    return static_cast<int>(total);
}
