// The remote-execution client's start-up, connection table and connecting.
#include <netdb.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "baselib/cluster/cmd_log.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/xdr/auth_xdr.h"
#include "tests/baselib/rexec/vxd_connection_fixture.h"
#include "tests/fakes/closed_port.h"
#include "tests/fakes/log_capture.h"

namespace {

// ---- Start-up ----

class VxdStartUpTest : public VxdClientTest {
  protected:
    bool startClient() override { return false; }
};

TEST_F(VxdStartUpTest, PortComesFromTheParametersOrFails) {
    struct Case {
        const char *port;
        const char *debug;
        int rc;  // 0 or -1
        int expectPort;
    };
    const Case cases[] = {
        {"5555", nullptr, 0, 5555},
        {"5555", "y", 0, 5555},
        {nullptr, "y", 0, VXD_DEBUG_PORT},
        {"0", nullptr, -1, 0},
        {"0", "y", -1, 0},  // a port of 0 is not replaced by the debug
                            // port
        {"none", "y", -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.port ? c.port : "(unset)") + " / " + (c.debug ? c.debug : "-"));
        setParam(BP_ZQV_VXD_PORT, c.port);
        setParam(BP_ZQV_VXD_DEBUG, c.debug);
        qwzerrno = 0;
        EXPECT_EQ(vxdClientInit(3, 0), c.rc == 0 ? 3 : -1);
        if (c.rc == 0)
            EXPECT_EQ(vxdClient.vxdPort, c.expectPort);
        else
            EXPECT_EQ(qwzerrno, QWZE_VXD_NREG);
        vxdClientReset_();
    }
}

TEST_F(VxdStartUpTest, NoPortParameterAndNoServiceEntryFails) {
    if (getservbyname("vxd", "tcp") != nullptr)
        GTEST_SKIP() << "this machine's services database names vxd";
    setParam(BP_ZQV_VXD_PORT, nullptr);
    setParam(BP_ZQV_VXD_DEBUG, nullptr);
    EXPECT_EQ(vxdClientInit(0, 0), -1);
    EXPECT_EQ(qwzerrno, QWZE_VXD_NREG);
}

unsigned vxdTestRootEuid() {
    return 0;
}

TEST_F(VxdStartUpTest, PrivilegedModeHandsOutReservedSocketsOnce) {
    setVxdEuidSource_(vxdTestRootEuid);
    // With an authentication kind configured, privileged mode reserves nothing.
    ASSERT_EQ(vxdClientInit(2, VXD_INIT_KEEP_EUID), 2);
    EXPECT_EQ(vxdClient.privileged, 1);
    EXPECT_EQ(vxdClient.reservedCount, 0);
    vxdClientReset_();

    // Without one, the sockets come from opensocks_; binding a privileged port
    // needs the superuser, so the count depends on who runs the test.
    setParam(BP_ZQV_AUTH, nullptr);
    const int got = vxdClientInit(1, VXD_INIT_KEEP_EUID);
    ASSERT_TRUE(got == 1 || got == -1) << got;
    if (got == 1) {
        const int sock = vxdConnect(vxdTestHost(), VXD_CONN_NO_MXVET);
        ASSERT_GE(sock, 0) << qwzerrno;
        EXPECT_EQ(sock, getReservedSock(0));
        ::close(sock);
        vxdDropConnection(vxdTestHost());
    }
    EXPECT_EQ(vxdConnect(vxdTestHost(), VXD_CONN_NO_MXVET), -1);
    EXPECT_EQ(qwzerrno, QWZE_NOMORE_SOCK);
}

// ---- Connecting ----

TEST_F(VxdClientTest, SecondConnectUnderAnotherNameFormReturnsTheFirstSocket) {
    char official[VXD_HOST_BUF];
    ASSERT_NE(ns_getHostNameByName_(vxdTestHost(), official, sizeof official), nullptr);
    const int first = vxdConnect(vxdTestHost(), VXD_CONN_NO_MXVET);
    ASSERT_GE(first, 0) << qwzerrno;
    for (std::string other : {std::string(official), std::string("LOCALHOST")}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(vxdConnect(other.c_str(), VXD_CONN_NO_MXVET), first);
    }
    ASSERT_EQ(vxd->waitSeen(1), 1u);
    EXPECT_EQ(vxd->connections(), 1);
    const fakes::VxdSeen req = vxd->seen()[0];
    EXPECT_EQ(req.opcode, VXD_REQ_CONNECT);
    EXPECT_EQ(req.version, 34);
    // The slot keeps the code of the connect request until its ack is read.
    EXPECT_EQ(vxdPendingRefCode(vxdTestHost()), static_cast<int>(req.refcode));
    EXPECT_EQ(vxdIsConnected(official), 1);
}

