// The live-reconfiguration requests on the wire.
#include "batchlib/codec/live_conf_xdr.h"

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/counted_lists.h"

namespace {

// The least wire bytes of a change element: its length word, two codes,
// three string lengths and the sequence number.
constexpr unsigned LIVE_CONF_ELEM_MIN = 28;

void freeLiveConfTexts(liveConfReq *req) {
    codecFreeText_(&req->identity);
    codecFreeText_(&req->key_value);
    codecFreeText_(&req->comments);
}

}  // namespace

bool_t xdr_liveConfReq(XDR *xdrs, liveConfReq *req, ZQVHeader *) {
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeLiveConfTexts(req);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE)
        *req = liveConfReq{};
    bool ok = xdr_int(xdrs, &req->actions) && xdr_int(xdrs, &req->object_type) &&
              xdr_VAR_stringA(xdrs, &req->identity) && xdr_VAR_stringA(xdrs, &req->key_value) &&
              xdr_VAR_stringA(xdrs, &req->comments) && xdr_int(xdrs, &req->seqNumber);
    if (!ok && xdrs->x_op == XDR_DECODE)
        freeLiveConfTexts(req);
    return ok ? TRUE : FALSE;
}

bool_t xdr_liveConfReqList(XDR *xdrs, liveConfReqList *list, ZQVHeader *hdr) {
    if (xdrs == nullptr || list == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        codecFreeElems_(&list->count, &list->reqs, xdr_liveConfReq, hdr);
        return TRUE;
    }
    const bool decode = xdrs->x_op == XDR_DECODE;
    if (decode)
        *list = liveConfReqList{};
    if (!codecCountedArray_(xdrs, &list->count, &list->reqs, LIVE_CONF_ELEM_MIN))
        return FALSE;
    if (!codecElems_(xdrs, hdr, list->count, list->reqs, xdr_liveConfReq)) {
        // The caller's changes stay with the caller on an encode failure.
        if (decode)
            codecFreeElems_(&list->count, &list->reqs, xdr_liveConfReq, hdr);
        return FALSE;
    }
    return TRUE;
}

int xdrsize_liveConfReq(const liveConfReq *req) {
    if (req == nullptr)
        return 0;
    return codecStrCost_(req->identity) + codecStrCost_(req->key_value) +
           codecStrCost_(req->comments) + 20;
}

int xdrsize_liveConfReqList(const liveConfReqList *list) {
    if (list == nullptr)
        return 0;
    int size = 4 + 8 * list->count;
    for (int i = 0; list->reqs != nullptr && i < list->count; i++)
        size += xdrsize_liveConfReq(&list->reqs[i]) + 4;
    return (size & ~3) + 4;
}
