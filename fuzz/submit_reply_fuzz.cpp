// Decodes the submission replies and the pack and bulk submission messages:
// one reply, the pack of requests and its reply, one bulk entry, the bulk
// request, the bulk reply with its entries and elements, and the job outcome
// entry.  First byte: the peer header; second: the record.  Each record is
// released as its owner would release it, so a leak on any path is a
// LeakSanitizer report.
// A record that decodes (but a bulk element or reply) is written back in the
// newest layout, read again and written once more, and the two writes must
// agree.
#include "batchlib/codec/submit_reply_xdr.h"
#include "batchlib/codec/submit_xdr.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    ZQVHeader hdr = fuzz::peerHeader(in.take());
    switch (in.take() % 9) {
        case 0:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_submitReplyRec);
            break;
        case 1:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_packSubmitReq);
            break;
        case 2:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_packSubmitQhbReply);
            break;
        case 3: {
            // The entry's free mode releases the authentication data; the
            // request is released by its own codec.
            bulkSubReqEnt ent{};
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdr_bulkSubReqEnt(x, &ent, &hdr); });
            fuzz::freeWith([&](XDR *x) { return xdr_bulkSubReqEnt(x, &ent, &hdr); });
            fuzz::freeWith([&](XDR *x) { return xdr_submitReq(x, &ent.req, &hdr); });
            break;
        }
        case 4:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_bulkSubReq);
            break;
        case 5:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_bulkSubReplyEnt);
            break;
        // A bulk element's own header is written in the form its flag word
        // names, as any header is: one read from a peer is not written back
        // as it was read, so these two are decoded only.
        case 6:
            fuzz::decodeThenFree(in, &hdr, xdr_bulkSubReplyElem);
            break;
        case 7:
            fuzz::decodeThenFree(in, &hdr, xdr_bulkSubReply);
            break;
        case 8:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_jobOutcomeEnt);
            break;
    }
    return 0;
}
