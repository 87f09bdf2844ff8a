// XDR building blocks shared by every record codec.
#include "baselib/xdr/xdr_blocks.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "baselib/runtime/block_pool.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"

// Supplies the pieces that record codecs are built from: length-framed elements, strings, 64-bit
// values, counted byte blocks and a few whole records. The stream's x_op selects encode, decode or
// free within a routine. Decoders of variable-length data compare a received length with its limit
// and with the bytes left before they allocate or copy. Some state is process-wide: this client
// version, which encoders consult, the memory-stream tables probed at start-up, and the text
// buffers behind the last decoded debug request.
int clientXdrVersion = -1;

std::atomic<const void *> xdrMemOpsTable_[2];

int xdrHdrVersion_(const ZQVHeader *hdr) {
    return hdr == nullptr ? ZQV_CURRENT_XDR_VERSION : static_cast<int>(hdr->version);
}

// ---- Stream helpers ----

namespace {

// xdrmem_create may choose its operations table by the alignment of the buffer, so an aligned
// address and one a byte past it are both probed. isMemStream compares a stream's x_ops with the
// two results.
void probeMemOps() {
    alignas(8) static char buf[16];
    XDR probe;
    xdrmem_create(&probe, buf, 8, XDR_DECODE);
    xdrMemOpsTable_[0].store(probe.x_ops, std::memory_order_relaxed);
    xdrmem_create(&probe, buf + 1, 8, XDR_DECODE);
    xdrMemOpsTable_[1].store(probe.x_ops, std::memory_order_relaxed);
}

std::once_flag memOpsOnce;

// The tables are probed before main, so that the inline readers find them
// without a check of their own.
[[maybe_unused]] const bool memOpsProbed = (std::call_once(memOpsOnce, probeMemOps), true);

bool isMemStream(XDR *xdrs) {
    // A codec can run from another file's static initializer before memOpsProbed is set, so an
    // empty table is filled here on demand; call_once keeps that to a single probe.
    if (xdrMemOpsTable_[0].load(std::memory_order_relaxed) == nullptr)
        std::call_once(memOpsOnce, probeMemOps);
    const void *ops = xdrs->x_ops;
    return ops != nullptr && (ops == xdrMemOpsTable_[0].load(std::memory_order_relaxed) ||
                              ops == xdrMemOpsTable_[1].load(std::memory_order_relaxed));
}

// Padding of an XDR opaque block of n bytes.
std::uint64_t padded(std::uint32_t n) {
    // The sum is made in 64 bits: 5 gives 8, and 4294967295 gives 4294967296, where 32 bits would
    // wrap to 0 and pass a test against the bytes left.
    return (static_cast<std::uint64_t>(n) + 3u) & ~std::uint64_t{3};
}

}  // namespace

void xdrProbeMemOps_() {
    std::call_once(memOpsOnce, probeMemOps);
}

// ---- Element framing and freeing ----

