// Decodes the job-keyed message bodies and the external-scheduler messages:
// job IDs, the short-name request, the external-message request and entry,
// the string and integer lists of a job, the job record lists, and the
// external-scheduler request and reply.  First byte: the peer header's
// version; second: the record (low four bits) and bit 0x1 of reserved0
// (bit 0x10), which announces the entry's further int.  A record that
// decodes is written back, read again and written once more, and the two
// writes must agree.  What a decode allocates is released after each input,
// so a leak on any path is a LeakSanitizer report.
#include <cstdlib>

#include "batchlib/codec/extsched_info_xdr.h"
#include "batchlib/codec/job_keyed_lists_xdr.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    ZQVHeader hdr = fuzz::peerHeader(in.take());
    const std::uint8_t pick = in.take();
    hdr.reserved0 = (pick & 0x10) ? 0x1 : 0x0;
    switch ((pick & 0x0f) % 14) {
        case 0:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_jobIdPair);
            break;
        case 1:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_jobIdList);
            break;
        case 2:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_jobShortNameReq);
            break;
        case 3:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_jobExtMsgReq);
            break;
        case 4:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_jobExtMsgEnt);
            break;
        case 5:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_jobStrIntListReq);
            break;
        case 6:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_fourStrRec);
            break;
        case 7:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_jobStrListRec);
            break;
        case 8:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_jobStrListList);
            break;
        case 9:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_intStrPair);
            break;
        case 10:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_jobThreePairs);
            break;
        case 11:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_jobThreePairsList);
            break;
        case 12:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_jobExtschInfoReq);
            break;
        case 13:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_jobExtschInfoReply);
            break;
    }
    return 0;
}
