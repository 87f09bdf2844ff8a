// Submission replies, pack and bulk submissions and the job outcome entry.
#include "batchlib/codec/submit_reply_xdr.h"

#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/job_id_xdr.h"
#include "batchlib/codec/list_xdr.h"
#include "batchlib/records/zjq_errno.h"

namespace {

constexpr int kReplyTextKind = 11;

void freeText(char *&text) {
    std::free(text);
    text = nullptr;
}

char *dupText(const char *text) {
    const char *src = text != nullptr ? text : "";
    std::size_t len = std::strlen(src);
    char *copy = static_cast<char *>(std::malloc(len + 1));
    if (copy != nullptr)
        std::memcpy(copy, src, len + 1);
    return copy;
}

bool encText(XDR *xdrs, const char *text, u_int max = UINT32_MAX - 8) {
    char empty[1] = {'\0'};
    char *out = text != nullptr ? const_cast<char *>(text) : empty;
    return xdr_string(xdrs, &out, max);
}

int alignA(int x) {
    return (x & ~3) + 4;
}

}  // namespace

bool_t xdr_submitReplyRec(XDR *xdrs, submitReplyRec *reply, ZQVHeader *hdr) {
    static char queueBuf[SUBREPLY_QUEUE_LEN + 1];
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(reply->replyText);
        return TRUE;
    }
    int v = codecVersion_(hdr);
    // The number first and the index after the texts; a decode stores the ID
    // only when the whole reply has been read.
    std::int64_t jobId = xdrs->x_op == XDR_ENCODE ? reply->jobId : 0;
    int number = 0;
    if (!xdrJobIdNumber_(xdrs, &jobId, &number) || !xdr_int(xdrs, &reply->retryDelay))
        return FALSE;
    longStrList list{};
    bool ok;
    if (xdrs->x_op == XDR_ENCODE) {
        char cut[SUBREPLY_QUEUE_LEN + 1] = {0};
        if (reply->queue != nullptr)
            std::strncpy(cut, reply->queue, SUBREPLY_QUEUE_LEN);
        ok = encText(xdrs, cut, SUBREPLY_QUEUE_LEN + 1);
        const char *text = reply->replyText;
        if (ok && text != nullptr && std::strlen(text) >= 256) {
            ok = addLongStr_(&list, kReplyTextKind, text) && encText(xdrs, "", 256);
        } else if (ok) {
            ok = encText(xdrs, text, 256);
        }
        ok = ok && xdrJobIdIndex_(xdrs, &jobId, number, hdr, JOBID_INDEX_SENT_FROM_8);
        if (ok && v >= 19)
            ok = xdr_longStrList(xdrs, &list);
        freeLongStrList(&list);
        return ok ? TRUE : FALSE;
    }
    // The 60-byte buffer holds a name of at most 59 characters and its
    // terminator: a longer name is refused rather than overflowing.
    reply->replyText = nullptr;
    reply->queue = queueBuf;
    ok = xdrDecodeFixedStr_(xdrs, queueBuf, sizeof queueBuf) &&
         xdrStrMax_(xdrs, &reply->replyText, 256) &&
         xdrJobIdIndex_(xdrs, &jobId, number, hdr, JOBID_INDEX_SENT_FROM_8);
    if (ok && v >= 19) {
        ok = xdr_longStrList(xdrs, &list);
        for (int i = 0; ok && i < list.count && i < MAX_LONG_STRS; i++)
            if (list.entries[i].kind == kReplyTextKind) {
                std::free(reply->replyText);
                reply->replyText = list.entries[i].text;
                list.entries[i].text = nullptr;
            }
    }
    freeLongStrList(&list);
    if (!ok) {
        freeText(reply->replyText);
        return FALSE;
    }
    reply->jobId = jobId;
    return TRUE;
}

int xdrsize_submitReplyRec(const submitReplyRec *reply) {
    if (reply == nullptr)
        return alignA(12 + 16);
    return alignA(12 + codecStrCost_(reply->replyText) + codecStrCost_(reply->queue));
}

