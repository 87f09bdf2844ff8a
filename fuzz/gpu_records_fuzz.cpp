// Decodes the GPU records of hosts and jobs: the field-by-field codecs of the
// NVLink masks, static and live GPU data, the key/value list, one GPU, a
// host's GPUs and a job's allocation, and the descriptor forms of the host
// data, the allocation and a multi-instance slice.  First byte: the peer
// header; second: the record.  Each record is released as its owner would
// release it, so a leak on any path is a LeakSanitizer report.
// A record that decodes is written back in the newest layout, read again
// and written once more, and the two writes must agree.
#include <cstdlib>

#include "batchlib/codec/gpu_records_xdr.h"
#include "batchlib/codec/list_xdr.h"
#include "batchlib/records/gpu_alloc.h"
#include "fuzz/fuzz_input.h"

namespace {

// Decodes with a descriptor codec and releases with its free routine.
template <class T>
void decodeComplex(const fuzz::Input &in, ZQVHeader *hdr, bool_t (*proc)(XDR *, T *, ZQVHeader *),
                   void (*release)(T *)) {
    T rec{};
    fuzz::decodeFrom(in.data(), in.size(), [&](XDR *x) { return proc(x, &rec, hdr); });
    release(&rec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    ZQVHeader hdr = fuzz::peerHeader(in.take());
    switch (in.take() % 10) {
        case 0:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_nvlink);
            break;
        case 1:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_gpuBasicData);
            break;
        case 2:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_gpuExtData);
            break;
        case 3: {
            // The pairs are stored only after a whole list was read.
            std::int32_t count = 0;
            keyVal *kvs = nullptr;
            if (fuzz::decodeFrom(in.data(), in.size(),
                                 [&](XDR *x) { return xdr_kvs(x, &count, &kvs, &hdr); })) {
                for (int i = 0; i < count; i++)
                    fuzz::freeWith([&](XDR *x) { return xdr_keyVal(x, &kvs[i], &hdr); });
                std::free(kvs);
            }
            break;
        }
        case 4: {
            // The owner releases what a decode attached, after success or not.
            gpuData gpu{};
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdr_gpuData(x, &gpu, &hdr); });
            releaseGpuData(&gpu);
            break;
        }
        case 5: {
            gpuHostData host{};
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdr_gpuHostData(x, &host, &hdr); });
            freeGpuHostData(&host);
            break;
        }
        case 6: {
            // A failed decode releases the record itself.
            auto *alloc = static_cast<gpuAlloc *>(std::calloc(1, sizeof(gpuAlloc)));
            if (fuzz::decodeFrom(in.data(), in.size(),
                                 [&](XDR *x) { return xdr_gpuAlloc(x, alloc, &hdr); })) {
                fuzz::freeWith([&](XDR *x) { return xdr_gpuAlloc(x, alloc, &hdr); });
                std::free(alloc);
            }
            break;
        }
        case 7:
            decodeComplex(in, &hdr, xdr_complex_gpuHostData, free_complex_gpuHostData);
            break;
        case 8:
            decodeComplex(in, &hdr, xdr_complex_gpuAlloc, free_complex_gpuAlloc);
            break;
        case 9:
            decodeComplex(in, &hdr, xdr_gpuMigAlloc, free_gpuMigAlloc);
            break;
    }
    return 0;
}
