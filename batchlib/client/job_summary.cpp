// The job slot summary, the job script or environment and the pending-reason
// summary: single request/reply exchanges with the master batch daemon.
#include "batchlib/client/job_summary.h"

#include <rpc/xdr.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>

#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/client/job_query.h"
#include "batchlib/client/job_query_req.h"
#include "batchlib/reasons/pend_reason_detail.h"
#include "batchlib/records/id_lists.h"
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

char *zjqReplyErrMsg = nullptr;

namespace {

constexpr int kJobSummaryUserBuf = 512;
constexpr int kNonInteract = 0x40000000;
// Option bits that alone leave the pending summary's option word at its
// default, and the bit kept in either case.
constexpr int kPendDefaultBits = 0x80 | 0x100 | 0x200 | 0x2000 | 0x10000;
constexpr int kPendKeptBit = 0x10000;
constexpr int kPendDefaultOptions = 16;
// Option bits of the slot summary's state selection.
constexpr int kOptPend = 0x4;
constexpr int kOptSusp = 0x8;
constexpr int kOptRun = 0x40;

// Limits of the pending summary's request texts (characters).
constexpr std::size_t kGroupTextMax = 4094;
constexpr std::size_t kDescriptionMax = 4094;
constexpr std::size_t kRsvIdMax = 40;
constexpr std::size_t kAppMax = 60;
constexpr std::size_t kQueueMax = 58;
constexpr std::size_t kJobNameMax = 510;
constexpr std::size_t kUserMax = 511;
constexpr std::size_t kClusterMax = 39;
constexpr unsigned kExtNoGroupFilters = 1003;

constexpr const char kErrorKey[] = "Error Message";
constexpr const char kScriptKeyPrefix[] = "Content of Job Scipt";
constexpr const char kEnvKeyPrefix[] = "Prefix of Env Key";

struct jobSummaryFreeDeleter {
    void operator()(void *p) const { std::free(p); }
};

// The reply keys of the slot counts.
struct slotKeyRow {
    const char *key;
    int jobSlotSummary::*count;
};
const slotKeyRow kSlotKeys[] = {
    {"Slots of run jobs", &jobSlotSummary::run},
    {"Slots of SSUSP jobs", &jobSlotSummary::ssusp},
    {"Slots of USUSP jobs", &jobSlotSummary::ususp},
    {"Slots of UNKNOWN jobs", &jobSlotSummary::unknown},
    {"Slots of PEND jobs", &jobSlotSummary::pend},
    {"Slots of FWDPEND jobs", &jobSlotSummary::fwdpend},
    {"Slots of PROV jobs", &jobSlotSummary::prov},
    {"Slots of PSUSP jobs", &jobSlotSummary::psusp},
};

int jobSlotSummary::*slotCountOf(const char *key) {
    for (const slotKeyRow &row : kSlotKeys) {
        if (std::strcmp(row.key, key) == 0)
            return row.count;
    }
    return nullptr;
}

pendReasonSummary gPendSummary{};

// Replaces the reply error text by a copy of the value.
void setReplyErrMsg(const char *value) {
    std::free(zjqReplyErrMsg);
    zjqReplyErrMsg = value != nullptr ? strdup(value) : nullptr;
}

bool startsWith(const char *text, const char *prefix) {
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool_t jobSummaryJobQueryBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_jobQueryReq(xdrs, static_cast<jobQueryReq *>(body), hdr);
}

void closeConn(int *conn) {
    if (*conn >= 0)
        closeServerConn(*conn);
    *conn = -1;
}

// Sends the selection as pairs with the opcode; the reply pairs land in
// *list.  The connection is closed before it returns.  1 when the master
// answered, -1 on failure (zjqerrno set).
int runPairRequest(const jobQueryCond *cond, int opcode, PKVPs *list) {
    if (int rc = checkJobQueryReq(cond); rc != 0) {
        zjqerrno = rc;
        return -1;
    }
    // The user value and the normalised hosts stand in the record while the
    // pairs are built; the caller's record is left as it was.
    jobQueryCond temp = *cond;
    std::unique_ptr<char, jobSummaryFreeDeleter> user(queryUserName(cond->user));
    char *clusterRaw = nullptr;
    std::unique_ptr<char, jobSummaryFreeDeleter> hosts(
        buildQueryHostText(cond->hosts, &clusterRaw, cond->options));
    std::unique_ptr<char, jobSummaryFreeDeleter> cluster(clusterRaw);
    temp.user = user.get();
    temp.hosts = hosts.get();
    if (allocJobSumRequest(list, JOB_SUM_REQ_PAIRS, &temp) < 0) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    const int rc = zjq_queryjobinfo2(list, cluster.get(), opcode);
    closeConn(&jobQueryConn);
    return rc;
}

char *dupOrNull(const char *text) {
    return text != nullptr ? strdup(text) : nullptr;
}

bool setPair(PKVP *pair, const char *key, const char *value) {
    pair->flags = 0;
    pair->key = strdup(key);
    pair->value = dupOrNull(value);
    pair->extra = nullptr;
    return pair->key != nullptr && (value == nullptr || pair->value != nullptr);
}

bool setNumberPair(PKVP *pair, const char *key, int value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", value);
    return setPair(pair, key, buf);
}

bool setOwnedPair(PKVP *pair, const char *key, char *value, bool wanted) {
    std::unique_ptr<char, jobSummaryFreeDeleter> owned(value);
    if (wanted && value == nullptr)
        return false;
    return setPair(pair, key, value);
}

// ---- Pending summary request ----

// The library's copies of the request texts.
struct pendRequestTexts {
    std::string user, jobName, queue, hosts, app, description, project, jobGroup, serviceClass,
        licenseProject, cluster, rsvId;
};

bool jobSummaryCopyLimited(std::string *dst, const char *src, std::size_t max, int error) {
    const std::size_t len = src != nullptr ? std::strlen(src) : 0;
    if (len > max) {
        zjqerrno = error;
        return false;
    }
    dst->assign(src != nullptr ? src : "", len);
    return true;
}

// Fills copy from req with the open's length checks; the destination
// cluster comes from the host normalisation.  False with zjqerrno set.
bool fillPendRequest(const jobQueryReq *req, jobQueryReq *copy, pendRequestTexts *t) {
    *copy = *req;
    const bool noGroups = findIdValue(req->extValues, kExtNoGroupFilters) != nullptr;
    if (noGroups) {
        t->jobGroup.clear();
        t->project.clear();
        t->licenseProject.clear();
        t->serviceClass.clear();
    } else if (!jobSummaryCopyLimited(&t->jobGroup, req->jobGroup, kGroupTextMax, ZJQE_BAD_ARG) ||
               !jobSummaryCopyLimited(&t->project, req->projectName, kGroupTextMax, ZJQE_BAD_ARG) ||
               !jobSummaryCopyLimited(&t->licenseProject, req->licenseProject, kGroupTextMax,
                                      ZJQE_BAD_ARG) ||
               !jobSummaryCopyLimited(&t->serviceClass, req->serviceClass, kGroupTextMax,
                                      ZJQE_BAD_ARG)) {
        return false;
    }
    if (!jobSummaryCopyLimited(&t->description, req->jobDescription, kDescriptionMax,
                               ZJQE_DESC_TOO_LONG) ||
        !jobSummaryCopyLimited(&t->rsvId, req->rsvId, kRsvIdMax, 322) ||  // bad reservation name
        !jobSummaryCopyLimited(&t->app, req->application, kAppMax,
                               255) ||  // application name too long
        !jobSummaryCopyLimited(&t->queue, req->queue, kQueueMax, ZJQE_BAD_QUEUE))
        return false;

    std::string cluster = req->clusterName != nullptr ? req->clusterName : "";
    if (req->hosts != nullptr && req->hosts[0] != '\0') {
        char *clusterRaw = nullptr;
        char *hostRaw = nullptr;
        int options = req->options;
        normaliseQueryHosts(req->hosts, &clusterRaw, &options, &hostRaw);
        std::unique_ptr<char, jobSummaryFreeDeleter> toCluster(clusterRaw);
        std::unique_ptr<char, jobSummaryFreeDeleter> hostText(hostRaw);
        if (toCluster == nullptr && hostText == nullptr)
            return false;  // zjqerrno holds the normalisation's error
        if (toCluster != nullptr)
            cluster = toCluster.get();
        t->hosts = hostText != nullptr ? hostText.get() : "";
    } else {
        t->hosts.clear();
    }
    if (!jobSummaryCopyLimited(&t->jobName, req->jobName, kJobNameMax, 42))  // bad job name
        return false;
    if (req->userName == nullptr) {
        char buf[kJobSummaryUserBuf] = "";
        // The caller gets the error; the process goes on.
        if (krbImpersonate) {
            if (krb5GetUserFromTicket(buf, sizeof buf) != 0)
                return false;
        } else if (getZQVUser_(buf, sizeof buf) < 0) {
            zjqerrno = ZJQE_QWZ_LIB;
            return false;
        }
        t->user = buf;
    } else if (!jobSummaryCopyLimited(&t->user, req->userName, kUserMax, 16)) {  // unknown user
        return false;
    }
    if (req->jobId < 0) {
        zjqerrno = ZJQE_BAD_ARG;
        return false;
    }
    if (cluster.size() > kClusterMax) {
        zjqerrno = ZJQE_BAD_CLUSTER;
        return false;
    }
    t->cluster = cluster;

    copy->userName = t->user.data();
    copy->jobName = t->jobName.data();
    copy->queue = t->queue.data();
    copy->hosts = t->hosts.data();
    copy->application = t->app.data();
    copy->jobDescription = t->description.data();
    copy->projectName = t->project.data();
    copy->jobGroup = t->jobGroup.data();
    copy->serviceClass = t->serviceClass.data();
    copy->licenseProject = t->licenseProject.data();
    copy->clusterName = t->cluster.data();
    copy->rsvId = t->rsvId.data();
    const int input = req->options;
    copy->options =
        (input & ~kPendDefaultBits) == 0 ? kPendDefaultOptions | (input & kPendKeptBit) : input;
    return true;
}

}  // namespace

