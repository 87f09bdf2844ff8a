// Every query call of the batch library against a master that stops
// answering and holds the connection open: before its reply (after the
// handshake), after a reply's header, half-way through its body, or between
// the packets of a listing; and the event search service's reply reader
// against a service that does the same.  Each call ends after waiting the
// receive time-out once (the batch one when set, else the base one) with the
// time-out error of the base library under its own error 53, and a query
// leaves no connection behind that a later read would wait on again.  The
// receive deadlines run on a standing clock, so the waits end at once and
// the time a call waited is the time-outs that fired.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "baselib/comm/channel.h"
#include "baselib/xdr/auth_xdr.h"
#include "batchlib/client/batch_param_query.h"
#include "batchlib/client/extsched_file_req.h"
#include "batchlib/client/field_query.h"
#include "batchlib/client/group_info_query.h"
#include "batchlib/client/host_attr.h"
#include "batchlib/client/host_info_query.h"
#include "batchlib/client/job_query.h"
#include "batchlib/client/job_query_req.h"
#include "batchlib/client/job_summary.h"
#include "batchlib/codec/batch_structs_xdr.h"
#include "batchlib/codec/host_attr_free.h"
#include "batchlib/events/event_service.h"
#include "batchlib/liveconf/live_requests.h"
#include "batchlib/liveconf/live_vocab.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/rsv_records.h"
#include "batchlib/rsv/rsv_requests.h"
#include "batchlib/submit/submit_send.h"
#include "tests/batchlib/submit/submit_wire_fixture.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/fake_jobs_ext.h"
#include "tests/fakes/fake_params.h"
#include "tests/fakes/listing_fixture.h"
#include "tests/fakes/loopback_server.h"
#include "tests/fakes/qhb_test_fixture.h"
#include "tests/fakes/still_clock.h"

namespace stalled_master {
namespace {

// Where the answer stops: before it (no byte after the handshake; between
// two packets of a listing), right after a packet's header, or half-way
// through its body.
enum Stall { Before, AfterHeader, InsideBody, kStalls };

const char *const kStallNames[kStalls] = {"Before", "AfterHeader", "InsideBody"};

// How the receive time-out is set: the batch library's unset (0) and the
// base one 2 seconds, or the batch one 3 seconds and the base one unset (20).
enum class Setting { BaseOnly, BatchOnly };

int timeoutSec(Setting s) {
    return s == Setting::BaseOnly ? 2 : 3;
}

class StalledMaster;

// The result expected at each stall (null: the stall is not tried).
struct Results {
    const char *at[kStalls];
};

// The failure result of a call that returns a pointer, at every stall.
constexpr Results kNull{{"null", "null", "null"}};

// One call.  call() makes it up to the receive that meets the stall and
// tells its result as a text; again() (may be null) is a later read of the
// same query, which must not wait.  results[s] is the result expected at
// stall s.
struct Row {
    const char *name;
    int opcode;                       // the master's request; 0 for the event search service
    int packet;                       // the packet of the answer the stall is in
    void (*serve)(StalledMaster &t);  // the master's answer; null: a reply of 64 bytes
    std::string (*call)(StalledMaster &t);
    std::string (*again)(StalledMaster &t);
    Results results;
    int zjq;  // zjqerrno after the call
    int qwz;  // qwzerrno after the call
};

struct Case {
    const Row *row;
    Stall stall;
    Setting setting;
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.row->name << " " << kStallNames[c.stall]
        << (c.setting == Setting::BaseOnly ? " base" : " batch") << " time-out";
}

class StalledMaster : public QhbTest, public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        QhbTest::SetUp();
        // One try: a submission whose reply does not come is otherwise
        // waited for again without end.
        setenv("ZJQ_NTRIES", "1", 1);
        resetDaemonPorts_();
    }
    void TearDown() override {
        zjq_closejobinfo();
        freeJobQueryReq(&fieldReq);
        std::free(fieldCluster);
        std::free(zjqReplyErrMsg);
        zjqReplyErrMsg = nullptr;
        unsetenv("ZJQ_NTRIES");
        QhbTest::TearDown();
    }

