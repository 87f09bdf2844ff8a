// The reservation and pool requests: checks, encoding, the exchange with
// the master and the decoding of the replies.
#include "batchlib/rsv/rsv_requests.h"

#include <rpc/xdr.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "baselib/cluster/xtree_xdr.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/info_req_xdr.h"
#include "batchlib/records/free_copy.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/rsv/rsv_instances.h"
#include "batchlib/transport/master_call.h"
#include "batchlib/transport/request_auth.h"
#include "winlib/qwz_errno.h"

namespace {

// Room for the header of the requests that change reservations.
constexpr std::size_t kRsvChangeHeadRoom = 128;

// Marks a request buffer that could not be had, for the call that reports
// it through the base library's error number; never left in zjqerrno.
constexpr int kRsvNoBuffer = -ZJQE_NO_MEM;

struct rsvFreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
using rsvBuffer = std::unique_ptr<char, rsvFreeDeleter>;

bool rsvTextEmpty(const char *text) {
    return text == nullptr || *text == '\0';
}

// Cuts a description longer than the limit in place.
void rsvCutDesc(char *desc) {
    if (desc != nullptr && std::strlen(desc) > static_cast<std::size_t>(RSV_DESC_MAX))
        desc[RSV_DESC_MAX] = '\0';
}

// Authenticates and encodes the request, sends it to the master and reads
// the reply.  query: the authentication of query calls and a header-sized
// room, else the master's full authentication and 128 bytes.  The reply
// body length with zjqerrno the reply code, or -1 with zjqerrno set.
int rsvExchange(int opcode, void *body, ZQVBodyFunc bodyFunc, std::size_t bodySize, bool query,
                int noMemError, rsvBuffer *replyBody, ZQVHeader *replyHdr) {
    zqvAuth auth{};
    const int authRc =
        query ? authForQuery_(&auth) : authTicketTokens_(&auth, nullptr, nullptr, nullptr);
    if (authRc < 0)
        return -1;
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    hdr.opcode = static_cast<std::int16_t>(opcode);
    const std::size_t size = bodySize + static_cast<std::size_t>(xdrsize_zqvAuth(&auth)) +
                             (query ? static_cast<std::size_t>(getHdrSize_()) : kRsvChangeHeadRoom);
    int reqLen = 0;
    rsvBuffer req(encodeMasterRequest_(&hdr, body, bodyFunc, &auth, size, noMemError, &reqLen));
    if (req == nullptr)
        return -1;
    *replyHdr = ZQVHeader{};
    replyHdr->opcode = static_cast<std::int16_t>(opcode);
    char *raw = nullptr;
    const int len = callmaster(nullptr, req.get(), reqLen, &raw, replyHdr, nullptr, 0, nullptr);
    req.reset();
    replyBody->reset(raw);
    if (len < 0)
        return -1;
    zjqerrno = replyHdr->opcode;
    return len;
}

// Decodes a reply body into the zeroed record; false with zjqerrno 61 (55
// when memory ran out), the record then holding nothing.
template <typename Rec>
bool rsvDecodeReply(bool_t (*codec)(XDR *, Rec *, ZQVHeader *), char *body, int len, Rec *rec,
                    ZQVHeader *hdr) {
    if (body == nullptr || len <= 0) {
        zjqerrno = ZJQE_XDR;
        return false;
    }
    XDR in;
    xdrmem_create(&in, body, static_cast<unsigned>(len), XDR_DECODE);
    errno = 0;
    const bool_t ok = codec(&in, rec, hdr);
    const int why = errno;
    xdr_destroy(&in);
    if (!ok) {
        xdr_freeWith_(codec, rec, hdr);
        zjqerrno = why == ENOMEM ? ZJQE_NO_MEM : ZJQE_XDR;
        return false;
    }
    return true;
}

bool_t rsvAddBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_rsvAddReq(xdrs, static_cast<rsvAddReq *>(body), hdr);
}
bool_t rsvDelBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_rsvDelReq(xdrs, static_cast<rsvDelReq *>(body), hdr);
}
bool_t rsvModBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_rsvModReq(xdrs, static_cast<rsvModReq *>(body), hdr);
}
bool_t rsvNoBody(XDR *, void *, ZQVHeader *) {
    return TRUE;
}
bool_t rsvInfoReqBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_infoReq(xdrs, static_cast<infoReq *>(body), hdr);
}
bool_t rsvPoolReqBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_guarPoolInfoReq(xdrs, static_cast<guarPoolInfoReq *>(body), hdr);
}
bool_t rsvIdText(XDR *xdrs, char **id, ZQVHeader *) {
    return xdr_var_string2(xdrs, id);
}

