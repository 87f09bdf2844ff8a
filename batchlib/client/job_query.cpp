// Classic job-information query: the open sends opcode 2 and decodes the
// reply head on a kept connection, each read decodes the next job record
// of that connection into the one library-owned jobInfoRec, the close
// ends the query.
#include "batchlib/client/job_query.h"

#include <rpc/xdr.h>
#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "baselib/conf/pkvps.h"
#include "baselib/runtime/block_pool.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/or_empty.h"
#include "baselib/runtime/profiler.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/client/job_query_req.h"
#include "batchlib/client/job_record_fill.h"
#include "batchlib/client/job_text.h"
#include "batchlib/client/network_req.h"
#include "batchlib/codec/job_host_list_xdr.h"
#include "batchlib/codec/job_record_xdr.h"
#include "batchlib/reasons/pend_reason_detail.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/small_parsers.h"
#include "batchlib/records/str_ref_table.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/errors.h"
#include "batchlib/transport/init.h"
#include "batchlib/transport/lib_switches.h"
#include "batchlib/transport/master_call.h"
#include "batchlib/transport/request_auth.h"
#include "batchlib/transport/server_conn.h"
#include "winlib/identity.h"

int jobQueryLoadThresholds = 0;
int jobQueryPendTimes = 0;

int jobQueryConn = -1;

namespace {

bool_t jobHostListBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_jobHostListReq(xdrs, static_cast<jobHostListReq *>(body), hdr);
}

}  // namespace

namespace {

constexpr int JOB_QUERY_OPCODE = 2;
constexpr int CACHE_BUCKETS = 1000;
// Starting bucket count of the detailed pending-reason table.
constexpr int REASON_INFO_BUCKETS = 1000;

// Option bits of the request.
constexpr int OPT_SEND_MASK = static_cast<int>(0xbffedc7fu);
constexpr int OPT_DEFAULT = 0x10;
constexpr int OPT_KEPT_BITS = 0x10000 | JQ_OPT_NONINTERACT;
constexpr int OPT_ALL_FROM_1000 = 0x1000;

// Flag bits of the open's reply header.
constexpr std::uint32_t HDR_LOAD_THRESHOLDS = 0x1;
constexpr std::uint32_t HDR_PEND_TIMES = 0x2;

// Limits of the texts the open copies (characters).
constexpr std::size_t REQ_GROUP_TEXT_MAX = 4094;
constexpr std::size_t REQ_DESCRIPTION_MAX = 4094;
constexpr std::size_t REQ_RSV_NAME_MAX = 39;
constexpr std::size_t REQ_APP_MAX = 59;
constexpr std::size_t REQ_QUEUE_MAX = 58;
constexpr std::size_t REQ_JOB_NAME_MAX = 510;
constexpr std::size_t REQ_USER_MAX = 511;
constexpr std::size_t REQ_CLUSTER_MAX = 39;

// Timing level of the steps of a read: a library call inside the command's
// own timed read.
constexpr int READ_TIMING_LEVEL = 1;

// ---- Query state ----

// The library's copy of the request; its texts live in these strings.
struct RequestCopy {
    std::string user, jobName, queue, hosts, app, description, project, jobGroup, serviceClass,
        licenseProject, cluster, rsvName;
};

// The pending-reason lists of the query.  A later job of the reply may
// refer to the list of any job before it, so every job that sent a list of
// its own keeps an entry; the lists themselves are few and are kept once
// each: an entry is a job ID and the number of its list.  The entries are
// kept in the order the jobs come, which is the order of their IDs in a
// usual reply: they are then looked up by halving, and an index is built
// only for a reply whose IDs come out of order.
class ReasonListCache {
  public:
    // Makes room for the entries of up to jobs jobs, so that the entries
    // take their pages as they come and are never copied to grow.
    void expect(int jobs) {
        try {
            entries_.reserve(static_cast<std::size_t>(jobs > 0 ? jobs : 0));
        } catch (const std::bad_alloc &) {
            // Grown as the entries come instead.
        }
    }

    // The list of the job, or null.
    const std::int32_t *find(std::int64_t jobId) const {
        const std::uint64_t id = static_cast<std::uint64_t>(jobId);
        if (ordered_) {
            auto at = std::lower_bound(entries_.begin(), entries_.end(), id,
                                       [](const Entry &e, std::uint64_t k) { return e.key() < k; });
            return at != entries_.end() && at->key() == id ? lists_[at->list - 1] : nullptr;
        }
        for (std::size_t i = slotOf(id, index_.size());; i = (i + 1) & (index_.size() - 1)) {
            if (index_[i] == 0)
                return nullptr;
            const Entry &e = entries_[index_[i] - 1];
            if (e.key() == id)
                return lists_[e.list - 1];
        }
    }

