// Decodes the queue information records: one queue entry over three load
// indices, the queue reply (twice over the same bytes, so the second decode
// reuses and clears the held entries) and the newer keyword/value list of a
// queue.  First byte: the peer header's version; second: the record; third:
// the header's reserved0 flag word (2 and more carry the IMPT_TASKBKLG list
// of version 23, 0x80 and 0x1 reach the share-account forms).  Everything
// is released after every input, so a leak on any path is a LeakSanitizer
// report.
#include <cstddef>
#include <cstdint>

#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/codec/queue_params_pkvps.h"
#include "fuzz/fuzz_input.h"

namespace {

using Decoder = void (*)(const fuzz::Input &in, ZQVHeader *hdr);

void decodeEntry(const fuzz::Input &in, ZQVHeader *hdr) {
    char name[QUEUE_INFO_NAME_MAX + 1], spec[QUEUE_INFO_NAME_MAX + 1];
    float sched[3], stop[3];
    int nIdx = 3;
    queueInfoEnt ent{};
    ent.queue = name;
    ent.hostSpec = spec;
    ent.loadSched = sched;
    ent.loadStop = stop;
    fuzz::decodeFrom(in.data(), in.size(),
                     [&](XDR *x) { return xdr_queueInfoEnt(x, &ent, hdr, &nIdx); });
    releaseQueueInfoEntOwned_(&ent);
}

void decodeReply(const fuzz::Input &in, ZQVHeader *hdr) {
    queueInfoReply reply{};
    for (int pass = 0; pass < 2; pass++)
        fuzz::decodeFrom(in.data(), in.size(),
                         [&](XDR *x) { return xdr_queueInfoReply(x, &reply, hdr); });
    fuzz::freeWith([&](XDR *x) { return xdr_queueInfoReply(x, &reply, hdr); });
}

void decodeParams(const fuzz::Input &in, ZQVHeader *hdr) {
    queueInfoEnt ent{};
    fuzz::decodeFrom(in.data(), in.size(),
                     [&](XDR *x) { return xdr_postZQV80_queueInfoEnt(x, &ent, hdr); });
    releaseQueueInfoEntOwned_(&ent);
}

const Decoder decoders[] = {decodeEntry, decodeReply, decodeParams};
constexpr std::size_t NUM_DECODERS = sizeof decoders / sizeof decoders[0];

}  // namespace

// The record numbers of the seeds: the index into the table above.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    ZQVHeader hdr = fuzz::peerHeader(in.take());
    const std::uint8_t record = in.take();
    hdr.reserved0 = in.take();
    decoders[record % NUM_DECODERS](in, &hdr);
    return 0;
}
