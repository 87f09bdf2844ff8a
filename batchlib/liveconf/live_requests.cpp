// Live change requests to qhubd: the local checks, the exchange of request
// 136 (one change) and 137 (a list), the reply text and the settling of the
// batch error number afterwards.
#include "batchlib/liveconf/live_requests.h"

#include <rpc/xdr.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/liveconf/key_tables.h"
#include "batchlib/liveconf/live_vocab.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/master_call.h"
#include "batchlib/transport/request_auth.h"

namespace {

// Room for the header and the encoding's rounding beyond the sized parts.
constexpr int LIVE_REQ_SLACK = 128;

bool_t liveConfReqBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_liveConfReq(xdrs, static_cast<liveConfReq *>(body), hdr);
}

bool_t liveConfReqListBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_liveConfReqList(xdrs, static_cast<liveConfReqList *>(body), hdr);
}

bool isServiceClassReply(int code) {
    return code == LIC_REPLY_NO_SLA || (code >= LIC_REPLY_SLA_FIRST && code <= LIC_REPLY_SLA_LAST);
}

// The reply codes whose body is a reply text (a list's replies bring more).
bool replyBringsText(int code, bool list) {
    if (code == LIC_REPLY_PARTIAL || code == LIC_REPLY_REJECTED || code == LIC_REPLY_QUIET ||
        code == LIC_REPLY_RESTARTING)
        return true;
    return list && isServiceClassReply(code);
}

// Decodes the reply body's text into the caller's reply text (made when
// there is none), cut at its 4095 characters.  false with zjqerrno 61, or 55
// when no reply text can be had.
bool takeReplyText(char *body, int len, char **replyText) {
    char *text = nullptr;
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    XDR in;
    xdrmem_create(&in, body, static_cast<unsigned>(len > 0 ? len : 0), XDR_DECODE);
    const bool_t ok = body != nullptr && xdr_var_stringOrEmpty(&in, &text, &hdr);
    xdr_destroy(&in);
    if (!ok) {
        std::free(text);
        zjqerrno = ZJQE_XDR;
        return false;
    }
    if (*replyText == nullptr)
        *replyText = static_cast<char *>(std::calloc(LIVE_MSG_TEXT_SIZE, 1));
    if (*replyText == nullptr) {
        std::free(text);
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    const std::size_t n = strnlen(text, LIVE_MSG_TEXT_SIZE - 1);
    std::memcpy(*replyText, text, n);
    (*replyText)[n] = '\0';
    std::free(text);
    return true;
}

// The result of a request that ends with a reply text: 0 for 432, else the
// number of its messages, -1 when it holds none.
int countReplyMessages(char **replyText) {
    if (zjqerrno == LIC_REPLY_QUIET)
        return 0;
    if (replyText == nullptr || *replyText == nullptr || **replyText == '\0')
        return -1;
    int messages = 1;
    for (const char *p = *replyText; *p != '\0'; ++p)
        if (*p == ';')
            ++messages;
    return messages;
}

// Sends the encoded body under the opcode with the caller's authentication.
// The reply body length (its code in zjqerrno, the body in *replyBody for
// the caller to free), or -1 with zjqerrno as the services left it.
int exchangeLiveConf(int opcode, void *body, ZQVBodyFunc bodyFunc, int bodySize, char **replyBody) {
    zqvAuth auth{};
    if (authTicketTokens_(&auth, nullptr, nullptr, nullptr) < 0)
        return -1;
    const std::size_t size = static_cast<std::size_t>(bodySize) +
                             static_cast<std::size_t>(xdrsize_zqvAuth(&auth)) + LIVE_REQ_SLACK;
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    hdr.opcode = static_cast<std::int16_t>(opcode);
    int reqLen = 0;
    char *buf = encodeMasterRequest_(&hdr, body, bodyFunc, &auth, size, ZJQE_NO_MEM, &reqLen);
    if (buf == nullptr)
        return -1;
    ZQVHeader replyHdr{};
    replyHdr.opcode = static_cast<std::int16_t>(opcode);
    const int replyLen =
        callmaster(nullptr, buf, reqLen, replyBody, &replyHdr, nullptr, 0, nullptr);
    std::free(buf);
    if (replyLen < 0)
        return -1;
    zjqerrno = replyHdr.opcode;
    return replyLen;
}

// Sends one checked request and reads its answer (steps 5 to 7).
int sendCheckedReq(liveConfReq *req, char **replyText) {
    char *replyBody = nullptr;
    const int len = exchangeLiveConf(LIC_REQ_LIVE_CONF, req, liveConfReqBody,
                                     xdrsize_liveConfReq(req), &replyBody);
    int result;
    if (len < 0)
        result = -1;
    else if (replyBringsText(zjqerrno, false))
        result = takeReplyText(replyBody, len, replyText) ? countReplyMessages(replyText) : -1;
    else
        result = zjqerrno == 0 ? 0 : -1;
    std::free(replyBody);
    return result;
}

// Sends a checked list.  *success is set for reply code 0, whose text
// needs no settling.
int sendCheckedList(liveConfReqList *list, char **replyText, bool *success) {
    char *replyBody = nullptr;
    const int len = exchangeLiveConf(LIC_REQ_LIVE_CONF_LIST, list, liveConfReqListBody,
                                     xdrsize_liveConfReqList(list), &replyBody);
    int result = -1;
    if (len < 0) {
        result = -1;
    } else if (zjqerrno == 0) {
        // Success may bring a text of its own.
        const bool taken = len == 0 || takeReplyText(replyBody, len, replyText);
        if (taken) {
            zjqerrno = 0;
            *success = true;
            result = 0;
        }
    } else if (replyBringsText(zjqerrno, true)) {
        result = takeReplyText(replyBody, len, replyText) ? countReplyMessages(replyText) : -1;
    }
    std::free(replyBody);
    return result;
}

}  // namespace

