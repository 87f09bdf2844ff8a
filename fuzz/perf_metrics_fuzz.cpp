// Decodes a performance-metric reply of the master and renders it as the
// command's JSON text.  First byte: the peer version (1 to 35, from the low
// six bits) and, from bit 6, the header flag that announces the records'
// utilisation extension.
#include <cstdint>
#include <cstdlib>

#include "batchlib/codec/descriptor_records_xdr.h"
#include "batchlib/codec/perf_metrics.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t b = in.take();
    ZQVHeader hdr{};
    hdr.version = static_cast<std::uint8_t>(1 + (b & 0x3f) % 35);
    hdr.reserved0 = (b & 0x40) ? 0x2 : 0;
    perfMetricReply reply{};
    if (!fuzz::decodeFrom(in.data(), in.size(),
                          [&](XDR *x) { return xdr_perfMetricReply(x, &reply, &hdr); }))
        return 0;
    char *text = nullptr;
    formatPerfMetrics(&text, &reply);
    std::free(text);
    fuzz::freeWith([&](XDR *x) { return xdr_perfMetricReply(x, &reply, &hdr); });
    return 0;
}
