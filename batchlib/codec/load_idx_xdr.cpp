// Load-threshold arrays, host network entries, named counter entries and the
// two-word counter form.
#include "batchlib/codec/load_idx_xdr.h"

#include <cstdlib>

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"

int allocLoadIdx(float **first, float **second, int *count, int n) {
    if (first == nullptr || second == nullptr || count == nullptr || n < 0)
        return -1;
    std::free(*first);
    std::free(*second);
    *first = nullptr;
    *second = nullptr;
    *count = 0;
    std::size_t len = n > 0 ? static_cast<std::size_t>(n) : 1;
    *first = static_cast<float *>(std::calloc(len, sizeof(float)));
    if (*first == nullptr)
        return -1;
    *second = static_cast<float *>(std::calloc(len, sizeof(float)));
    if (*second == nullptr)
        return -1;
    *count = n;
    return 0;
}

bool_t xdr_networkInfo(XDR *xdrs, networkInfo *net, ZQVHeader *) {
    if (xdrs == nullptr || net == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        std::free(net->netName);
        net->netName = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE)
        net->netName = nullptr;
    return xdr_dynString(xdrs, &net->netName) && xdr_int(xdrs, &net->netValue1) &&
           xdr_int(xdrs, &net->netValue2) && xdr_int(xdrs, &net->netValue3);
}

bool_t xdr_int32AsPair(XDR *xdrs, int *counter, ZQVHeader *) {
    if (xdrs == nullptr || counter == nullptr)
        return FALSE;
    int low = *counter;
    int high = *counter;
    if (!xdr_int(xdrs, &low) || !xdr_int(xdrs, &high))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE)
        *counter = low | high;
    return TRUE;
}

bool_t xdr_namedCounterEnt(XDR *xdrs, namedCounterEnt *ent, ZQVHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        std::free(ent->name);
        ent->name = nullptr;
        return TRUE;
    }
    bool decode = xdrs->x_op == XDR_DECODE;
    int v = codecVersion_(hdr);
    if (decode)
        ent->name = nullptr;
    if (!xdr_dynString(xdrs, &ent->name) || !xdr_int(xdrs, &ent->counter1) ||
        !xdr_int(xdrs, &ent->counter2) || !xdr_float(xdrs, &ent->value1) ||
        !xdr_float(xdrs, &ent->value2))
        return FALSE;
    if (!decode || v >= 4) {
        if (!xdr_int(xdrs, &ent->counter3))
            return FALSE;
        bool pair = hdr != nullptr && (hdr->reserved0 & 0x80) != 0;
        if (!(pair ? xdr_int32AsPair(xdrs, &ent->counter4, hdr) : xdr_int(xdrs, &ent->counter4)))
            return FALSE;
    } else {
        ent->counter3 = -2147483647;
        ent->counter4 = -2147483647;
    }
    if (!decode || v >= 22) {
        if (!xdr_float(xdrs, &ent->value3))
            return FALSE;
    } else {
        ent->value3 = 0.0f;
    }
    // The fourth float: not at version 34 without flag 0x1, never below 34
    // on decode.
    bool fourth = decode ? codecHasFlagField_(hdr, 0x1)
                         : !(v == 34 && (hdr == nullptr || (hdr->reserved0 & 0x1) == 0));
    if (fourth)
        return xdr_float(xdrs, &ent->value4);
    if (decode)
        ent->value4 = 0.0f;
    return TRUE;
}