// Stands in for a missing parameter list while a request is encoded, since
// the list travels with every current peer.
class rsvParamsStandIn {
  public:
    explicit rsvParamsStandIn(PKVPs **slot) : slot_(slot) {
        if (*slot_ == nullptr) {
            empty_.text = const_cast<char *>("");
            *slot_ = &empty_;
        }
    }
    ~rsvParamsStandIn() {
        if (*slot_ == &empty_)
            *slot_ = nullptr;
    }
    rsvParamsStandIn(const rsvParamsStandIn &) = delete;
    rsvParamsStandIn &operator=(const rsvParamsStandIn &) = delete;

  private:
    PKVPs **slot_;
    PKVPs empty_{};
};

int rsvFail(int err) {
    zjqerrno = err;
    return -1;
}

// ---- Copies of the reply entries ----

bool rsvDupText(char **to, const char *from) {
    if (from == nullptr) {
        *to = nullptr;
        return true;
    }
    *to = strdup(from);
    return *to != nullptr;
}

template <typename T>
bool rsvDupArray(T **to, const T *from, int n) {
    *to = nullptr;
    if (from == nullptr || n <= 0)
        return true;
    *to = static_cast<T *>(std::malloc(sizeof(T) * static_cast<std::size_t>(n)));
    if (*to == nullptr)
        return false;
    std::memcpy(*to, from, sizeof(T) * static_cast<std::size_t>(n));
    return true;
}

bool rsvCopyHosts(rsvInfoEnt *to, const rsvInfoEnt &from) {
    if (from.rsvHosts == nullptr || from.numRsvHosts <= 0)
        return true;
    to->rsvHosts = static_cast<rsvAllocEnt *>(
        std::calloc(static_cast<std::size_t>(from.numRsvHosts), sizeof(rsvAllocEnt)));
    if (to->rsvHosts == nullptr)
        return false;
    to->numRsvHosts = from.numRsvHosts;
    for (int i = 0; i < from.numRsvHosts; i++) {
        const rsvAllocEnt &h = from.rsvHosts[i];
        rsvAllocEnt &c = to->rsvHosts[i];
        c = h;
        c.hostName = nullptr;
        if (!rsvDupText(&c.hostName, h.hostName))
            return false;
    }
    return true;
}

bool rsvCopyDisabled(rsvInfoEnt *to, const rsvInfoEnt &from) {
    if (from.disabledDurations == nullptr)
        return true;
    std::size_t n = 0;
    while (from.disabledDurations[n] != nullptr) n++;
    to->disabledDurations = static_cast<char **>(std::calloc(n + 1, sizeof(char *)));
    if (to->disabledDurations == nullptr)
        return false;
    for (std::size_t i = 0; i < n; i++)
        if (!rsvDupText(&to->disabledDurations[i], from.disabledDurations[i]))
            return false;
    return true;
}

// A deep copy of a reply entry into the zeroed entry; false when memory
// runs out (what was copied is the caller's to release).
bool rsvCopyInfoEnt(rsvInfoEnt *to, const rsvInfoEnt &from) {
    to->options = from.options;
    to->state = from.state;
    if (!rsvDupText(&to->rsvId, from.rsvId) || !rsvDupText(&to->name, from.name) ||
        !rsvCopyHosts(to, from) || !rsvDupText(&to->timeWindow, from.timeWindow))
        return false;
    if (from.numRsvJobs > 0) {
        if (!rsvDupArray(&to->jobIds, from.jobIds, from.numRsvJobs) ||
            !rsvDupArray(&to->jobStatus, from.jobStatus, from.numRsvJobs))
            return false;
        to->numRsvJobs = from.numRsvJobs;
    }
    if (!rsvCopyDisabled(to, from) || !rsvDupText(&to->desc, from.desc) ||
        !rsvDupText(&to->nextInstance, from.nextInstance) ||
        !rsvDupText(&to->rsvName, from.rsvName) || !rsvDupText(&to->rsvUnit, from.rsvUnit))
        return false;
    if (from.kvs != nullptr) {
        to->kvs = static_cast<PKVPs *>(std::calloc(1, sizeof(PKVPs)));
        if (to->kvs == nullptr || copyRsvExtInfo(to->kvs, from.kvs) == 0)
            return false;
    }
    return true;
}

// ---- The checks of a modify request ----

