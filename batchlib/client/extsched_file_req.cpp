// The external-scheduler information and job file requests.
#include "batchlib/client/extsched_file_req.h"

#include <rpc/xdr.h>

#include <cstdlib>
#include <memory>

#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/master_call.h"
#include "batchlib/transport/request_auth.h"

namespace {

struct extschFreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
using extschBuffer = std::unique_ptr<char, extschFreeDeleter>;

bool_t extschReqBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_jobExtschInfoReq(xdrs, static_cast<jobExtschInfoReq *>(body), hdr);
}

bool_t jobFileReqBody(XDR *xdrs, void *body, ZQVHeader *) {
    return xdr_jobFileReq(xdrs, static_cast<jobFileReq *>(body));
}

// One exchange with the master: encodes header, authentication data (may be
// null, released here) and body into a buffer of size bytes, sends it and
// frees it.  The reply body length with zjqerrno the reply code; -2 when the
// buffer cannot be allocated (zjqerrno 55), -3 when encoding fails (61), -4
// when the call fails (zjqerrno as it set it).
int extschExchange(int opcode, void *body, ZQVBodyFunc bodyFunc, zqvAuth *auth, int size,
                   ZQVHeader *replyHdr, extschBuffer *replyBody) {
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    hdr.opcode = static_cast<std::int16_t>(opcode);
    int reqLen = 0;
    extschBuffer buf(encodeMasterRequest_(&hdr, body, bodyFunc, auth,
                                          static_cast<std::size_t>(size), ZJQE_NO_MEM, &reqLen));
    if (buf == nullptr)
        return zjqerrno == ZJQE_NO_MEM ? -2 : -3;
    char *raw = nullptr;
    *replyHdr = ZQVHeader{};
    replyHdr->opcode = static_cast<std::int16_t>(opcode);
    const int replyLen =
        callmaster(nullptr, buf.get(), reqLen, &raw, replyHdr, nullptr, 0, nullptr);
    buf.reset();
    replyBody->reset(raw);
    if (replyLen < 0)
        return -4;
    zjqerrno = replyHdr->opcode;
    return replyLen;
}

}  // namespace

int zjq_jobextschinfo(jobExtschInfoReq *req, jobExtschInfoReply *reply) {
    if (req == nullptr || reply == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    *reply = jobExtschInfoReply{};
    ZQVHeader replyHdr{};
    extschBuffer body;
    const int replyLen =
        extschExchange(ZJQ_EXTSCH_INFO_REQ, req, extschReqBody, nullptr,
                       xdrsize_jobExtschInfoReq(req) + getHdrSize_(), &replyHdr, &body);
    if (replyLen < 0)
        return replyLen;
    if (zjqerrno != ZJQE_NO_ERROR)
        return -5;
    XDR in;
    xdrmem_create(&in, body.get(), static_cast<unsigned>(replyLen), XDR_DECODE);
    const bool_t ok = xdr_jobExtschInfoReply(&in, reply, &replyHdr);
    xdr_destroy(&in);
    if (!ok) {
        zjqerrno = ZJQE_XDR;
        return -5;
    }
    return 0;
}

int zjq_jobfilereq(jobFileReq *req) {
    if (req == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    zqvAuth auth{};
    if (authTicketTokens_(&auth, nullptr, nullptr, nullptr) < 0)
        return -1;
    const int size =
        static_cast<int>(xdrsize_jobFileReq(req)) + xdrsize_zqvAuth(&auth) + getHdrSize_();
    ZQVHeader replyHdr{};
    // The reply body, if any, is not decoded.
    extschBuffer body;
    const int replyLen =
        extschExchange(ZJQ_JOB_FILE_REQ, req, jobFileReqBody, &auth, size, &replyHdr, &body);
    if (replyLen < 0)
        return -1;
    return zjqerrno == ZJQE_NO_ERROR ? 0 : -1;
}