    // Keeps codes (count of them) as the job's list and returns the kept
    // array: the count, then the codes.  The job must have no list yet.
    // Throws std::bad_alloc when memory runs out (nothing changes then).
    const std::int32_t *add(std::int64_t jobId, const std::int32_t *codes, int count) {
        const std::uint64_t id = static_cast<std::uint64_t>(jobId);
        // The list's bytes as its key, in storage kept from job to job.
        key_.assign(reinterpret_cast<const char *>(&count), sizeof count);
        key_.append(reinterpret_cast<const char *>(codes),
                    static_cast<std::size_t>(count) * sizeof(std::int32_t));
        // Room first, so that a failure leaves everything as it was.
        const bool inOrder = ordered_ && (entries_.empty() || id > entries_.back().key());
        if (entries_.size() == entries_.capacity())
            entries_.reserve(entries_.size() * 2 + 64);
        if (!inOrder && (ordered_ || (entries_.size() + 1) * 5 > index_.size() * 4))
            rebuildIndex(entries_.size() + 1);
        auto kept = distinct_.find(key_);
        if (kept == distinct_.end()) {
            lists_.reserve(lists_.size() + 1);
            Kept fresh;
            fresh.codes.reserve(static_cast<std::size_t>(count) + 1);
            fresh.codes.push_back(count);
            fresh.codes.insert(fresh.codes.end(), codes, codes + count);
            fresh.number = static_cast<std::uint32_t>(lists_.size()) + 1;
            kept = distinct_.emplace(key_, std::move(fresh)).first;
            lists_.push_back(kept->second.codes.data());
        }
        entries_.push_back(Entry{static_cast<std::uint32_t>(id),
                                 static_cast<std::uint32_t>(id >> 32), kept->second.number});
        if (!inOrder) {
            ordered_ = false;
            place(index_, static_cast<std::uint32_t>(entries_.size()));
        }
        return kept->second.codes.data();
    }

    void clear() {
        std::vector<Entry>().swap(entries_);
        std::vector<std::uint32_t>().swap(index_);
        std::vector<const std::int32_t *>().swap(lists_);
        distinct_.clear();
        ordered_ = true;
    }

  private:
    // One job's entry in 12 bytes: the two halves of its ID and the number
    // of its list.
    struct Entry {
        std::uint32_t low;
        std::uint32_t high;
        std::uint32_t list;
        std::uint64_t key() const { return (std::uint64_t{high} << 32) | low; }
    };
    struct Kept {
        std::vector<std::int32_t> codes;  // never changed once kept
        std::uint32_t number = 0;
    };

    static std::size_t slotOf(std::uint64_t id, std::size_t size) {
        const std::uint64_t h = id * 0x9e3779b97f4a7c15ull;
        return static_cast<std::size_t>(h >> 20) & (size - 1);
    }

    // Puts entry number (1-based) into the index.
    void place(std::vector<std::uint32_t> &index, std::uint32_t number) const {
        std::size_t i = slotOf(entries_[number - 1].key(), index.size());
        while (index[i] != 0) i = (i + 1) & (index.size() - 1);
        index[i] = number;
    }

    // An index of the entries kept so far, with room for wanted of them.
    void rebuildIndex(std::size_t wanted) {
        std::size_t size = 64;
        while (wanted * 5 > size * 4) size *= 2;
        std::vector<std::uint32_t> fresh(size, 0);
        for (std::size_t n = 1; n <= entries_.size(); n++)
            place(fresh, static_cast<std::uint32_t>(n));
        index_.swap(fresh);
    }

    std::vector<Entry> entries_;  // in the order the jobs came
    bool ordered_ = true;         // their IDs have only grown so far
    // Entry numbers (1-based; 0: a free slot) by ID once the IDs came out of
    // order: open addressing, a power of two of them.
    std::vector<std::uint32_t> index_;
    // The key's hash.  A hasher of its own keeps the map from looking
    // through its first twenty keys one by one, as it does with the
    // standard string hash (a reply's distinct lists are about that many);
    // not marked noexcept, so that the map keeps each key's hash and
    // compares the bytes of a key only where the hashes match.
    struct KeyHash {
        std::size_t operator()(const std::string &key) const {
            return std::hash<std::string_view>{}(key);
        }
    };
    // Each distinct list once, keyed by its bytes, and by number.
    std::unordered_map<std::string, Kept, KeyHash> distinct_;
    std::vector<const std::int32_t *> lists_;
    std::string key_;  // the key of the list being added
};

// What the classic query keeps from one open to the next: the library's
// copy of the request, the reply head, the reply caches the records point
// into, and the record of the reads.
struct ClassicQueryState {
    RequestCopy texts;
    jobQueryReq req{};
    jobInfoHead head{};
    jobInfoHeadGrpReply cell{&head, nullptr, 0};
    bool cellDecoded = false;  // the cell holds a decoded head and group list
    ReasonListCache reasons;
    hTab reasonInfoTab{};  // job ID text -> copied pendingReasonInfo
    hTab appTextTab{};     // application name -> shared text
    hTab queueTextTab{};   // queue name -> shared text
    ZQVHeader lastHdr{};   // header of the last record packet
    int lastRemaining = 0;
    WholeRecordBuffers buffers{};
    JobRecordReader reader{};

