// Decodes the smaller records of the load-information protocol: the load,
// placement, shared-resource and integer-list replies, the master identity,
// cluster names, the set-up pair and text lists, the user time stamp, load
// vectors, the counted lists, the GPU information reply in both forms and
// the configuration-text reply, and the requests a daemon decodes (host
// decision, load adjustment, shared resources, passwords).  First byte: the
// peer header; second: the record (bit 7 the descriptor form of the GPU
// reply).  Each record is released as its owner would release it, so a leak
// on any path is a LeakSanitizer report.
// A record that decodes is written back in the newest layout, read again
// and written once more, and the two writes must agree.
#include "baselib/cluster/host_gpu.h"
#include "baselib/cluster/hxd_conf_req.h"
#include "baselib/cluster/hxd_request.h"
#include "baselib/cluster/record_xdr.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    ZQVHeader hdr = fuzz::peerHeader(in.take());
    const std::uint8_t what = in.take();
    switch ((what & 0x7f) % 22) {
        case 0:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_intListEntries);
            break;
        case 1:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_hostLoadReply);
            break;
        case 2:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_placeInfoList);
            break;
        case 3:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_masterIdentityRec);
            break;
        case 4:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_clusterNameList);
            break;
        case 5:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_strPairList);
            break;
        case 6:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_strList);
            break;
        case 7:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_namedStrPairList);
            break;
        case 8:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_strArg);
            break;
        case 9:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_userTimeRec);
            break;
        case 10:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_sharedRsrcReply);
            break;
        case 11:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_loadVectorRec);
            break;
        case 12:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_taggedStrList);
            break;
        case 13:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_codedStrPairList);
            break;
        case 14:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_intPairList);
            break;
        case 15:
            hdr.reserved0 = (what & 0x80) ? HXD_GPU_DESCRIPTOR_FORM : 0;
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_hostGpuInfoReply);
            break;
        case 16: {
            confEnvFetch rec{};
            fuzz::decodeFrom(in.data(), in.size(),
                             [&](XDR *x) { return xdr_confEnvFetch(x, &rec, &hdr); });
            fuzz::freeWith([&](XDR *x) { return xdr_confEnvFetch(x, &rec, &hdr); });
            break;
        }
        case 17:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_decisionReq);
            break;
        case 18:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_loadAdjReq);
            break;
        case 19:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_sharedRsrcReq);
            break;
        case 20:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_passwdReq);
            break;
        case 21:
            fuzz::decodeReencodeThenFree(in, &hdr, xdr_passwdAuthReq);
            break;
    }
    return 0;
}
