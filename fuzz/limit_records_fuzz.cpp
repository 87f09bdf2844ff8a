// Decodes the resource-limit records: the typed resource item, the resource
// set, the named set, both usage lists, the name-list cell, the limit
// reference table, both limit information replies, the global list of
// replies and the table with its usage lists.  First byte: the peer
// header's version; second: the record (low four bits) and bit 1 of
// reserved0 (bit 0x10), which announces the table rows' extra information.
// What a decode allocates is released through the codec's free mode after
// every input, so a leak on any path is a LeakSanitizer report.
// A record of the plain codecs that decodes is written back in the newest
// layout, read again and written once more, and the two writes must agree.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "batchlib/codec/limit_info_xdr.h"
#include "batchlib/codec/limit_rsrc_xdr.h"
#include "batchlib/codec/msg_size.h"
#include "fuzz/fuzz_input.h"

namespace {

using Decoder = void (*)(const fuzz::Input &in, ZQVHeader *hdr);

template <class T, bool_t (*proc)(XDR *, T *, ZQVHeader *)>
void decodeOne(const fuzz::Input &in, ZQVHeader *hdr) {
    fuzz::decodeReencodeThenFree(in, hdr, proc);
}

// The limit replies hold the shared configuration's fixed arrays: a heap
// record rather than one on the stack.
template <class T, bool_t (*proc)(XDR *, T *, ZQVHeader *)>
void decodeOnHeap(const fuzz::Input &in, ZQVHeader *hdr) {
    auto rec = std::make_unique<T>();
    fuzz::decodeFrom(in.data(), in.size(), [&](XDR *x) { return proc(x, rec.get(), hdr); });
    fuzz::freeWith([&](XDR *x) { return proc(x, rec.get(), hdr); });
}

const Decoder decoders[] = {
    decodeOne<Limit_RsrcInfo, xdr_Limit_RsrcInfo>,
    decodeOne<Limit_RL_ResourceSet, xdr_Limit_RL_ResourceSet>,
    decodeOne<Limit_RL_RsrcUsageItem, xdr_Limit_RL_RsrcUsageItem>,
    decodeOne<Limit_RL_RsrcUsage, xdr_Limit_RL_RsrcUsage>,
    decodeOne<Limit_RL_RsrcUsage_GB, xdr_Limit_RL_RsrcUsage_GB>,
    decodeOne<Limit_RL_NameList, xdr_Limit_RL_NameList>,
    decodeOne<Limit_RL_Reference, xdr_Limit_RL_Reference>,
    decodeOnHeap<limitInfoReply, xdr_limitInfoReply>,
    decodeOnHeap<limitInfoReplyGB, xdr_limitInfoReplyGB>,
    decodeOne<limitInfoGBList, xdr_limitInfoGBList>,
    decodeOne<Limit_RL_RefUsages, xdr_Limit_RL_RefUsages>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // The usage list's writer follows the peer its reply answers, which only
    // a daemon sets: the writes here answer a current peer, as the reader
    // reads.
    replyPeerHeader.version = ZQV_HDR_VERSION;
    fuzz::Input in(data, size);
    ZQVHeader hdr = fuzz::peerHeader(in.take());
    const std::uint8_t pick = in.take();
    hdr.reserved0 = (pick & 0x10) ? LIMIT_HDR_EXTRA_INFO : 0;
    decoders[(pick & 0x0f) % (sizeof decoders / sizeof decoders[0])](in, &hdr);
    return 0;
}