    ClassicQueryState() { reader.buffers = &buffers; }
};
ClassicQueryState gClassic;

struct jobQueryFreeDeleter {
    void operator()(void *p) const { std::free(p); }
};

bool_t pairsBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_PKVPs(xdrs, static_cast<PKVPs *>(body), hdr);
}

bool_t jobQueryBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_jobQueryReq(xdrs, static_cast<jobQueryReq *>(body), hdr);
}

bool_t jobQueryHeadBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_jobInfoHead(xdrs, static_cast<jobInfoHead *>(body), hdr);
}

bool_t jobQueryHeadGrpBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_jobInfoHeadGrpReply(xdrs, static_cast<jobInfoHeadGrpReply *>(body), hdr);
}

void jobQueryDestroyReasonInfo(void *data) {
    freeReasonInfoCopy(static_cast<pendingReasonInfo *>(data));
}

void releaseTable(hTab *tab) {
    if (h_tabReady_(tab))
        h_releaseTab_(tab);
}

void jobQueryCloseQueryConn() {
    if (jobQueryConn >= 0)
        closeServerConn(jobQueryConn);
    jobQueryConn = -1;
}

// At each open every reply cache of the previous query goes.
void emptyReplyCaches() {
    releaseTable(&gClassic.appTextTab);
    releaseTable(&gClassic.queueTextTab);
    gClassic.reasons.clear();
    if (h_tabReady_(&gClassic.reasonInfoTab))
        h_releaseTabWith_(&gClassic.reasonInfoTab, jobQueryDestroyReasonInfo);
    pendReasonCacheTotal = 0;
    freeMsgTabs();
    freeStrRefTabs();
    h_initTab(&gClassic.appTextTab, CACHE_BUCKETS);
    h_initTab(&gClassic.queueTextTab, CACHE_BUCKETS);
}

// The head and group list of a previous open made with the host-group
// option were allocated by their decoder.
void releaseDecodedCell(ZQVHeader *hdr) {
    if (!gClassic.cellDecoded)
        return;
    xdr_freeWith_(xdr_jobInfoHeadGrpReply, &gClassic.cell, hdr);
    if (gClassic.cell.head != &gClassic.head)
        std::free(gClassic.cell.head);
    std::free(gClassic.cell.groups);
    gClassic.cell = {&gClassic.head, nullptr, 0};
    gClassic.cellDecoded = false;
}

// Copies a text of the request, refusing one longer than max with error.
bool copyLimited(std::string *dst, const char *src, std::size_t max, int error) {
    const char *s = orEmpty(src);
    if (std::strlen(s) > max) {
        zjqerrno = error;
        return false;
    }
    *dst = s;
    return true;
}

// The calling user's name, from the Kerberos ticket when impersonating.
// False with zjqerrno set when it cannot be found: the caller gets the
// error, the process goes on.
bool callingUser(std::string *user) {
    const char *krb = batchParams[BT_ZJQ_KRB_IMPERSONATE].value;
    char name[REQ_USER_MAX + 1] = "";
    if (krb != nullptr && strcasecmp(krb, "y") == 0) {
        if (krb5GetUserFromTicket(name, sizeof name) != 0) {
            if (zjqerrno == ZJQE_NO_ERROR)
                zjqerrno = ZJQE_QWZ_LIB;
            return false;
        }
    } else if (getZQVUser_(name, sizeof name) != 0) {
        zjqerrno = ZJQE_QWZ_LIB;
        return false;
    }
    *user = name;
    return true;
}

