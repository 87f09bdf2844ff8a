// Decodes the guaranteed-pool and service-class messages and the two
// process-storage replies: the pool request, reply, entry, consumer and
// resource entry, the service-class entry, extension and reply, the
// four-text reply and the resource-pool reply.  First byte: the peer
// header's version; second: the record (low four bits) and the header flags
// of the optional parts: bit 0x10 the pool summary and bit 0x20 the
// consumers' key/value lists (reserved0 0x1 and 0x2), bit 0x40 the usage
// figures (reserved1 0x4).  What a decode allocates is released after each
// input, so a leak on any path is a LeakSanitizer report.
// A record that decodes is written back in the newest layout, read again
// and written once more, and the two writes must agree.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "batchlib/codec/guar_pool_xdr.h"
#include "batchlib/codec/pool_reply_xdr.h"
#include "batchlib/codec/service_class_xdr.h"
#include "fuzz/fuzz_input.h"

namespace {

void decodeExt(const fuzz::Input &in, ZQVHeader *hdr) {
    serviceClassEnt ents[2] = {};
    char sc1[] = "sc1", sc2[] = "sc2";
    ents[0].name = strdup(sc1);
    ents[1].name = strdup(sc2);
    fuzz::decodeFrom(in.data(), in.size(),
                     [&](XDR *x) { return decodeServiceClassExt(x, 2, ents, hdr) == 0; });
    for (serviceClassEnt &e : ents) freeServiceClassEnt(&e);
}

// The readers keep their entries until their next call: a call on an empty
// reply releases them.
template <class T>
void decodeKept(const fuzz::Input &in, ZQVHeader *hdr, T *(*reader)(XDR *, int *, ZQVHeader *)) {
    int count = 0;
    fuzz::decodeFrom(in.data(), in.size(),
                     [&](XDR *x) { return reader(x, &count, hdr) != nullptr; });
    const std::uint8_t empty[4] = {0, 0, 0, 0};
    fuzz::decodeFrom(empty, sizeof empty,
                     [&](XDR *x) { return reader(x, &count, hdr) != nullptr; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    ZQVHeader hdr = fuzz::peerHeader(in.take());
    const std::uint8_t pick = in.take();
    hdr.reserved0 = static_cast<std::uint16_t>(((pick & 0x10) ? GUAR_POOL_HDR_SUMMARY : 0) |
                                               ((pick & 0x20) ? GUAR_POOL_HDR_KVS : 0));
    if (pick & 0x40)
        hdr.reserved1 |= 0x4;
    switch ((pick & 0x0f) % 10) {
        case 0:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_guarPoolInfoReq);
            break;
        case 1:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_guarPoolInfoReply);
            break;
        case 2:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_guarPoolEnt);
            break;
        case 3:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_guarConsumer);
            break;
        case 4:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_guarPoolRsrcEnt);
            break;
        case 5:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_serviceClassEnt);
            break;
        case 6:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_serviceClassInfoReply);
            break;
        case 7:
            decodeExt(in, &hdr);
            break;
        case 8:
            decodeKept(in, &hdr, xdr_fourTextEntReply);
            break;
        case 9:
            decodeKept(in, &hdr, xdr_poolEntReply);
            break;
    }
    return 0;
}
