// The batch parameter query (opcode 20) and its library-owned reply record.
#include "batchlib/client/batch_param_query.h"

#include <rpc/xdr.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/info_req_xdr.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/master_call.h"
#include "batchlib/transport/request_auth.h"

namespace {

constexpr int BATCH_PARAM_REQ = 20;
constexpr int QUERY_NOT_INTERACTIVE = 0x2;  // option bit of the caller
constexpr int AUTH_NOT_INTERACTIVE = 0x10;  // option bit of the authentication record
constexpr int REPLY_OK_16 = 16;             // a reply code that still carries the record

batchParamRec gParams;
infoReq gRequest;
char **gDefaultNames = nullptr;  // the one-name array of a call without names

struct freeDeleter {
    void operator()(void *p) const { std::free(p); }
};

bool_t infoReqBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_infoReq(xdrs, static_cast<infoReq *>(body), hdr);
}

void releaseDefaultNames() {
    if (gDefaultNames == nullptr)
        return;
    std::free(gDefaultNames[0]);
    std::free(gDefaultNames[1]);
    std::free(gDefaultNames);
    gDefaultNames = nullptr;
}

}  // namespace

batchParamRec *zjq_getparams(char **names, int *numNames, int options) {
    // The record of the previous call is released before it is cleared, so
    // repeated calls do not lose its texts.
    freeBatchParamRec(&gParams);
    std::memset(&gParams, 0, sizeof gParams);
    gParams.MAX_PEND_SLOTS = INT_MAX;
    std::memset(&gRequest, 0, sizeof gRequest);
    gRequest.options = options;

    releaseDefaultNames();
    const int count = numNames != nullptr ? *numNames : 0;
    // A count without names, or a negative one, would make the encoder read
    // slots that do not exist.
    if (count < 0 || (count > 0 && names == nullptr)) {
        zjqerrno = ZJQE_BAD_ARG;
        return nullptr;
    }
    gRequest.numNames = count;
    int namesBytes = 0;
    if (names != nullptr) {
        gRequest.names = names;
        for (int i = 0; i < count; ++i) namesBytes += xdrsize_string(names[i]);
    } else {
        // Two slots: room for the names the two option bits may add.
        gDefaultNames = static_cast<char **>(std::calloc(2, sizeof(char *)));
        if (gDefaultNames != nullptr) {
            gDefaultNames[0] = strdup("");
            gDefaultNames[1] = strdup("");
        }
        if (gDefaultNames == nullptr || gDefaultNames[0] == nullptr ||
            gDefaultNames[1] == nullptr) {
            releaseDefaultNames();
            zjqerrno = ZJQE_NO_MEM;
            return nullptr;
        }
        gRequest.names = gDefaultNames;
    }
    char emptyResReq[] = "";
    gRequest.resReq = emptyResReq;

    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    zqvAuth auth{};
    if (authForQuery_(&auth) < 0)
        return nullptr;
    if ((options & QUERY_NOT_INTERACTIVE) != 0)
        auth.options |= AUTH_NOT_INTERACTIVE;

    const int size = xdrsize_zqvAuth(&auth) + getHdrSize_() + 124 + namesBytes +
                     (gRequest.names == gDefaultNames ? 65 : 0);
    hdr.opcode = BATCH_PARAM_REQ;
    int reqLen = 0;
    std::unique_ptr<char, freeDeleter> req(encodeMasterRequest_(
        &hdr, &gRequest, infoReqBody, &auth, static_cast<std::size_t>(size), ZJQE_NO_MEM, &reqLen));
    gRequest.resReq = nullptr;
    if (req == nullptr)
        return nullptr;

    char *replyRaw = nullptr;
    ZQVHeader reply{};
    reply.opcode = BATCH_PARAM_REQ;
    const int replyLen =
        callmaster(nullptr, req.get(), reqLen, &replyRaw, &reply, nullptr, 0, nullptr);
    req.reset();
    std::unique_ptr<char, freeDeleter> replyBody(replyRaw);
    if (replyLen < 0)
        return nullptr;

    zjqerrno = reply.opcode;
    if (zjqerrno != ZJQE_NO_ERROR && zjqerrno != REPLY_OK_16)
        return nullptr;
    XDR in;
    xdrmem_create(&in, replyBody.get(), static_cast<unsigned>(replyLen), XDR_DECODE);
    const bool_t ok = xdr_batchParamRec(&in, &gParams, nullptr, &reply);
    xdr_destroy(&in);
    if (!ok) {
        zjqerrno = ZJQE_XDR;
        return nullptr;
    }
    return &gParams;
}