// The library's copy of the request.  The
// destination cluster of a host filter naming a cluster goes to *toCluster;
// *expanded tells whether a failure came after the host expansion.
bool copyRequest(const jobQueryReq *req, int *options, std::string *toCluster, bool *expanded) {
    *expanded = false;
    freeIdValueList(&gClassic.req.extValues);
    gClassic.req.extValues = copyIdValueList(req->extValues);
    if (findIdValue(gClassic.req.extValues, JQ_EXT_NO_GROUP_FILTERS) != nullptr) {
        gClassic.texts.jobGroup.clear();
        gClassic.texts.project.clear();
        gClassic.texts.licenseProject.clear();
        gClassic.texts.serviceClass.clear();
    } else if (!copyLimited(&gClassic.texts.jobGroup, req->jobGroup, REQ_GROUP_TEXT_MAX,
                            ZJQE_BAD_ARG) ||
               !copyLimited(&gClassic.texts.project, req->projectName, REQ_GROUP_TEXT_MAX,
                            ZJQE_BAD_ARG) ||
               !copyLimited(&gClassic.texts.licenseProject, req->licenseProject, REQ_GROUP_TEXT_MAX,
                            ZJQE_BAD_ARG) ||
               !copyLimited(&gClassic.texts.serviceClass, req->serviceClass, REQ_GROUP_TEXT_MAX,
                            ZJQE_BAD_ARG)) {
        return false;
    }
    if (!copyLimited(&gClassic.texts.description, req->jobDescription, REQ_DESCRIPTION_MAX,
                     ZJQE_DESC_TOO_LONG) ||
        !copyLimited(&gClassic.texts.rsvName, req->rsvId, REQ_RSV_NAME_MAX, 322) ||
        !copyLimited(&gClassic.texts.app, req->application, REQ_APP_MAX, 255) ||
        !copyLimited(&gClassic.texts.queue, req->queue, REQ_QUEUE_MAX, ZJQE_BAD_QUEUE))
        return false;

    // The host filter.
    gClassic.texts.hosts.clear();
    toCluster->clear();
    if (req->hosts != nullptr && req->hosts[0] != '\0') {
        std::vector<std::string> names;
        if (expandQueryHosts(req->hosts, JQ_MAX_QUERY_HOSTS, &names) != 0)
            return false;
        *expanded = true;
        if (normaliseHostNames(&names, options, toCluster, &gClassic.texts.hosts) != 0)
            return false;
    }
    *expanded = true;

    if (!copyLimited(&gClassic.texts.jobName, req->jobName, REQ_JOB_NAME_MAX, 42))
        return false;
    if (req->userName == nullptr) {
        if (!callingUser(&gClassic.texts.user))
            return false;
    } else {
        gClassic.texts.user = req->userName;
    }
    if (gClassic.texts.user.size() > REQ_USER_MAX) {
        zjqerrno = 16;  // Unknown user
        return false;
    }

    int opts = *options;
    if ((opts & OPT_SEND_MASK) == 0)
        opts = OPT_DEFAULT | (opts & OPT_KEPT_BITS);
    *options = opts;

    if (req->jobId < 0) {
        zjqerrno = ZJQE_BAD_ARG;
        return false;
    }
    if (!copyLimited(&gClassic.texts.cluster, req->clusterName, REQ_CLUSTER_MAX, ZJQE_BAD_CLUSTER))
        return false;

    gClassic.req.options = opts;
    gClassic.req.userName = gClassic.texts.user.data();
    gClassic.req.jobId = req->jobId;
    gClassic.req.jobName = gClassic.texts.jobName.data();
    gClassic.req.queue = gClassic.texts.queue.data();
    gClassic.req.hosts = gClassic.texts.hosts.data();
    gClassic.req.application = gClassic.texts.app.data();
    gClassic.req.jobDescription = gClassic.texts.description.data();
    gClassic.req.projectName = gClassic.texts.project.data();
    gClassic.req.jobGroup = gClassic.texts.jobGroup.data();
    gClassic.req.serviceClass = gClassic.texts.serviceClass.data();
    gClassic.req.licenseProject = gClassic.texts.licenseProject.data();
    gClassic.req.clusterName = gClassic.texts.cluster.data();
    gClassic.req.options2 = req->options2 | JQ_OPT2_ALWAYS;
    gClassic.req.reasonLevel = req->reasonLevel;
    gClassic.req.rsvId = gClassic.texts.rsvName.data();
    return true;
}

// The tables the head's reason lines are looked up in.
bool jobQueryBuildHeadTables(const jobInfoHead *head) {
    // Only jobs that carry detailed reasons take an entry: the table starts
    // small and grows with them rather than with the head's job count.
    h_initTab(&gClassic.reasonInfoTab, head->numJobs > 0 && head->numJobs < REASON_INFO_BUCKETS
                                           ? head->numJobs
                                           : REASON_INFO_BUCKETS);
    if (head->numStrRefTables > 0 && buildStrRefTab(head) != 0)
        return false;
    if (head->numReasonMsgConf > 0 && buildReasonMsgTab(head) != 0)
        return false;
    if (head->numRsrcMsgConf > 0 && buildRsrcMsgTab(head) != 0)
        return false;
    return true;
}

