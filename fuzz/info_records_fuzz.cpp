// Decodes the batch information records: the user, host and host-group,
// host partition, remote-cluster and group-with-text replies, the
// remote-cluster and job group requests, one user entry and a host entry's
// GPU data.  First byte: the peer header's version; second: the record (low
// four bits) and the header flag bits the decoders consult (high four:
// 0x1, 0x4, 0x10, 0x200).  What a decode allocates is released after each
// input, so a leak on any path is a LeakSanitizer report.
#include <cstdlib>

#include "batchlib/codec/cluster_jobgroup_req_xdr.h"
#include "batchlib/codec/gpu_records_xdr.h"
#include "batchlib/codec/group_info_str_xdr.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/codec/host_part_xdr.h"
#include "batchlib/codec/remote_cluster_info_xdr.h"
#include "batchlib/codec/user_info_xdr.h"
#include "fuzz/fuzz_input.h"

namespace {

std::uint16_t flagsOf(std::uint8_t pick) {
    static const std::uint16_t bits[] = {0x1, 0x4, 0x10, 0x200};
    std::uint16_t flags = 0;
    for (int i = 0; i < 4; i++)
        if (pick & (0x10 << i))
            flags = static_cast<std::uint16_t>(flags | bits[i]);
    return flags;
}

// Runs the codec's free mode under the header the record was decoded with.
template <class T>
void release(bool_t (*proc)(XDR *, T *, ZQVHeader *), T *rec, ZQVHeader *hdr) {
    fuzz::freeWith([&](XDR *x) { return proc(x, rec, hdr); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    ZQVHeader hdr = fuzz::peerHeader(in.take());
    const std::uint8_t pick = in.take();
    hdr.reserved0 = flagsOf(pick);
    auto decode = [&](auto proc, auto *rec) {
        return fuzz::decodeFrom(in.data(), in.size(), [&](XDR *x) { return proc(x, rec, &hdr); });
    };
    switch ((pick & 0x0f) % 10) {
        case 0: {
            userInfoReply reply{};
            decode(xdr_userInfoReply, &reply);
            break;
        }
        case 1: {
            hostInfoEntReply reply{};
            decode(xdr_hostInfoEntReply, &reply);
            release(xdr_hostInfoEntReply, &reply, &hdr);
            break;
        }
        case 2: {
            hostInfoGrpReply reply{};
            decode(xdr_hostInfoGrpReply, &reply);
            release(xdr_hostInfoGrpReply, &reply, &hdr);
            break;
        }
        case 3: {
            hostPartReply reply{};
            decode(xdr_hostPartReply, &reply);
            release(xdr_hostPartReply, &reply, &hdr);
            break;
        }
        case 4: {
            rmbCluInfoReq req{};
            decode(xdr_rmbCluInfoReq, &req);
            release(xdr_rmbCluInfoReq, &req, &hdr);
            break;
        }
        case 5: {
            jgrpReq req{};
            decode(xdr_jgrpReq, &req);
            release(xdr_jgrpReq, &req, &hdr);
            break;
        }
        case 6: {
            rmbCluInfoReplyExt reply{};
            decode(xdr_rmbCluInfoReplyExt, &reply);
            release(xdr_rmbCluInfoExt, &reply.ext, &hdr);
            break;
        }
        case 7: {
            groupInfoReply groups{};
            groupInfoStrReply reply{&groups, nullptr};
            decode(xdr_groupInfoStrReply, &reply);
            release(xdr_groupInfoStrReply, &reply, &hdr);
            break;
        }
        case 8: {
            char name[USER_INFO_NAME_MAX + 1];
            userInfoEnt ent{};
            ent.user = name;
            decode(xdr_userInfoEnt, &ent);
            break;
        }
        case 9: {
            hostInfoEnt ent{};
            decode(xdr_hostInfoEnt_gpuData, &ent);
            release(xdr_hostInfoEnt_gpuData, &ent, &hdr);
            break;
        }
    }
    return 0;
}
