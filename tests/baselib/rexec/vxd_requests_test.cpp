// The client's requests against the test remote-execution daemon: the bytes
// that travel, the replies each request reads or leaves, and what a failure
// does to the connection.
#include "baselib/rexec/vxd_requests.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "baselib/conf/invoke_cmd.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/str_util.h"
#include "baselib/xdr/rusage_xdr.h"
#include "batchlib/codec/job_usage_kv.h"
#include "tests/baselib/rexec/vxd_connection_fixture.h"
#include "tests/baselib/xdr/xdr_test_util.h"
#include "tests/fakes/fake_vxd_requests.h"
#include "tests/fakes/log_capture.h"

namespace {

std::string hexOf(const std::string &bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char b[4];
        std::snprintf(b, sizeof b, out.empty() ? "%02x" : " %02x", c);
        out += b;
    }
    return out;
}

std::string str(const Bytes &b) {
    return std::string(b.begin(), b.end());
}

class VxdRequestTest : public VxdClientTest {
  protected:
    void SetUp() override {
        VxdClientTest::SetUp();
        savedKvp_ = setVxdUsageKVPHook_(xdr_jruKVP);
    }
    void TearDown() override {
        setVxdUsageKVPHook_(savedKvp_);
        setVxdTtyProbe_(nullptr);
        vxdResetTerminal_();
        VxdClientTest::TearDown();
    }

    // The requests of an opcode received so far, after waiting (at most 5 s)
    // until there are n of them.
    std::vector<fakes::VxdSeen> requestsOf(int opcode, std::size_t n = 1) {
        std::vector<fakes::VxdSeen> out;
        for (int i = 0; i < 500; ++i) {
            out.clear();
            for (const fakes::VxdSeen &s : vxd->seen())
                if (s.opcode == opcode)
                    out.push_back(s);
            if (out.size() >= n)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return out;
    }

    // An acknowledged request after the ones under test: everything sent
    // before it has been received once it returns.
    void barrier() { ASSERT_EQ(vxdChdir(vxdTestHost(), "/"), 0) << qwzerrno; }

    bool connected() { return vxdIsConnected(vxdTestHost()) != 0; }

    vxdUsageKVPFunc savedKvp_ = nullptr;
};

// ---- Golden bytes ----

TEST_F(VxdRequestTest, SignalAndValueQueryTravelAsWrittenByHand) {
    const int sock = connectAcked();
    ASSERT_GE(sock, 0);
    ASSERT_EQ(vxdAddTask(5, sock, 0, vxdTestHost(), 0), 0);
    vxd->setReq9Reply(5, 77);

    // Local signal 7 is KILL, portable 9; the id is a task ID (kind 1).
    vxdSetRefCounter_(100);
    ASSERT_EQ(vxdSignalRequest(vxdTestHost(), 42, 7, VXD_OPT_TASK_ID, nullptr), 0) << qwzerrno;
    ASSERT_EQ(vxdReq9Task(5), 77);

    const std::vector<fakes::VxdSeen> sig = requestsOf(6);
    ASSERT_EQ(sig.size(), 1u);
    EXPECT_EQ(hexOf(sig[0].raw),
              "00 06 00 64 22 00 00 00 00 00 00 0c 40 00 00 00 "
              "00 00 00 2a 00 00 00 01 00 00 00 09");
    const std::vector<fakes::VxdSeen> req9 = requestsOf(9);
    ASSERT_EQ(req9.size(), 1u);
    EXPECT_EQ(hexOf(req9[0].raw),
              "00 09 00 65 22 00 00 00 00 00 00 08 40 00 00 00 "
              "00 00 00 05 ff ff ff ff");
}

// ---- Signals ----

TEST_F(VxdRequestTest, SignalArgumentsAreCheckedBeforeSending) {
    ASSERT_GE(connectAcked(), 0);
    struct Case {
        int id, sig, options;
    };
    const Case refused[] = {{1, 20, 1}, {1, 31, 1}, {1, -1, 1}, {1, 15, 0}, {1, 15, 4}};
    for (const Case &c : refused) {
        qwzerrno = 0;
        EXPECT_EQ(vxdSignalRequest(vxdTestHost(), c.id, c.sig, c.options, nullptr), -1) << c.sig;
        EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS) << c.sig;
    }
    const Case refusedByHost[] = {{-1, 15, 1}, {1, 15, 4}, {1, 20, 0}};
    for (const Case &c : refusedByHost) {
        qwzerrno = 0;
        EXPECT_EQ(vxdSignalHost(vxdTestHost(), c.id, c.sig, c.options), -1) << c.id;
        EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS) << c.id;
    }
    EXPECT_EQ(vxdSignalTask(-3, 15), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
    barrier();
    EXPECT_TRUE(requestsOf(6, 0).empty());
    EXPECT_TRUE(connected());

    // Signals 0 and 19 are the ends of the range; options 0 mean a task ID,
    // option 2 the id as given.
    ASSERT_EQ(vxdSignalHost(vxdTestHost(), 3, 0, 0), 0);
    ASSERT_EQ(vxdSignalRequest(vxdTestHost(), 4, 19, VXD_OPT_VERBATIM, nullptr), 0);
    const std::vector<fakes::VxdSeen> sent = requestsOf(6, 2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].body, str(Wire().i(3).i(1).i(0)));
    EXPECT_EQ(sent[1].body, str(Wire().i(4).i(2).i(21)));  // TTOU
}

