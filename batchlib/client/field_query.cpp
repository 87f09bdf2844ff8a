// The selected-field job query: request building from the command's
// selection, the opcode-91 exchange with its reply head, and the fetch of
// one field-selected job record per packet.
#include "batchlib/client/field_query.h"

#include <rpc/xdr.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/client/job_query.h"
#include "batchlib/client/job_query_req.h"
#include "batchlib/client/job_record_fill.h"
#include "batchlib/codec/job_query_reply_xdr.h"
#include "batchlib/codec/msg_size.h"
#include "batchlib/reasons/pend_reason_detail.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/small_parsers.h"
#include "batchlib/records/str_ref_table.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/errors.h"
#include "batchlib/transport/init.h"
#include "batchlib/transport/lib_switches.h"
#include "batchlib/transport/master_call.h"
#include "batchlib/transport/request_auth.h"
#include "batchlib/transport/server_conn.h"
#include "winlib/identity.h"
#include "winlib/nt_log.h"

namespace {

// Keys asked for when the caller flags none.
constexpr int kDefaultFields[] = {0, 2, 1, 3, 4, 5, 6, 7, 8, 10};
// The resource-limit key, which asks a version-34 master for the signal
// extension once more.
constexpr int kLimitsField = 55;
// Request header flags.
constexpr unsigned kHdrLimitsAgain = 0x40;
constexpr unsigned kHdrGpuComplex = 0x200;
// Reply header flags shared with the classic query.
constexpr std::uint32_t kHdrLoadThresholds = 0x1;
constexpr std::uint32_t kHdrPendTimes = 0x2;
// Extension id that marks a request of a non-interactive caller.
constexpr unsigned kExtNonInteract = 1035;
// The option bit that asks for the host groups in the reply head.
constexpr int kOptHostGroups = 0x200000;
// Room of the user name of the calling user.
constexpr int kUserBuf = 512;
// Buckets the pending-reason table starts with at most; it grows with the
// jobs that carry reasons of their own.
constexpr int kReasonInfoBuckets = 1000;

struct fieldQueryFreeDeleter {
    void operator()(void *p) const { std::free(p); }
};

// ---- Query state ----

// What the selected-field query keeps from one query to the next: the
// result cell and the decode behind it, the pending-reason information the
// records point into, and the record of the fetches.
struct FieldQueryState {
    jobInfoHead emptyHead{};
    jobInfoHeadGrpReply cell{};
    bool cellDecoded = false;  // cell.head (and groups) came from a decoder
    bool cellGroups = false;   // decoded with the host-group list
    ZQVHeader cellHdr{};       // the header of that decode, for its release
    hTab reasonInfoTab{};      // job ID text -> copied pendingReasonInfo
    ZQVHeader lastHdr{};       // header of the last record packet
    int lastRemaining = -1;
    std::vector<int> decodedKeys;   // the key list of the last decode
    ZQVHeader decodedHdr{};         // and the header it was made under
    jobInfoQueryDecodeNote note{};  // what it wrote, for its release
    JobRecordReader reader{};
};
FieldQueryState gField;

void closeQueryConn() {
    if (jobQueryConn >= 0)
        closeServerConn(jobQueryConn);
    jobQueryConn = -1;
}

void destroyReasonInfo(void *data) {
    freeReasonInfoCopy(static_cast<pendingReasonInfo *>(data));
}

void releaseReasonInfoTab() {
    if (h_tabReady_(&gField.reasonInfoTab))
        h_releaseTabWith_(&gField.reasonInfoTab, destroyReasonInfo);
}

// The head and host groups of the previous query; the tables that point
// into them must be released first.
void releaseCell() {
    if (gField.cellDecoded) {
        if (gField.cellGroups) {
            xdr_freeWith_(xdr_jobInfoHeadGrpReply, &gField.cell, &gField.cellHdr);
        } else {
            jobInfoHeadReply plain{gField.cell.head, gField.cell.numJobFields};
            xdr_freeWith_(xdr_jobInfoHeadReply, &plain, &gField.cellHdr);
        }
    }
    gField.cell = {};
    gField.cellDecoded = false;
    gField.cellGroups = false;
    std::memset(&gField.emptyHead, 0, sizeof gField.emptyHead);
}

bool buildHeadTables(const jobInfoHead *head) {
    // Only jobs that carry detailed reasons take an entry: a table sized by
    // the head's job count would cost a bucket per job of the reply.
    h_initTab(&gField.reasonInfoTab,
              head->numJobs > 0 ? std::min(head->numJobs, kReasonInfoBuckets) : 1);
    if (head->numStrRefTables > 0 && buildStrRefTab(head) != 0)
        return false;
    if (head->numReasonMsgConf > 0 && buildReasonMsgTab(head) != 0)
        return false;
    if (head->numRsrcMsgConf > 0 && buildRsrcMsgTab(head) != 0)
        return false;
    return true;
}

bool_t headReplyBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_jobInfoHeadReply(xdrs, static_cast<jobInfoHeadReply *>(body), hdr);
}

