// The external-scheduler information request and reply on the wire.
#include "batchlib/codec/extsched_info_xdr.h"

#include <cstdlib>
#include <cstring>

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/counted_lists.h"
#include "batchlib/codec/job_usage_kv.h"

namespace {

// A string element holds its length word and the string's length word; a
// record element its length word, the job ID, an int, a time and the six
// words of the usage record that always travel.
constexpr unsigned EXTSCH_STRING_ELEM_MIN = 8;
constexpr unsigned EXTSCH_RECORD_ELEM_MIN = 44;

bool_t extschStringElem(XDR *xdrs, char **text, ZQVHeader *) {
    return xdr_dynString(xdrs, text);
}

}  // namespace

bool_t xdr_jobExtschInfoReq(XDR *xdrs, jobExtschInfoReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr || hdr == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        codecFreeStrs_(&req->count, &req->strings);
        return TRUE;
    }
    const bool decode = xdrs->x_op == XDR_DECODE;
    int n = req->count;
    if (decode)
        *req = jobExtschInfoReq{};
    if (!xdr_int(xdrs, &n) ||
        !codecArrayFor_(xdrs, n, EXTSCH_STRING_ELEM_MIN, &req->strings, &req->count))
        return FALSE;
    for (int i = 0; i < n; i++) {
        if (!xdr_arrayElement(xdrs, &req->strings[i], hdr, extschStringElem)) {
            // The caller's strings stay with the caller on an encode failure.
            if (decode)
                codecFreeStrs_(&req->count, &req->strings);
            return FALSE;
        }
    }
    return TRUE;
}

bool_t xdr_jobExtschInfoReply(XDR *xdrs, jobExtschInfoReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr || hdr == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeJobExtschInfoReply(reply);
        return TRUE;
    }
    if (xdrs->x_op == XDR_ENCODE) {
        int n = reply->count;
        if (!xdr_int(xdrs, &n) || (n > 0 && reply->records == nullptr))
            return FALSE;
        for (int i = 0; i < n; i++)
            if (reply->records[i] == nullptr ||
                !xdr_arrayElement(xdrs, reply->records[i], hdr, xdr_jobExtschInfo))
                return FALSE;
        return TRUE;
    }
    *reply = jobExtschInfoReply{};
    int n = 0;
    int slots = 0;
    if (!xdr_int(xdrs, &n) ||
        !codecArrayFor_(xdrs, n, EXTSCH_RECORD_ELEM_MIN, &reply->records, &slots))
        return FALSE;
    for (int i = 0; i < n; i++) {
        // Counting the record being read lets the release take it too.
        reply->count = i + 1;
        reply->records[i] = static_cast<jobExtschInfo *>(std::calloc(1, sizeof(jobExtschInfo)));
        if (reply->records[i] == nullptr ||
            !xdr_arrayElement(xdrs, reply->records[i], hdr, xdr_jobExtschInfo)) {
            if (reply->records[i] == nullptr)
                zjqerrno = ZJQE_NO_MEM;
            freeJobExtschInfoReply(reply);
            return FALSE;
        }
    }
    reply->count = n;
    return TRUE;
}

int xdrsize_jobExtschInfoReq(const jobExtschInfoReq *req) {
    if (req == nullptr)
        return 0;
    int size = 4;
    for (int i = 0; req->strings != nullptr && i < req->count; i++)
        size += codecStrCost_(req->strings[i]) + 4;
    return size;
}

int xdrsize_jobExtschInfoReply(const jobExtschInfoReply *reply) {
    if (reply == nullptr)
        return 0;
    int size = 4;
    for (int i = 0; reply->records != nullptr && i < reply->count; i++) {
        jobExtschInfo *rec = reply->records[i];
        if (rec == nullptr)
            continue;
        size +=
            60 + 20 * rec->runRusage.npids + 8 * rec->runRusage.npgids + xdrsize_jruKVP(&rec->kvs);
    }
    return size;
}
