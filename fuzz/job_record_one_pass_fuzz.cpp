// The job record's own fields read in one pass beside the step-by-step
// decode: both must give the same result, stop at the same byte, set the
// same error and, when they succeed, a record that encodes to the same
// bytes; the release by the decode's note must leave a record as the full
// release does.  First byte: the peer version (30..35); second: bits 0 to
// 2 the header's flag bits, bit 3 decode inside a record-text arena scope.
#include <cstdlib>
#include <cstring>

#include "batchlib/codec/job_decode_reader.h"
#include "batchlib/codec/job_record_xdr.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/one_pass_outcome.h"

namespace {

fuzz::DecodeOutcome decodeOnce(const fuzz::Input &in, ZQVHeader hdr, bool onePass,
                               bool arenaScope) {
    jobDecodeReader reader(onePass);
    codecReaderScope_ bound(&reader);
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
    return o;
}

// The full release of a decoded record, its submission first.
void fullRelease(jobInfoReply *r, ZQVHeader *h) {
    fuzz::freeWith([&](XDR *x) { return xdr_submitReq(x, r->submit, h); });
    r->submit = nullptr;
    r->user = nullptr;
    freeJobInfoReply(r);
}

// The input decoded twice in one pass, the second record released by the
// decode's note where it takes it and the first by the full release: both
// records, and their submissions, must be left the same.
void requireSameRelease(const fuzz::Input &in, ZQVHeader hdr, bool arenaScope) {
    char users[2][JOBREC_USER_LEN + 1] = {};
    jobInfoReply recs[2] = {};
    submitReq *subs[2];
    PoolTextArena arena;
    {
        jobDecodeReader reader;
        codecReaderScope_ bound(&reader);
        PoolRecordTexts texts(arenaScope ? &arena : nullptr, arenaScope);
        for (int i = 0; i < 2; i++) {
            recs[i].user = users[i];
            recs[i].submit = subs[i] = static_cast<submitReq *>(calloc(1, sizeof(submitReq)));
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdr_jobInfoReply(x, &recs[i], &hdr); });
        }
        PoolRecordTexts release(arenaScope ? &arena : nullptr, false);
        if (!releaseWholeJobInfoReply_(&recs[1]))
            fullRelease(&recs[1], &hdr);
        fullRelease(&recs[0], &hdr);
    }
    poolResetRecordTexts(&arena);
    // The process-wide buffers go with the free mode.
    for (jobInfoReply &r : recs) {
        r.reasonCodes = nullptr;
        r.loadSched = r.loadStop = nullptr;
    }
    fuzz::freeWith([&](XDR *x) { return xdr_jobInfoReply(x, &recs[0], &hdr); });
    fuzz::freeWith([&](XDR *x) { return xdr_jobInfoReply(x, &recs[1], &hdr); });
    const bool same = std::memcmp(&recs[0], &recs[1], sizeof recs[0]) == 0 &&
                      std::memcmp(subs[0], subs[1], sizeof *subs[0]) == 0;
    free(subs[0]);
    free(subs[1]);
    if (!same)
        std::abort();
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
    requireSameRelease(in, hdr, arenaScope);
    return 0;
}
