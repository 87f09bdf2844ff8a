// XDR building blocks shared by every record codec: length-prefixed
// elements, strings, times and 64-bit values, byte blocks, file status,
// ticket text and the daemon debug request.
//
// Conventions: every routine takes the stream first and returns TRUE or
// FALSE; the stream's operation selects encode, decode or free.  A decoder
// allocates what it returns; the same routine on a free stream releases it
// and clears the pointers.  A header argument, where present, gates fields by
// its version (the peer's on decode); a null header stands for a current
// peer.  Counts and lengths read from the wire are checked against the bytes
// left in the stream before anything is allocated.
#pragma once

#include <rpc/xdr.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "baselib/xdr/header.h"

// The protocol version this side speaks; a null header means this version.
constexpr int ZQV_CURRENT_XDR_VERSION = ZQV_HDR_VERSION;

// The version a codec gates on: the header's, or the current one for none.
int xdrHdrVersion_(const ZQVHeader *hdr);

// ---- Stream helpers ----

// The operation tables of memory streams (aligned and unaligned buffers),
// found once by probing; null until then.
extern std::atomic<const void *> xdrMemOpsTable_[2];

// True when xdrs is a memory stream being decoded: its next bytes are at
// x_private and x_handy counts what is left of the buffer.
inline bool xdrIsMemDecode_(const XDR *xdrs) {
    const void *ops = xdrs->x_ops;
    return xdrs->x_op == XDR_DECODE && ops != nullptr &&
           (ops == xdrMemOpsTable_[0].load(std::memory_order_relaxed) ||
            ops == xdrMemOpsTable_[1].load(std::memory_order_relaxed));
}

// The next 4-byte word of a memory decode stream, unread; false when the
// stream is not one or holds less.
inline bool xdrMemPeekWord_(const XDR *xdrs, std::uint32_t *word) {
    if (!xdrIsMemDecode_(xdrs) || xdrs->x_handy < 4)
        return false;
    std::uint32_t w;
    std::memcpy(&w, xdrs->x_private, 4);
    *word = __builtin_bswap32(w);
    return true;
}

// Moves a memory decode stream n bytes on (n at most x_handy).
inline void xdrMemSkip_(XDR *xdrs, std::uint32_t n) {
    xdrs->x_private = static_cast<char *>(xdrs->x_private) + n;
    xdrs->x_handy -= n;
}

// xdr_u_int and xdr_int, reading a memory decode stream straight from its
// buffer; any other stream, or a word past the buffer's end, goes through
// the stream's operations with the same result.
inline bool_t xdrU32_(XDR *xdrs, u_int *value) {
    std::uint32_t w;
    if (xdrMemPeekWord_(xdrs, &w)) {
        *value = w;
        xdrMemSkip_(xdrs, 4);
        return TRUE;
    }
    return xdr_u_int(xdrs, value);
}
inline bool_t xdrInt_(XDR *xdrs, int *value) {
    std::uint32_t w;
    if (xdrMemPeekWord_(xdrs, &w)) {
        *value = static_cast<int>(w);
        xdrMemSkip_(xdrs, 4);
        return TRUE;
    }
    return xdr_int(xdrs, value);
}
// xdr_float and xdr_u_short likewise (the word's bits, its low half).
inline bool_t xdrFloat_(XDR *xdrs, float *value) {
    std::uint32_t w;
    if (xdrMemPeekWord_(xdrs, &w)) {
        static_assert(sizeof w == sizeof *value);
        std::memcpy(value, &w, sizeof w);
        xdrMemSkip_(xdrs, 4);
        return TRUE;
    }
    return xdr_float(xdrs, value);
}
inline bool_t xdrUShort_(XDR *xdrs, std::uint16_t *value) {
    std::uint32_t w;
    if (xdrMemPeekWord_(xdrs, &w)) {
        *value = static_cast<std::uint16_t>(w);
        xdrMemSkip_(xdrs, 4);
        return TRUE;
    }
    return xdr_u_short(xdrs, value);
}

// Probes the operation tables when that has not been done yet.
void xdrProbeMemOps_();

// Bytes left to read in a memory decode stream; UINT32_MAX when the stream is
// not a memory stream or not decoding (no bound known).
inline std::uint32_t xdrBytesLeft_(XDR *xdrs) {
    if (xdrs == nullptr)
        return UINT32_MAX;
    if (xdrMemOpsTable_[0].load(std::memory_order_relaxed) == nullptr)
        xdrProbeMemOps_();
    return xdrIsMemDecode_(xdrs) ? xdrs->x_handy : UINT32_MAX;
}

// xdr_getpos and xdr_setpos, worked out in place on a memory decode stream
// as its own operations work them out.
inline u_int xdrGetPos_(XDR *xdrs) {
    if (xdrIsMemDecode_(xdrs))
        return static_cast<u_int>(static_cast<char *>(xdrs->x_private) - xdrs->x_base);
    return xdr_getpos(xdrs);
}
inline bool_t xdrSetPos_(XDR *xdrs, u_int pos) {
    if (xdrIsMemDecode_(xdrs)) {
        char *to = xdrs->x_base + pos;
        char *last = static_cast<char *>(xdrs->x_private) + xdrs->x_handy;
        if (to > last)
            return FALSE;
        xdrs->x_private = to;
        xdrs->x_handy = static_cast<u_int>(last - to);
        return TRUE;
    }
    return xdr_setpos(xdrs, pos);
}