TEST_F(VxdClientTest, ConnectBodyCarriesTheCheckProgramOutputAndTheOptions) {
    const std::string prog = dir_ + "/mxvet";
    std::ofstream(prog) << "#!/bin/sh\nprintf 'vetted:%s' \"$RUN_FOR_CON_VXD\"\n";
    ASSERT_EQ(chmod(prog.c_str(), 0755), 0);
    struct Case {
        int options;
        bool runs;
    };
    for (const Case c : {Case{0, true}, Case{VXD_CONN_NO_MXVET, false}}) {
        SCOPED_TRACE(c.options);
        const std::size_t before = vxd->seen().size();
        const int sock = vxdConnect(vxdTestHost(), c.options);
        ASSERT_GE(sock, 0) << qwzerrno;
        ASSERT_EQ(vxd->waitSeen(before + 1), before + 1);
        const std::string body = vxd->seen().back().body;
        // The body ends with {token count 0, output block (its size, then the
        // counted bytes), options}.
        const std::string out = c.runs ? "vetted:yes" : "";
        std::string tail = vxdBe32(0) + vxdBe32(static_cast<std::uint32_t>(out.size()));
        if (!out.empty())
            tail += vxdBe32(static_cast<std::uint32_t>(out.size())) + out +
                    std::string((4 - out.size() % 4) % 4, '\0');
        tail += vxdBe32(static_cast<std::uint32_t>(c.options));
        ASSERT_GE(body.size(), tail.size());
        EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
        const char *flag = getenv("RUN_FOR_CON_VXD");
        EXPECT_TRUE(flag == nullptr || *flag == '\0');
        ::close(sock);
        vxdDropConnection(vxdTestHost());
    }
}

TEST_F(VxdClientTest, ConnectWithTheCallersAuthenticationSendsIt) {
    zqvAuth auth{};
    auth.uid = 4321;
    std::strcpy(auth.username, "given-user");
    auth.kind = ZQV_AUTH_NONE;
    const int sock = vxdConnectWithAuth(vxdTestHost(), &auth);
    ASSERT_GE(sock, 0) << qwzerrno;
    ASSERT_EQ(vxd->waitSeen(1), 1u);
    const std::string body = vxd->seen()[0].body;
    EXPECT_EQ(body.substr(0, 4), vxdBe32(4321));
    EXPECT_NE(body.find("given-user"), std::string::npos);
    // No check program output here, and the options word is 0.
    EXPECT_EQ(body.substr(body.size() - 12), vxdBe32(0) + vxdBe32(0) + vxdBe32(0));
}

TEST_F(VxdClientTest, ConnectFailuresSetTheirErrors) {
    EXPECT_EQ(vxdConnect("no-such-host.invalid", 0), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_HOST);

    setParam(BP_ZQV_VXD_PORT, std::to_string(fakes::closedPort()).c_str());
    vxdClientReset_();
    ASSERT_EQ(vxdClientInit(0, 0), 0);
    EXPECT_EQ(vxdConnect(vxdTestHost(), VXD_CONN_NO_MXVET), -1);
    EXPECT_EQ(qwzerrno, QWZE_CONN_SYS);
    EXPECT_EQ(vxdFindHostSock(vxdTestHost()), nullptr);
}

TEST_F(VxdClientTest, TheTableHoldsAtMost256Connections) {
    for (int i = 0; i < VXD_MAX_CONNECTIONS; ++i)
        ASSERT_EQ(hostIndex_(("filler" + std::to_string(i)).c_str(), -1, -1, -1), 0);
    {
        LogCapture log;
        EXPECT_EQ(vxdConnect(vxdTestHost(), VXD_CONN_NO_MXVET), -1);
        EXPECT_EQ(qwzerrno, QWZE_CONN_SYS);
        EXPECT_TRUE(LogCapture::saw("at most 256 connections"));
    }
    EXPECT_EQ(vxd->connections(), 0);
    EXPECT_EQ(hostIndex_("one-more", -1, -1, -1), -1);
    EXPECT_EQ(qwzerrno, QWZE_CONN_SYS);
    // A host already in the table is still updated.
    EXPECT_EQ(hostIndex_("filler7", -1, -1, 5), 0);
    vxdConnInfo *list = nullptr;
    EXPECT_EQ(vxdListConnections(&list), VXD_MAX_CONNECTIONS);
    char **names = vxdConnectedHosts();
    int n = 0;
    while (names[n] != nullptr) ++n;
    EXPECT_EQ(n, VXD_MAX_CONNECTIONS);
}