  public:
    using QhbTest::qhb;
    jobInfoQueryReq fieldReq{};
    char *fieldCluster = nullptr;
    jobInfoHeadGrpReply *fieldCell = nullptr;
};

// ---- The answers ----

// Three running jobs: the head and three record packets.
std::vector<fakes::SampleJob> threeJobs() {
    std::vector<fakes::SampleJob> jobs;
    for (int i = 0; i < 3; ++i) {
        fakes::SampleJob j;
        j.jobNumber = 801 + i;
        j.status = JOB_STAT_RUN;
        j.startTime = j.submitTime + 30;
        j.exHosts = {"hostc"};
        jobs.push_back(j);
    }
    return jobs;
}

void serveClassic(StalledMaster &t) {
    fakes::installClassicQuery(*t.qhb, threeJobs());
}

void serveFields(StalledMaster &t) {
    fakes::installFieldQuery(*t.qhb, threeJobs());
}

// ---- The calls ----

std::string pointer(const void *p, const char *what) {
    return p != nullptr ? what : "null";
}

jobQueryReq allJobs() {
    return fakes::allJobsRequest();
}

std::string classicOpen(StalledMaster &) {
    jobQueryReq req = allJobs();
    return pointer(zjq_openjobinfo_req(&req), "a head");
}

std::string classicRead(StalledMaster &) {
    return pointer(zjq_readjobinfo(nullptr), "a record");
}

// The open and the first record whole, then the second record.
std::string classicSecondRecord(StalledMaster &t) {
    if (classicOpen(t) == "null")
        return "open failed";
    if (classicRead(t) == "null")
        return "first record failed";
    return classicRead(t);
}

std::string fieldOpen(StalledMaster &t) {
    std::vector<int> flags(JOB_FIELD_COUNT, 0);
    jobQueryCond cond{};
    if (BuildQueryReq(&t.fieldReq, "all", 0x1, &cond, &t.fieldCluster, flags.data(),
                      JOB_FIELD_COUNT, 0) != 0)
        return "request not built";
    t.fieldCell = zjq_queryjobinfo_ext(&t.fieldReq, nullptr);
    return pointer(t.fieldCell, "a head");
}

std::string fieldFetch(StalledMaster &t) {
    return pointer(zjq_fetchjobinfo_ext(nullptr, t.fieldReq.numFields, t.fieldReq.fields,
                                        t.fieldReq.queryText, t.fieldCell),
                   "a record");
}

std::string fieldSecondRecord(StalledMaster &t) {
    if (fieldOpen(t) == "null")
        return "open failed";
    if (fieldFetch(t) == "null")
        return "first record failed";
    return fieldFetch(t);
}

std::string slotSummary(StalledMaster &) {
    char all[] = "all";
    jobQueryCond cond{};
    cond.user = all;
    jobSlotSummary *sum = zjq_jobsummary(&cond);
    const std::string got = pointer(sum, "a summary");
    std::free(sum);
    return got;
}

std::string scriptOrEnv(int options2) {
    std::int64_t id = 55;
    jobQueryCond cond{};
    cond.numJobIds = 1;
    cond.jobIds = &id;
    cond.options2 = options2;
    jobScriptEnvReply *r = zjq_jobscriptenv(&cond);
    if (r == nullptr)
        return "null";
    const std::string got =
        r->numLines == 0 && r->lines == nullptr && r->script == nullptr ? "empty record" : "a text";
    freeJobScriptEnvReply(r);
    std::free(r);
    return got;
}

std::string jobScript(StalledMaster &) {
    return scriptOrEnv(JOB_SCRIPT_OPT2);
}

std::string jobEnv(StalledMaster &) {
    return scriptOrEnv(JOB_ENV_OPT2);
}

std::string pendSummary(StalledMaster &) {
    jobQueryReq req = allJobs();
    req.options = 0x4;
    return pointer(zjq_jobpendingsummary(&req), "a summary");
}

std::string hostInfo(StalledMaster &) {
    int count = 0;
    return pointer(zjq_hostinfo(nullptr, &count, nullptr, 0), "hosts");
}