// TRUE when count elements of at least minBytes each can still be read from a
// decode stream (always TRUE for the other operations).
inline bool_t xdrCountFits_(XDR *xdrs, std::uint32_t count, std::uint32_t minBytes) {
    const std::uint32_t left = xdrBytesLeft_(xdrs);
    return left == UINT32_MAX || std::uint64_t{count} * minBytes <= left ? TRUE : FALSE;
}

// ---- Element framing and freeing ----

// An element routine: (stream, element, header, extra argument).
using xdrElemProc = bool_t (*)(XDR *xdrs, void *elem, ZQVHeader *hdr, void *extra);

// A record routine: (stream, record, header).
using xdrRecProc = bool_t (*)(XDR *xdrs, void *rec, ZQVHeader *hdr);

// A 32-bit length L (counting itself and the element) followed by the element
// as proc writes it.  Decode positions the stream at the element's start plus
// L wherever proc stopped, so trailing fields of a newer peer are skipped; an
// L below 4, past the buffer, or shorter than what proc read fails.  On a
// memory stream proc sees the element's bytes only: a read past them fails
// inside proc, and xdrBytesLeft_ there counts what is left of the element.
bool_t xdr_arrayElement(XDR *xdrs, void *elem, ZQVHeader *hdr, xdrElemProc proc, void *extra);

// The same with a typed record routine (stream, record, header).
template <class T>
bool_t xdr_arrayElement(XDR *xdrs, T *elem, ZQVHeader *hdr,
                        bool_t (*proc)(XDR *, T *, ZQVHeader *));

// Runs proc once on a free stream (no buffer) to release what a decode of rec
// allocated.  TRUE when proc succeeds.
bool_t xdr_freeWith_(xdrRecProc proc, void *rec, ZQVHeader *hdr);

template <class T>
bool_t xdr_freeWith_(bool_t (*proc)(XDR *, T *, ZQVHeader *), T *rec, ZQVHeader *hdr) {
    XDR xdrs{};
    xdrs.x_op = XDR_FREE;
    return proc(&xdrs, rec, hdr);
}

// ---- Strings ----

// Decodes an XDR string into field, a fixed array of fieldSize bytes.  A text
// of at most max characters that leaves room for its terminator is stored
// whole and terminated; a longer one, or one past the end of the stream,
// fails before any of it is stored.  The field is emptied first, so a failed
// decode leaves it empty.  Every decoder of a fixed-size character field
// goes through here.  The usual case, a memory stream that holds the whole
// text and a text that fits, is read in place; every other case goes to
// xdrDecodeFixedStrOther_.
bool_t xdrDecodeFixedStrOther_(XDR *xdrs, char *field, std::size_t fieldSize, std::uint32_t max);
inline bool_t xdrDecodeFixedStr_(XDR *xdrs, char *field, std::size_t fieldSize,
                                 std::uint32_t max = UINT32_MAX) {
    std::uint32_t n = 0;
    if (xdrs != nullptr && field != nullptr && xdrMemPeekWord_(xdrs, &n) && n <= max &&
        n < fieldSize && ((std::size_t{n} + 3) & ~std::size_t{3}) + 4 <= xdrs->x_handy) {
        if (n != 0)
            std::memcpy(field, static_cast<const char *>(xdrs->x_private) + 4, n);
        field[n] = '\0';
        xdrMemSkip_(xdrs, static_cast<std::uint32_t>(((n + 3u) & ~3u) + 4u));
        return TRUE;
    }
    return xdrDecodeFixedStrOther_(xdrs, field, fieldSize, max);
}

// An XDR string.  Decode allocates length + 1 bytes (the caller frees them);
// encoding a null text fails; free releases the text and clears the pointer.
bool_t xdr_dynString(XDR *xdrs, char **text);
// A string of at most max bytes: encode fails for a null text, decode
// allocates, free releases and clears.
bool_t xdrStrMax_(XDR *xdrs, char **text, std::uint32_t max);

// As xdrStrMax_, but a decode inside a PoolRecordTexts scope (see the
// block pool) takes the text from the thread's record-text arena: such a
// text is released with poolFree only, never with free().
bool_t xdrRecordStr_(XDR *xdrs, char **text, std::uint32_t max);

// Second entry point of the same codec.
bool_t xdr_dynString2(XDR *xdrs, char **text);

// As xdr_dynString, but a null text is encoded as the empty string; a null
// address fails.
bool_t xdr_nullableString(XDR *xdrs, char **text);

// A caller's buffer of maxLen + 1 bytes holding at most maxLen characters.
struct stringBuf {
    char *buf;
    int maxLen;
};

// An XDR string of at most maxLen bytes, decoded into the caller's buffer
// (emptied first).
bool_t xdr_stringBuf(XDR *xdrs, stringBuf *sb);

