// Decodes the remote-execution request bodies and records: the connect, task
// start, environment, terminal, signal, directory, pair, usage-request and
// text bodies, the usage reply, and the triple, named-list, usage-list,
// pair-list, timed, family, key/value and process-usage records.  First
// byte: the peer header's version; second: the record.  What a decode
// allocates is released through the codec's free mode after every input, so
// a leak on any path is a LeakSanitizer report.
// A record of the plain codecs that decodes is written back in the newest
// layout, read again and written once more, and the two writes must agree.
#include <cstddef>
#include <cstdint>

#include "baselib/rexec/vxd_xdr.h"
#include "batchlib/codec/job_usage_kv.h"
#include "fuzz/fuzz_input.h"

namespace {

using Decoder = void (*)(const fuzz::Input &in, ZQVHeader *hdr);

template <class T, bool_t (*proc)(XDR *, T *, ZQVHeader *)>
void decodeOne(const fuzz::Input &in, ZQVHeader *hdr) {
    fuzz::decodeReencodeThenFree(in, hdr, proc);
}

// Decoded only: the terminal request, whose modes are read but never
// written (the remote side keeps its own), and the process usage record,
// whose usage is kept as the operating system's record with its
// microseconds truncated, so that each write may lose one.
template <class T, bool_t (*proc)(XDR *, T *, ZQVHeader *)>
void decodeOnly(const fuzz::Input &in, ZQVHeader *hdr) {
    fuzz::decodeThenFree(in, hdr, proc);
}

bool_t vxdFuzzString(XDR *xdrs, char **text, ZQVHeader *hdr) {
    return xdr_vxdString(xdrs, text, hdr);
}

const Decoder decoders[] = {
    decodeOne<vxdConnectReq, xdr_vxdConnectReq>,
    decodeOne<vxdTaskReq, xdr_vxdTaskReq>,
    decodeOne<vxdEnv, xdr_vxdEnv>,
    decodeOnly<vxdTermReq, xdr_vxdTermReq>,
    decodeOne<vxdSigReq, xdr_vxdSigReq>,
    decodeOne<vxdDir, xdr_vxdDir>,
    decodeOne<vxdIntPair, xdr_vxdIntPair>,
    decodeOne<vxdUsageReq, xdr_vxdUsageReq>,
    decodeOne<char *, vxdFuzzString>,
    decodeOne<jRusage, xdr_vxdUsageReply>,
    decodeOne<vxdTripleList, xdr_vxdTripleList>,
    decodeOne<vxdNamedIdLists, xdr_vxdNamedIdLists>,
    decodeOne<vxdUsageList, xdr_vxdUsageList>,
    decodeOne<vxdPairList, xdr_vxdPairList>,
    decodeOne<vxdTimedRec, xdr_vxdTimedRec>,
    decodeOne<vxdFamilyRec, xdr_vxdFamilyRec>,
    decodeOne<vxdKeyValRec, xdr_vxdKeyValRec>,
    decodeOne<vxdKeyValList, xdr_vxdKeyValList>,
    decodeOnly<vxdRusageRec, xdr_vxdRusageRec>,
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The usage records' key/value part, as the batch library registers it.
    setVxdUsageKVPHook_(xdr_jruKVP);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    ZQVHeader hdr = fuzz::peerHeader(in.take());
    decoders[in.take() % (sizeof decoders / sizeof decoders[0])](in, &hdr);
    return 0;
}