// ---- Helpers of the pair requests ----

char *queryUserName(const char *user) {
    if (user != nullptr)
        return std::strcmp(user, "all") == 0 ? nullptr : strdup(user);
    char buf[kJobSummaryUserBuf] = "";
    if (getZQVUser_(buf, sizeof buf) < 0)
        return nullptr;
    return strdup(buf);
}

char *jobIdListToStr(int count, const std::int64_t *jobIds) {
    if (count <= 0 || jobIds == nullptr)
        return nullptr;
    try {
        std::string text;
        char buf[JOBID_STR_LEN];
        for (int i = 0; i < count; i++) {
            if (i > 0)
                text += ",";
            text += jobIdToStrBuf(jobIds[i], buf);
        }
        return strdup(text.c_str());
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

char *joinNames(int count, char *const *names) {
    if (count <= 0 || names == nullptr)
        return nullptr;
    try {
        std::string text;
        for (int i = 0; i < count; i++) {
            if (i > 0)
                text += ",";
            if (names[i] != nullptr)
                text += names[i];
        }
        return strdup(text.c_str());
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

int buildJobSumRequest(PKVPs *list, const jobQueryCond *cond) {
    if (list == nullptr || cond == nullptr || list->entries == nullptr ||
        list->count < JOB_SUM_REQ_PAIRS)
        return -1;
    const std::time_t now = std::time(nullptr);
    char timeBuf[64] = "";
    if (ctime_r(&now, timeBuf) == nullptr)
        timeBuf[0] = '\0';
    std::free(list->text);
    list->text = strdup(timeBuf);
    if (list->text == nullptr)
        return -1;
    const int numIds = cond->jobIds != nullptr ? cond->numJobIds : 0;
    std::unique_ptr<char, jobSummaryFreeDeleter> clusters(
        cond->srcClusterNames != nullptr && numIds > 0 ? joinNames(numIds, cond->srcClusterNames)
                                                       : strdup(""));
    PKVP *p = list->entries;
    bool ok = setNumberPair(&p[0], "jobListNum", cond->numJobIds) &&
              setOwnedPair(&p[1], "jobList", jobIdListToStr(numIds, cond->jobIds), numIds > 0) &&
              setNumberPair(&p[2], "options", cond->options) &&
              setPair(&p[3], "userName", cond->user) && setPair(&p[4], "jobName", cond->jobName) &&
              setPair(&p[5], "queueName", cond->queue) && setPair(&p[6], "hostName", cond->hosts) &&
              setPair(&p[7], "appName", cond->appProfile) &&
              setPair(&p[8], "jobGroupName", cond->jobGroup) &&
              setPair(&p[9], "projectName", cond->project) &&
              setPair(&p[10], "licenseProjectName", cond->licenseProject) &&
              setPair(&p[11], "serviceClassName", cond->serviceClass) &&
              setPair(&p[12], "jobDescription", cond->jobDescription) &&
              setOwnedPair(&p[13], "sourceClusterName", clusters.release(), true) &&
              setNumberPair(&p[14], "options2", cond->options2) &&
              setPair(&p[15], "rusageParam", cond->rusageFilter) &&
              setPair(&p[16], "rsvId", cond->rsvName);
    return ok ? 0 : -1;
}

int allocJobSumRequest(PKVPs *list, int count, const jobQueryCond *cond) {
    if (list == nullptr || count < JOB_SUM_REQ_PAIRS)
        return -1;
    std::memset(list, 0, sizeof *list);
    list->entries = static_cast<PKVP *>(std::calloc(static_cast<std::size_t>(count), sizeof(PKVP)));
    if (list->entries == nullptr)
        return -1;
    list->count = count;
    if (buildJobSumRequest(list, cond) != 0) {
        freePKVPs(list);
        return -1;
    }
    return 0;
}

void decodeJobSlotSummary(const PKVPs *reply, jobSlotSummary *sum) {
    std::memset(sum, 0, sizeof *sum);
    for (int i = 0; reply != nullptr && reply->entries != nullptr && i < reply->count; i++) {
        const PKVP &p = reply->entries[i];
        if (p.key == nullptr)
            continue;
        if (std::strcmp(p.key, kErrorKey) == 0) {
            setReplyErrMsg(p.value);
        } else if (int jobSlotSummary::*count = slotCountOf(p.key); count != nullptr) {
            sum->*count = p.value != nullptr ? std::atoi(p.value) : 0;
        }
    }
}

void adjustJobSlotSummary(const jobQueryCond *cond, jobSlotSummary *sum) {
    if (cond->numJobIds > 0)
        return;
    const int opt = cond->options;
    if ((opt & kOptPend) != 0) {
        if ((opt & kOptSusp) == 0)
            sum->ssusp = sum->ususp = -1;
        if ((opt & kOptRun) == 0)
            sum->run = -1;
    }
    if ((opt & kOptRun) != 0 && (opt & kOptSusp) == 0)
        sum->ssusp = sum->ususp = -1;
    if ((opt & kOptSusp) != 0) {
        if ((opt & kOptRun) == 0)
            sum->run = -1;
        if ((opt & (kOptRun | kOptPend)) == 0)
            sum->unknown = sum->pend = sum->fwdpend = -1;
    }
}

int decodeJobScriptEnv(const PKVPs *reply, jobScriptEnvReply *out) {
    if (reply == nullptr || reply->entries == nullptr || reply->count <= 0)
        return 0;
    // A single pair is the script or a message; a sole environment line
    // still goes the line way, so that a one-variable environment is kept.
    if (reply->count == 1 && !startsWith(reply->entries[0].key, kEnvKeyPrefix)) {
        const PKVP &p = reply->entries[0];
        if (startsWith(p.key, kScriptKeyPrefix)) {
            out->script = dupOrNull(p.value);
            if (p.value != nullptr && out->script == nullptr) {
                zjqerrno = ZJQE_NO_MEM;
                return -1;
            }
        } else if (p.key != nullptr && std::strcmp(p.key, kErrorKey) == 0) {
            setReplyErrMsg(p.value);
        }
        return 0;
    }
    out->lines =
        static_cast<char **>(std::calloc(static_cast<std::size_t>(reply->count), sizeof(char *)));
    if (out->lines == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    out->numLines = reply->count;
    for (int i = 0; i < reply->count; i++) {
        const PKVP &p = reply->entries[i];
        if (startsWith(p.key, kEnvKeyPrefix)) {
            out->lines[i] = dupOrNull(p.value);
            if (p.value != nullptr && out->lines[i] == nullptr) {
                freeJobScriptEnvReply(out);
                zjqerrno = ZJQE_NO_MEM;
                return -1;
            }
        } else if (p.key != nullptr && std::strcmp(p.key, kErrorKey) == 0) {
            setReplyErrMsg(p.value);
        }
    }
    return 0;
}

// ---- The calls ----

jobSlotSummary *zjq_jobsummary(jobQueryCond *cond) {
    zjqerrno = ZJQE_NO_ERROR;
    auto *sum = static_cast<jobSlotSummary *>(std::calloc(1, sizeof(jobSlotSummary)));
    if (sum == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    PKVPs list{};
    if (runPairRequest(cond, QHB_JOB_SLOT_SUMMARY, &list) < 0 ||
        (zjqerrno != ZJQE_NO_ERROR && zjqerrno != ZJQE_NO_MATCH_JOB)) {
        freePKVPs(&list);
        std::free(sum);
        return nullptr;
    }
    decodeJobSlotSummary(&list, sum);
    adjustJobSlotSummary(cond, sum);
    freePKVPs(&list);
    return sum;
}

jobScriptEnvReply *zjq_jobscriptenv(jobQueryCond *cond) {
    zjqerrno = ZJQE_NO_ERROR;
    auto *out = static_cast<jobScriptEnvReply *>(std::calloc(1, sizeof(jobScriptEnvReply)));
    if (out == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    if (cond == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return out;
    }
    int opcode = 0;
    if ((cond->options2 & JOB_SCRIPT_OPT2) != 0)
        opcode = QHB_JOB_SCRIPT;
    else if ((cond->options2 & JOB_ENV_OPT2) != 0)
        opcode = QHB_JOB_ENV;
    if (opcode == 0) {
        // Neither the script nor the environment was asked for.
        zjqerrno = ZJQE_BAD_ARG;
        return out;
    }
    PKVPs list{};
    if (runPairRequest(cond, opcode, &list) >= 0 &&
        (zjqerrno == ZJQE_NO_ERROR || zjqerrno == ZJQE_NO_MATCH_JOB))
        decodeJobScriptEnv(&list, out);
    freePKVPs(&list);
    return out;
}

void freeJobScriptEnvReply(jobScriptEnvReply *reply) {
    if (reply == nullptr)
        return;
    for (int i = 0; reply->lines != nullptr && i < reply->numLines; i++) std::free(reply->lines[i]);
    std::free(reply->lines);
    reply->lines = nullptr;
    reply->numLines = 0;
    std::free(reply->script);
    reply->script = nullptr;
}

pendReasonSummary *zjq_jobpendingsummary(jobQueryReq *req) {
    pendReasonCacheTotal = 0;
    freeStrRefTabs();
    freeMsgTabs();
    if (req == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return nullptr;
    }
    zqvAuth auth{};
    if (authForQuery_(&auth) < 0)
        return nullptr;
    if ((req->options & kNonInteract) != 0)
        setAuthNonInteractBit(&auth);

    jobQueryReq copy{};
    pendRequestTexts texts;
    bool filled;
    try {
        filled = fillPendRequest(req, &copy, &texts);
    } catch (const std::bad_alloc &) {
        zjqerrno = ZJQE_NO_MEM;
        filled = false;
    }
    if (!filled) {
        xdr_freeWith_(xdr_zqvAuth, &auth, nullptr);
        return nullptr;
    }

    const int size = getHdrSize_() + xdrsize_zqvAuth(&auth) + jobQueryReqSize(&copy);
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    hdr.opcode = QHB_JOB_PEND_SUMMARY;
    int reqLen = 0;
    std::unique_ptr<char, jobSummaryFreeDeleter> buf(
        encodeMasterRequest_(&hdr, &copy, jobSummaryJobQueryBody, &auth,
                             static_cast<std::size_t>(size), ZJQE_SYS_CALL, &reqLen));
    if (buf == nullptr)
        return nullptr;

    int conn = -1;
    char *replyRaw = nullptr;
    ZQVHeader reply{};
    reply.opcode = QHB_JOB_PEND_SUMMARY;
    const int replyLen = callmaster(texts.cluster.empty() ? nullptr : texts.cluster.c_str(),
                                    buf.get(), reqLen, &replyRaw, &reply, &conn, 0, nullptr);
    buf.reset();
    std::unique_ptr<char, jobSummaryFreeDeleter> replyBody(replyRaw);
    closeConn(&conn);
    if (replyLen < 0)
        return nullptr;
    zjqerrno = reply.opcode;
    if (zjqerrno != ZJQE_NO_ERROR && zjqerrno != ZJQE_NO_MATCH_JOB)
        return nullptr;
    xdr_freeWith_(xdr_pendReasonSummary, &gPendSummary, &reply);
    std::memset(&gPendSummary, 0, sizeof gPendSummary);
    XDR in;
    xdrmem_create(&in, replyBody.get(), static_cast<unsigned>(replyLen), XDR_DECODE);
    const bool_t ok = xdr_pendReasonSummary(&in, &gPendSummary, &reply);
    xdr_destroy(&in);
    if (!ok) {
        xdr_freeWith_(xdr_pendReasonSummary, &gPendSummary, &reply);
        std::memset(&gPendSummary, 0, sizeof gPendSummary);
        zjqerrno = ZJQE_XDR;
        return nullptr;
    }
    return &gPendSummary;
}

void freePendReasonSummary(pendReasonSummary *summary) {
    if (summary == nullptr || summary == &gPendSummary)
        return;
    xdr_freeWith_(xdr_pendReasonSummary, summary, nullptr);
    std::free(summary);
}
