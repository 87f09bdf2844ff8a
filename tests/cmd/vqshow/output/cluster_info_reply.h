// The cluster information a test load-information daemon answers for the
// long display: the 11 built-in load indices, encoded as a current peer
// sends them.
#pragma once

#include <rpc/xdr.h>

#include <cstdio>
#include <string>

#include "baselib/cluster/host_records.h"
#include "baselib/conf/resources.h"
#include "baselib/xdr/header.h"

inline std::string clusterInfoReply() {
    static const char *const names[] = {"r15s", "r1m", "r15m", "ut",  "pg", "io",
                                        "ls",   "it",  "swp",  "mem", "tmp"};
    resourceEntry table[11] = {};
    for (int i = 0; i < 11; i++) {
        std::snprintf(table[i].name, sizeof table[i].name, "%s", names[i]);
        table[i].valueType = RES_NUMERIC;
    }
    qwzInfo rec{};
    rec.nRes = 11;
    rec.resTable = table;
    rec.numIndx = 11;
    std::string buf(1 << 16, '\0');
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    ZQVHeader hdr{};
    hdr.version = 34;
    const bool ok = xdr_qwzInfo(&x, &rec, &hdr);
    buf.resize(ok ? xdr_getpos(&x) : 0);
    xdr_destroy(&x);
    return buf;
}
