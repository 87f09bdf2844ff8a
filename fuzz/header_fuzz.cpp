// Decodes message headers, the extension element and the enhanced check
// block from the input, in the checking mode the first byte chooses.
#include "baselib/xdr/checksum.h"
#include "baselib/xdr/header.h"
#include "fuzz/fuzz_input.h"

// Runs one header decoder per input: the first byte sets the checking mode before any decoding,
// the second modulo 7 picks the case, and the bytes left are the message. The cases share one
// zeroed header, which each decoder fills or, for the extension element, consults. Decode results
// are not compared with anything, so an input fails only by crashing or tripping a sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    fuzz::setCheckingMode(in.take() % 3);
    const std::uint8_t what = in.take();
    ZQVHeader hdr{};
    switch (what % 7) {
        case 0:
            fuzz::decodeFrom(in.data(), in.size(), [&](XDR *x) { return xdr_ZQVHeader(x, &hdr); });
            break;
        case 1:
            fuzz::decodeFrom(in.data(), in.size(), [&](XDR *x) { return xdr_ZANHeader(x, &hdr); });
            break;
        case 2:
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdr_ZQVHeader_oldWay(x, &hdr); });
            break;
        case 3:
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdr_ZANHeader_oldWay(x, &hdr); });
            break;
        case 4:
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdr_PreDecodeHeader(x, &hdr); });
            break;
        case 5: {
            ZQVMsgExt ext{};
            // Takes one more byte, so this must run before in.data() is read for the element.
            hdr = fuzz::peerHeader(in.take());
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdr_msgExt(x, &ext, &hdr); });
            break;
        }
        case 6: {
            // A header, then the check block over the body alone or over header
            // and body.
            const int withHeader = what >= 128;
            std::vector<char> buf(in.data(), in.data() + in.size());
            // Hides the parameter of the same name: from here size counts only the bytes left
            // after the two selector bytes.
            const auto size = static_cast<unsigned>(buf.size());
            XDR x;
            xdrmem_create(&x, buf.data(), size, XDR_DECODE);
            if (xdr_ZQVHeader(&x, &hdr)) {
                // Second byte 6 checks the body alone; 132, also 6 modulo 7, starts at 0. If the
                // header took 16 of 40 bytes, the body stream spans 24.
                const unsigned pos = withHeader ? 0 : xdr_getpos(&x);
                XDR body;
                xdrmem_create(&body, buf.data() + pos, size - pos, XDR_DECODE);
                validateCheckSum(&body, &hdr, withHeader, nullptr);
                xdr_destroy(&body);
            }
            xdr_destroy(&x);
            break;
        }
    }
    return 0;
}
