// Requests to the master batch daemon: busy replies and their back-off,
// the ZJQ_NTRIES budget, connection-level retries with their notices, the
// port choice, kept connections, submissions waiting again on their
// connection, the job broker and proxies.
#include "batchlib/transport/master_call.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "baselib/cluster/hxd_request.h"
#include "baselib/cluster/record_xdr.h"
#include "batchlib/transport/errors.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/qhb_test_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

constexpr const char *QUERY_MAX = "Batch system concurrent query limit exceeded ... ";

class MasterCallTest : public QhbTest {
  protected:
    // The load-information daemon answers load queries with these hosts.
    void knownHosts(std::vector<std::string> names) {
        hxd->setHandler(HXD_LOAD_REQ, [names](const fakes::HxdSeen &, std::string &body) {
            std::vector<hostLoadEnt> ents(names.size());
            std::vector<int> status(names.size() * 2, 0);
            for (std::size_t i = 0; i < names.size(); ++i) {
                std::snprintf(ents[i].hostName, sizeof ents[i].hostName, "%s", names[i].c_str());
                ents[i].status = &status[i * 2];
                ents[i].li = nullptr;
            }
            hostLoadReply reply{static_cast<int>(names.size()), 0, nullptr, ents.data(), 0, 0};
            ZQVHeader hdr{};
            initZQVHeader(&hdr);
            std::vector<char> buf(4096);
            XDR xdrs;
            xdrmem_create(&xdrs, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
            const bool ok = xdr_hostLoadReply(&xdrs, &reply, &hdr);
            body.assign(buf.data(), ok ? xdr_getpos(&xdrs) : 0);
            xdr_destroy(&xdrs);
            return 1;
        });
    }
};

TEST_F(MasterCallTest, BusyRepliesAreRetriedWithGrowingPauses) {
    // The real pauses: 1 s, then 2 s.
    setRetrySleep_(nullptr);
    // Busy replies with a body: the body is dropped before the next try
    // (the sanitizer build sees a leak otherwise).
    qhb->script(2, {fakes::replyWith(QHB_BUSY_JOB_QUERY, "busy"),
                    fakes::replyWith(QHB_BUSY_JOB_QUERY, "busy"), fakes::replyWith(0, "jobs")});
    ZQVHeader reply{};
    CaptureStderr();
    const auto t0 = Clock::now();
    const int rc = askMaster(2, &reply);
    const double took = std::chrono::duration<double>(Clock::now() - t0).count();
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(rc, 4);
    EXPECT_EQ(reply.opcode, 0);
    EXPECT_EQ(err, std::string(QUERY_MAX) + "retrying in 1 second(s).\n" + QUERY_MAX +
                       "retrying in 2 second(s).\n");
    EXPECT_GE(took, 3.0);
    EXPECT_EQ(qhb->count(2), 3);
}

TEST_F(MasterCallTest, BusyBudgetOfZjqNtries) {
    struct Case {
        const char *ntries;  // null: unset
        int busyReplies;     // busy replies before the answer (-1: always busy)
        int requests;
        int rc;
        int code;
        std::vector<int> pauses;
    };
    const Case cases[] = {
        {"3", -1, 3, 0, QHB_BUSY_JOB_QUERY, {1, 2}},
        {"1", -1, 1, 0, QHB_BUSY_JOB_QUERY, {}},
        {nullptr, 4, 5, 0, 0, {1, 2, 3, 4}},
        // A count that could never be used up means no limit.
        {"0", 3, 4, 0, 0, {1, 2, 3}},
        {"-2", 2, 3, 0, 0, {1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ntries != nullptr ? c.ntries : "unset");
        TearDown();
        SetUp();
        if (c.ntries != nullptr)
            setenv("ZJQ_NTRIES", c.ntries, 1);
        qhb->scriptRepeat(2, fakes::replyWith(QHB_BUSY_JOB_QUERY), c.busyReplies);
        ZQVHeader reply{};
        CaptureStderr();
        EXPECT_EQ(askMaster(2, &reply), c.rc);
        const std::string err = GetCapturedStderr();
        EXPECT_EQ(reply.opcode, c.code);
        EXPECT_EQ(qhb->count(2), c.requests);
        EXPECT_EQ(qhbtest::pauses(), c.pauses);
        if (c.busyReplies < 0) {
            // The budget ran out: the last notice ends with a newline.
            EXPECT_EQ(err.substr(err.size() - std::strlen(QUERY_MAX) - 1),
                      std::string(QUERY_MAX) + "\n");
        }
        unsetenv("ZJQ_NTRIES");
    }
}

TEST_F(MasterCallTest, BusyCodesAndTheirNotices) {
    struct Case {
        int opcode;
        int busyCode;
        const char *retryMsg;  // ZJQ_QHB_QUERY_RETRY_MSG, null unset
        bool atHandshake;      // the busy code answers the handshake
        int requests;
        std::string err;
    };
    const std::string retry1 = "retrying in 1 second(s).\n";
    const Case cases[] = {
        {2, QHB_BUSY_QUERY, nullptr, false, 2, QUERY_MAX + retry1},
        {91, QHB_BUSY_JOB_QUERY, "Please wait", false, 2, "Please wait\n"},
        {5, QHB_BUSY_JOB_QUERY, "", false, 2, ""},
        {2, QHB_BUSY_JOB_QUERY, nullptr, true, 1, QUERY_MAX + retry1},
        // Not retryable: the busy reply is the answer.
        {1, QHB_BUSY_JOB_QUERY, nullptr, false, 1, ""},
        {4, QHB_BUSY_QUERY, nullptr, false, 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.opcode);
        TearDown();
        SetUp();
        setBatch(BT_ZJQ_QHB_QUERY_RETRY_MSG, c.retryMsg);
        if (c.atHandshake)
            qhb->scriptHandshake({c.busyCode});
        else
            qhb->script(c.opcode, {fakes::replyWith(c.busyCode)});
        ZQVHeader reply{};
        CaptureStderr();
        const int rc = askMaster(c.opcode, &reply);
        EXPECT_EQ(GetCapturedStderr(), c.err);
        EXPECT_EQ(qhb->count(c.opcode), c.requests);
        if (c.requests == 1 && !c.atHandshake) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(reply.opcode, c.busyCode);
        } else {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(reply.opcode, 0);
        }
    }
}

TEST_F(MasterCallTest, ConnectionFailuresAreRetriedWithNotices) {
    struct Case {
        const char *name;
        std::vector<int> handshakes;  // the daemon's answers (-1 drop, -2 silent)
        std::string err;
        std::vector<int> pauses;
    };
    const Case cases[] = {
        {"dropped", {-1}, "Cannot connect to ZQV. Please wait ...\n", {}},
        {"silent", {-2}, "ZQV is processing your request. Please wait ...\n", {}},
        {"refused", {65}, "ZQV is down. Please wait ...\n", {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        qhb->scriptHandshake(c.handshakes);
        ZQVHeader reply{};
        CaptureStderr();
        EXPECT_EQ(askMaster(2, &reply), 0);
        EXPECT_EQ(GetCapturedStderr(), c.err);
        EXPECT_EQ(qhb->count(2), 1);
        EXPECT_EQ(qhb->handshakes(), 2);
        EXPECT_EQ(qhbtest::pauses(), c.pauses);
    }
}

TEST_F(MasterCallTest, AttemptsEndAtZjqNtries) {
    setenv("ZJQ_NTRIES", "2", 1);
    setBatch(BT_ZJQ_QHB_PORT, std::to_string(qhbtest::closedPort()).c_str());
    ZQVHeader reply{};
    CaptureStderr();
    const auto t0 = Clock::now();
    EXPECT_EQ(askMaster(2, &reply), -1);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 5.0);
    EXPECT_EQ(GetCapturedStderr(), "ZQV is down. Please wait ...\n");
    EXPECT_EQ(zjqerrno, ZJQE_CONN_REFUSED);
    EXPECT_EQ(qhbtest::pauses(), std::vector<int>{1});
}

TEST_F(MasterCallTest, NoMasterPortFailsWithoutConnecting) {
    // A master port that cannot be had is an error, not a daemon that is
    // down: the call does not retry for ever.
    setBatch(BT_ZJQ_QHB_PORT, "65536");
    ZQVHeader reply{};
    CaptureStderr();
    EXPECT_EQ(askMaster(2, &reply), -1);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(zjqerrno, ZJQE_SERVICE);
    EXPECT_EQ(qhb->connections(), 0);
}

TEST_F(MasterCallTest, FailureAfterTheHandshakeIsNotRetried) {
    struct Case {
        fakes::QhbAction action;
        int qwz;
    };
    const Case cases[] = {{fakes::neverAnswer(), QWZE_TIME_OUT}, {fakes::dropConnection(), -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.qwz);
        TearDown();
        SetUp();
        qhb->script(2, {c.action});
        ZQVHeader reply{};
        CaptureStderr();
        const auto t0 = Clock::now();
        EXPECT_EQ(askMaster(2, &reply), -1);
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 3.0);
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_EQ(zjqerrno, ZJQE_QWZ_LIB);
        if (c.qwz >= 0) {
            EXPECT_EQ(qwzerrno, c.qwz);
        }
        EXPECT_EQ(qhb->count(2), 1);
    }
}

TEST_F(MasterCallTest, UnknownHostRejectionLooksTheMasterUpOnceMore) {
    qhb->scriptHandshake({34, 34});
    ZQVHeader reply{};
    EXPECT_EQ(askMaster(2, &reply), -1);
    EXPECT_EQ(zjqerrno, 34);
    EXPECT_EQ(qhb->handshakes(), 2);
    EXPECT_EQ(hxd->count(HXD_GET_MASTINFO), 2);

    qhb->scriptHandshake({34});
    EXPECT_EQ(askMaster(2, &reply), 0);
    EXPECT_EQ(qhb->count(2), 1);
}

TEST_F(MasterCallTest, PortOfAnOpcode) {
    // The master port is closed; the query port is the daemon's.
    const std::string closed = std::to_string(qhbtest::closedPort());
    const std::string open = std::to_string(qhb->port());
    struct Case {
        int opcode;
        const char *enh;  // ZJQ_QUERY_ENH
        bool reachesQueryPort;
    };
    const Case cases[] = {
        {2, nullptr, true},  {91, nullptr, true}, {226, nullptr, true},
        {5, nullptr, false}, {5, "y", true},      {1, "y", false},
    };
    setenv("ZJQ_NTRIES", "1", 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.opcode);
        resetDaemonPorts_();
        setBatch(BT_ZJQ_QHB_PORT, closed.c_str());
        setBatch(BT_ZJQ_QUERY_PORT, open.c_str());
        setBatch(BT_ZJQ_QUERY_ENH, c.enh);
        ZQVHeader reply{};
        CaptureStderr();
        const int rc = askMaster(c.opcode, &reply);
        GetCapturedStderr();
        EXPECT_EQ(rc, c.reachesQueryPort ? 0 : -1);
    }
}