namespace {

void freePackReqs(packSubmitReq *pack, int count, ZQVHeader *hdr) {
    for (int i = count - 1; pack->reqs != nullptr && i >= 0; i--) {
        if (pack->reqs[i] == nullptr)
            continue;
        xdr_freeWith_(xdr_submitReq, pack->reqs[i], hdr);
        std::free(pack->reqs[i]);
    }
    std::free(pack->reqs);
    pack->reqs = nullptr;
    pack->count = 0;
}

}  // namespace

bool_t xdr_packSubmitReq(XDR *xdrs, packSubmitReq *pack, ZQVHeader *hdr) {
    if (xdrs == nullptr || pack == nullptr || hdr == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freePackReqs(pack, pack->count, hdr);
        return TRUE;
    }
    bool decode = xdrs->x_op == XDR_DECODE;
    if (decode)
        pack->reqs = nullptr;
    if (!xdr_int(xdrs, &pack->count))
        return FALSE;
    if (decode) {
        int n = pack->count;
        pack->count = 0;
        if (n <= 0)
            return TRUE;
        bool noMem = false;
        // A request is at least a few hundred bytes; 64 bounds it safely.
        pack->reqs = codecCallocArray_<submitReq *>(xdrs, n, 64, &noMem);
        if (pack->reqs == nullptr) {
            if (noMem)
                zjqerrno = ZJQE_NO_MEM;
            return FALSE;
        }
        for (int i = 0; i < n; i++) {
            pack->reqs[i] = static_cast<submitReq *>(std::calloc(1, sizeof(submitReq)));
            if (pack->reqs[i] == nullptr) {
                zjqerrno = ZJQE_NO_MEM;
                freePackReqs(pack, i, hdr);
                return FALSE;
            }
            if (!xdr_arrayElement(xdrs, pack->reqs[i], hdr, xdr_submitReq)) {
                // The failed request released its own members.
                std::free(pack->reqs[i]);
                pack->reqs[i] = nullptr;
                freePackReqs(pack, i, hdr);
                return FALSE;
            }
        }
        pack->count = n;
        return TRUE;
    }
    for (int i = 0; i < pack->count; i++)
        if (pack->reqs == nullptr || pack->reqs[i] == nullptr ||
            !xdr_arrayElement(xdrs, pack->reqs[i], hdr, xdr_submitReq))
            return FALSE;
    return TRUE;
}

namespace {

bool_t intElem(XDR *xdrs, int *value, ZQVHeader *) {
    return xdr_int(xdrs, value);
}

void freePackReplies(packSubmitQhbReply *reply, int count) {
    for (int i = 0; reply->replies != nullptr && i < count; i++) {
        freeText(reply->replies[i].replyText);
        freeText(reply->replies[i].queue);
    }
    std::free(reply->replies);
    std::free(reply->replyCodes);
    reply->replies = nullptr;
    reply->replyCodes = nullptr;
    reply->count = 0;
}

}  // namespace

bool_t xdr_packSubmitQhbReply(XDR *xdrs, packSubmitQhbReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freePackReplies(reply, reply->count);
        return TRUE;
    }
    bool decode = xdrs->x_op == XDR_DECODE;
    if (decode) {
        reply->replies = nullptr;
        reply->replyCodes = nullptr;
    }
    if (!xdr_int(xdrs, &reply->count))
        return FALSE;
    int n = reply->count;
    if (decode) {
        reply->count = 0;
        if (n <= 0)
            return TRUE;
        bool noMem = false;
        // Each job has a reply of at least 20 bytes and a code of 8.
        reply->replies = codecCallocArray_<submitReplyRec>(xdrs, n, 28, &noMem);
        if (reply->replies != nullptr)
            reply->replyCodes = static_cast<std::int32_t *>(
                std::calloc(static_cast<std::size_t>(n), sizeof(std::int32_t)));
        if (reply->replies == nullptr || reply->replyCodes == nullptr) {
            if (noMem || reply->replies != nullptr) {
                zjqerrno = ZJQE_NO_MEM;
                logMessage(LOG_ERR, "%s: %s() failed, %N.", "xdr_packSubmitQhbReply", "calloc");
            }
            freePackReplies(reply, 0);
            return FALSE;
        }
    }
    for (int i = 0; i < n; i++) {
        if (!xdr_arrayElement(xdrs, &reply->replies[i], hdr, xdr_submitReplyRec)) {
            if (decode)
                freePackReplies(reply, i);
            return FALSE;
        }
        if (decode) {
            // The element codec decodes the queue into its static buffer.
            reply->replies[i].queue = dupText(reply->replies[i].queue);
            if (reply->replies[i].queue == nullptr) {
                zjqerrno = ZJQE_NO_MEM;
                freeText(reply->replies[i].replyText);
                freePackReplies(reply, i);
                return FALSE;
            }
        }
    }
    for (int i = 0; i < n; i++) {
        if (!xdr_arrayElement(xdrs, &reply->replyCodes[i], hdr, intElem)) {
            if (decode)
                freePackReplies(reply, n);
            return FALSE;
        }
    }
    if (decode)
        reply->count = n;
    return TRUE;
}

