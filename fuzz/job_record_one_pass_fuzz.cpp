// The job record's own fields read in one pass beside the step-by-step
// decode: both must give the same result, stop at the same byte, set the
// same error and, when they succeed, a record that encodes to the same
// bytes.  First byte: the peer version (30..35); second: bits 0 to 2 the
// header's flag bits, bit 3 decode inside a record-text arena scope.
#include <cstdlib>

#include "batchlib/codec/job_record_xdr.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/one_pass_outcome.h"

namespace {

fuzz::DecodeOutcome decodeOnce(const fuzz::Input &in, ZQVHeader hdr, bool onePass,
                               bool arenaScope) {
    xdrJobInfoReplyOnePass = onePass;
    char user[JOBREC_USER_LEN + 1] = "";
    jobInfoReply rec{};
    rec.user = user;
    rec.submit = static_cast<submitReq *>(calloc(1, sizeof(submitReq)));
    fuzz::DecodeOutcome o = fuzz::decodeOutcome(
        in, hdr, arenaScope, 16384, &rec, xdr_jobInfoReply, [](jobInfoReply *r, ZQVHeader *h) {
            fuzz::freeWith([&](XDR *x) { return xdr_submitReq(x, r->submit, h); });
            free(r->submit);
            r->submit = nullptr;
            r->user = nullptr;
            r->reasonCodes = nullptr;
            r->loadSched = r->loadStop = nullptr;
            freeJobInfoReply(r);
            fuzz::freeWith([&](XDR *x) { return xdr_jobInfoReply(x, r, h); });
        });
    xdrJobInfoReplyOnePass = true;
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    ZQVHeader hdr{};
    hdr.version = static_cast<std::uint8_t>(30 + in.take() % 6);
    const std::uint8_t mode = in.take();
    hdr.reserved0 = mode & 0x7;
    const bool arenaScope = (mode & 0x8) != 0;
    fuzz::requireSameOutcome(decodeOnce(in, hdr, true, arenaScope),
                             decodeOnce(in, hdr, false, arenaScope));
    return 0;
}