TEST_F(MasterCallTest, KeptConnectionIsLeftWithTheCaller) {
    qhb->script(2, {fakes::replyWith(QHB_BUSY_JOB_QUERY),
                    fakes::replyPackets({{0, "head", 0}, {0, "job", 0x3}})});
    ZQVHeader reply{};
    int conn = -1;
    CaptureStderr();
    ASSERT_EQ(askMaster(2, &reply, &conn), 4);
    GetCapturedStderr();
    ASSERT_GE(conn, 0);
    char *body = nullptr;
    EXPECT_EQ(readNextPacket(&body, 1, &reply, conn), 0x3);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(std::string(body, reply.length), "job");
    std::free(body);
    closeServerConn(conn);
    // The busy reply's connection was closed before the second request.
    EXPECT_EQ(qhb->connections(), 2);
}

TEST_F(MasterCallTest, LateSubmissionReplyIsAwaitedOnTheSameConnection) {
    // A submission has no handshake; its reply comes after the receive
    // time-out of 1 s.
    qhb->script(1, {fakes::replyWith(0, "jobid", 1500)});
    ZQVHeader reply{};
    CaptureStderr();
    EXPECT_EQ(askMaster(1, &reply), 5);
    EXPECT_EQ(GetCapturedStderr(), "ZQV is processing your request. Please wait ...\n");
    EXPECT_EQ(qhb->count(1), 1);  // not sent twice
    EXPECT_EQ(qhb->connections(), 1);
    EXPECT_EQ(qhb->handshakes(), 0);
}