jobInfoHeadGrpReply *openCell(jobQueryReq *req) {
    // A query still open would otherwise leave its connection unreachable.
    jobQueryCloseQueryConn();
    emptyReplyCaches();
    if (req == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return nullptr;
    }
    int options = req->options;

    zqvAuth auth{};
    if (authForQuery_(&auth) < 0)
        return nullptr;
    std::unique_ptr<zqvAuth, void (*)(zqvAuth *)> authGuard(
        &auth, [](zqvAuth *a) { xdr_freeWith_(xdr_zqvAuth, a, nullptr); });
    if ((options & JQ_OPT_NONINTERACT) != 0)
        setAuthNonInteractBit(&auth);
    if ((options & OPT_ALL_FROM_1000) != 0)
        options |= 0x1;

    std::string toCluster;
    bool expanded = false;
    if (!copyRequest(req, &options, &toCluster, &expanded)) {
        // Failures after the host expansion also end an open query.
        if (expanded)
            jobQueryCloseQueryConn();
        return nullptr;
    }

    // Encode.
    const int size = getHdrSize_() + xdrsize_zqvAuth(&auth) + jobQueryReqSize(&gClassic.req);
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    hdr.opcode = JOB_QUERY_OPCODE;
    int reqLen = 0;
    std::unique_ptr<char, jobQueryFreeDeleter> buf(
        encodeMasterRequest_(&hdr, &gClassic.req, jobQueryBody, authGuard.release(),
                             static_cast<std::size_t>(size), ZJQE_SYS_CALL, &reqLen));
    if (buf == nullptr) {
        jobQueryCloseQueryConn();
        return nullptr;
    }

    // Send, keeping the connection for the records.
    char *replyRaw = nullptr;
    ZQVHeader reply{};
    reply.opcode = JOB_QUERY_OPCODE;
    jobQueryConn = -1;
    const int replyLen = callmaster(toCluster.empty() ? nullptr : toCluster.c_str(), buf.get(),
                                    reqLen, &replyRaw, &reply, &jobQueryConn, 0, nullptr);
    buf.reset();
    std::unique_ptr<char, jobQueryFreeDeleter> replyBody(replyRaw);
    if (replyLen < 0) {
        jobQueryCloseQueryConn();
        return nullptr;
    }

    // The reply code and the header's flags.
    if ((reply.reserved1 & HDR_LOAD_THRESHOLDS) != 0)
        jobQueryLoadThresholds = 1;
    if ((reply.reserved1 & HDR_PEND_TIMES) != 0)
        jobQueryPendTimes = 1;
    zjqerrno = reply.opcode;
    if (zjqerrno != ZJQE_NO_ERROR) {
        jobQueryCloseQueryConn();
        return nullptr;
    }

    // The head, its job IDs built in the body's storage.
    releaseDecodedCell(&reply);
    char *body = replyBody.release();
    bool_t ok;
    if ((options & JQ_OPT_HOST_GROUPS) == 0) {
        ok = decodeJobInfoHeadInBody_(&body, static_cast<unsigned>(replyLen), &reply,
                                      jobQueryHeadBody, &gClassic.head);
        gClassic.cell.head = &gClassic.head;
    } else {
        gClassic.cell = {nullptr, nullptr, 0};
        ok = decodeJobInfoHeadInBody_(&body, static_cast<unsigned>(replyLen), &reply,
                                      jobQueryHeadGrpBody, &gClassic.cell);
        gClassic.cellDecoded = true;
        if (!ok)
            releaseDecodedCell(&reply);
    }
    if (!ok || gClassic.cell.head == nullptr) {
        gClassic.cell.head = &gClassic.head;
        zjqerrno = ZJQE_XDR;
        jobQueryCloseQueryConn();
        return nullptr;
    }
    if (gClassic.cellDecoded)
        buildHostGroupTab(&gClassic.cell);

    // The lookup tables of the head.
    if (!jobQueryBuildHeadTables(gClassic.cell.head)) {
        jobQueryCloseQueryConn();
        return nullptr;
    }
    gClassic.reasons.expect(gClassic.cell.head->numJobs);
    gClassic.lastRemaining = gClassic.cell.head->numJobs;
    return &gClassic.cell;
}

// ---- Reading ----

// The cached reason list of the job ID, or a new entry holding the job's
// own codes; the array's first element is its count.  Null when the job has
// neither.  Throws std::bad_alloc when memory runs out.
const std::int32_t *cachedReasons(std::int64_t keyId) {
    if (const std::int32_t *list = gClassic.reasons.find(keyId))
        return list;
    const jobInfoReply &r = gClassic.reader.reply;
    if (r.reasonCodes == nullptr || r.numReasonCodes <= 0)
        return nullptr;
    return gClassic.reasons.add(keyId, r.reasonCodes, r.numReasonCodes);
}