bool_t headGrpReplyBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_jobInfoHeadGrpReply(xdrs, static_cast<jobInfoHeadGrpReply *>(body), hdr);
}

bool_t queryBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_jobInfoQueryReq(xdrs, static_cast<jobInfoQueryReq *>(body), hdr);
}

// ---- Request text ----

// The user part of the condition text: the given name, the calling user for
// none, nothing for "all".  False when the calling user is unknown.
bool queryUser(const char *user, std::string *out) {
    out->clear();
    if (user != nullptr) {
        if (std::strcmp(user, "all") != 0)
            *out = user;
        return true;
    }
    char buf[kUserBuf] = "";
    if (krbImpersonate) {
        // The caller gets the error; the process goes on.
        if (krb5GetUserFromTicket(buf, sizeof buf) != 0)
            return false;
    } else if (getZQVUser_(buf, sizeof buf) < 0) {
        zjqerrno = ZJQE_QWZ_LIB;
        return false;
    }
    *out = buf;
    return true;
}

void appendNumber(std::string *text, const char *format, int value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    *text += buf;
}

// The condition text of the request.
bool buildCondText(const char *user, int options, const jobQueryCond *cond, int options2,
                   std::string *text) {
    std::string name;
    if (!queryUser(user, &name))
        return false;
    // A "(" or ")" would end the pair early and add conditions of its own.
    if (name.find_first_of("()") != std::string::npos) {
        zjqerrno = 16;  // Unknown user
        return false;
    }
    for (int i = 0; cond->srcClusterNames != nullptr && i < cond->numJobIds; i++) {
        if (cond->srcClusterNames[i] != nullptr && std::strpbrk(cond->srcClusterNames[i], "()")) {
            zjqerrno = ZJQE_BAD_CLUSTER;
            return false;
        }
    }
    if (!name.empty())
        *text += "user=(" + name + ") ";
    if (cond->numJobIds > 0 && cond->jobIds != nullptr) {
        char idBuf[JOBID_STR_LEN];
        *text += "jobIds=(";
        for (int i = 0; i < cond->numJobIds; i++) {
            if (i > 0)
                *text += ",";
            *text += jobIdToStrBuf(cond->jobIds[i], idBuf);
        }
        *text += ")";
        *text += "jobSouceClusterNames=(";
        for (int i = 0; i < cond->numJobIds; i++) {
            if (i > 0)
                *text += ",";
            if (cond->srcClusterNames != nullptr && cond->srcClusterNames[i] != nullptr)
                *text += cond->srcClusterNames[i];
        }
        *text += ")";
    }
    if (options != 0)
        appendNumber(text, " options=%d ", options);
    if (options2 != 0)
        appendNumber(text, " options2=%d ", options2);
    if (cond->reasonLevel == 1)
        appendNumber(text, " reasonLevel=%d ", cond->reasonLevel);
    return true;
}

// ---- Fetch ----

// Releases the previous job's decode, over the key list and header it was
// made with.
void releaseFetched() {
    jobInfoFieldList keys{static_cast<int>(gField.decodedKeys.size()), gField.decodedKeys.data(),
                          nullptr};
    releaseDecodedJob(&gField.reader, &keys, &gField.decodedHdr, &gField.note);
    gField.note = {};
}

// The pending-reason information of the job: its own, copied into the
// cache under its job ID (replacing an earlier copy of the same key), or
// the cached copy of the job it refers to.  False when memory runs out.
bool reasonInfoOf(pendingReasonInfo **out) {
    const jobInfoReply &r = gField.reader.reply;
    *out = nullptr;
    char key[JOBID_STR_LEN];
    if (r.pendingReasonInfo == nullptr) {
        if (r.firstJobId == 0)
            return true;
        hEnt *ent = h_getEnt_(&gField.reasonInfoTab, llongToStrBuf(r.firstJobId, key));
        if (ent != nullptr)
            *out = static_cast<pendingReasonInfo *>(ent->data);
        return true;
    }
    return keepReasonInfoCopy(&gField.reasonInfoTab, llongToStrBuf(r.jobId, key),
                              r.pendingReasonInfo, "zjq_fetchjobinfo_ext", out);
}