TEST_F(MasterCallTest, SubmissionHandshakeOnRequest) {
    setBatch(BT_ZJQ_ENABLE_SUB_HANDSHAKE, "Y");
    ZQVHeader reply{};
    EXPECT_EQ(askMaster(1, &reply), 0);
    EXPECT_EQ(qhb->handshakes(), 1);
}

TEST_F(MasterCallTest, JobBroker) {
    fakes::FakeQhb broker;
    ASSERT_TRUE(broker.ok());
    setBatch(BT_ZJQ_QDEALER_PORT, std::to_string(broker.port()).c_str());
    struct Case {
        const char *qdlTries;
        const char *host;
        bool toBroker;
    };
    const Case cases[] = {
        {nullptr, "ZJQ_MASTER", true},
        {nullptr, "localhost", true},
        {"0", nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.qdlTries != nullptr ? c.qdlTries : "unset");
        if (c.qdlTries != nullptr)
            setenv("QDL_NTRIES", c.qdlTries, 1);
        setBatch(BT_ZJQ_QDEALER_HOST, c.host);
        const int brokerBefore = broker.count(2);
        const int masterBefore = qhb->count(2);
        ZQVHeader reply{};
        EXPECT_EQ(askMaster(2, &reply), 0);
        EXPECT_EQ(broker.count(2) - brokerBefore, c.toBroker ? 1 : 0);
        EXPECT_EQ(qhb->count(2) - masterBefore, c.toBroker ? 0 : 1);
        unsetenv("QDL_NTRIES");
    }
}

