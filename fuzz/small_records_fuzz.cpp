// Decodes the small batch records: job-ID records and job-keyed entry lists,
// the string, integer and time records, typed and optional strings, the
// resize request, the job text and job change requests, the packed job
// usage and its small messages, usage trees, named (name, int) lists, value series, the
// string-list, counter, name/float and named-set entries and their lists,
// and the entry-list sub-entry.  First byte: the peer header's version;
// second: the record.  A record of the plain codecs that decodes is written
// back, read again and written once more, and the two writes must agree.
// Each record is released through its free mode after every input, so a
// leak on any path is a LeakSanitizer report.
#include <cstddef>
#include <cstdlib>

#include "batchlib/codec/entry_lists_xdr.h"
#include "batchlib/codec/job_id_records_xdr.h"
#include "batchlib/codec/job_text_req_xdr.h"
#include "batchlib/codec/job_usage_pack_xdr.h"
#include "batchlib/codec/list_entries_xdr.h"
#include "batchlib/codec/small_records_xdr.h"
#include "batchlib/codec/submit_reply_xdr.h"
#include "batchlib/codec/usage_tree_xdr.h"
#include "fuzz/fuzz_input.h"

namespace {

using Decoder = void (*)(const fuzz::Input &in, ZQVHeader *hdr);

template <class T, bool_t (*proc)(XDR *, T *, ZQVHeader *)>
void decodeOne(const fuzz::Input &in, ZQVHeader *hdr) {
    fuzz::decodeReencodeThenFree(in, hdr, proc);
}

// The records whose decode leaves parts with the caller or needs buffers.
void decodeNameList(const fuzz::Input &in, ZQVHeader *hdr) {
    jobNameListReq req{};
    fuzz::decodeFrom(in.data(), in.size(),
                     [&](XDR *x) { return xdr_jobNameListReq(x, &req, hdr); });
    for (int i = 0; req.names != nullptr && i < req.numNames; i++) std::free(req.names[i]);
    std::free(req.names);
    std::free(req.text);
}

void decodeChange(const fuzz::Input &in, ZQVHeader *hdr) {
    jobChangeReq req{};
    fuzz::decodeFrom(in.data(), in.size(), [&](XDR *x) { return xdr_jobChangeReq(x, &req, hdr); });
    fuzz::freeWith([&](XDR *x) { return xdr_jobChangeReq(x, &req, hdr); });
    std::free(req.jobIds);
}

void decodeFixedText(const fuzz::Input &in, ZQVHeader *hdr) {
    char b1[65], b2[61], b3[513], b4[513], b5[61], b6[513], b7[513];
    fixedTextRec rec{b1, b2, 0, b3, b4, b5, 0, b6, b7};
    fuzz::decodeFrom(in.data(), in.size(), [&](XDR *x) { return xdr_fixedTextRec(x, &rec, hdr); });
}

void decodePack(const fuzz::Input &in, ZQVHeader *hdr) {
    jobUsageHead head{};
    jRusagePack pack{&head, nullptr};
    fuzz::decodeFrom(in.data(), in.size(), [&](XDR *x) { return xdr_jRusagePack(x, &pack, hdr); });
    fuzz::freeWith([&](XDR *x) { return xdr_jRusagePack(x, &pack, hdr); });
}

void decodeTextReq(const fuzz::Input &in, ZQVHeader *hdr) {
    jobUsageHead head{};
    jobTextReq req{&head, nullptr};
    fuzz::decodeFrom(in.data(), in.size(), [&](XDR *x) { return xdr_jobTextReq(x, &req, hdr); });
    fuzz::freeWith([&](XDR *x) { return xdr_jobTextReq(x, &req, hdr); });
}

const Decoder decoders[] = {
    decodeOne<jobIdIntPair, xdr_jobIdIntPair>,
    decodeOne<jobIdElem, xdr_jobIdElem>,
    decodeOne<jobIdListRec, xdr_jobIdListRec>,
    decodeOne<jobIdIntList, xdr_jobIdIntList>,
    decodeOne<jobEntLists, xdr_jobEntLists>,
    decodeOne<intStrInt, xdr_intStrInt>,
    decodeOne<intTwoTimes, xdr_intTwoTimes>,
    decodeOne<countedStrList, xdr_countedStrList>,
    decodeOne<strListWithText, xdr_strListWithText>,
    decodeOne<flaggedStrList, xdr_flaggedStrList>,
    decodeOne<namedStrList, xdr_namedStrList>,
    decodeOne<strListAndPairs, xdr_strListAndPairs>,
    decodeOne<nameListEntList, xdr_nameListEntList>,
    decodeOne<typedStrList, xdr_typedStrList>,
    decodeOne<intStrListRec, xdr_intStrListRec>,
    decodeOne<twoStrListsRec, xdr_twoStrListsRec>,
    decodeOne<twoIntStrRec, xdr_twoIntStrRec>,
    decodeOne<optStrRec, xdr_optStrRec>,
    decodeOne<fourIntRec, xdr_fourIntRec>,
    decodeOne<resizeJobReq, xdr_resizeJobReq>,
    decodeOne<rsrcUsageTree, xdr_rsrcUsageTree>,
    decodeOne<selNamedLists, xdr_selNamedLists>,
    decodeOne<seriesList, xdr_seriesList>,
    decodeOne<strListEntListPair, xdr_strListEntListPair>,
    decodeOne<fiveStrCountList, xdr_fiveStrCountList>,
    decodeOne<nameFloatsList, xdr_nameFloatsList>,
    decodeOne<nameSetEnt, xdr_nameSetEnt>,
    decodeOne<entryListSubEnt, xdr_entryListSubEnt>,
    decodeOne<textIntRec, xdr_textIntRec>,
    decodeNameList,
    decodeFixedText,
    decodeOne<shortTextRec, xdr_shortTextRec>,
    decodeOne<textListRec, xdr_textListRec>,
    decodeChange,
    decodePack,
    decodeTextReq,
    decodeOne<twoTextTwoIntRec, xdr_twoTextTwoIntRec>,
    decodeOne<intTextRec, xdr_intTextRec>,
    decodeOne<intNameTextRec, xdr_intNameTextRec>,
    decodeOne<intTextListRec, xdr_intTextListRec>,
};
constexpr std::size_t NUM_DECODERS = sizeof decoders / sizeof decoders[0];

}  // namespace

// The record numbers of the seeds: the index into the table above.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    ZQVHeader hdr = fuzz::peerHeader(in.take());
    decoders[in.take() % NUM_DECODERS](in, &hdr);
    return 0;
}
