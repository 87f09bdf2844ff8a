// The group information reply with a text on the wire, and its size.
#include "batchlib/codec/group_info_str_xdr.h"

#include <cstdlib>

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/group_info_xdr.h"

// Codes a text and then a group reply for peers above version 21, passing the reply to
// xdr_groupInfoReply as one length-prefixed element. Free mode is handled before the version test,
// so the text is released whatever the peer's version. The caller must attach the reply before
// coding; without one, only free mode and older peers succeed.
bool_t xdr_groupInfoStrReply(XDR *xdrs, groupInfoStrReply *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        std::free(rec->text);
        rec->text = nullptr;
        if (rec->reply != nullptr)
            xdr_groupInfoReply(xdrs, rec->reply, hdr);
        return TRUE;
    }
    if (codecVersion_(hdr) <= 21) {
        if (rec->reply != nullptr)
            rec->reply->numGroups = 0;
        return TRUE;
    }
    if (rec->reply == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_DECODE)
        rec->text = nullptr;
    return xdr_var_string2(xdrs, &rec->text) &&
           xdr_arrayElement(xdrs, rec->reply, hdr, xdr_groupInfoReply);
}

int xdrsize_groupInfoStrReply(const groupInfoStrReply *rec) {
    if (rec == nullptr)
        return 0;
    int size = 16 + codecStrCost_(rec->text) + 4;
    if (rec->reply != nullptr)
        size += xdrsize_groupInfoReply(rec->reply);
    // Rounding down loses at most 3 and the added 4 more than restores it: 30 gives 32, and 32
    // gives 36.
    return (size & ~3) + 4;
}
