// Test tool: makes a test load-information daemon answer request 12 (the
// names of the clusters it knows) with the given names.
#pragma once

#include <rpc/xdr.h>

#include <string>
#include <vector>

#include "baselib/cluster/hxd_request.h"
#include "tests/fakes/fake_hxd.h"

namespace fakes {

inline void serveClusterNames(FakeHxd &hxd, std::vector<std::string> names) {
    hxd.setHandler(HXD_CLUSTER_NAMES, [names](const HxdSeen &, std::string &body) {
        std::vector<char *> ptrs;
        std::vector<std::string> copies = names;
        for (std::string &n : copies) ptrs.push_back(n.data());
        clusterNameList list{static_cast<std::int32_t>(ptrs.size()), ptrs.data()};
        std::vector<char> buf(64 + names.size() * 48);
        XDR x;
        xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
        const bool ok = xdr_clusterNameList(&x, &list, nullptr);
        body.assign(buf.data(), ok ? xdr_getpos(&x) : 0);
        xdr_destroy(&x);
        return 1;
    });
}

}  // namespace fakes