int xdrsize_packSubmitQhbReply(const packSubmitQhbReply *reply) {
    if (reply == nullptr)
        return alignA(4);
    int sum = 4 + 8 * reply->count;
    for (int i = 0; reply->replies != nullptr && i < reply->count; i++)
        sum += xdrsize_submitReplyRec(&reply->replies[i]) + 4;
    return alignA(sum);
}

namespace {
bool_t authElem(XDR *xdrs, zqvAuth *auth, ZQVHeader *hdr) {
    return xdr_zqvAuth(xdrs, auth, hdr);
}

void freeBulkEntries(bulkSubReq *bulk, int count, ZQVHeader *hdr) {
    for (int i = 0; bulk->entries != nullptr && i < count; i++) {
        xdr_freeWith_(authElem, &bulk->entries[i].auth, hdr);
        xdr_freeWith_(xdr_submitReq, &bulk->entries[i].req, hdr);
    }
    std::free(bulk->entries);
    bulk->entries = nullptr;
    bulk->count = 0;
}
}  // namespace

bool_t xdr_bulkSubReqEnt(XDR *xdrs, bulkSubReqEnt *ent, ZQVHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr || hdr == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        xdr_zqvAuth(xdrs, &ent->auth, hdr);
        return TRUE;
    }
    if (xdrs->x_op == XDR_ENCODE)
        ent->req.options3 |= 0x100000;
    if (!xdr_arrayElement(xdrs, &ent->auth, hdr, authElem))
        return FALSE;
    if (!xdr_arrayElement(xdrs, &ent->req, hdr, xdr_submitReq)) {
        if (xdrs->x_op == XDR_DECODE)
            xdr_freeWith_(authElem, &ent->auth, hdr);
        return FALSE;
    }
    return TRUE;
}

bool_t xdr_bulkSubReq(XDR *xdrs, bulkSubReq *bulk, ZQVHeader *hdr) {
    if (xdrs == nullptr || bulk == nullptr || hdr == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeBulkEntries(bulk, bulk->count, hdr);
        return TRUE;
    }
    bool decode = xdrs->x_op == XDR_DECODE;
    if (decode)
        bulk->entries = nullptr;
    if (!xdr_int(xdrs, &bulk->count))
        return FALSE;
    int n = bulk->count;
    if (decode) {
        // The whole record is read: a count without its entries is damage.
        bulk->count = 0;
        if (n <= 0)
            return TRUE;
        bool noMem = false;
        bulk->entries = codecCallocArray_<bulkSubReqEnt>(xdrs, n, 64, &noMem);
        if (bulk->entries == nullptr) {
            if (noMem)
                zjqerrno = ZJQE_NO_MEM;
            return FALSE;
        }
    }
    for (int i = 0; i < n; i++) {
        if (bulk->entries == nullptr ||
            !xdr_arrayElement(xdrs, &bulk->entries[i], hdr, xdr_bulkSubReqEnt)) {
            if (decode)
                freeBulkEntries(bulk, i, hdr);
            return FALSE;
        }
    }
    if (decode)
        bulk->count = n;
    return TRUE;
}