std::string hostGroups(StalledMaster &) {
    int count = 0;
    return pointer(zjq_hostgroupinfo(nullptr, &count, 0), "groups");
}

std::string userGroups(StalledMaster &) {
    int count = 0;
    return pointer(zjq_usergroupinfo(nullptr, &count, 0), "groups");
}

std::string hostAttrs(StalledMaster &) {
    attrInfoReq req{};
    req.action = ATTR_ACTION_SHOW;
    attrInfoReply *reply = nullptr;
    const int rc = zjq_hostattrinfo(&req, &reply);
    const bool left = reply != nullptr;
    freeAttrInfoReplyRec_(&reply);
    return std::to_string(rc) + (left ? " and a reply" : "");
}

std::string batchParams(StalledMaster &) {
    return pointer(zjq_getparams(nullptr, nullptr, 0), "parameters");
}

std::string reservations(StalledMaster &) {
    int n = -1;
    rsvInfoEnt *ents = zjq_reservationInfo(nullptr, &n);
    const std::string got = pointer(ents, "entries") + " count " + std::to_string(n);
    freeRsvInfoEnts(ents, n);
    return got;
}

std::string rsvPolicies(StalledMaster &) {
    int numNames = 0;
    int n = -1;
    rsvPolicyInfoEnt *ents = zjq_rsvPolicyInfo(&numNames, nullptr, &n, 0x1);
    const std::string got = pointer(ents, "entries");
    for (int i = 0; ents != nullptr && i < n; ++i) freeRsvPolicyInfoEnt(&ents[i]);
    std::free(ents);
    return got;
}

std::string guarPools(StalledMaster &) {
    guarPoolInfoReq req{};
    guarPoolEnt *pools = nullptr;
    int n = -1;
    const int rc = zjq_guaranteedResourcePoolInfo(&req, &pools, &n);
    const bool left = pools != nullptr;
    freeGuarPoolEntArray(pools, n);
    return std::to_string(rc) + (left ? " and pools" : "");
}

std::string jobFile(StalledMaster &) {
    char name[] = "out.txt";
    jobFileReq req{1234, name, 3, 10, 5};
    return std::to_string(zjq_jobfilereq(&req));
}

std::string extschInfo(StalledMaster &) {
    char id[] = "1234[5]";
    char *sel[] = {id};
    jobExtschInfoReq req{1, sel};
    jobExtschInfoReply reply{};
    const int rc = zjq_jobextschinfo(&req, &reply);
    const bool left = reply.count != 0 || reply.records != nullptr;
    freeJobExtschInfoReply(&reply);
    return std::to_string(rc) + (left ? " and records" : "");
}

std::string submission(StalledMaster &) {
    WireFixture wire{{3}};
    char own[] = "own";
    wire.wire.extsched = own;
    zqvAuth auth{};
    std::strcpy(auth.username, "ann");
    submitJobReply reply{};
    const std::int64_t rc = send_batch(&wire.wire, nullptr, &reply, &auth);
    std::free(reply.errorText);
    return std::to_string(rc);
}

std::string liveChange(StalledMaster &) {
    std::string identity = "ug1", keys, comments;
    liveConfReq req{};
    req.actions = LIC_ACT_DELETE2;
    req.object_type = LIC_OBJ_USERGROUP;
    req.identity = identity.data();
    req.key_value = keys.data();
    req.comments = comments.data();
    req.seqNumber = 1;
    char *text = nullptr;
    const int rc = zjq_sendLiveConfReq(&req, &text);
    std::free(text);
    return std::to_string(rc);
}