TEST_F(VxdRequestTest, SignalNeedsAConnectionAndARefusalDropsItUnlessKept) {
    qwzerrno = 0;
    EXPECT_EQ(vxdSignalRequest(vxdTestHost(), 1, 15, 1, nullptr), -1);
    EXPECT_EQ(qwzerrno, QWZE_LOSTCON);
    EXPECT_FALSE(connected());  // no connection was opened for it

    ASSERT_GE(connectAcked(), 0);
    vxd->setAckFor(6, 16);
    EXPECT_EQ(vxdSignalRequest(vxdTestHost(), 1, 15, VXD_OPT_TASK_ID | VXD_OPT_KEEP_CONN, nullptr),
              -1);
    EXPECT_EQ(qwzerrno, QWZE_RES_INVCHILD);
    EXPECT_TRUE(connected());
    EXPECT_EQ(vxdSignalRequest(vxdTestHost(), 1, 15, VXD_OPT_TASK_ID, nullptr), -1);
    EXPECT_FALSE(connected());
}

TEST_F(VxdRequestTest, SignalWaitsForAPendingAcknowledgementWithinItsTimeOut) {
    vxd->holdReplies(0);  // replies travel with their code, 0 for success
    ASSERT_GE(vxdConnect(vxdTestHost(), VXD_CONN_NO_MXVET), 0);
    timeval tmo{0, 100000};
    qwzerrno = 0;
    EXPECT_EQ(vxdSignalRequest(vxdTestHost(), 1, 15, 1, &tmo), -1);
    EXPECT_EQ(qwzerrno, QWZE_TIME_OUT);
    EXPECT_TRUE(requestsOf(6, 0).empty());

    // Once the acknowledgement is in, the same call reads it and signals.
    vxd->releaseHeld();
    tmo = timeval{5, 0};
    EXPECT_EQ(vxdSignalRequest(vxdTestHost(), 1, 15, 1, &tmo), 0) << qwzerrno;
    EXPECT_EQ(requestsOf(6).size(), 1u);
}

TEST_F(VxdRequestTest, SignalTaskAndEveryHost) {
    const int sock = connectAcked();
    ASSERT_GE(sock, 0);
    ASSERT_EQ(vxdAddTask(8, sock, 0, vxdTestHost(), 0), 0);
    // Local 11 is TERM (portable 15), local 2 ALRM (portable 14).
    ASSERT_EQ(vxdSignalTask(8, 11), 0) << qwzerrno;
    ASSERT_EQ(vxdSignalTask(0, 11), 0) << qwzerrno;
    ASSERT_EQ(vxdSignalHost(nullptr, 5, 2, VXD_OPT_VERBATIM), 0) << qwzerrno;
    const std::vector<fakes::VxdSeen> sent = requestsOf(6, 3);
    ASSERT_EQ(sent.size(), 3u);
    const int term = 15;
    EXPECT_EQ(sent[0].body, str(Wire().i(8).i(1).i(term)));
    EXPECT_EQ(sent[1].body, str(Wire().i(0).i(1).i(term)));  // every host: id 0
    EXPECT_EQ(sent[2].body, str(Wire().i(0).i(2).i(14)));
    qwzerrno = 0;
    EXPECT_EQ(vxdSignalTask(99, 15), -1);
    EXPECT_EQ(qwzerrno, QWZE_RES_INVCHILD);
}

