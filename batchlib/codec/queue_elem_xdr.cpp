// Queue counter entries, requeue exit values, the service-class extension
// record and the modification part of a reservation change.
#include "batchlib/codec/queue_elem_xdr.h"

#include <cstdlib>

#include "baselib/runtime/log.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/load_idx_xdr.h"
#include "batchlib/codec/rsv_request_xdr.h"

bool_t xdr_queueCounterEnt(XDR *xdrs, queueCounterEnt *ent, ZQVHeader *hdr) {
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
    bool pair = hdr != nullptr && (hdr->reserved0 & 0x80) != 0;
    if (!xdr_dynString(xdrs, &ent->name) || !xdr_int(xdrs, &ent->counter1) ||
        !xdr_int(xdrs, &ent->counter2) || !xdr_float(xdrs, &ent->value1) ||
        !xdr_float(xdrs, &ent->value2) || !xdr_int(xdrs, &ent->counter3) ||
        !(pair ? xdr_int32AsPair(xdrs, &ent->counter4, hdr) : xdr_int(xdrs, &ent->counter4)) ||
        !xdr_int(xdrs, &ent->counter5))
        return FALSE;
    if (!decode || v >= 22) {
        if (!xdr_float(xdrs, &ent->value3))
            return FALSE;
    } else {
        ent->value3 = 0.0f;
    }
    if (!decode || v >= 27) {
        if (!xdr_float(xdrs, &ent->value4) || !xdr_int(xdrs, &ent->counter6))
            return FALSE;
    } else {
        ent->value4 = 0.0f;
        ent->counter6 = 0;
    }
    if (decode) {
        if (codecHasFlagField_(hdr, 0x1))
            return xdr_float(xdrs, &ent->value5);
        ent->value5 = 0.0f;
        return TRUE;
    }
    if (v == 34 && (hdr == nullptr || (hdr->reserved0 & 0x1) == 0)) {
        ent->value5 = 0.0f;
        return TRUE;
    }
    return xdr_float(xdrs, &ent->value5);
}

bool_t xdr_serviceClassExtRec2(XDR *xdrs, serviceClassExtRec2 *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    int v = codecVersion_(hdr);
    if (v >= 18 && (!xdr_int(xdrs, &rec->ext2Value1) || !xdr_int(xdrs, &rec->ext2Value2)))
        return FALSE;
    if (v >= 30) {
        if (xdrs->x_op == XDR_DECODE) {
            std::free(rec->ext2Text);
            rec->ext2Text = nullptr;
        }
        return xdr_var_string2(xdrs, &rec->ext2Text);
    }
    if (xdrs->x_op == XDR_FREE) {
        std::free(rec->ext2Text);
        rec->ext2Text = nullptr;
    }
    return TRUE;
}

bool_t xdr_requeue(XDR *xdrs, requeueExitValues *list, ZQVHeader *hdr) {
    if (xdrs == nullptr || list == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        std::free(list->values);
        list->values = nullptr;
        return TRUE;
    }
    bool decode = xdrs->x_op == XDR_DECODE;
    if (decode)
        list->values = nullptr;
    if (!xdr_int(xdrs, &list->numValues)) {
        logMessage(LOG_ERR, "%s: %s() failed.", "xdr_requeue", "xdr_int");
        return FALSE;
    }
    if (decode && list->numValues > 0) {
        bool noMem = false;
        // Each value is a length word and three ints.
        list->values = codecCallocArray_<requeueExitValue>(xdrs, list->numValues, 16, &noMem);
        if (list->values == nullptr) {
            list->numValues = 0;
            return FALSE;
        }
    }
    for (int i = 0; i < list->numValues; i++) {
        if (!xdr_arrayElement(xdrs, &list->values[i], hdr, xdr_requeueExitValue)) {
            if (decode) {
                std::free(list->values);
                list->values = nullptr;
                list->numValues = 0;
            }
            logMessage(LOG_ERR, "%s: %s() failed, %s.", "xdr_requeue", "xdr_arrayElement",
                       "xdr_requeueExitValues");
            return FALSE;
        }
    }
    return TRUE;
}

namespace {
bool_t emptyForNull(XDR *xdrs, char **text) {
    if (xdrs->x_op == XDR_DECODE)
        *text = nullptr;
    return xdr_var_string2(xdrs, text);
}
}  // namespace

bool_t xdr_rsvModPart(XDR *xdrs, rsvModReq *rec, ZQVHeader *) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        std::free(rec->modText);
        std::free(rec->rsvId);
        rec->modText = nullptr;
        rec->rsvId = nullptr;
        return TRUE;
    }
    return emptyForNull(xdrs, &rec->modText) && emptyForNull(xdrs, &rec->rsvId);
}
