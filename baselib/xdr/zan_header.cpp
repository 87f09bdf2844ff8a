// The load-daemon side of the message header: initialiser, encoder, senders.
#include "baselib/xdr/zan_header.h"

#include <strings.h>

#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/runtime/settings.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/checksum.h"
#include "winlib/qwz_errno.h"

namespace {

// Builds messages by leaving room for the header, encoding the body behind it and then going back
// to write the header, since the length is known only at the end. The header-only paths encode
// into a local buffer of the largest header size first. The senders pass the finished bytes to the
// caller's write function and treat any count other than the full length as a failed write. The
// caller's header is changed on the way, in its version and usually its length.
bool zanEnhancedConfigured() {
    const char *v = baseParamValue("ZQV_STRICT_CHECKING");
    return v != nullptr && strcasecmp(v, "enhanced") == 0;
}

// Header size of this side's encoders.
int zanHdrSize(unsigned options) {
    // Must test the same option as writeHeader, or the space left for the header would not match
    // the header written into it.
    return (options & ZQV_MSG_OLD_HEADER) ? getOldHdrSize_() : getHdrSize_();
}

bool_t writeHeader(XDR *xdrs, ZQVHeader *hdr, unsigned options) {
    return (options & ZQV_MSG_OLD_HEADER) ? xdr_ZANHeader_oldWay(xdrs, hdr)
                                          : xdr_ZANHeader(xdrs, hdr);
}

// Encodes the header alone into a stream of the header size; the number of
// bytes encoded into out, or -1.
int encodeHeaderLocal(ZQVHeader *hdr, char out[ZQV_HDR_SIZE_ENHANCED]) {
    const int size = getHdrSize_();
    XDR xdrs;
    xdrmem_create(&xdrs, out, static_cast<u_int>(size), XDR_ENCODE);
    const bool ok = xdr_ZANHeader(&xdrs, hdr);
    // Read before the stream is destroyed; the position is the number of bytes to copy or send.
    const int n = static_cast<int>(xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    return ok ? n : -1;
}

}  // namespace

void initZANHeader(ZQVHeader *hdr) {
    if (hdr == nullptr)
        return;
    hdr->refcode = 0;
    hdr->version = ZQV_HDR_VERSION;
    hdr->pktnum = 0;
    hdr->reserved0 = 0;
    hdr->length = 0;
    hdr->reserved1 = 0;
    // The last three fields are set only in enhanced mode; otherwise they keep whatever the
    // caller's memory held.
    if (zanEnhancedConfigured()) {
        hdr->reserved2 = 0;
        hdr->checkSum = 0;
        std::memset(hdr->checkBlock, 0, sizeof hdr->checkBlock);
    }
}

int xdr_encodeMsg_ZAN(XDR *xdrs, void *body, ZQVHeader *hdr, ZQVBodyFunc bodyFunc, unsigned options,
                      zqvAuth *auth) {
    if (xdrs == nullptr || hdr == nullptr)
        return 0;
    const int h = zanHdrSize(options);
    // Skips the header area; it stays unwritten until everything else has succeeded.
    if (!xdr_setpos(xdrs, static_cast<u_int>(h)))
        return 0;
    hdr->version = ZQV_HDR_VERSION;
    // Authentication data comes before the body and counts towards the length.
    if (auth != nullptr && !xdr_zqvAuth(xdrs, auth, hdr))
        return 0;
    if (body != nullptr && (bodyFunc == nullptr || !bodyFunc(xdrs, body, hdr)))
        return 0;

    const u_int e = xdr_getpos(xdrs);
    // With 20 bytes of authentication data and a 100 byte body, e is h + 120 and the length
    // becomes 120. With the keep option the caller's value goes out unchanged.
    if (!(options & ZQV_MSG_KEEP_LENGTH))
        hdr->length = e - static_cast<u_int>(h);

    // Runs after the length is set and before the header is written, so that whatever it stores in
    // hdr still reaches the wire. Messages without authentication data or with the old header skip
    // it.
    if (xdrs->x_op == XDR_ENCODE && auth != nullptr && !(options & ZQV_MSG_OLD_HEADER)) {
        hdr->version = ZQV_HDR_VERSION;
        if (calculateCheckSum(xdrs, hdr) < 0) {
            logMessage(LOG_ERR, "%s: Encode failed. Checksum calculation failed.",
                       "xdr_encodeMsg_ZAN");
            return 0;
        }
    }

    if (!xdr_setpos(xdrs, 0) || !writeHeader(xdrs, hdr, options))
        return 0;
    // Puts the position back at the end, so that xdr_getpos gives the caller the whole message
    // size rather than the header's.
    return xdr_setpos(xdrs, e) ? 1 : 0;
}

int encodeHdrToBuf_ZAN(char *dest, ZQVHeader *hdr) {
    char buf[ZQV_HDR_SIZE_ENHANCED];
    // Going through a local buffer leaves dest untouched when encoding fails.
    const int n = (dest && hdr) ? encodeHeaderLocal(hdr, buf) : -1;
    if (n < 0) {
        qwzerrno = QWZE_BAD_XDR;
        return 0;
    }
    std::memcpy(dest, buf, static_cast<std::size_t>(n));
    return 1;
}

int sendHdrOnly_ZAN(std::intptr_t handle, ZQVHeader *hdr, ZQVWriteFunc writeFunc) {
    if (hdr == nullptr || writeFunc == nullptr) {
        qwzerrno = QWZE_BAD_XDR;
        return -1;
    }
    // Overwrites the caller's length, since no body follows.
    hdr->length = 0;
    char buf[ZQV_HDR_SIZE_ENHANCED];
    const int n = encodeHeaderLocal(hdr, buf);
    if (n < 0) {
        qwzerrno = QWZE_BAD_XDR;
        return -1;
    }
    if (writeFunc(handle, buf, n) != n) {
        qwzerrno = QWZE_MSG_SYS;
        return -2;
    }
    return 0;
}

int encodeSendMsg_ZAN(std::intptr_t handle, char *buf, int bufSize, ZQVHeader *hdr, void *body,
                      ZQVWriteFunc writeFunc, ZQVBodyFunc bodyFunc, unsigned options) {
    if (buf == nullptr || bufSize < 0 || hdr == nullptr || writeFunc == nullptr) {
        qwzerrno = QWZE_BAD_XDR;
        return -1;
    }
    XDR xdrs;
    xdrmem_create(&xdrs, buf, static_cast<u_int>(bufSize), XDR_ENCODE);
    const int h = zanHdrSize(options);
    // Fails when bufSize cannot hold the header; a body that does not fit makes its own encoder
    // fail, and in both cases nothing is sent.
    bool ok = xdr_setpos(&xdrs, static_cast<u_int>(h));
    hdr->version = ZQV_HDR_VERSION;
    if (ok && body != nullptr)
        ok = bodyFunc != nullptr && bodyFunc(&xdrs, body, hdr);
    const u_int e = xdr_getpos(&xdrs);
    if (ok && !(options & ZQV_MSG_KEEP_LENGTH))
        hdr->length = e - static_cast<u_int>(h);
    ok = ok && xdr_setpos(&xdrs, 0) && writeHeader(&xdrs, hdr, options) && xdr_setpos(&xdrs, e);
    xdr_destroy(&xdrs);
    if (!ok) {
        qwzerrno = QWZE_BAD_XDR;
        return -1;
    }
    const int len = static_cast<int>(e);
    // e covers header and body, so one write carries the whole message.
    if (writeFunc(handle, buf, len) != len) {
        qwzerrno = QWZE_MSG_SYS;
        return -2;
    }
    return 0;
}
