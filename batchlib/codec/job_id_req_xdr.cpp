// Small request records built around a job ID, a name or a job-ID list.
#include "batchlib/codec/job_id_req_xdr.h"

#include <cstdlib>
#include <cstring>

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/job_id_xdr.h"
#include "batchlib/codec/list_xdr.h"

namespace {

// Codes request records in one routine per record, where the stream's x_op selects encode, decode
// or free and fixes who owns the memory. Job IDs go through the job_id_xdr helpers, which split an
// ID into number and index. Names and key/value lists go through the local helpers here. A decode
// that allocates clears up after its own failure, while a failed encode leaves the caller's arrays
// alone. The list helper does not free what it read, so its callers must run their own free path.
constexpr int kNameStrMax = 256;
constexpr std::size_t kNameStrAlloc = 1024;

// The callers return before this point in free mode. That matters because xdr_string would
// otherwise try to free an array that lives inside the record. Encode fails for a name longer than
// 60 characters.
bool codeInlineName(XDR *xdrs, char *name) {
    if (xdrs->x_op == XDR_DECODE)
        return xdrDecodeFixedStr_(xdrs, name, JOBIDREQ_NAME_LEN + 1);
    // xdr_string wants the address of a pointer, which an array member cannot give.
    char *p = name;
    return xdr_string(xdrs, &p, JOBIDREQ_NAME_LEN);
}

void freeRanges(jobArrayIndex *idx) {
    std::free(idx->indexRangeStart);
    std::free(idx->indexRangeEnd);
    std::free(idx->indexRangeStep);
    // Nulling the pointers makes a second release harmless, for instance a free call after a
    // failed decode.
    idx->indexRangeStart = idx->indexRangeEnd = idx->indexRangeStep = nullptr;
    idx->count = 0;
}

void freeKvs(keyVal *&kvs, int &count) {
    // The null test covers a record whose count is set but whose array is missing.
    for (int i = 0; kvs != nullptr && i < count; i++) {
        std::free(kvs[i].key);
        std::free(kvs[i].value);
    }
    std::free(kvs);
    kvs = nullptr;
    count = 0;
}

// The key/value list when the version is 34 or more and bit 0x1 is set.
bool codeKvList(XDR *xdrs, keyVal *&kvs, int &count, ZQVHeader *hdr) {
    // Decode empties the list before the version test, so a message without a list leaves null and
    // 0 rather than stale values. When encoding, a list that may not travel is dropped without an
    // error.
    bool decode = xdrs->x_op == XDR_DECODE;
    if (decode) {
        kvs = nullptr;
        count = 0;
    }
    if (codecVersion_(hdr) < 34 || hdr == nullptr || (hdr->reserved0 & 0x1) == 0)
        return true;
    int n = count;
    if (!xdr_int(xdrs, &n))
        return false;
    if (decode) {
        // A zero or negative count is accepted as an empty list.
        if (n <= 0)
            return true;
        bool noMem = false;
        kvs = codecCallocArray_<keyVal>(xdrs, n, 12, &noMem);
        if (kvs == nullptr)
            return false;
        // The count is stored before the elements are read, so that a caller's cleanup reaches the
        // pairs already decoded when a later one fails.
        count = n;
    }
    for (int i = 0; i < n; i++)
        if (kvs == nullptr || !xdr_arrayElement(xdrs, &kvs[i], hdr, xdr_keyVal))
            return false;
    return true;
}

// Looks at neither version nor flag bit, so a list is counted even where codeKvList would leave it
// out.
int kvListSize(const keyVal *kvs, int count) {
    if (kvs == nullptr || count <= 0)
        return 0;
    int size = 4;
    for (int i = 0; i < count; i++) size += xdrsize_keyVal(&kvs[i]);
    return size;
}

}  // namespace

// Encode writes eight bytes at every version. Decode below version 8 reads only the four-byte
// number and sets the index to 0.
bool_t xdr_jobIdReq(XDR *xdrs, jobIdReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    return xdrJobId_(xdrs, &req->jobId, hdr, JOBID_INDEX_SENT_FROM_8);
}

bool_t xdr_nameStrReq(XDR *xdrs, nameStrReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        std::free(req->name);
        std::free(req->text);
        req->name = req->text = nullptr;
        return TRUE;
    }
    // Null members are sent as empty strings through local pointers, leaving the record unchanged.
    // The text is written whatever the version, although decode reads it only from version 8.
    if (xdrs->x_op == XDR_ENCODE) {
        char empty[1] = {'\0'};
        char *name = req->name != nullptr ? req->name : empty;
        char *text = req->text != nullptr ? req->text : empty;
        return xdr_string(xdrs, &name, kNameStrMax) && xdr_string(xdrs, &text, UINT32_MAX - 8);
    }
    // Both pointers are set before anything can fail, because the cleanup below frees them. Old
    // values are overwritten, not freed.
    req->name = static_cast<char *>(std::calloc(kNameStrAlloc, 1));
    req->text = nullptr;
    bool ok =
        req->name != nullptr && xdrDecodeFixedStr_(xdrs, req->name, kNameStrAlloc, kNameStrMax);
    if (ok)
        ok = codecVersion_(hdr) >= 8
                 ? xdr_dynString(xdrs, &req->text) != 0
                 : (req->text = static_cast<char *>(std::calloc(1, 1))) != nullptr;
    if (!ok)
        xdr_freeWith_(xdr_nameStrReq, req, hdr);
    return ok ? TRUE : FALSE;
}