// ---- Working directory ----

TEST_F(VxdRequestTest, ChdirSendsOnlyAbsoluteDirectories) {
    ASSERT_GE(connectAcked(), 0);
    const std::string longDir = "/" + std::string(256, 'd');
    const char *relative[] = {"tmp", "", "\\single", "./x", longDir.c_str()};
    for (const char *dir : relative) {
        qwzerrno = 0;
        EXPECT_EQ(vxdChdir(vxdTestHost(), dir), -1) << dir;
        EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS) << dir;
    }
    EXPECT_TRUE(requestsOf(8, 0).empty());

    const char *absolute[] = {"c:\\work", "/tmp", "\\\\server\\share"};
    for (const char *dir : absolute) EXPECT_EQ(vxdChdir(vxdTestHost(), dir), 0) << dir;
    const std::vector<fakes::VxdSeen> sent = requestsOf(8, 3);
    ASSERT_EQ(sent.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sent[i].body, str(Wire().str(absolute[i])));
}

TEST_F(VxdRequestTest, ChdirRefusalsKeepTheConnection) {
    ASSERT_GE(connectAcked(), 0);
    struct Case {
        int reply;
        int rc;
        int err;
    };
    const Case cases[] = {{19, -2, QWZE_VXD_ACCESS}, {15, -1, QWZE_VXD_SYS}, {0, 0, 0}};
    for (const Case &c : cases) {
        vxd->setAckFor(8, c.reply);
        qwzerrno = 0;
        EXPECT_EQ(vxdChdir(vxdTestHost(), "/x"), c.rc) << c.reply;
        EXPECT_EQ(qwzerrno, c.err) << c.reply;
        EXPECT_TRUE(connected()) << c.reply;
    }
}

TEST_F(VxdRequestTest, ChdirOpensTheConnectionAndReadsItsAcknowledgement) {
    EXPECT_EQ(vxdChdir(vxdTestHost(), "/"), 0) << qwzerrno;
    EXPECT_TRUE(connected());
    // A refused connect acknowledgement ends the connection.
    vxdDropConnection(vxdTestHost());
    vxd->setAckFor(1, 5);
    EXPECT_EQ(vxdChdir(vxdTestHost(), "/"), -1);
    EXPECT_EQ(qwzerrno, QWZE_DENIED);
    EXPECT_FALSE(connected());
}

// ---- Environment ----

TEST_F(VxdRequestTest, EnvironmentIsSentWithDisplayRewritten) {
    char display[] = "DISPLAY=:0", plain[] = "A=b", remote[] = "DISPLAY=far:0";
    char *env[] = {display, plain, remote, nullptr};
    ASSERT_EQ(rsetenv_(vxdTestHost(), env, 1), 0) << qwzerrno;
    const std::vector<fakes::VxdSeen> sent = requestsOf(4);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body,
              str(Wire().i(3).str(fixDisplayEnv("DISPLAY=:0")).str("A=b").str("DISPLAY=far:0")));
    EXPECT_STREQ(env[0], "DISPLAY=:0");

    // No environment: nothing at all.
    EXPECT_EQ(rsetenv_(vxdTestHost(), nullptr, 1), 0);
    qwzerrno = 0;
    EXPECT_EQ(rsetenv_(vxdTestHost(), env, 3), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
    barrier();
    EXPECT_EQ(requestsOf(4).size() + requestsOf(14, 0).size(), 1u);
}

TEST_F(VxdRequestTest, UnacknowledgedEnvironmentNeverReadsAReply) {
    const int sock = connectAcked();
    ASSERT_GE(sock, 0);
    // Any read on the connection now fails within a tenth of a second.
    timeval tmo{0, 100000};
    ASSERT_EQ(setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &tmo, sizeof tmo), 0);
    char entry[] = "X=1";
    char *env[] = {entry, nullptr};
    EXPECT_EQ(rsetenv_(vxdTestHost(), env, 2), 0) << qwzerrno;
    EXPECT_TRUE(connected());
    const std::vector<fakes::VxdSeen> sent = requestsOf(14);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, str(Wire().i(1).str("X=1")));
    timeval none{0, 0};
    ASSERT_EQ(setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none), 0);
    barrier();  // the next acknowledgement is still found
}

