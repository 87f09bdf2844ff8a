// Codec and release of the information request.
#include "batchlib/codec/info_req_xdr.h"

#include <cstdlib>

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"

namespace {

// Number of option-bit names that follow the counted names.
int extraNames(std::int32_t options) {
    // Each set bit counts one, so options 0x180 with numNames 3 makes five names on the wire.
    return ((options & INFO_REQ_EXTRA_NAME1) != 0 ? 1 : 0) +
           ((options & INFO_REQ_EXTRA_NAME2) != 0 ? 1 : 0);
}

}  // namespace

bool_t xdr_infoReq(XDR *xdrs, infoReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    if (!xdr_int(xdrs, &req->options) || !xdr_int(xdrs, &req->numNames))
        return FALSE;
    // Summed in 64 bits because a decoded numNames is still unchecked here and adding 2 near
    // INT32_MAX would overflow an int.
    const long long total = static_cast<long long>(req->numNames) + extraNames(req->options);
    if (xdrs->x_op == XDR_DECODE) {
        // Cleared before any check can fail, so freeInfoReq can run after a refused count; texts
        // the record held before are not released.
        req->names = nullptr;
        req->resReq = nullptr;
        // Every name takes at least its length word: a count the buffer
        // cannot hold is refused before anything is allocated.
        if (req->numNames < 0 || req->numNames > ZJQ_XDR_MAX_COUNT ||
            !codecCountOk_(xdrs, static_cast<int>(total), 4))
            return FALSE;
        // Both extra slots exist whatever the options say, and zero filling leaves the unread ones
        // null if a later name fails.
        req->names = static_cast<char **>(
            std::calloc(static_cast<std::size_t>(req->numNames) + 2, sizeof(char *)));
        if (req->names == nullptr)
            return FALSE;
    }
    if (total > 0 && req->names == nullptr)
        return xdrs->x_op == XDR_FREE ? TRUE : FALSE;
    for (long long i = 0; i < total; ++i) {
        if (!xdr_dynString(xdrs, &req->names[i]))
            return FALSE;
    }
    if (xdrs->x_op == XDR_DECODE && xdrHdrVersion_(hdr) < 4) {
        // One zero byte from the heap, since freeInfoReq passes resReq to free.
        req->resReq = static_cast<char *>(std::calloc(1, 1));
        return req->resReq != nullptr ? TRUE : FALSE;
    }
    if (xdrs->x_op == XDR_FREE && req->resReq == nullptr)
        return TRUE;
    return xdr_dynString(xdrs, &req->resReq);
}

void freeInfoReq(infoReq *req) {
    if (req == nullptr)
        return;
    if (req->names != nullptr) {
        // The count is worked out again, so numNames and options must still be as they were when
        // the array was filled.
        const long long total = static_cast<long long>(req->numNames) + extraNames(req->options);
        for (long long i = 0; i < total; ++i) {
            std::free(req->names[i]);
            req->names[i] = nullptr;
        }
        std::free(req->names);
        req->names = nullptr;
    }
    std::free(req->resReq);
    req->resReq = nullptr;
}
