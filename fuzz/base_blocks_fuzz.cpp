// Decodes the base blocks shared by the record codecs: authentication data,
// AFS tokens, job resource usage, the 19-value usage record, the long-string
// side list, string arrays and the cluster's container images.  First byte:
// the peer header; second: the block.  What a decode returns is released,
// so a leak on any path is a LeakSanitizer report.
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/rusage_xdr.h"
#include "baselib/xdr/xdr_blocks.h"
#include "baselib/xdr/xdr_images.h"
#include "baselib/xdr/xdr_long_string.h"
#include "fuzz/fuzz_input.h"

namespace {

// Decodes with proc; on success releases the result with the same routine
// on a free stream.
template <class T>
void decodeAndFree(const fuzz::Input &in, ZQVHeader *hdr, bool_t (*proc)(XDR *, T *, ZQVHeader *)) {
    T rec{};
    if (fuzz::decodeFrom(in.data(), in.size(), [&](XDR *x) { return proc(x, &rec, hdr); }))
        fuzz::freeWith([&](XDR *x) { return proc(x, &rec, hdr); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    ZQVHeader hdr = fuzz::peerHeader(in.take());
    switch (in.take() % 8) {
        case 0:
            decodeAndFree(in, &hdr, xdr_zqvAuth);
            break;
        case 1: {
            afstokens toks{};
            if (fuzz::decodeFrom(in.data(), in.size(),
                                 [&](XDR *x) { return xdr_afstokens(x, &toks, &hdr, nullptr); }))
                freeAfsTokens(&toks);
            break;
        }
        case 2:
            decodeAndFree(in, &hdr, xdr_jRusage2);
            break;
        case 3:
            decodeAndFree(in, &hdr, xdr_jRusage3);
            break;
        case 4: {
            zqvRusage ru{};
            fuzz::decodeFrom(in.data(), in.size(), [&](XDR *x) { return xdr_zqvRusage(x, &ru); });
            break;
        }
        case 5: {
            // Entries decoded before a failure stay counted for the release.
            longStrList list{};
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdr_longStrList(x, &list); });
            freeLongStrList(&list);
            break;
        }
        case 6: {
            const int maxLen = in.take() * 2;  // up to 510, the codec's limit being 511
            const int count = in.take() % 17;
            char *array[16] = {};
            if (fuzz::decodeFrom(in.data(), in.size(),
                                 [&](XDR *x) { return xdr_strArray(x, array, maxLen, count); }))
                fuzz::freeWith([&](XDR *x) { return xdr_strArray(x, array, maxLen, count); });
            break;
        }
        case 7:
            decodeAndFree(in, &hdr, xdr_clsDockerImgs);
            break;
    }
    return 0;
}