bool_t xdr_arrayElement(XDR *xdrs, void *elem, ZQVHeader *hdr, xdrElemProc proc, void *extra) {
    if (xdrs == nullptr || proc == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return proc(xdrs, elem, hdr, extra);

    // Position of the length word. The length is known only after proc has run, so encode leaves 4
    // bytes here and comes back to fill them in.
    u_int start = xdrGetPos_(xdrs);
    int len = 0;
    if (xdrs->x_op == XDR_ENCODE) {
        if (!xdrSetPos_(xdrs, start + 4))
            return FALSE;
    } else {
        if (!xdrInt_(xdrs, &len))
            return FALSE;
        // The length counts its own word and cannot reach past the buffer.
        if (len < 4 || static_cast<std::uint32_t>(len - 4) > xdrBytesLeft_(xdrs))
            return FALSE;
        if (isMemStream(xdrs)) {
            // The routine sees the element's bytes only, so a field it reads
            // past the element fails inside it, where its failure path
            // releases what it decoded, and the counts it checks against the
            // bytes left are checked against the element.
            const u_int body = static_cast<u_int>(len - 4);
            // With 116 bytes left and a length of 20, body is 16 and rest is 100. If proc reads
            // 12, x_handy drops to 4 and the addition below brings it to 104, the true count at
            // that position.
            const u_int rest = xdrs->x_handy - body;
            xdrs->x_handy = body;
            const bool_t ok = proc(xdrs, elem, hdr, extra);
            xdrs->x_handy += rest;
            // The jump goes to the end given by the length, so trailing bytes that proc did not
            // read are skipped and an element with extra fields at its end still decodes. x_handy
            // is restored before this line even when proc has failed.
            return ok && xdrSetPos_(xdrs, start + static_cast<u_int>(len));
        }
    }

    if (!proc(xdrs, elem, hdr, extra))
        return FALSE;

    u_int end = xdrGetPos_(xdrs);
    if (xdrs->x_op == XDR_ENCODE) {
        len = static_cast<int>(end - start);
        if (!xdrSetPos_(xdrs, start) || !xdrInt_(xdrs, &len))
            return FALSE;
        return xdrSetPos_(xdrs, start + len);
    }
    // The element routine must not have read past the element.
    if (end > start + static_cast<u_int>(len))
        return FALSE;
    return xdrSetPos_(xdrs, start + len);
}

bool_t xdr_freeWith_(xdrRecProc proc, void *rec, ZQVHeader *hdr) {
    if (proc == nullptr)
        return FALSE;
    // The stream is zero-filled and has no operations behind it, so proc must act on XDR_FREE
    // before it tries to read or write.
    XDR xdrs{};
    xdrs.x_op = XDR_FREE;
    return proc(&xdrs, rec, hdr);
}

// ---- Strings ----

bool_t xdrDecodeFixedStrOther_(XDR *xdrs, char *field, std::size_t fieldSize, std::uint32_t max) {
    if (xdrs == nullptr || field == nullptr || fieldSize == 0)
        return FALSE;
    field[0] = '\0';
    std::uint32_t n = 0;
    // The fieldSize test keeps one byte for the terminator: a field of 8 takes at most 7
    // characters. The last test uses the padded length, since the padding is read from the stream
    // as well.
    if (!xdrU32_(xdrs, &n) || n > max || n >= fieldSize || padded(n) > xdrBytesLeft_(xdrs))
        return FALSE;
    if (n > 0 && !xdr_opaque(xdrs, field, n)) {
        field[0] = '\0';
        return FALSE;
    }
    field[n] = '\0';
    return TRUE;
}

namespace {

// Decodes a string of at most max bytes into a new text.
bool_t decodeNewStr(XDR *xdrs, char **text, std::uint32_t max, bool record = false) {
    *text = nullptr;
    std::uint32_t n = 0;
    // A memory stream that holds the whole text is copied from directly.
    if (xdrMemPeekWord_(xdrs, &n) && n <= max && padded(n) + 4 <= xdrs->x_handy) {
        char *block = record ? poolRecordText(std::size_t{n} + 1)
                             : static_cast<char *>(poolMalloc(std::size_t{n} + 1));
        if (block == nullptr)
            return FALSE;
        // x_private still points at the count word, so the text starts 4 bytes on. A length of 5
        // allocates 6 bytes and skips 12: the count, the text and 3 bytes of padding.
        std::memcpy(block, static_cast<const char *>(xdrs->x_private) + 4, n);
        block[n] = '\0';
        xdrMemSkip_(xdrs, static_cast<std::uint32_t>(padded(n) + 4));
        *text = block;
        return TRUE;
    }
    // Reads the count once to size the block, then returns to it, because xdrDecodeFixedStr_ reads
    // the count itself. A memory stream whose text is too long or incomplete also ends up here and
    // is refused by the tests below.
    u_int pos = xdrGetPos_(xdrs);
    if (!xdrU32_(xdrs, &n) || n > max || padded(n) > xdrBytesLeft_(xdrs))
        return FALSE;
    if (!xdrSetPos_(xdrs, pos))
        return FALSE;
    char *block = record ? poolRecordText(std::size_t{n} + 1)
                         : static_cast<char *>(poolMalloc(std::size_t{n} + 1));
    if (block == nullptr)
        return FALSE;
    if (!xdrDecodeFixedStr_(xdrs, block, std::size_t{n} + 1, n)) {
        poolFree(block);
        return FALSE;
    }
    *text = block;
    return TRUE;
}

}  // namespace

// A string of at most max bytes; decode allocates.
bool_t xdrStrMax_(XDR *xdrs, char **text, std::uint32_t max) {
    if (text == nullptr)
        return FALSE;
    switch (xdrs->x_op) {
        case XDR_ENCODE:
            if (*text == nullptr)
                return FALSE;
            return xdr_string(xdrs, text, max);
        case XDR_DECODE:
            return decodeNewStr(xdrs, text, max);
        case XDR_FREE:
            poolFree(*text);
            *text = nullptr;
            return TRUE;
    }
    return FALSE;
}

bool_t xdrRecordStr_(XDR *xdrs, char **text, std::uint32_t max) {
    if (text == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_DECODE)
        return decodeNewStr(xdrs, text, max, true);
    return xdrStrMax_(xdrs, text, max);
}

bool_t xdr_dynString(XDR *xdrs, char **text) {
    if (xdrs == nullptr)
        return FALSE;
    return xdrStrMax_(xdrs, text, UINT32_MAX - 4);
}

bool_t xdr_dynString2(XDR *xdrs, char **text) {
    return xdr_dynString(xdrs, text);
}

bool_t xdr_nullableString(XDR *xdrs, char **text) {
    if (xdrs == nullptr || text == nullptr)
        return FALSE;
    // Null goes out as a zero-length string, so decode gives back an allocated empty string and
    // the difference between null and empty is lost.
    if (xdrs->x_op == XDR_ENCODE && *text == nullptr) {
        char empty[1] = {'\0'};
        char *p = empty;
        return xdr_string(xdrs, &p, 1);
    }
    return xdr_dynString(xdrs, text);
}

// buf must hold maxLen + 1 bytes, since decode can fill maxLen characters and then adds the
// terminator. The buffer stays the caller's, so a free stream does nothing to it.
bool_t xdr_stringBuf(XDR *xdrs, stringBuf *sb) {
    if (xdrs == nullptr || sb == nullptr || sb->buf == nullptr || sb->maxLen < 0)
        return FALSE;
    switch (xdrs->x_op) {
        case XDR_ENCODE:
            return xdr_string(xdrs, &sb->buf, static_cast<u_int>(sb->maxLen));
        case XDR_DECODE:
            return xdrDecodeFixedStr_(xdrs, sb->buf, static_cast<std::size_t>(sb->maxLen) + 1,
                                      static_cast<std::uint32_t>(sb->maxLen));
        case XDR_FREE:
            return TRUE;
    }
    return FALSE;
}

// maxLen stops at 511 because decode goes through a 512-byte scratch buffer that also holds the
// terminator. putstr_ then makes the copy that is stored, and free releases it.
bool_t xdr_strArray(XDR *xdrs, char **array, int maxLen, int count) {
    if (xdrs == nullptr || maxLen > 511 || maxLen < 0 || count < 0 || (count > 0 && !array))
        return FALSE;
    for (int i = 0; i < count; i++) {
        switch (xdrs->x_op) {
            case XDR_ENCODE:
                if (array[i] == nullptr || !xdr_string(xdrs, &array[i], maxLen))
                    return FALSE;
                break;
            case XDR_DECODE: {
                char scratch[512];
                array[i] = nullptr;
                if (xdrDecodeFixedStr_(xdrs, scratch, sizeof scratch,
                                       static_cast<std::uint32_t>(maxLen)))
                    array[i] = putstr_(scratch);
                if (array[i] == nullptr) {
                    // Entries 0 to i - 1 were filled by this call and are undone; entry i is
                    // already null, and later entries have not been touched.
                    for (int j = 0; j < i; j++) {
                        free(array[j]);
                        array[j] = nullptr;
                    }
                    return FALSE;
                }
                break;
            }
            case XDR_FREE:
                free(array[i]);
                array[i] = nullptr;
                break;
        }
    }
    return TRUE;
}

int xdrsize_string(const char *text) {
    if (text == nullptr)
        return 4;
    // The count word plus the padded text: 5 characters give (5 + 7) & ~3 = 12. Null is sized like
    // an empty string, which is how xdr_nullableString sends it.
    return static_cast<int>((strlen(text) + 7) & ~static_cast<size_t>(3));
}

// ---- 64-bit values, times, byte blocks ----

bool_t xdrTimeOther_(XDR *xdrs, time_t *t) {
    if (xdrs == nullptr || t == nullptr)
        return FALSE;
    std::uint32_t word = 0;
    switch (xdrs->x_op) {
        case XDR_ENCODE:
            // The time travels as one 32-bit word. The clamp changes the caller's variable too,
            // not just the word that is sent.
            if (*t > INT_MAX) {
                logMessage(LOG_INFO,
                           "%s: The time value is not valid. Changing to the maximum allowed value "
                           "(%d).",
                           "xdr_time_t", INT_MAX);
                *t = INT_MAX;
            }
            word = static_cast<std::uint32_t>(*t);
            return xdrU32_(xdrs, &word);
        case XDR_DECODE:
            if (!xdrU32_(xdrs, &word))
                return FALSE;
            *t = 0;
            *t = static_cast<time_t>(word);
            return TRUE;
        case XDR_FREE:
            return TRUE;
    }
    return FALSE;
}

// The low word goes first: 0x100000002 is sent as 2, then 1. xdr_intAs64 uses the opposite order,
// so one cannot read what the other wrote.
bool_t xdr_int64Pair(XDR *xdrs, std::int64_t *value) {
    if (xdrs == nullptr || value == nullptr)
        return FALSE;
    auto bits = static_cast<std::uint64_t>(*value);
    std::uint32_t low = static_cast<std::uint32_t>(bits);
    std::uint32_t high = static_cast<std::uint32_t>(bits >> 32);
    if (!xdrU32_(xdrs, &low) || !xdrU32_(xdrs, &high))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE)
        *value = static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
    return TRUE;
}