int zjq_sendLiveConfReq(liveConfReq *req, char **replyText) {
    if (req == nullptr || replyText == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    zjqerrno = 0;
    LiC_stripLeadingSeparators(req->key_value);
    const int savedAction = req->actions;
    if (req->actions == LIC_ACT_DELETE2)
        req->actions = LIC_ACT_DELETE;

    sectKey *keyTable = nullptr;
    int result;
    if (savedAction == LIC_ACT_DISABLE) {
        *replyText = nullptr;
        result = sendCheckedReq(req, replyText);
    } else if ((*replyText = static_cast<char *>(std::calloc(LIVE_MSG_TEXT_SIZE, 1))) == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        result = -1;
    } else if (LiC_checkIdentity(req, replyText) < 0) {
        result = -1;
    } else if (!LiC_checkObjectActions(req, replyText)) {
        zjqerrno = ZJQE_LIVE_REJECTED;
        result = countReplyMessages(replyText);
    } else if (LiC_parseCheckKeyValues(req, &keyTable, 1, replyText) < 0) {
        result = countReplyMessages(replyText);
    } else {
        req->actions = savedAction;
        result = sendCheckedReq(req, replyText);
    }
    req->actions = savedAction;
    LiC_settleKeyTable(keyTable, replyText);
    LiC_compactReplyText(replyText);
    return result;
}

int zjq_sendLiveConfReqList(liveConfReqList *list, char **replyText) {
    if (list == nullptr || replyText == nullptr)
        return -1;
    zjqerrno = 0;
    if (list->count < 0 || (list->count > 0 && list->reqs == nullptr)) {
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    const int count = list->count;
    int *saved = static_cast<int *>(std::calloc(static_cast<std::size_t>(count) + 1, sizeof(int)));
    if (saved == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        liveConfReq *req = &list->reqs[i];
        LiC_stripLeadingSeparators(req->key_value);
        saved[i] = req->actions;
        if (req->actions == LIC_ACT_DELETE2)
            req->actions = LIC_ACT_DELETE;
    }

    sectKey *keyTable = nullptr;
    bool success = false;
    int result = 0;
    bool checked = false;
    *replyText = static_cast<char *>(std::calloc(LIVE_MSG_TEXT_SIZE, 1));
    if (*replyText == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        result = -1;
    } else {
        checked = true;
        for (int i = 0; i < count && checked; ++i) {
            liveConfReq *req = &list->reqs[i];
            if (saved[i] == LIC_ACT_DISABLE)
                continue;
            LiC_freeKeyTable(keyTable);
            keyTable = nullptr;
            if (LiC_checkIdentity(req, replyText) < 0) {
                result = -1;
                checked = false;
            } else if (!LiC_checkObjectActions(req, replyText)) {
                zjqerrno = ZJQE_LIVE_REJECTED;
                result = countReplyMessages(replyText);
                checked = false;
            } else if (LiC_parseCheckKeyValues(req, &keyTable, 1, replyText) < 0) {
                result = countReplyMessages(replyText);
                checked = false;
            }
        }
    }
    for (int i = 0; i < count; ++i) list->reqs[i].actions = saved[i];
    std::free(saved);
    if (checked)
        result = sendCheckedList(list, replyText, &success);
    if (success) {
        LiC_freeKeyTable(keyTable);
        return result;
    }
    LiC_settleKeyTable(keyTable, replyText);
    LiC_compactReplyText(replyText);
    return result;
}

void LiC_settleKeyTable(sectKey *keyTable, char **replyText) {
    const int code = zjqerrno;
    if (keyTable == nullptr || replyText == nullptr || *replyText == nullptr ||
        **replyText == '\0' || code == LIC_REPLY_QUIET || code == LIC_REPLY_PARTIAL ||
        isServiceClassReply(code)) {
        LiC_freeKeyTable(keyTable);
        return;
    }
    if (code != LIC_REPLY_REJECTED && code != LIC_REPLY_RESTARTING)
        zjqerrno = LIC_REPLY_PARTIAL;
    bool anyValue = false;
    for (const sectKey *k = keyTable; k->key != nullptr; ++k)
        anyValue = anyValue || k->value != nullptr;
    LiC_freeKeyTable(keyTable);
    if (!anyValue)
        zjqerrno = LIC_REPLY_REJECTED;
}

int LiC_requestOutcome(char **replyText) {
    if (LiC_getResultMode() == 1)
        return 0;
    if (zjqerrno == LIC_REPLY_PARTIAL ||
        (replyText != nullptr && *replyText != nullptr && **replyText != '\0'))
        return 2;
    return 1;
}
