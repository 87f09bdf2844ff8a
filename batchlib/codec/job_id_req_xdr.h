// Small request records built around a job ID, a name or a job-ID list.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>

#include "baselib/runtime/str_util.h"
#include "baselib/xdr/header.h"
#include "batchlib/codec/job_pieces_xdr.h"

constexpr int JOBIDREQ_NAME_LEN = 60;  // inline names hold 61 bytes

struct jobIdReq {
    std::int64_t jobId;
};
struct nameStrReq {
    char *name;  // decoded into a 1024-byte allocation
    char *text;  // owned
};
struct jobIdIntsReq {
    int valueA;
    std::int64_t jobId;
    int valueB;
};
struct jobIdNameReq {
    std::int64_t jobId;
    char name[JOBIDREQ_NAME_LEN + 1];
};
struct jobRangeNameReq {
    std::int64_t jobId;
    jobArrayIndex ranges;
    char name[JOBIDREQ_NAME_LEN + 1];
};
struct jobIdListKvReq {
    int valueA;
    int count;
    std::int64_t *jobIds;  // owned
    int valueC;
    int numKv;
    keyVal *kvs;  // owned
};
struct jobRangeKvReq {
    std::int64_t jobId;
    jobArrayIndex ranges;
    int valueA;
    int valueB;
    int numKv;
    keyVal *kvs;  // owned
};
// A record that ends with a key/value list.
struct jobIdKvReq {
    std::int64_t jobId;
    int numKv;
    keyVal *kvs;
};

// Each codec: decode allocates, free releases (arrays, pair texts, names).
// The key/value lists travel when the version is 34 or more and the caller
// set bit 0x1 of hdr->reserved0.
bool_t xdr_jobIdReq(XDR *xdrs, jobIdReq *req, ZQVHeader *hdr);
bool_t xdr_nameStrReq(XDR *xdrs, nameStrReq *req, ZQVHeader *hdr);
bool_t xdr_jobIdIntsReq(XDR *xdrs, jobIdIntsReq *req, ZQVHeader *hdr);
bool_t xdr_jobIdNameReq(XDR *xdrs, jobIdNameReq *req, ZQVHeader *hdr);
bool_t xdr_jobRangeNameReq(XDR *xdrs, jobRangeNameReq *req, ZQVHeader *hdr);
bool_t xdr_jobIdListKvReq(XDR *xdrs, jobIdListKvReq *req, ZQVHeader *hdr);
bool_t xdr_jobRangeKvReq(XDR *xdrs, jobRangeKvReq *req, ZQVHeader *hdr);

int xdrsize_jobIdNameReq(const jobIdNameReq *req);
int xdrsize_jobRangeNameReq(const jobRangeNameReq *req);
int xdrsize_jobIdListKvReq(const jobIdListKvReq *req);
int xdrsize_jobRangeKvReq(const jobRangeKvReq *req);
int xdrsize_jobIdKvReq(const jobIdKvReq *req);