TEST_F(VxdRequestTest, RefusedEnvironmentDropsTheConnection) {
    ASSERT_GE(connectAcked(), 0);
    vxd->setAckFor(4, 3);
    char entry[] = "X=1";
    char *env[] = {entry, nullptr};
    EXPECT_EQ(rsetenv_(vxdTestHost(), env, 1), -1);
    EXPECT_EQ(qwzerrno, QWZE_BADUSER);
    EXPECT_FALSE(connected());
}

TEST_F(VxdRequestTest, WholeEnvironmentWithTicketForwardingLogsNoValue) {
    setenv("VXDTEST_SECRET", "s3cr3t-value", 1);
    std::free(vxdParams[VXD_ZJQ_KRB_TGT_FWD].value);
    vxdParams[VXD_ZJQ_KRB_TGT_FWD].value = strdup("Y");
    // Without a Kerberos library the ticket text is left empty.
    std::free(vxdParams[VXD_ZJQ_KRB_LIB_PATH].value);
    vxdParams[VXD_ZJQ_KRB_LIB_PATH].value = strdup((dir_ + "/nokrb").c_str());
    const std::uint32_t savedMask = logClassMask;
    const char savedKrb = logClassFlags[LC2_KRB];
    std::vector<std::pair<int, std::string>> lines;
    int rc;
    {
        LogCapture capture;
        logClassMask = 0xFFFFFFFFu;
        logClassFlags[LC2_KRB] = 1;
        rc = vxdSendEnvironment(vxdTestHost());
        logClassMask = savedMask;
        logClassFlags[LC2_KRB] = savedKrb;
        lines = LogCapture::lines();
    }
    std::free(vxdParams[VXD_ZJQ_KRB_TGT_FWD].value);
    vxdParams[VXD_ZJQ_KRB_TGT_FWD].value = nullptr;
    ASSERT_EQ(rc, 0) << qwzerrno;
    const std::vector<fakes::VxdSeen> sent = requestsOf(4);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].body.find("VXDTEST_SECRET=s3cr3t-value"), std::string::npos);
    EXPECT_NE(sent[0].body.find("ZQV_ENCODED_TGT_DATA="), std::string::npos);
    ASSERT_NE(getenv("ZQV_ENCODED_TGT_DATA"), nullptr);
    EXPECT_STREQ(getenv("ZQV_ENCODED_TGT_DATA"), "");
    bool sawStep = false;
    for (const auto &line : lines) {
        EXPECT_EQ(line.second.find("s3cr3t"), std::string::npos) << line.second;
        sawStep = sawStep || line.second.find("base_setTGTdataenv: ") == 0;
    }
    EXPECT_TRUE(sawStep);
    unsetenv("VXDTEST_SECRET");
    unsetenv("ZQV_ENCODED_TGT_DATA");
}

// ---- Terminal settings ----

int vxdTestTtyIn;
int vxdTestTtyOut;
int vxdTestTty(int fd) {
    return fd == 0 ? vxdTestTtyIn : vxdTestTtyOut;
}

