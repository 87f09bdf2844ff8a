// Decodes the batch parameter reply (the fixed record and its keyword/value
// pairs), a bare pair list, and the pending-reason records: the reasons of
// one job and the descriptor-driven pending-reason summary.  First byte: the
// peer header; second: the record.
#include <cstdlib>
#include <memory>

#include "baselib/conf/pkvps.h"
#include "baselib/xdr/auth_xdr.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/codec/pend_reason_xdr.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    ZQVHeader hdr = fuzz::peerHeader(in.take());
    const int what = in.take() % 5;
    switch (what) {
        case 0:
        case 1: {
            // With the caller's pair list, or with the codec's own.
            const bool withPairs = what == 0;
            auto rec = std::make_unique<batchParamRec>();
            PKVPs pairs{};
            fuzz::decodeFrom(in.data(), in.size(), [&](XDR *x) {
                return xdr_batchParamRec(x, rec.get(), withPairs ? &pairs : nullptr, &hdr);
            });
            freeBatchParamRec(rec.get());
            freePKVPs(&pairs);
            break;
        }
        case 2: {
            PKVPs pairs{};
            if (fuzz::decodeFrom(in.data(), in.size(),
                                 [&](XDR *x) { return xdr_PKVPs(x, &pairs, &hdr); }))
                freePKVPs(&pairs);
            break;
        }
        case 3: {
            // Free mode releases the record itself; a failed decode released
            // the entries and leaves the record with the caller.
            auto *info =
                static_cast<pendingReasonInfo *>(std::calloc(1, sizeof(pendingReasonInfo)));
            if (fuzz::decodeFrom(in.data(), in.size(),
                                 [&](XDR *x) { return xdr_pendingReasonInfo(x, info, &hdr); }))
                fuzz::freeWith([&](XDR *x) { return xdr_pendingReasonInfo(x, info, &hdr); });
            else
                std::free(info);
            break;
        }
        case 4: {
            pendReasonSummary summary{};
            if (fuzz::decodeFrom(in.data(), in.size(),
                                 [&](XDR *x) { return xdr_pendReasonSummary(x, &summary, &hdr); }))
                fuzz::freeWith([&](XDR *x) { return xdr_pendReasonSummary(x, &summary, &hdr); });
            break;
        }
    }
    return 0;
}