int xdrsize_bulkSubReqEnt(const bulkSubReqEnt *ent, int base) {
    if (ent == nullptr)
        return 0;
    return alignA(base + xdrsize_submitReqExtra(&ent->req) + 4 + xdrsize_zqvAuth(&ent->auth) + 4);
}

int xdrsize_bulkSubReq(const bulkSubReq *bulk, const int *bases) {
    if (bulk == nullptr)
        return alignA(4);
    int sum = 4;
    for (int i = 0; bulk->entries != nullptr && i < bulk->count; i++)
        sum += xdrsize_bulkSubReqEnt(&bulk->entries[i], bases != nullptr ? bases[i] : 0) + 4;
    return alignA(sum);
}

bool_t xdr_bulkSubReplyEnt(XDR *xdrs, bulkSubReplyEnt *ent, ZQVHeader *) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(ent->queue);
        freeText(ent->replyText);
        return TRUE;
    }
    bool decode = xdrs->x_op == XDR_DECODE;
    if (decode)
        ent->queue = ent->replyText = nullptr;
    bool ok = decode ? xdr_var_string2(xdrs, &ent->queue) && xdr_var_string2(xdrs, &ent->replyText)
                     : encText(xdrs, ent->queue) && encText(xdrs, ent->replyText);
    ok = ok && xdr_int(xdrs, &ent->retryDelay) && xdrJobId_(xdrs, &ent->jobId);
    if (!ok) {
        if (decode) {
            freeText(ent->queue);
            freeText(ent->replyText);
        }
        return FALSE;
    }
    return TRUE;
}

namespace {
bool_t headerElem(XDR *xdrs, ZQVHeader *h, ZQVHeader *) {
    return xdr_ZQVHeader(xdrs, h);
}
}  // namespace