// The pending-reason information of the job: its own, copied into the
// cache under the key, or the cached one of the job it refers to.  A key
// sent twice keeps its first information, which earlier jobs of the reply
// already point to.  False when memory runs out.
bool cachedReasonInfo(const char *key, pendingReasonInfo **out) {
    const jobInfoReply &r = gClassic.reader.reply;
    *out = nullptr;
    hEnt *ent = h_getEnt_(&gClassic.reasonInfoTab, key);
    if (ent != nullptr) {
        if (r.pendingReasonInfo != nullptr)
            logMessage(LOG_WARNING,
                       "%s: pending reason information of <%s> sent again; the first is kept.",
                       "zjq_readjobinfo_cond", key);
        *out = static_cast<pendingReasonInfo *>(ent->data);
        return true;
    }
    if (r.pendingReasonInfo == nullptr)
        return true;
    return keepReasonInfoCopy(&gClassic.reasonInfoTab, key, r.pendingReasonInfo,
                              "zjq_readjobinfo_cond", out);
}

// The shared text of an application or queue: "-" stands for the text
// stored earlier under the name, any other text is stored under it.  Out
// of the read's way: most jobs have no text to share.
[[gnu::noinline]] void storeSharedText(hTab *tab, char **text, const char *name) {
    if (std::strcmp(*text, "-") == 0) {
        hEnt *ent = h_getEnt_(tab, name);
        if (ent == nullptr || ent->data == nullptr)
            return;
        char *copy = poolStrdup(static_cast<const char *>(ent->data));
        if (copy != nullptr) {
            poolFree(*text);
            *text = copy;
        }
        return;
    }
    int isNew = 0;
    hEnt *ent = h_addEnt_(tab, name, &isNew);
    if (ent != nullptr && ent->data != nullptr &&
        std::strcmp(static_cast<char *>(ent->data), *text) == 0)
        return;
    char *copy = strdup(*text);
    if (ent == nullptr || copy == nullptr) {
        std::free(copy);
        return;
    }
    std::free(ent->data);
    ent->data = copy;
}

[[gnu::always_inline]] inline void shareText(hTab *tab, char **text, const char *name) {
    if (*text == nullptr || (*text)[0] == '\0' || name == nullptr || name[0] == '\0')
        return;
    storeSharedText(tab, text, name);
}

// The record from the decoded job: the pending reasons and the application
// and queue texts from the query's caches, every other member by the shared
// fill.  False when memory runs out.
bool fillRecord(jobInfoHeadGrpReply *groups) {
    JobRecordReader &rd = gClassic.reader;
    jobInfoRec &j = rd.rec;
    jobInfoReply &r = rd.reply;
    const int v = gClassic.lastHdr.version;

    j.pendReasons = nullptr;
    j.numPendReasons = 0;
    j.pendingReasonInfo = nullptr;
    if (r.numReasonCodes > 0) {
        const std::int64_t keyId = r.firstJobId > 0 ? r.firstJobId : r.jobId;
        if (const std::int32_t *list = cachedReasons(keyId)) {
            // Library storage the record only reads.
            j.numPendReasons = list[0];
            j.pendReasons = const_cast<std::int32_t *>(list + 1);
        }
        // The key in decimal, as llongToStr writes it.
        char key[JOBID_STR_LEN];
        *std::to_chars(key, key + sizeof key - 1, keyId).ptr = '\0';
        if (v >= 34 && !cachedReasonInfo(key, &j.pendingReasonInfo)) {
            zjqerrno = ZJQE_NO_MEM;
            return false;
        }
    }
    if (v >= 26) {
        shareText(&gClassic.appTextTab, &r.appResReq, rd.submit.app);
        shareText(&gClassic.queueTextTab, &r.queueResReq, rd.submit.queue);
    }
    if (!fillJobRecord(&rd, gClassic.lastHdr, nullptr, groups))
        return false;
    j.appSharedText = r.appResReq;
    j.queueSharedText = r.queueResReq;
    return true;
}

}  // namespace

jobInfoHeadGrpReply *openJobInfoCell(jobQueryReq *req) {
    try {
        return openCell(req);
    } catch (...) {
        zjqerrno = ZJQE_SYS_CALL;
        jobQueryCloseQueryConn();
        return nullptr;
    }
}

jobInfoHead *zjq_openjobinfo_req(jobQueryReq *req) {
    jobInfoHeadGrpReply *cell = openJobInfoCell(req);
    return cell != nullptr ? cell->head : nullptr;
}

