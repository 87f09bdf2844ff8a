// The information request (options, names, resource requirement) that the
// test master daemon recorded, decoded past its authentication record, and
// the clusters whose record the test load-information daemon was asked for.
#pragma once

#include <rpc/xdr.h>

#include <string>
#include <vector>

#include "baselib/cluster/host_records.h"
#include "baselib/cluster/hxd_request.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/info_req_xdr.h"
#include "tests/fakes/fake_hxd.h"
#include "tests/fakes/fake_qhb.h"

struct SentInfoReq {
    bool ok = false;
    int options = 0;
    std::vector<std::string> names;  // the counted names, then the extra one of bit 0x80
    std::string resReq;
    unsigned hdrFlags = 0;  // the request header's reserved0
};

inline SentInfoReq decodeSentInfoReq(const fakes::QhbSeen &seen) {
    SentInfoReq out;
    std::string raw = seen.body;
    XDR xdrs;
    xdrmem_create(&xdrs, raw.data(), static_cast<unsigned>(raw.size()), XDR_DECODE);
    zqvAuth auth{};
    infoReq req{};
    ZQVHeader h = seen.hdr;
    out.ok = xdr_zqvAuth(&xdrs, &auth, &h) && xdr_infoReq(&xdrs, &req, &h);
    xdr_destroy(&xdrs);
    xdr_freeWith_(xdr_zqvAuth, &auth, nullptr);
    out.options = req.options;
    const int extra = (req.options & INFO_REQ_EXTRA_NAME1) != 0 ? 1 : 0;
    for (int i = 0; out.ok && i < req.numNames + extra; i++) out.names.emplace_back(req.names[i]);
    out.resReq = req.resReq != nullptr ? req.resReq : "";
    out.hdrFlags = seen.hdr.reserved0;
    freeInfoReq(&req);
    return out;
}

// The cluster names of every cluster-record request (9) the daemon got, in
// order: how the library looks up a cluster's master.
inline std::vector<std::string> clusterRecordsAsked(const fakes::FakeHxd &hxd) {
    std::vector<std::string> names;
    for (const fakes::HxdSeen &seen : hxd.requests()) {
        if (seen.opcode != HXD_CLUSTER_INFO)
            continue;
        std::string raw = seen.body;
        XDR xdrs;
        xdrmem_create(&xdrs, raw.data(), static_cast<unsigned>(raw.size()), XDR_DECODE);
        clusterInfoReq req{};
        ZQVHeader h{};
        h.version = seen.version;
        if (xdr_clusterInfoReq(&xdrs, &req, &h))
            for (int i = 0; i < req.numClusters; i++) names.emplace_back(req.clusterNames[i]);
        xdr_destroy(&xdrs);
        xdr_freeWith_(xdr_clusterInfoReq, &req, &h);
    }
    return names;
}
