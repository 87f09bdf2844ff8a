// The message header: checking modes, header size, header codecs, the message
// encoder, the header readers and the header-only senders.
#include "baselib/xdr/header.h"

#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/settings.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/checksum.h"
#include "baselib/xdr/xdr_blocks.h"
#include "winlib/qwz_errno.h"

namespace {

// Batch-side strict answer and the log-class mask it was computed under.
bool batchStrictKnown = false;
// A log-class mask different from this one makes useStrictChecking_ evaluate the setting again.
std::uint32_t batchStrictMask = 0;
int batchStrict = 0;

// Load-daemon-side strict answer, computed once.
bool zanStrictKnown = false;
int zanStrict = 0;

// The process-wide header size; 0 until first computed.
int hdrSize = 0;

// Selects which cached strict answer, which log texts and, on decode, which old-peer rule the
// shared codecs apply.
enum class Side { Batch, Zan };

const char MSG_SUM_72_ZQV[] =
    "%s: Checksum validation failed. This occurs when ZQV_STRICT_CHECKING is not enabled properly "
    "or the data packet had been modified.";
const char MSG_SUM_72_ZAN[] =
    "%s: Decode failed. Checksum validation failed. This occurs when ZQV_STRICT_CHECKING is not "
    "enabled properly or the data packet had been modified.";
const char MSG_SUM_24[] =
    "%s: Decode failed. Checksum validation failed. This occurs when ZQV_STRICT_CHECKING is not "
    "enabled properly or any listen port is scanned by an unexpected program (for example, a "
    "security scanner).";
const char MSG_OLD_PEER[] =
    "%s: Decode failed. This occurs when ZQV_STRICT_CHECKING=enhanced is not supported for old "
    "command or library.";

// ZQV_SECURE_COMM counts just when ZQV_STRICT_CHECKING has no value at all. With
// ZQV_STRICT_CHECKING set to "n" or "enhanced" the answer is false, even if ZQV_SECURE_COMM is
// "y".
bool strictConfigured() {
    const char *v = baseParamValue("ZQV_STRICT_CHECKING");
    if (v == nullptr)
        v = baseParamValue("ZQV_SECURE_COMM");
    return v != nullptr && strcasecmp(v, "y") == 0;
}

// The enhanced test without its debug line.
bool headerEnhancedConfigured() {
    const char *v = baseParamValue("ZQV_STRICT_CHECKING");
    return v != nullptr && strcasecmp(v, "enhanced") == 0;
}

void logStrictAnswer(int strict) {
    if (getLogClassMask() & LC_COMM)
        logMessage(LOG_DEBUG,
                   strict ? "ZQV uses strict checking" : "ZQV uses normal communication");
}

int sideStrict(Side side) {
    return side == Side::Batch ? useStrictChecking_() : useStrictCheckingZan_();
}

// Reads or writes one 32-bit word.
bool xdrWord(XDR *xdrs, std::uint32_t *w) {
    // The word passes through a local, so a failed transfer leaves *w as it was.
    u_int v = *w;
    // A memory decode stream's word is read from its buffer in place.
    if (!xdrU32_(xdrs, &v))
        return false;
    *w = v;
    return true;
}

// Inverse of hdrWord0_ and hdrWord1_. The opcode goes through an unsigned 16-bit value to regain
// its sign: w0 0xFFFE0003 gives opcode -2 and refcode 3, and w1 0x22010000 gives version 34,
// pktnum 1 and reserved0 0.
void splitWords(ZQVHeader *hdr, std::uint32_t w0, std::uint32_t w1) {
    hdr->opcode = static_cast<std::int16_t>(static_cast<std::uint16_t>(w0 >> 16));
    hdr->refcode = static_cast<std::uint16_t>(w0 & 0xffff);
    hdr->version = static_cast<std::uint8_t>(w1 >> 24);
    hdr->pktnum = static_cast<std::uint8_t>((w1 >> 16) & 0xff);
    hdr->reserved0 = static_cast<std::uint16_t>(w1 & 0xffff);
}

// Sends the version and flag word as the record holds them, so callers must settle both first.
bool writeFirstWords(XDR *xdrs, ZQVHeader *hdr) {
    std::uint32_t w0 = hdrWord0_(hdr);
    std::uint32_t w1 = hdrWord1_(hdr);
    return xdrWord(xdrs, &w0) && xdrWord(xdrs, &w1) && xdrWord(xdrs, &hdr->length) &&
           xdrWord(xdrs, &hdr->reserved1);
}

// The four words are collected in locals and stored together, so a stream that ends early leaves
// the record unchanged.
bool readFirstWords(XDR *xdrs, ZQVHeader *hdr) {
    std::uint32_t w0 = 0, w1 = 0, len = 0, r1 = 0;
    if (!xdrWord(xdrs, &w0) || !xdrWord(xdrs, &w1) || !xdrWord(xdrs, &len) || !xdrWord(xdrs, &r1))
        return false;
    splitWords(hdr, w0, w1);
    hdr->length = len;
    hdr->reserved1 = r1;
    return true;
}

// reserved2 and checkSum (checkSum computed first on encode).
bool xdrSumWords(XDR *xdrs, ZQVHeader *hdr) {
    std::uint32_t r2 = static_cast<std::uint32_t>(hdr->reserved2);
    // The sum covers version, length, reserved1 and reserved2, so it is taken here, after the
    // first words were written from their final values. On decode the received sum lands in the
    // record, and the caller compares it with a fresh one.
    if (xdrs->x_op == XDR_ENCODE)
        hdr->checkSum = strictCheckSum_(hdr);
    if (!xdrWord(xdrs, &r2) || !xdrWord(xdrs, &hdr->checkSum))
        return false;
    hdr->reserved2 = static_cast<std::int32_t>(r2);
    return true;
}

// 48 is a multiple of four, so XDR adds no padding and the long form comes to 16 + 8 + 48 = 72
// bytes.
bool xdrCheckBlock(XDR *xdrs, ZQVHeader *hdr) {
    return xdr_opaque(xdrs, reinterpret_cast<char *>(hdr->checkBlock), ZQV_CHECK_BLOCK_LEN);
}

void logVersion(Side side, const char *name, const ZQVHeader *hdr) {
    if (!(getLogClassMask() & LC_XDRVERSION))
        return;
    if (side == Side::Batch)
        logMessage(LOG_DEBUG, "%s: XDR Version is %d", name, hdr->version);
    else
        logMessage(LOG_DEBUG, "XDR Version of the operation(%d) is %d", hdr->opcode, hdr->version);
}

// The current codecs of both sides.
bool_t xdrHeaderCurrent(XDR *xdrs, ZQVHeader *hdr, Side side, const char *name) {
    if (xdrs == nullptr || hdr == nullptr)
        return FALSE;
    // A header owns no memory, so a free stream has nothing to release.
    if (xdrs->x_op == XDR_FREE)
        return TRUE;

    if (xdrs->x_op == XDR_ENCODE) {
        const bool enhanced = headerEnhancedConfigured();
        if (enhanced)
            hdr->reserved1 |= ZQV_HDR_EXTENDED;
        // The flag bits and version are set before the first word goes out, since both the wire
        // words and the checksum are built from the record.
        hdr->reserved1 |= ZQV_HDR_CURRENT;
        hdr->version = ZQV_HDR_VERSION;
        if (!writeFirstWords(xdrs, hdr))
            return FALSE;
        if (enhanced)
            return xdrSumWords(xdrs, hdr) && xdrCheckBlock(xdrs, hdr);
        // The strict answer matters for the length just when enhanced mode is off: 24 bytes if
        // strict, otherwise the 16 already written.
        if (sideStrict(side))
            return xdrSumWords(xdrs, hdr);
        return TRUE;
    }

    if (!readFirstWords(xdrs, hdr))
        return FALSE;
    logVersion(side, name, hdr);
    // Bit 30 is the sign of a current codec. Its absence makes the batch side in enhanced mode
    // stop here, while the load-daemon side goes on and reads the header by its flag word.
    if (side == Side::Batch && headerEnhancedConfigured() && !(hdr->reserved1 & ZQV_HDR_CURRENT)) {
        logMessage(LOG_WARNING, MSG_OLD_PEER, name);
        return FALSE;
    }
    // The sender's bit 31 decides the long form, not the local mode, so a receiver in plain mode
    // still reads and verifies a 72-byte header.
    if (hdr->reserved1 & ZQV_HDR_EXTENDED) {
        if (!xdrSumWords(xdrs, hdr) || !xdrCheckBlock(xdrs, hdr))
            return FALSE;
        if (strictCheckSum_(hdr) != hdr->checkSum) {
            logMessage(LOG_ERR, side == Side::Batch ? MSG_SUM_72_ZQV : MSG_SUM_72_ZAN, name);
            return FALSE;
        }
        return TRUE;
    }
    // A short header does not say whether it has 16 or 24 bytes, so the local strict setting
    // decides. Both ends must agree on it, or the two sum words are taken from the wrong bytes.
    if (sideStrict(side)) {
        if (!xdrSumWords(xdrs, hdr))
            return FALSE;
        if (strictCheckSum_(hdr) != hdr->checkSum) {
            logMessage(LOG_ERR, MSG_SUM_24, name);
            return FALSE;
        }
    }
    return TRUE;
}

// The old-way codecs: 16 or 24 bytes, the flag word untouched.
bool_t xdrHeaderOld(XDR *xdrs, ZQVHeader *hdr, Side side, const char *name) {
    if (xdrs == nullptr || hdr == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    const bool strict = sideStrict(side);
    if (xdrs->x_op == XDR_ENCODE) {
        // The version is overwritten here too, but bit 30 is not added, so reserved1 goes out
        // exactly as the caller set it.
        hdr->version = ZQV_HDR_VERSION;
        if (!writeFirstWords(xdrs, hdr))
            return FALSE;
        return !strict || xdrSumWords(xdrs, hdr);
    }
    if (!readFirstWords(xdrs, hdr))
        return FALSE;
    logVersion(side, name, hdr);
    if (!strict)
        return TRUE;
    if (!xdrSumWords(xdrs, hdr))
        return FALSE;
    if (strictCheckSum_(hdr) != hdr->checkSum) {
        logMessage(LOG_ERR, MSG_SUM_24, name);
        return FALSE;
    }
    return TRUE;
}

// Body step for xdr_arrayElement, which adds the length word in front of the three integers.
bool_t msgExtBody(XDR *xdrs, ZQVMsgExt *ext, ZQVHeader * /*hdr*/) {
    return xdr_int(xdrs, &ext->value[0]) && xdr_int(xdrs, &ext->value[1]) &&
           xdr_int(xdrs, &ext->value[2]);
}

// Reads exactly len bytes; the count read, or -1 when the caller gave no
// read function.
int readExact(ZQVReadFunc readFunc, std::intptr_t handle, char *buf, int len) {
    // Callers compare the result with the positive count they asked for, so -1 takes the same path
    // as a short read.
    return readFunc ? readFunc(handle, buf, len) : -1;
}

// The one rule for the 72-byte form: the flag word carries bit 31 (long
// form) and bit 30 (a current codec wrote it) together.  An older codec's
// 16 or 24-byte header may carry bit 31 alone; it is read at its own size.
bool announcesExtended(std::uint32_t reserved1) {
    // Example: 0xC0000000 and 0xE0000000 announce the long form, 0x80000000 does not.
    const std::uint32_t both = ZQV_HDR_EXTENDED | ZQV_HDR_CURRENT;
    return (reserved1 & both) == both;
}

// The flag word of the first 16 bytes of buf.
std::uint32_t flagWordOf(const char *buf) {
    // The bytes are read as unsigned, since a plain char of 0xC0 could be sign-extended and spoil
    // the higher bits of the result.
    const auto *b = reinterpret_cast<const unsigned char *>(buf);
    return (static_cast<std::uint32_t>(b[12]) << 24) | (static_cast<std::uint32_t>(b[13]) << 16) |
           (static_cast<std::uint32_t>(b[14]) << 8) | b[15];
}

// Encodes the header into a local stream of the header size and copies the
// encoded bytes out; the number of bytes, or -1.
int encodeHeaderLocal(ZQVHeader *hdr, bool_t (*codec)(XDR *, ZQVHeader *), int size,
                      char out[ZQV_HDR_SIZE_ENHANCED]) {
    char local[ZQV_HDR_SIZE_ENHANCED] = {};
    XDR xdrs;
    // The stream is limited to size bytes, so a codec that needs more fails instead of writing
    // past it.
    xdrmem_create(&xdrs, local, static_cast<u_int>(size), XDR_ENCODE);
    const bool ok = codec(&xdrs, hdr);
    // The count comes from the stream position, not from size: an old-way codec given a 72-byte
    // stream still yields 16 or 24. It is taken before the stream is destroyed.
    const int n = static_cast<int>(xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    if (!ok)
        return -1;
    std::memcpy(out, local, static_cast<std::size_t>(n));
    return n;
}

int sendHeaderOnly(std::intptr_t handle, ZQVHeader *hdr, ZQVWriteFunc writeFunc,
                   bool_t (*codec)(XDR *, ZQVHeader *), int size) {
    if (hdr == nullptr || writeFunc == nullptr) {
        qwzerrno = QWZE_BAD_XDR;
        return -1;
    }
    // This changes the caller's record: there is no body, and the length must be 0 before the
    // codec computes a checksum over it.
    hdr->length = 0;
    char buf[ZQV_HDR_SIZE_ENHANCED];
    const int n = encodeHeaderLocal(hdr, codec, size, buf);
    if (n < 0) {
        qwzerrno = QWZE_BAD_XDR;
        return -1;
    }
    // A partial write counts as failure and is not resumed; part of the header may already have
    // gone out.
    if (writeFunc(handle, buf, n) != n) {
        qwzerrno = QWZE_MSG_SYS;
        return -2;
    }
    return 0;
}

}  // namespace

// ---- Checking modes and sizes ----

int useStrictChecking_() {
    const std::uint32_t mask = getLogClassMask();
    // The cached answer holds while the log classes stay the same. After a change the setting is
    // read again and logStrictAnswer can report it under the new mask.
    if (batchStrictKnown && mask == batchStrictMask)
        return batchStrict;
    batchStrict = strictConfigured() ? 1 : 0;
    logStrictAnswer(batchStrict);
    batchStrictMask = mask;
    batchStrictKnown = true;
    return batchStrict;
}

int useStrictCheckingZan_() {
    // A later change of the setting has no effect on this answer until resetHdrCache_ is called.
    if (!zanStrictKnown) {
        zanStrict = strictConfigured() ? 1 : 0;
        logStrictAnswer(zanStrict);
        zanStrictKnown = true;
    }
    return zanStrict;
}

int useEnhancedChecking_() {
    // Nothing is cached, so a changed setting shows at the next call, and the debug line is logged
    // on every call while LC_COMM is on.
    const int enhanced = headerEnhancedConfigured() ? 1 : 0;
    if (getLogClassMask() & LC_COMM)
        logMessage(LOG_DEBUG, enhanced ? "ZQV uses enhanced strict checking"
                                       : "ZQV uses non-enhanced communication");
    return enhanced;
}

int getHdrSize_() {
    // Enhanced mode is tested first and wins over strict. A cached 16 or 24 is still raised to 72
    // if enhanced mode is found on at a later call, but a cached 72 is returned without looking at
    // the setting again.
    if (hdrSize == 0)
        hdrSize = useEnhancedChecking_()    ? ZQV_HDR_SIZE_ENHANCED
                  : useStrictCheckingZan_() ? ZQV_HDR_SIZE_STRICT
                                            : ZQV_HDR_SIZE_PLAIN;
    else if (hdrSize != ZQV_HDR_SIZE_ENHANCED && useEnhancedChecking_())
        hdrSize = ZQV_HDR_SIZE_ENHANCED;
    return hdrSize;
}

int getOldHdrSize_() {
    return useStrictCheckingZan_() ? ZQV_HDR_SIZE_STRICT : ZQV_HDR_SIZE_PLAIN;
}

// The header size is derived from the strict answer, so both are dropped together; 0 makes
// getHdrSize_ compute it anew.
void resetHdrCache_() {
    batchStrictKnown = false;
    batchStrictMask = 0;
    batchStrict = 0;
    zanStrictKnown = false;
    zanStrict = 0;
    hdrSize = 0;
}

void initZQVHeader(ZQVHeader *hdr) {
    if (hdr == nullptr)
        return;
    hdr->opcode = 0;
    hdr->refcode = 0;
    hdr->version = ZQV_HDR_VERSION;
    hdr->pktnum = 0;
    hdr->reserved0 = 0;
    hdr->length = 0;
    hdr->reserved1 = 0;
    if (headerEnhancedConfigured()) {
        // The process ID stays in reserved2 only until calculateCheckSum replaces it with the
        // digest word of the body.
        hdr->reserved2 = static_cast<std::int32_t>(getpid());
        hdr->checkSum = 0;
        std::memset(hdr->checkBlock, 0, sizeof hdr->checkBlock);
    }
}

// ---- Header codecs ----

bool_t xdr_ZQVHeader(XDR *xdrs, ZQVHeader *hdr) {
    return xdrHeaderCurrent(xdrs, hdr, Side::Batch, "xdr_ZQVHeader");
}

bool_t xdr_ZANHeader(XDR *xdrs, ZQVHeader *hdr) {
    return xdrHeaderCurrent(xdrs, hdr, Side::Zan, "xdr_ZANHeader");
}

bool_t xdr_ZQVHeader_oldWay(XDR *xdrs, ZQVHeader *hdr) {
    return xdrHeaderOld(xdrs, hdr, Side::Batch, "xdr_ZQVHeader_oldWay");
}

bool_t xdr_ZANHeader_oldWay(XDR *xdrs, ZQVHeader *hdr) {
    return xdrHeaderOld(xdrs, hdr, Side::Zan, "xdr_ZANHeader_oldWay");
}

int xdr_PreDecodeHeader(XDR *xdrs, ZQVHeader *hdr) {
    if (xdrs == nullptr || hdr == nullptr || xdrs->x_op == XDR_ENCODE) {
        logMessage(LOG_ERR, "%s: The input parameters are invalid.", "xdr_PreDecodeHeader");
        return -1;
    }
    // Decoding goes into a copy, so the caller's record changes only after a complete read from a
    // decode stream.
    ZQVHeader tmp = *hdr;
    if (!readFirstWords(xdrs, &tmp) || xdrs->x_op != XDR_DECODE)
        return 0;
    *hdr = tmp;
    return announcesExtended(hdr->reserved1) ? 1 : 0;
}

// This is an upper bound that ignores the checking mode: plain and strict headers take 16 and 24
// bytes.
int xdrsize_ZQVHeader(const ZQVHeader *hdr) {
    return hdr ? ZQV_HDR_SIZE_ENHANCED : 0;
}

bool_t xdr_msgExt(XDR *xdrs, ZQVMsgExt *ext, ZQVHeader *hdr) {
    if (xdrs == nullptr || ext == nullptr)
        return FALSE;
    return xdr_arrayElement<ZQVMsgExt>(xdrs, ext, hdr, msgExtBody);
}

// ---- Message encoder ----

int xdr_encodeMsgExt(XDR *xdrs, void *body, ZQVHeader *hdr, ZQVMsgExt *ext, ZQVBodyFunc bodyFunc,
                     unsigned options, zqvAuth *auth) {
    if (xdrs == nullptr || hdr == nullptr)
        return 0;
    const bool oldHeader = (options & ZQV_MSG_OLD_HEADER) != 0;
    // The old form takes its size from the batch-side strict answer, the same one
    // xdr_ZQVHeader_oldWay uses, so the space left matches what that codec writes.
    const int h = oldHeader ? (useStrictChecking_() ? ZQV_HDR_SIZE_STRICT : ZQV_HDR_SIZE_PLAIN)
                            : getHdrSize_();
    // The header's space is skipped and filled last, because its length and checksums depend on
    // the encoded parts that follow it.
    if (!xdr_setpos(xdrs, static_cast<u_int>(h)))
        return 0;
    // The version is set before the parts are encoded because their routines receive hdr and can
    // look at it. With ZQV_MSG_KEEP_VERSION they see the caller's value, yet the header codec
    // still writes 34.
    if (!(options & ZQV_MSG_KEEP_VERSION))
        hdr->version = ZQV_HDR_VERSION;
    if (auth != nullptr && !xdr_zqvAuth(xdrs, auth, hdr))
        return 0;
    if (ext != nullptr && !xdr_msgExt(xdrs, ext, hdr))
        return 0;
    // A body without a routine to encode it is an error, not an empty body.
    if (body != nullptr && (bodyFunc == nullptr || !bodyFunc(xdrs, body, hdr)))
        return 0;

    const u_int e = xdr_getpos(xdrs);
    // Example: a 16-byte header space and an end position of 116 give length 100.
    if (!(options & ZQV_MSG_KEEP_LENGTH))
        hdr->length = e - static_cast<u_int>(h);

    if (xdrs->x_op == XDR_ENCODE && auth != nullptr && !oldHeader) {
        // The header codec will write version 34, and the version is part of the strict checksum
        // inside the key. Setting it only later would give the receiver a checkSum that does not
        // open the check block.
        hdr->version = ZQV_HDR_VERSION;
        // A result of 0 just means that enhanced mode is off, so only a negative value stops the
        // message.
        if (calculateCheckSum(xdrs, hdr) < 0) {
            logMessage(LOG_ERR, "%s: Encode failed. Checksum calculation failed.",
                       "xdr_encodeMsgExt");
            return 0;
        }
    }

    if (!xdr_setpos(xdrs, 0))
        return 0;
    // The codec computes the checkSum that is sent, now that length, flags and reserved2 are
    // final.
    if (!(oldHeader ? xdr_ZQVHeader_oldWay(xdrs, hdr) : xdr_ZQVHeader(xdrs, hdr)))
        return 0;
    // Moving back behind the body lets the caller take the total message size from the stream
    // position.
    return xdr_setpos(xdrs, e) ? 1 : 0;
}

int xdr_encodeMsg(XDR *xdrs, void *body, ZQVHeader *hdr, ZQVBodyFunc bodyFunc, unsigned options,
                  zqvAuth *auth) {
    return xdr_encodeMsgExt(xdrs, body, hdr, nullptr, bodyFunc, options, auth);
}

// ---- Readers ----

int readDecodeHdr__(std::intptr_t handle, void *handle2, char *buf, ZQVReadFunc readFunc, XDR *xdrs,
                    ZQVHeader *hdr) {
    static const char fname[] = "readDecodeHdr__";
    const bool strict = useStrictCheckingZan_() != 0;
    // The whole 72-byte header when the first bytes announce one, on the
    // stack: a header read allocates nothing.
    char extra[92] = {};
    if (buf == nullptr || xdrs == nullptr || hdr == nullptr) {
        qwzerrno = QWZE_BAD_XDR;
        return -1;
    }
    // A non-null handle2 wins; the read function then gets the pointer as an integer and must turn
    // it back.
    const std::intptr_t h = handle2 ? reinterpret_cast<std::intptr_t>(handle2) : handle;
    // The first read takes no more than the shortest header this mode expects, so bytes of a
    // following body are not swallowed.
    const int first = strict ? ZQV_HDR_SIZE_STRICT : ZQV_HDR_SIZE_PLAIN;
    const int cc = readExact(readFunc, h, buf, first);
    if (cc != first) {
        if (getLogClassMask() & LC_COMM)
            logMessage(LOG_DEBUG2, "%s: read only %d bytes", fname, cc);
        qwzerrno = QWZE_MSG_SYS;
        return -2;
    }
    // The non-strict path decodes the first 16 bytes from xdrs and then needs them again, so this
    // copy becomes the start of the full 72-byte header.
    std::memcpy(extra, buf, static_cast<std::size_t>(first));

    // 48 bytes after a strict first read, 56 after a plain one.
    const int rest = ZQV_HDR_SIZE_ENHANCED - first;
    if (strict) {
        // A 24-byte read of a 72-byte header: the decoder goes on to the check
        // block, so the rest of the header is taken off the connection first.
        // Any other header is complete; a flag word with bit 31 alone still
        // makes the decoder read a check block, which then holds zeros
        // rather than bytes of an earlier message.
        if (announcesExtended(flagWordOf(buf))) {
            // The rest goes into buf itself, directly behind the first 24 bytes, because xdrs runs
            // over buf and decodes the header in one pass.
            const int more = readExact(readFunc, h, buf + first, rest);
            if (more != rest) {
                if (getLogClassMask() & LC_COMM)
                    logMessage(LOG_DEBUG2, "%s: read only %d bytes for extra header", fname, more);
                qwzerrno = QWZE_MSG_SYS;
                return -2;
            }
        } else {
            std::memset(buf + first, 0, static_cast<std::size_t>(rest));
        }
        if (!xdr_ZANHeader(xdrs, hdr)) {
            qwzerrno = QWZE_BAD_XDR;
            return -1;
        }
        return 0;
    }

    // This consumes 16 bytes of xdrs and fills the first fields of hdr. For a plain header that
    // completes the work, since the 16-byte form has no checksum to compare.
    const int pre = xdr_PreDecodeHeader(xdrs, hdr);
    if (pre < 0) {
        qwzerrno = QWZE_BAD_XDR;
        return -1;
    }
    if (pre == 0)
        return 0;
    // These bytes join the copy in extra, so on this path buf holds just the first 16 bytes of the
    // header.
    const int more = readExact(readFunc, h, extra + first, rest);
    if (more != rest) {
        if (getLogClassMask() & LC_COMM)
            logMessage(LOG_DEBUG2, "%s: read only %d bytes for extra header", fname, more);
        qwzerrno = QWZE_MSG_SYS;
        return -2;
    }
    XDR full;
    xdrmem_create(&full, extra, ZQV_HDR_SIZE_ENHANCED, XDR_DECODE);
    // The header is decoded again from its first byte, so that the codec can check the strict
    // checksum over all its fields. The caller's xdrs stays behind the first 16 bytes.
    const bool ok = xdr_ZANHeader(&full, hdr);
    xdr_destroy(&full);
    if (!ok) {
        qwzerrno = QWZE_BAD_XDR;
        return -1;
    }
    return 0;
}

int readDecodeHdrWith_(std::intptr_t handle, char *buf, ZQVReadFunc readFunc, XDR *xdrs,
                       ZQVHeader *hdr) {
    return readDecodeHdr__(handle, nullptr, buf, readFunc, xdrs, hdr);
}

int readDecodeHdrPtr_(void *handle2, char *buf, ZQVReadFunc readFunc, XDR *xdrs, ZQVHeader *hdr) {
    // The -1 is used as the handle only if handle2 is null.
    return readDecodeHdr__(-1, handle2, buf, readFunc, xdrs, hdr);
}

int readDecodeHdr__oldWay(std::intptr_t handle, void *handle2, char *buf, ZQVReadFunc readFunc,
                          XDR *xdrs, ZQVHeader *hdr) {
    if (buf == nullptr || xdrs == nullptr || hdr == nullptr) {
        qwzerrno = QWZE_BAD_XDR;
        return -1;
    }
    const std::intptr_t h = handle2 ? reinterpret_cast<std::intptr_t>(handle2) : handle;
    // The read size depends on the strict setting alone. The flag word is not examined, so a
    // 72-byte header would leave its remaining bytes on the connection.
    const int n = useStrictCheckingZan_() ? ZQV_HDR_SIZE_STRICT : ZQV_HDR_SIZE_PLAIN;
    const int cc = readExact(readFunc, h, buf, n);
    if (cc != n) {
        if (getLogClassMask() & LC_COMM)
            logMessage(LOG_DEBUG2, "%s: read only %d bytes", "readDecodeHdr__oldWay", cc);
        qwzerrno = QWZE_MSG_SYS;
        return -2;
    }
    if (!xdr_ZANHeader_oldWay(xdrs, hdr)) {
        qwzerrno = QWZE_BAD_XDR;
        return -1;
    }
    return 0;
}

int readDecodeHdrWith_oldWay(std::intptr_t handle, char *buf, ZQVReadFunc readFunc, XDR *xdrs,
                             ZQVHeader *hdr) {
    return readDecodeHdr__oldWay(handle, nullptr, buf, readFunc, xdrs, hdr);
}

int readDecodeMsg_(std::intptr_t handle, char *buf, ZQVHeader *hdr, ZQVReadFunc readFunc, XDR *xdrs,
                   void *body, ZQVBodyFunc bodyFunc, zqvAuth *auth) {
    if (buf == nullptr || hdr == nullptr || xdrs == nullptr) {
        qwzerrno = QWZE_BAD_XDR;
        return -1;
    }
    // The length comes from the peer: never read more than the buffer holds.
    const std::uint64_t capacity = static_cast<std::uint64_t>(xdr_getpos(xdrs)) + xdrs->x_handy;
    // The second limit protects the conversion to int below: a length of 0x80000000 would turn
    // into a negative count.
    if (hdr->length > capacity || hdr->length > static_cast<std::uint32_t>(INT_MAX)) {
        qwzerrno = QWZE_BAD_XDR;
        return -1;
    }
    const int len = static_cast<int>(hdr->length);
    // A message with length 0 skips the read, so the read function is not asked for zero bytes.
    if (len > 0 && readExact(readFunc, handle, buf, len) != len) {
        qwzerrno = QWZE_MSG_SYS;
        return -2;
    }
    // Authentication data comes before the body, in the order xdr_encodeMsgExt lays them down.
    // Both calls must use the same choice of auth, or the body is decoded from the wrong position.
    if (auth != nullptr && !xdr_zqvAuth(xdrs, auth, hdr)) {
        qwzerrno = QWZE_BAD_XDR;
        return -1;
    }
    // Without a body routine the bytes stay undecoded in buf and the call still succeeds.
    if (bodyFunc != nullptr && !bodyFunc(xdrs, body, hdr)) {
        qwzerrno = QWZE_BAD_XDR;
        return -1;
    }
    return 0;
}

// ---- Header-only messages ----

int encodeHdrToBuf_(char *dest, ZQVHeader *hdr) {
    char buf[ZQV_HDR_SIZE_ENHANCED];
    // The header is built in a local buffer first, so dest is left alone when encoding fails.
    const int n = (dest && hdr) ? encodeHeaderLocal(hdr, xdr_ZQVHeader, getHdrSize_(), buf) : -1;
    if (n < 0) {
        qwzerrno = QWZE_BAD_XDR;
        return 0;
    }
    std::memcpy(dest, buf, static_cast<std::size_t>(n));
    return 1;
}

int encodeHdrToBuf_oldWay(char *dest, ZQVHeader *hdr) {
    char buf[ZQV_HDR_SIZE_ENHANCED];
    const int n =
        (dest && hdr) ? encodeHeaderLocal(hdr, xdr_ZQVHeader_oldWay, getHdrSize_(), buf) : -1;
    if (n < 0) {
        qwzerrno = QWZE_BAD_XDR;
        return 0;
    }
    // The copy takes the n bytes the codec wrote, 16 or 24, even when getHdrSize_ gave the stream
    // 72.
    std::memcpy(dest, buf, static_cast<std::size_t>(n));
    return 1;
}

int sendHdrOnly_(std::intptr_t handle, ZQVHeader *hdr, ZQVWriteFunc writeFunc) {
    return sendHeaderOnly(handle, hdr, writeFunc, xdr_ZQVHeader, getHdrSize_());
}

int sendHdrOnly_oldWay(std::intptr_t handle, ZQVHeader *hdr, ZQVWriteFunc writeFunc) {
    // The stream is sized by getOldHdrSize_, since the old-way codec does not write a check block.
    return sendHeaderOnly(handle, hdr, writeFunc, xdr_ZQVHeader_oldWay, getOldHdrSize_());
}