jobInfoRec *zjq_readjobinfo_cond(int *more, jobInfoHeadGrpReply *groups) {
    // The next packet.
    // The packet stays in the connection's storage until the next read.
    char *body = nullptr;
    const bool connected = jobQueryConn >= 0;
    // The read's four steps are timed at the library's level.
    static std::uint32_t readSite, createSite, decodeSite, destroySite;
    const int remaining = timedCall(READ_TIMING_LEVEL, &readSite, "readNextPacket", [&] {
        return readNextPacketKept(&body, recvTimeout, &gClassic.lastHdr, jobQueryConn);
    });
    if (remaining < 0) {
        // An end packet closed the channel already.
        if (zjqerrno != ZJQE_EOF && connected)
            closeServerConn(jobQueryConn);
        jobQueryConn = -1;
        // Without a connection the read keeps its "not connected" error.
        if (gClassic.lastRemaining == 0 && connected)
            zjqerrno = ZJQE_EOF;
        return nullptr;
    }
    gClassic.lastRemaining = remaining;

    // The previous job's decoded storage goes.
    attachRecordBuffers(&gClassic.reader);
    releaseDecodedJob(&gClassic.reader, nullptr, &gClassic.lastHdr);

    // Decode.
    XDR xdrs;
    timedCall(READ_TIMING_LEVEL, &createSite, "xdrmem_create",
              [&] { xdrmem_create(&xdrs, body, gClassic.lastHdr.length, XDR_DECODE); });
    gClassic.reader.decoded = true;
    const bool_t ok = timedCall(READ_TIMING_LEVEL, &decodeSite, "xdr_jobInfoReply", [&] {
        // The record's texts come from the reader's arena, taken back
        // whole when the record is released.
        PoolRecordTexts texts(&gClassic.reader.texts, true);
        codecReaderScope_ bound(&gClassic.reader.codec);
        return xdr_jobInfoReply(&xdrs, &gClassic.reader.reply, &gClassic.lastHdr);
    });
    timedCall(READ_TIMING_LEVEL, &destroySite, "xdr_destroy", [&] { xdr_destroy(&xdrs); });
    if (!ok) {
        releaseDecodedJob(&gClassic.reader, nullptr, &gClassic.lastHdr);
        zjqerrno = ZJQE_XDR;
        jobQueryCloseQueryConn();
        return nullptr;
    }

    // Fill the record (its completion may give texts of the arena back).
    bool filled = false;
    PoolRecordTexts texts(&gClassic.reader.texts, false);
    try {
        filled = fillRecord(groups);
    } catch (...) {
        zjqerrno = ZJQE_NO_MEM;
    }
    if (!filled)
        return nullptr;
    if (more != nullptr)
        *more = remaining;
    return &gClassic.reader.rec;
}

jobInfoRec *zjq_readjobinfo(int *more) {
    return zjq_readjobinfo_cond(more, nullptr);
}

void zjq_closejobinfo() {
    if (hostGroupTabActive)
        freeHostGroupTab();
    jobQueryCloseQueryConn();
}

jobInfoHeadGrpReply *openJobInfoBuild(std::int64_t jobId, const char *jobName, const char *user,
                                      const char *queue, const char *hosts, int options,
                                      int reasonLevel) {
    jobQueryReq req{};
    req.options = options;
    req.jobId = jobId;
    req.jobName = const_cast<char *>(jobName);
    req.userName = const_cast<char *>(user);
    req.queue = const_cast<char *>(queue);
    req.hosts = const_cast<char *>(hosts);
    req.reasonLevel = reasonLevel;
    if ((options & JQ_OPT_NONINTERACT) != 0)
        addIdValuePair(&req.extValues, JQ_EXT_NONINTERACT, "noninteract");
    jobInfoHeadGrpReply *cell = openJobInfoCell(&req);
    freeIdValueList(&req.extValues);
    return cell;
}

jobInfoHead *openJobInfoHead(std::int64_t jobId, const char *jobName, const char *user,
                             const char *queue, const char *hosts, int options, int reasonLevel) {
    jobInfoHeadGrpReply *cell = openJobInfoBuild(jobId, jobName, user, queue, hosts,
                                                 options & ~JQ_OPT_HOST_GROUPS, reasonLevel);
    return cell != nullptr ? cell->head : nullptr;
}

jobInfoHead *zjq_openjobinfo(std::int64_t jobId, const char *jobName, const char *user,
                             const char *queue, const char *hosts, int options) {
    return openJobInfoHead(jobId, jobName, user, queue, hosts, options, 0);
}

int openJobInfoCount(std::int64_t jobId, const char *jobName, const char *user, const char *queue,
                     const char *hosts, int options) {
    jobInfoHead *head = zjq_openjobinfo(jobId, jobName, user, queue, hosts, options);
    return head != nullptr ? head->numJobs : -1;
}

