// Optional-string forms, version-34 flag gates and wire-count checks shared
// by the batch message codecs.
#include "batchlib/codec/codec_conventions.h"

#include <cstring>

#include "baselib/runtime/block_pool.h"
#include "baselib/runtime/log.h"

namespace {

// Reads a string length word without consuming it.
bool peekLength(XDR *xdrs, u_int *len) {
    u_int pos = xdrGetPos_(xdrs);
    bool ok = xdr_u_int(xdrs, len);
    xdrSetPos_(xdrs, pos);
    return ok;
}

// A buffer of n bytes for a decoded text: a record text (see
// poolRecordText), or a pooled block, cleared when zeroed.
[[gnu::always_inline]] inline char *textBuffer(std::size_t n, bool zeroed, bool record) {
    if (record)
        return poolRecordText(n);
    return static_cast<char *>(zeroed ? poolCalloc(n, 1) : poolMalloc(n));
}

// Decodes a string of any length the stream holds into a new buffer of
// length + 1 bytes.  On failure the buffer is freed and *text null.
bool decodeAnyString(XDR *xdrs, char **text, bool zeroed, bool record = false) {
    *text = nullptr;
    u_int len = 0;
    // A memory stream that holds the whole text is copied from directly.
    if (xdrMemPeekWord_(xdrs, &len)) {
        if (len > xdrs->x_handy || len >= UINT32_MAX - 8)
            return false;
        const std::uint32_t wire = ((len + 3u) & ~3u) + 4u;
        if (wire <= xdrs->x_handy) {
            char *buf = textBuffer(len + 1, zeroed, record);
            if (buf == nullptr)
                return false;
            std::memcpy(buf, static_cast<const char *>(xdrs->x_private) + 4, len);
            buf[len] = '\0';
            xdrMemSkip_(xdrs, wire);
            *text = buf;
            return true;
        }
    }
    if (!peekLength(xdrs, &len))
        return false;
    // The bytes of the string must be in the stream before we allocate.
    if (len > xdrBytesLeft_(xdrs) || len >= UINT32_MAX - 8)
        return false;
    char *buf = textBuffer(len + 1, zeroed, record);
    if (buf == nullptr)
        return false;
    if (!xdr_string(xdrs, &buf, len)) {
        poolFree(buf);
        return false;
    }
    *text = buf;
    return true;
}

bool_t varString(XDR *xdrs, char **text, bool zeroed) {
    switch (xdrs->x_op) {
        case XDR_ENCODE: {
            char empty[1] = {'\0'};
            char *out = *text != nullptr ? *text : empty;
            return xdr_string(xdrs, &out, UINT32_MAX - 8);
        }
        case XDR_DECODE:
            return decodeAnyString(xdrs, text, zeroed) ? TRUE : FALSE;
        case XDR_FREE:
            poolFree(*text);
            *text = nullptr;
            return TRUE;
    }
    return FALSE;
}

}  // namespace

bool_t xdr_var_string2(XDR *xdrs, char **text) {
    if (xdrs == nullptr || text == nullptr)
        return FALSE;
    return varString(xdrs, text, false);
}

bool_t xdrRecordText_(XDR *xdrs, char **text) {
    if (xdrs == nullptr || text == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        if (char *t = codecRecordTextInPlace_(xdrs, UINT32_MAX)) {
            *text = t;
            return TRUE;
        }
        return decodeAnyString(xdrs, text, false, true) ? TRUE : FALSE;
    }
    return varString(xdrs, text, false);
}

bool_t xdr_VAR_stringA(XDR *xdrs, char **text) {
    if (xdrs == nullptr || text == nullptr)
        return FALSE;
    if (varString(xdrs, text, true))
        return TRUE;
    logMessage(LOG_ERR, "%s: %s() failed.", "xdr_VAR_stringA", "xdr_string");
    return FALSE;
}

bool_t xdr_var_stringOrEmpty(XDR *xdrs, char **cell, ZQVHeader *hdr) {
    if (xdrs == nullptr || cell == nullptr || hdr == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        char *fresh = nullptr;
        if (!decodeAnyString(xdrs, &fresh, false))
            return FALSE;
        *cell = fresh;
        return TRUE;
    }
    return varString(xdrs, cell, false);
}

void codecMarkFlagField_(ZQVHeader *hdr, unsigned bit) {
    if (hdr != nullptr && hdr->version == 34)
        hdr->reserved0 = static_cast<std::uint16_t>(hdr->reserved0 | bit);
}

bool codecCountOk_(XDR *xdrs, int count, unsigned minWireBytes) {
    if (xdrs == nullptr || xdrs->x_op != XDR_DECODE)
        return true;
    if (count < 0 || count > ZJQ_XDR_MAX_COUNT)
        return false;
    return xdrCountFits_(xdrs, static_cast<std::uint32_t>(count), minWireBytes) != 0;
}

int codecStrCost_(const char *text) {
    if (text == nullptr)
        return 8;
    return static_cast<int>(((std::strlen(text) + 1) & ~static_cast<std::size_t>(3)) + 8);
}

int codecStrExact_(const char *text) {
    if (text == nullptr)
        return 4;
    return static_cast<int>((std::strlen(text) + 7) & ~static_cast<std::size_t>(3));
}
