// Two keys of the selected-field record that read a memory stream their own
// way, against the general routines on the same bytes: the counters (in one
// step, against the stream's int routine word by word) and the short
// submission (its element frame read by the key, against the element
// routine).  Same result, same members, same position, whatever the bytes
// and wherever they end.
#include <rpc/xdr.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/job_field_xdr.h"
#include "batchlib/codec/job_record_xdr.h"
#include "batchlib/codec/submit_xdr.h"

namespace {

bool sameText(const char *a, const char *b) {
    return (a == nullptr) == (b == nullptr) && (a == nullptr || std::strcmp(a, b) == 0);
}

void submissionFrame(std::vector<char> &buf, ZQVHeader *hdr) {
    submitReq sFast{}, sPlain{};
    jobInfoReply fast{};
    fast.submit = &sFast;
    XDR a;
    xdrmem_create(&a, buf.data(), static_cast<unsigned>(buf.size()), XDR_DECODE);
    const bool okFast = jobInfoFieldProcOf(3)(&a, &fast, hdr) != 0;
    const unsigned atFast = xdr_getpos(&a);
    xdr_destroy(&a);
    XDR b;
    xdrmem_create(&b, buf.data(), static_cast<unsigned>(buf.size()), XDR_DECODE);
    const bool okPlain = xdr_arrayElement(&b, &sPlain, hdr, xdr_submitReqShort) != 0;
    const unsigned atPlain = xdr_getpos(&b);
    xdr_destroy(&b);
    const bool same =
        okFast == okPlain && (!okFast || atFast == atPlain) &&
        sameText(sFast.jobName, sPlain.jobName) && sameText(sFast.queue, sPlain.queue) &&
        sameText(sFast.fromHost, sPlain.fromHost) && sFast.submitTime == sPlain.submitTime;
    XDR f{};
    f.x_op = XDR_FREE;
    jobInfoFieldProcOf(3)(&f, &fast, hdr);
    xdr_submitReqShort(&f, &sPlain, hdr);
    if (!same)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::vector<char> buf(data, data + size);
    jobInfoReply fast{};
    jobInfoReply plain{};
    ZQVHeader hdr{};
    hdr.version = ZQV_HDR_VERSION;

    XDR a;
    xdrmem_create(&a, buf.data(), static_cast<unsigned>(buf.size()), XDR_DECODE);
    const bool okFast = jobInfoFieldProcOf(16)(&a, &fast, &hdr) != 0;
    const unsigned atFast = xdr_getpos(&a);
    xdr_destroy(&a);

    XDR b;
    xdrmem_create(&b, buf.data(), static_cast<unsigned>(buf.size()), XDR_DECODE);
    bool okPlain = true;
    for (int i = 0; okPlain && i < NUM_JOB_COUNTERS; i++) okPlain = xdr_int(&b, &plain.counters[i]);
    const unsigned atPlain = xdr_getpos(&b);
    xdr_destroy(&b);

    if (okFast != okPlain || (okFast && atFast != atPlain) ||
        std::memcmp(fast.counters, plain.counters, sizeof fast.counters) != 0)
        __builtin_trap();
    submissionFrame(buf, &hdr);
    return 0;
}