bool_t xdr_bulkSubReplyElem(XDR *xdrs, bulkSubReplyElem *elem, ZQVHeader *hdr) {
    if (xdrs == nullptr || elem == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return xdr_bulkSubReplyEnt(xdrs, &elem->ent, hdr);
    return xdr_arrayElement(xdrs, &elem->hdr, hdr, headerElem) &&
                   xdr_arrayElement(xdrs, &elem->ent, hdr, xdr_bulkSubReplyEnt)
               ? TRUE
               : FALSE;
}

bool_t xdr_bulkSubReply(XDR *xdrs, bulkSubReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    auto release = [&](int count) {
        for (int i = 0; reply->entries != nullptr && i < count; i++)
            xdr_freeWith_(xdr_bulkSubReplyEnt, &reply->entries[i].ent, hdr);
        std::free(reply->entries);
        reply->entries = nullptr;
        reply->count = 0;
    };
    if (xdrs->x_op == XDR_FREE) {
        release(reply->count);
        return TRUE;
    }
    bool decode = xdrs->x_op == XDR_DECODE;
    if (decode)
        reply->entries = nullptr;
    if (!xdr_int(xdrs, &reply->count))
        return FALSE;
    int n = reply->count;
    if (decode) {
        reply->count = 0;
        if (n <= 0)
            return TRUE;
        bool noMem = false;
        reply->entries = codecCallocArray_<bulkSubReplyElem>(xdrs, n, 40, &noMem);
        if (reply->entries == nullptr) {
            if (noMem)
                logMessage(LOG_ERR, "%s: %s() failed, %N.", "xdr_bulkSubReply", "calloc");
            return FALSE;
        }
    }
    for (int i = 0; i < n; i++) {
        if (reply->entries == nullptr ||
            !xdr_arrayElement(xdrs, &reply->entries[i], hdr, xdr_bulkSubReplyElem)) {
            if (decode)
                release(i + 1);
            return FALSE;
        }
    }
    if (decode)
        reply->count = n;
    return TRUE;
}

int xdrsize_bulkSubReplyEnt(const bulkSubReplyEnt *ent) {
    if (ent == nullptr)
        return alignA(12 + 16);
    return alignA(12 + codecStrCost_(ent->replyText) + codecStrCost_(ent->queue));
}

int xdrsize_bulkSubReplyElem(const bulkSubReplyElem *elem) {
    return alignA(getHdrSize_() + 4 +
                  xdrsize_bulkSubReplyEnt(elem != nullptr ? &elem->ent : nullptr) + 4);
}

int xdrsize_bulkSubReply(const bulkSubReply *reply) {
    if (reply == nullptr)
        return alignA(4);
    int sum = 4;
    for (int i = 0; reply->entries != nullptr && i < reply->count; i++)
        sum += xdrsize_bulkSubReplyElem(&reply->entries[i]) + 4;
    return alignA(sum);
}

bool_t xdr_jobOutcomeEnt(XDR *xdrs, jobOutcomeEnt *ent, ZQVHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    auto release = [&](int count) {
        for (int i = 0; ent->kvs != nullptr && i < count; i++)
            xdr_freeWith_(xdr_keyVal, &ent->kvs[i], hdr);
        std::free(ent->kvs);
        ent->kvs = nullptr;
        ent->numKv = 0;
    };
    if (xdrs->x_op == XDR_FREE) {
        release(ent->numKv);
        return TRUE;
    }
    bool decode = xdrs->x_op == XDR_DECODE;
    int v = codecVersion_(hdr);
    int number = 0;
    if (!xdr_int(xdrs, &ent->status) || !xdrJobIdNumber_(xdrs, &ent->jobId, &number))
        return FALSE;
    if (ent->status == -1 || ent->status == -3 || ent->status == -27) {
        if (!xdr_time_t(xdrs, &ent->eventTime) || !xdr_int(xdrs, &ent->eventValue))
            return FALSE;
    }
    if (!xdrJobIdIndex_(xdrs, &ent->jobId, number, hdr, JOBID_INDEX_SENT_FROM_8))
        return FALSE;
    if (!decode || v >= 24) {
        if (!xdr_int(xdrs, &ent->extraValue))
            return FALSE;
    }
    if (decode)
        ent->kvs = nullptr;
    if (!(v >= 34 && hdr != nullptr && (hdr->reserved0 & 0x1) != 0)) {
        if (decode)
            ent->numKv = 0;
        return TRUE;
    }
    if (!xdr_int(xdrs, &ent->numKv))
        return FALSE;
    int n = ent->numKv;
    if (decode) {
        ent->numKv = 0;
        if (n <= 0)
            return TRUE;
        bool noMem = false;
        ent->kvs = codecCallocArray_<keyVal>(xdrs, n, 12, &noMem);
        if (ent->kvs == nullptr)
            return FALSE;
        ent->numKv = n;
    }
    for (int i = 0; i < n; i++)
        if (ent->kvs == nullptr || !xdr_arrayElement(xdrs, &ent->kvs[i], hdr, xdr_keyVal)) {
            if (decode)
                release(n);
            return FALSE;
        }
    return TRUE;
}

void freeCountedStrList(countedStrList *list) {
    if (list == nullptr)
        return;
    for (int i = 0; list->texts != nullptr && i < list->count; i++) std::free(list->texts[i]);
    std::free(list->texts);
    list->texts = nullptr;
    list->count = 0;
}

bool_t xdr_countedStrList(XDR *xdrs, countedStrList *list, ZQVHeader *) {
    if (xdrs == nullptr || list == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeCountedStrList(list);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *list = countedStrList{};
    int n = list->count;
    bool ok = xdr_int(xdrs, &n) && codecArrayFor_(xdrs, n, 4, &list->texts, &list->count);
    for (int i = 0; ok && i < n; i++) ok = xdr_dynString(xdrs, &list->texts[i]);
    if (!ok && decoding)
        freeCountedStrList(list);
    return ok ? TRUE : FALSE;
}

int xdrsize_countedStrList(const countedStrList *list) {
    if (list == nullptr)
        return 0;
    int sum = 16;
    for (int i = 0; list->texts != nullptr && i < list->count; i++)
        sum += xdrsize_string(list->texts[i]);
    return (sum & ~3) + 4;
}

int xdrsize_strInlineRec(const strInlineRec *rec) {
    if (rec == nullptr)
        return 0;
    return 16 + codecStrCost_(rec->text1) + codecStrCost_(rec->inlineText) +
           codecStrCost_(rec->text2);
}
