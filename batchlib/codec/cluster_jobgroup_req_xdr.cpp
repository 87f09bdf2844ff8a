// Remote-cluster information requests and job group requests on the wire.
#include "batchlib/codec/cluster_jobgroup_req_xdr.h"

#include <cstddef>
#include <cstdlib>
#include <initializer_list>

#include "baselib/runtime/log.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"

// Encodes, decodes and frees two request bodies, the stream's operation choosing which. The
// cluster list is a count followed by names. The job group request is a run of fields coded one by
// one, some read only from newer peers, then an optional owner change. That last part goes through
// the table below, which gives the engine each member's offset and type and ends in a row of index
// -1 holding the struct's size; encode, decode, size and free share it.
const STRUCTINFO jgrpOwnerChangeInfo[] = {
    {0, "new_owner_id", static_cast<int>(offsetof(jgrpOwnerChange, new_owner_id)), FIELDTYPE_ELEM,
     &fieldTypeTable[FTI_INT], nullptr},
    {1, "new_owner", static_cast<int>(offsetof(jgrpOwnerChange, new_owner)), FIELDTYPE_ELEM,
     &fieldTypeTable[FTI_STRING], nullptr},
    {-1, nullptr, static_cast<int>(sizeof(jgrpOwnerChange)), FIELDTYPE_END, nullptr, nullptr},
};

bool_t xdr_rmbCluInfoReq(XDR *xdrs, rmbCluInfoReq *req, ZQVHeader *) {
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        if (req->numClusters > 0 && req->clusters != nullptr) {
            // The names go before the array that holds their addresses; clearing the pointer
            // afterwards makes a repeated free do nothing.
            for (int i = 0; i < req->numClusters; i++) xdr_dynString(xdrs, &req->clusters[i]);
            std::free(req->clusters);
            req->clusters = nullptr;
        }
        return TRUE;
    }
    int count = req->numClusters;
    if (!xdr_int(xdrs, &count))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        req->numClusters = 0;
        req->clusters = nullptr;
        // Each name takes at least its length word.
        if (count < 0 || !codecCountOk_(xdrs, count, 4))
            return FALSE;
        bool noMem = false;
        req->clusters = codecCallocArray_<char *>(xdrs, count, 4, &noMem);
        if (noMem)
            return FALSE;
        // Stored before the names are read, so that a free after a failure halfway reaches those
        // already decoded; the remaining cells are still null from the zero-filled array.
        req->numClusters = count;
    } else if (count > 0 && req->clusters == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < req->numClusters; i++)
        if (!xdr_dynString(xdrs, &req->clusters[i]))
            return FALSE;
    return TRUE;
}

namespace {

// A null header counts as version 34, hence the separate null test before its flags are read.
bool jgrpOwnerChangeTravels(const ZQVHeader *hdr) {
    return codecVersion_(hdr) >= 34 && hdr != nullptr && (hdr->reserved0 & JGRP_HDR_OWNER) != 0;
}

}  // namespace

bool_t xdr_jgrpReq(XDR *xdrs, jgrpReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        for (char **text : {&req->text1, &req->text2, &req->text3, &req->text4, &req->text5})
            xdr_dynString(xdrs, text);
        // Needs the version and flag the request was decoded with: under a header without the bit,
        // new_owner would stay allocated.
        if (jgrpOwnerChangeTravels(hdr))
            freeComplex(&req->ownerChange, jgrpOwnerChangeInfo);
        return TRUE;
    }
    const bool decode = xdrs->x_op == XDR_DECODE;
    const int v = codecVersion_(hdr);
    if (decode) {
        *req = jgrpReq{};
        req->value3 = -1;
    }
    if (!xdr_time_t(xdrs, &req->time1) || !xdr_int(xdrs, &req->value1))
        return FALSE;
    // Wire order, not member order: text2 travels last of the four.
    for (char **text : {&req->text1, &req->text3, &req->text4, &req->text2})
        if (!xdr_dynString(xdrs, text))
            return FALSE;
    // An encoder writes this field whatever the version; only a decoder skips it. From a version
    // 17 peer, for example, value2 and text5 are read and value3 keeps its -1.
    if (!decode || v >= 8) {
        if (!xdr_int(xdrs, &req->value2))
            return FALSE;
    }
    if (!decode || v >= 17) {
        if (!xdr_dynString(xdrs, &req->text5))
            return FALSE;
    } else {
        // An older peer sends no text5, so it becomes an allocated empty string, never null after
        // a successful decode.
        req->text5 = static_cast<char *>(std::calloc(1, 1));
        if (req->text5 == nullptr)
            return FALSE;
    }
    if (!decode || v >= 19) {
        if (!xdr_int(xdrs, &req->value3))
            return FALSE;
    }
    if (!jgrpOwnerChangeTravels(hdr))
        return TRUE;
    if (!xdr_complex(xdrs, &req->ownerChange, jgrpOwnerChangeInfo)) {
        logMessage(LOG_ERR, "%s: %s() failed.", "xdr_jgrpReq", "xdr_complex");
        return FALSE;
    }
    return TRUE;
}

int xdrsize_jgrpOwnerChange(jgrpOwnerChange *change) {
    return change != nullptr ? xdrsize_complex(change, jgrpOwnerChangeInfo) : 0;
}

// Releases what the change owns, not the struct itself, which may be embedded in a jgrpReq.
void freeJgrpOwnerChange(jgrpOwnerChange *change) {
    if (change != nullptr)
        freeComplex(change, jgrpOwnerChangeInfo);
}
