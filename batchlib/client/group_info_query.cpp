// The host and user group queries: request building, the exchange with the
// master and the shared library-owned reply.
#include "batchlib/client/group_info_query.h"

#include <rpc/xdr.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "baselib/cluster/cluster_info.h"
#include "baselib/conf/params.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/group_info_xdr.h"
#include "batchlib/codec/info_req_xdr.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/lib_switches.h"
#include "batchlib/transport/master_call.h"
#include "batchlib/transport/request_auth.h"

namespace {

constexpr int GROUP_INFO_REQ = 7;
constexpr int REPLY_NO_SUCH_GROUP = 28;
constexpr int REPLY_NO_SUCH_CU = 398;
constexpr unsigned GRP_HDR_USER = 0x1;  // header flag of a user-group request

groupInfoReply gGroups;
groupInfoStrReply gGroupText{&gGroups, nullptr};

struct groupFreeDeleter {
    void operator()(void *p) const { std::free(p); }
};

bool_t groupReqBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_infoReq(xdrs, static_cast<infoReq *>(body), hdr);
}

// The shared reply (and a text left from the text form) goes.
void releaseGroups() {
    ZQVHeader h{};
    h.version = ZQV_HDR_VERSION;
    xdr_freeWith_(xdr_groupInfoReply, &gGroups, &h);
    std::free(gGroupText.text);
    gGroupText.text = nullptr;
}

// Option 0x4000 unless ZJQ_VQPOOLS_ALLREMOTE_EXPAND begins with "n".
bool expandAllRemote() {
    confParamEnt list[] = {{"ZJQ_VQPOOLS_ALLREMOTE_EXPAND", nullptr}, {nullptr, nullptr}};
    qwz_readconfenv(list, nullptr);
    applyEnvOverrides(list);
    const bool no = list[0].value != nullptr &&
                    std::tolower(static_cast<unsigned char>(list[0].value[0])) == 'n';
    std::free(list[0].value);
    return !no;
}

// Sends the request and decodes the reply into the shared storage.
bool sendGroupReq(infoReq *req, const char *cluster, bool userGroups, bool withText) {
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    zqvAuth auth{};
    if (authForQuery_(&auth) < 0)
        return false;
    if ((req->options & GRP_QUERY_NOT_INTERACTIVE) != 0)
        setAuthNonInteractBit(&auth);
    // The text form too starts from an empty reply, so a second such call
    // does not lose the first one's groups.
    releaseGroups();
    const int size = xdrsize_zqvAuth(&auth) + 4096;
    if (userGroups && !withText)
        hdr.reserved0 = static_cast<std::uint16_t>(hdr.reserved0 | GRP_HDR_USER);
    hdr.opcode = GROUP_INFO_REQ;
    int len = 0;
    std::unique_ptr<char, groupFreeDeleter> buf(encodeMasterRequest_(
        &hdr, req, groupReqBody, &auth, static_cast<std::size_t>(size), ZJQE_NO_MEM, &len));
    if (buf == nullptr)
        return false;
    char *raw = nullptr;
    ZQVHeader reply{};
    reply.opcode = GROUP_INFO_REQ;
    const int replyLen = callmaster(cluster, buf.get(), len, &raw, &reply, nullptr, 0, nullptr);
    std::unique_ptr<char, groupFreeDeleter> body(raw);
    if (replyLen < 0)
        return false;
    zjqerrno = reply.opcode;
    const int accepted = withText ? REPLY_NO_SUCH_CU : REPLY_NO_SUCH_GROUP;
    if (zjqerrno != ZJQE_NO_ERROR && zjqerrno != accepted)
        return false;
    XDR in;
    xdrmem_create(&in, body.get(), static_cast<unsigned>(replyLen), XDR_DECODE);
    const bool_t ok = withText ? xdr_groupInfoStrReply(&in, &gGroupText, &reply)
                               : xdr_groupInfoReply(&in, &gGroups, &reply);
    xdr_destroy(&in);
    if (!ok) {
        zjqerrno = ZJQE_XDR;
        return false;
    }
    return true;
}

groupInfoRec *groupQuery(char **names, int *count, int options, char **text, int kind) {
    if (count == nullptr || *count < 0 || *count > GRP_QUERY_MAX_NAMES ||
        (*count > 0 && names == nullptr) ||
        ((options & GRP_QUERY_WITH_TEXT) != 0 && text == nullptr)) {
        zjqerrno = ZJQE_BAD_ARG;
        return nullptr;
    }
    const bool userGroups = kind == GRP_QUERY_USER;
    const bool withText = (options & GRP_QUERY_WITH_TEXT) != 0;
    options |= kind;
    if (!userGroups && expandAllRemote())
        options |= GRP_QUERY_ALL_REMOTE;
    std::string cluster;
    if (*count > 0) {
        for (int i = 0; !userGroups && i < *count; i++)
            if (names[i] != nullptr && qwz_isknowncluster(names[i]) == 1)
                cluster = names[i];
        if (!cluster.empty())
            options |= GRP_QUERY_ALL;
    } else {
        options |= GRP_QUERY_ALL;
    }
    char empty[] = "";
    char *noNames[] = {empty};
    infoReq req{options, 0, noNames, empty};
    if (*count > 0 && cluster.empty()) {
        req.numNames = *count;
        req.names = names;
    }
    const bool sent =
        sendGroupReq(&req, cluster.empty() ? nullptr : cluster.c_str(), userGroups, withText);
    if (!withText) {
        *count = gGroups.numGroups;
        return sent ? gGroups.groupEntries : nullptr;
    }
    if (!sent || gGroupText.text == nullptr || gGroupText.text[0] == '\0') {
        const int code = zjqerrno;
        releaseGroups();
        zjqerrno = code;
        *count = 0;
        return nullptr;
    }
    *text = strdup(gGroupText.text);
    if (*text == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        *count = 0;
        return nullptr;
    }
    std::free(gGroupText.text);
    gGroupText.text = nullptr;
    *count = gGroups.numGroups;
    return gGroups.groupEntries;
}

}  // namespace

groupInfoRec *zjq_hostgroupinfo(char **groups, int *count, int options) {
    return groupQuery(groups, count, options & ~GRP_QUERY_WITH_TEXT, nullptr, GRP_QUERY_HOST);
}

groupInfoRec *zjq_usergroupinfo(char **groups, int *count, int options) {
    return groupQuery(groups, count, options & ~GRP_QUERY_WITH_TEXT, nullptr, GRP_QUERY_USER);
}

groupInfoRec *zjq_hostgroupinfo_ext(char **groups, int *count, int options, char **text) {
    return groupQuery(groups, count, options, text, GRP_QUERY_HOST);
}

void freeGrpInfoReply(groupInfoReply *reply) {
    if (reply == nullptr)
        return;
    ZQVHeader h{};
    h.version = ZQV_HDR_VERSION;
    xdr_freeWith_(xdr_groupInfoReply, reply, &h);
}

void freeGrpInfoStrReply(groupInfoStrReply *reply) {
    if (reply == nullptr)
        return;
    freeGrpInfoReply(reply->reply);
    std::free(reply->text);
    reply->text = nullptr;
}