// A request whose header cannot be read goes nowhere, to the master or to
// the job broker: the call fails and names the header decoder.
TEST_F(MasterCallTest, RequestWithoutAReadableHeaderIsNotSent) {
    fakes::FakeQhb broker;
    ASSERT_TRUE(broker.ok());
    for (const char *brokerPort : {static_cast<const char *>(nullptr), "broker"}) {
        SCOPED_TRACE(brokerPort != nullptr ? "through the broker" : "to the master");
        setBatch(BT_ZJQ_QDEALER_PORT,
                 brokerPort != nullptr ? std::to_string(broker.port()).c_str() : nullptr);
        setBatch(BT_ZJQ_QDEALER_HOST, "localhost");
        char shortReq[3] = {0, 0, 0};
        char *body = nullptr;
        ZQVHeader reply{};
        LogCapture log;
        EXPECT_EQ(
            callmaster(nullptr, shortReq, sizeof shortReq, &body, &reply, nullptr, 0, nullptr), -1);
        EXPECT_EQ(body, nullptr);
        EXPECT_TRUE(LogCapture::saw(brokerPort != nullptr ? "callqdl: xdr_ZQVHeader() failed."
                                                          : "callqhb: xdr_ZQVHeader() failed."));
    }
    EXPECT_EQ(qhb->connections(), 0);
    EXPECT_EQ(broker.connections(), 0);
}

TEST_F(MasterCallTest, JobBrokerWithoutMasterIsAskedAgain) {
    fakes::FakeQhb broker;
    ASSERT_TRUE(broker.ok());
    setBatch(BT_ZJQ_QDEALER_PORT, std::to_string(broker.port()).c_str());
    broker.script(2, {fakes::replyWith(381), fakes::replyWith(0, "ok")});
    ZQVHeader reply{};
    CaptureStderr();
    EXPECT_EQ(askMaster(2, &reply), 2);
    EXPECT_EQ(GetCapturedStderr(), "qdealer could not reach the qhubd ... still trying\n");
    EXPECT_EQ(broker.count(2), 2);
    EXPECT_EQ(qhbtest::pauses(), std::vector<int>{1});

    // The last try's answer is returned as it is.
    setenv("QDL_NTRIES", "1", 1);
    broker.script(2, {fakes::replyWith(381)});
    EXPECT_EQ(askMaster(2, &reply), -1);
}

