// Decodes the load-information daemon's records: the cluster definitions,
// the shared name table, the host-information and cluster replies, the
// host-information-or-text record and the topology tree.  First byte: the
// peer header; second: the record.  Library-owned results are released
// after each input, so a leak on any path is a LeakSanitizer report.
#include <cstdlib>
#include <cstring>

#include "baselib/cluster/host_records.h"
#include "baselib/cluster/xtree_xdr.h"
#include "baselib/conf/shared_file.h"
#include "fuzz/fuzz_input.h"

namespace {

// Drops every library-owned block a decode may leave behind.
void releaseHeld() {
    freeHostInfoHolder_();
    freeClusterInfoHolder_();
    freeInfoNameStorage_();
}

// The records are large: kept once and cleared for each input.
qwzInfo infoRec;
infoNameTable tableRec;
template <class T>
T *cleared(T &rec) {
    std::memset(&rec, 0, sizeof rec);
    return &rec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    ZQVHeader hdr = fuzz::peerHeader(in.take());
    switch (in.take() % 6) {
        case 0: {
            qwzInfo *info = cleared(infoRec);
            if (fuzz::decodeFrom(in.data(), in.size(),
                                 [&](XDR *x) { return xdr_qwzInfo(x, info, &hdr); }))
                fuzz::freeWith([&](XDR *x) { return xdr_qwzInfo(x, info, &hdr); });
            break;
        }
        case 1: {
            infoNameTable *table = cleared(tableRec);
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdr_infoNameTable(x, table, &hdr); });
            break;
        }
        case 2: {
            infoNameTable *table = cleared(tableRec);
            hostInfoReply reply{};
            reply.nameTable = table;
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdr_hostInfoReply(x, &reply, &hdr); });
            break;
        }
        case 3: {
            infoNameTable *table = cleared(tableRec);
            clusterInfoReply reply{};
            reply.nameTable = table;
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdr_clusterInfoReply(x, &reply, &hdr); });
            break;
        }
        case 4: {
            hostInfoOrText rec{};
            if (fuzz::decodeFrom(in.data(), in.size(),
                                 [&](XDR *x) { return xdr_hostInfoOrText(x, &rec, &hdr); }))
                fuzz::freeWith([&](XDR *x) { return xdr_hostInfoOrText(x, &rec, &hdr); });
            break;
        }
        case 5: {
            xtree_t node{};  // no storage: the decoder initialises it
            if (fuzz::decodeFrom(in.data(), in.size(),
                                 [&](XDR *x) { return xdr_xtree_t(x, &node); }))
                xtreeDestroy_(&node);
            break;
        }
    }
    releaseHeld();
    return 0;
}