// count XDR strings of at most maxLen (511 or less) bytes each.  Decode
// stores copies the caller frees (all released again on a failure); free
// releases and clears each entry.  Encoding requires every entry.
bool_t xdr_strArray(XDR *xdrs, char **array, int maxLen, int count);

// Encoded size of a string: 4 for none, else the length plus 7 rounded down
// to a multiple of 4.
int xdrsize_string(const char *text);

// ---- 64-bit values, times, byte blocks ----

// One unsigned word.  Encode caps a value above 2147483647 (logging it and
// changing the caller's value); decode stores the word without sign.
bool_t xdrTimeOther_(XDR *xdrs, time_t *t);
// The decode of a word a memory stream holds is made in place; every other
// case goes to xdrTimeOther_.
inline bool_t xdr_time_t(XDR *xdrs, time_t *t) {
    std::uint32_t word = 0;
    if (xdrs != nullptr && t != nullptr && xdrMemPeekWord_(xdrs, &word)) {
        *t = static_cast<time_t>(word);
        xdrMemSkip_(xdrs, 4);
        return TRUE;
    }
    return xdrTimeOther_(xdrs, t);
}

// Two unsigned words, low half first.
bool_t xdr_int64Pair(XDR *xdrs, std::int64_t *value);

// A 32-bit value as two words (sign word, value); decode saturates the 64-bit
// value into 32 bits.
bool_t xdr_intAs64(XDR *xdrs, int *value);

// Four unsigned words.
struct uint4Rec {
    std::uint32_t v[4];
};
bool_t xdr_4uint(XDR *xdrs, uint4Rec *rec);

// A counted byte block of at most 2 or 4 bytes decoded into the field itself
// (zeroed first); ports and IPv4 addresses in network order.
bool_t xdr_raw2(XDR *xdrs, void *field);
bool_t xdr_raw4(XDR *xdrs, void *field);

// A counted byte block of at most 65 bytes.  Decode allocates the block when
// *block is null (the caller frees it), else fills the caller's 65 bytes.
bool_t xdr_bytes65(XDR *xdrs, char **block, unsigned int *count);

// Counted bytes: size, then for a size above 0 a counted block of that size.
struct countedBytes {
    std::uint32_t size;
    char *data;
};
// Decode allocates the block (none for size 0); free releases it.
bool_t xdr_dynBytes(XDR *xdrs, countedBytes *cb);

// Second entry point of the XDR float primitive.
bool_t xdr_float_(XDR *xdrs, float *value);

// The process-wide peer version for encoders: -1 (all fields) unless set.
extern int clientXdrVersion;
int getClientXdrVersion_();
// Sets it; returns the previous value.
int setClientXdrVersion_(int version);

// ---- Platform and protocol records ----

constexpr int KTEXT_MAX = 1250;

// Kerberos ticket text.
struct ktextSt {
    int length;
    unsigned char dat[KTEXT_MAX];
    std::uint32_t mbz;
};
// The length, then for a length above 0 a counted block holding the data; a
// length outside 0..1250 fails.
bool_t xdr_ktext(XDR *xdrs, ktextSt *kt);

// The platform's file status record.
struct ntStat {
    std::uint32_t dev;
    std::uint16_t ino;
    std::uint16_t mode;
    std::int16_t nlink;
    std::int16_t uid;
    std::int16_t gid;
    std::uint32_t rdev;
    std::int32_t size;
    std::int64_t atime;
    std::int64_t mtime;
    std::int64_t ctime;
};
// Eleven words; the special-device number does not travel (0 on encode).
bool_t xdr_stat(XDR *xdrs, ntStat *st);

constexpr int DEBUG_HOST_MAX = 64;
constexpr int DEBUG_LOGFILE_SIZE = 1024;

// A daemon debug request.
struct debugReq {
    int opCode;
    int level;
    int logClass;
    int options;
    char *hostName;
    char logFileName[DEBUG_LOGFILE_SIZE];
    char *extraText;
    int extOptions;
};
// Decode points hostName and extraText at process-wide storage that stays
// valid until the next decode of a debug request; free does nothing.
bool_t xdr_debugReq(XDR *xdrs, debugReq *req, ZQVHeader *hdr);

// ---- template bodies ----

namespace xdr_detail {
template <class T>
struct typedElem {
    bool_t (*proc)(XDR *, T *, ZQVHeader *);
};
template <class T>
bool_t typedElemTrampoline(XDR *xdrs, void *elem, ZQVHeader *hdr, void *extra) {
    return static_cast<typedElem<T> *>(extra)->proc(xdrs, static_cast<T *>(elem), hdr);
}
}  // namespace xdr_detail

template <class T>
bool_t xdr_arrayElement(XDR *xdrs, T *elem, ZQVHeader *hdr,
                        bool_t (*proc)(XDR *, T *, ZQVHeader *)) {
    xdr_detail::typedElem<T> typed{proc};
    return xdr_arrayElement(xdrs, static_cast<void *>(elem), hdr,
                            &xdr_detail::typedElemTrampoline<T>, &typed);
}