// A broker that cannot be reached is tried again with the notice of its
// failure (a pause only after a refusal); another error ends the call, and
// the last try prints nothing.  The master is never asked.
TEST_F(MasterCallTest, JobBrokerConnectionFailuresAndTheirNotices) {
    struct Case {
        const char *name;
        std::vector<int> handshakes;  // the broker's answers (-1 drop)
        int rc;
        std::string err;
        std::vector<int> pauses;
    };
    const Case cases[] = {
        {"dropped", {-1}, 0, "Cannot connect to qdealer. Please wait ...\n", {}},
        {"refused", {65}, 0, "qdealer is down. Please wait ...\n", {1}},
        {"connect timed out", {64}, 0, "Cannot connect to qdealer. Please wait ...\n", {}},
        {"other error", {60}, -1, "", {}},
        {"refused at the last try", {65, 65}, -1, "qdealer is down. Please wait ...\n", {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        fakes::FakeQhb broker;
        ASSERT_TRUE(broker.ok());
        setBatch(BT_ZJQ_QDEALER_PORT, std::to_string(broker.port()).c_str());
        setBatch(BT_ZJQ_QDEALER_HOST, "localhost");
        setenv("QDL_NTRIES", "2", 1);
        broker.scriptHandshake(c.handshakes);
        ZQVHeader reply{};
        CaptureStderr();
        EXPECT_EQ(askMaster(2, &reply), c.rc);
        EXPECT_EQ(GetCapturedStderr(), c.err);
        EXPECT_EQ(broker.count(2), c.rc == 0 ? 1 : 0);
        EXPECT_EQ(qhb->count(2), 0);
        EXPECT_EQ(qhbtest::pauses(), c.pauses);
        unsetenv("QDL_NTRIES");
    }
}
TEST_F(MasterCallTest, ProxiesThatCannotReachTheMasterAreRotatedThenTheMasterIsAsked) {
    // Both proxies (two names of this host) answer that the master timed
    // out on them; the master itself answers.
    fakes::FakeQhb proxy;
    ASSERT_TRUE(proxy.ok());
    knownHosts({"localhost", "127.0.0.1"});
    setBatch(BT_ZQV_PROXY_HOSTS, "localhost 127.0.0.1 nowhere");
    setBatch(BT_ZQV_PROXY_PORT, std::to_string(proxy.port()).c_str());
    proxy.scriptRepeat(2, fakes::replyWith(ZJQE_CONN_TIMEOUT), -1);
    qhb->script(2, {fakes::replyWith(0, "from master")});
    ZQVHeader reply{};
    CaptureStderr();
    EXPECT_EQ(askMaster(2, &reply), 11);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(proxy.count(2), 2);
    EXPECT_EQ(qhb->count(2), 1);
    EXPECT_EQ(reply.opcode, 0);
}

TEST_F(MasterCallTest, ProxyAnswersAndProxyOnlyForRetryableOpcodes) {
    fakes::FakeQhb proxy;
    ASSERT_TRUE(proxy.ok());
    knownHosts({"localhost"});
    setBatch(BT_ZQV_PROXY_HOSTS, "localhost");
    setBatch(BT_ZQV_PROXY_PORT, std::to_string(proxy.port()).c_str());
    // A proxy that reports the master slow is given a new attempt.
    proxy.script(2, {fakes::replyWith(ZJQE_MSG_TIMEOUT), fakes::replyWith(0, "ok")});
    ZQVHeader reply{};
    EXPECT_EQ(askMaster(2, &reply), 2);
    EXPECT_EQ(proxy.count(2), 2);
    EXPECT_EQ(qhb->count(2), 0);
    // A submission goes to the master.
    EXPECT_EQ(askMaster(1, &reply), 0);
    EXPECT_EQ(proxy.count(1), 0);
    EXPECT_EQ(qhb->count(1), 1);
}

TEST_F(MasterCallTest, ProxyThatLostTheMasterOrCannotBeReached) {
    // A proxy that answers it lost the master gets the down notice, a pause
    // and a new attempt; a proxy that cannot be reached at all is dropped
    // without a notice and the master is asked in the same attempt.
    struct Case {
        const char *name;
        bool proxyListens;
        std::string err;
        std::vector<int> pauses;
        int proxyCount;
        int masterCount;
        int rc;  // the length of the body that answered
    };
    const Case cases[] = {
        {"master lost", true, "ZQV is down. Please wait ...\n", {1}, 2, 0, 2},
        {"proxy unreachable", false, "", {}, 0, 1, 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        fakes::FakeQhb proxy;
        ASSERT_TRUE(proxy.ok());
        knownHosts({"localhost"});
        setBatch(BT_ZQV_PROXY_HOSTS, "localhost");
        const int proxyPort = c.proxyListens ? proxy.port() : qhbtest::closedPort();
        setBatch(BT_ZQV_PROXY_PORT, std::to_string(proxyPort).c_str());
        proxy.script(2, {fakes::replyWith(ZJQE_NOT_CONNECTED), fakes::replyWith(0, "ok")});
        qhb->script(2, {fakes::replyWith(0, "from master")});
        ZQVHeader reply{};
        CaptureStderr();
        EXPECT_EQ(askMaster(2, &reply), c.rc);
        EXPECT_EQ(GetCapturedStderr(), c.err);
        EXPECT_EQ(qhbtest::pauses(), c.pauses);
        EXPECT_EQ(proxy.count(2), c.proxyCount);
        EXPECT_EQ(qhb->count(2), c.masterCount);
        EXPECT_EQ(reply.opcode, 0);
    }
}

TEST_F(MasterCallTest, UnknownClusterFails) {
    fakes::HxdRule refuse;
    refuse.replyCode = 16;
    hxd->setRule(HXD_CLUSTER_INFO, refuse);
    std::vector<char> req = qhbtest::encodeRequest(2);
    char *body = nullptr;
    ZQVHeader reply{};
    EXPECT_EQ(callmaster("elsewhere", req.data(), static_cast<int>(req.size()), &body, &reply,
                         nullptr, 0, nullptr),
              -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_CLUSTER);
    EXPECT_EQ(qhb->connections(), 0);
}

}  // namespace