bool_t xdr_intAs64(XDR *xdrs, int *value) {
    if (xdrs == nullptr || value == nullptr)
        return FALSE;
    // The high word only repeats the sign, so -5 is sent as -1 and then -5.
    int high = *value < 0 ? -1 : 0;
    int low = *value;
    if (!xdrInt_(xdrs, &high) || !xdrInt_(xdrs, &low))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        std::int64_t wide = static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) |
            static_cast<std::uint32_t>(low));
        // A peer may send a value outside the range of int: a high word of 1 and a low word of 0
        // make 4294967296, which becomes INT_MAX.
        if (wide > INT_MAX)
            *value = INT_MAX;
        else if (wide < INT_MIN)
            *value = INT_MIN;
        else
            *value = static_cast<int>(wide);
    }
    return TRUE;
}

bool_t xdr_4uint(XDR *xdrs, uint4Rec *rec) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    for (auto &w : rec->v)
        if (!xdrU32_(xdrs, &w))
            return FALSE;
    return TRUE;
}

namespace {

// A counted byte block of at most max bytes decoded into dst (which holds
// max bytes); *n is the count sent or received.
bool_t countedInto(XDR *xdrs, char *dst, std::uint32_t *n, std::uint32_t max) {
    if (!xdrU32_(xdrs, n) || *n > max)
        return FALSE;
    if (xdrs->x_op == XDR_DECODE && padded(*n) > xdrBytesLeft_(xdrs))
        return FALSE;
    return *n == 0 ? TRUE : xdr_opaque(xdrs, dst, *n);
}

// The field travels as a count and its bytes in memory order, with no byte swapping. Decode
// accepts a count smaller than size, and the memset leaves the bytes that were not sent at 0.
bool_t rawField(XDR *xdrs, void *field, std::uint32_t size) {
    if (xdrs == nullptr || field == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    if (xdrs->x_op == XDR_DECODE)
        memset(field, 0, size);
    std::uint32_t n = size;
    return countedInto(xdrs, static_cast<char *>(field), &n, size);
}

// A counted block of at most max bytes; decode allocates into *block when it
// is null.  Sets *allocated when it did.
bool_t countedAlloc(XDR *xdrs, char **block, std::uint32_t *n, std::uint32_t max, bool *allocated) {
    *allocated = false;
    switch (xdrs->x_op) {
        case XDR_ENCODE:
            if (*n > max || (*n > 0 && *block == nullptr))
                return FALSE;
            return xdrU32_(xdrs, n) && (*n == 0 || xdr_opaque(xdrs, *block, *n));
        case XDR_DECODE: {
            if (!xdrU32_(xdrs, n) || *n > max || padded(*n) > xdrBytesLeft_(xdrs))
                return FALSE;
            if (*n == 0)
                return TRUE;
            if (*block == nullptr) {
                *block = static_cast<char *>(calloc(*n, 1));
                if (*block == nullptr)
                    return FALSE;
                *allocated = true;
            }
            if (xdr_opaque(xdrs, *block, *n))
                return TRUE;
            if (*allocated) {
                free(*block);
                *block = nullptr;
                *allocated = false;
            }
            return FALSE;
        }
        case XDR_FREE:
            free(*block);
            *block = nullptr;
            return TRUE;
    }
    return FALSE;
}

}  // namespace

bool_t xdr_raw2(XDR *xdrs, void *field) {
    return rawField(xdrs, field, 2);
}
bool_t xdr_raw4(XDR *xdrs, void *field) {
    return rawField(xdrs, field, 4);
}

bool_t xdr_bytes65(XDR *xdrs, char **block, unsigned int *count) {
    if (xdrs == nullptr || block == nullptr || count == nullptr)
        return FALSE;
    bool allocated = false;
    // On decode a null *block gets a new calloc block, which the caller frees; a block passed in
    // must have room for 65 bytes. A count of 0 succeeds and allocates nothing.
    return countedAlloc(xdrs, block, count, 65, &allocated);
}

bool_t xdr_dynBytes(XDR *xdrs, countedBytes *cb) {
    if (xdrs == nullptr || cb == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free(cb->data);
        cb->data = nullptr;
        return TRUE;
    }
    // An earlier pointer is dropped, not freed, so release it before decoding again. Clearing it
    // also leaves data null when the size cannot be read.
    if (xdrs->x_op == XDR_DECODE)
        cb->data = nullptr;
    if (!xdrU32_(xdrs, &cb->size))
        return FALSE;
    if (cb->size == 0)
        return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        // The block repeats the size: a count word and the padded bytes.
        std::uint32_t left = xdrBytesLeft_(xdrs);
        // left is compared with 4 first because left - 4 is unsigned and would wrap. A size of 5
        // needs 12 more bytes: 4 for the second count and 8 for the padded data.
        if (left < 4 || padded(cb->size) > left - 4)
            return FALSE;
        // Allocating the full size here means that a second count smaller than size still leaves
        // size readable bytes, the rest 0. As data is then non-null, countedAlloc neither
        // allocates nor frees, and a failure is cleaned up below.
        cb->data = static_cast<char *>(calloc(cb->size, 1));
        if (cb->data == nullptr)
            return FALSE;
    }
    std::uint32_t n = cb->size;
    bool allocated = false;
    if (countedAlloc(xdrs, &cb->data, &n, cb->size, &allocated))
        return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        free(cb->data);
        cb->data = nullptr;
    }
    return FALSE;
}