// The event search service: a connection on which the service has sent the
// bytes of the stall point and then holds silent.
std::string eventService(StalledMaster &t) {
    const char head[] = "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n";
    const std::string sent[kStalls] = {"", head, std::string(head) + "partial"};
    std::uint16_t port = 0;
    const int listener = fakes::listenLoopback(1, &port);
    if (listener < 0)
        return "no service";
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    const int connected = ::connect(client, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    const int service = connected == 0 ? ::accept(listener, nullptr, nullptr) : -1;
    ::close(listener);
    const std::string &bytes = sent[t.GetParam().stall];
    if (service < 0 || chanTableInit_() != 0 ||
        ::send(service, bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(bytes.size())) {
        ::close(client);
        ::close(service);
        return "no service";
    }
    const int chfd = chanAdoptStream_(client, CHAN_OPT_NOQUEUE);
    std::string got = "no channel";
    if (chfd >= 0) {
        const fakes::HeldSilent held(service);
        int capacity = 0;
        char *block = readBlockFromVTG(chfd, &capacity);
        got = block != nullptr ? "text \"" + std::string(block) + "\"" : "null";
        std::free(block);
        chanClose_(chfd);
    } else {
        ::close(client);
    }
    ::close(service);
    return got;
}

const Row kRows[] = {
    // The classic listing, also read by the long display: the open, and a
    // record read after the first one came whole.
    {"ClassicOpen", fakes::QHB_JOB_QUERY, 0, serveClassic, classicOpen, classicRead, kNull,
     ZJQE_QWZ_LIB, QWZE_TIME_OUT},
    {"ClassicRead", fakes::QHB_JOB_QUERY, 2, serveClassic, classicSecondRecord, classicRead, kNull,
     ZJQE_QWZ_LIB, QWZE_TIME_OUT},
    {"FieldQuery", fakes::QHB_FIELD_QUERY, 0, serveFields, fieldOpen, fieldFetch, kNull,
     ZJQE_QWZ_LIB, QWZE_TIME_OUT},
    {"FieldFetch", fakes::QHB_FIELD_QUERY, 2, serveFields, fieldSecondRecord, fieldFetch, kNull,
     ZJQE_QWZ_LIB, QWZE_TIME_OUT},
    {"SlotSummary", QHB_JOB_SLOT_SUMMARY, 0, nullptr, slotSummary, nullptr, kNull, ZJQE_QWZ_LIB,
     QWZE_TIME_OUT},
    {"PendSummary", QHB_JOB_PEND_SUMMARY, 0, nullptr, pendSummary, nullptr, kNull, ZJQE_QWZ_LIB,
     QWZE_TIME_OUT},
    {"JobScript", QHB_JOB_SCRIPT, 0, nullptr, jobScript, nullptr,
     Results{{"empty record", "empty record", "empty record"}}, ZJQE_QWZ_LIB, QWZE_TIME_OUT},
    {"JobEnv", QHB_JOB_ENV, 0, nullptr, jobEnv, nullptr,
     Results{{"empty record", "empty record", "empty record"}}, ZJQE_QWZ_LIB, QWZE_TIME_OUT},
    // The host query (5) and the group query of either kind (7).
    {"HostInfo", 5, 0, nullptr, hostInfo, nullptr, kNull, ZJQE_QWZ_LIB, QWZE_TIME_OUT},
    {"HostGroups", 7, 0, nullptr, hostGroups, nullptr, kNull, ZJQE_QWZ_LIB, QWZE_TIME_OUT},
    {"UserGroups", 7, 0, nullptr, userGroups, nullptr, kNull, ZJQE_QWZ_LIB, QWZE_TIME_OUT},
    {"HostAttrs", fakes::QHB_HOST_ATTR_INFO, 0, nullptr, hostAttrs, nullptr,
     Results{{"-1", "-1", "-1"}}, ZJQE_QWZ_LIB, QWZE_TIME_OUT},
    {"BatchParams", fakes::QHB_BATCH_PARAMS, 0, nullptr, batchParams, nullptr, kNull, ZJQE_QWZ_LIB,
     QWZE_TIME_OUT},
    {"Reservations", RSV_REQ_INFO, 0, nullptr, reservations, nullptr,
     Results{{"null count 0", "null count 0", "null count 0"}}, ZJQE_QWZ_LIB, QWZE_TIME_OUT},
    {"RsvPolicies", RSV_REQ_POLICY_INFO, 0, nullptr, rsvPolicies, nullptr, kNull, ZJQE_QWZ_LIB,
     QWZE_TIME_OUT},
    {"GuarPools", RSV_REQ_GUAR_POOL_INFO, 0, nullptr, guarPools, nullptr,
     Results{{"-1", "-1", "-1"}}, ZJQE_QWZ_LIB, QWZE_TIME_OUT},
    {"JobFile", ZJQ_JOB_FILE_REQ, 0, nullptr, jobFile, nullptr, Results{{"-1", "-1", "-1"}},
     ZJQE_QWZ_LIB, QWZE_TIME_OUT},
    {"ExtschInfo", ZJQ_EXTSCH_INFO_REQ, 0, nullptr, extschInfo, nullptr,
     Results{{"-4", "-4", "-4"}}, ZJQE_QWZ_LIB, QWZE_TIME_OUT},
    // A submission has no handshake: the stall is the only wait.
    {"Submission", QHB_SUBMIT_JOB, 0, nullptr, submission, nullptr, Results{{"-1", "-1", "-1"}},
     ZJQE_QWZ_LIB, QWZE_TIME_OUT},
    {"LiveChange", LIC_REQ_LIVE_CONF, 0, nullptr, liveChange, nullptr, Results{{"-1", "-1", "-1"}},
     ZJQE_QWZ_LIB, QWZE_TIME_OUT},
    // The service reader sets no error number: a reply that stops before its
    // announced length is refused, in the head or in the body.
    {"EventService", 0, 0, nullptr, eventService, nullptr, Results{{"null", "null", "null"}}, 0, 0},
};

// Makes the master's answer to the row's request stop at the stall.
void stallAnswers(StalledMaster &t, const Row &row, Stall stall) {
    if (row.serve != nullptr)
        row.serve(t);
    else if (stall != Before)
        t.qhb->script(row.opcode, {fakes::replyWith(0, std::string(64, 'Z'))});
    if (stall == Before && row.packet == 0) {
        t.qhb->script(row.opcode, {fakes::neverAnswer()});
        return;
    }
    const fakes::QhbCut::Kind kinds[kStalls] = {
        fakes::QhbCut::BeforePacket, fakes::QhbCut::AfterHeader, fakes::QhbCut::InsideBody};
    t.qhb->cutAnswers(row.opcode, fakes::QhbCut{kinds[stall], row.packet, /*stall=*/true,
                                                /*afterAnswers=*/0});
}

TEST_P(StalledMaster, EndsAfterOneTimeOutWithTheTimeOutError) {
    const Case &c = GetParam();
    const Row &row = *c.row;
    if (row.opcode != 0)
        stallAnswers(*this, row, c.stall);
    const int t = timeoutSec(c.setting);
    if (c.setting == Setting::BaseOnly) {
        recvTimeout = 0;
        setBase(BP_ZQV_API_RECVTIMEOUT, std::to_string(t).c_str());
    } else {
        recvTimeout = t;
        setBase(BP_ZQV_API_RECVTIMEOUT, nullptr);
    }
    fakes::StillClock still;
    zjqerrno = 0;
    qwzerrno = 0;
    EXPECT_EQ(row.call(*this), row.results.at[c.stall]);
    EXPECT_EQ(zjqerrno, row.zjq);
    EXPECT_EQ(qwzerrno, row.qwz);
    // One wait of the time-out: no second try, nothing unbounded.
    EXPECT_EQ(still.timeouts(), std::vector<int>{t * 1000});
    EXPECT_EQ(jobQueryConn, -1);
    if (row.opcode != 0) {
        EXPECT_EQ(qhb->count(row.opcode), 1);
    }
    if (row.again != nullptr) {
        // The query's connection is gone: a later read ends without a wait.
        EXPECT_EQ(row.again(*this), "null");
        EXPECT_EQ(still.timeouts(), std::vector<int>{t * 1000});
    }
}

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const Row &row : kRows)
        for (int s = 0; s < kStalls; ++s)
            if (row.results.at[s] != nullptr)
                for (Setting setting : {Setting::BaseOnly, Setting::BatchOnly})
                    all.push_back({&row, static_cast<Stall>(s), setting});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Calls, StalledMaster, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.row->name) + "_" +
                                    kStallNames[info.param.stall] +
                                    (info.param.setting == Setting::BaseOnly ? "_BaseTimeOut"
                                                                             : "_BatchTimeOut");
                         });

}  // namespace
}  // namespace stalled_master