constexpr int kRsvOtherChange = 0x1 | 0x2 | 0x4 | 0x8 | 0x40 | 0x100 | 0x200 | 0x400 | 0x8000 |
                                0x10000 | 0x20000 | 0x1000000 | 0x2000000 | 0x4000000 | 0x8000000 |
                                0x10000000 | 0x20000000 | 0x40000000;
constexpr int kRsvModHostText = 0x1000;
constexpr int kRsvModAddHosts = 0x2000;
constexpr int kRsvModRmHosts = 0x4000;
constexpr int kRsvModHostFlag = 0x800;
constexpr int kRsvModOpenA = 0x200000;
constexpr int kRsvModOpenB = 0x400000;

bool rsvQueuesKeyWithoutValue(const PKVPs *kvs) {
    if (kvs == nullptr || kvs->entries == nullptr)
        return false;
    for (int i = 0; i < kvs->count; i++) {
        const PKVP &kv = kvs->entries[i];
        if (kv.key != nullptr && std::strcmp(kv.key, "queues") == 0 && rsvTextEmpty(kv.value))
            return true;
    }
    return false;
}

// 0, or the error number the modify request is refused with.
int rsvCheckMod(rsvModReq *req) {
    if (req == nullptr || rsvTextEmpty(req->rsvId))
        return ZJQE_BAD_ARG;
    rsvAddReq &a = req->addReq;
    if (a.procRange.min < 0)
        return ZJQE_BAD_ARG;
    a.procRange.max = a.procRange.min;
    const int opt = a.options;
    const bool H = a.numAskedHosts > 0 && a.askedHosts != nullptr && a.askedHosts[0] != nullptr;
    const bool R = !rsvTextEmpty(a.resReq);
    const bool N = a.procRange.min > 0;
    const bool windowGiven = !rsvTextEmpty(a.timeWindow);
    const bool windowChange = windowGiven || (opt & 0x8) != 0;
    const bool otherChange = (opt & kRsvOtherChange) != 0;
    const bool hostFlag = (opt & kRsvModHostFlag) != 0;
    const bool modText = !rsvTextEmpty(req->modText);
    if ((opt & 0x8) && windowGiven) {
        const int err = Rsv_checkTimeWindow(a.timeWindow, 1);
        if (err != 0)
            return err;
    }
    const int hostOps = ((opt & kRsvModHostText) != 0) + ((opt & kRsvModAddHosts) != 0) +
                        ((opt & kRsvModRmHosts) != 0);
    if (hostOps > 1 || (hostOps == 1 && (windowChange || otherChange)))
        return ZJQE_BAD_ARG;
    if ((H || R || N) && !(opt & (kRsvModAddHosts | kRsvModRmHosts)))
        return ZJQE_BAD_ARG;
    if ((opt & kRsvModHostText) && (hostFlag == modText || H || R || N))
        return ZJQE_BAD_ARG;
    if (opt & kRsvModAddHosts) {
        if (!H && !R && !N)
            return ZJQE_BAD_ARG;
        if (R && !N)
            return ZJQE_RSV_ADD_RESREQ;
        if ((N && !H && !R) || hostFlag || modText)
            return ZJQE_BAD_ARG;
    }
    if ((opt & kRsvModRmHosts) && ((!H && !N) || R || hostFlag || modText))
        return ZJQE_BAD_ARG;
    if ((opt & (0x1 | 0x2)) && (rsvTextEmpty(a.name) || (opt & 0x4)))
        return ZJQE_BAD_ARG;
    if ((opt & 0x8000) && rsvTextEmpty(a.desc))
        return ZJQE_BAD_ARG;
    if ((opt & 0x200) && (a.execCmd == nullptr || rsvTextEmpty(a.execCmd->command) ||
                          (a.execCmd->numEvents > 0 && a.execCmd->events == nullptr)))
        return ZJQE_BAD_ARG;
    if (a.numAskedHosts < 0)
        return ZJQE_BAD_ARG;
    if (a.numAskedHosts > 0) {
        if (a.askedHosts == nullptr)
            return ZJQE_BAD_ARG;
        for (int i = 0; i < a.numAskedHosts; i++)
            if (a.askedHosts[i] == nullptr)
                return ZJQE_BAD_ARG;
    }
    if (!rsvTextEmpty(a.rsvUnit))
        return ZJQE_BAD_ARG;
    if ((opt & kRsvModOpenA) && (opt & kRsvModOpenB))
        return ZJQE_BAD_ARG;
    if ((opt & (kRsvModOpenA | kRsvModOpenB)) &&
        (hostOps != 0 || H || R || N || windowChange ||
         (opt & ~(kRsvModOpenA | kRsvModOpenB | 0x1)) != 0))
        return ZJQE_BAD_ARG;
    if ((opt & 0x4000000) && rsvQueuesKeyWithoutValue(a.kvs))
        return ZJQE_BAD_ARG;
    return 0;
}