bool_t xdr_float_(XDR *xdrs, float *value) {
    if (xdrs == nullptr || value == nullptr)
        return FALSE;
    return xdr_float(xdrs, value);
}

int getClientXdrVersion_() {
    return clientXdrVersion;
}

// Returns the previous version, so a caller can put it back after encoding for one peer.
int setClientXdrVersion_(int version) {
    int old = clientXdrVersion;
    clientXdrVersion = version;
    return old;
}

// ---- Platform and protocol records ----

bool_t xdr_ktext(XDR *xdrs, ktextSt *kt) {
    if (xdrs == nullptr || kt == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    if (!xdrInt_(xdrs, &kt->length))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE)
        kt->mbz = 0;
    if (kt->length == 0)
        return TRUE;
    // The data area holds 1250 bytes; no other length is read or written.
    std::uint32_t n = static_cast<std::uint32_t>(kt->length);
    // The range tests come before countedInto, so a negative length, which the cast has already
    // turned into a large n, is not used as a limit.
    if (kt->length < 0 || kt->length > KTEXT_MAX ||
        !countedInto(xdrs, reinterpret_cast<char *>(kt->dat), &n, n)) {
        fprintf(stderr, "xdr_ktext: failed length %d\n", kt->length);
        return FALSE;
    }
    return TRUE;
}

