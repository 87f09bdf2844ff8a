/*
 * Builds a request made of a header and the caller's authentication data, sends it to the master
 * daemon and turns the answer into a return value and zjqerrno. One header record serves both
 * ways: it carries the request code out and the daemon's result code back. The authentication data
 * is fetched first because the buffer is sized from it, and it is released as soon as it is
 * encoded.
 */
#include "batchlib/events/accounting_archive.h"

#include <rpc/xdr.h>

#include <cstdint>
#include <cstdlib>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/master_call.h"
#include "batchlib/transport/request_auth.h"

int zjq_archiveAcct() {
    static const char fname[] = "zjq_archiveAcct";
    if (logClassMask & (LC_TRACE | LC_EXEC))
        logMessage(LOG_DEBUG, "%s: Entering this routine...", fname);

    ZQVHeader hdr{};
    zqvAuth auth{};
    if (authTicketTokens_(&auth, nullptr, nullptr, nullptr) < 0)
        return -1;
    // The 100 bytes are room beyond the two computed sizes.
    const std::size_t size = static_cast<std::size_t>(xdrsize_zqvAuth(&auth)) +
                             static_cast<std::size_t>(getHdrSize_()) + 100;
    char *buf = static_cast<char *>(std::calloc(1, size));
    if (!buf) {
        zjqerrno = ZJQE_NO_MEM;
        xdr_freeWith_(xdr_zqvAuth, &auth, nullptr);
        return -1;
    }
    XDR xdrs;
    xdrmem_create(&xdrs, buf, static_cast<unsigned>(size), XDR_ENCODE);
    initZQVHeader(&hdr);
    hdr.opcode = QHB_ARCHIVE_ACCT;
    if (!xdr_encodeMsg(&xdrs, nullptr, &hdr, nullptr, 0, &auth)) {
        zjqerrno = ZJQE_XDR;
        xdr_destroy(&xdrs);
        xdr_freeWith_(xdr_zqvAuth, &auth, nullptr);
        std::free(buf);
        return -1;
    }
    xdr_freeWith_(xdr_zqvAuth, &auth, nullptr);
    const int reqLen = static_cast<int>(xdr_getpos(&xdrs));

    char *reply = nullptr;
    const int got = callmaster(nullptr, buf, reqLen, &reply, &hdr, nullptr, 0, nullptr);
    xdr_destroy(&xdrs);
    std::free(buf);
    // The reply's body is not looked at; the result is in the header, but the buffer still has to
    // be freed here.
    std::free(reply);
    if (got < 0)
        return -1;
    // The reply header's opcode field holds the result code, read as a signed 16-bit number; 0
    // means accepted.
    zjqerrno = static_cast<std::int16_t>(hdr.opcode);
    return zjqerrno == 0 ? 0 : -1;
}
