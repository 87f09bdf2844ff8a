// Decodes the advance-reservation messages (the add, remove and modify
// requests, the command record, the reservation, policy and timeline
// replies and their entries), the live-reconfiguration requests and the
// affinity allocation of a resource requirement.  First byte: the peer
// header's version; second: the record (low four bits), bit 0x1 of
// reserved0 (bit 0x10), which announces the parameter lists, and bit 0x2
// (bit 0x20), which announces the remove request's options.  What a decode
// allocates is released after each input, so a leak on any path is a
// LeakSanitizer report.
// A record of the plain codecs that decodes is written back in the newest
// layout, read again and written once more, and the two writes must agree.
#include "batchlib/codec/affinity_alloc_xdr.h"
#include "batchlib/codec/live_conf_xdr.h"
#include "batchlib/codec/rsv_info_xdr.h"
#include "batchlib/codec/rsv_request_xdr.h"
#include "fuzz/fuzz_input.h"

namespace {

using Decoder = void (*)(const fuzz::Input &in, ZQVHeader *hdr);

template <class T, bool_t (*proc)(XDR *, T *, ZQVHeader *)>
void decodeOne(const fuzz::Input &in, ZQVHeader *hdr) {
    fuzz::decodeReencodeThenFree(in, hdr, proc);
}

const Decoder rsvDecoders[] = {
    decodeOne<rsvAddReq, xdr_rsvAddReq>,
    decodeOne<rsvDelReq, xdr_rsvDelReq>,
    decodeOne<rsvModReq, xdr_rsvModReq>,
    decodeOne<rsvExecCmd *, xdr_rsvExecCmd>,
    decodeOne<rsvAllocEnt, xdr_rsvAllocEnt>,
    decodeOne<rsvInfoEnt, xdr_rsvInfoEnt>,
    decodeOne<rsvInfoReply, xdr_rsvInfoReply>,
    decodeOne<rsvPolicyInfoEnt, xdr_rsvPolicyInfoEnt>,
    decodeOne<rsvNameInfoReply, xdr_rsvNameInfoReply>,
    decodeOne<intTimePair, xdr_intTimePair>,
    decodeOne<namedTimelineEnt, xdr_namedTimelineEnt>,
    decodeOne<timelineRsvReply, xdr_timelineRsvReply>,
    decodeOne<liveConfReq, xdr_liveConfReq>,
    decodeOne<liveConfReqList, xdr_liveConfReqList>,
    decodeOne<affinityAlloc4ResreqData, xdr_affinityAlloc4ResreqData>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    ZQVHeader hdr = fuzz::peerHeader(in.take());
    const std::uint8_t pick = in.take();
    hdr.reserved0 =
        static_cast<std::uint16_t>(((pick & 0x10) ? 0x1 : 0) | ((pick & 0x20) ? 0x2 : 0));
    rsvDecoders[(pick & 0x0f) % (sizeof rsvDecoders / sizeof rsvDecoders[0])](in, &hdr);
    return 0;
}