// The record from the decoded job: the pending reasons from the decoded
// record and the query's information table, every other member by the
// shared fill.  False (zjqerrno set) when memory runs out.
bool fillRecord(const jobInfoFieldList &keys, jobInfoHeadGrpReply *cell) {
    jobInfoRec &j = gField.reader.rec;
    const jobInfoReply &r = gField.reader.reply;
    pendingReasonInfo *info = nullptr;
    if (gField.lastHdr.version >= 34 && !reasonInfoOf(&info)) {
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    if (!fillNotedJobRecord(&gField.reader, gField.lastHdr, keys, cell, &gField.note))
        return false;
    // The members no selected record carries, set after the fill, which
    // may start the record as an earlier one of the list.
    j.hostFactor = 0;
    j.spareWord = 0;
    j.spareText = nullptr;
    j.appSharedText = nullptr;
    j.queueSharedText = nullptr;
    j.pendingReasonInfo = info;
    j.pendReasons = r.reasonCodes;
    j.numPendReasons = r.reasonCodes != nullptr ? r.numReasonCodes : 0;
    return true;
}

}  // namespace

int BuildQueryReq(jobInfoQueryReq *req, const char *user, int options, jobQueryCond *cond,
                  char **clusterName, const int *fieldFlags, int numFlags, int options2) {
    if (req == nullptr || cond == nullptr)
        return -1;
    initJobInfoQueryReq(req);
    try {
        std::string text;
        if (!buildCondText(user, options, cond, options2, &text))
            return -1;
        std::unique_ptr<char, fieldQueryFreeDeleter> queryText(
            static_cast<char *>(std::malloc(text.size() + 1)));
        if (queryText == nullptr)
            return -1;
        std::memcpy(queryText.get(), text.c_str(), text.size() + 1);

        std::vector<int> fields;
        for (int i = 0; fieldFlags != nullptr && i < numFlags; i++) {
            if (fieldFlags[i] != 0)
                fields.push_back(i);
        }
        if (fields.empty())
            fields.assign(std::begin(kDefaultFields), std::end(kDefaultFields));
        auto *ids = static_cast<int *>(std::malloc(fields.size() * sizeof(int)));
        if (ids == nullptr)
            return -1;
        std::memcpy(ids, fields.data(), fields.size() * sizeof(int));

        char *hostText = buildQueryHostText(cond->hosts, clusterName, cond->options);
        addIdValuePairIfSet(&req->extValues, JQ_EXT_JOB_NAME, cond->jobName);
        addIdValuePairIfSet(&req->extValues, JQ_EXT_QUEUE, cond->queue);
        addIdValuePairIfSet(&req->extValues, JQ_EXT_APP_PROFILE, cond->appProfile);
        addIdValuePairIfSet(&req->extValues, JQ_EXT_JOB_GROUP, cond->jobGroup);
        addIdValuePairIfSet(&req->extValues, JQ_EXT_PROJECT, cond->project);
        addIdValuePairIfSet(&req->extValues, JQ_EXT_LICENSE_PROJECT, cond->licenseProject);
        addIdValuePairIfSet(&req->extValues, JQ_EXT_SERVICE_CLASS, cond->serviceClass);
        addIdValuePairIfSet(&req->extValues, JQ_EXT_JOB_DESCRIPTION, cond->jobDescription);
        addIdValuePairIfSet(&req->extValues, JQ_EXT_HOSTS, hostText);
        addIdValuePairIfSet(&req->extValues, JQ_EXT_RUSAGE_FILTER, cond->rusageFilter);
        addIdValuePairIfSet(&req->extValues, JQ_EXT_RSV_NAME, cond->rsvName);
        std::free(hostText);

        req->queryText = queryText.release();
        req->numFields = static_cast<int>(fields.size());
        req->fields = ids;
        return 0;
    } catch (const std::bad_alloc &) {
        freeJobQueryReq(req);
        return -1;
    }
}