// ---- The table ----

TEST_F(VxdClientTest, HostIndexStoresOnlyTheFieldsGiven) {
    ASSERT_EQ(hostIndex_("slot-host", -1, -1, -1), 0);
    struct Step {
        int sock, aux, ref;
        HostSock want;
    };
    const Step steps[] = {
        {-1, -1, -1, {-1, -1, -1}}, {40, -1, -1, {40, -1, -1}}, {-1, 41, -5, {40, 41, -1}},
        {-1, -1, 0, {40, 41, 0}},   {-1, -1, 9, {40, 41, 9}},
    };
    for (const Step &s : steps) {
        ASSERT_EQ(hostIndex_("slot-host", s.sock, s.aux, s.ref), 0);
        hEnt *ent = h_getEnt_(&vxdHostTable, "slot-host");
        ASSERT_NE(ent, nullptr);
        const auto *slot = static_cast<HostSock *>(ent->data);
        EXPECT_EQ(slot->sock, s.want.sock);
        EXPECT_EQ(slot->auxSock, s.want.auxSock);
        EXPECT_EQ(slot->refCode, s.want.refCode);
    }
    char host[VXD_HOST_BUF];
    EXPECT_EQ(vxdSockToHost(40, host), 0);
    EXPECT_STREQ(host, "slot-host");
    EXPECT_EQ(isLibSocket(40), 1);
    EXPECT_EQ(isLibSocket(41), 1);
    EXPECT_EQ(isLibSocket(42), 0);
    // A name the resolver does not know is still found and dropped by its key.
    EXPECT_NE(vxdFindHostSock("slot-host"), nullptr);
    vxdDropConnection("slot-host");
    EXPECT_EQ(vxdListConnections(nullptr), 0);
    EXPECT_EQ(vxdSockToHost(40, host), -1);
    EXPECT_EQ(isLibSocket(40), 0);
    EXPECT_EQ(isLibSocket(41), 0);
}

TEST_F(VxdClientTest, UnknownSocketHasTheNullHost) {
    char host[VXD_HOST_BUF] = "unchanged";
    EXPECT_EQ(vxdSockToHost(4321, host), -1);
    EXPECT_STREQ(host, "ZQV_HOST_NULL");
}

TEST_F(VxdClientTest, DropForgetsTheHostItsTasksAndItsAcknowledgement) {
    vxdDropConnection(vxdTestHost());  // no slot: nothing happens
    EXPECT_EQ(vxdListConnections(nullptr), 0);

    const int sock = connectAcked();
    ASSERT_GE(sock, 0) << qwzerrno;
    ASSERT_EQ(vxdAddTask(5, sock, 0, vxdTestHost(), VXD_TASK_QUEUE), 0);
    int socks[2] = {0, 0};
    EXPECT_EQ(vxdHostSock(vxdTestHost(), socks), 1);
    EXPECT_EQ(socks[0], sock);
    EXPECT_EQ(socks[1], -1);
    EXPECT_EQ(isLibSocket(sock), 1);
    EXPECT_NE(bitSetIsSet(vxdAckedSocks, sock), 0u);

    ::close(sock);
    vxdDropConnection(vxdTestHost());
    EXPECT_EQ(vxdIsConnected(vxdTestHost()), 0);
    EXPECT_EQ(vxdHostSock(vxdTestHost(), socks), 0);
    EXPECT_EQ(vxdFindLiveTask(5), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_LOSTCON);
    EXPECT_EQ(bitSetIsSet(vxdAckedSocks, sock), 0u);
    char host[VXD_HOST_BUF];
    EXPECT_EQ(vxdSockToHost(sock, host), -1);
    EXPECT_EQ(isLibSocket(sock), 0);
    EXPECT_EQ(vxdRemoveHost(vxdTestHost()), -1);
}

TEST_F(VxdClientTest, CachedAuthenticationServesLaterConnections) {
    const int sock = vxdConnectCachedAuth(vxdTestHost());
    ASSERT_GE(sock, 0) << qwzerrno;
    ASSERT_EQ(vxd->waitSeen(1), 1u);
    ::close(sock);
    vxdDropConnection(vxdTestHost());
    const int again = vxdConnectCachedAuth(vxdTestHost());
    ASSERT_GE(again, 0) << qwzerrno;
    ASSERT_EQ(vxd->waitSeen(2), 2u);
    const auto seen = vxd->seen();
    // The same authentication data and body both times; only the code moves.
    EXPECT_EQ(seen[0].body, seen[1].body);
    EXPECT_NE(seen[0].refcode, seen[1].refcode);
}

}  // namespace
