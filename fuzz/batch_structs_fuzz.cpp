// Decodes the smaller batch records other messages carry: the group query
// reply with its entries and shares, the network and named counter entries
// and the two-word counter of the information replies, the queue counter
// entry, the service-class extension, the requeue exit values, the
// reservation change part, the remote-cluster entries, the external-
// scheduler job record, the named lists and the one-int record.  First
// byte: the peer header; second: the record.  Each record is released as
// its owner would release it, so a leak on any path is a LeakSanitizer
// report.
// A record that decodes is written back in the newest layout, read again
// and written once more, and the two writes must agree.
#include <cstdlib>

#include "batchlib/codec/batch_structs_xdr.h"
#include "batchlib/codec/group_info_xdr.h"
#include "batchlib/codec/load_idx_xdr.h"
#include "batchlib/codec/queue_elem_xdr.h"
#include "batchlib/codec/rsv_request_xdr.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    ZQVHeader hdr = fuzz::peerHeader(in.take());
    switch (in.take() % 19) {
        case 0:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_groupInfoReply);
            break;
        case 1:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_groupInfoRec);
            break;
        case 2:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_groupShareEnt);
            break;
        case 3:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_networkInfo);
            break;
        case 4:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_namedCounterEnt);
            break;
        case 5:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_int32AsPair);
            break;
        case 6:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_queueCounterEnt);
            break;
        case 7:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_serviceClassExtRec2);
            break;
        case 8:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_requeue);
            break;
        case 9:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_rsvModPart);
            break;
        case 10:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_requeueExitValue);
            break;
        case 11:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_rmbCluInfoFirstEnt);
            break;
        case 12:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_rmbCluInfoSubEnt);
            break;
        case 13: {
            // The entry's arrays go with freeRmbCluInfoEnt.
            rmbCluInfoEnt ent{};
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdr_rmbCluInfoEnt(x, &ent, &hdr); });
            freeRmbCluInfoEnt(&ent);
            break;
        }
        case 14:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_jobExtschInfo);
            break;
        case 15: {
            // The text array belongs to the list that holds the entry.
            namedListEnt ent{};
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdr_namedListEnt(x, &ent, &hdr); });
            fuzz::freeWith([&](XDR *x) { return xdr_namedListEnt(x, &ent, &hdr); });
            std::free(ent.texts);
            break;
        }
        case 16: {
            // A list is released as the reply that holds it.
            auto *list = static_cast<namedList *>(std::calloc(1, sizeof(namedList)));
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdr_namedList(x, list, &hdr); });
            namedListReply holder{0, 1, list};
            freeNamedListReply(&holder);
            break;
        }
        case 17: {
            namedListReply reply{};
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdr_namedListReply(x, &reply, &hdr); });
            fuzz::freeWith([&](XDR *x) { return xdr_namedListReply(x, &reply, &hdr); });
            freeNamedListReply(&reply);
            break;
        }
        case 18: {
            int value = 0;
            fuzz::decodeFrom(in.data(), in.size(), [&](XDR *x) { return xdr_intRec(x, &value); });
            break;
        }
    }
    return 0;
}