jobInfoHeadGrpReply *zjq_queryjobinfo_ext(jobInfoQueryReq *req, const char *clusterName) {
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    hdr.opcode = QHB_JOB_INFO_QUERY;

    // The caches and head of the previous query go; a connection of ours
    // still open would otherwise stay unreachable.
    releaseReasonInfoTab();
    pendReasonCacheTotal = 0;
    freeStrRefTabs();
    freeMsgTabs();
    releaseCell();
    closeQueryConn();
    gField.lastRemaining = -1;
    releaseFetched();

    if (req == nullptr || (req->numFields > 0 && req->fields == nullptr)) {
        zjqerrno = ZJQE_BAD_ARG;
        return nullptr;
    }
    zqvAuth auth{};
    if (authForQuery_(&auth) < 0)
        return nullptr;
    if (findIdValue(req->extValues, kExtNonInteract) != nullptr)
        setAuthNonInteractBit(&auth);

    const int textLen =
        req->queryText != nullptr ? static_cast<int>(std::strlen(req->queryText)) : 0;
    const int numFields = req->numFields > 0 ? req->numFields : 0;
    const int size = (textLen & ~3) + 1068 + xdrsize_idValueList(req->extValues) +
                     xdrsize_zqvAuth(&auth) + getHdrSize_() + 8 * numFields;
    if ((logClassMask & LC_TRACE) != 0)
        logMessage(LOG_DEBUG, "%s: The length of the job info query message is: <%d>",
                   "zjq_queryjobinfo_ext", size);
    if (hdr.version == 34) {
        for (int i = 0; i < numFields; i++) {
            if (req->fields[i] == kLimitsField)
                hdr.reserved0 |= kHdrLimitsAgain;
        }
    }
    hdr.reserved0 |= kHdrGpuComplex;
    int reqLen = 0;
    std::unique_ptr<char, fieldQueryFreeDeleter> buf(encodeMasterRequest_(
        &hdr, req, queryBody, &auth, static_cast<std::size_t>(size), ZJQE_NO_MEM, &reqLen));
    if (buf == nullptr) {
        if (zjqerrno == ZJQE_NO_MEM)
            logMessage(LOG_ERR, "%s: %s() failed, %m.", "zjq_queryjobinfo_ext", "malloc");
        return nullptr;
    }

    jobQueryConn = -1;
    char *replyRaw = nullptr;
    ZQVHeader reply{};
    reply.opcode = QHB_JOB_INFO_QUERY;
    const int replyLen =
        callmaster(clusterName, buf.get(), reqLen, &replyRaw, &reply, &jobQueryConn, 0, nullptr);
    buf.reset();
    std::unique_ptr<char, fieldQueryFreeDeleter> replyBody(replyRaw);
    if (replyLen < 0)
        return nullptr;
    if ((reply.reserved1 & kHdrLoadThresholds) != 0)
        jobQueryLoadThresholds = 1;
    if ((reply.reserved1 & kHdrPendTimes) != 0)
        jobQueryPendTimes = 1;
    zjqerrno = reply.opcode;
    // Without records to follow, the connection is closed here: the classic
    // query's close does not reach it.
    if (zjqerrno == ZJQE_NO_JOB) {
        closeQueryConn();
        gField.cell.head = &gField.emptyHead;
        return &gField.cell;
    }
    if (zjqerrno != ZJQE_NO_ERROR) {
        closeQueryConn();
        return nullptr;
    }

    const int options = getOptionsValue(req->queryText != nullptr ? req->queryText : "");
    gField.cellHdr = reply;
    // The head, its job IDs built in the body's storage.
    char *body = replyBody.release();
    const unsigned bodyLen = static_cast<unsigned>(replyLen > 0 ? replyLen : 0);
    bool ok;
    if (reply.version < 24 || (options & kOptHostGroups) == 0) {
        jobInfoHeadReply plain{};
        ok = decodeJobInfoHeadInBody_(&body, bodyLen, &reply, headReplyBody, &plain);
        gField.cell.head = plain.head;
        gField.cell.numJobFields = plain.numJobFields;
        gField.cellGroups = false;
    } else {
        ok = decodeJobInfoHeadInBody_(&body, bodyLen, &reply, headGrpReplyBody, &gField.cell);
        gField.cellGroups = true;
    }
    gField.cellDecoded = gField.cell.head != nullptr;
    if (!ok) {
        releaseCell();
        closeQueryConn();
        zjqerrno = ZJQE_XDR;
        return nullptr;
    }
    if (gField.cellGroups)
        buildHostGroupTab(&gField.cell);
    if (!buildHeadTables(gField.cell.head)) {
        freeStrRefTabs();
        freeMsgTabs();
        releaseCell();
        closeQueryConn();
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    return &gField.cell;
}

namespace {

// The fetch's two steps: the next packet of the open query read (the records
// still to come after it, or -1 with zjqerrno set), then its record decoded.
int readFieldPacket_(char **packet, ZQVHeader *hdr) {
    const int remaining = readNextPacketKept(packet, recvTimeout, hdr, jobQueryConn);
    if (remaining >= 0)
        gField.lastRemaining = remaining;
    return remaining;
}

// Inlined in the one fetch that calls it: a listing fetches every record.
[[gnu::always_inline]] inline jobInfoRec *fetchFieldPacket_(int remaining, char *packet,
                                                            const ZQVHeader &hdr, int *more,
                                                            int numFields, int *fieldIds,
                                                            char *queryText,
                                                            jobInfoHeadGrpReply *cell) {
    if (more != nullptr)
        *more = 0;
    auto failed = [] {
        std::memset(&gField.reader.rec, 0, sizeof gField.reader.rec);
        return nullptr;
    };
    if (&hdr != &gField.lastHdr)
        gField.lastHdr = hdr;
    if (remaining < 0) {
        // The end packet has closed the channel already.
        if (zjqerrno == ZJQE_EOF)
            jobQueryConn = -1;
        if (gField.lastRemaining == 0)
            zjqerrno = ZJQE_EOF;
        closeQueryConn();
        // The last record goes with the listing: the failed fetch leaves
        // nothing pointing into it.
        releaseFetched();
        return failed();
    }

    releaseFetched();
    // The record's texts come from the reader's arena, taken back whole
    // when the record is released; a scope of the arena stays open while
    // the record is decoded, filled or released.
    PoolRecordTexts texts(&gField.reader.texts, false);
    jobInfoFieldList list{numFields > 0 ? numFields : 0, fieldIds, queryText};
    jobInfoQueryReply frame{&list, &gField.reader.reply};
    XDR in;
    xdrmem_create(&in, packet, packet != nullptr ? gField.lastHdr.length : 0, XDR_DECODE);
    codecReaderScope_ bound(&gField.reader.codec);
    bool_t ok;
    {
        PoolRecordTexts decoding(&gField.reader.texts, true);
        ok = decodeJobInfoQueryReplyNoted_(&in, &frame, &gField.lastHdr, &gField.note);
    }
    xdr_destroy(&in);
    gField.decodedHdr = gField.lastHdr;
    try {
        gField.decodedKeys.assign(fieldIds, fieldIds + list.numFields);
    } catch (const std::bad_alloc &) {
        gField.decodedKeys.clear();
        gField.note = {};
        freeJobInfoQueryReply(&frame, &gField.lastHdr);
        releaseFetched();
        closeQueryConn();
        zjqerrno = ZJQE_NO_MEM;
        return failed();
    }
    gField.reader.decoded = true;
    if (!ok) {
        releaseFetched();
        closeQueryConn();
        zjqerrno = ZJQE_XDR;
        return failed();
    }
    if (!fillRecord(list, cell))
        return failed();
    if (more != nullptr)
        *more = remaining;
    return &gField.reader.rec;
}

}  // namespace

jobInfoRec *zjq_fetchjobinfo_ext(int *more, int numFields, int *fieldIds, char *queryText,
                                 jobInfoHeadGrpReply *cell) {
    if (more != nullptr)
        *more = 0;
    // A failed fetch leaves the record empty; a fetched one is filled whole.
    auto failed = [] {
        std::memset(&gField.reader.rec, 0, sizeof gField.reader.rec);
        return nullptr;
    };
    if (numFields > 0 && fieldIds == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return failed();
    }

    // The packet stays in the connection's storage until the next read.
    char *packet = nullptr;
    const int remaining = readFieldPacket_(&packet, &gField.lastHdr);
    return fetchFieldPacket_(remaining, packet, gField.lastHdr, more, numFields, fieldIds,
                             queryText, cell);
}

jobInfoRec *fetchJobInfoExt(int *more, int numFields, int *fieldIds, char *queryText) {
    return zjq_fetchjobinfo_ext(more, numFields, fieldIds, queryText, nullptr);
}

jobInfoHeadGrpReply *queryJobInfoFields(int numFields, int *fieldIds, char *queryText) {
    jobInfoQueryReq req{};
    initJobInfoQueryReq(&req);
    req.numFields = numFields;
    req.fields = fieldIds;
    req.queryText = queryText;
    return zjq_queryjobinfo_ext(&req, nullptr);
}

int queryJobInfoCount(int numFields, int *fieldIds, char *queryText) {
    jobInfoHeadGrpReply *cell = queryJobInfoFields(numFields, fieldIds, queryText);
    if (cell == nullptr || cell->head == nullptr || zjqerrno == ZJQE_NO_JOB)
        return -1;
    const int count = cell->head->numJobs;
    // The tables point into the head that goes now.
    freeStrRefTabs();
    freeMsgTabs();
    releaseCell();
    return count;
}

int queryJobInfoExtCount(jobInfoQueryReq *req, const char *clusterName) {
    jobInfoHeadGrpReply *cell = zjq_queryjobinfo_ext(req, clusterName);
    if (cell == nullptr || cell->head == nullptr || zjqerrno == ZJQE_NO_JOB)
        return -1;
    return cell->head->numJobs;
}