TEST_F(VxdRequestTest, TerminalSettingsOnlyWithATerminal) {
    ASSERT_GE(connectAcked(), 0);
    setVxdTtyProbe_(vxdTestTty);
    vxdTestTtyIn = vxdTestTtyOut = 0;
    EXPECT_EQ(vxdSendTerminalSync(vxdTestHost()), 0);
    EXPECT_EQ(vxdSendTerminalAsync(vxdTestHost()), 0);
    barrier();
    EXPECT_TRUE(requestsOf(5, 0).empty());
    EXPECT_TRUE(requestsOf(15, 0).empty());

    // Rows and columns come from LINES and COLUMNS, once per process.
    setenv("LINES", "50", 1);
    setenv("COLUMNS", "132", 1);
    vxdTestTtyIn = 1;
    EXPECT_EQ(vxdSendTerminalSync(vxdTestHost()), 0) << qwzerrno;
    setenv("LINES", "10", 1);
    vxdTestTtyIn = 0;
    vxdTestTtyOut = 1;
    EXPECT_EQ(vxdSendTerminalAsync(vxdTestHost()), 0) << qwzerrno;
    barrier();
    const Bytes sizes = Wire().i(50).i(132).i(0).i(0);
    ASSERT_EQ(requestsOf(5).size(), 1u);
    EXPECT_EQ(requestsOf(5)[0].body, str(sizes));
    ASSERT_EQ(requestsOf(15).size(), 1u);
    EXPECT_EQ(requestsOf(15)[0].body, str(sizes));

    // Unset or unreadable sizes give 24 by 80.
    vxdResetTerminal_();
    unsetenv("LINES");
    setenv("COLUMNS", "wide", 1);
    EXPECT_EQ(vxdSendTerminalSync(vxdTestHost()), 0) << qwzerrno;
    ASSERT_EQ(requestsOf(5, 2).size(), 2u);
    EXPECT_EQ(requestsOf(5, 2)[1].body, str(Wire().i(24).i(80).i(0).i(0)));
    unsetenv("COLUMNS");
}

TEST_F(VxdRequestTest, RefusedTerminalSettingsDropTheConnection) {
    ASSERT_GE(connectAcked(), 0);
    setVxdTtyProbe_(vxdTestTty);
    vxdTestTtyIn = vxdTestTtyOut = 1;
    vxd->setAckFor(5, 18);
    EXPECT_EQ(vxdSendTerminalSync(vxdTestHost()), -1);
    EXPECT_EQ(qwzerrno, QWZE_VXD_VERSION);
    EXPECT_FALSE(connected());
}

// ---- Value query ----

TEST_F(VxdRequestTest, ValueQueryReadsThePendingAcknowledgementFirst) {
    // The connect acknowledgement is still unread when the task is queried.
    const int sock = vxdConnect(vxdTestHost(), VXD_CONN_NO_MXVET);
    ASSERT_GE(sock, 0);
    ASSERT_EQ(vxdAddTask(6, sock, 0, vxdTestHost(), 0), 0);
    vxd->setReq9Reply(6, 1234);
    EXPECT_EQ(vxdReq9Task(6), 1234) << qwzerrno;
    EXPECT_EQ(vxdReq9Sock(sock, 6, 3), 1234) << qwzerrno;
    const std::vector<fakes::VxdSeen> sent = requestsOf(9, 2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].body, str(Wire().i(6).i(3)));

    int result = 0;
    vxdWaiter *w = vxdReq9TaskAsync(6, &result);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(vxdWaitWaiter(w), 0);
    vxdFreeWaiter(w);
    EXPECT_EQ(result, 1234);

    qwzerrno = 0;
    EXPECT_EQ(vxdReq9Task(77), -1);
    EXPECT_EQ(qwzerrno, QWZE_RES_INVCHILD);
}

TEST_F(VxdRequestTest, ValueQueryFailures) {
    const int sock = connectAcked();
    ASSERT_GE(sock, 0);
    ASSERT_EQ(vxdAddTask(6, sock, 0, vxdTestHost(), 0), 0);
    vxd->setReq9Reply(0, 0, 16);
    EXPECT_EQ(vxdReq9Task(6), -1);
    EXPECT_EQ(qwzerrno, QWZE_RES_INVCHILD);
    // A body shorter than two ints is an XDR error.
    vxd->onRequest(9, [](fakes::VxdSession &s, const fakes::VxdSeen &) {
        s.reply(0, std::string(4, '\0'), 34);
    });
    qwzerrno = 0;
    EXPECT_EQ(vxdReq9Task(6), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_XDR);
    EXPECT_TRUE(connected());
}

// ---- Resource usage ----

struct UsageBody {
    char k[4] = "key", v[4] = "val";
    keyVal kv[1] = {{k, v}};
    jRusage ru{};
    UsageBody() {
        ru.mem = 100;
        ru.swap = 200;
        ru.nthreads = 3;
        ru.numKVP = 1;
        ru.kvps = kv;
    }
    std::string at(int version) {
        ZQVHeader h = hdrOf(version);
        return str(encodeWith([&](XDR *x) {
            return xdr_jRusage2(x, &ru, &h) && (version < 34 || xdr_jruKVP(x, &ru, &h));
        }));
    }
};

