// Decodes the small records a job record carries: the start-time estimate,
// job-array index ranges, host-file hosts, affinity host entries and the
// four-level affinity allocation, resource allocation entries, 64-bit limit
// arrays, the sub-records (reserved resources, per-host usage, the
// virtual-machine record, network entries) and the pending-reason members.
// First byte: the peer header; second: the record; third, for the limit
// array: its length.  Each record is released as its owner would release
// it, so a leak on any path is a LeakSanitizer report.
// A record that decodes is written back in the newest layout, read again
// and written once more, and the two writes must agree.
#include <cstdlib>

#include "batchlib/codec/job_pieces_xdr.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/codec/pend_reason_xdr.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    ZQVHeader hdr = fuzz::peerHeader(in.take());
    const int what = in.take() % 12;
    switch (what) {
        case 0: {
            // A decode attaches an estimate even when it fails part-way.
            estResults *est = nullptr;
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdrJobEstResults_(x, &est, &hdr); });
            freeEstResults(est);
            break;
        }
        case 1: {
            // Free mode releases nothing; a failed decode dropped the arrays.
            jobArrayIndex idx{};
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdr_jobArrayIndex(x, &idx, &hdr); });
            std::free(idx.indexRangeStart);
            std::free(idx.indexRangeEnd);
            std::free(idx.indexRangeStep);
            break;
        }
        case 2: {
            allocHostInfo *info = nullptr;
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdr_hostFileInfo(x, &info, &hdr); });
            freeAllocHostInfo(&info);
            break;
        }
        case 3:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_namedFloatList);
            break;
        case 4:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_affinityAlloc4HostData);
            break;
        case 5:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_ResAlloc);
            break;
        case 6: {
            std::int64_t values[16];
            const int length = in.take() % 17;
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdr_long_array(x, &hdr, length, values); });
            break;
        }
        case 7:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_rsvResEnt);
            break;
        case 8:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_jRusageItem);
            break;
        case 9:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_intStrEnt);
            break;
        case 10: {
            // Free mode and a failed decode release the record itself.
            auto *rec = static_cast<timedStrLists *>(std::calloc(1, sizeof(timedStrLists)));
            if (fuzz::decodeFrom(in.data(), in.size(),
                                 [&](XDR *x) { return xdr_timedStrLists(x, rec, &hdr); }))
                fuzz::freeWith([&](XDR *x) { return xdr_timedStrLists(x, rec, &hdr); });
            break;
        }
        case 11: {
            // The job record's members: the record the decode attached is
            // the owner's to release.
            std::int64_t firstJobId = 0;
            int num = 0;
            pendingReasonInfo *info = nullptr;
            fuzz::decodeFrom(in.data(), in.size(), [&](XDR *x) {
                return xdrJobPendingReasons_(x, &firstJobId, &num, &info, &hdr);
            });
            freePendingReasonInfo(info);
            break;
        }
    }
    return 0;
}
