// The counters key of the selected-field record against the stream's own
// int routine: the key reads its words from a memory stream in one step,
// which must give the same values, the same result and the same position
// as reading them one by one, whatever the bytes and wherever they end.
#include <rpc/xdr.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "batchlib/codec/job_field_xdr.h"
#include "batchlib/codec/job_record_xdr.h"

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
    return 0;
}