void freeUsage(jRusage *ru) {
    ZQVHeader h = hdrOf(34);
    XDR fx{};
    fx.x_op = XDR_FREE;
    xdr_vxdUsageReply(&fx, ru, &h);
}

TEST_F(VxdRequestTest, UsageReplyHasTheKeyValuePartFromVersion34) {
    for (int version : {33, 34}) {
        SCOPED_TRACE(version);
        vxd->setAck(0, version);
        UsageBody body;
        vxd->setUsageReply(body.at(version), 0, version);
        const int sock = connectAcked();
        ASSERT_GE(sock, 0);
        ASSERT_EQ(vxdAddTask(4, sock, 0, vxdTestHost(), 0), 0);
        jRusage got{};
        ASSERT_EQ(vxdTaskUsage(4, &got, 0), 0) << qwzerrno;
        EXPECT_EQ(got.mem, 100);
        EXPECT_EQ(got.swap, 200);
        ASSERT_EQ(got.numKVP, version >= 34 ? 1 : 0);
        if (got.numKVP == 1)
            EXPECT_STREQ(got.kvps[0].value, "val");
        freeUsage(&got);
        vxdReleaseTask(4);
        ::close(sock);
        vxdDropConnection(vxdTestHost());
    }
}

TEST_F(VxdRequestTest, UsageRequestBodies) {
    UsageBody body;
    vxd->setUsageReply(body.at(34));
    const int sock = connectAcked();
    ASSERT_GE(sock, 0);
    ASSERT_EQ(vxdAddTask(4, sock, 0, vxdTestHost(), 0), 0);
    jRusage got{};
    ASSERT_EQ(vxdTaskUsage(4, &got, 0), 0);
    freeUsage(&got);
    ASSERT_EQ(vxdTaskUsage(4, &got, 2), 0);
    freeUsage(&got);
    // Without a record the reply is read and released (a leak would be
    // reported at exit).
    ASSERT_EQ(vxdTaskUsage(4, nullptr, 2), 0);
    ASSERT_EQ(vxdUsageById(vxdTestHost(), 9, &got, 7), 0);
    freeUsage(&got);

    int doneCalls = 0;
    vxdWaiter *w = vxdUsageByIdAsync(
        vxdTestHost(), 4, 11, &got,
        [](vxdWaiter *, void *user) {
            ++*static_cast<int *>(user);
            return 0;
        },
        &doneCalls);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->taskId, 4);
    EXPECT_EQ(vxdWaitWaiter(w), 0);
    vxdFreeWaiter(w);
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(got.mem, 100);
    freeUsage(&got);

    const std::vector<fakes::VxdSeen> sent = requestsOf(10, 5);
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].body, str(Wire().i(4).i(1).i(0)));
    EXPECT_EQ(sent[1].body, str(Wire().i(4).i(2).i(0)));
    EXPECT_EQ(sent[3].body, str(Wire().i(9).i(2).i(3)));  // options bits 0 and 1 only
    EXPECT_EQ(sent[4].body, str(Wire().i(11).i(2).i(0)));
}

TEST_F(VxdRequestTest, UsageFailures) {
    jRusage got{};
    qwzerrno = 0;
    EXPECT_EQ(vxdUsageById(vxdTestHost(), 1, &got, 0), -1);
    EXPECT_EQ(qwzerrno, QWZE_LOSTCON);
    EXPECT_FALSE(connected());

    ASSERT_GE(connectAcked(), 0);
    vxd->setUsageReply({}, 23);
    EXPECT_EQ(vxdUsageById(vxdTestHost(), 1, &got, 0), -1);
    EXPECT_EQ(qwzerrno, QWZE_RES_RUSAGE);
    // A body that is not a usage record.
    vxd->setUsageReply(std::string(6, 'x'));
    EXPECT_EQ(vxdUsageById(vxdTestHost(), 1, &got, 0), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_XDR);

    // A reply that does not come within the time-out; the waiter is freed.
    vxd->holdReplies(0);
    timeval tmo{0, 100000};
    EXPECT_EQ(vxdUsageByIdTimed(vxdTestHost(), 1, &got, 0, &tmo), -1);
    EXPECT_EQ(qwzerrno, QWZE_TIME_OUT);
}

