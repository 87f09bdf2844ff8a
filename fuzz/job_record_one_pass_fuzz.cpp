// The job record's own fields read in one pass beside the step-by-step
// decode: both must give the same result, stop at the same byte, set the
// same error and, when they succeed, a record that encodes to the same
// bytes.  First byte: the peer version (30..35); second: bits 0 to 2 the
// header's flag bits, bit 3 decode inside a record-text arena scope.
#include <cstdlib>
#include <vector>

#include "baselib/runtime/block_pool.h"
#include "batchlib/codec/job_record_xdr.h"
#include "batchlib/records/zjq_errno.h"
#include "fuzz/fuzz_input.h"

namespace {

struct Outcome {
    bool ok;
    unsigned pos;
    int err;
    std::vector<char> again;
};

Outcome decodeOnce(const fuzz::Input &in, ZQVHeader hdr, bool onePass, bool arenaScope) {
    xdrJobInfoReplyOnePass = onePass;
    Outcome o{};
    char user[JOBREC_USER_LEN + 1] = "";
    jobInfoReply rec{};
    rec.user = user;
    rec.submit = static_cast<submitReq *>(calloc(1, sizeof(submitReq)));
    PoolTextArena arena;
    {
        PoolRecordTexts texts(arenaScope ? &arena : nullptr, arenaScope);
        zjqerrno = 0;
        o.ok = fuzz::decodeFrom(in.data(), in.size(), [&](XDR *x) {
            const bool ok = xdr_jobInfoReply(x, &rec, &hdr);
            o.pos = xdr_getpos(x);
            return ok;
        });
        o.err = zjqerrno;
        if (o.ok) {
            std::vector<char> buf(in.size() * 2 + 16384);
            XDR out;
            xdrmem_create(&out, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
            ZQVHeader h{};
            h.version = 34;
            if (xdr_jobInfoReply(&out, &rec, &h))
                o.again.assign(buf.data(), buf.data() + xdr_getpos(&out));
            xdr_destroy(&out);
        }
        fuzz::freeWith([&](XDR *x) { return xdr_submitReq(x, rec.submit, &hdr); });
        free(rec.submit);
        rec.submit = nullptr;
        rec.user = nullptr;
        rec.reasonCodes = nullptr;
        rec.loadSched = rec.loadStop = nullptr;
        freeJobInfoReply(&rec);
        fuzz::freeWith([&](XDR *x) { return xdr_jobInfoReply(x, &rec, &hdr); });
    }
    poolResetRecordTexts(&arena);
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
    const Outcome fast = decodeOnce(in, hdr, true, arenaScope);
    const Outcome steps = decodeOnce(in, hdr, false, arenaScope);
    if (fast.ok != steps.ok || fast.pos != steps.pos || fast.err != steps.err ||
        fast.again != steps.again)
        std::abort();
    return 0;
}