// 0, or the error number the add request is refused with.
int rsvCheckAdd(rsvAddReq *req) {
    if (req == nullptr || (req->options & (0x1 | 0x2 | 0x4)) == 0)
        return ZJQE_BAD_ARG;
    const int opt = req->options;
    if ((!(opt & 0x4) && rsvTextEmpty(req->name)) || req->procRange.min < 0 ||
        ((opt & 0x4) && req->rsvUnit != nullptr) || req->numAskedHosts < 0 ||
        (req->numAskedHosts > 0 && req->askedHosts == nullptr))
        return ZJQE_BAD_ARG;
    req->procRange.max = req->procRange.min;
    const bool empty = (opt & 0x800000) != 0;
    if (empty && (!(opt & 0x1) || req->procRange.min != 0 || (opt & (0x4 | 0x10 | 0x20)) ||
                  !rsvTextEmpty(req->timeWindow)))
        return ZJQE_BAD_ARG;
    for (int i = 0; i < req->numAskedHosts; i++) {
        const char *host = req->askedHosts[i];
        if (host == nullptr)
            return ZJQE_BAD_HOST;
        if (std::strlen(host) >= 64 &&
            (std::strchr(host, '[') == nullptr || std::strchr(host, ']') == nullptr))
            return ZJQE_BAD_HOST;
    }
    if ((opt & 0x80000) && isValidRsvName(req->rsvName) != 0)
        return ZJQE_RSV_BAD_NAME;
    if (!(opt & 0x4) && !empty && req->procRange.min <= 0)
        return ZJQE_BAD_ARG;
    if (!empty) {
        const int err = Rsv_checkTimeWindow(req->timeWindow, (opt & 0x8) != 0);
        if (err != 0)
            return err;
    }
    rsvCutDesc(req->desc);
    return 0;
}

}  // namespace

int zjq_addReservation(rsvAddReq *req, char *rsvId) {
    if (rsvId == nullptr)
        return rsvFail(ZJQE_BAD_ARG);
    if (const int err = rsvCheckAdd(req); err != 0)
        return rsvFail(err);
    rsvBuffer reply;
    ZQVHeader replyHdr{};
    int len = 0;
    {
        rsvParamsStandIn params(&req->kvs);
        len = rsvExchange(RSV_REQ_ADD, req, rsvAddBody,
                          static_cast<std::size_t>(xdrsize_rsvAddReq(req)), false, ZJQE_NO_MEM,
                          &reply, &replyHdr);
    }
    if (len < 0 || zjqerrno != 0)
        return -1;
    if (len == 0)
        return rsvFail(ZJQE_INTERNAL);
    char *id = nullptr;
    if (!rsvDecodeReply(rsvIdText, reply.get(), len, &id, &replyHdr))
        return -1;
    std::unique_ptr<char, rsvFreeDeleter> owned(id);
    if (rsvTextEmpty(id))
        return rsvFail(ZJQE_INTERNAL);
    if (std::strlen(id) >= static_cast<std::size_t>(RSV_ID_BUF_SIZE))
        return rsvFail(ZJQE_XDR);
    std::strcpy(rsvId, id);
    return 0;
}

int zjq_removeReservation(rsvDelReq *req) {
    if (req == nullptr || rsvTextEmpty(req->rsvId))
        return rsvFail(ZJQE_BAD_ARG);
    // The options record travels with every current peer.
    rsvDelOptions noOptions{};
    rsvDelOptions *given = req->options;
    if (given == nullptr)
        req->options = &noOptions;
    rsvBuffer reply;
    ZQVHeader replyHdr{};
    const int len = rsvExchange(RSV_REQ_REMOVE, req, rsvDelBody,
                                static_cast<std::size_t>(xdrsize_rsvDelReq(req)), false,
                                ZJQE_NO_MEM, &reply, &replyHdr);
    req->options = given;
    return len < 0 || zjqerrno != 0 ? -1 : 0;
}