// ---- Request 106 ----

TEST_F(VxdRequestTest, TextRequestClosesOnlyAConnectionOpenedForIt) {
    EXPECT_EQ(vxdRequest106(vxdTestHost(), "hello"), 0) << qwzerrno;
    EXPECT_FALSE(connected());
    vxd->setAckFor(106, 9);
    EXPECT_EQ(vxdRequest106(vxdTestHost(), "again"), -1);
    EXPECT_EQ(qwzerrno, QWZE_VXD_FATAL);
    EXPECT_FALSE(connected());

    ASSERT_GE(connectAcked(), 0);
    EXPECT_EQ(vxdRequest106(vxdTestHost(), "kept"), -1);
    EXPECT_TRUE(connected());
    vxd->setAckFor(106, 0);
    EXPECT_EQ(vxdRequest106(vxdTestHost(), "kept"), 0);
    EXPECT_TRUE(connected());
    const std::vector<fakes::VxdSeen> sent = requestsOf(106, 4);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].body, str(Wire().str("hello")));
    EXPECT_EQ(sent[3].body, str(Wire().str("kept")));
}

// ---- Task start ----

TEST_F(VxdRequestTest, TaskStartCarriesMaskAndUnlimitedLimits) {
    const int sock = connectAcked();
    ASSERT_GE(sock, 0);
    // Long arguments: the buffer is sized from them.
    std::string big(5000, 'a');
    char prog[] = "prog";
    char *argv[] = {prog, big.data(), big.data(), nullptr};
    vxdTaskReq req{};
    req.port = htons(4000);
    req.rtaskId = 12;
    req.options = 0x10;
    std::strcpy(req.cwd, "/work");
    req.argc = 3;
    req.argv = argv;
    req.rlimits[0] = vxdRlimit64{1, 1};
    const mode_t mask = umask(027);
    EXPECT_EQ(vxdStartTask(sock, VXD_TASK_START_EXT, &req, nullptr, nullptr), 0) << qwzerrno;
    umask(mask);
    EXPECT_EQ(req.umask, 027);
    const std::vector<fakes::VxdSeen> sent = requestsOf(104);
    ASSERT_EQ(sent.size(), 1u);
    Wire want;
    want.i(2).raw("\x0f\xa0").i(12).i(027).i(0).i(0x10).str("/work").i(3).str("prog");
    want.str(big).str(big).i(12);
    for (int i = 0; i < 12; ++i)
        want.i(20).w(0xFFFFFFFFu).w(0x7FFFFFFFu).w(0xFFFFFFFFu).w(0x7FFFFFFFu);
    EXPECT_EQ(sent[0].body, str(want));
    // No reply is read: the next acknowledgement is found.
    barrier();
}

TEST_F(VxdRequestTest, TaskStartAcceptsTheCallBack) {
    const int sock = connectAcked();
    ASSERT_GE(sock, 0);
    fakes::vxdConnectBackOnTaskStart(*vxd);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len), 0);

    vxdTaskReq req{};
    req.port = addr.sin_port;
    req.rtaskId = 13;
    std::strcpy(req.cwd, "/");
    int listen = listener;
    timeval tmo{5, 0};
    ASSERT_EQ(vxdStartTask(sock, VXD_TASK_START, &req, &listen, &tmo), 0) << qwzerrno;
    EXPECT_NE(listen, listener);
    EXPECT_GE(listen, 0);
    ::close(listen);

    // Nobody calls back: the time-out ends the wait.
    const int quiet = ::socket(AF_INET, SOCK_STREAM, 0);
    addr.sin_port = 0;
    ASSERT_EQ(::bind(quiet, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(quiet, 4), 0);
    req.port = 0;
    listen = quiet;
    tmo = timeval{0, 100000};
    EXPECT_EQ(vxdStartTask(sock, VXD_TASK_START, &req, &listen, &tmo), -1);
    EXPECT_EQ(qwzerrno, QWZE_TIME_OUT);
    ::close(quiet);
}

}  // namespace