jobInfoHeadGrpReply *openJobInfoHeadRef(std::int64_t jobId, const char *jobName, const char *user,
                                        const char *queue, const char *hosts, int options) {
    return openJobInfoBuild(jobId, jobName, user, queue, hosts, options, 0);
}

int zjq_queryjobinfo2(PKVPs *list, const char *clusterName, int opcode) {
    zqvAuth auth{};
    if (authForQuery_(&auth) < 0)
        return -1;
    for (int i = 0; list->entries != nullptr && i < list->count; i++) {
        const PKVP &p = list->entries[i];
        int value = 0;
        if (p.key != nullptr && std::strcmp(p.key, "options") == 0 && p.value != nullptr &&
            std::sscanf(p.value, "%d", &value) == 1 && (value & 0x40000000) != 0)
            setAuthNonInteractBit(&auth);
    }
    const int size = xdrsize_PKVPs(list) + getHdrSize_() + xdrsize_zqvAuth(&auth);
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    hdr.opcode = static_cast<std::int16_t>(opcode);
    int reqLen = 0;
    std::unique_ptr<char, jobQueryFreeDeleter> buf(encodeMasterRequest_(
        &hdr, list, pairsBody, &auth, static_cast<std::size_t>(size), ZJQE_NO_MEM, &reqLen));
    if (buf == nullptr) {
        if (zjqerrno == ZJQE_NO_MEM)
            logMessage(LOG_ERR, "%s: %s() failed, %m.", "zjq_queryjobinfo2", "malloc");
        return -1;
    }
    freePKVPs(list);
    jobQueryConn = -1;

    char *replyRaw = nullptr;
    ZQVHeader reply{};
    reply.opcode = static_cast<std::int16_t>(opcode);
    const int replyLen =
        callmaster(clusterName, buf.get(), reqLen, &replyRaw, &reply, &jobQueryConn, 0, nullptr);
    buf.reset();
    std::unique_ptr<char, jobQueryFreeDeleter> replyBody(replyRaw);
    if (replyLen < 0)
        return -1;
    zjqerrno = reply.opcode;
    if (zjqerrno != ZJQE_NO_ERROR && zjqerrno != ZJQE_NO_MATCH_JOB)
        return 1;
    XDR in;
    xdrmem_create(&in, replyBody.get(), static_cast<unsigned>(replyLen), XDR_DECODE);
    const bool_t ok = xdr_PKVPs(&in, list, &reply);
    xdr_destroy(&in);
    if (!ok) {
        freePKVPs(list);
        zjqerrno = ZJQE_XDR;
        return -1;
    }
    return 1;
}

int sendJobHostList(const jobHostListReq *req) {
    if (req == nullptr || req->numHosts <= 0 || req->hostNames == nullptr || req->jobId < 0 ||
        (req->options != 0 && (req->options & (JOB_HOST_LIST_OPT_1 | JOB_HOST_LIST_OPT_2)) == 0)) {
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    for (int i = 0; req->hostCounts != nullptr && i < req->numHosts; i++)
        if (req->hostCounts[i] < 0) {
            zjqerrno = ZJQE_BAD_ARG;
            return -1;
        }
    jobHostListReq body = *req;
    if (body.options == 0)
        body.options = JOB_HOST_LIST_OPT_1;
    zqvAuth auth{};
    if (authTicketTokens_(&auth, nullptr, nullptr, nullptr) < 0)
        return -1;
    // Each name travels padded to a word after its length word, with room
    // for a "#count" suffix.
    std::size_t size = static_cast<std::size_t>(getHdrSize_()) +
                       static_cast<std::size_t>(xdrsize_zqvAuth(&auth)) + 12;
    for (int i = 0; i < body.numHosts; i++) {
        const char *name = body.hostNames[i];
        size += 4 + 8 + (name != nullptr ? (std::strlen(name) + 4) & ~std::size_t{3} : 0) + 16;
    }
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    hdr.opcode = 37;
    int reqLen = 0;
    std::unique_ptr<char, jobQueryFreeDeleter> buf(
        encodeMasterRequest_(&hdr, &body, jobHostListBody, &auth, size, ZJQE_NO_MEM, &reqLen));
    if (buf == nullptr)
        return -1;
    char *replyRaw = nullptr;
    ZQVHeader reply{};
    reply.opcode = 37;
    const int replyLen =
        callmaster(nullptr, buf.get(), reqLen, &replyRaw, &reply, nullptr, 0, nullptr);
    std::free(replyRaw);
    if (replyLen < 0)
        return -1;
    zjqerrno = reply.opcode;
    return zjqerrno == ZJQE_NO_ERROR ? 0 : -1;
}