bool_t xdr_jobIdIntsReq(XDR *xdrs, jobIdIntsReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    // The number first, then valueB, then the index.
    int number = 0;
    return xdr_int(xdrs, &req->valueA) && xdrJobIdNumber_(xdrs, &req->jobId, &number) &&
                   xdr_int(xdrs, &req->valueB) &&
                   xdrJobIdIndex_(xdrs, &req->jobId, number, hdr, JOBID_INDEX_SENT_FROM_8)
               ? TRUE
               : FALSE;
}

bool_t xdr_jobIdNameReq(XDR *xdrs, jobIdNameReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    int number = 0;
    return xdrJobIdNumber_(xdrs, &req->jobId, &number) && codeInlineName(xdrs, req->name) &&
                   xdrJobIdIndex_(xdrs, &req->jobId, number, hdr, JOBID_INDEX_SENT_FROM_8)
               ? TRUE
               : FALSE;
}

bool_t xdr_jobRangeNameReq(XDR *xdrs, jobRangeNameReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeRanges(&req->ranges);
        return TRUE;
    }
    // The ID is coded with the default rule here, so its index is read at every version, unlike in
    // xdr_jobIdNameReq.
    bool ok = xdrJobId_(xdrs, &req->jobId) && xdr_jobArrayIndex(xdrs, &req->ranges, hdr) &&
              codeInlineName(xdrs, req->name);
    if (!ok && xdrs->x_op == XDR_DECODE)
        freeRanges(&req->ranges);
    return ok ? TRUE : FALSE;
}

bool_t xdr_jobIdListKvReq(XDR *xdrs, jobIdListKvReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        std::free(req->jobIds);
        req->jobIds = nullptr;
        req->count = 0;
        freeKvs(req->kvs, req->numKv);
        return TRUE;
    }
    bool decode = xdrs->x_op == XDR_DECODE;
    if (decode) {
        req->jobIds = nullptr;
        req->kvs = nullptr;
        req->numKv = 0;
    }
    // The wire count goes into a local, and req->count follows only once the array exists. Three
    // IDs take 12 bytes for the leading ints and 24 for the IDs, before any key/value list.
    int n = req->count;
    bool ok = xdr_int(xdrs, &req->valueA) && xdr_int(xdrs, &n) && xdr_int(xdrs, &req->valueC);
    if (ok && decode) {
        req->count = 0;
        if (n > 0) {
            bool noMem = false;
            req->jobIds = codecCallocArray_<std::int64_t>(xdrs, n, 8, &noMem);
            ok = req->jobIds != nullptr;
            if (ok)
                req->count = n;
        }
    }
    // An encode with a positive count and no array fails here, after the three ints are already
    // written.
    for (int i = 0; ok && i < n; i++)
        ok = req->jobIds != nullptr && xdrJobId_(xdrs, &req->jobIds[i]);
    ok = ok && codeKvList(xdrs, req->kvs, req->numKv, hdr);
    if (!ok && decode)
        xdr_freeWith_(xdr_jobIdListKvReq, req, hdr);
    return ok ? TRUE : FALSE;
}

bool_t xdr_jobRangeKvReq(XDR *xdrs, jobRangeKvReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeRanges(&req->ranges);
        freeKvs(req->kvs, req->numKv);
        return TRUE;
    }
    bool decode = xdrs->x_op == XDR_DECODE;
    if (decode) {
        // Cleared first because a failure in the ID or the ranges runs the free path before
        // codeKvList has touched these members.
        req->kvs = nullptr;
        req->numKv = 0;
    }
    bool ok = xdrJobId_(xdrs, &req->jobId) && xdr_jobArrayIndex(xdrs, &req->ranges, hdr) &&
              xdr_int(xdrs, &req->valueA) && xdr_int(xdrs, &req->valueB) &&
              codeKvList(xdrs, req->kvs, req->numKv, hdr);
    if (!ok && decode)
        xdr_freeWith_(xdr_jobRangeKvReq, req, hdr);
    return ok ? TRUE : FALSE;
}

// The longest encoding is 72 bytes: 8 for the ID, 4 for the name's length and 60 for its
// characters.
int xdrsize_jobIdNameReq(const jobIdNameReq *) {
    return 76;
}

// Two ranges give 76 + 4 + 48 = 128. A null record counts as one without ranges and gives 80, not
// 0.
int xdrsize_jobRangeNameReq(const jobRangeNameReq *req) {
    return 76 + 4 + 24 * (req != nullptr && req->ranges.count > 0 ? req->ranges.count : 0);
}

int xdrsize_jobIdListKvReq(const jobIdListKvReq *req) {
    if (req == nullptr)
        return 0;
    return 32 * (req->count > 0 ? req->count : 0) + kvListSize(req->kvs, req->numKv);
}

// The 16 covers the two halves of the ID, valueA and valueB. Two ranges and no pairs give 16 + 4 +
// 48 = 68.
int xdrsize_jobRangeKvReq(const jobRangeKvReq *req) {
    if (req == nullptr)
        return 0;
    return 16 + 4 + 24 * (req->ranges.count > 0 ? req->ranges.count : 0) +
           kvListSize(req->kvs, req->numKv);
}

int xdrsize_jobIdKvReq(const jobIdKvReq *req) {
    if (req == nullptr)
        return 0;
    return 8 + kvListSize(req->kvs, req->numKv);
}
