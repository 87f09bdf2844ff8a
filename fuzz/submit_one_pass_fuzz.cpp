// The submission request read in one pass beside the step-by-step decode:
// both must give the same result, stop at the same byte, set the same
// error and, when they succeed, a record that encodes to the same bytes.
// First byte: the peer version (30..35); second: bit 0 the exclusion-step
// flag, bit 1 decode inside a record-text arena scope.
#include "batchlib/codec/job_decode_reader.h"
#include "batchlib/codec/submit_xdr.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/one_pass_outcome.h"

namespace {

fuzz::DecodeOutcome decodeOnce(const fuzz::Input &in, ZQVHeader hdr, bool onePass,
                               bool arenaScope) {
    jobDecodeReader reader(true, onePass);
    codecReaderScope_ bound(&reader);
    submitReq rec{};
    fuzz::DecodeOutcome o = fuzz::decodeOutcome(
        in, hdr, arenaScope, 4096, &rec, xdr_submitReq, [](submitReq *r, ZQVHeader *h) {
            fuzz::freeWith([&](XDR *x) { return xdr_submitReq(x, r, h); });
        });
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    ZQVHeader hdr{};
    hdr.version = static_cast<std::uint8_t>(30 + in.take() % 6);
    const std::uint8_t mode = in.take();
    hdr.reserved0 = (mode & 1) != 0 ? 0x8 : 0;
    const bool arenaScope = (mode & 2) != 0;
    fuzz::requireSameOutcome(decodeOnce(in, hdr, true, arenaScope),
                             decodeOnce(in, hdr, false, arenaScope));
    return 0;
}