bool_t xdr_stat(XDR *xdrs, ntStat *st) {
    if (xdrs == nullptr || st == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    // Narrow fields are widened to full words for the wire. rdev is not taken from st: it goes out
    // as 0, and a decoded value is read to keep the position and then dropped.
    u_int dev = st->dev, ino = st->ino, mode = st->mode;
    int nlink = st->nlink, uid = st->uid, gid = st->gid, rdev = 0, size = st->size;
    int at = static_cast<int>(static_cast<std::uint32_t>(st->atime));
    int mt = static_cast<int>(static_cast<std::uint32_t>(st->mtime));
    int ct = static_cast<int>(static_cast<std::uint32_t>(st->ctime));
    if (!xdrU32_(xdrs, &dev) || !xdrU32_(xdrs, &ino) || !xdrU32_(xdrs, &mode) ||
        !xdrInt_(xdrs, &nlink) || !xdrInt_(xdrs, &uid) || !xdrInt_(xdrs, &gid) ||
        !xdrInt_(xdrs, &rdev) || !xdrInt_(xdrs, &size) || !xdrInt_(xdrs, &at) ||
        !xdrInt_(xdrs, &mt) || !xdrInt_(xdrs, &ct))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        st->dev = dev;
        // The cast keeps the low 16 bits: an ino of 70000 from a peer is stored as 4464.
        st->ino = static_cast<std::uint16_t>(ino);
        st->mode = static_cast<std::uint16_t>(mode);
        st->nlink = static_cast<std::int16_t>(nlink);
        st->uid = static_cast<std::int16_t>(uid);
        st->gid = static_cast<std::int16_t>(gid);
        st->size = size;
        st->atime = at;
        st->mtime = mt;
        st->ctime = ct;
    }
    return TRUE;
}