rsvInfoEnt *zjq_reservationInfo(const char *rsvId, int *numEnts) {
    if (numEnts == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return nullptr;
    }
    *numEnts = 0;
    rsvBuffer reply;
    ZQVHeader replyHdr{};
    const int len =
        rsvExchange(RSV_REQ_INFO, nullptr, rsvNoBody, 0, true, ZJQE_NO_MEM, &reply, &replyHdr);
    if (len < 0 || zjqerrno != 0)
        return nullptr;
    rsvInfoReply decoded{};
    if (len > 0 && !rsvDecodeReply(xdr_rsvInfoReply, reply.get(), len, &decoded, &replyHdr))
        return nullptr;
    reply.reset();
    rsvInfoEnt *result = nullptr;
    int copied = 0;
    bool failed = false;
    if (decoded.numRsvs > 0 && decoded.rsvInfo != nullptr) {
        const int room = rsvId != nullptr ? 1 : decoded.numRsvs;
        result = static_cast<rsvInfoEnt *>(
            std::calloc(static_cast<std::size_t>(room), sizeof(rsvInfoEnt)));
        failed = result == nullptr;
        for (int i = 0; !failed && i < decoded.numRsvs && copied < room; i++) {
            const rsvInfoEnt &ent = decoded.rsvInfo[i];
            if (rsvId != nullptr && (ent.rsvId == nullptr || std::strcmp(ent.rsvId, rsvId) != 0))
                continue;
            // Counted before the copy, so a partial copy is released too.
            copied++;
            failed = !rsvCopyInfoEnt(&result[copied - 1], ent);
        }
    }
    xdr_freeWith_(xdr_rsvInfoReply, &decoded, &replyHdr);
    if (failed) {
        freeRsvInfoEnts(result, copied);
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    if (copied == 0) {
        std::free(result);
        if (rsvId != nullptr)
            zjqerrno = ZJQE_RSV_BAD_ID;
        return nullptr;
    }
    *numEnts = copied;
    return result;
}

void freeRsvInfoEnts(rsvInfoEnt *ents, int numEnts) {
    if (ents == nullptr)
        return;
    for (int i = 0; i < numEnts; i++) xdr_freeWith_(xdr_rsvInfoEnt, &ents[i], nullptr);
    std::free(ents);
}

int zjq_modReservation(rsvModReq *req) {
    if (const int err = rsvCheckMod(req); err != 0)
        return rsvFail(err);
    rsvAddReq &a = req->addReq;
    rsvCutDesc(a.desc);
    for (char **text : {&a.name, &a.resReq, &a.timeWindow, &a.desc, &req->modText})
        if (initEmptyString(text) < 0)
            return -1;
    rsvBuffer reply;
    ZQVHeader replyHdr{};
    rsvParamsStandIn params(&a.kvs);
    const int len = rsvExchange(RSV_REQ_MODIFY, req, rsvModBody,
                                static_cast<std::size_t>(xdrsize_rsvModReq(req)), false,
                                ZJQE_NO_MEM, &reply, &replyHdr);
    return len < 0 || zjqerrno != 0 ? -1 : 0;
}

rsvPolicyInfoEnt *zjq_rsvPolicyInfo(int *numNames, char **names, int *numEnts, int options) {
    if (numEnts != nullptr)
        *numEnts = 0;
    if (numNames == nullptr || numEnts == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return nullptr;
    }
    const bool all = (options & 0x1) != 0;
    const int count = all ? 0 : *numNames;
    if (!all && (count < 0 || (count > 1 && names == nullptr))) {
        zjqerrno = ZJQE_BAD_ARG;
        return nullptr;
    }
    // The names travel in an array of their own, padded with the two
    // texts that option bits 0x80 and 0x100 would add.
    std::size_t bodySize = 8 + 8;
    auto sent = std::unique_ptr<char *[], rsvFreeDeleter>(
        static_cast<char **>(std::calloc(static_cast<std::size_t>(count) + 2, sizeof(char *))));
    if (sent == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    for (int i = 0; i < count; i++) {
        const char *name = names != nullptr ? names[i] : nullptr;
        if (name == nullptr || std::strlen(name) > 59) {
            *numNames = i;
            zjqerrno = ZJQE_RSV_NO_POLICY;
            return nullptr;
        }
        sent[i] = const_cast<char *>(name);
        bodySize += 4 + ((std::strlen(name) + 3) & ~std::size_t{3});
    }
    char emptyText[1] = "";
    sent[count] = emptyText;
    sent[count + 1] = emptyText;
    bodySize += 8;
    infoReq req{options, count, sent.get(), emptyText};
    rsvBuffer reply;
    ZQVHeader replyHdr{};
    const int len = rsvExchange(RSV_REQ_POLICY_INFO, &req, rsvInfoReqBody, bodySize, true,
                                ZJQE_NO_MEM, &reply, &replyHdr);
    sent.reset();
    if (len < 0 || (zjqerrno != 0 && zjqerrno != ZJQE_RSV_NO_POLICY))
        return nullptr;
    const int code = zjqerrno;
    rsvNameInfoReply decoded{};
    if (!rsvDecodeReply(xdr_rsvNameInfoReply, reply.get(), len, &decoded, &replyHdr))
        return nullptr;
    if (code == ZJQE_RSV_NO_POLICY) {
        xdr_freeWith_(xdr_rsvNameInfoReply, &decoded, &replyHdr);
        *numNames = decoded.position;
        zjqerrno = ZJQE_RSV_NO_POLICY;
        return nullptr;
    }
    if (decoded.numPolicies <= 0 || decoded.policies == nullptr) {
        xdr_freeWith_(xdr_rsvNameInfoReply, &decoded, &replyHdr);
        return nullptr;
    }
    *numEnts = decoded.numPolicies;
    return decoded.policies;
}

int zjq_guaranteedResourcePoolInfo(guarPoolInfoReq *req, guarPoolEnt **ents, int *numEnts) {
    if (req == nullptr || ents == nullptr || numEnts == nullptr) {
        if (logClassOn(LC_TRACE | LC_EXEC))
            logMessage(LOG_DEBUG, "%s: Bad argument for guaranteedResourcePoolInfo call. ",
                       "zjq_guaranteedResourcePoolInfo");
        return rsvFail(ZJQE_BAD_ARG);
    }
    *ents = nullptr;
    *numEnts = 0;
    rsvBuffer reply;
    ZQVHeader replyHdr{};
    const int len = rsvExchange(RSV_REQ_GUAR_POOL_INFO, req, rsvPoolReqBody,
                                static_cast<std::size_t>(xdrsize_guarPoolInfoReq(req)), true,
                                kRsvNoBuffer, &reply, &replyHdr);
    if (len < 0) {
        if (zjqerrno == kRsvNoBuffer) {
            qwzerrno = QWZE_MALLOC;
            zjqerrno = ZJQE_QWZ_LIB;
        }
        return -1;
    }
    if (zjqerrno == 0 && len > 0) {
        guarPoolInfoReply decoded{};
        if (rsvDecodeReply(xdr_guarPoolInfoReply, reply.get(), len, &decoded, &replyHdr)) {
            *numEnts = decoded.numPools > 0 ? decoded.numPools : 0;
            *ents = *numEnts > 0 ? decoded.pools : nullptr;
            if (*ents == nullptr)
                freeGuarPoolEntArray(decoded.pools, decoded.numPools);
        }
    }
    return zjqerrno != 0 ? -1 : 0;
}

int isValidRsvName(const char *name) {
    if (name == nullptr)
        return -1;
    const std::size_t n = std::strlen(name);
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (n < 1 || n > 40 || !letter(name[0]))
        return -1;
    for (std::size_t i = 1; i < n; i++) {
        const char c = name[i];
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '-')
            return -1;
    }
    return 0;
}

const char *Rsv_addReqToString(const rsvAddReq *req) {
    static char text[1024];
    if (req == nullptr) {
        text[0] = '\0';
        return text;
    }
    std::snprintf(
        text, sizeof text, "options(%d) name(%s) procRange(%d, %d), askedHosts(%d) timeWindow(%s)",
        req->options, req->name != nullptr ? req->name : "", req->procRange.min, req->procRange.max,
        req->numAskedHosts, req->timeWindow != nullptr ? req->timeWindow : "");
    return text;
}

int initEmptyString(char **text) {
    if (text == nullptr)
        return rsvFail(ZJQE_BAD_ARG);
    if (*text != nullptr)
        return 0;
    *text = strdup("");
    return *text != nullptr ? 0 : rsvFail(ZJQE_NO_MEM);
}

int xtreeGetIntAttr(const xtree_t *node, int attrId) {
    if (node == nullptr || node->levelType != 2)
        return 0;
    const xtreeAttr *attr = xtreeFindAttr_(node, attrId);
    return attr != nullptr && attr->valueType == 1 ? attr->value.i : 0;
}

int xtreeSetIntAttr(xtree_t *node, int attrId, int value) {
    if (node == nullptr || node->levelType != 2)
        return 0;
    return xtreeSetAttr_(node, attrId, 1, value);
}
