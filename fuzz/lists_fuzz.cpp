// Decodes the list messages of the batch protocol: the small lists (timed
// entries, job stamps, ints, one text, named and plain text lists, the
// two-text record, the key/value pair) and the lists of larger entries (job
// references, multi-text entries, entries with sub-entries, nested entries,
// named key/value entries) with their entry codecs.  First byte: the peer
// header; second: the record.  A record of the codecs whose free mode
// releases it whole that decodes is written back, read again and written
// once more, and the two writes must agree.  Each record is released as its
// owner would release it, so a leak on any path is a LeakSanitizer report.
#include "batchlib/codec/list_entries_xdr.h"
#include "batchlib/codec/list_xdr.h"
#include "fuzz/fuzz_input.h"

namespace {

// The replies whose free mode leaves the entry array for a release routine.
template <class T>
void decodeFreeRelease(const fuzz::Input &in, ZQVHeader *hdr,
                       bool_t (*proc)(XDR *, T *, ZQVHeader *), void (*release)(T *)) {
    T rec{};
    fuzz::decodeFrom(in.data(), in.size(), [&](XDR *x) { return proc(x, &rec, hdr); });
    fuzz::freeWith([&](XDR *x) { return proc(x, &rec, hdr); });
    release(&rec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    ZQVHeader hdr = fuzz::peerHeader(in.take());
    switch (in.take() % 21) {
        case 0:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_timedEntList);
            break;
        case 1:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_timedEnt);
            break;
        case 2:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_jobStampList);
            break;
        case 3:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_jobStampEnt);
            break;
        case 4:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_intList);
            break;
        case 5:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_oneString);
            break;
        case 6:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_namedTextList);
            break;
        case 7:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_textWithList);
            break;
        case 8:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_twoIntTwoTextRec);
            break;
        case 9:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_keyVal);
            break;
        case 10:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_jobRefEnt);
            break;
        case 11:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_multiStrEnt);
            break;
        case 12:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_threeStrEnt);
            break;
        case 13:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_entryListEnt);
            break;
        case 14:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_nestedEnt);
            break;
        case 15:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_namedKeyValEnt);
            break;
        case 16:
            decodeFreeRelease(in, &hdr, xdr_jobRefListReply, freeJobRefReply);
            break;
        case 17:
            decodeFreeRelease(in, &hdr, xdr_multiStrListReply, freeMultiStrReply);
            break;
        case 18:
            decodeFreeRelease(in, &hdr, xdr_entryListReply, freeEntryListReply);
            break;
        case 19:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_nestedEntList);
            break;
        case 20:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_namedKeyValList);
            break;
    }
    return 0;
}