namespace {
// Process-wide storage of the last decoded debug request.
char *debugHost;   // DEBUG_HOST_MAX characters and a terminator
char *debugExtra;  // replaced at each decode
}  // namespace

// A decoded req points into storage shared by the process: the next decode overwrites hostName and
// replaces extraText. Copy what must last longer, and do not free either through req. Encode needs
// a non-null hostName and, from version 24 on, a non-null extraText.
bool_t xdr_debugReq(XDR *xdrs, debugReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    int version = xdrHdrVersion_(hdr);
    if (!xdrInt_(xdrs, &req->opCode) || !xdrInt_(xdrs, &req->level) ||
        !xdrInt_(xdrs, &req->logClass) || !xdrInt_(xdrs, &req->options))
        return FALSE;

    if (xdrs->x_op == XDR_ENCODE) {
        char *logFile = req->logFileName;
        if (req->hostName == nullptr || !xdr_string(xdrs, &req->hostName, DEBUG_HOST_MAX) ||
            !xdr_string(xdrs, &logFile, DEBUG_LOGFILE_SIZE))
            return FALSE;
        if (version >= 24 && !xdr_dynString(xdrs, &req->extraText))
            return FALSE;
        if (version >= 34 && !xdrInt_(xdrs, &req->extOptions))
            return FALSE;
        return TRUE;
    }

    if (debugHost == nullptr) {
        debugHost = static_cast<char *>(calloc(DEBUG_HOST_MAX + 1, 1));
        if (debugHost == nullptr)
            return FALSE;
    }
    req->hostName = debugHost;
    // The name field holds 1023 characters and its terminator.
    if (!xdrDecodeFixedStr_(xdrs, debugHost, DEBUG_HOST_MAX + 1) ||
        !xdrDecodeFixedStr_(xdrs, req->logFileName, sizeof req->logFileName))
        return FALSE;
    free(debugExtra);
    debugExtra = nullptr;
    // Cleared before the new text is read, so a failure leaves null here and not a pointer to the
    // text just released.
    req->extraText = nullptr;
    if (version >= 24) {
        if (!xdr_dynString(xdrs, &debugExtra))
            return FALSE;
    } else {
        // Below version 24 the stream has no extra text, so an empty one is made and extraText is
        // non-null after a successful decode.
        debugExtra = putstr_("");
        if (debugExtra == nullptr)
            return FALSE;
    }
    req->extraText = debugExtra;
    if (version >= 34 && !xdrInt_(xdrs, &req->extOptions))
        return FALSE;
    return TRUE;
}
